// Measures the whole block path in ns per stereo frame and compares it with
// JUCE's own phaser followed by its chorus, and with Debian's caps LADSPA
// PhaserII followed by ChorusI, at comparable settings.
//
// Run: bash scripts/bench.sh (or build/bench/vortelline_bench)

#include "CapsChain.h"

#include "processor/VortellineAudioProcessor.h"

#include <juce_dsp/juce_dsp.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <optional>
#include <utility>

#if defined(__GLIBC__)
 #include <malloc.h>
#endif

namespace
{
constexpr float lfoRateHz = 0.09f;
constexpr float mix = 0.5f;
constexpr float chorusCentreDelayMs = 7.0f;
constexpr int memoryBlockSize = 512;
// A low and a high rate, to show how far the memory grows with the sample rate.
constexpr double memorySampleRates[] { 48000.0, 192000.0 };
constexpr int capacityRate = 48000;
constexpr int capacityBlock = 512;
constexpr double nanosecondsPerSecond = 1.0e9;

void fillNoise (juce::AudioBuffer<float>& block)
{
    juce::Random random (1234);
    for (int channel = 0; channel < block.getNumChannels(); ++channel)
        for (int i = 0; i < block.getNumSamples(); ++i)
            block.setSample (channel, i, (random.nextFloat() - 0.5f) * 0.5f);
}

void reportPerFrame (benchmark::State& state, int blockSize)
{
    // kIsRate divides the frame count by the measured time and kInvert turns that over, which
    // leaves seconds per frame. 1000 iterations of 512 frames in 0.0512 s give 1e-7, which
    // TableReporter scales to 100 ns.
    state.counters["ns_per_frame"] = benchmark::Counter ((double) state.iterations() * blockSize,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Times processBlock alone with the processor's initial parameters; construction and prepareToPlay
// stay outside the loop.
void vortelline (benchmark::State& state)
{
    const auto sampleRate = (double) state.range (0);
    const auto blockSize = (int) state.range (1);
    VortellineAudioProcessor processor;
    processor.prepareToPlay (sampleRate, blockSize);
    juce::AudioBuffer<float> block (2, blockSize);
    juce::AudioBuffer<float> source (2, blockSize);
    fillNoise (source);
    juce::MidiBuffer midi;

    for (auto _ : state)
    {
        // Restores the input so that a pass does not process the previous pass's output. The copy
        // is timed, but the other two benchmarks make the same one, so the comparison stays even.
        block.makeCopyOf (source, true);
        processor.processBlock (block, midi);
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }

    reportPerFrame (state, blockSize);
}

void juceDsp (benchmark::State& state)
{
    const auto sampleRate = (double) state.range (0);
    const auto blockSize = (int) state.range (1);
    const juce::dsp::ProcessSpec processSetup { sampleRate, (juce::uint32) blockSize, 2 };

    // Settings not made here keep the JUCE defaults. The phaser and the chorus share one rate and
    // one mix.
    juce::dsp::Phaser<float> phaser;
    phaser.setRate (lfoRateHz);
    phaser.setMix (mix);
    phaser.prepare (processSetup);

    juce::dsp::Chorus<float> chorus;
    chorus.setRate (lfoRateHz);
    chorus.setMix (mix);
    chorus.setCentreDelay (chorusCentreDelayMs);
    chorus.prepare (processSetup);

    juce::AudioBuffer<float> block (2, blockSize);
    juce::AudioBuffer<float> source (2, blockSize);
    fillNoise (source);

    for (auto _ : state)
    {
        block.makeCopyOf (source, true);
        juce::dsp::AudioBlock<float> audio (block);
        // The replacing context makes both effects work in place, so the chorus reads what the
        // phaser just wrote.
        juce::dsp::ProcessContextReplacing<float> context (audio);
        phaser.process (context);
        chorus.process (context);
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }

    reportPerFrame (state, blockSize);
}

void capsLadspa (benchmark::State& state)
{
    const auto sampleRate = (double) state.range (0);
    const auto blockSize = (int) state.range (1);
    std::string error;
    // Loaded for this run's rate and block size, which fixes the length of the chain's
    // intermediate buffer.
    const auto chain = CapsChain::load (sampleRate, blockSize, error);

    if (chain == nullptr)
    {
        state.SkipWithError (error.c_str());
        return;
    }

    juce::AudioBuffer<float> block (2, blockSize);
    juce::AudioBuffer<float> source (2, blockSize);
    fillNoise (source);

    for (auto _ : state)
    {
        block.makeCopyOf (source, true);
        chain->process (block);
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }

    reportPerFrame (state, blockSize);
}

// Heap bytes a freshly built processor holds after prepareToPlay that it did
// not hold before: the per-instance memory a host pays for preparing it.
std::optional<long long> bytesAllocatedByPrepare (double sampleRate)
{
   #if defined(__GLIBC__)
    VortellineAudioProcessor processor;
    // Read after construction, so the processor's own building is not counted.
    const auto before = mallinfo2().uordblks;
    processor.prepareToPlay (sampleRate, memoryBlockSize);
    // Both readings become signed before the subtraction; a prepare that frees more than it
    // allocates then gives a negative number instead of wrapping round.
    return (long long) mallinfo2().uordblks - (long long) before;
   #else
    juce::ignoreUnused (sampleRate);
    return std::nullopt;
   #endif
}

void printMemoryPerInstance()
{
    for (const auto sampleRate : memorySampleRates)
    {
        // Tests whether there is a measurement, not its size: a result of 0 bytes still prints as
        // measured.
        if (const auto bytes = bytesAllocatedByPrepare (sampleRate))
            std::printf ("prepareToPlay at %.0f Hz / %d allocates %lld bytes\n", sampleRate, memoryBlockSize, *bytes);
        else
            std::printf ("prepareToPlay at %.0f Hz / %d: not measured on this C library\n", sampleRate, memoryBlockSize);
    }
}

// Pairs of sample rate and block size. main() registers the benchmarks from this list and
// printTable() looks the results up by it, so a new pair appears in both.
const std::pair<int, int> configurations[] {
    { 48000, 512 }, { 44100, 512 }, { 96000, 512 }, { 48000, 64 }, { 48000, 1024 },
};

// Collects ns per frame for each (implementation, rate, block) run.
class TableReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns (const std::vector<Run>& runs) override
    {
        // Keeps the usual console output, which this override would otherwise replace.
        ConsoleReporter::ReportRuns (runs);

        // Aggregates such as mean and median are passed over. When a benchmark is repeated, the
        // last repetition overwrites the earlier ones under the same name.
        for (const auto& run : runs)
            if (run.run_type == Run::RT_Iteration)
                results[run.benchmark_name()] = run.counters.at ("ns_per_frame").value * 1.0e9;
    }

    void printTable() const
    {
        std::printf ("\n%-8s %-6s %14s %14s %12s %10s %10s\n", "rate", "block", "Vortelline ns", "JUCE dsp ns", "CAPS ns",
                     "ours/JUCE", "ours/CAPS");

        for (const auto& [rate, block] : configurations)
        {
            // Rebuilds the name the library derives from the function name and its Args, such as
            // "vortelline/48000/512". A different argument order in main() would make these
            // lookups miss.
            const auto suffix = "/" + std::to_string (rate) + "/" + std::to_string (block);
            const auto ours = results.find ("vortelline" + suffix);
            const auto juceChain = results.find ("juceDsp" + suffix);
            const auto capsChain = results.find ("capsLadspa" + suffix);

            // A row needs all three results, so one left out by a command-line filter drops the
            // row. A ratio under 1 means ours is cheaper: 50 ns against 100 ns prints 0.50.
            if (ours != results.end() && juceChain != results.end() && capsChain != results.end())
                std::printf ("%-8d %-6d %14.1f %14.1f %12.1f %10.2f %10.2f\n", rate, block, ours->second, juceChain->second,
                             capsChain->second, ours->second / juceChain->second, ours->second / capsChain->second);
        }

        printInstancesPerCore();
    }

private:
    // One second of audio costs rate x ns-per-frame of one core's time.
    void printInstancesPerCore() const
    {
        // This rate and block must also be among the configurations, or nothing is printed.
        const auto ours = results.find ("vortelline/" + std::to_string (capacityRate) + "/" + std::to_string (capacityBlock));

        // At 100 ns per frame, one second at 48000 Hz costs 4.8 million ns, so 1e9 / 4.8e6 gives
        // 208 instances.
        if (ours != results.end())
            std::printf ("\ninstances one core runs at %d Hz / %d: %.0f\n", capacityRate, capacityBlock,
                         nanosecondsPerSecond / (ours->second * capacityRate));
    }

    std::map<std::string, double> results;
};
} // namespace

int main (int argc, char** argv)
{
    // Declared first so that JUCE's message manager outlives the processors made below.
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;

    // Without the peer the comparison the table is for cannot be made.
    std::string error;

    if (CapsChain::load (capacityRate, capacityBlock, error) == nullptr)
    {
        std::fprintf (stderr, "vortelline_bench: %s\n", error.c_str());
        return 1;
    }

    // Registration has to come before RunSpecifiedBenchmarks, which runs what is registered by
    // then.
    for (const auto& [rate, block] : configurations)
    {
        benchmark::RegisterBenchmark ("vortelline", vortelline)->Args ({ rate, block });
        benchmark::RegisterBenchmark ("juceDsp", juceDsp)->Args ({ rate, block });
        benchmark::RegisterBenchmark ("capsLadspa", capsLadspa)->Args ({ rate, block });
    }

    // Takes the benchmark library's own flags out of argv, including the filter that selects what
    // runs.
    benchmark::Initialize (&argc, argv);
    TableReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);
    reporter.printTable();
    printMemoryPerInstance();
    benchmark::Shutdown();
    return 0;
}
