"""The built program in a real X server (run under xvfb-run): where the window appears, how
big it is, that closing it exits 0, the error box's OK and Cancel, loading through the file
dialog and from the command line. Every wait is bounded.
    real_window_test.py PROGRAM [--photo-only] [--slow SLOW_PROGRAM]
--photo-only: only that a photo named on the command line loads (no error box), as the package
test asks of the installed program and its photo module.
--slow: also a load that lasts, with SLOW_PROGRAM, the program built so that every photo arrives
over VELMORA_TEST_LOAD_SECONDS (tests/window/slow_velmora.cpp): the window repaints during it,
shows the bar, Escape stops it, closing during it ends the program at once."""
import os
import struct
import subprocess
import sys
import tempfile
import time
import zlib

from Xlib import X, XK, display, protocol
from Xlib.ext import xtest

PROGRAM = sys.argv[1]
PHOTO_ONLY = "--photo-only" in sys.argv[2:]
SLOW_PROGRAM = sys.argv[sys.argv.index("--slow") + 1] if "--slow" in sys.argv[2:] else None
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


def start(*args, program=PROGRAM, load_seconds=None):
    env = dict(os.environ)
    env.setdefault("XDG_RUNTIME_DIR", RUNTIME_DIR)
    if load_seconds is not None:
        env["VELMORA_TEST_LOAD_SECONDS"] = str(load_seconds)
    return subprocess.Popen([program, *args], env=env)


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


def icon_sizes(d, w, timeout=5.0):
    """The sizes of the _NET_WM_ICON images once the window has one, and whether all are opaque."""
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        prop = w.get_full_property(d.intern_atom("_NET_WM_ICON"), X.AnyPropertyType, sizehint=1 << 20)
        if prop and len(prop.value) > 2:
            values, sizes, opaque, at = list(prop.value), [], True, 0
            while at + 2 <= len(values):
                width, height = values[at], values[at + 1]
                pixels = values[at + 2:at + 2 + width * height]
                sizes.append((width, height))
                opaque = opaque and len(pixels) == width * height and all(p >> 24 == 0xFF for p in pixels)
                at += 2 + width * height
            return sizes, opaque
        time.sleep(0.05)
    return None, False


def transient_for(d, w):
    try:
        return w.get_wm_transient_for()
    except Exception:
        return None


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


def photo_from_command_line_loads(d, photos):
    """velmora FILE with a good photo: no error box follows, and the photo box shows the photo."""
    good = os.path.join(photos, "good.png")
    write_png(good, 300, 200)          # every pixel (0x20, 0x80, 0x40)
    proc = start(good)
    w = find_window(d, CAPTION)
    check("window appears for a good photo on the command line", w is not None)
    check("the photo loads: no error box", find_window(d, "Velmora", timeout=3) is None)
    if w is not None:
        origin = w.translate_coords(d.screen().root, 0, 0)
        shown, colour = wait_colour(d, -origin.x + 456 + 76, -origin.y + 6 + 75, (0x20, 0x80, 0x40))
        check("the photo box shows the photo", shown, f"colour {colour}")
        close(d, w)
        code = wait_exit(proc)
        check("closing after loading a photo at start exits 0", code == 0, f"exit code {code}")
    else:
        proc.kill()


HIGHLIGHT = (48, 140, 198)  # the bar's fill, the style's highlight colour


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


