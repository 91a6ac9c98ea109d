#!/usr/bin/env python3
"""zr8-results dashboard over a real SQLite store, opened in headless Chromium: the page shows
what zr8-results yield --json and failures --json say of the same store, draws its charts (a
screenshot with colour in the chart area, kept in the build folder), shows hostile names as
text and fetches nothing; and the command's own errors.

usage: dashboard_browser_test.py ZR8_RESULTS FILL_STORE OUTDIR [unittest options]"""

import html.parser
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from png_pixels import read_png  # noqa: E402

RESULTS = None
FILL_STORE = None
OUTDIR = None
# Chromium on a busy two-core machine takes its time to start; nothing here waits on a clock
# but the browser's own end.
BROWSER_TIMEOUT = 300


def chromium():
    for name in ("chromium", "chromium-browser"):
        path = shutil.which(name)
        if path:
            return path
    raise AssertionError("Chromium is not installed: scripts/setup.sh installs Debian's chromium")


def run_browser(page, *args):
    with tempfile.TemporaryDirectory(prefix="zr8-dashboard-profile-") as profile:
        command = [chromium(), "--headless", "--disable-gpu", f"--user-data-dir={profile}",
                   "--no-first-run", "--window-size=1280,2000", *args, "file://" + page]
        if os.geteuid() == 0:
            # Chromium's sandbox refuses to run as root (the CI runs as root).
            command.insert(2, "--no-sandbox")
        result = subprocess.run(command, capture_output=True, timeout=BROWSER_TIMEOUT)
        if result.returncode != 0:
            raise AssertionError(f"chromium exited {result.returncode}: "
                                 f"{result.stderr.decode(errors='replace')[-2000:]}")
        return result.stdout.decode("utf-8"), result.stderr.decode("utf-8", errors="replace")


