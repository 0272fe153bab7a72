#!/usr/bin/python3
"""The standalone application on a PipeWire session of the test's own, as
most Linux desktops run it: a private runtime folder and session bus,
pipewire and wireplumber, a virtual sink and a virtual source, and no sound
card. The application is reached both ways a desktop offers, through
PipeWire's JACK layer (pw-jack) and through its ALSA plug-in (ALSA pointed
at PipeWire for the test's processes only, never through the machine's own
ALSA configuration). On each: a JACK client of the tests' own plays a
signal into the application and records what comes out, which is what the
render tool plays through the VST3, bit for bit; the server is killed by its
process id while the application runs (it neither spins nor grows, and says
that no device is open) and started again (the application plays again by
itself). The first start takes no input from a monitor of the sink it plays
to, and an application started before the server waits for it.

Usage: pipewire_audio_test.py APPLICATION PROBE RENDER_TOOL VST3_BUNDLE
Exits 77 (skipped) where this machine cannot run a PipeWire session."""

import glob
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, os.pardir, "support"))
from float_wav import read_float_wav, write_float_wav  # noqa: E402
from standalone_run import StandaloneRun  # noqa: E402
from standalone_settings import (NO_AUDIO_DEVICE, SETTINGS_IN_DEFAULT_FOLDER, read_settings,  # noqa: E402
                                 saved_audio_setup, state_with_parameters, write_settings)
from stereo_signal import tones_and_noise  # noqa: E402
from virtual_screen import start_virtual_screen  # noqa: E402

SKIPPED = 77
PROGRAMS = ["pipewire", "wireplumber", "pw-cli", "pw-link", "pw-jack", "dbus-daemon"]
ALSA_PLUGIN = "/usr/lib/*/alsa-lib/libasound_module_pcm_pipewire.so"

# The graph runs at the rate the application's ALSA device chooses by
# itself (the first of its usual rates from 44.1 kHz up), so that nothing
# is resampled on either way in.
SAMPLE_RATE = 44100
QUANTUM_FRAMES = 256
SIGNAL_SECONDS = 2
# Color on, both depths 0: the oscillator then moves nothing, and the output
# depends on the signal alone, not on how long the application has played
# before it arrives. The settings are the saved state's, so both the
# application and the render tool start on them (set by options, they would
# glide from the defaults).
ENGAGED = {"PD": 0, "CD": 0, "CLR": 1}
ENGAGED_OPTIONS = ["--phaser-depth", "0", "--chorus-depth", "0", "--color", "on"]
LARGEST_LATENCY_FRAMES = SAMPLE_RATE
MOST_TAKES = 3

SINK = ("vsink", "Virtual Sink", "Audio/Sink")
SOURCE = ("vsource", "Virtual Source", "Audio/Source/Virtual")
# PipeWire's ALSA plug-in, as its JACK layer names the nodes of a client.
ALSA_CLIENT_PREFIX = "PipeWire ALSA [Vortelline]/"
ALSA_INPUTS = [f"{ALSA_CLIENT_PREFIX}ALSA Capture:input_{side}" for side in ("FL", "FR")]
ALSA_OUTPUTS = [f"{ALSA_CLIENT_PREFIX}ALSA Playback:output_{side}" for side in ("FL", "FR")]
# The test's own ALSA configuration: PipeWire as the default device, as
# pipewire-alsa makes it for a whole machine.
PIPEWIRE_AS_ALSA_DEFAULT = """pcm.!default {
    type pipewire
    playback_node "-1"
    capture_node "-1"
    hint {
        show on
        description "PipeWire"
    }
}
ctl.!default {
    type pipewire
}
"""

START_TIMEOUT_SECONDS = 30
POLL_SECONDS = 0.1
# While the server is down the application is watched this long.
DOWN_SECONDS = 4
DOWN_SAMPLES = 8
# Retrying a device that is gone costs little; spinning through failed
# recoveries takes a whole core, and PipeWire's ALSA plug-in hundreds of MB
# a second.
MOST_CPU_WHILE_DOWN = 0.2
MOST_MEMORY_GROWTH_WHILE_DOWN = 16 * 1024 * 1024

