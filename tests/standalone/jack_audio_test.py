#!/usr/bin/python3
"""The standalone application's audio path through a JACK server of the
test's own (jackd's dummy driver: no sound card), on a virtual X screen: a
JACK client of the tests' own plays a signal into the application and
records what comes out. Bypassed, the signal comes back unchanged after the
graph's latency; engaged, it comes back as the render tool plays it through
the VST3. The application starts on a running server by itself, survives the
server going away, plays again once it is back, and its command line chooses
the audio system and device.

Usage: jack_audio_test.py APPLICATION PROBE RENDER_TOOL VST3_BUNDLE"""

import math
import os
import struct
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, os.pardir, "support"))
from float_wav import read_float_wav, write_float_wav  # noqa: E402
from last_bits import equal_but_for_last_bits, last_bit_differences  # noqa: E402
from standalone_run import StandaloneRun  # noqa: E402
from standalone_settings import (NO_AUDIO_DEVICE, SETTINGS_IN_DEFAULT_FOLDER, encode_juce_base64,  # noqa: E402
                                 read_settings, state_parameters, state_with_parameters, write_settings)
from stereo_signal import tones_and_noise  # noqa: E402
from virtual_screen import start_virtual_screen  # noqa: E402

SAMPLE_RATE = 32768
PERIOD_FRAMES = 256
SIGNAL_SECONDS = 2
# The application has played some silence before the signal arrives, a whole
# number of periods, which sets its LFO's phase: the render tool is given as
# much silence first. At 8 Hz and this sample rate the LFO steps 1/4096 of a
# cycle a sample, a step that adds up without rounding, so its phase repeats
# every 4096 samples: the phase is found from the start of the output, before
# the chorus's delayed signal shows (ARRIVAL_FRAMES). Where the chorus writes
# in its delay line leaves no trace but for a rare last-bit difference.
LFO_CYCLE_FRAMES = 4096
ARRIVAL_FRAMES = 256
# Far from every default, with Color on. The application restores its
# settings before it plays, from a saved state: the render tool plays the
# same state.
ENGAGED_OPTIONS = ["--rate", "8", "--phaser-depth", "1500", "--chorus-depth", "0.02", "--color", "on"]
PRESET_CHUNK_LIST_OFFSET = slice(40, 48)
PRESET_CHUNK_ENTRY_SIZE = 20
LARGEST_LATENCY_PERIODS = 4

# One name for every run: JACK keeps a short table of servers that only a
# server of the same name reclaims from one that was killed.
SERVER_NAME = "vortelline-test"
SERVER_TIMEOUT_SECONDS = 20
PORT_TIMEOUT_SECONDS = 30
QUIT_TIMEOUT_SECONDS = 30
LOST_DEVICE_MESSAGE = "No audio device is open"
PLAYING_AGAIN_MESSAGE = "playing through JACK (system)"
WAITING_MESSAGE = "waiting for the audio device"


def stereo_frames(samples):
    return list(zip(samples[0::2], samples[1::2]))


def processor_state_in_preset(path):
    """The processor's own state in a .vstpreset file: the leading block of
    its component chunk (a tag, the length, the XML), without what the VST3
    wrapper keeps after it."""
    with open(path, "rb") as stream:
        data = stream.read()
    chunk_list = struct.unpack("<q", data[PRESET_CHUNK_LIST_OFFSET])[0]
    entries = struct.unpack("<i", data[chunk_list + 4:chunk_list + 8])[0]
    for index in range(entries):
        entry = data[chunk_list + 8 + PRESET_CHUNK_ENTRY_SIZE * index:][:PRESET_CHUNK_ENTRY_SIZE]
        if entry[:4] == b"Comp":
            offset, size = struct.unpack("<qq", entry[4:])
            chunk = data[offset:offset + size]
            return chunk[:8 + struct.unpack("<I", chunk[4:8])[0]]
    raise AssertionError(f"{path} has no component state")


def find_at(haystack, needle, offsets, same=lambda a, b: a == b):
    """The first offset where needle lies in haystack (bit for bit, unless
    told otherwise), or None."""
    for offset in offsets:
        if same(needle, haystack[offset:offset + len(needle)]):
            return offset
    return None


