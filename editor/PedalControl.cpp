/*
 * Passes a control's menu, hover and focus events to the editor's callbacks, skipping unset ones,
 * since calling an empty std::function throws.
 */
#include "PedalControl.h"

void PedalControl::contextMenuRequested() const
{
    if (onContextMenuRequest != nullptr)
        onContextMenuRequest();
}

void PedalControl::hoverChanged (bool hovering) const
{
    if (onHoverChange != nullptr)
        onHoverChange (hovering);
}

void PedalControl::keyboardFocusChanged (juce::Component::FocusChangeType cause) const
{
    if (onFocusChange != nullptr)
        onFocusChange (cause);
}
