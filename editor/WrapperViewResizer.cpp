#include "WrapperViewResizer.h"

WrapperViewResizer::WrapperViewResizer (juce::Component& editorToResize) : editor (editorToResize)
{
}

bool WrapperViewResizer::resizeHostView (int width, int height)
{
    editor.setSize (width, height);
    return editor.getWidth() == width && editor.getHeight() == height;
}