class JackServer:
    """jackd with the dummy driver, under a name of its own, so that a
    user's server is neither used nor disturbed."""

    def __init__(self, name):
        self.name = name
        self.process = None
        self.output = tempfile.TemporaryFile(mode="w+")

    def environment(self):
        return {"JACK_DEFAULT_SERVER": self.name, "JACK_NO_AUDIO_RESERVATION": "1"}

    def start(self, probe):
        self.process = subprocess.Popen(["jackd", "--no-realtime", "--name", self.name, "-d", "dummy",
                                         "--rate", str(SAMPLE_RATE), "--period", str(PERIOD_FRAMES),
                                         "--capture", "2", "--playback", "2"],
                                        stdout=self.output, stderr=subprocess.STDOUT)
        waited = subprocess.run([probe, "wait-for", "system:playback_1", str(SERVER_TIMEOUT_SECONDS)],
                                env=dict(os.environ, **self.environment()), timeout=SERVER_TIMEOUT_SECONDS * 2)
        if waited.returncode != 0:
            self.output.seek(0)
            raise AssertionError(f"jackd did not start: {self.output.read()}")

    def kill(self):
        # By its own process id: never another server of the same name.
        if self.process is not None and self.process.poll() is None:
            self.process.kill()
            self.process.wait()

    def close(self):
        self.kill()
        self.output.close()


def Application(test, arguments):
    """One run of the application on the test's server."""
    run = StandaloneRun(test, [test.application] + arguments, test.environment, test.environment["HOME"],
                        PORT_TIMEOUT_SECONDS)
    test.addCleanup(run.stop)
    return run


