/*
 * Turns editor pixels into host pixels: the global scale times the window's own, if any.
 */
#include "HostViewResizer.h"

double HostViewResizer::hostPixelsPerEditorPixel (const juce::Component& editor)
{
    auto scale = (double) juce::Desktop::getInstance().getGlobalScaleFactor();

    if (const auto* peer = editor.getPeer())
        scale *= peer->getPlatformScaleFactor();

    return scale;
}