NO_DEVICE_OPEN = "No audio device is open"
NO_DEVICE_AVAILABLE = "No audio device is available"
NO_INPUT = "No audio input is connected"
WAITING = "waiting for the audio device"


def offset_of(haystack, needle):
    """The first even offset (a whole stereo frame) where needle lies in
    haystack bit for bit, or None."""
    for offset in range(0, 2 * LARGEST_LATENCY_FRAMES + 1, 2):
        if haystack[offset:offset + len(needle)] == needle:
            return offset
    return None


class ProcessWatch:
    """A process's processor time and resident memory, from /proc."""

    def __init__(self, pid):
        self.pid = pid

    def cpu_seconds(self):
        with open(f"/proc/{self.pid}/stat") as stream:
            fields = stream.read().rpartition(")")[2].split()
        # utime and stime, the 14th and 15th fields, counted after the name.
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")

    def resident_bytes(self):
        with open(f"/proc/{self.pid}/status") as stream:
            for line in stream:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1]) * 1024
        raise AssertionError(f"process {self.pid} has no resident size")

    def over(self, seconds, samples):
        """The share of one core it used and its smallest and largest
        resident size, over some seconds."""
        start_cpu, start = self.cpu_seconds(), time.monotonic()
        sizes = [self.resident_bytes()]
        for _ in range(samples):
            time.sleep(seconds / samples)
            sizes.append(self.resident_bytes())
        return (self.cpu_seconds() - start_cpu) / (time.monotonic() - start), min(sizes), max(sizes)


class PipeWireSession:
    """pipewire and wireplumber on a runtime folder and session bus of their
    own, so that a desktop's own session is neither used nor disturbed, with
    null devices standing in for the sound card."""

    def __init__(self, home):
        self.home = home
        self.runtime = tempfile.mkdtemp(prefix="pipewire-test-")
        os.chmod(self.runtime, 0o700)
        configuration = os.path.join(home, ".config", "pipewire", "pipewire.conf.d")
        os.makedirs(configuration)
        with open(os.path.join(configuration, "test-clock.conf"), "w") as stream:
            stream.write(f"context.properties = {{\n    default.clock.rate = {SAMPLE_RATE}\n"
                         f"    default.clock.allowed-rates = [ {SAMPLE_RATE} ]\n"
                         f"    default.clock.quantum = {QUANTUM_FRAMES}\n"
                         f"    default.clock.min-quantum = {QUANTUM_FRAMES}\n"
                         f"    default.clock.max-quantum = {QUANTUM_FRAMES}\n}}\n")
        # WirePlumber's Bluetooth monitor watches logind's seats, which a
        # system without systemd (a container, a chroot) lacks, and WirePlumber
        # quits without them; no Bluetooth takes part here.
        bluetooth = os.path.join(home, ".config", "wireplumber", "bluetooth.lua.d")
        os.makedirs(bluetooth)
        with open(os.path.join(bluetooth, "51-no-bluetooth.lua"), "w") as stream:
            stream.write("bluez_monitor.enabled = false\n")
        self.log = tempfile.TemporaryFile(mode="w+")
        self.bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                                    stdout=subprocess.PIPE, stderr=self.log, text=True, env=self.base_environment())
        self.bus_address = self.bus.stdout.readline().strip()
        self.server = self.session_manager = None

    def base_environment(self):
        environment = {name: value for name, value in os.environ.items()
                       if not name.startswith(("XDG_", "PIPEWIRE_", "JACK_", "DBUS_"))}
        environment.update(HOME=self.home, XDG_RUNTIME_DIR=self.runtime,
                           XDG_CONFIG_HOME=os.path.join(self.home, ".config"))
        return environment

    def environment(self):
        return dict(self.base_environment(), DBUS_SESSION_BUS_ADDRESS=self.bus_address)

    def run(self, *command):
        return subprocess.run(list(command), env=self.environment(), capture_output=True, text=True,
                              timeout=START_TIMEOUT_SECONDS)

    def start(self, nodes=(SINK, SOURCE)):
        if not self.bus_address:
            raise AssertionError("no session bus")
        self.server = subprocess.Popen(["pipewire"], env=self.environment(), stdout=self.log, stderr=self.log)
        # A killed server leaves its socket behind: the server is up once a
        # client gets an answer, not once the socket is there.
        self.wait_until(self.server_answers, "pipewire did not start")
        self.session_manager = subprocess.Popen(["wireplumber"], env=self.environment(), stdout=self.log,
                                                stderr=self.log)
        for name, description, media_class in nodes:
            created = self.run("pw-cli", "create-node", "adapter",
                               f"{{ factory.name=support.null-audio-sink node.name={name} "
                               f"node.description=\"{description}\" media.class={media_class} "
                               f"audio.position=[FL FR] object.linger=true }}")
            if created.returncode != 0:
                raise AssertionError(f"pw-cli could not create {name}: {created.stderr}")
        self.wait_until(lambda: all(f"{name}:" in self.run("pw-link", "--output").stdout for name, _, _ in nodes),
                        "the virtual devices did not appear")

    def server_answers(self):
        return self.run("pw-cli", "info", "0").returncode == 0

    def wait_until(self, condition, failure):
        deadline = time.monotonic() + START_TIMEOUT_SECONDS
        while not condition():
            if time.monotonic() > deadline:
                self.log.seek(0)
                raise AssertionError(f"{failure}: {self.log.read()}")
            time.sleep(POLL_SECONDS)

    def kill(self):
        # By their process ids: never a desktop's own session.
        for process in (self.session_manager, self.server):
            if process is not None and process.poll() is None:
                process.kill()
                process.wait()

    def links(self):
        """The links between ports, as (source, destination), by node and
        port name."""
        links, port = set(), None
        for line in self.run("pw-link", "--links").stdout.splitlines():
            if not line.startswith(" "):
                port = line.strip()
            elif "|->" in line:
                links.add((port, line.split("|->")[1].strip()))
            elif "|<-" in line:
                links.add((line.split("|<-")[1].strip(), port))
        return links

    def close(self):
        self.kill()
        if self.bus.poll() is None:
            self.bus.kill()
            self.bus.wait()
        self.bus.stdout.close()
        self.log.close()
        shutil.rmtree(self.runtime, ignore_errors=True)


