#!/usr/bin/env python3
"""The Linux program on a Wayland desktop: weston's headless back end as the compositor, Qt's
wayland platform and no X server at all. The build with the autopilot picks COM5 (the panel
simulator), presses OK, watches, saves pictures of both windows and presses Quit; the
simulator checks the frames of the opening and of the end.

  wayland_test.py --autopilot A --panel-sim S --out DIR

Exits 77 (skipped) when weston is not installed.
"""

import argparse
import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import output_frames as frames  # noqa: E402
import xsession as xs  # noqa: E402

SOCKET = "zr8-wayland-test"


def png_size(path):
    with open(path, "rb") as handle:
        head = handle.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n":
        return None
    return int.from_bytes(head[16:20], "big"), int.from_bytes(head[20:24], "big")


def start_weston(runtime, log):
    weston = subprocess.Popen(["weston", "--backend=headless-backend.so", "--socket=" + SOCKET,
                               "--idle-time=0"], env=dict(os.environ, XDG_RUNTIME_DIR=runtime),
                              stdout=log, stderr=subprocess.STDOUT)
    socket_path = os.path.join(runtime, SOCKET)
    deadline = time.monotonic() + 20.0
    while not os.path.exists(socket_path):
        if weston.poll() is not None or time.monotonic() > deadline:
            xs._stop_process(weston)
            raise RuntimeError("weston made no socket %s (see its log)" % socket_path)
        time.sleep(0.05)
    return weston


def run(args):
    work = os.path.abspath(args.out)
    shutil.rmtree(work, ignore_errors=True)
    runtime = os.path.join(work, "runtime")
    shots = os.path.join(work, "shots")
    os.makedirs(runtime, mode=0o700)
    os.makedirs(shots)
    problems = []
    with open(os.path.join(work, "weston.log"), "wb") as weston_log, \
            open(os.path.join(work, "tool.log"), "wb") as tool_log:
        weston = start_weston(runtime, weston_log)
        sim = None
        try:
            sim = xs.Simulator(args.panel_sim, work, os.path.join(work, "com5"))
            env = dict(os.environ, XDG_RUNTIME_DIR=runtime, WAYLAND_DISPLAY=SOCKET,
                       QT_QPA_PLATFORM="wayland", ZR8_AUTOPILOT=shots,
                       ZR8_AUTOPILOT_SECONDS="2")
            env.pop("DISPLAY", None)  # no X server to fall back on: Wayland or nothing
            for n in range(1, 9):
                env["ZR8_COM%d" % n] = ""
            env["ZR8_COM5"] = sim.link
            try:
                status = subprocess.run([args.autopilot], env=env, stdout=tool_log,
                                        stderr=subprocess.STDOUT, timeout=90).returncode
            except subprocess.TimeoutExpired:
                status = "no end within 90 s"
            if status != 0:
                problems.append("the program ended with %s" % status)
            try:
                sim.wait_frames(frames.all_off() * 2, 10.0)
            except xs.WaitTimeout as error:
                problems.append("opening and leaving the test window: %s" % error)
        finally:
            if sim is not None:
                sim.stop()
            xs._stop_process(weston)
    for name in ("connection-window.png", "test-window.png"):
        path = os.path.join(shots, name)
        size = png_size(path) if os.path.exists(path) else None
        if size is None or size[0] < 300 or size[1] < 200:
            problems.append("%s: no picture of the window (%s)" % (name, size))
    if problems:
        with open(os.path.join(work, "tool.log"), errors="replace") as handle:
            log = handle.read()
        print("FAILED on Wayland:\n  %s\nthe program's output:\n%s" % ("\n  ".join(problems),
                                                                      log))
        return 1
    print("the program ran its walk on weston (headless) through Qt's wayland platform")
    return 0


def main():
    parser = argparse.ArgumentParser()
    for name in ("autopilot", "panel-sim", "out"):
        parser.add_argument("--" + name, required=True)
    args = parser.parse_args()
    if shutil.which("weston") is None:
        print("weston is not installed: skipped")
        return 77
    return run(args)


if __name__ == "__main__":
    sys.exit(main())
