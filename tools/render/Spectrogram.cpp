/*
 * Builds the picture one pixel column at a time while the audio streams through. add cuts each
 * block at the point where the next column has its frames, remember stores them in a ring of 2048
 * frames, and drawColumn transforms that ring into colours. framesSeen and nextColumn carry the
 * progress from block to block, so blocks must come in order, and writeTo belongs after the last
 * one.
 */
#include "Spectrogram.h"

#include <cmath>
#include <limits>

namespace
{
constexpr int fftOrder = 11;
constexpr int fftSize = 1 << fftOrder;
constexpr int imageWidth = 1200;
constexpr int channelHeight = 300;
constexpr int labelHeight = 24;
constexpr double lowestFrequency = 30.0;
constexpr float floorDecibels = -100.0f;
constexpr float labelFontHeight = 15.0f;
constexpr int labelIndent = 8;

juce::Colour heat (float level)
{
    // Dark blue through purple and orange to pale yellow.
    const auto t = juce::jlimit (0.0f, 1.0f, level);
    const juce::Colour stops[] { juce::Colour (0xff05040c), juce::Colour (0xff3b0f70), juce::Colour (0xff8c2981),
                                 juce::Colour (0xffde4968), juce::Colour (0xfffe9f6d), juce::Colour (0xfffcfdbf) };
    // Six stops make five intervals: level 0.5 gives 2.5, halfway between the third and fourth.
    // Capping the index at 4 lets level 1 reach the last stop without reading past it.
    const auto scaled = t * (float) (std::size (stops) - 1);
    const auto index = juce::jmin ((int) scaled, (int) std::size (stops) - 2);
    return stops[index].interpolatedWith (stops[index + 1], scaled - (float) index);
}

int topOf (int channel)
{
    return channel * (channelHeight + labelHeight);
}
} // namespace

Spectrogram::Spectrogram (int channels, double rate, juce::int64 frames)
    : numChannels (channels),
      sampleRate (rate),
      numFrames (frames),
      recentFrames (channels, fftSize),
      transformed (2 * fftSize),
      fft (fftOrder),
      window (fftSize, juce::dsp::WindowingFunction<float>::hann),
      image (juce::Image::RGB, imageWidth, channels * (channelHeight + labelHeight), true)
{
    recentFrames.clear();
    // Columns whose frames never arrive stay black.
    juce::Graphics (image).fillAll (juce::Colours::black);

    for (int channel = 0; channel < numChannels; ++channel)
        drawLabel (channel);
}

void Spectrogram::add (const juce::AudioBuffer<float>& block)
{
    // Fed up to each column's last frame exactly, so that the frames a column
    // needs are still among the recent ones when it is drawn.
    for (int offset = 0; offset < block.getNumSamples();)
    {
        // Never 0 while columns remain and numFrames is above 0, since drawReadyColumns has drawn
        // each column already due; the loop therefore moves on. After the last column the rest of
        // the block goes in at once.
        const auto length = (int) juce::jmin ((juce::int64) (block.getNumSamples() - offset), framesBeforeNextColumn());
        remember (block, offset, length);
        offset += length;
        drawReadyColumns();
    }
}

juce::int64 Spectrogram::centreOf (int column) const
{
    // With 480000 frames, column 1 is centred on frame 400 and column 600 on frame 240000.
    return (juce::int64) ((double) column / imageWidth * (double) numFrames);
}

juce::int64 Spectrogram::lastFrameNeededBy (int column) const
{
    // A count of frames rather than an index: column 0 needs the first 1024. Near the end the
    // count stops at numFrames, as no later frame will come to complete the window.
    return juce::jmin (centreOf (column) + fftSize / 2, numFrames);
}

juce::int64 Spectrogram::framesBeforeNextColumn() const
{
    return nextColumn < imageWidth ? lastFrameNeededBy (nextColumn) - framesSeen : std::numeric_limits<juce::int64>::max();
}