class StandaloneOnJackTest(unittest.TestCase):
    application = probe = render_tool = bundle = None
    display_server = None
    display = None

    @classmethod
    def setUpClass(cls):
        cls.display_server, cls.display = start_virtual_screen("800x700x24")
        cls.scratch = tempfile.TemporaryDirectory()
        cls.signal_path = os.path.join(cls.scratch.name, "signal.wav")
        write_float_wav(cls.signal_path, SAMPLE_RATE, tones_and_noise(SAMPLE_RATE, SIGNAL_SECONDS))
        cls.signal = read_float_wav(cls.signal_path)[3]

    @classmethod
    def tearDownClass(cls):
        cls.display_server.terminate()
        cls.display_server.wait()
        cls.scratch.cleanup()

    def setUp(self):
        self.server = JackServer(SERVER_NAME)
        self.addCleanup(self.server.close)
        self.server.start(self.probe)
        home = tempfile.TemporaryDirectory()
        self.addCleanup(home.cleanup)
        # ALSA reads only a configuration with no device: JACK is the one
        # audio system with devices.
        alsa_configuration = os.path.join(home.name, "alsa.conf")
        with open(alsa_configuration, "w") as stream:
            stream.write(NO_AUDIO_DEVICE)
        self.environment = {name: value for name, value in os.environ.items() if not name.startswith("XDG_")}
        self.environment.update(self.server.environment(), HOME=home.name, DISPLAY=self.display,
                                ALSA_CONFIG_PATH=alsa_configuration)
        self.settings_file = os.path.join(home.name, SETTINGS_IN_DEFAULT_FOLDER)

    def run_probe(self, *arguments):
        return subprocess.run([self.probe] + list(arguments), env=self.environment, capture_output=True,
                              text=True, timeout=PORT_TIMEOUT_SECONDS * 2)

    def wait_for_port(self, port):
        result = self.run_probe("wait-for", port, str(PORT_TIMEOUT_SECONDS))
        self.assertEqual(result.returncode, 0, f"{port} did not appear: {result.stderr}")

    def connections(self):
        result = subprocess.run(["jack_lsp", "--connections"], env=self.environment, capture_output=True,
                                text=True, timeout=PORT_TIMEOUT_SECONDS, check=True)
        connected, port = set(), None
        for line in result.stdout.splitlines():
            if line.startswith(" "):
                connected.add((port, line.strip()))
            else:
                port = line
        return connected

    def pedal_settings(self, bypassed, parameters=None, processor_state=None):
        """A settings file as a first run leaves it, with no audio device
        chosen and the pedal's state changed: some parameters, or all."""
        first = Application(self, ["--audio", "jack"])
        self.wait_for_port("Vortelline:out_1")
        first.quit()
        settings = read_settings(self.settings_file)
        del settings["audioSetup"]
        state = encode_juce_base64(processor_state) if processor_state else state_with_parameters(settings, parameters)
        settings.update(filterState=state, pedalBypassed=int(bypassed))
        write_settings(self.settings_file, settings)

    def record(self, bypassed, **state):
        """What the application plays back of the signal: the recording from
        the first period the probe played the signal in."""
        self.pedal_settings(bypassed, **state)
        application = Application(self, ["--audio", "jack", "--unmute-input"])
        recording_path = os.path.join(self.environment["HOME"], "recording.wav")
        result = self.run_probe("play", self.signal_path, recording_path)
        self.assertEqual(result.returncode, 0, result.stderr + application.errors())
        application.quit()
        fmt = read_float_wav(recording_path)
        self.assertEqual(fmt[1:3], (2, SAMPLE_RATE))
        return fmt[3]

    def run_render_tool(self, *arguments):
        subprocess.run([self.render_tool, "--plugin", self.bundle, "--block-size", str(PERIOD_FRAMES)] + list(arguments),
                       check=True, capture_output=True, timeout=120)

    def engaged_state(self):
        """The engaged settings as a saved plug-in state."""
        state = os.path.join(self.environment["HOME"], "engaged.vstpreset")
        self.run_render_tool(*ENGAGED_OPTIONS, "--save-state", state, self.signal_path,
                             os.path.join(self.environment["HOME"], "discarded.wav"))
        return state

    def render(self, state, lead_in_frames, signal):
        """The render tool's output for the signal after some silence, from
        where the signal starts."""
        source = os.path.join(self.environment["HOME"], "lead-in.wav")
        output = os.path.join(self.environment["HOME"], "rendered.wav")
        write_float_wav(source, SAMPLE_RATE, [(0.0, 0.0)] * lead_in_frames + stereo_frames(signal))
        self.run_render_tool("--state", state, source, output)
        return read_float_wav(output)[3][2 * lead_in_frames:2 * lead_in_frames + len(signal)]

    def latency_offsets(self):
        return range(0, 2 * LARGEST_LATENCY_PERIODS * PERIOD_FRAMES + 1, 2)

    def test_bypassed_the_signal_comes_back_unchanged_after_the_graph_latency(self):
        recording = self.record(bypassed=True, parameters={})

        offset = find_at(recording, self.signal, self.latency_offsets())

        self.assertIsNotNone(offset, "the bypassed signal did not come back bit for bit")
        latency = offset // 2
        print(f"graph latency: {latency} frames ({1000 * latency / SAMPLE_RATE:.1f} ms at {SAMPLE_RATE} Hz, "
              f"{PERIOD_FRAMES}-frame periods); {len(self.signal) // 2} frames bit-identical")

    def test_engaged_it_plays_what_the_render_tool_plays(self):
        state = self.engaged_state()
        recording = self.record(bypassed=False, processor_state=processor_state_in_preset(state))

        self.assertTrue(all(math.isfinite(sample) for sample in recording))
        self.assertIsNone(find_at(recording, self.signal, self.latency_offsets()), "the effect did nothing")
        arrival = self.signal[:2 * ARRIVAL_FRAMES]
        phases = [(lead_in, find_at(recording, self.render(state, lead_in, arrival), self.latency_offsets(),
                                    equal_but_for_last_bits))
                  for lead_in in range(0, LFO_CYCLE_FRAMES, PERIOD_FRAMES)]
        phases = [(lead_in, offset) for lead_in, offset in phases if offset is not None]
        self.assertEqual(len(phases), 1, f"the LFO phases and latencies the output's start matches: {phases}")
        phase, offset = phases[0]

        played = recording[offset:offset + len(self.signal)]
        rendered = self.render(state, phase, self.signal)
        differing, largest = last_bit_differences(rendered, played)
        self.assertTrue(equal_but_for_last_bits(rendered, played),
                        f"{differing} of {len(rendered)} samples differ from vortelline-render's, by up to {largest}")
        print(f"engaged: {len(self.signal) // 2} frames as vortelline-render plays them after {phase} frames of silence "
              f"(the LFO's place in its cycle), {differing} samples differing in their last bit, "
              f"{offset // 2} frames of latency")

    def test_first_start_plays_on_the_server_and_survives_it_going_away(self):
        chosen = {"RT": 2.5, "CLR": 1}
        self.pedal_settings(bypassed=False, parameters=chosen)
        application = Application(self, [])
        self.wait_for_port("Vortelline:out_2")
        # On the sound card's ports, as the first start found them.
        expected = {(f"system:capture_{n}", f"Vortelline:in_{n}") for n in (1, 2)} \
            | {(f"Vortelline:out_{n}", f"system:playback_{n}") for n in (1, 2)}
        self.assertLessEqual(expected, self.connections())

        self.server.kill()
        application.wait_for_message(LOST_DEVICE_MESSAGE)
        self.server.start(self.probe)
        application.wait_for_message(PLAYING_AGAIN_MESSAGE)
        self.assertLessEqual(expected, self.connections())
        application.quit()

        with open(self.settings_file) as stream:
            self.assertIn('deviceType="JACK"', stream.read())
        parameters = state_parameters(read_settings(self.settings_file))
        self.assertEqual({name: parameters[name] for name in chosen}, chosen)

    def test_started_before_the_server_it_waits_for_it(self):
        cases = [
            # name, arguments
            ("told", ["--audio", "jack"]),
            ("saved", []),
        ]
        for name, arguments in cases:
            with self.subTest(name):
                if not arguments:
                    told = Application(self, ["--audio", "jack"])
                    self.wait_for_port("Vortelline:out_1")
                    told.quit()
                self.server.kill()
                application = Application(self, arguments)
                application.wait_for_message(WAITING_MESSAGE)
                self.server.start(self.probe)
                application.wait_for_message(PLAYING_AGAIN_MESSAGE)
                self.assertLessEqual({(f"Vortelline:out_{n}", f"system:playback_{n}") for n in (1, 2)}, self.connections())
                application.quit()
                os.remove(self.settings_file)

    def test_command_line_chooses_the_audio_system_and_device(self):
        cases = [
            # arguments, server name, exit code, a line it prints
            (["--list-devices"], None, 0, "jack: system (input and output)"),
            (["--help"], None, 0, "--audio alsa|jack"),
            (["--audio", "pulse"], None, 2, 'unknown audio system "pulse": choose alsa or jack'),
            (["--audio", "jack", "--device", "nowhere"], None, 2, 'no JACK device named "nowhere"; there are: system'),
            (["--device"], None, 2, "--device needs a value"),
            (["--audio", "alsa"], None, 3, "no ALSA audio device is available"),
        ]
        for arguments, server, exit_code, line in cases:
            with self.subTest(arguments=arguments):
                environment = dict(self.environment)
                if server is not None:
                    environment["JACK_DEFAULT_SERVER"] = server
                result = subprocess.run([self.application] + arguments, env=environment, capture_output=True,
                                        text=True, timeout=QUIT_TIMEOUT_SECONDS)
                self.assertEqual(result.returncode, exit_code, result.stderr)
                self.assertIn(line, result.stdout + result.stderr)
                self.assertFalse(os.path.exists(self.settings_file), "a rejected start wrote settings")


if __name__ == "__main__":
    (StandaloneOnJackTest.application, StandaloneOnJackTest.probe,
     StandaloneOnJackTest.render_tool, StandaloneOnJackTest.bundle) = map(os.path.abspath, sys.argv[1:5])
    unittest.main(argv=sys.argv[:1] + sys.argv[5:], verbosity=2)
