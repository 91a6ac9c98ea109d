#!/usr/bin/env python3
"""zr8-results and zr8-monitor --results end to end: reports written by the real monitor against
the panel simulator go into a real SQLite file, by import and by the monitor itself; a store
that cannot be reached leaves the record in the spool until sync; several importers at once.

Usage: results_e2e_test.py MONITOR SIMULATOR DECODE RESULTS DEMO_PROFILE [unittest arguments]
"""
import json
import os
import shutil
import sqlite3
import subprocess
import sys
import unittest
import uuid

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "monitor",
                                "e2e"))
import monitor_e2e_test as base  # noqa: E402  (the simulator and the monitor's runner)

RESULTS = DEMO_PROFILE = None


def results(args, env=None, timeout=120):
    return subprocess.run([RESULTS] + args, env=env, capture_output=True, text=True,
                          timeout=timeout)


def count(db, sql):
    with sqlite3.connect(db) as connection:
        return connection.execute(sql).fetchone()[0]


class ResultsTest(unittest.TestCase):
    setUp = base.MonitorTest.setUp
    tearDown = base.MonitorTest.tearDown
    start = base.MonitorTest.start

    def restart(self):
        if self.simulator is not None:
            self.simulator.stop()
        return self.start()

    def path(self, *names):
        return os.path.join(self.folder, *names)

    def station_run(self, args, profile=None, expect=0):
        env = self.restart()
        run = base.monitor(["COM5", "--coverage", "--timeout", "30", "--profile",
                            profile or DEMO_PROFILE] + args, env)
        self.assertEqual(run.returncode, expect, run.stdout + run.stderr)
        return run

    def stricter_profile(self):
        """The demo's profile asking module 98 for a version above the demo's: a run fails on
        that module alone."""
        with open(DEMO_PROFILE) as f:
            text = f.read().replace("module 98 min-version 5", "module 98 min-version 6")
        path = self.path("stricter.profile")
        with open(path, "w") as f:
            f.write(text)
        return path

    def test_a_report_folder_imports_once_and_answers_the_queries(self):
        out = self.path("reports")
        record = ["--unit", "ZR8-1001", "--operator", "J\u00fcrgen", "--station", "Bench 2",
                  "--report-dir", out]
        self.station_run(record)
        self.station_run(record, profile=self.stricter_profile(), expect=1)
        reports = sorted(n for n in os.listdir(out) if n.endswith(".json"))
        run_ids = []
        for name in reports:
            with open(os.path.join(out, name)) as f:
                run_ids.append(json.load(f)["runId"])
        self.assertEqual(len(run_ids), 2)
        for run_id in run_ids:
            self.assertRegex(run_id, r"^[0-9a-f]{32}$")
        self.assertNotEqual(run_ids[0], run_ids[1])
        with open(os.path.join(out, "broken.json"), "w") as f:
            f.write('{"startedAt":"2026-12-07T10:00:00Z","passed":')
        # A link to a report elsewhere is not followed.
        os.symlink(os.path.join(out, reports[0]), os.path.join(out, "link.json"))

        db = self.path("results.db")
        first = results(["--results", db, "import", out])
        self.assertEqual(first.returncode, 1, first.stdout + first.stderr)
        lines = first.stdout.splitlines()
        self.assertEqual(lines[-1], "imported 2, already stored 0, damaged 1, not ended 0")
        self.assertTrue(
            lines[0].startswith("damaged: %s/broken.json: not well-formed JSON" % out), lines[0])
        again = results(["--results", "sqlite:" + db, "import", out])
        self.assertEqual(again.stdout.splitlines()[-1],
                         "imported 0, already stored 2, damaged 1, not ended 0")
        self.assertEqual(count(db, "SELECT COUNT(*) FROM runs"), 2)

        history = results(["--results", db, "history", "ZR8-1001", "--json"])
        self.assertEqual(history.returncode, 0, history.stderr)
        rows = json.loads(history.stdout)["rows"]
        self.assertEqual([(r["attempt"], r["verdict"], r["runId"]) for r in rows],
                         [(1, "pass", run_ids[0]), (2, "fail", run_ids[1])])
        self.assertEqual({r["station"] for r in rows}, {"Bench 2"})
        self.assertEqual(rows[0]["operator"], "J\u00fcrgen")
        self.assertEqual(rows[1]["failed"],
                         ["module 98 ORVAN ZR8 PowerQuadrant Modul: outdated"])

        yields = json.loads(results(["--results", db, "yield", "--json"]).stdout)["rows"]
        self.assertEqual(len(yields), 1)
        self.assertEqual((yields[0]["unitsTested"], yields[0]["firstPass"],
                          yields[0]["finalPass"], yields[0]["retests"]), (1, 1, 1, 1))
        failures = json.loads(results(["--results", db, "failures", "--json"]).stdout)
        self.assertEqual((failures["failingRuns"], failures["failedItems"]), (1, 1))
        self.assertEqual([(r["item"], r["count"], r["share"]) for r in failures["rows"]],
                         [("module 98 ORVAN ZR8 PowerQuadrant Modul: outdated", 1, 1.0)])
        # The table, for a person: aligned columns under a heading.
        table = results(["--results", db, "history", "ZR8-1001"]).stdout.splitlines()
        self.assertEqual(table[0], "unit ZR8-1001: 2 runs")
        self.assertTrue(table[1].startswith("attempt  verdict  started (UTC)"), table[1])
        self.assertEqual(len({line.index(" pass ") if " pass " in line else line.index(" fail ")
                              for line in table[2:]}), 1)
        self.assertEqual(results(["--results", db, "history", "ZR8-9999"]).returncode, 1)

    def test_a_store_out_of_reach_keeps_the_record_in_the_spool_until_it_is_stored_once(self):
        store = self.path("store")  # not there yet: the store cannot be opened
        db = os.path.join(store, "results.db")
        spool = self.path("spool")
        report = self.path("run.json")
        record = ["--unit", "ZR8-2001", "--results", db, "--results-spool", spool]
        run = self.station_run(record + ["--report", report])
        self.assertIn("results not stored: results store %s: " % db, run.stderr)
        self.assertTrue(run.stdout.splitlines()[-1].startswith("PASS: "), run.stdout)
        with open(report) as f:
            run_id = json.load(f)["runId"]
        spooled = os.path.join(spool, "spool-%s.json" % run_id)
        with open(spooled) as f, open(report) as g:
            self.assertEqual(f.read(), g.read())
        # A failing run out of reach too: its status stays 1.
        self.station_run(record, profile=self.stricter_profile(), expect=1)
        self.assertEqual(len(os.listdir(spool)), 2)
        saved = self.path("saved.json")
        shutil.copy(spooled, saved)

        # The store can be reached again: the next run forwards both, then stores its own.
        os.mkdir(store)
        run = self.station_run(record)
        self.assertIn("results: 2 record(s) from the spool %s forwarded" % spool, run.stderr)
        self.assertIn("results stored: %s" % db, run.stderr)
        self.assertEqual(os.listdir(spool), [])
        self.assertEqual(count(db, "SELECT COUNT(*) FROM runs WHERE unit = 'ZR8-2001'"), 3)
        self.assertEqual(count(db, "SELECT COUNT(*) FROM runs WHERE run_id = '%s'" % run_id), 1)

        # The same record once more in the spool: sync finds it stored and clears it.
        shutil.copy(saved, spooled)
        synced = results(["--results", db, "sync", "--results-spool", spool])
        self.assertEqual(synced.returncode, 0, synced.stdout + synced.stderr)
        self.assertEqual(synced.stdout.splitlines()[-1], "stored 0, already stored 1, damaged 0")
        self.assertEqual(os.listdir(spool), [])
        self.assertEqual(count(db, "SELECT COUNT(*) FROM runs"), 3)

    def test_sync_stores_a_spooled_record_and_leaves_a_damaged_one(self):
        store = self.path("store")
        db = os.path.join(store, "results.db")
        spool = self.path("spool")
        self.station_run(["--unit", "ZR8-3001", "--results", db, "--results-spool", spool])
        [spooled] = os.listdir(spool)
        with open(os.path.join(spool, "spool-damaged.json"), "w") as f:
            f.write("{")
        os.mkdir(store)
        synced = results(["--results", db, "sync", "--results-spool", spool])
        self.assertEqual(synced.returncode, 1, synced.stdout + synced.stderr)
        self.assertEqual(synced.stdout.splitlines()[-1], "stored 1, already stored 0, damaged 1")
        self.assertEqual(os.listdir(spool), ["spool-damaged.json"])
        self.assertEqual(count(db, "SELECT COUNT(*) FROM runs WHERE run_id = '%s'"
                               % spooled[len("spool-"):-len(".json")]), 1)

    def test_eight_importers_at_once_store_every_report_once(self):
        # Eight benches' folders of 500 runs each, and 20 reports every folder holds, stored by
        # eight processes into one file at the same time. A real report as the template; each
        # copy gets its own run id and unit.
        self.station_run(["--unit", "ZR8-T", "--report", self.path("template.json")])
        with open(self.path("template.json")) as f:
            template = json.load(f)
        shared = []
        for n in range(20):
            report = dict(template, runId=uuid.uuid4().hex, unit="ZR8-S%02d" % n)
            shared.append(json.dumps(report))
        folders = []
        for importer in range(8):
            folder = self.path("bench%d" % importer)
            os.mkdir(folder)
            for n in range(500):
                report = dict(template, runId=uuid.uuid4().hex, unit="ZR8-%d-%02d" % (importer, n))
                with open(os.path.join(folder, "r%02d.json" % n), "w") as f:
                    f.write(json.dumps(report))
            for n, text in enumerate(shared):  # the same reports on every bench's share
                with open(os.path.join(folder, "s%02d.json" % n), "w") as f:
                    f.write(text)
            folders.append(folder)
        db = self.path("shared.db")
        processes = [subprocess.Popen([RESULTS, "--results", db, "import", folder],
                                      stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
                     for folder in folders]
        imported = already = 0
        for process in processes:
            out, err = process.communicate(timeout=300)
            self.assertEqual(process.returncode, 0, out + err)
            words = out.splitlines()[-1].replace(",", "").split()
            imported += int(words[1])
            already += int(words[4])
        self.assertEqual((imported, already), (8 * 500 + 20, 7 * 20))
        self.assertEqual(count(db, "SELECT COUNT(*) FROM runs"), 8 * 500 + 20)
        self.assertEqual(count(db, "SELECT COUNT(DISTINCT run_id) FROM runs"), 8 * 500 + 20)
        items = len(template["coverage"]["items"]) + len(template["profile"]["modules"])
        self.assertEqual(count(db, "SELECT COUNT(*) FROM items"), (8 * 500 + 20) * items)


if __name__ == "__main__":
    base.MONITOR, base.SIMULATOR, base.DECODE, RESULTS, DEMO_PROFILE = sys.argv[1:6]
    unittest.main(argv=[sys.argv[0]] + sys.argv[6:])
