#pragma once

#include "HostViewResizer.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The framework's VST3 wrapper asks the host itself whenever the editor's
// size changes (IPlugFrame::resizeView) and, patched, gives the editor back
// the view's size when the host refuses: a size the editor takes sticks
// exactly when the host took it.
class WrapperViewResizer : public HostViewResizer
{
public:
    explicit WrapperViewResizer (juce::Component& editor);

    bool resizeHostView (int width, int height) override;

private:
    juce::Component& editor;
};
