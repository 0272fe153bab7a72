#pragma once

#include "ClapHostedPlugin.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using Channels = ClapHostedPlugin::Channels;

// Stereo noise over two sines, the same on every run and platform.
Channels testSignal (uint32_t frames);

// Plays the input through the plug-in in process calls that start at each
// of callStarts (the first at 0, in order) and end where the next starts
// or the input ends. Events carry times counted from the input's start and
// go with the call their time falls in. Returns what the calls wrote.
Channels playInCalls (ClapHostedPlugin& plugin, const Channels& input, const std::vector<uint32_t>& callStarts,
                      const ClapEventList& events = {}, bool inPlace = false);

// Equal to the bit, NaNs and signed zeros included; says where not.
testing::AssertionResult sameBits (const Channels& actual, const Channels& expected);
