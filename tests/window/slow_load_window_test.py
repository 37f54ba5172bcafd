"""Loads that last, in a real X server (run under xvfb-run), with the program built so that every
photo arrives over VELMORA_TEST_LOAD_SECONDS (tests/window/slow_velmora.cpp): the window repaints
during a load after being covered and uncovered and shows the bar; Escape stops the load and
changes nothing; closing the window during a load ends the program at once, not after the read;
a slow load ends with the photo. Every wait is bounded.
    slow_load_window_test.py SLOW_PROGRAM"""
import os
import sys
import time

from Xlib import display

from xwindow import (CAPTION, RUNTIME_DIR, check, click, close, cover, find_window, finish, key,
                     screen_colour, start, wait_colour, wait_colour_away, wait_exit, write_png)

PROGRAM = sys.argv[1]
HIGHLIGHT = (48, 140, 198)   # the bar's fill, the style's highlight colour
FACE = (239, 239, 239)       # the window's face, under the bar's place when there is none
PHOTO = (0x20, 0x80, 0x40)   # every pixel of the photo written below

d = display.Display()
screen = d.screen()
x0, y0 = (screen.width_in_pixels - 617) // 2, (screen.height_in_pixels - 245) // 2
BAR = (x0 + 456 + 2, y0 + 6 + 148)       # the left end of the bar, filled first
BOX = (x0 + 456 + 76, y0 + 6 + 75)       # inside the photo once it shows
LABEL1 = (x0 + 440, y0 + 30)             # a corner of the yellow band, clear of its text
photo = os.path.join(RUNTIME_DIR, "slow.png")
write_png(photo, 300, 200)


def repaints_and_stops_on_escape():
    proc = start(PROGRAM, photo, load_seconds=3)
    w = find_window(d, CAPTION)
    check("window appears", w is not None)
    if w is None:
        proc.kill()
        return
    started = time.monotonic()
    shown, colour = wait_colour(d, *BAR, HIGHLIGHT, timeout=2)
    check("the bar shows in the picture box", shown, f"colour {colour}")
    before = screen_colour(d, *BOX)
    covering = cover(d, x0, y0, 617, 245)
    time.sleep(0.3)
    black = screen_colour(d, *LABEL1) == (0, 0, 0)
    covering.unmap()
    d.sync()
    repainted, colour = wait_colour(d, *LABEL1, (255, 255, 0), timeout=1)
    loading = wait_colour(d, *BAR, HIGHLIGHT, timeout=0)[0] and time.monotonic() - started < 3
    check("the window repaints after being covered and uncovered, during the load",
          black and repainted and loading, f"covered black {black}, colour {colour}, loading {loading}")
    click(d, *LABEL1)                  # brings the keyboard to the window; a label takes no focus
    key(d, "Escape")
    gone, colour = wait_colour(d, *BAR, FACE, timeout=1)
    check("Escape takes the bar away", gone, f"colour {colour}")
    time.sleep(max(0.0, started + 4 - time.monotonic()))   # past the load's own end
    check("after Escape the previous picture stays", screen_colour(d, *BOX) == before,
          f"{screen_colour(d, *BOX)} for {before}")
    check("after Escape no error box", find_window(d, "Velmora", timeout=0.5) is None)
    close(d, w)
    check("closing after Escape exits 0", wait_exit(proc) == 0)


def closing_does_not_wait_for_the_read():
    # Pieces of 6 s: the reader sits in a read that takes no notice of the stop, as on a dead share.
    proc = start(PROGRAM, photo, load_seconds=600)
    w = find_window(d, CAPTION)
    if w is None or not wait_colour_away(d, *BAR, FACE, timeout=2):
        check("window and bar for the long load", False)
        proc.kill()
        return
    close(d, w)
    code = wait_exit(proc, timeout=2)
    check("closing during a load exits 0 at once, not after the read", code == 0, f"exit code {code}")


def slow_load_completes():
    proc = start(PROGRAM, photo, load_seconds=1)
    w = find_window(d, CAPTION)
    loaded, colour = wait_colour(d, *BOX, PHOTO, timeout=10)
    check("a slow load ends with the photo in the box", loaded, f"colour {colour}")
    check("and without the bar", wait_colour(d, *BAR, FACE, timeout=1)[0])
    if w is not None:
        close(d, w)
    check("closing after a slow load exits 0", wait_exit(proc) == 0)


repaints_and_stops_on_escape()
closing_does_not_wait_for_the_read()
slow_load_completes()
finish()
