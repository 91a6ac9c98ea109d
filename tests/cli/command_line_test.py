#!/usr/bin/env python3
"""The built programs' command lines as GNU tools read theirs: --name=value beside --name value,
-- ending the options, one line naming an unknown option, a missing value or a value given to an
option without one (exit status 2), --help and --version on standard output with status 0, and
a COM port that does not open named with the path the port map gave it.

Usage: command_line_test.py PROGRAM PATH SOURCE_DIR [unittest arguments]
       (PROGRAM: zr8-monitor, zr8-decode, zr8-panel-sim, zr8-test-tool or zr8-results)
"""
import fcntl
import os
import shutil
import subprocess
import sys
import tempfile
import termios
import unittest

PROGRAM = PATH = SOURCE_DIR = None


class Case:
    """One command line: the exit status and the text standard output and error must hold.
    In args, {sample} is the shipped capture, {folder} the test's own folder (its working
    directory)."""

    def __init__(self, args, status, err=(), out=(), env=None, stdin=None, files=None):
        self.args, self.status, self.err, self.out = args, status, err, out
        self.env, self.stdin = env or {}, stdin
        # Paths (with {folder}) that must exist (True) or not (False) once the command ends.
        self.files = files or {}


def usage_cases(program):
    """--help and --version: status 0, standard output, the usage line first, and the two
    rules of the command line told briefly."""
    return [
        Case(["--help"], 0, out=["Usage: " + program, "=", "--"]),
        Case(["-h"], 0, out=["Usage: " + program]),
        Case(["--version"], 0, out=[program + " "]),
        Case(["--help=yes"], 2, err=["option '--help' takes no value"]),
        Case(["--version=1"], 2, err=["option '--version' takes no value"]),
        Case(["--bogus"], 2, err=["unknown option '--bogus'"]),
        Case(["--bogus=1"], 2, err=["unknown option '--bogus'"]),
    ]


def monitor_cases():
    return usage_cases("zr8-monitor") + [
        Case(["--replay={sample}", "--fast"], 0, out=["mainboard: 17A-3-5"]),
        Case(["--replay", "{sample}", "--fast", "--json", "--duration=0.001"], 0),
        Case(["--replay={sample}", "--fast", "--duration=soon"], 2,
             err=["--duration takes a number of seconds", '"soon"']),
        Case(["--replay={sample}", "--fast", "--speed=115200"], 2, err=["115200"]),
        Case(["COM5", "--report"], 2, err=["option '--report' needs a value"]),
        Case(["COM5", "--unit="], 2, err=["option '--unit' needs a value"]),
        Case(["COM5", "--raw=yes"], 2, err=["option '--raw' takes no value"]),
        Case(["COM5", "--coverage=1"], 2, err=["option '--coverage' takes no value"]),
        # Long names are matched whole: --rep is neither --report nor --replay.
        Case(["--rep", "x"], 2, err=["unknown option '--rep'"]),
        Case(["-x"], 2, err=["unknown option '-x'"]),
        # After -- a name with a leading - is the connection, not an option.
        Case(["--", "--list"], 2, err=['no port or adapter "--list" found']),
        Case(["--", "COM5", "COM6"], 2, err=['"COM6" is one too many']),
        # A COM port that does not open: the port map's path and the system's reason.
        Case(["COM5"], 2, err=["cannot open COM5 ({folder}/missing): No such file or directory"],
             env={"ZR8_COM5": "{folder}/missing"}),
        Case(["com5", "--duration=1"], 2, err=["cannot open COM5 ({folder}/plain): not a serial"],
             env={"ZR8_COM5": "{folder}/plain"}),
        Case(["COM5"], 2, err=["cannot open COM5: hidden by the port map"]),
        # A control byte in the mapped path is not passed to the terminal.
        Case(["COM5"], 2, err=["cannot open COM5 ({folder}/a?[2Jb): No such file"],
             env={"ZR8_COM5": "{folder}/a\x1b[2Jb"}),
    ]


def decode_cases():
    return usage_cases("zr8-decode") + [
        # A capture whose name starts with '-' is read after --; before it, it is an option.
        Case(["--", "-x.cap"], 0, out=['"mainboard":"17A-3-5"']),
        Case(["-x.cap"], 2, err=["unknown option '-x.cap'"]),
        Case(["--", "--help"], 2, err=["cannot open --help"]),
        Case(["--"], 2, err=["expected one FILE"]),
        Case(["-"], 0, out=['"mainboard":"17A-3-5"'], stdin="{sample}"),
        Case(["--", "-"], 0, out=['"mainboard":"17A-3-5"'], stdin="{sample}"),
    ]


