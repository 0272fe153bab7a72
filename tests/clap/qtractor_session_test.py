#!/usr/bin/python3
"""Has Qtractor open a saved session with the plug-in on a track, holding its
state, and checks that the session opens as it was saved, not marked as
modified: a state the host restores is no change of the user's. Qtractor
runs on a JACK server of the test's own (jackd's dummy driver), on a virtual
X screen, with a quiet stand-in for the ALSA sequencer it will not start
without (QUIET_SEQUENCER, preloaded). Exits 77 (skipped) when Qtractor,
jackd or Xvfb is not installed.

Usage: qtractor_session_test.py CLAP QUIET_SEQUENCER"""

import base64
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, os.pardir, "support"))
from virtual_screen import start_virtual_screen  # noqa: E402

SKIPPED = 77
PROGRAMS = ("qtractor", "jackd", "jack_wait", "Xvfb")
SCREEN = "1280x1024x24"
SAMPLE_RATE = 48000
PERIOD_FRAMES = 256
SERVER_NAME = "vortelline-qtractor-test"
SERVER_TIMEOUT_SECONDS = 20
OPEN_TIMEOUT_SECONDS = 60
# After the session has opened, the plug-in is activated and played; a
# change reported then would show in the title too.
SETTLE_SECONDS = 3
POLL_SECONDS = 0.2
MODIFIED_MARK = "[modified]"

# The settings the session holds, none of them a default, in the plug-in's
# state chunk (its tag, the length of its text, the text and a zero) and in
# Qtractor's own list of the plug-in's parameter values, as Qtractor saves
# both.
STATE_TEXT = ('<?xml version="1.0" encoding="UTF-8"?>\n\n<VORTELLINE_PARAMS>\n'
              '  <PARAM id="CD" value="0.03"/>\n  <PARAM id="CLR" value="1.0"/>\n'
              '  <PARAM id="PD" value="300.0"/>\n  <PARAM id="RT" value="6.0"/>\n</VORTELLINE_PARAMS>\n')
PARAMETER_VALUES = (("Rate", 6.0), ("Phaser Depth", 300.0), ("Chorus Depth", 0.03), ("Color", 1.0), ("Bypass", 0.0))
PLUGIN_ID = "com.qev.vortelline"


def state_chunk():
    text = STATE_TEXT.encode()
    return b"VC2!" + struct.pack("<I", len(text) + 1) + text + b"\0"


def qtractor_blob(data):
    """A state as Qtractor keeps it in a session: Qt's compressed form (the
    length, big-endian, then a zlib stream), in base64."""
    return base64.b64encode(struct.pack(">I", len(data)) + zlib.compress(data)).decode()


def session_document(directory, plugin):
    params = "".join(f'<param name="{name}" index="{index}">{value}</param>'
                     for index, (name, value) in enumerate(PARAMETER_VALUES))
    return f'''<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE qtractorSession>
<session version="Qtractor 0.9.31" name="vortelline">
 <properties><directory>{directory}</directory><description/><sample-rate>{SAMPLE_RATE}</sample-rate>
  <tempo>120</tempo><ticks-per-beat>960</ticks-per-beat><beats-per-bar>4</beats-per-bar><beat-divisor>2</beat-divisor>
 </properties>
 <state><loop-start>0</loop-start><loop-end>0</loop-end><punch-in>0</punch-in><punch-out>0</punch-out></state>
 <files><audio-list/><midi-list/></files>
 <tracks>
  <track name="Track 1" type="audio">
   <properties><input-bus>Master</input-bus><output-bus>Master</output-bus></properties>
   <state><mute>0</mute><solo>0</solo><record>0</record><monitor>1</monitor><gain>1</gain><panning>0</panning></state>
   <clips/>
   <plugins>
    <plugin type="CLAP"><filename>{plugin}</filename><index>0</index><label>{PLUGIN_ID}</label><preset/>
     <direct-access-param>-1</direct-access-param><activated>1</activated>
     <configs><config key="state">{qtractor_blob(state_chunk())}</config></configs>
     <params>{params}</params>
    </plugin>
   </plugins>
  </track>
 </tracks>
</session>
'''


