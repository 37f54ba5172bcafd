"""What the real-window checks share (run under xvfb-run): finding the program's windows by their
caption, clicks and keys through XTEST, the colours on the screen, and one tally of checks."""
import os
import struct
import subprocess
import sys
import tempfile
import time
import zlib

from Xlib import X, XK, protocol
from Xlib.ext import xtest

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


def start(program, *args, load_seconds=None, stderr=None):
    env = dict(os.environ)
    env.setdefault("XDG_RUNTIME_DIR", RUNTIME_DIR)
    if load_seconds is not None:
        env["VELMORA_TEST_LOAD_SECONDS"] = str(load_seconds)
    return subprocess.Popen([program, *args], env=env, stderr=stderr)


def wait_gone(d, caption, timeout=WAIT):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if find_window(d, caption, timeout=0.01) is None:
            return True
        time.sleep(0.05)
    return False


def type_text(text):
    subprocess.run(["xdotool", "type", "--delay", "30", text], check=True)
    time.sleep(0.3)


def write_png(path, width, height):
    row = b"\0" + b"\x20\x80\x40" * width
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(row * height)) + chunk(b"IEND", b""))


def screen_colour(d, x, y):
    """The (red, green, blue) shown at x, y of the screen."""
    image = d.screen().root.get_image(x, y, 1, 1, X.ZPixmap, 0xFFFFFFFF)
    blue, green, red = image.data[0], image.data[1], image.data[2]
    return red, green, blue


def wait_colour(d, x, y, want, timeout=5.0):
    """Whether the screen shows about `want` at x, y within the timeout; the colour last seen."""
    end = time.monotonic() + timeout
    while True:
        got = screen_colour(d, x, y)
        near = all(abs(a - b) <= 8 for a, b in zip(got, want))
        if near or time.monotonic() > end:
            return near, got
        time.sleep(0.05)


def wait_colour_away(d, x, y, away, timeout):
    """Whether the screen shows something other than about `away` at x, y within the timeout."""
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if not all(abs(a - b) <= 8 for a, b in zip(screen_colour(d, x, y), away)):
            return True
        time.sleep(0.02)
    return False


def cover(d, x, y, width, height):
    """A black window over the given part of the screen, mapped; unmap it to uncover."""
    screen = d.screen()
    window = screen.root.create_window(x, y, width, height, 0, screen.root_depth,
                                       background_pixel=screen.black_pixel, override_redirect=True)
    window.map()
    d.sync()
    return window


def finish():
    failed = results.count(False)
    print(f"{len(results) - failed} passed, {failed} failed")
    sys.exit(1 if failed else 0)
