#!/usr/bin/env python3
"""zr8-monitor on a terminal: the live status line rewrites itself with a carriage return and an
erase code only on a terminal that takes them. Under TERM=dumb, with NO_COLOR set, or with
standard output not a terminal, the output holds no ESC byte and no carriage return.

Usage: terminal_e2e_test.py MONITOR SIMULATOR [unittest arguments]
"""
import os
import pty
import select
import subprocess
import sys
import tempfile
import time
import tty
import unittest

MONITOR = SIMULATOR = None


def run_on_terminal(args, env, timeout=60):
    """Runs the monitor with standard output and error on a pty in raw mode (no line-ending
    translation), returns its exit status and every byte it wrote."""
    master, slave = pty.openpty()
    tty.setraw(slave)
    process = subprocess.Popen([MONITOR] + args, env=env, stdin=subprocess.DEVNULL, stdout=slave,
                               stderr=slave)
    os.close(slave)
    output = b""
    deadline = time.monotonic() + timeout
    try:
        while time.monotonic() < deadline:
            ready, _, _ = select.select([master], [], [], 0.2)
            if ready:
                try:
                    chunk = os.read(master, 4096)
                except OSError:  # EIO: the program has gone and closed the slave
                    break
                if not chunk:
                    break
                output += chunk
            elif process.poll() is not None:
                break
        return process.wait(timeout=10), output
    finally:
        if process.poll() is None:
            process.kill()
        os.close(master)


class TerminalTest(unittest.TestCase):
    def setUp(self):
        self.folder_holder = tempfile.TemporaryDirectory()
        self.folder = self.folder_holder.name
        self.link = os.path.join(self.folder, "com5")
        self.env = dict(os.environ)
        self.env["HOME"] = self.folder
        for n in range(1, 9):
            self.env["ZR8_COM%d" % n] = ""
        self.env["ZR8_COM5"] = self.link
        self.env.pop("NO_COLOR", None)

    def tearDown(self):
        self.folder_holder.cleanup()

    def simulator(self):
        """Starts a simulator for one run; it plays the demo 1.5 s after it starts, once the
        monitor has opened the port (opening discards what waits on the line). Stopped when the
        test ends, or at once by the caller's stop()."""
        log = open(os.path.join(self.folder, "simulator.log"), "w")
        process = subprocess.Popen([SIMULATOR, "--link", self.link, "--start-after-ms", "1500"],
                                   stdout=log, stderr=subprocess.STDOUT)

        def stop():
            if process.poll() is None:
                process.terminate()
                process.wait(timeout=10)
            log.close()

        self.addCleanup(stop)
        for _ in range(200):
            if os.path.exists(self.link):
                return stop
            time.sleep(0.05)
        self.fail("the simulator did not make its link")

    def watch(self, **env):
        full = dict(self.env)
        full.update(env)
        stop = self.simulator()
        # Long enough for the status line's once-a-second update to come round a few times.
        status, output = run_on_terminal(["COM5", "--duration", "3.5"], full)
        stop()
        self.assertEqual(status, 0, output)
        # The watch itself ran: the demo's modules announced themselves.
        self.assertIn(b"module: ", output)
        return output

    def test_status_line_only_where_the_terminal_takes_it(self):
        # A terminal that takes the codes gets the rewriting status line: the same check below
        # would see it.
        shown = self.watch(TERM="xterm")
        self.assertIn(b"\r", shown)
        self.assertIn(b"\x1b[K", shown)
        self.assertIn(b"link up:", shown)
        for env in ({"TERM": "dumb"}, {"TERM": "xterm", "NO_COLOR": "1"}):
            with self.subTest(env=env):
                output = self.watch(**env)
                self.assertNotIn(b"\x1b", output)
                self.assertNotIn(b"\r", output)
        # NO_COLOR set but empty asks for nothing.
        self.assertIn(b"\x1b[K", self.watch(TERM="xterm", NO_COLOR=""))

    def test_no_codes_into_a_pipe(self):
        env = dict(self.env, TERM="xterm")
        self.simulator()
        result = subprocess.run([MONITOR, "COM5", "--duration", "2.5"], env=env,
                                capture_output=True, timeout=60)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn(b"module: ", result.stdout)
        self.assertNotIn(b"\x1b", result.stdout + result.stderr)
        self.assertNotIn(b"\r", result.stdout + result.stderr)


if __name__ == "__main__":
    MONITOR, SIMULATOR = sys.argv[1:3]
    unittest.main(argv=[sys.argv[0]] + sys.argv[3:])
