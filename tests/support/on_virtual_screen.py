#!/usr/bin/python3
"""Runs a command on a virtual X screen of its own, with a stand-in for the
window manager, and exits with the command's exit code.

Usage: on_virtual_screen.py COMMAND [ARGUMENT...]"""

import os
import subprocess
import sys

from virtual_screen import stand_in_for_window_manager, start_virtual_screen

SCREEN = "1024x768x24"


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    server, display = start_virtual_screen(SCREEN)
    try:
        window_manager = stand_in_for_window_manager(display)
        try:
            return subprocess.run(sys.argv[1:], env=dict(os.environ, DISPLAY=display)).returncode
        finally:
            window_manager.close()
    finally:
        server.terminate()
        server.wait()


if __name__ == "__main__":
    sys.exit(main())
