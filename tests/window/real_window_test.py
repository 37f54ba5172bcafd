"""The built program in a real X server (run under xvfb-run): where the window appears, how
big it is, that closing it exits 0, and the error box's OK and Cancel. Every wait is bounded."""
import os
import subprocess
import sys
import tempfile
import time

from Xlib import X, XK, display, protocol
from Xlib.ext import xtest

PROGRAM = sys.argv[1]
RUNTIME_DIR = tempfile.mkdtemp(prefix="velmora-test-")
CAPTION = "Расчет размера печатаемого изображения"
WAIT = 20.0
results = []


def check(name, ok, detail=""):
    results.append(ok)
    print(("ok   " if ok else "FAIL ") + name + ("" if ok else "  " + detail), flush=True)


def title(d, w):
    try:
        prop = w.get_full_property(d.intern_atom("_NET_WM_NAME"), d.intern_atom("UTF8_STRING"))
        if prop:
            return prop.value.decode("utf-8", "replace")
        name = w.get_wm_name()
        return name if isinstance(name, str) else (name or b"").decode("latin-1")
    except Exception:
        return None


def find_window(d, caption, timeout=WAIT):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        for w in d.screen().root.query_tree().children:
            try:
                if title(d, w) == caption and w.get_attributes().map_state == X.IsViewable:
                    return w
            except Exception:
                pass
        time.sleep(0.05)
    return None


def wait_exit(proc, timeout=10.0):
    try:
        return proc.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        proc.kill()
        return None


def close(d, w):
    protocols = d.intern_atom("WM_PROTOCOLS")
    delete = d.intern_atom("WM_DELETE_WINDOW")
    event = protocol.event.ClientMessage(window=w, client_type=protocols,
                                         data=(32, [delete, X.CurrentTime, 0, 0, 0]))
    w.send_event(event)
    d.flush()


def click(d, x, y):
    xtest.fake_input(d, X.MotionNotify, x=x, y=y)
    xtest.fake_input(d, X.ButtonPress, 1)
    xtest.fake_input(d, X.ButtonRelease, 1)
    d.sync()
    time.sleep(0.2)


def key(d, name):
    code = d.keysym_to_keycode(XK.string_to_keysym(name))
    xtest.fake_input(d, X.KeyPress, code)
    xtest.fake_input(d, X.KeyRelease, code)
    d.sync()
    time.sleep(0.2)


def start():
    env = dict(os.environ)
    env.setdefault("XDG_RUNTIME_DIR", RUNTIME_DIR)
    return subprocess.Popen([PROGRAM], env=env)


d = display.Display()
screen = d.screen()
expected = ((screen.width_in_pixels - 617) // 2, (screen.height_in_pixels - 245) // 2)

# 1. Placement and size, then closing from the window manager's close request.
proc = start()
w = find_window(d, CAPTION)
check("window appears", w is not None)
if w is not None:
    geometry = w.get_geometry()
    origin = w.translate_coords(screen.root, 0, 0)
    position = (-origin.x, -origin.y)
    check("client area is 617 x 245", (geometry.width, geometry.height) == (617, 245),
          f"got {geometry.width} x {geometry.height}")
    check("window is centred by the start formula", position == expected, f"got {position}, want {expected}")
    hints = w.get_wm_normal_hints()
    check("window cannot be resized",
          (hints.min_width, hints.min_height, hints.max_width, hints.max_height) == (617, 245, 617, 245),
          str(hints))
    close(d, w)
    code = wait_exit(proc)
    check("closing the window exits 0", code == 0, f"exit code {code}")
else:
    proc.kill()

# 2. An empty dpi field: the error box appears; OK goes on, then Cancel ends the program with 0.
proc = start()
w = find_window(d, CAPTION)
check("window appears again", w is not None)
if w is not None:
    x0, y0 = expected
    key(d, "BackSpace")                # the focus starts in Edit1 with "300" selected
    click(d, x0 + 400, y0 + 143)       # Button1
    box = find_window(d, "Velmora", timeout=10)
    check("error box titled Velmora appears", box is not None)
    key(d, "Return")                   # OK is the default button
    time.sleep(0.5)
    check("OK keeps the program running", proc.poll() is None)
    click(d, x0 + 400, y0 + 143)
    box = find_window(d, "Velmora", timeout=10)
    check("error box appears again", box is not None)
    key(d, "Escape")                   # Escape answers Cancel
    code = wait_exit(proc)
    check("Cancel ends the program with exit code 0", code == 0, f"exit code {code}")
else:
    proc.kill()

failed = results.count(False)
print(f"{len(results) - failed} passed, {failed} failed")
sys.exit(1 if failed else 0)
