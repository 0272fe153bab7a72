#include "VortellineAudioProcessor.h"

#include "ParameterIds.h"
#include "StateChunkReader.h"
#include "StateValueText.h"
#include "SupportedSetup.h"
#include "editor/VortellineAudioProcessorEditor.h"

#include <cmath>
#include <limits>

namespace
{
const juce::Identifier stateTreeType { "VORTELLINE_PARAMS" };
const juce::Identifier parameterNodeType { "PARAM" };
const juce::Identifier parameterIdProperty { "id" };
const juce::Identifier parameterValueProperty { "value" };
const juce::String pluginName { "Vortelline" };
const juce::String onlyProgramName { "Default" };

constexpr float rateMin = 0.05f, rateMax = 8.0f, rateInterval = 0.000001f, rateSkew = 0.3f, rateDefault = 0.09f;
constexpr float depthMin = 0.0f, linearSkew = 1.0f;
constexpr float phaserDepthMax = 2000.0f, phaserDepthInterval = 1.0f, phaserDepthDefault = 2000.0f;
constexpr float chorusDepthMax = 0.04f, chorusDepthInterval = 0.00001f, chorusDepthDefault = 0.005f;
constexpr bool colorDefault = false;
constexpr bool bypassDefault = false;
const juce::String bypassName { "Bypass" };
constexpr float boolThreshold = 0.5f;
constexpr int parameterVersionHint = 0;
constexpr const char* hertzLabel = "Hz";
constexpr const char* secondsLabel = "s";

// A host's text for a value, read as the framework reads it, except that a
// text that is not a number gives NaN, which the wrappers refuse, rather than
// 0; so do "nan" and "inf", and a number too large for a float.
float valueFromHostText (const juce::String& text)
{
    constexpr auto noValue = std::numeric_limits<float>::quiet_NaN();
    const auto number = StateValueText::parseNumber (text);

    if (! number.has_value())
        return noValue;

    const auto value = StateValueText::frameworkReadsAlike (text) ? text.getFloatValue() : (float) *number;
    return std::isfinite (value) ? value : noValue;
}
} // namespace

VortellineAudioProcessor::VortellineAudioProcessor()
    : parameters (*this, nullptr, stateTreeType, createParameterLayout (wrapperType)),
      bypass (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { bypassParamId, parameterVersionHint },
                                                          bypassName, bypassDefault)),
      lfo ((double) rateDefault),
      depth ((double) phaserDepthDefault, (double) chorusDepthDefault),
      rateTarget ((double) rateDefault),
      phaserDepthTarget ((double) phaserDepthDefault),
      chorusDepthTarget ((double) chorusDepthDefault)
{
    registerParameterListeners();
}

VortellineAudioProcessor::~VortellineAudioProcessor() = default;

juce::AudioProcessorValueTreeState::ParameterLayout VortellineAudioProcessor::createParameterLayout (WrapperType wrapper)
{
    using juce::AudioParameterFloat, juce::AudioParameterBool, juce::NormalisableRange, juce::ParameterID;

    // LV2 hosts learn a control's unit only from the bundle's description, which
    // is written from these labels. The other formats publish no unit label, so
    // the texts their hosts show and store stay as they always were. A host's
    // text that is no number is refused rather than read as 0.
    const auto attributesWithUnit = [wrapper] (const char* unit)
    {
        return juce::AudioParameterFloatAttributes()
            .withLabel (wrapper == wrapperType_LV2 ? unit : "")
            .withValueFromStringFunction (valueFromHostText);
    };

    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (std::make_unique<AudioParameterFloat> (ParameterID { rateParamId, parameterVersionHint }, "Rate",
                                                       NormalisableRange<float> (rateMin, rateMax, rateInterval, rateSkew),
                                                       rateDefault, attributesWithUnit (hertzLabel)));
    layout.add (std::make_unique<AudioParameterFloat> (ParameterID { phaserDepthParamId, parameterVersionHint }, "Phaser Depth",
                                                       NormalisableRange<float> (depthMin, phaserDepthMax, phaserDepthInterval, linearSkew),
                                                       phaserDepthDefault, attributesWithUnit (hertzLabel)));
    layout.add (std::make_unique<AudioParameterFloat> (ParameterID { chorusDepthParamId, parameterVersionHint }, "Chorus Depth",
                                                       NormalisableRange<float> (depthMin, chorusDepthMax, chorusDepthInterval, linearSkew),
                                                       chorusDepthDefault, attributesWithUnit (secondsLabel)));
    layout.add (std::make_unique<AudioParameterBool> (ParameterID { colorParamId, parameterVersionHint }, "Color", colorDefault));
    return layout;
}

void VortellineAudioProcessor::registerParameterListeners()
{
    const auto xml = parameters.copyState().createXml();

    for (const auto* child : xml->getChildWithTagNameIterator (parameterNodeType.toString()))
        parameters.addParameterListener (child->getStringAttribute (parameterIdProperty), this);
}

