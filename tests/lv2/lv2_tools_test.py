#!/usr/bin/python3
"""The LV2 bundle through Debian's lilv command-line hosts and the LV2
standard's own validator: lv2ls and lv2info find it with its class,
ports and presets, lv2apply renders exactly what the VST3 renders through
vortelline-render from a state of the same settings, and lv2_validate
finds no error in any of its files.

Usage: lv2_tools_test.py BUNDLE_FOLDER PLUGIN_URI RENDER_TOOL VST3_BUNDLE"""

import math
import os
import random
import re
import struct
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "support"))
from float_wav import WAVE_FORMAT_IEEE_FLOAT, read_float_wav, write_float_wav  # noqa: E402

BUNDLE, URI, RENDER, VST3 = (sys.argv[1:5] if len(sys.argv) >= 5 else (None,) * 4)

# lv2apply states no maximum block length and runs one frame at a time; the
# plug-in then prepares for 4096-sample blocks. A VST3 host that announces
# the same and plays the same blocks hears the same bits (announcing another
# size could change a rare sample in its last bit).
LV2APPLY_PREPARED_BLOCK = 4096
SYSTEM_LV2_FOLDER = "/usr/lib/lv2"

# Far from every default, with Color on: (lv2apply port, value, render option, value).
SETTINGS = [("RT", "2.5", "--rate", "2.5"),
            ("PD", "1300", "--phaser-depth", "1300"),
            ("CD", "0.012", "--chorus-depth", "0.012"),
            ("CLR", "1", "--color", "on")]


def lilv_environment(lv2_path=None):
    # Only the bundle under test, whatever else the machine has installed,
    # unless told otherwise.
    return dict(os.environ, LV2_PATH=lv2_path or os.path.dirname(os.path.abspath(BUNDLE)))


def run(command, lv2_path=None):
    result = subprocess.run(command, env=lilv_environment(lv2_path), capture_output=True, text=True, timeout=300)
    if result.returncode != 0:
        raise AssertionError(f"{' '.join(command)} failed ({result.returncode}): {result.stderr}")
    return result.stdout


def test_signal(rate, seconds=0.6):
    noise = random.Random(rate)
    return [(0.4 * math.sin(2 * math.pi * 220 * i / rate) + 0.1 * noise.uniform(-1, 1),
             0.4 * math.sin(2 * math.pi * 331 * i / rate) - 0.1 * noise.uniform(-1, 1))
            for i in range(int(rate * seconds))]


def port_blocks(info):
    """lv2info's port descriptions, by symbol: {symbol: {field: [values]}}."""
    ports = {}
    for block in re.split(r"\n\tPort \d+:\n", info)[1:]:
        fields, field = {}, None
        for line in block.splitlines():
            match = re.match(r"\t\t(\w[\w ]*):\s*(.*)", line)
            if match:
                field = match.group(1)
                fields[field] = [match.group(2).strip()]
            elif field and line.startswith("\t\t "):
                fields[field].append(line.strip())
        ports[fields["Symbol"][0]] = fields
    return ports


def factory_presets():
    """The preset table's names, as vortelline-render lists them."""
    listing = subprocess.run([RENDER, "--list-presets"], capture_output=True, text=True, check=True).stdout
    return [line.split(":")[0] for line in listing.splitlines() if line and not line.startswith(" ")]


