#!/usr/bin/env python3
"""zr8-monitor's verdict end to end: noise, silence and a line with an occasional bad byte on a
pty, and text typed in UTF-8 through to the report folder's files and the JUnit file.

Usage: verdict_e2e_test.py MONITOR SIMULATOR DECODE DEMO_PROFILE [unittest arguments]
"""
import json
import os
import pty
import random
import subprocess
import sys
import threading
import time
import tty
import unittest
import xml.etree.ElementTree as ElementTree

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import monitor_e2e_test as base  # noqa: E402  (the simulator and the monitor's runner)

DEMO_PROFILE = None


class Line:
    """A pty that the monitor opens as COM5; the test writes the panel's side itself."""

    def __init__(self):
        self.master, self.slave = pty.openpty()
        tty.setraw(self.slave)  # no echo piling up before the monitor takes the port over
        self.path = os.ttyname(self.slave)
        self.stopped = threading.Event()
        self.thread = None

    def send_noise(self, bytes_per_second=3800, seed=21):
        """Random bytes at about the line rate of 38400 baud until closed."""
        def write():
            chance = random.Random(seed)
            while not self.stopped.wait(0.05):
                try:
                    os.write(self.master, bytes(chance.getrandbits(8)
                                                for _ in range(bytes_per_second // 20)))
                except OSError:
                    return
        self.thread = threading.Thread(target=write, daemon=True)
        self.thread.start()

    def close(self):
        self.stopped.set()
        if self.thread is not None:
            self.thread.join(timeout=10)
        os.close(self.master)
        os.close(self.slave)


def read(path, mode="r"):
    with open(path, mode) as f:
        return f.read()


class VerdictTest(unittest.TestCase):
    setUp = base.MonitorTest.setUp
    tearDown = base.MonitorTest.tearDown
    start = base.MonitorTest.start

    def on_a_line(self, noisy, args):
        line = Line()
        try:
            if noisy:
                line.send_noise()
            return base.monitor(["COM5"] + args, base.environment(self.folder, line.path))
        finally:
            line.close()

    def paths(self):
        return (os.path.join(self.folder, "eol.json"), os.path.join(self.folder, "eol.html"),
                os.path.join(self.folder, "eol.xml"))

    def test_noise_fails_and_says_why(self):
        report, page, junit = self.paths()
        result = self.on_a_line(True, ["--coverage", "--timeout", "4", "--report", report,
                                       "--junit", junit])
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        verdict = result.stdout[result.stdout.index("FAIL"):].splitlines()
        self.assertRegex(verdict[0], r"^FAIL: link unhealthy: \d+ of \d+ bytes dropped")
        data = json.loads(read(report))
        health = data["link"]["health"]
        self.assertGreater(health["dropped"] * 100, health["bytes"])
        self.assertEqual(data["passed"], False)
        self.assertEqual(data["problems"][0], verdict[0][len("FAIL: "):])
        self.assertIn(data["problems"][0], read(page))
        first = ElementTree.parse(junit).getroot().find("testsuite").find("testcase")
        self.assertEqual(first.find("failure").get("message"), data["problems"][0])

    def test_silence_fails_with_one_line_first_everywhere(self):
        report, page, junit = self.paths()
        result = self.on_a_line(False, ["--coverage", "--timeout", "2", "--profile", DEMO_PROFILE,
                                        "--report", report, "--junit", junit])
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        said = "nothing received from COM5 in 2.0 s: check the cable and the port"
        self.assertEqual(result.stdout.splitlines(), ["FAIL: " + said])
        data = json.loads(read(report))
        self.assertEqual((data["passed"], data["problems"]), (False, [said]))
        html = read(page)
        self.assertLess(html.index(said), html.index("<h2>"))
        self.assertIn("Nothing was received from the panel.", html)
        self.assertNotIn("stayed up", html)
        suite = ElementTree.parse(junit).getroot().find("testsuite")
        failures = [c.find("failure") for c in suite.findall("testcase")]
        failures = [f for f in failures if f is not None]
        self.assertEqual(failures[0].get("message"), said)
        self.assertEqual(len(failures), 1 + 111)  # the line, then the 111 items owed below it

        result = self.on_a_line(False, ["--coverage", "--timeout", "2", "--json"])
        verdict = json.loads(result.stdout.splitlines()[-1])
        self.assertEqual((verdict["result"], verdict["problems"]), ("FAIL", [said]))

    def test_the_demo_passes_over_a_line_that_garbles_a_byte(self):
        # The demo twice, a data byte in the middle of the first pass turned into a command: the
        # record it was in is cut off and the rest of its data bytes are dropped.
        printed = subprocess.run([base.SIMULATOR, "--print-scenario"], capture_output=True,
                                 text=True, check=True).stdout
        records = [line.split("#")[0].split() for line in printed.splitlines()]
        records = [r for r in records if len(r) > 1]
        bad = next(i for i in range(len(records) // 2, len(records)) if len(records[i]) >= 5)
        garbled = [list(r) for r in records]
        garbled[bad][2] = "%02X" % (int(garbled[bad][2], 16) & 0x7F)
        scenario = "".join(" ".join(r) + "\n" for r in garbled + records)
        env = self.start(scenario=scenario)
        report = os.path.join(self.folder, "eol.json")
        result = base.monitor(["COM5", "--coverage", "--timeout", "60", "--report", report], env)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertTrue(result.stdout.splitlines()[-1].startswith("PASS"), result.stdout)
        health = json.loads(read(report))["link"]["health"]
        self.assertGreater(health["dropped"] + health["cutOff"], 0)  # the bad byte did arrive

    def test_text_typed_in_utf8_is_stored_as_typed_in_every_file(self):
        unit = "Z\u00fcR8-\u6d4b\u8bd5-1"
        operator = "J\u00fcrgen Wei\u00df"
        station = "Bench \U0001F6E9 2"
        profile = os.path.join(self.folder, "named.profile")
        with open(DEMO_PROFILE) as f:
            text = f.read().replace("name Panel simulator demo", "name Cockpit \u6d4b\u8bd5")
        with open(profile, "w", encoding="utf-8") as f:
            f.write(text)
        out = os.path.join(self.folder, "reports")
        junit = os.path.join(self.folder, "run.xml")
        args = ["COM5", "--coverage", "--timeout", "60", "--profile", profile, "--unit", unit,
                "--operator", operator, "--station", station, "--report-dir", out,
                "--junit", junit]
        env = self.start()
        result = base.monitor(args, env)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertIn('profile "Cockpit \u6d4b\u8bd5"', result.stdout)
        [name] = sorted(n for n in os.listdir(out) if n.endswith(".json"))
        typed = [t.encode("utf-8") for t in (unit, operator, station, "Cockpit \u6d4b\u8bd5")]
        for path in (os.path.join(out, name), os.path.join(out, name[:-5] + ".html"), junit):
            content = read(path, "rb")
            for text in typed:
                self.assertIn(text, content, path)
        data = json.loads(read(os.path.join(out, name), "rb"))
        self.assertEqual((data["unit"], data["operator"], data["station"], data["attempt"]),
                         (unit, operator, station, 1))
        suite = ElementTree.parse(junit).getroot().find("testsuite")
        properties = {p.get("name"): p.get("value") for p in suite.find("properties")}
        self.assertEqual((suite.get("name"), properties["operator"], properties["station"],
                          properties["profile"]), (unit, operator, station, "Cockpit \u6d4b\u8bd5"))

        # The same unit again: its first report is read back as the same serial.
        self.simulator.stop()
        env = self.start()
        again = base.monitor(args, env)
        self.assertEqual(again.returncode, 0, again.stdout + again.stderr)
        names = sorted(n for n in os.listdir(out) if n.endswith(".json"))
        attempts = [json.loads(read(os.path.join(out, n), "rb"))["attempt"] for n in names]
        self.assertEqual(sorted(attempts), [1, 2])


if __name__ == "__main__":
    base.MONITOR, base.SIMULATOR, base.DECODE, DEMO_PROFILE = sys.argv[1:5]
    unittest.main(argv=[sys.argv[0]] + sys.argv[5:])
