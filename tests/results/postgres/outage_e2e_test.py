#!/usr/bin/env python3
"""zr8-monitor --results with a PostgreSQL store whose server goes down and comes back: the run's
verdict and exit status stay, the monitor says `results not stored: ...` and spools the record,
and once the server is back `zr8-results sync` lands it exactly once. A server of the case's own
(tests/results/pg_server.sh), so the other cases' server stays up.

Usage: outage_e2e_test.py MONITOR SIMULATOR DECODE RESULTS DEMO_PROFILE PG_SERVER
       [unittest arguments]
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
sys.path.insert(0, os.path.join(HERE, "..", "..", "monitor", "e2e"))
import monitor_e2e_test as base  # noqa: E402
import results_e2e_test as results_base  # noqa: E402

PG_SERVER = None


def server(command, state):
    subprocess.run([PG_SERVER, command, state], check=True, capture_output=True, timeout=300)


class PostgresOutageTest(results_base.ResultsTest):
    def setUp(self):
        super().setUp()
        self.state = tempfile.mkdtemp(prefix="zr8-outage-")
        self.addCleanup(shutil.rmtree, self.state, True)
        self.addCleanup(server, "stop", self.state)
        server("start", self.state)
        with open(os.path.join(self.state, "url")) as f:
            self.url = f.read().strip()

    def history(self, unit):
        run = results_base.results(["--results", self.url, "history", unit, "--json"])
        self.assertIn(run.returncode, (0, 1), run.stdout + run.stderr)
        return json.loads(run.stdout)["rows"] if run.returncode == 0 else []

    def test_a_run_while_the_server_is_down_lands_once_after_sync(self):
        spool = self.path("spool")
        record = ["--unit", "ZR8-4001", "--results", self.url, "--results-spool", spool]
        run = self.station_run(record)
        self.assertIn("results stored: %s" % self.url, run.stderr)

        server("halt", self.state)
        report = self.path("run.json")
        run = self.station_run(record + ["--report", report])
        self.assertIn("results not stored: results store %s: " % self.url, run.stderr)
        self.assertTrue(run.stdout.splitlines()[-1].startswith("PASS: "), run.stdout)
        with open(report) as f:
            run_id = json.load(f)["runId"]
        self.assertEqual(os.listdir(spool), ["spool-%s.json" % run_id])
        saved = self.path("saved.json")
        shutil.copy(os.path.join(spool, "spool-%s.json" % run_id), saved)
        # sync while the server is still down: the store is out of reach, the spool stays.
        down = results_base.results(["--results", self.url, "sync", "--results-spool", spool])
        self.assertEqual(down.returncode, 2, down.stdout + down.stderr)
        self.assertEqual(os.listdir(spool), ["spool-%s.json" % run_id])

        server("resume", self.state)
        synced = results_base.results(["--results", self.url, "sync", "--results-spool", spool])
        self.assertEqual(synced.returncode, 0, synced.stdout + synced.stderr)
        self.assertEqual(synced.stdout.splitlines()[-1], "stored 1, already stored 0, damaged 0")
        self.assertEqual(os.listdir(spool), [])
        # The same record forwarded again (a second copy, a retry after a lost answer).
        shutil.copy(saved, os.path.join(spool, "spool-%s.json" % run_id))
        again = results_base.results(["--results", self.url, "sync", "--results-spool", spool])
        self.assertEqual(again.stdout.splitlines()[-1], "stored 0, already stored 1, damaged 0")

        rows = self.history("ZR8-4001")
        self.assertEqual(len(rows), 2)
        self.assertEqual([r["runId"] for r in rows].count(run_id), 1)


if __name__ == "__main__":
    (base.MONITOR, base.SIMULATOR, base.DECODE, results_base.RESULTS,
     results_base.DEMO_PROFILE, PG_SERVER) = sys.argv[1:7]
    unittest.main(argv=[sys.argv[0]] + sys.argv[7:])
