#!/usr/bin/env python3
"""The results store's faults, end to end with the real monitor against the panel simulator: a
store file that is read-only, a full disk, a damaged file and one locked by another writer. Each
time the verdict and exit status stand, the monitor says why the record was not stored, the
spool keeps it, the store is left as it was, and sync stores the record once the fault is gone.

Usage: results_faults_test.py MONITOR SIMULATOR DECODE RESULTS DEMO_PROFILE [unittest arguments]
"""
import errno
import hashlib
import json
import os
import pwd
import sqlite3
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "monitor",
                                "e2e"))
import monitor_e2e_test as base  # noqa: E402
import results_e2e_test as e2e  # noqa: E402


def digest(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


class FaultTest(unittest.TestCase):
    # The end-to-end runner's fixture and helpers, without its own cases.
    setUp = base.MonitorTest.setUp
    tearDown = base.MonitorTest.tearDown
    start = base.MonitorTest.start
    restart = e2e.ResultsTest.restart
    path = e2e.ResultsTest.path
    station_run = e2e.ResultsTest.station_run

    def seeded_store(self, folder=None):
        """A store holding one earlier run, which every fault must leave intact."""
        db = os.path.join(folder or self.folder, "results.db")
        self.station_run(["--unit", "ZR8-0001", "--results", db])
        self.assertEqual(e2e.count(db, "SELECT COUNT(*) FROM runs"), 1)
        return db

    def faulty_run(self, db, unit, user=None):
        """A passing station run whose record cannot be stored: returns (stderr, run id)."""
        spool = self.path("spool")
        os.makedirs(spool, exist_ok=True)
        reports = self.path("reports")
        os.makedirs(reports, exist_ok=True)
        os.chmod(reports, 0o777)
        report = os.path.join(reports, "run-%s.json" % unit)
        env = self.restart()
        args = [base.MONITOR, "COM5", "--coverage", "--timeout", "30", "--profile",
                e2e.DEMO_PROFILE, "--unit", unit, "--results", db, "--results-spool", spool,
                "--report", report]
        run = subprocess.run(args, env=env, capture_output=True, text=True, timeout=120,
                             user=user)
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        self.assertTrue(run.stdout.splitlines()[-1].startswith("PASS: "), run.stdout)
        with open(report) as f:
            run_id = json.load(f)["runId"]
        self.assertEqual(os.listdir(spool), ["spool-%s.json" % run_id], run.stderr)
        return run.stderr, run_id

    def synced(self, db, run_id, runs):
        spool = self.path("spool")
        sync = e2e.results(["--results", db, "sync", "--results-spool", spool])
        self.assertEqual(sync.returncode, 0, sync.stdout + sync.stderr)
        self.assertEqual(os.listdir(spool), [])
        self.assertEqual(e2e.count(db, "SELECT COUNT(*) FROM runs WHERE run_id = '%s'" % run_id), 1)
        self.assertEqual(e2e.count(db, "SELECT COUNT(*) FROM runs"), runs)

    def test_a_full_disk_leaves_the_store_as_it_was(self):
        # A small file system of its own, filled up after the first run.
        disk = tempfile.mkdtemp()
        self.addCleanup(os.rmdir, disk)
        mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=1m", "tmpfs", disk],
                                 capture_output=True, text=True)
        if mounted.returncode != 0:
            self.skipTest("cannot mount a small tmpfs here: " + mounted.stderr.strip())
        # Lazily: a query connection the garbage collector has not closed yet may hold a file.
        self.addCleanup(subprocess.run, ["umount", "--lazy", disk], check=True)
        db = self.seeded_store(disk)
        before = digest(db)
        filler = os.path.join(disk, "filler")
        fd = os.open(filler, os.O_WRONLY | os.O_CREAT, 0o644)
        try:
            while os.write(fd, b"\0" * 4096) > 0:
                pass
        except OSError as e:
            self.assertEqual(e.errno, errno.ENOSPC)
        finally:
            os.close(fd)
        err, run_id = self.faulty_run(db, "ZR8-4001")
        self.assertRegex(err, r"results not stored: .*%s.*: \S" % db)
        self.assertEqual(digest(db), before)
        self.assertEqual(e2e.count(db, "PRAGMA integrity_check"), "ok")
        os.remove(filler)
        self.synced(db, run_id, 2)

    def test_a_damaged_store_is_named_and_never_rewritten(self):
        for name, content in [("garbage", os.urandom(8192)),
                              ("not sqlite", b"unit,verdict\nZR8-1,pass\n" * 100)]:
            with self.subTest(name):
                db = self.path("damaged.db")
                with open(db, "wb") as f:
                    f.write(content)
                err, run_id = self.faulty_run(db, "ZR8-5001")
                self.assertRegex(err, r"results not stored: .*%s.*: \S" % db)
                with open(db, "rb") as f:
                    self.assertEqual(f.read(), content)
                query = e2e.results(["--results", db, "history", "ZR8-5001"])
                self.assertEqual(query.returncode, 2, query.stdout + query.stderr)
                self.assertIn(db, query.stderr)
                os.remove(db)  # the user puts a good store in its place
                self.synced(db, run_id, 1)
                os.remove(db)

    def test_a_truncated_store_is_not_repaired_behind_the_users_back(self):
        db = self.seeded_store()
        with open(db, "rb") as f:
            content = f.read()[:6000]
        with open(db, "wb") as f:
            f.write(content)
        err, run_id = self.faulty_run(db, "ZR8-5101")
        self.assertIn("results not stored: ", err)
        with open(db, "rb") as f:
            self.assertEqual(f.read(), content)
        self.assertEqual(os.listdir(self.path("spool")), ["spool-%s.json" % run_id])

    def test_a_read_only_store_keeps_the_record_in_the_spool(self):
        if os.geteuid() != 0:
            self.skipTest("needs root to run the monitor as another user")
        user = "nobody"
        try:
            pwd.getpwnam(user)
        except KeyError:
            self.skipTest("no user %s to run the monitor as" % user)
        db = self.seeded_store()
        os.chmod(db, 0o444)
        os.chmod(self.folder, 0o755)
        before = digest(db)
        spool = self.path("spool")
        os.makedirs(spool)
        os.chmod(spool, 0o777)

        def open_link():
            os.chmod(os.path.realpath(self.simulator.link), 0o666)

        original = self.restart

        def restart():
            env = original()
            open_link()
            return env

        self.restart = restart
        err, run_id = self.faulty_run(db, "ZR8-6001", user=user)
        self.assertRegex(err, r"results not stored: .*%s.*: \S" % db)
        self.assertEqual(digest(db), before)
        os.chmod(db, 0o644)
        self.synced(db, run_id, 2)

    def test_a_store_locked_for_a_while_stores_the_run_when_the_lock_goes(self):
        db = self.seeded_store()
        holder = sqlite3.connect(db, isolation_level=None, check_same_thread=False)
        holder.execute("BEGIN EXCLUSIVE")
        env = self.restart()
        station = subprocess.Popen(
            [base.MONITOR, "COM5", "--coverage", "--timeout", "30", "--profile",
             e2e.DEMO_PROFILE, "--unit", "ZR8-7001", "--results", db, "--results-spool",
             self.path("spool")], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
            text=True)
        try:
            # The verdict comes before the store: from here on the monitor waits for the lock.
            lines = []
            while not (lines and lines[-1].startswith("PASS: ")):
                line = station.stdout.readline()
                self.assertTrue(line, "no verdict: %s" % lines)
                lines.append(line)
            time.sleep(2.0)  # the other writer's transaction outlasts the store's first try
            self.assertIsNone(station.poll(), "the monitor did not wait for the lock")
            self.assertEqual(e2e.count(db, "SELECT COUNT(*) FROM runs"), 1)
        finally:
            holder.rollback()
            holder.close()
        out, err = station.communicate(timeout=60)
        self.assertEqual(station.returncode, 0, out + err)
        self.assertIn("results stored: %s" % db, err)
        self.assertFalse(os.path.exists(self.path("spool")) and os.listdir(self.path("spool")))
        self.assertEqual(e2e.count(db, "SELECT COUNT(*) FROM runs WHERE unit = 'ZR8-7001'"), 1)

    def test_a_lock_that_outlives_the_busy_timeout_spools_the_record(self):
        db = self.seeded_store()
        spool = self.path("spool")
        holder = sqlite3.connect(db, isolation_level=None)
        holder.execute("BEGIN EXCLUSIVE")
        env = dict(self.restart(), ZR8_RESULTS_BUSY_TIMEOUT="500")
        station = subprocess.Popen(
            [base.MONITOR, "COM5", "--coverage", "--timeout", "30", "--profile",
             e2e.DEMO_PROFILE, "--unit", "ZR8-7101", "--results", db, "--results-spool", spool],
            env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        try:
            line = ""
            while not line.startswith("PASS: "):
                line = station.stdout.readline()
                self.assertTrue(line, "no verdict")
            verdict = time.monotonic()
            out, err = station.communicate(timeout=120)
            # Far below the default 30 s wait, far above the 0.5 s asked for.
            self.assertLess(time.monotonic() - verdict, 20.0)
        finally:
            holder.rollback()
            holder.close()
        self.assertEqual(station.returncode, 0, out + err)
        self.assertRegex(err, r"results not stored: .*%s.*: database is locked" % db)
        self.assertEqual(e2e.count(db, "SELECT COUNT(*) FROM runs"), 1)
        [spooled] = os.listdir(spool)
        self.synced(db, spooled[len("spool-"):-len(".json")], 2)

if __name__ == "__main__":
    base.MONITOR, base.SIMULATOR, base.DECODE, e2e.RESULTS, e2e.DEMO_PROFILE = sys.argv[1:6]
    unittest.main(argv=[sys.argv[0]] + sys.argv[6:])
