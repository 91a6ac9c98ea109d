#!/usr/bin/env python3
"""zr8-monitor sends nothing it did not mean: scans and opens of a port that starts each time as
a serial port is after boot (cooked, echoing), with the panel talking whenever the port is open.

Every byte the panel side receives that is not one of the tool's output frames counts as stray.
A pty's line discipline runs while nobody has the slave open, where a UART's runs only while the
port is open; so the panel also sends one report after each run, standing for the bytes that
arrive in the first moments of the next open, which finds the line as this run left it. While the
tool has the port open the panel talks only once the line has stopped echoing: the microseconds
between the kernel's open and the first settings call are no program's to close (the service's
own tests show that an open leaves the line raw at once).

Usage: quiet_line_e2e_test.py MONITOR [unittest arguments]
"""
import errno
import fcntl
import os
import select
import subprocess
import sys
import tempfile
import termios
import threading
import time
import unittest

MONITOR = None

# A panel report with line feeds, carriage returns and control characters, which a cooked line
# echoes as CR LF and "^X"; no 0x78, so an echo never looks like the start of a frame.
REPORT = bytes([0x12, 0x0A, 0x80, 0x0D, 0x81, 0x03, 0x1B, 0x7F, 0x15, 0x04, 0x70, 0x92, 0x82,
                0x09, 0x00, 0x11, 0x13, 0x1A, 0x1C, 0x08, 0x17, 0x12, 0x16, 0x0F, 0x20, 0x41,
                0x9F, 0xC0, 0xFF, 0x01, 0x0A, 0x0A])
FRAME_SIZE = 11
RUNS = 20
PATIENCE = 10.0


def stray_bytes(received):
    """Bytes that are not part of an output frame (0x78, length 9, then nine more)."""
    stray = 0
    i = 0
    while i < len(received):
        if received[i] == 0x78 and i + 1 < len(received) and received[i + 1] == 0x09 \
                and i + FRAME_SIZE <= len(received):
            i += FRAME_SIZE
            continue
        stray += 1
        i += 1
    return stray


class Panel:
    """The master side of a pty: sends a report whenever the tool has the slave open, and keeps
    everything that comes back."""

    def __init__(self):
        self.master, slave = os.openpty()
        self.path = os.ttyname(slave)
        os.close(slave)  # from now on the master shows POLLHUP while nobody has the slave open
        fcntl.fcntl(self.master, fcntl.F_SETFL,
                    fcntl.fcntl(self.master, fcntl.F_GETFL) | os.O_NONBLOCK)
        self.received = bytearray()
        self.talking = False
        self.reports_while_open = 0
        self.talk_lock = threading.Lock()
        self.stopping = threading.Event()
        self.lock = threading.Lock()
        self.thread = threading.Thread(target=self.run, daemon=True)
        self.thread.start()

    def fresh_after_boot(self):
        """The slave's settings (set through the master) as a serial port's after boot."""
        attributes = termios.tcgetattr(self.master)
        attributes[0] |= termios.ICRNL | termios.IXON
        attributes[1] |= termios.OPOST | termios.ONLCR
        attributes[3] |= (termios.ICANON | termios.ECHO | termios.ECHOE | termios.ECHOK
                          | termios.ECHOCTL | termios.ECHOKE | termios.ISIG | termios.IEXTEN)
        termios.tcsetattr(self.master, termios.TCSANOW, attributes)

    def slave_echoes(self):
        return (termios.tcgetattr(self.master)[3] & termios.ECHO) != 0

    def collect(self):
        """Takes what has come back; true when something had."""
        try:
            data = os.read(self.master, 4096)
        except OSError as error:
            # EIO: nothing waits and nobody has the slave open.
            if error.errno not in (errno.EIO, errno.EAGAIN):
                raise
            return False
        with self.lock:
            self.received += data
        return bool(data)

    def send(self):
        try:
            os.write(self.master, REPORT)
        except OSError as error:
            if error.errno not in (errno.EIO, errno.EAGAIN):
                raise

    def slave_open(self):
        poller = select.poll()
        poller.register(self.master, select.POLLIN)
        return not any(event & select.POLLHUP for _, event in poller.poll(0))

    def set_talking(self, talking):
        # Under the lock the panel decides and sends in one step, so that no report decided on
        # while the tool had the port open lands after the test has moved on.
        with self.talk_lock:
            self.talking = talking

    def run(self):
        while not self.stopping.is_set():
            with self.talk_lock:
                if self.talking and self.slave_open() and not self.slave_echoes():
                    self.send()
                    self.reports_while_open += 1
            if not self.collect():
                time.sleep(0.001)

    def quiet(self, seconds=0.3):
        """Collects until nothing has come for that long (the echo of a byte follows it within
        microseconds on an idle machine; what comes later still counts at the next look)."""
        last = time.monotonic()
        while time.monotonic() - last < seconds:
            if self.collect():
                last = time.monotonic()
            else:
                time.sleep(0.005)

    def stop(self):
        self.stopping.set()
        self.thread.join(timeout=PATIENCE)
        self.quiet()
        os.close(self.master)


class QuietLineTest(unittest.TestCase):
    def setUp(self):
        self.folder_holder = tempfile.TemporaryDirectory()
        self.panel = Panel()
        self.env = dict(os.environ)
        self.env["HOME"] = self.folder_holder.name
        for n in range(1, 9):
            self.env["ZR8_COM%d" % n] = ""
        self.env["ZR8_COM5"] = self.panel.path

    def tearDown(self):
        if not self.panel.stopping.is_set():
            self.panel.stop()
        self.folder_holder.cleanup()

    def run_once(self, args):
        self.panel.fresh_after_boot()
        self.panel.set_talking(True)
        result = subprocess.run([MONITOR] + args, env=self.env, capture_output=True, text=True,
                                timeout=60)
        self.panel.set_talking(False)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        if self.panel.slave_echoes():
            self.left_echoing.append(args[0])
        self.panel.send()  # what the next open would meet first
        self.panel.quiet()
        return result

    def test_scans_and_opens_send_nothing_but_the_frames(self):
        self.left_echoing = []
        for _ in range(RUNS):
            listed = self.run_once(["--list"])
            self.assertIn("COM5", listed.stdout)
        sends = []
        for i in range(RUNS):
            # Half of them also send a frame: that one, and nothing else, must arrive.
            args = ["COM5", "--duration", "0.3"] + (["--send", "hobbs on"] if i % 2 else [])
            sends.append(self.run_once(args).stdout.count("sent hobbs on"))
        self.panel.stop()
        received = bytes(self.panel.received)
        print("panel received %d bytes, %d of them stray" % (len(received),
                                                             stray_bytes(received)))
        self.assertEqual(stray_bytes(received), 0, received[:200].hex(" "))
        self.assertEqual(self.left_echoing, [], "runs that left the port echoing")
        self.assertGreater(self.panel.reports_while_open, 0, "the panel never talked to the tool")
        self.assertEqual(sum(sends), RUNS // 2)
        self.assertGreaterEqual(received.count(b"\x78\x09"), RUNS // 2)


if __name__ == "__main__":
    MONITOR = sys.argv[1]
    unittest.main(argv=[sys.argv[0]] + sys.argv[2:])
