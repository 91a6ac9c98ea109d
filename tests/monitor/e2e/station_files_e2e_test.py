#!/usr/bin/env python3
"""zr8-monitor's files in a folder that others can write: report names, the files the user names
(--report, --junit, --capture) and the attempt number are claimed before any port is opened, and
no write goes through a link that someone else planted. Against the built program, a replay of a
small capture and the panel simulator over a pty.

Usage: station_files_e2e_test.py MONITOR SIMULATOR DECODE [unittest arguments]
The cases with two users need root (they make two throw-away users and a group and remove them
again); without root they are skipped with the reason printed.
"""
import atexit
import glob
import grp
import json
import os
import pwd
import signal
import struct
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import monitor_e2e_test as base  # noqa: E402  (the simulator and the monitor's runner)

SECRET = "the user's own file\n"


def write_capture(path, chunks):
    """A capture file (docs/capture-format.md) of (microseconds, bytes) chunks."""
    with open(path, "wb") as f:
        f.write(b"ZR8CAP01")
        for microseconds, data in chunks:
            f.write(struct.pack("<QH", microseconds, len(data)) + data)
    os.chmod(path, 0o644)


def report_names(unit_stem, seconds_ahead):
    """The report names a run of the unit starting within the next seconds would take first."""
    now = time.time()
    return [unit_stem + time.strftime("-%Y%m%d-%H%M%S", time.localtime(now + s))
            for s in range(-1, seconds_ahead + 1)]


def reports_of(folder):
    """The JSON reports in folder, read: (name, parsed report)."""
    found = []
    for path in sorted(glob.glob(os.path.join(folder, "*.json"))):
        if os.path.islink(path):
            continue
        with open(path) as f:
            found.append((os.path.basename(path), json.load(f)))
    return found


class Users:
    """Two throw-away users in one throw-away group, made with useradd and removed again."""

    def __init__(self):
        tag = "%05d" % (os.getpid() % 100000)
        self.group = "zr8g" + tag
        self.names = ["zr8a" + tag, "zr8b" + tag]
        self.made = []
        atexit.register(self.remove)  # also when the test run is cut short
        try:
            subprocess.run(["groupadd", self.group], check=True)
            self.made.append(("groupdel", self.group))
            for name in self.names:
                subprocess.run(["useradd", "-M", "-N", "-g", self.group, "-s",
                                "/usr/sbin/nologin", name], check=True)
                self.made.insert(0, ("userdel", name))
            self.gid = grp.getgrnam(self.group).gr_gid
            self.uids = [pwd.getpwnam(name).pw_uid for name in self.names]
        except BaseException:
            self.remove()
            raise

    def remove(self):
        for command, name in self.made:
            subprocess.run([command, name], check=False)
        self.made = []

    def command(self, index, args, umask=None):
        prefix = ["setpriv", "--reuid=%d" % self.uids[index], "--regid=%d" % self.gid,
                  "--init-groups", "--"]
        if umask is not None:
            return prefix + ["sh", "-c", "umask %s; exec \"$@\"" % umask, "sh"] + args
        return prefix + args