def simulator_cases():
    return usage_cases("zr8-panel-sim") + [
        Case(["--scenario={folder}/one.scn", "--print-scenario"], 0, out=["12 80 D5"]),
        Case(["--print-scenario", "--scenario", "{folder}/one.scn", "--speed=2"], 0,
             out=["12 80 D5"]),
        Case(["--scenario"], 2, err=["option '--scenario' needs a value"]),
        Case(["--print-scenario", "--speed=fast"], 2, err=["--speed needs a factor", "'fast'"]),
        Case(["--loop=1"], 2, err=["option '--loop' takes no value"]),
        Case(["--exit-on-hangup=yes"], 2, err=["option '--exit-on-hangup' takes no value"]),
        Case(["--", "--loop"], 2, err=["unexpected argument '--loop'"]),
        Case(["extra"], 2, err=["unexpected argument 'extra'"]),
    ]


def results_cases():
    store = "--results={folder}/r.db"
    return usage_cases("zr8-results") + [
        Case([store, "yield", "--by=month"], 2, err=["--by takes day, week, station"]),
        Case([store, "yield", "--since", "2026-02-30"], 2, err=["--since takes a date", "2026-02-30"]),
        Case([store, "yield", "--since=2026-12-08", "--until=2026-12-07"], 2, err=["after --until"]),
        Case([store, "failures", "--top=0"], 2, err=["--top takes a number"]),
        Case([store, "yield", "--top=5"], 2, err=["--top applies to failures"]),
        Case([store, "history"], 2, err=["history needs one unit"]),
        Case([store, "import"], 2, err=["import needs at least one folder"]),
        Case([store, "frobnicate"], 2, err=['unknown command "frobnicate"']),
        Case([store, "yield", "--csv", "--json"], 2, err=["not both"]),
        Case(["yield"], 2, err=["no results store"], env={"ZR8_RESULTS": ""}),
    ] + missing_store_cases() + [
        # The store from the environment; after -- a unit with a leading - is the operand.
        Case(["history", "--", "-U1"], 1, out=["unit -U1: 0 runs"],
             env={"ZR8_RESULTS": "{folder}/r.db"}),
        Case([store, "yield", "--json"], 0, out=['"rows":[]']),
    ]


def missing_store_cases():
    """A mistyped SQLite path: the commands that only read refuse it and leave no file behind;
    import and sync make the store (as a station's run does)."""
    missing = "no results store at {url}: check the path (import, sync or a station's run " \
              "creates it)"
    cases = []
    for url, shown in (("{folder}/mistyped.db", "{folder}/mistyped.db"),
                       ("sqlite:{folder}/mistyped.db", "sqlite:{folder}/mistyped.db"),
                       ("{folder}/no-such-folder/r.db", "{folder}/no-such-folder/r.db")):
        path = url[len("sqlite:"):] if url.startswith("sqlite:") else url
        for command in (["history", "U1"], ["yield"], ["failures", "--top=3"],
                        ["dashboard", "--out={folder}/page.html"]):
            cases.append(Case(["--results=" + url] + command, 2,
                              err=[missing.format(url=shown)],
                              files={path: False, "{folder}/page.html": False}))
    cases.append(Case(["failures"], 2, err=[missing.format(url="{folder}/env.db")],
                      env={"ZR8_RESULTS": "{folder}/env.db"}, files={"{folder}/env.db": False}))
    cases.append(Case(["--results={folder}/r.db", "import", "{folder}/run"], 0,
                      out=["imported 0"], files={"{folder}/r.db": True}))
    cases.append(Case(["--results=sqlite:{folder}/synced.db", "sync",
                       "--results-spool={folder}/run"], 0, files={"{folder}/synced.db": True}))
    return cases


def desktop_cases():
    # Qt takes its own options (-platform NAME) out of the line first; what is left is ours.
    return usage_cases("zr8-test-tool") + [
        Case(["-platform", "offscreen", "--bogus"], 2, err=["unknown option '--bogus'"]),
        Case(["--", "--help"], 2, err=["unexpected argument '--help'"]),
        Case(["extra"], 2, err=["unexpected argument 'extra'"]),
    ]


CASES = {"zr8-monitor": monitor_cases, "zr8-decode": decode_cases,
         "zr8-panel-sim": simulator_cases, "zr8-test-tool": desktop_cases,
         "zr8-results": results_cases}