class Lv2Tools(unittest.TestCase):
    def test_lv2ls_lists_the_plugin(self):
        self.assertIn(URI, run(["lv2ls"]).splitlines())

    def test_lv2_validate_finds_no_error_in_the_description(self):
        files = sorted(os.path.join(BUNDLE, name) for name in os.listdir(BUNDLE) if name.endswith(".ttl"))
        result = subprocess.run(["lv2_validate", *files], capture_output=True, text=True)
        print(result.stdout.strip().splitlines()[-1] if result.stdout.strip() else result.stderr.strip())
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertNotIn("error:", result.stdout + result.stderr)
        self.assertRegex(result.stdout + result.stderr, r"Found 0 errors")

    def test_lv2info_files_it_as_a_modulator_with_its_description_and_licence(self):
        # Hosts learn the class names from the LV2 standard's own
        # bundles, which the system keeps in /usr/lib/lv2.
        info = run(["lv2info", URI], lv2_path=f"{os.path.dirname(os.path.abspath(BUNDLE))}:{SYSTEM_LV2_FOLDER}")
        self.assertRegex(info, r"(?m)^\tClass:\s+Modulator Plugin$")
        turtle = "".join(open(os.path.join(BUNDLE, name)).read() for name in os.listdir(BUNDLE) if name.endswith(".ttl"))
        self.assertIn("doap:license <http://spdx.org/licenses/AGPL-3.0-only>", turtle)
        self.assertRegex(turtle, r'doap:description "A stereo phaser [^"]+ chorus[^"]+"')

    def test_lv2info_shows_the_ports_ranges_defaults_and_presets(self):
        info = run(["lv2info", URI])
        self.assertIn("Name:              Vortelline", info)
        self.assertIn("Extension Data:    http://lv2plug.in/ns/ext/state#interface", info)
        self.assertNotIn("Required Features", info)

        ports = port_blocks(info)
        expected = {
            "RT": ("Rate", "0.050000", "8.000000", "0.090000"),
            "PD": ("Phaser Depth", "0.000000", "2000.000000", "2000.000000"),
            "CD": ("Chorus Depth", "0.000000", "0.040000", "0.005000"),
            "CLR": ("Color", "0.000000", "1.000000", "0.000000"),
        }
        for symbol, (name, minimum, maximum, default) in expected.items():
            with self.subTest(symbol=symbol):
                port = ports[symbol]
                self.assertIn("http://lv2plug.in/ns/lv2core#ControlPort", port["Type"])
                self.assertIn("http://lv2plug.in/ns/lv2core#InputPort", port["Type"])
                self.assertEqual((port["Name"][0], port["Minimum"][0], port["Maximum"][0], port["Default"][0]),
                                 (name, minimum, maximum, default))

        self.assertEqual(ports["enabled"]["Designation"], ["http://lv2plug.in/ns/lv2core#enabled"])
        for symbol in ("audio_in_1", "audio_in_2", "audio_out_1", "audio_out_2"):
            self.assertIn("http://lv2plug.in/ns/lv2core#AudioPort", ports[symbol]["Type"])

        presets = re.search(r"\tPresets: \n((?:\t {9}.*\n)+)", info)
        self.assertIsNotNone(presets, info)
        self.assertEqual(sorted(line.strip() for line in presets.group(1).splitlines()), sorted(factory_presets()))

    def test_lv2apply_renders_what_the_vst3_renders_from_its_options_or_a_state_bit_for_bit(self):
        # lv2apply's -c values are the settings the plug-in starts with, as
        # a DAW's VST3 starts with the settings of a project it restored, and
        # as vortelline-render's options hold from the first sample.
        with tempfile.TemporaryDirectory() as folder:
            state = os.path.join(folder, "settings.vstpreset")
            save = [RENDER, "--plugin", VST3, "--demo", os.path.join(folder, "demo.wav"), "--save-state", state]
            lv2apply_settings, render_options = [], []
            for port, value, option, option_value in SETTINGS:
                lv2apply_settings += ["-c", port, value]
                render_options += [option, option_value]
            run(save[:3] + render_options + save[3:])

            for rate in (44100, 48000, 96000):
                source, through_lv2 = (os.path.join(folder, f"{name}-{rate}.wav") for name in ("in", "lv2"))
                write_float_wav(source, rate, test_signal(rate))
                run(["lv2apply", "-i", source, "-o", through_lv2, *lv2apply_settings, URI])
                lv2 = read_float_wav(through_lv2)
                self.assertEqual(lv2[:3], (WAVE_FORMAT_IEEE_FLOAT, 2, rate))
                self.assertNotEqual(lv2[3], read_float_wav(source)[3])

                for way, settings in (("from a state", ["--state", state]), ("from its options", render_options)):
                    with self.subTest(rate=rate, way=way):
                        through_vst3 = os.path.join(folder, f"vst3-{rate}.wav")
                        run([RENDER, "--plugin", VST3, *settings, "--block-size", "1",
                             "--max-block-size", str(LV2APPLY_PREPARED_BLOCK), source, through_vst3])
                        vst3 = read_float_wav(through_vst3)
                        self.assertEqual(lv2[:3], vst3[:3])
                        self.assertEqual(len(lv2[3]), len(vst3[3]))
                        differing = [i for i, (a, b) in enumerate(zip(lv2[3], vst3[3])) if struct.pack("<f", a) != struct.pack("<f", b)]
                        self.assertEqual(differing[:5], [], f"{len(differing)} samples differ")


if __name__ == "__main__":
    if len(sys.argv) < 5:
        sys.exit(__doc__)
    unittest.main(argv=sys.argv[:1])