def window_titles(display):
    from Xlib import display as xdisplay

    connection = xdisplay.Display(display)
    try:
        titles = []
        for window in connection.screen().root.query_tree().children:
            name = window.get_full_text_property(connection.intern_atom("_NET_WM_NAME"))
            titles.append(name or window.get_wm_name() or "")
        return titles
    finally:
        connection.close()


def has_loaded(process, plugin):
    with open(f"/proc/{process.pid}/maps") as maps:
        return any(line.rstrip().endswith(plugin) for line in maps)


def stop(process):
    if process is not None and process.poll() is None:
        process.kill()
        process.wait()


def main():
    plugin = os.path.realpath(sys.argv[1])
    quiet_sequencer = os.path.realpath(sys.argv[2])
    missing = [program for program in PROGRAMS if shutil.which(program) is None]
    if missing:
        print(f"not installed: {', '.join(missing)} (Debian's qtractor, jackd2 and xvfb packages)")
        return SKIPPED

    scratch = tempfile.TemporaryDirectory()
    runtime = os.path.join(scratch.name, "runtime")
    os.mkdir(runtime, 0o700)
    session = os.path.join(scratch.name, "vortelline.qtr")
    with open(session, "w") as stream:
        stream.write(session_document(scratch.name, plugin))

    environment = {name: value for name, value in os.environ.items() if not name.startswith("XDG_")}
    environment.update(HOME=scratch.name, XDG_RUNTIME_DIR=runtime, JACK_DEFAULT_SERVER=SERVER_NAME,
                       JACK_NO_START_SERVER="1", JACK_NO_AUDIO_RESERVATION="1")
    display_server = jack = qtractor = None
    log = open(os.path.join(scratch.name, "log.txt"), "w+")
    try:
        display_server, display = start_virtual_screen(SCREEN)
        jack = subprocess.Popen(["jackd", "--no-realtime", "--name", SERVER_NAME, "-d", "dummy",
                                 "--rate", str(SAMPLE_RATE), "--period", str(PERIOD_FRAMES)],
                                env=environment, stdout=log, stderr=subprocess.STDOUT)
        waited = subprocess.run(["jack_wait", "--wait", "--server", SERVER_NAME, "--timeout", str(SERVER_TIMEOUT_SECONDS)],
                                env=environment, capture_output=True, text=True, timeout=SERVER_TIMEOUT_SECONDS * 2)
        if waited.returncode != 0:
            log.seek(0)
            print(f"jackd did not start: {waited.stdout}{waited.stderr}{log.read()}")
            return 1

        qtractor = subprocess.Popen(["qtractor", session], env=dict(environment, DISPLAY=display, LD_PRELOAD=quiet_sequencer),
                                    cwd=scratch.name, stdout=log, stderr=subprocess.STDOUT)
        deadline = time.monotonic() + OPEN_TIMEOUT_SECONDS
        title = None
        while title is None or not has_loaded(qtractor, plugin):
            if qtractor.poll() is not None or time.monotonic() > deadline:
                log.seek(0)
                print(f"Qtractor did not open the session with the plug-in (title {title!r}):\n{log.read()}")
                return 1
            time.sleep(POLL_SECONDS)
            title = next((name for name in window_titles(display) if session in name), None)

        time.sleep(SETTLE_SECONDS)
        title = next((name for name in window_titles(display) if session in name), title)
        print(f"Qtractor's window: {title!r}")
        if MODIFIED_MARK in title:
            print("the session opened as modified: restoring the plug-in's state counted as a change")
            return 1
        print("the session opened unchanged, the plug-in loaded with its state")
        return 0
    finally:
        stop(qtractor)
        stop(jack)
        if display_server is not None:
            display_server.terminate()
            display_server.wait()
        log.close()
        scratch.cleanup()


if __name__ == "__main__":
    sys.exit(main())
