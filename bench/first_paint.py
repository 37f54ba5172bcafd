#!/usr/bin/python3
"""Start-up to the mapped window: the built program against a bare Qt window with one label.

Starts one Xvfb, then runs the two programs in turn (A B A B ...), each time from just before
the start to the MapNotify of its first top-level window, and kills it. Prints the median of
each, the ratio of the medians and the median of the pair-by-pair ratios.
    bench/first_paint.py [RUNS [PROGRAM]]   (PROGRAM defaults to the dev build's velmora)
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
PROGRAM = sys.argv[2] if len(sys.argv) > 2 else os.path.join(BUILD, "velmora")
PROGRAMS = {"velmora": PROGRAM, "bare": os.path.join(BUILD, "bench", "bare_window")}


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
    a, b = (statistics.median(times[k]) for k in PROGRAMS)
    pairs = statistics.median(x / y for x, y in zip(times["velmora"], times["bare"]))
    print(f"runs {RUNS}: velmora median {a * 1000:.1f} ms (min {min(times['velmora']) * 1000:.1f}), "
          f"bare Qt window median {b * 1000:.1f} ms (min {min(times['bare']) * 1000:.1f})")
    print(f"ratio of medians {a / b:.3f}, median of paired ratios {pairs:.3f}")


if __name__ == "__main__":
    main()