void Spectrogram::remember (const juce::AudioBuffer<float>& block, int offset, int length)
{
    for (int i = 0; i < length; ++i)
    {
        // Slots follow the absolute frame number, so drawColumn finds a frame by the same modulo.
        // The block must have at least numChannels channels.
        const auto slot = (int) ((framesSeen + i) % fftSize);

        for (int channel = 0; channel < numChannels; ++channel)
            recentFrames.setSample (channel, slot, block.getSample (channel, offset + i));
    }

    framesSeen += length;
}

void Spectrogram::drawReadyColumns()
{
    // Several columns can fall due together: in a stream of 500 frames each column waits for frame
    // 500, and then all are drawn.
    while (nextColumn < imageWidth && lastFrameNeededBy (nextColumn) <= framesSeen)
    {
        for (int channel = 0; channel < numChannels; ++channel)
            drawColumn (channel, nextColumn);

        ++nextColumn;
    }
}

void Spectrogram::drawColumn (int channel, int column)
{
    const auto firstFrame = centreOf (column) - fftSize / 2;
    // The transform works in place and needs twice fftSize, so the last column's results are
    // cleared first. Frames before the start or past the end of the stream remain silence.
    std::fill (transformed.begin(), transformed.end(), 0.0f);

    for (int i = 0; i < fftSize; ++i)
    {
        const auto frame = firstFrame + i;
        if (frame >= 0 && frame < numFrames)
            transformed[(size_t) i] = recentFrames.getSample (channel, (int) (frame % fftSize));
    }

    window.multiplyWithWindowingTable (transformed.data(), fftSize);
    fft.performFrequencyOnlyForwardTransform (transformed.data());

    juce::Graphics g (image);
    const auto nyquist = sampleRate / 2.0;
    const auto logRange = std::log (nyquist / lowestFrequency);
    const auto top = topOf (channel) + labelHeight;

    for (int row = 0; row < channelHeight; ++row)
    {
        // Equal steps up the picture multiply the frequency by equal factors. At 48000 Hz, row 0
        // is 24000 Hz, and row 150 is the geometric mean of 30 and 24000, about 849 Hz, which
        // falls in bin 36. Low down, neighbouring rows share a bin.
        const auto fraction = 1.0 - (double) row / channelHeight;
        const auto frequency = lowestFrequency * std::exp (fraction * logRange);
        const auto bin = juce::jlimit (0, fftSize / 2, (int) (frequency / sampleRate * fftSize));
        const auto magnitude = transformed[(size_t) bin] / (fftSize / 4.0f);
        const auto decibels = juce::Decibels::gainToDecibels (magnitude, floorDecibels);
        // -100 dB gives level 0, -50 dB gives 0.5 and 0 dB gives 1; heat clamps anything louder.
        g.setColour (heat (1.0f - decibels / floorDecibels));
        g.fillRect (column, top + row, 1, 1);
    }
}

void Spectrogram::drawLabel (int channel)
{
    juce::Graphics g (image);
    g.setColour (juce::Colours::white);
    g.setFont (juce::FontOptions (labelFontHeight));
    // Any channel after the first is labelled right, which suits mono and stereo only.
    const auto name = numChannels == 1 ? juce::String ("mono") : channel == 0 ? juce::String ("left") : juce::String ("right");
    g.drawText (name + ", " + juce::String (lowestFrequency, 0) + " Hz to " + juce::String (sampleRate / 2000.0, 1)
                    + " kHz (log), " + juce::String ((double) numFrames / sampleRate, 2) + " s",
                labelIndent, topOf (channel), imageWidth - 2 * labelIndent, labelHeight, juce::Justification::centredLeft);
}

// Encoded in memory first: the encoder does not report every failed write
// to its stream, and the bytes are checked as they reach the file.
bool Spectrogram::writeTo (StagedFile& file, juce::String& error) const
{
    juce::MemoryOutputStream encoded;
    juce::PNGImageFormat png;

    if (! png.writeImageToStream (image, encoded))
    {
        error = file.cannotWrite ("the PNG encoder failed");
        return false;
    }

    return file.writeAll (encoded.getMemoryBlock(), error);
}
