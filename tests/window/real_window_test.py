"""The built program in a real X server (run under xvfb-run): where the window appears, how
big it is, that closing it exits 0, the error box's OK and Cancel, loading through the file
dialog and from the command line. Every wait is bounded.
    real_window_test.py PROGRAM [--photo-only]
--photo-only: only that a photo named on the command line loads (no error box), as the package
test asks of the installed program and its photo module."""
import os
import sys
import tempfile
import time

from Xlib import X, display

from xwindow import (CAPTION, RUNTIME_DIR, check, click, close, find_window, finish, key,
                     start, type_text, wait_colour, wait_exit, wait_gone, write_png)

PROGRAM = sys.argv[1]
PHOTO_ONLY = sys.argv[2:] == ["--photo-only"]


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


def photo_from_command_line_loads(d, photos):
    """velmora FILE with a good photo: no error box follows, and the photo box shows the photo."""
    good = os.path.join(photos, "good.png")
    write_png(good, 300, 200)          # every pixel (0x20, 0x80, 0x40)
    proc = start(PROGRAM, good)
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


d = display.Display()
screen = d.screen()
expected = ((screen.width_in_pixels - 617) // 2, (screen.height_in_pixels - 245) // 2)
photos = os.path.join(RUNTIME_DIR, "photos")
os.makedirs(photos, exist_ok=True)
if PHOTO_ONLY:
    photo_from_command_line_loads(d, photos)
    finish()

# 1. Placement and size, then closing from the window manager's close request.
proc = start(PROGRAM)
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
proc = start(PROGRAM)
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
proc = start(PROGRAM)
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
#    A damaged XPM, which a reader could complain about line by line: none of it reaches standard error.
bad = os.path.join(photos, "damaged.xpm")
with open(bad, "w") as f:
    f.write('/* XPM */\nstatic char *x[] = {\n"4 4 2 1",\n"a c #ffffff",\n"b c #000000",\n"abab",\n"ab"\n};\n')
errors = tempfile.TemporaryFile(mode="w+")
proc = start(PROGRAM, bad, stderr=errors)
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
wait_exit(proc)
errors.seek(0)
said = errors.read()
check("nothing of a reader reaches standard error", said == "", repr(said))

# 5. velmora FILE with a good photo.
photo_from_command_line_loads(d, photos)

finish()
