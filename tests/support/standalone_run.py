"""One run of the standalone application in a test: its errors go to a
file that is read as it runs, and it quits as a user's SIGTERM asks."""

import signal
import subprocess
import tempfile
import time

POLL_SECONDS = 0.1


class StandaloneRun:
    """The command (the application, perhaps behind a wrapper such as
    pw-jack) in an environment and folder of the test's; stop() ends it if
    it still runs."""

    def __init__(self, test, command, environment, folder, timeout_seconds):
        self.test = test
        self.timeout_seconds = timeout_seconds
        self.errors_file = tempfile.TemporaryFile(mode="w+")
        self.process = subprocess.Popen(command, env=environment, cwd=folder, stdout=subprocess.DEVNULL,
                                        stderr=self.errors_file, text=True)

    def errors(self):
        self.errors_file.seek(0)
        return self.errors_file.read()

    def wait_for_message(self, message, after=0):
        """Waits for a line in what it wrote from some point on; returns where
        what it wrote ends."""
        deadline = time.monotonic() + self.timeout_seconds
        while message not in self.errors()[after:]:
            self.test.assertIsNone(self.process.poll(), f"the application ended: {self.errors()}")
            self.test.assertLess(time.monotonic(), deadline, f"no \"{message}\": {self.errors()}")
            time.sleep(POLL_SECONDS)
        return len(self.errors())

    def quit(self):
        self.process.send_signal(signal.SIGTERM)
        try:
            self.process.wait(timeout=self.timeout_seconds)
        except subprocess.TimeoutExpired:
            self.test.fail("the application did not quit when asked")
        self.test.assertEqual(self.process.returncode, 0, self.errors())

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.errors_file.close()
