#!/usr/bin/env python3
"""zr8-monitor --replay at the capture's own pace: Ctrl+C, SIGTERM and --duration end it in the
middle of a long gap, and the run ends as usual; times past the capture format's range are one
error line naming the chunk's offset. zr8-decode rejects those times the same way.

Usage: replay_stop_test.py MONITOR DECODE SAMPLE_CAPTURE [unittest arguments]
"""
import os
import signal
import struct
import subprocess
import sys
import tempfile
import time
import unittest

MONITOR = DECODE = SAMPLE = None

GAP_SECONDS = 60
# Generous for a busy machine: the monitor is asked to stop within a twentieth of a second.
STOP_BOUND_SECONDS = 3.0
MAX_MICROSECONDS = 10**15


def chunks(path):
    """(microseconds, length, body) of each chunk of a capture; a link record's body is its kind."""
    with open(path, "rb") as f:
        data = f.read()
    at, out = 8, []
    while at < len(data):
        microseconds, length = struct.unpack_from("<QH", data, at)
        size = length if length else 1
        out.append((microseconds, length, data[at + 10:at + 10 + size]))
        at += 10 + size
    return out


def lay_out(path, laid):
    with open(path, "wb") as f:
        f.write(b"ZR8CAP01")
        for microseconds, length, body in laid:
            f.write(struct.pack("<QH", microseconds, length) + body)


class ReplayStopTest(unittest.TestCase):
    def setUp(self):
        self.holder = tempfile.TemporaryDirectory()
        self.folder = self.holder.name
        self.sample = chunks(SAMPLE)
        self.assertGreater(len(self.sample), 2)

    def tearDown(self):
        self.holder.cleanup()

    def gap_capture(self):
        """The sample with its last chunk moved GAP_SECONDS later."""
        path = os.path.join(self.folder, "gap.zr8cap")
        *head, (_, length, body) = self.sample
        lay_out(path, head + [(GAP_SECONDS * 10**6, length, body)])
        return path

    def test_stop_in_a_long_gap_ends_the_run_as_usual(self):
        capture = self.gap_capture()
        cases = [
            # what, extra arguments, signal or None, exit status, the verdict line starts with
            ("Ctrl+C, coverage verdict", ["--coverage"], signal.SIGINT, 1, "FAIL"),
            ("SIGTERM, plain replay", [], signal.SIGTERM, 0, None),
            ("SIGTERM, coverage verdict", ["--coverage"], signal.SIGTERM, 1, "FAIL"),
            ("--duration ends it in the gap", ["--duration", "1"], None, 0, None),
        ]
        for what, extra, stop, status, verdict in cases:
            with self.subTest(what):
                watch = subprocess.Popen([MONITOR, "--replay", capture] + extra,
                                         stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                         text=True)
                try:
                    # Every chunk but the last has been fed once the TOGA light's line is out
                    # (its chunk is the one before the gap); the replay now waits out the gap.
                    lines = []
                    while not any("TOGA" in l for l in lines):
                        line = watch.stdout.readline()
                        self.assertTrue(line, "the replay ended before the gap: %s" % lines)
                        lines.append(line.rstrip("\n"))
                    started = time.monotonic()
                    if stop is not None:
                        watch.send_signal(stop)
                    out, err = watch.communicate(timeout=GAP_SECONDS / 2)
                    took = time.monotonic() - started
                finally:
                    if watch.poll() is None:
                        watch.kill()
                        watch.wait()
                self.assertLess(took, STOP_BOUND_SECONDS, "%s: %.1f s" % (what, took))
                self.assertEqual(watch.returncode, status, err)
                self.assertEqual(err, "")
                lines += out.splitlines()
                # The chunk after the gap (the mainboard's name) never came.
                self.assertFalse(any("17A-3-5" in l for l in lines), lines)
                if verdict is not None:
                    self.assertTrue(any(l.startswith(verdict) for l in out.splitlines()), out)

    def test_times_out_of_range_are_one_error_naming_the_chunk(self):
        first, second = self.sample[0], self.sample[1]
        second_offset = 8 + 10 + first[1]
        for what, microseconds in [("just past the range", MAX_MICROSECONDS + 1),
                                   ("near the signed end", 2**63 - 5),
                                   ("the unsigned end", 2**64 - 1)]:
            for fast in ([], ["--fast"]):
                with self.subTest(what, fast=fast):
                    path = os.path.join(self.folder, "far.zr8cap")
                    lay_out(path, [first, (microseconds, second[1], second[2])])
                    line = "%s: time out of range at offset %d (%d us, at most %d)" % (
                        path, second_offset, microseconds, MAX_MICROSECONDS)
                    run = subprocess.run([MONITOR, "--replay", path] + fast,
                                         capture_output=True, text=True, timeout=60)
                    self.assertEqual(run.returncode, 2, run.stderr)
                    self.assertEqual(run.stderr, "zr8-monitor: %s\n" % line)
                    decode = subprocess.run([DECODE, path], capture_output=True, text=True,
                                            timeout=60)
                    self.assertEqual(decode.returncode, 2, decode.stderr)
                    self.assertEqual(decode.stderr, "zr8-decode: %s\n" % line)

        # The last time in range still replays.
        path = os.path.join(self.folder, "last.zr8cap")
        lay_out(path, [first, (MAX_MICROSECONDS, second[1], second[2])])
        run = subprocess.run([MONITOR, "--replay", path, "--fast"], capture_output=True,
                             text=True, timeout=60)
        self.assertEqual(run.returncode, 0, run.stderr)


if __name__ == "__main__":
    MONITOR, DECODE, SAMPLE = sys.argv[1:4]
    unittest.main(argv=[sys.argv[0]] + sys.argv[4:])