def slow_load(d, photos):
    """During a load that lasts the window repaints and shows the bar; Escape stops the load and
    changes nothing; closing during a load ends the program at once; a slow load completes."""
    photo = os.path.join(photos, "slow.png")
    write_png(photo, 300, 200)         # every pixel (0x20, 0x80, 0x40)
    x0, y0 = expected
    bar = (x0 + 456 + 2, y0 + 6 + 148)       # the left end of the bar, filled first
    box = (x0 + 456 + 76, y0 + 6 + 75)       # inside the photo once it shows
    label1 = (x0 + 440, y0 + 30)             # a corner of the yellow band, clear of its text

    proc = start(photo, program=SLOW_PROGRAM, load_seconds=3)
    w = find_window(d, CAPTION)
    check("slow: window appears", w is not None)
    if w is None:
        proc.kill()
        return
    started = time.monotonic()
    shown, colour = wait_colour(d, *bar, HIGHLIGHT, timeout=2)
    check("slow: the bar shows in the picture box", shown, f"colour {colour}")
    before = screen_colour(d, *box)
    covering = cover(d, x0, y0, 617, 245)
    time.sleep(0.3)
    black = screen_colour(d, *label1) == (0, 0, 0)
    covering.unmap()
    d.sync()
    repainted, colour = wait_colour(d, *label1, (255, 255, 0), timeout=1)
    still_loading = wait_colour(d, *bar, HIGHLIGHT, timeout=0)[0] and time.monotonic() - started < 3
    check("slow: the window repaints after being covered and uncovered, during the load",
          black and repainted and still_loading, f"covered black {black}, colour {colour}, loading {still_loading}")
    click(d, x0 + 440, y0 + 30)        # Label1: brings the keyboard to the window, takes no focus
    key(d, "Escape")
    gone, colour = wait_colour(d, *bar, (239, 239, 239), timeout=1)
    check("slow: Escape takes the bar away", gone, f"colour {colour}")
    time.sleep(max(0.0, started + 4 - time.monotonic()))   # past the load's own end
    check("slow: after Escape the previous picture stays", screen_colour(d, *box) == before,
          f"{screen_colour(d, *box)} for {before}")
    check("slow: after Escape no error box", find_window(d, "Velmora", timeout=0.5) is None)
    close(d, w)
    check("slow: closing after Escape exits 0", wait_exit(proc) == 0)

    # Pieces of 6 s: the reader sits in a read that takes no notice of the stop, as on a dead share.
    proc = start(photo, program=SLOW_PROGRAM, load_seconds=600)
    w = find_window(d, CAPTION)
    if w is not None and wait_colour_away(d, *bar, (239, 239, 239), timeout=2):
        close(d, w)
        code = wait_exit(proc, timeout=2)
        check("slow: closing during a load exits 0 at once, not after the read", code == 0, f"exit code {code}")
    else:
        check("slow: window and bar for the long load", False)
        proc.kill()

    proc = start(photo, program=SLOW_PROGRAM, load_seconds=1)
    w = find_window(d, CAPTION)
    loaded, colour = wait_colour(d, *box, (0x20, 0x80, 0x40), timeout=10)
    check("slow: a slow load ends with the photo in the box", loaded, f"colour {colour}")
    check("slow: and without the bar", wait_colour(d, *bar, (239, 239, 239), timeout=1)[0])
    if w is not None:
        close(d, w)
    check("slow: closing after a slow load exits 0", wait_exit(proc) == 0)


def finish():
    failed = results.count(False)
    print(f"{len(results) - failed} passed, {failed} failed")
    sys.exit(1 if failed else 0)


d = display.Display()
screen = d.screen()
expected = ((screen.width_in_pixels - 617) // 2, (screen.height_in_pixels - 245) // 2)
photos = os.path.join(RUNTIME_DIR, "photos")
os.makedirs(photos, exist_ok=True)
if PHOTO_ONLY:
    photo_from_command_line_loads(d, photos)
    finish()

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
    sizes, opaque = icon_sizes(d, w)
    check("the window gets the program icon, both drawings, opaque",
          sorted(sizes or []) == [(93, 93), (186, 186)] and opaque, f"sizes {sizes}, opaque {opaque}")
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

# 3. Loading by typing a path into the dialog's name field and Return; the next click and keys
#    reach the window (no completion popup of the dialog outlives it).
for name in ("small.png", "small-copy.png", "smaller.png"):
    write_png(os.path.join(photos, name), 40, 30)
proc = start()
w = find_window(d, CAPTION)
check("window appears for the dialog", w is not None)
if w is not None:
    x0, y0 = expected
    click(d, x0 + 535, y0 + 229)       # Button2
    dialog = find_window(d, "Open existing file", timeout=10)
    check("file dialog appears", dialog is not None)
    type_text(os.path.join(photos, "small.png"))
    key(d, "Return")
    check("file dialog closes", wait_gone(d, "Open existing file"))
    time.sleep(0.5)
    check("no window of the dialog is left on screen", find_window(d, "Velmora", timeout=0.5) is None)
    click(d, x0 + 388, y0 + 20)        # Edit1: the first click selects its text
    type_text("x")
    click(d, x0 + 400, y0 + 143)       # Button1: "x" is not a number
    box = find_window(d, "Velmora", timeout=5)
    check("text typed after loading arrives (Calculate complains about it)", box is not None)
    if box is not None:
        key(d, "Return")
    close(d, w)
    code = wait_exit(proc)
    check("closing after loading exits 0", code == 0, f"exit code {code}")
else:
    proc.kill()

# 4. velmora FILE with a file that fails: the error box stands over the window; OK keeps the window.
bad = os.path.join(photos, "broken.png")
with open(bad, "wb") as f:
    f.write(b"not a png at all")
proc = start(bad)
w = find_window(d, CAPTION)
check("window appears for a file on the command line", w is not None)
box = find_window(d, "Velmora", timeout=10)
check("error box appears for a bad file", box is not None)
if w is not None and box is not None:
    owner = transient_for(d, box)
    check("error box stands over the window", owner is not None and owner.id == w.id,
          f"transient for {owner and hex(owner.id)}, window {hex(w.id)}")
    key(d, "Return")
    check("OK closes the error box", wait_gone(d, "Velmora", timeout=5))
    check("OK keeps the window", proc.poll() is None and find_window(d, CAPTION, timeout=2) is not None)
    close(d, w)
    code = wait_exit(proc)
    check("closing after a failed start-up load exits 0", code == 0, f"exit code {code}")
else:
    proc.kill()

# 5. velmora FILE with a good photo.
photo_from_command_line_loads(d, photos)

# 6. Loads that last.
if SLOW_PROGRAM:
    slow_load(d, photos)

finish()
