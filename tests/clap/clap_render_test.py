#!/usr/bin/python3
"""The CLAP plug-in against the VST3 as a JUCE host plays it: a test signal,
written as a float WAV file at several sample rates, is rendered through the
VST3 by vortelline-render, and played through the CLAP plug-in by
vortelline-clap-play in blocks of the same size, with the same settings
flushed before activation: both hold them from the first sample. The two
outputs must be the same bits.

Usage: clap_render_test.py CLAP_PLAY CLAP RENDER_TOOL VST3_BUNDLE"""

import array
import math
import os
import random
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "support"))
from float_wav import WAVE_FORMAT_IEEE_FLOAT, read_float_wav, write_float_wav  # noqa: E402

CLAP_PLAY, CLAP, RENDER, VST3 = (sys.argv[1:5] if len(sys.argv) >= 5 else (None,) * 4)

SAMPLE_RATES = (44100, 48000, 96000)
SECONDS = 0.5
TIMEOUT_SECONDS = 300


class Case:
    """Settings as (render option, its value, CLAP parameter, its text), the
    block size both play in and the one the plug-in is told to expect."""

    def __init__(self, name, settings, block_size, max_block_size=None):
        self.name = name
        self.settings = settings
        self.block_size = block_size
        self.max_block_size = max_block_size or block_size
        self.bypassed = any(option == "--bypass" for option, _, _, _ in settings)

    def render_options(self):
        options = ["--block-size", str(self.block_size), "--max-block-size", str(self.max_block_size)]
        for option, value, _, _ in self.settings:
            options += [option] if value is None else [option, value]
        return options

    def clap_settings(self):
        return [f"{parameter}={text}" for _, _, parameter, text in self.settings]


CASES = (
    Case("defaults", [], 256),
    Case("every control moved, Color on",
         [("--rate", "2.5", "Rate", "2.5"), ("--phaser-depth", "1300", "Phaser Depth", "1300"),
          ("--chorus-depth", "0.012", "Chorus Depth", "0.012"), ("--color", "on", "Color", "1")], 123, 512),
    Case("the far ends", [("--rate", "8", "Rate", "8"), ("--phaser-depth", "0", "Phaser Depth", "0"),
                          ("--chorus-depth", "0.04", "Chorus Depth", "0.04")], 256),
    Case("bypassed with Color on", [("--bypass", None, "Bypass", "1"), ("--color", "on", "Color", "1")], 123),
    Case("slowest, a few frames a block", [("--rate", "0.05", "Rate", "0.05"), ("--chorus-depth", "0", "Chorus Depth", "0")],
         7, 64),
)


def test_signal(rate):
    noise = random.Random(rate)
    return [(0.4 * math.sin(2 * math.pi * 220 * i / rate) + 0.1 * noise.uniform(-1, 1),
             0.4 * math.sin(2 * math.pi * 331 * i / rate) - 0.1 * noise.uniform(-1, 1))
            for i in range(int(rate * SECONDS))]


def run(command):
    result = subprocess.run(command, capture_output=True, text=True, timeout=TIMEOUT_SECONDS)
    if result.returncode != 0:
        raise AssertionError(f"{' '.join(command)} failed ({result.returncode}): {result.stderr}")


class ClapAgainstRender(unittest.TestCase):
    def test_the_clap_plugin_plays_what_the_vst3_renders_bit_for_bit(self):
        with tempfile.TemporaryDirectory() as folder:
            for rate in SAMPLE_RATES:
                source = os.path.join(folder, f"in-{rate}.wav")
                raw_source = os.path.join(folder, f"in-{rate}.raw")
                frames = test_signal(rate)
                write_float_wav(source, rate, frames)
                # The same float32 samples, interleaved, as the CLAP player reads them.
                with open(raw_source, "wb") as raw:
                    raw.write(array.array("f", (sample for frame in frames for sample in frame)).tobytes())
                dry = read_float_wav(source)[3]

                for case in CASES:
                    with self.subTest(rate=rate, case=case.name, block_size=case.block_size):
                        through_vst3 = os.path.join(folder, f"vst3-{rate}.wav")
                        through_clap = os.path.join(folder, f"clap-{rate}.raw")
                        run([RENDER, "--plugin", VST3, *case.render_options(), source, through_vst3])
                        run([CLAP_PLAY, CLAP, str(rate), str(case.block_size), str(case.max_block_size),
                             raw_source, through_clap, *case.clap_settings()])

                        vst3_format, vst3_channels, vst3_rate, vst3 = read_float_wav(through_vst3)
                        self.assertEqual((vst3_format, vst3_channels, vst3_rate), (WAVE_FORMAT_IEEE_FLOAT, 2, rate))
                        vst3_bytes = array.array("f", vst3).tobytes()
                        with open(through_clap, "rb") as clap_file:
                            clap_bytes = clap_file.read()

                        self.assertEqual(len(clap_bytes), len(vst3_bytes))
                        differing = [i for i in range(0, len(vst3_bytes), 4) if vst3_bytes[i:i + 4] != clap_bytes[i:i + 4]]
                        self.assertEqual(differing[:5], [], f"{len(differing)} of {len(vst3)} samples differ")
                        print(f"{rate} Hz, {case.name}, blocks of {case.block_size}: "
                              f"bit-identical, {len(vst3)} samples")
                        if case.bypassed:
                            self.assertEqual(vst3, dry)
                        else:
                            self.assertNotEqual(vst3, dry)


if __name__ == "__main__":
    if len(sys.argv) < 5:
        sys.exit(__doc__)
    unittest.main(argv=sys.argv[:1])
