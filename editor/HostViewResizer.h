#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// How the pedal asks whoever shows it (a host's window in each plug-in
// format, the application's own window) for another size. Each format's
// adapter plugs one into the editor; an editor without one offers no sizes,
// since it could not know whether the host followed, and would be cut off,
// or leave a bare strip, where it did not.
class HostViewResizer
{
public:
    virtual ~HostViewResizer() = default;

    // Asks for a view of this many editor pixels (more of the host's own on a
    // scaled screen). True when the host took the size: the editor then takes
    // it too. False leaves the view, and the editor, as they were.
    virtual bool resizeHostView (int width, int height) = 0;

    // Host windows count the screen's own pixels, which a scaled screen has
    // more of than the editor's.
    static double hostPixelsPerEditorPixel (const juce::Component& editor);
};
