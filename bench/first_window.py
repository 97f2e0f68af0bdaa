#!/usr/bin/env python3
"""Start to first window: starts zelvodemo on an X display (Xvfb), with a new
settings file each time, and measures the time from starting the process to
its main window being mapped (xwininfo reports it viewable). Prints each
start's time and the median.

Usage: bench/first_window.py ZELVODEMO [RUNS]
Needs DISPLAY pointing at a running X server (e.g. `Xvfb :57 &` and
DISPLAY=:57) and xwininfo (package x11-utils)."""
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time


def windows(env):
    return subprocess.run(["xwininfo", "-root", "-tree"], env=env, capture_output=True,
                          text=True).stdout


def main_window_viewable(env):
    m = re.search(r'(0x[0-9a-f]+) "ZelvoDemo \d', windows(env))
    if not m:
        return False
    info = subprocess.run(["xwininfo", "-id", m.group(1)], env=env, capture_output=True,
                          text=True).stdout
    return "IsViewable" in info


def one_start(exe, env):
    # No window of an earlier start may be left to be mistaken for this one's.
    deadline = time.monotonic() + 10
    while "ZelvoDemo" in windows(env) and time.monotonic() < deadline:
        time.sleep(0.05)
    with tempfile.TemporaryDirectory() as folder:
        t0 = time.monotonic()
        p = subprocess.Popen([exe, "--ini", os.path.join(folder, "ZelvoDemo.ini")], env=env,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        seen = None
        while time.monotonic() - t0 < 20:
            if main_window_viewable(env):
                seen = time.monotonic() - t0
                break
            time.sleep(0.005)
        p.kill()
        p.wait()
        return seen


def main():
    if len(sys.argv) < 2 or "DISPLAY" not in os.environ:
        print(__doc__)
        return 2
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    env = dict(os.environ)
    env.pop("QT_QPA_PLATFORM", None)
    times = [one_start(sys.argv[1], env) for _ in range(runs)]
    for t in times:
        print("no window within 20 s" if t is None else "%.3f s" % t)
    seen = [t for t in times if t is not None]
    if seen:
        print("median %.3f s over %d starts" % (statistics.median(seen), len(seen)))
    return 0 if len(seen) == runs else 1


if __name__ == "__main__":
    sys.exit(main())
