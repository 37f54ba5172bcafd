"""Takes docs/velmora.png: the window under Xvfb after a press of Calculate.
Run as: xvfb-run -a -s "-screen 0 1280x1024x24" /usr/bin/python3 scripts/screenshot.py build/velmora"""
import os
import subprocess
import sys
import time

from Xlib import X, display
from Xlib.ext import xtest

program, out = sys.argv[1], sys.argv[2] if len(sys.argv) > 2 else "docs/velmora.png"
d = display.Display()
proc = subprocess.Popen([program], env=dict(os.environ, XDG_RUNTIME_DIR=os.environ.get("XDG_RUNTIME_DIR", "/tmp")))
try:
    end = time.monotonic() + 20
    window = None
    while window is None and time.monotonic() < end:
        for w in d.screen().root.query_tree().children:
            if w.get_attributes().map_state == X.IsViewable and w.get_geometry().width == 617:
                window = w
        time.sleep(0.1)
    origin = window.translate_coords(d.screen().root, 0, 0)
    x, y = -origin.x + 400, -origin.y + 143
    xtest.fake_input(d, X.MotionNotify, x=x, y=y)
    xtest.fake_input(d, X.ButtonPress, 1)
    xtest.fake_input(d, X.ButtonRelease, 1)
    d.sync()
    time.sleep(0.5)
    subprocess.run(["import", "-window", str(window.id), out], check=True)
finally:
    proc.kill()