class Dom(html.parser.HTMLParser):
    """Every element with its attributes and its text, as the browser serialised them."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.elements = []
        self.open = []

    def handle_starttag(self, tag, attrs):
        element = {"tag": tag, "attrs": dict(attrs), "text": ""}
        self.elements.append(element)
        if tag not in ("meta", "br", "rect", "line", "circle", "polyline", "input", "img"):
            self.open.append(element)

    def handle_startendtag(self, tag, attrs):
        self.elements.append({"tag": tag, "attrs": dict(attrs), "text": ""})

    def handle_endtag(self, tag):
        for i in range(len(self.open) - 1, -1, -1):
            if self.open[i]["tag"] == tag:
                del self.open[i:]
                break

    def handle_data(self, data):
        for element in self.open:
            element["text"] += data

    def all(self, tag=None, cls=None, **attrs):
        found = []
        for element in self.elements:
            if tag and element["tag"] != tag:
                continue
            if cls and cls not in element["attrs"].get("class", "").split():
                continue
            if all(element["attrs"].get(k.replace("_", "-")) == v for k, v in attrs.items()):
                found.append(element)
        return found

    def one(self, **kwargs):
        found = self.all(**kwargs)
        if len(found) != 1:
            raise AssertionError(f"{len(found)} elements match {kwargs}")
        return found[0]


def results(store, *args, check=True):
    return subprocess.run([RESULTS, "--results", store, *args], capture_output=True, text=True,
                          timeout=120, check=check)


def answers(store, *period):
    """What zr8-results says of the store: yield by day and by station, failures."""
    def rows(*args):
        return json.loads(results(store, *args, "--json", *period).stdout)
    return {"days": rows("yield"), "stations": rows("yield", "--by", "station"),
            "failures": rows("failures")}


def page_dom(path):
    dom = Dom()
    with open(path, encoding="utf-8") as f:
        dom.feed(f.read())
    return dom


def day_rows(dom):
    return [(g["attrs"]["data-day"], int(g["attrs"]["data-units"]),
             int(g["attrs"]["data-first-pass-units"]), int(g["attrs"]["data-final-units"]))
            for g in dom.all(tag="g", cls="day")]


def yield_rows(answer):
    return [(r["key"], r["unitsTested"], r["firstPass"], r["finalPass"]) for r in answer["rows"]]


class DashboardInBrowser(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if os.path.isdir(OUTDIR):
            shutil.rmtree(OUTDIR)
        os.makedirs(OUTDIR)
        cls.store = os.path.join(OUTDIR, "results.db")
        subprocess.run([FILL_STORE, cls.store], check=True, timeout=120)
        cls.answers = answers(cls.store)
        cls.page = os.path.join(OUTDIR, "dashboard.html")
        results(cls.store, "dashboard", "--out", cls.page)
        cls.screenshot = os.path.join(OUTDIR, "dashboard.png")
        run_browser(cls.page, f"--screenshot={cls.screenshot}")
        dom, cls.console = run_browser(cls.page, "--dump-dom", "--enable-logging=stderr", "--v=0")
        with open(os.path.join(OUTDIR, "dashboard.dom.html"), "w", encoding="utf-8") as f:
            f.write(dom)
        cls.dom = Dom()
        cls.dom.feed(dom)

    def test_figures_equal_the_stores_yield(self):
        days = self.answers["days"]["rows"]
        units = sum(d["unitsTested"] for d in days)
        first = sum(d["firstPass"] for d in days)
        final = sum(d["finalPass"] for d in days)
        self.assertGreater(units, 0)
        self.assertLess(first, final)  # the fixture has retests that passed
        figure = self.dom.one(id="first-pass-yield")["attrs"]
        self.assertEqual(float(figure["data-first-pass"]), first / units)
        self.assertEqual(int(figure["data-units"]), first)
        figure = self.dom.one(id="final-yield")["attrs"]
        self.assertEqual(float(figure["data-final"]), final / units)
        self.assertEqual(int(figure["data-units"]), final)
        self.assertEqual(int(self.dom.one(id="units-tested")["attrs"]["data-units"]), units)
        self.assertRegex(self.dom.one(id="made")["text"], r"^\d{4}-\d\d-\d\d \d\d:\d\d UTC$")
        self.assertEqual(int(self.dom.one(id="retests")["attrs"]["data-retests"]),
                         sum(d["retests"] for d in days))

    def test_a_period_shows_that_periods_answers(self):
        page = os.path.join(OUTDIR, "period.html")
        for since, until in (("2026-12-02", "2026-12-04"), ("2026-12-04", None),
                             (None, "2026-12-01")):
            period = (["--since", since] if since else []) + (["--until", until] if until else [])
            with self.subTest(period=period):
                results(self.store, "dashboard", "--out", page, *period)
                dom = page_dom(page)
                expected = answers(self.store, *period)
                self.assertEqual(day_rows(dom), yield_rows(expected["days"]))
                self.assertGreater(len(day_rows(dom)), 0)
                self.assertEqual([g["attrs"]["data-count"] for g in dom.all(tag="g", cls="failure")],
                                 [str(f["count"]) for f in expected["failures"]["rows"]])
                started = [re.search(r"\d{4}-\d\d-\d\d", row["text"]).group(0)
                           for row in dom.all(tag="tr") if "data-unit" in row["attrs"]]
                self.assertGreater(len(started), 0)
                self.assertEqual(started, sorted(started, reverse=True))
                self.assertGreaterEqual(min(started), since or "0000")
                self.assertLessEqual(max(started), until or "9999")
        results(self.store, "dashboard", "--out", page, "--since", "2027-01-01")
        self.assertEqual(page_dom(page).one(id="no-runs")["text"], "No runs in this period.")

    def test_command_line_and_store_errors_exit_2_and_write_nothing(self):
        page = os.path.join(OUTDIR, "refused.html")
        missing = os.path.join(OUTDIR, "no", "such", "folder", "results.db")
        for store, args, says in (
                (self.store, ["dashboard"], "dashboard needs --out"),
                (self.store, ["yield", "--out", page], "--out applies to dashboard"),
                (self.store, ["dashboard", "--out", page, "--since", "2026-13-01"], "2026-13-01"),
                (self.store, ["dashboard", "--out", page, "--since", "2026-12-05",
                              "--until", "2026-12-01"], "--since is after --until"),
                (missing, ["dashboard", "--out", page], missing)):
            with self.subTest(args=args):
                result = results(store, *args, check=False)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertIn(says, result.stderr)
                self.assertFalse(os.path.exists(page))

    def test_charts_carry_the_stores_rows(self):
        for chart in ("yield-chart", "pareto-chart", "retests-chart"):
            self.dom.one(tag="svg", id=chart)
        self.assertEqual(day_rows(self.dom), yield_rows(self.answers["days"]))
        # The shares exactly on the page; zr8-results prints them to four places.
        shown = [(g["attrs"]["data-item"], int(g["attrs"]["data-count"]),
                  round(float(g["attrs"]["data-share"]), 4),
                  round(float(g["attrs"]["data-cumulative"]), 4))
                 for g in self.dom.all(tag="g", cls="failure")]
        failures = self.answers["failures"]["rows"]
        self.assertEqual(shown, [(f["item"], f["count"], f["share"], f["cumulativeShare"])
                                 for f in failures])
        self.assertTrue(any("<script>" in item for item, *_ in shown))
        stations = self.answers["stations"]["rows"]
        shown = [(g["attrs"]["data-station"], int(g["attrs"]["data-retests"]))
                 for g in self.dom.all(tag="g", cls="station")]
        self.assertEqual(shown, [(s["key"], s["retests"]) for s in stations])
        # a bar per row, drawn
        self.assertEqual(len(self.dom.all(tag="rect", cls="bar")), len(failures) + len(stations))

    def test_hostile_names_are_text_and_nothing_runs_or_loads(self):
        self.assertEqual(self.dom.all(tag="script"), [])
        self.assertEqual(self.dom.all(tag="b"), [])
        self.assertEqual(self.dom.all(tag="i"), [])
        rows = self.dom.all(tag="tr", data_unit='<b>ZR8 "1039"</b>')
        self.assertEqual(len(rows), 3)  # its three failed attempts, newest first
        self.assertIn('<b>ZR8 "1039"</b>', rows[0]["text"])
        self.assertIn("<i>bench & co</i>", rows[0]["text"])
        policy = self.dom.one(tag="meta", http_equiv="Content-Security-Policy")
        self.assertTrue(policy["attrs"]["content"].startswith("default-src 'none'"))
        # The page has no script: any console message is the browser refusing something.
        self.assertEqual([line for line in self.console.splitlines() if ":CONSOLE" in line], [])

    def test_screenshot_shows_the_charts(self):
        width, height, rows = read_png(self.screenshot)
        self.assertEqual((width, height), (1280, 2000))
        # The charts sit below the title and figures; the colours of the bars and lines appear
        # there, with many shades of anti-aliasing.
        colours = set()
        coloured = 0
        for y in range(250, 1500, 2):
            row = rows[y]
            for x in range(0, width * 3, 6):
                pixel = row[x:x + 3]
                colours.add(pixel)
                r, g, b = pixel
                if max(r, g, b) - min(r, g, b) > 60:
                    coloured += 1
        self.assertGreater(len(colours), 50)
        self.assertGreater(coloured, 1000)


if __name__ == "__main__":
    RESULTS, FILL_STORE, OUTDIR = sys.argv[1:4]
    unittest.main(argv=[sys.argv[0]] + sys.argv[4:])