const juce::String VortellineAudioProcessor::getName() const
{
    return pluginName;
}

void VortellineAudioProcessor::parameterChanged (const juce::String& parameterID, float newValue)
{
    // NaN or infinity is no setting: the engine keeps the one it has.
    if (! std::isfinite (newValue))
        return;

    const auto value = (double) newValue;

    if (parameterID == rateParamId)
        rateTarget.store (value, std::memory_order_relaxed);

    if (parameterID == phaserDepthParamId)
        phaserDepthTarget.store (value, std::memory_order_relaxed);

    if (parameterID == chorusDepthParamId)
        chorusDepthTarget.store (value, std::memory_order_relaxed);

    // The switch follows the parameter's value rather than toggling on every
    // notification: a host may report the value the switch already has.
    if (parameterID == colorParamId)
        phaser.setColorEnabled (newValue >= boolThreshold);
}

void VortellineAudioProcessor::takeUpSmootherTargets() noexcept
{
    lfo.setRateTarget (rateTarget.load (std::memory_order_relaxed));
    depth.setPhaserDepthTarget (phaserDepthTarget.load (std::memory_order_relaxed));
    depth.setChorusDepthTarget (chorusDepthTarget.load (std::memory_order_relaxed));
}

void VortellineAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    // Targets that arrived while stopped are taken up before the smoothers
    // are reset, so playback starts at them without a ramp.
    takeUpSmootherTargets();

    // A host that asks for a rate of 0, a negative or NaN rate, or blocks of
    // no samples or of absurd size gets silence until it prepares again with
    // a usable setup.
    if (! SupportedSetup::includes (sampleRate, samplesPerBlock))
    {
        releaseResources();
        return;
    }

    phaserDryWet.prepare (samplesPerBlock);
    chorusDryWet.prepare (samplesPerBlock);
    lfo.prepare (sampleRate);
    phaserModulation.setSize (modulationChannels, samplesPerBlock);
    chorusModulation.setSize (modulationChannels, samplesPerBlock);
    depth.prepare (sampleRate);
    phaser.prepare (sampleRate);
    chorus.prepare (sampleRate, samplesPerBlock);
}

void VortellineAudioProcessor::takeSettingsAtOnce() noexcept
{
    takeUpSmootherTargets();

    if (phaserModulation.getNumSamples() == 0)
        return;

    lfo.prepare (getSampleRate());
    depth.prepare (getSampleRate());
}

void VortellineAudioProcessor::releaseResources()
{
    phaserModulation.setSize (0, 0);
    chorusModulation.setSize (0, 0);
    chorus.release();
}

void VortellineAudioProcessor::resetProcessingState() noexcept
{
    takeUpSmootherTargets();
    lfo.restart();
    depth.skipToTargets();
    phaserDryWet.clearDry();
    chorusDryWet.clearDry();
    phaser.clearState();
    chorus.clearState();
}

void VortellineAudioProcessor::silenceOutputsWithoutInput (juce::AudioBuffer<float>& block) const noexcept
{
    for (auto channel = getTotalNumInputChannels(); channel < getTotalNumOutputChannels(); ++channel)
        block.clear (channel, 0, block.getNumSamples());
}

void VortellineAudioProcessor::fillModulation (int numSamples) noexcept
{
    lfo.generate (phaserModulation, numSamples);

    for (int channel = 0; channel < modulationChannels; ++channel)
        chorusModulation.copyFrom (channel, 0, phaserModulation, channel, 0, numSamples);

    depth.shape (phaserModulation, numSamples, ModulationDepth::phaserKey);
    depth.shape (chorusModulation, numSamples, ModulationDepth::chorusKey);

    for (int channel = 0; channel < modulationChannels; ++channel)
        juce::FloatVectorOperations::min (chorusModulation.getWritePointer (channel),
                                          chorusModulation.getReadPointer (channel),
                                          chorusDelayLimitSeconds,
                                          numSamples);
}

void VortellineAudioProcessor::processBlock (juce::AudioBuffer<float>& block, juce::MidiBuffer&)
{
    const juce::ScopedNoDenormals noDenormals;
    const auto numSamples = block.getNumSamples();
    const auto capacity = phaserModulation.getNumSamples();

    silenceOutputsWithoutInput (block);

    // Bypassed, the input passes as it is and the engine stands still, as it
    // always has under a host's own bypass.
    if (bypass->get())
        return;

    takeUpSmootherTargets();

    // A host that calls before preparing, or after releasing, gets silence.
    if (capacity == 0)
    {
        block.clear();
        return;
    }

    if (numSamples <= capacity)
    {
        processPreparedSize (block);
        return;
    }

    // Some hosts send more samples than they announced: the block is then
    // processed in parts of the prepared size, as consecutive blocks.
    auto* const* channels = block.getArrayOfWritePointers();

    for (int start = 0; start < numSamples; start += capacity)
    {
        juce::AudioBuffer<float> part (channels, block.getNumChannels(), start, juce::jmin (capacity, numSamples - start));
        processPreparedSize (part);
    }
}