def Application(test, arguments, through_jack, environment=None):
    """One run of the application, under pw-jack or not, ended before its
    case's session and home go."""
    command = (["pw-jack"] if through_jack else []) + [test.application] + arguments
    run = StandaloneRun(test, command, environment or test.environment(through_jack), test.home,
                        START_TIMEOUT_SECONDS)
    test.case_cleanups.insert(0, run.stop)
    return run


class StandaloneOnPipeWireTest(unittest.TestCase):
    application = probe = render_tool = bundle = None
    display_server = display = None

    @classmethod
    def setUpClass(cls):
        cls.display_server, cls.display = start_virtual_screen("800x700x24")
        cls.scratch = tempfile.TemporaryDirectory()
        cls.signal_path = os.path.join(cls.scratch.name, "signal.wav")
        write_float_wav(cls.signal_path, SAMPLE_RATE, tones_and_noise(SAMPLE_RATE, SIGNAL_SECONDS))
        cls.signal = read_float_wav(cls.signal_path)[3]
        cls.state = os.path.join(cls.scratch.name, "engaged.vstpreset")
        cls.run_render_tool(*ENGAGED_OPTIONS, "--save-state", cls.state, cls.signal_path,
                            os.path.join(cls.scratch.name, "discarded.wav"))
        rendered = os.path.join(cls.scratch.name, "rendered.wav")
        cls.run_render_tool("--state", cls.state, cls.signal_path, rendered)
        cls.rendered = read_float_wav(rendered)[3]

    @classmethod
    def tearDownClass(cls):
        cls.display_server.terminate()
        cls.display_server.wait()
        cls.scratch.cleanup()

    @classmethod
    def run_render_tool(cls, *arguments):
        subprocess.run([cls.render_tool, "--plugin", cls.bundle] + list(arguments),
                       check=True, capture_output=True, timeout=120)

    def new_case(self):
        """A home folder and a session, not yet started, of a case's own; the
        last case's are gone."""
        for cleanup in self.case_cleanups:
            cleanup()
        home = tempfile.TemporaryDirectory()
        self.home = home.name
        self.session = PipeWireSession(self.home)
        self.case_cleanups = [self.session.close, home.cleanup]
        self.settings_file = os.path.join(self.home, SETTINGS_IN_DEFAULT_FOLDER)
        self.alsa_configurations = {}
        for through_jack, text in ((True, NO_AUDIO_DEVICE), (False, PIPEWIRE_AS_ALSA_DEFAULT)):
            self.alsa_configurations[through_jack] = os.path.join(self.home, f"alsa-{int(through_jack)}.conf")
            with open(self.alsa_configurations[through_jack], "w") as stream:
                stream.write(text)

    def setUp(self):
        self.case_cleanups = []
        self.addCleanup(lambda: [cleanup() for cleanup in self.case_cleanups])

    def environment(self, through_jack):
        """Through pw-jack, ALSA has no device; through ALSA, its default is
        PipeWire."""
        return dict(self.session.environment(), DISPLAY=self.display,
                    ALSA_CONFIG_PATH=self.alsa_configurations[through_jack])

    def engaged_settings(self, setup=None):
        """A settings file as a run with the pedal engaged leaves it, with the
        audio setup given (or none chosen): the first run has no device at
        all."""
        nowhere = dict(self.environment(True), JACK_DEFAULT_SERVER="vortelline-no-such-server")
        first = Application(self, [], through_jack=False, environment=nowhere)
        first.wait_for_message(NO_DEVICE_AVAILABLE)
        first.quit()
        settings = read_settings(self.settings_file)
        settings.pop("audioSetup", None)
        settings.update(filterState=state_with_parameters(settings, ENGAGED), pedalBypassed=0)
        write_settings(self.settings_file, settings, audio_setup=setup)

    def record(self, through_jack):
        """What the application plays of the signal, from the first period
        the probe played it in."""
        recording = os.path.join(self.home, "recording.wav")
        ports = [] if through_jack else ALSA_INPUTS + ALSA_OUTPUTS
        result = subprocess.run(["pw-jack", self.probe, "play", self.signal_path, recording] + ports,
                                env=self.environment(True), capture_output=True, text=True, timeout=120)
        self.assertEqual(result.returncode, 0, result.stderr)
        fmt = read_float_wav(recording)
        self.assertEqual(fmt[1:3], (2, SAMPLE_RATE))
        return fmt[3]

    def wait_for_link(self, port):
        """Until the session manager has linked the port to the sink: a link
        made while the probe plays would change the graph under it."""
        self.session.wait_until(lambda: (port, "vsink:playback_FL") in self.session.links(),
                                f"{port} was not linked to the sink")

    def assert_plays_what_the_render_tool_plays(self, through_jack):
        """The latency in frames, and how many takes it took: a take that an
        xrun broke (on a busy machine, without real-time scheduling) is
        taken again."""
        for take in range(1, MOST_TAKES + 1):
            recording = self.record(through_jack)
            self.assertIsNone(offset_of(recording, self.signal), "the effect did nothing")
            offset = offset_of(recording, self.rendered)
            if offset is not None:
                return offset // 2, take
        self.fail(f"in none of {MOST_TAKES} takes is the application's output the render tool's, bit for bit, "
                  f"at any latency")

    def test_plays_through_each_way_in_and_survives_the_server_going_away(self):
        cases = [
            # way in, the setup chosen (JACK's input and output are PipeWire's nodes), through pw-jack,
            # the line it prints once playing again, the port that plays to the sink
            ("pw-jack", {"deviceType": "JACK", "audioInputDeviceName": "Virtual Source",
                         "audioOutputDeviceName": "Virtual Sink"}, True, "playing through JACK (Virtual Sink)",
             "Vortelline:out_1"),
            ("ALSA", {"deviceType": "ALSA", "audioInputDeviceName": "PipeWire", "audioOutputDeviceName": "PipeWire"},
             False, "playing through ALSA (PipeWire)", "ALSA Playback:output_FL"),
        ]
        for way_in, setup, through_jack, playing, plays_to_sink in cases:
            with self.subTest(way_in):
                started = time.monotonic()
                self.new_case()
                self.session.start()
                self.engaged_settings(setup)
                application = Application(self, ["--unmute-input"], through_jack)
                self.wait_for_link(plays_to_sink)
                before, takes_before = self.assert_plays_what_the_render_tool_plays(through_jack)
                connected = sorted(link for link in self.session.links() if any(
                    node in port for port in link for node in ("Vortelline", "ALSA Playback", "ALSA Capture")))

                self.session.kill()
                seen = application.wait_for_message(NO_DEVICE_OPEN)
                cpu, smallest, largest = ProcessWatch(application.process.pid).over(DOWN_SECONDS, DOWN_SAMPLES)
                self.assertLess(cpu, MOST_CPU_WHILE_DOWN, "the application spins while the server is down")
                self.assertLess(largest - smallest, MOST_MEMORY_GROWTH_WHILE_DOWN,
                                "the application grows while the server is down")

                self.session.start()
                application.wait_for_message(playing, after=seen)
                self.wait_for_link(plays_to_sink)
                after, takes_after = self.assert_plays_what_the_render_tool_plays(through_jack)
                application.quit()
                print(f"\n{way_in}: connected {connected}; {len(self.signal) // 2} frames bit-identical to "
                      f"vortelline-render's, {before} frames of latency ({takes_before} take(s)), {after} after the "
                      f"server came back ({takes_after} take(s)); "
                      f"server down {DOWN_SECONDS} s: {100 * cpu:.1f} % of a core, resident "
                      f"{smallest / 2**20:.1f} to {largest / 2**20:.1f} MiB; {time.monotonic() - started:.1f} s")

    def test_first_start_takes_no_input_from_what_it_plays(self):
        cases = [
            # name, the virtual devices in the order they are made
            ("no capture source", [SINK]),
            ("a virtual source made first", [SOURCE, SINK]),
        ]
        for name, nodes in cases:
            with self.subTest(name):
                self.new_case()
                self.session.start(nodes)
                application = Application(self, ["--unmute-input"], through_jack=True)
                played_to = {(f"Vortelline:out_{n}", f"vsink:playback_{side}") for n, side in ((1, "FL"), (2, "FR"))}
                self.session.wait_until(lambda: played_to <= self.session.links(), "it plays to no sink")
                links = self.session.links()
                self.assertFalse({link for link in links if link[1].startswith("Vortelline:in_")},
                                 f"the input is connected: {links}")
                application.wait_for_message(NO_INPUT)
                application.quit()
                setup = saved_audio_setup(self.settings_file)
                self.assertEqual((setup["deviceType"], setup["audioInputDeviceName"], setup["audioOutputDeviceName"]),
                                 ("JACK", "", "Virtual Sink"))

    def test_started_before_the_server_it_waits_for_it(self):
        cases = [
            # way in, arguments, through pw-jack, the line it prints once the device is open (PipeWire's
            # JACK layer has no capture ports: the input stays unconnected)
            ("pw-jack", ["--audio", "jack"], True, NO_INPUT),
            ("ALSA", ["--audio", "alsa"], False, "playing through ALSA (PipeWire)"),
        ]
        for way_in, arguments, through_jack, opened in cases:
            with self.subTest(way_in):
                self.new_case()
                application = Application(self, arguments, through_jack)
                seen = application.wait_for_message(WAITING)
                self.session.start()
                application.wait_for_message(opened, after=seen)
                application.quit()


def reason_to_skip():
    missing = [program for program in PROGRAMS if shutil.which(program) is None]
    if missing:
        return f"missing {', '.join(missing)}"
    if not glob.glob(ALSA_PLUGIN):
        return "no PipeWire ALSA plug-in (pipewire-alsa)"
    with tempfile.TemporaryDirectory() as home:
        session = PipeWireSession(home)
        try:
            session.start(nodes=())
        except (AssertionError, OSError, subprocess.SubprocessError) as error:
            return f"no PipeWire session could run here: {error}"
        finally:
            session.close()
    return None


if __name__ == "__main__":
    (StandaloneOnPipeWireTest.application, StandaloneOnPipeWireTest.probe,
     StandaloneOnPipeWireTest.render_tool, StandaloneOnPipeWireTest.bundle) = map(os.path.abspath, sys.argv[1:5])
    reason = reason_to_skip()
    if reason is not None:
        print(f"skipped: {reason}")
        sys.exit(SKIPPED)
    unittest.main(argv=sys.argv[:1] + sys.argv[5:], verbosity=2)
