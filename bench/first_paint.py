#!/usr/bin/python3
"""Start-up to the mapped window: the built program against a bare Qt window with one label.

Starts one Xvfb, then runs the programs in turn (A B A B ..., or A B C A B C ... for two builds),
each time from just before the start to the MapNotify of its first top-level window, and kills
it. Prints, for each program, its median, the ratio of its median to the bare window's and the
median of the run-by-run ratios.
    bench/first_paint.py [RUNS [PROGRAM ...]]   (PROGRAM defaults to the dev build's velmora;
                                                 name an older build too to compare the two)
Needs Xvfb and python3-xlib."""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

from Xlib import X, display

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.join(ROOT, "build")
RUNS = int(sys.argv[1]) if len(sys.argv) > 1 else 21
NAMED = sys.argv[2:] or [os.path.join(BUILD, "velmora")]
PROGRAMS = {**{path: path for path in NAMED}, "bare": os.path.join(BUILD, "bench", "bare_window")}


def start_xvfb():
    """An Xvfb of our own on the first free display from :70, and a connection to it."""
    number = next(n for n in range(70, 200) if not os.path.exists(f"/tmp/.X{n}-lock"))
    name = f":{number}"
    server = subprocess.Popen(["Xvfb", name, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                              stderr=subprocess.DEVNULL)
    end = time.monotonic() + 10
    while True:
        try:
            return server, name, display.Display(name)
        except Exception:
            if time.monotonic() > end or server.poll() is not None:
                server.kill()
                sys.exit(f"first_paint.py: Xvfb {name} did not start")
            time.sleep(0.1)


def time_to_map(d, program, env):
    """Seconds from starting program to the mapping of its first top-level window."""
    start = time.monotonic()
    proc = subprocess.Popen([program], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    mapped = None
    while mapped is None:
        event = d.next_event()
        if event.type == X.MapNotify:
            mapped = time.monotonic() - start
    proc.kill()
    proc.wait()
    while d.pending_events():  # the windows' destruction, not of the next run
        d.next_event()
    return mapped


def main():
    if shutil.which("Xvfb") is None:
        sys.exit("first_paint.py: Xvfb is needed (apt-get install xvfb)")
    for path in PROGRAMS.values():
        if not os.access(path, os.X_OK):
            sys.exit(f"first_paint.py: {path} missing: cmake --build --preset dev --target velmora bare_window")
    server, name, d = start_xvfb()
    try:
        env = {k: v for k, v in os.environ.items() if k not in ("QT_QPA_PLATFORM", "WAYLAND_DISPLAY")}
        env.update(DISPLAY=name, XDG_RUNTIME_DIR=tempfile.mkdtemp(prefix="first-paint-"))
        d.screen().root.change_attributes(event_mask=X.SubstructureNotifyMask)
        d.sync()
        times = {key: [] for key in PROGRAMS}
        for program in PROGRAMS.values():  # warm the file cache, not counted
            time_to_map(d, program, env)
        for _ in range(RUNS):
            for key, program in PROGRAMS.items():
                times[key].append(time_to_map(d, program, env))
                time.sleep(0.05)
    finally:
        server.terminate()
        server.wait()
    bare = statistics.median(times["bare"])
    print(f"runs {RUNS}: bare Qt window median {bare * 1000:.1f} ms (min {min(times['bare']) * 1000:.1f})")
    for path in NAMED:
        median = statistics.median(times[path])
        pairs = statistics.median(x / y for x, y in zip(times[path], times["bare"]))
        print(f"{path}: median {median * 1000:.1f} ms (min {min(times[path]) * 1000:.1f}), "
              f"ratio of medians {median / bare:.3f}, median of paired ratios {pairs:.3f}")


if __name__ == "__main__":
    main()
