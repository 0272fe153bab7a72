#pragma once

#include "engine/ChorusStage.h"
#include "engine/DryWetStage.h"
#include "engine/ModulationDepth.h"
#include "engine/PhaserStage.h"
#include "engine/TriangleLfo.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>

class VortellineAudioProcessor : public juce::AudioProcessor,
                                 private juce::AudioProcessorValueTreeState::Listener
{
public:
    VortellineAudioProcessor();
    ~VortellineAudioProcessor() override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout (WrapperType wrapper);

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;

    // Brings the engine back to where it starts after a first prepare for
    // the same setup, with the current settings: filters, delay line and
    // kept input silent, the oscillator at the start of its cycle, the
    // smoothers at their targets. For a host's reset on the audio thread; it
    // allocates nothing. The framework's reset() stays as it is, since the
    // VST3 calls it whenever processing stops, where the engine has always
    // carried on from where it was.
    void resetProcessingState() noexcept;

    using AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>& block, juce::MidiBuffer& midi) override;

    juce::AudioParameterBool* getBypassParameter() const override;

    // For a host that hands over its settings after preparing, before the
    // first block: they take effect at once, as had they been there when it
    // prepared, rather than gliding from the ones before. Nothing is
    // allocated; the audio thread may call it.
    void takeSettingsAtOnce() noexcept;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destination) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    // Restores the settings from a state chunk; false when the data is no
    // chunk of this plug-in's, and then nothing changed.
    bool restoreState (const void* data, int sizeInBytes);

    juce::AudioProcessorValueTreeState& getParameterState() noexcept { return parameters; }
private:
    // The tests read the engine's state through it; nothing else can.
    friend struct VortellineAudioProcessorProbe;

    static constexpr float blendGain = 0.6f;
    static constexpr double chorusDelayLimitSeconds = 0.05;
    static constexpr int modulationChannels = 2;
    void parameterChanged (const juce::String& parameterID, float newValue) override;
    void registerParameterListeners();
    void readValuesAsNumbers (juce::ValueTree& restored) const;
    void keepParametersMissingFrom (juce::ValueTree& restored) const;
    juce::StringArray parameterIdsInStateOrder() const;
    void takeUpSmootherTargets() noexcept;
    void silenceOutputsWithoutInput (juce::AudioBuffer<float>& block) const noexcept;
    void fillModulation (int numSamples) noexcept;
    void processPreparedSize (juce::AudioBuffer<float>& block) noexcept;

    juce::AudioProcessorValueTreeState parameters;

    // The bypass hosts see, and the pedal's footswitch. It stays out of
    // `parameters`, so the state chunk holds only the four settings; the VST3
    // wrapper keeps it in its own trailer, where it always was.
    const std::unique_ptr<juce::AudioParameterBool> bypass;
    juce::AudioBuffer<double> phaserModulation;
    juce::AudioBuffer<double> chorusModulation;
    DryWetStage phaserDryWet { blendGain };
    DryWetStage chorusDryWet { blendGain };
    TriangleLfo lfo;
    ModulationDepth depth;
    PhaserStage phaser;
    ChorusStage chorus;

    // Targets written by parameterChanged on any thread and handed to the
    // smoothers by the audio thread at the start of the next block.
    std::atomic<double> rateTarget;
    std::atomic<double> phaserDepthTarget;
    std::atomic<double> chorusDepthTarget;
    static_assert (std::atomic<double>::is_always_lock_free);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VortellineAudioProcessor)
};