class StationFilesTest(unittest.TestCase):
    setUp = base.MonitorTest.setUp
    tearDown = base.MonitorTest.tearDown
    start = base.MonitorTest.start

    def capture(self, name="short.zr8cap", seconds=0.0):
        path = os.path.join(self.folder, name)
        chunks = [(0, b"\x70\x92\x82")]
        if seconds > 0:
            chunks.append((int(seconds * 1e6), b"\x70\x92\x82"))
        write_capture(path, chunks)
        return path

    def secret(self, name="secret.txt"):
        path = os.path.join(self.folder, name)
        with open(path, "w") as f:
            f.write(SECRET)
        return path

    def assertUntouched(self, path):
        with open(path) as f:
            self.assertEqual(f.read(), SECRET, path)

    def test_planted_links_at_the_next_report_names_are_passed_by(self):
        env = base.environment(self.folder)
        out = os.path.join(self.folder, "reports")
        os.makedirs(out)
        secret = self.secret()
        missing = os.path.join(self.folder, "created-through-a-link")
        for name in report_names("U-1", 5):
            os.symlink(secret, os.path.join(out, name + ".json"))
            os.symlink(missing, os.path.join(out, name + "-2.html"))  # dangling
        result = base.monitor(["--replay", self.capture(), "--fast", "--coverage", "--unit",
                               "U-1", "--report-dir", out], env)
        self.assertIn(result.returncode, (0, 1), result.stderr)
        self.assertUntouched(secret)
        self.assertFalse(os.path.lexists(missing))
        [(name, report)] = reports_of(out)
        self.assertRegex(name, r"^U-1-\d{8}-\d{6}-3\.json$")
        self.assertEqual(report["unit"], "U-1")
        self.assertTrue(os.path.isfile(os.path.join(out, name[:-5] + ".html")))

    def test_a_link_at_a_named_file_is_refused_before_the_port_opens(self):
        secret = self.secret()
        for option in ("--report", "--junit", "--capture"):
            env = self.start(wait_for_frame=True)
            link = os.path.join(self.folder, "out" + option)
            os.symlink(secret, link)
            result = base.monitor(["COM5", "--duration", "2", "--send", "hobbs on", option, link],
                                  env)
            log = self.simulator.stop()
            self.simulator = None
            self.assertEqual(result.returncode, 2, option + result.stderr)
            self.assertEqual(result.stderr.splitlines(),
                             ["zr8-monitor: the %s %s is a symbolic link; it is not followed: "
                              "name the file itself or remove the link"
                              % ({"--report": "report file", "--junit": "JUnit file",
                                  "--capture": "capture file"}[option], link)])
            self.assertNotIn("frame ", log)
            self.assertUntouched(secret)
            self.assertEqual(os.readlink(link), secret)

    def test_a_named_file_is_replaced_not_written_through_a_link_planted_during_the_run(self):
        env = base.environment(self.folder)
        secret = self.secret()
        junit = os.path.join(self.folder, "run.xml")
        with open(junit, "w") as f:
            f.write("the last run")
        watch = subprocess.Popen([base.MONITOR, "--replay", self.capture(seconds=1.5),
                                  "--coverage", "--junit", junit], env=env,
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        try:
            # The claim is a temporary file beside the target; once it is there, the target
            # becomes a link.
            while not glob.glob(os.path.join(self.folder, ".run.xml.*.part")):
                self.assertIsNone(watch.poll(), "the run ended before its claim was seen")
                time.sleep(0.01)
            os.remove(junit)
            os.symlink(secret, junit)
            out, err = watch.communicate(timeout=60)
        finally:
            if watch.poll() is None:
                watch.kill()
        self.assertEqual(watch.returncode, 1, err)
        self.assertUntouched(secret)
        self.assertFalse(os.path.islink(junit))
        with open(junit) as f:
            self.assertIn("<testsuites", f.read())
        self.assertEqual(glob.glob(os.path.join(self.folder, ".*.part")), [])

    def test_a_claimed_report_swapped_for_a_link_during_the_run_is_never_written_through(self):
        env = base.environment(self.folder)
        secret = self.secret()
        capture = self.capture(seconds=1.0)
        for attempt in range(3):
            out = os.path.join(self.folder, "reports%d" % attempt)
            watch = subprocess.Popen([base.MONITOR, "--replay", capture, "--coverage", "--unit",
                                      "SWAP", "--report-dir", out], env=env,
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
            try:
                claimed = []
                while not claimed:
                    self.assertIsNone(watch.poll(), "the run ended before its report was claimed")
                    claimed = glob.glob(os.path.join(out, "SWAP-*.json"))
                    time.sleep(0.01)
                with open(claimed[0]) as f:
                    running = json.load(f)
                self.assertEqual((running["unit"], running["attempt"], running["result"]),
                                 ("SWAP", 1, "running"))
                os.remove(claimed[0])
                os.symlink(secret, claimed[0])
                watch.communicate(timeout=60)
            finally:
                if watch.poll() is None:
                    watch.kill()
            self.assertEqual(watch.returncode, 1)
            self.assertUntouched(secret)
            self.assertTrue(os.path.islink(claimed[0]))

    def test_ctrl_c_before_the_watch_leaves_no_claimed_file(self):
        # The output test waits for an answer; Ctrl+C there ends the program as it always did,
        # and takes the claimed files with it.
        env = self.start(wait_for_frame=True)
        out = os.path.join(self.folder, "reports")
        junit = os.path.join(self.folder, "run.xml")
        run = subprocess.Popen([base.MONITOR, "COM5", "--output-test", "--unit", "U",
                                "--report-dir", out, "--junit", junit], env=env,
                               stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE)
        try:
            self.assertTrue(run.stdout.read(1), "no question from the output test")
            self.assertEqual(len(glob.glob(os.path.join(out, "U-*"))), 2)
            self.assertEqual(len(glob.glob(os.path.join(self.folder, ".run.xml.*.part"))), 1)
            run.send_signal(signal.SIGINT)
            run.wait(timeout=30)
        finally:
            if run.poll() is None:
                run.kill()
            run.stdin.close()
            run.stdout.close()
            run.stderr.close()
        self.assertEqual(run.returncode, -signal.SIGINT)
        self.assertEqual(os.listdir(out), [".zr8-report-folder.lock"])
        self.assertEqual(glob.glob(os.path.join(self.folder, ".*.part")), [])
        self.assertFalse(os.path.exists(junit))

    def test_unwritable_outputs_stop_the_run_before_the_port_opens(self):
        secret = self.secret()
        cases = [(["--junit", "/dev/null/run.xml"],
                  "cannot create the JUnit file /dev/null/run.xml: Not a directory"),
                 (["--report", secret + "/eol.json"],
                  "cannot create the report file %s/eol.json: Not a directory" % secret)]
        for args, says in cases:
            env = self.start(wait_for_frame=True)
            result = base.monitor(["COM5", "--coverage", "--send", "hobbs on", "--unit", "U"]
                                  + args, env)
            log = self.simulator.stop()
            self.simulator = None
            self.assertEqual(result.returncode, 2, result.stdout + result.stderr)
            self.assertEqual(result.stderr, "zr8-monitor: " + says + "\n")
            self.assertNotIn("frame ", log)
            self.assertEqual(result.stdout, "")

    def test_a_read_only_report_folder_stops_the_run_before_the_port_opens(self):
        if os.geteuid() == 0:
            self.skipTest("permission bits do not stop root; SharedFolderTest runs this case as "
                          "a throw-away user")
        closed = os.path.join(self.folder, "closed")
        os.mkdir(closed, 0o555)
        env = self.start(wait_for_frame=True)
        result = base.monitor(["COM5", "--coverage", "--send", "hobbs on", "--unit", "U",
                               "--report-dir", closed], env)
        log = self.simulator.stop()
        self.simulator = None
        self.assertEqual(result.returncode, 2, result.stdout + result.stderr)
        self.assertEqual(len(result.stderr.splitlines()), 1, result.stderr)
        self.assertIn(closed, result.stderr)
        self.assertIn("Permission denied", result.stderr)
        self.assertNotIn("frame ", log)

    def test_eight_runs_of_one_unit_started_together_get_attempts_1_to_8(self):
        env = base.environment(self.folder)
        out = os.path.join(self.folder, "reports")
        capture = self.capture()
        runs = [subprocess.Popen([base.MONITOR, "--replay", capture, "--fast", "--coverage",
                                  "--unit", "ZR8-8", "--report-dir", out], env=env,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
                for _ in range(8)]
        errors = [run.communicate(timeout=60)[1] for run in runs]
        self.assertEqual([run.returncode for run in runs], [1] * 8, errors)
        reports = reports_of(out)
        self.assertEqual(sorted(r["attempt"] for _, r in reports), list(range(1, 9)), reports)
        self.assertEqual(len(glob.glob(os.path.join(out, "*.html"))), 8)


class SharedFolderTest(unittest.TestCase):
    """User A's runs in a folder that user B can write too (a station share)."""

    @classmethod
    def setUpClass(cls):
        if os.geteuid() != 0:
            raise unittest.SkipTest("needs root to make two throw-away users and a group")
        cls.users = Users()

    @classmethod
    def tearDownClass(cls):
        cls.users.remove()

    def setUp(self):
        base.MonitorTest.setUp(self)
        self.simulator = None
        os.chmod(self.folder, 0o755)
        self.shared = os.path.join(self.folder, "shared")
        os.mkdir(self.shared)
        os.chown(self.shared, 0, self.users.gid)
        os.chmod(self.shared, 0o2770)  # group-writable, no sticky bit
        # User A's own file, and a folder where A may make files.
        self.mine = os.path.join(self.folder, "a-notes.txt")
        with open(self.mine, "w") as f:
            f.write(SECRET)
        os.chown(self.mine, self.users.uids[0], self.users.gid)
        self.a_folder = os.path.join(self.folder, "a-folder")
        os.mkdir(self.a_folder)
        os.chown(self.a_folder, self.users.uids[0], self.users.gid)
        self.capture = os.path.join(self.folder, "short.zr8cap")
        write_capture(self.capture, [(0, b"\x70\x92\x82")])
        self.env = base.environment(self.folder)

    tearDown = base.MonitorTest.tearDown

    def run_as(self, index, args, umask=None):
        return subprocess.run(self.users.command(index, [base.MONITOR] + args, umask),
                              env=self.env, capture_output=True, text=True, timeout=60)

    def test_links_planted_by_another_user_are_not_written_through(self):
        # B works in the share first (with a private umask: its lock file must still serve A).
        b_run = self.run_as(1, ["--replay", self.capture, "--fast", "--coverage", "--unit", "B-1",
                                "--report-dir", self.shared], umask="077")
        self.assertEqual(b_run.returncode, 1, b_run.stderr)
        # Then B plants links where A's next reports and A's JUnit file will go.
        plant = ["sh", "-c", 'for n in "$@"; do ln -s "$0" "$n"; done']
        json_links = [os.path.join(self.shared, n + ".json") for n in report_names("A-1", 5)]
        html_links = [os.path.join(self.shared, n + "-2.html") for n in report_names("A-1", 5)]
        created = os.path.join(self.a_folder, "made-through-a-link")
        junit = os.path.join(self.shared, "a.xml")
        for target, links in [(self.mine, json_links + [junit]), (created, html_links)]:
            subprocess.run(self.users.command(1, plant + [target] + links), check=True)
        a_run = self.run_as(0, ["--replay", self.capture, "--fast", "--coverage", "--unit", "A-1",
                                "--report-dir", self.shared])
        self.assertEqual(a_run.returncode, 1, a_run.stderr)
        with open(self.mine) as f:
            self.assertEqual(f.read(), SECRET)
        self.assertFalse(os.path.lexists(created))
        mine = [(n, r) for n, r in reports_of(self.shared) if r["unit"] == "A-1"]
        self.assertEqual(len(mine), 1, reports_of(self.shared))
        name = mine[0][0]
        self.assertRegex(name, r"^A-1-\d{8}-\d{6}-3\.json$")
        for path in (name, name[:-5] + ".html"):
            status = os.lstat(os.path.join(self.shared, path))
            self.assertEqual(status.st_uid, self.users.uids[0], path)
        # A's JUnit file at a name where B put a link: refused, nothing written.
        refused = self.run_as(0, ["--replay", self.capture, "--fast", "--coverage", "--junit",
                                  junit])
        self.assertEqual(refused.returncode, 2)
        self.assertIn(junit + " is a symbolic link", refused.stderr)
        with open(self.mine) as f:
            self.assertEqual(f.read(), SECRET)

    def test_a_file_of_another_user_in_a_sticky_folder_is_refused_at_the_start(self):
        # In a sticky share user A cannot replace B's file: say so before the run, not after.
        os.chmod(self.shared, 0o3770)
        theirs = os.path.join(self.shared, "run.xml")
        subprocess.run(self.users.command(1, ["sh", "-c", "echo B > " + theirs]), check=True)
        result = self.run_as(0, ["--replay", self.capture, "--fast", "--coverage", "--junit",
                                 theirs])
        self.assertEqual(result.returncode, 2, result.stderr)
        self.assertEqual(result.stdout, "")
        self.assertEqual(result.stderr, "zr8-monitor: cannot replace the JUnit file %s: it "
                         "belongs to another user, and its folder lets only a file's owner "
                         "replace it\n" % theirs)
        self.assertEqual(os.listdir(self.shared), ["run.xml"])

    def test_a_folder_the_user_cannot_write_stops_the_run_before_the_port_opens(self):
        closed = os.path.join(self.folder, "closed")
        os.mkdir(closed, 0o755)  # root's: user A may read it but not write in it
        for args, path in [(["--unit", "A-2", "--report-dir", closed], closed),
                           (["--junit", os.path.join(closed, "run.xml")],
                            os.path.join(closed, "run.xml"))]:
            self.simulator = base.Simulator(self.folder, wait_for_frame=True)
            os.chmod(os.path.realpath(self.simulator.link), 0o666)  # user A may open the pty
            env = base.environment(self.folder, self.simulator.link)
            result = subprocess.run(self.users.command(0, [base.MONITOR, "COM5", "--coverage",
                                                           "--send", "hobbs on"] + args),
                                    env=env, capture_output=True, text=True, timeout=60)
            log = self.simulator.stop()
            self.simulator = None
            self.assertEqual(result.returncode, 2, result.stdout + result.stderr)
            self.assertEqual(len(result.stderr.splitlines()), 1, result.stderr)
            self.assertIn(path, result.stderr)
            self.assertIn("Permission denied", result.stderr)
            self.assertNotIn("frame ", log)
            self.assertEqual(os.listdir(closed), [])


if __name__ == "__main__":
    base.MONITOR, base.SIMULATOR, base.DECODE = sys.argv[1:4]
    unittest.main(argv=[sys.argv[0]] + sys.argv[4:])
