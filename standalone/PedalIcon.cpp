/*
 * Decodes the embedded picture, shrinks it in steps until one last pass can finish the job, then
 * draws it centred into a square of the requested size.
 */
#include "PedalIcon.h"

#include "BinaryData.h"

juce::Image PedalIcon::create (int size)
{
    auto artwork = juce::ImageFileFormat::loadFrom (BinaryData::VortellineGUI_png,
                                                    static_cast<size_t> (BinaryData::VortellineGUI_pngSize));

    // For size 64, a 1000 by 600 picture goes through 500 by 300 and 250 by 150 to 125 by 75,
    // which is within 128.
    while (juce::jmax (artwork.getWidth(), artwork.getHeight()) > size * largestSinglePassReduction)
        artwork = artwork.rescaled (artwork.getWidth() / largestSinglePassReduction,
                                    artwork.getHeight() / largestSinglePassReduction,
                                    juce::Graphics::highResamplingQuality);

    juce::Image icon (juce::Image::ARGB, size, size, true);
    juce::Graphics g (icon);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.drawImageWithin (artwork, 0, 0, size, size, juce::RectanglePlacement::centred);
    return icon;
}
