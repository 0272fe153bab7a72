#include "FactoryPresets.h"

#include <algorithm>
#include <cctype>

namespace
{
// The phaser's four sections put its two notches at about 0.41 and 2.4 times
// the swept break frequency, which runs from 25 to 50 Hz up to that plus the
// phaser depth; Color's feedback turns the notches' edges into resonant
// peaks. The chorus delay sweeps from 0 to the chorus depth and back, so it
// detunes by about 1200 log2 (1 + 2 x depth x rate) cents each way. The two
// channels always sweep in opposite directions.
const std::vector<FactoryPreset> presets {
    { "Gentle Widening", "A slow, barely-there sweep that spreads a mono source across the stereo field",
      0.09f, 300.0f, 0.003f, false },
    { "Classic Sweep", "A slow, even phase sweep on its own: two notches glide from the low mids into the presence range and back",
      0.3f, 1500.0f, 0.0f, false },
    { "Resonant Jet", "Color on and the full sweep: a whooshing, vocal jet that rises and falls every seven seconds",
      0.15f, 2000.0f, 0.00075f, true },
    { "Seasick Chorus", "A deep, slow pitch wobble, about two-thirds of a semitone each way, for dreamy leads and pads",
      0.8f, 200.0f, 0.0245f, false },
    { "Fast Warble", "A quick, wide vibrato and a busy phaser: a restless, wobbling shimmer",
      6.5f, 800.0f, 0.0045f, false },
    { "Thick Doubler", "No phasing, only a slowly drifting 0 to 30 ms delay that sounds like a second take",
      0.25f, 0.0f, 0.03f, false },
    { "Rotary Hint", "A fast, shallow shimmer with Color's resonance: a bright, spinning flutter",
      6.0f, 1200.0f, 0.00125f, true },
    { "Frozen Comb", "The slowest rate and a short delay: a comb of notches that drifts so slowly it seems to stand still",
      0.05f, 100.0f, 0.0025f, true },
};

std::string lowerCase (std::string_view text)
{
    std::string lowered (text);
    std::transform (lowered.begin(), lowered.end(), lowered.begin(), [] (unsigned char c) { return (char) std::tolower (c); });
    return lowered;
}
} // namespace

const std::vector<FactoryPreset>& FactoryPresets::all()
{
    return presets;
}

const FactoryPreset* FactoryPresets::find (std::string_view name)
{
    const auto wanted = lowerCase (name);
    const auto found = std::find_if (presets.begin(), presets.end(), [&] (const auto& preset) { return lowerCase (preset.name) == wanted; });
    return found != presets.end() ? &*found : nullptr;
}

std::string FactoryPresets::fileNameOf (const FactoryPreset& preset)
{
    return std::string (preset.name) + ".vstpreset";
}

std::string FactoryPresets::listOfNames()
{
    std::string names;

    for (const auto& preset : presets)
        names += (names.empty() ? "" : ", ") + std::string (preset.name);

    return names;
}
