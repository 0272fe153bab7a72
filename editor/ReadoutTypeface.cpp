#include "ReadoutTypeface.h"

#include "BinaryData.h"

namespace
{
constexpr float plateFontHeight = 13.0f;
} // namespace

// A window whose readouts never show, as a host's scan opens one, reads no
// font at all.
juce::Font ReadoutTypeface::plateFont()
{
    if (typeface == nullptr)
        typeface = juce::Typeface::createSystemTypefaceFor (BinaryData::DejaVuSansBold_ttf,
                                                            (size_t) BinaryData::DejaVuSansBold_ttfSize);

    return juce::Font (juce::FontOptions (typeface)
                           .withHeight (plateFontHeight)
                           .withMetricsKind (juce::TypefaceMetricsKind::portable));
}