class CommandLineTest(unittest.TestCase):
    def setUp(self):
        self.folder_holder = tempfile.TemporaryDirectory()
        self.folder = self.folder_holder.name
        self.sample = os.path.join(SOURCE_DIR, "tools", "samples", "bench-session.zr8cap")
        shutil.copy(self.sample, os.path.join(self.folder, "-x.cap"))
        with open(os.path.join(self.folder, "plain"), "w") as f:
            f.write("not a device\n")
        with open(os.path.join(self.folder, "one.scn"), "w") as f:
            f.write("20 12 80 D5\n")
        self.env = dict(os.environ)
        self.env["HOME"] = self.folder  # no port map of the user's
        for n in range(1, 9):
            self.env["ZR8_COM%d" % n] = ""  # and none of the machine's own ports
        # The desktop program needs no display for its command line, and says nothing about a
        # missing runtime folder.
        self.env["QT_QPA_PLATFORM"] = "offscreen"
        runtime = os.path.join(self.folder, "run")
        os.mkdir(runtime, 0o700)
        self.env["XDG_RUNTIME_DIR"] = runtime

    def tearDown(self):
        self.folder_holder.cleanup()

    def fill(self, text):
        return text.replace("{sample}", self.sample).replace("{folder}", self.folder)

    def run_program(self, args, env=None, stdin=None):
        full_env = dict(self.env)
        full_env.update({k: self.fill(v) for k, v in (env or {}).items()})
        data = None
        if stdin is not None:
            with open(self.fill(stdin), "rb") as f:
                data = f.read()
        return subprocess.run([PATH] + [self.fill(a) for a in args], cwd=self.folder,
                              env=full_env, input=data, capture_output=True, timeout=60)

    def check(self, case, result):
        out = result.stdout.decode("utf-8", "replace")
        err = result.stderr.decode("utf-8", "replace")
        where = "%s %s: status %d, stdout %r, stderr %r" % (
            PROGRAM, case.args, result.returncode, out[:300], err)
        self.assertEqual(result.returncode, case.status, where)
        for text in case.out:
            self.assertIn(self.fill(text), out, where)
        for text in case.err:
            self.assertIn(self.fill(text), err, where)
        self.assertNotIn("\x1b", out + err, where)
        for path, exists in case.files.items():
            self.assertEqual(os.path.lexists(self.fill(path)), exists, where + ": " + path)
        if case.status == 2:
            # One line, the program's name first, nothing on standard output.
            self.assertEqual(len(err.splitlines()), 1, where)
            self.assertTrue(err.startswith(PROGRAM + ": "), where)
            self.assertEqual(out, "", where)
            if any("option" in text or "argument" in text for text in case.err):
                self.assertIn("--help", err, where)
        elif case.args and case.args[0] in ("--help", "-h", "--version"):
            self.assertEqual(err, "", where)

    def test_command_lines(self):
        for case in CASES[PROGRAM]():
            with self.subTest(args=case.args):
                self.check(case, self.run_program(case.args, case.env, case.stdin))

    def test_help_starts_with_the_usage_line(self):
        # Manual pages are made from --help: plain text, the usage line first.
        result = self.run_program(["--help"])
        text = result.stdout.decode()
        self.assertTrue(text.startswith("Usage: " + PROGRAM), text[:80])
        self.assertNotIn("\x1b", text)

    def test_value_after_equals_sign_is_the_same_as_the_next_argument(self):
        # Each pair's third line is what the program does without the option's value.
        if PROGRAM == "zr8-monitor":
            lines = (["--replay={sample}", "--fast", "--duration=0.3"],
                     ["--replay", "{sample}", "--fast", "--duration", "0.3"],
                     ["--replay", "{sample}", "--fast"])
        elif PROGRAM == "zr8-panel-sim":
            lines = (["--scenario={folder}/one.scn", "--print-scenario"],
                     ["--scenario", "{folder}/one.scn", "--print-scenario"],
                     ["--print-scenario"])
        else:
            self.skipTest(PROGRAM + " has no option of its own that takes a value")
        joined, apart, without = (self.run_program(args) for args in lines)
        self.assertEqual(joined.returncode, 0, joined.stderr)
        self.assertTrue(joined.stdout)
        self.assertEqual(joined.stdout, apart.stdout)
        self.assertNotEqual(joined.stdout, without.stdout)

    def test_port_held_by_another_program_names_the_pty(self):
        if PROGRAM != "zr8-monitor":
            self.skipTest("only the monitor opens COM ports")
        master, slave = os.openpty()
        try:
            fcntl.ioctl(slave, termios.TIOCEXCL)  # another program holds it exclusively
            path = os.ttyname(slave)
            result = self.run_program(["COM5", "--duration", "1"], env={"ZR8_COM5": path})
            err = result.stderr.decode()
            self.assertEqual(result.returncode, 2, err)
            self.assertEqual(err, "zr8-monitor: cannot open COM5 (%s): in use by another "
                             "program\n" % path)
        finally:
            os.close(slave)
            os.close(master)


if __name__ == "__main__":
    PROGRAM, PATH, SOURCE_DIR = sys.argv[1:4]
    if PROGRAM not in CASES:
        sys.exit("unknown program " + PROGRAM)
    unittest.main(argv=[sys.argv[0]] + sys.argv[4:])