void VortellineAudioProcessor::processPreparedSize (juce::AudioBuffer<float>& block) noexcept
{
    const auto numSamples = block.getNumSamples();
    fillModulation (numSamples);

    phaserDryWet.captureDry (block);
    phaser.process (block, phaserModulation, numSamples);
    phaserDryWet.mixBack (block);

    chorusDryWet.captureDry (block);
    chorus.process (block, chorusModulation);
    chorusDryWet.mixBack (block);
}

juce::AudioProcessorEditor* VortellineAudioProcessor::createEditor()
{
    return new VortellineAudioProcessorEditor (*this, parameters);
}

juce::AudioParameterBool* VortellineAudioProcessor::getBypassParameter() const
{
    return bypass.get();
}

bool VortellineAudioProcessor::hasEditor() const { return true; }
double VortellineAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool VortellineAudioProcessor::acceptsMidi() const { return false; }
bool VortellineAudioProcessor::producesMidi() const { return false; }
bool VortellineAudioProcessor::isMidiEffect() const { return false; }

int VortellineAudioProcessor::getNumPrograms() { return 1; }
int VortellineAudioProcessor::getCurrentProgram() { return 0; }
void VortellineAudioProcessor::setCurrentProgram (int) {}

// Hosts and validators require every program to carry a name.
const juce::String VortellineAudioProcessor::getProgramName (int index)
{
    return index == 0 ? onlyProgramName : juce::String();
}

void VortellineAudioProcessor::changeProgramName (int, const juce::String&) {}

void VortellineAudioProcessor::getStateInformation (juce::MemoryBlock& destination)
{
    const auto xml = parameters.copyState().createXml();
    copyXmlToBinary (*xml, destination);
}

void VortellineAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    restoreState (data, sizeInBytes);
}

bool VortellineAudioProcessor::restoreState (const void* data, int sizeInBytes)
{
    const auto xml = StateChunkReader::read (data, sizeInBytes);

    // A host may restore on a thread other than the message thread. The live
    // tree is guarded by the parameter state's own lock, which the framework
    // takes only inside its operations (copyState, replaceState) and gives no
    // access to, so the restore reads nothing of the live tree itself.
    if (xml == nullptr || ! xml->hasTagName (stateTreeType))
        return false;

    auto restored = juce::ValueTree::fromXml (*xml);
    readValuesAsNumbers (restored);
    keepParametersMissingFrom (restored);
    parameters.replaceState (restored);
    return true;
}

// Parameter values arrive as text, which the parameter state converts with the
// framework's reader. A text that reader would misread, or read with a signed
// overflow on a huge exponent, is replaced here by the number it stands for;
// every other text stays as the document wrote it, so a save that follows
// gives it back unchanged. NaN cannot be brought into a parameter's range and
// would reach the audio as NaN: the parameter takes its default instead, as
// for a child without a value.
void VortellineAudioProcessor::readValuesAsNumbers (juce::ValueTree& restored) const
{
    for (auto child : restored)
    {
        const auto namesParameter = parameters.getParameter (child.getProperty (parameterIdProperty).toString()) != nullptr;

        if (! namesParameter || ! child.hasProperty (parameterValueProperty))
            continue;

        const auto text = child.getProperty (parameterValueProperty).toString();
        const auto value = StateValueText::parse (text);

        if (! value.has_value())
            child.removeProperty (parameterValueProperty, nullptr);
        else if (! StateValueText::frameworkReadsAlike (text))
            child.setProperty (parameterValueProperty, *value, nullptr);
    }
}

// A parameter the restored document does not mention keeps its current value.
// Left alone, the parameter state would create an empty child for it and
// reset the parameter to its default, and a later save would not hold it. The
// child goes where the parameter state would have put it. The value comes from
// the parameter itself, which any thread may read.
void VortellineAudioProcessor::keepParametersMissingFrom (juce::ValueTree& restored) const
{
    for (const auto& id : parameterIdsInStateOrder())
    {
        if (restored.getChildWithProperty (parameterIdProperty, id).isValid())
            continue;

        const auto* parameter = parameters.getParameter (id);

        // A parameter outside the parameter state has no place in the document.
        if (parameter == nullptr)
            continue;

        juce::ValueTree kept { parameterNodeType };
        kept.setProperty (parameterIdProperty, id, nullptr);
        kept.setProperty (parameterValueProperty, (double) parameter->convertFrom0to1 (parameter->getValue()), nullptr);
        restored.appendChild (kept, nullptr);
    }
}

// The parameter state appends the children it creates in the order of its
// own parameter table, which is sorted by ID.
juce::StringArray VortellineAudioProcessor::parameterIdsInStateOrder() const
{
    juce::StringArray ids;

    for (const auto* parameter : getParameters())
        if (const auto* withId = dynamic_cast<const juce::AudioProcessorParameterWithID*> (parameter))
            ids.add (withId->paramID);

    ids.sort (false);
    return ids;
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VortellineAudioProcessor();
}
