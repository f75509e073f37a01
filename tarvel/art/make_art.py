#!/usr/bin/env python3
"""Draws tarvel's bitmaps and its icon and writes them next to tarvel.rc.

Every picture is drawn here from a few shapes, pixel by pixel, in the size its control takes on
its page (the template's dialog units at base units 6 x 13: 1 unit across is 1.5 pixels). An
underline is as wide as the edit field above it. The canvas and the BMP and ICO writers are the
plugin's (lap_qz/art/make_art.py), so that both deliverables' pictures are made the same way. Run
it again after changing a drawing and commit the files it writes:

    python3 tarvel/art/make_art.py
"""
import os
import runpy
import types

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.dirname(HERE)


def _load_plugin_art():
    # The plugin's script, run as a library: its drawing entry point stays unused.
    path = os.path.join(OUT, os.pardir, "lap_qz", "art", "make_art.py")
    return types.SimpleNamespace(**runpy.run_path(path))


art = _load_plugin_art()
Canvas, bmp, ico = art.Canvas, art.bmp, art.ico
WHITE, GREY, LIGHT, NAVY = art.WHITE, art.GREY, art.LIGHT, art.NAVY
DARK = (90, 90, 90)
SKY = (120, 160, 220)
RED = (210, 40, 40)
AMBER = (235, 165, 0)
GREEN = (40, 165, 60)

# Underlines, by the width in dialog units of the edit field each one lies under.
UNDERLINES = {
    "underline.bmp": 152,                 # full-width fields (passwords, owner identification)
    "underline_labelled.bmp": 114,        # fields with a label beside them
    "underline_emergency.bmp": 30,        # the emergency number, three digits
    "underline_lf_emergency.bmp": 40,     # the lost-and-found emergency number, four digits
    "underline_owner_number.bmp": 100,    # a typed owner number
    "underline_time.bmp": 16,             # hour and minute
}


def pixels_across(units):
    return (units * 6 + 2) // 4


def underline(units):
    """A one-pixel grey line as wide as its field."""
    return Canvas(pixels_across(units), 1, GREY)


def separator():
    """228 x 2: the line under a page heading, dark over light blue."""
    c = Canvas(228, 2, SKY)
    c.rect(0, 0, 227, 0, NAVY)
    return c


STRENGTH_COLOURS = {0: None, 1: RED, 2: AMBER, 3: GREEN}


def strength(level, framed):
    """60 x 9: a meter of three segments, the first `level` of them lit in the level's colour.

    The set-password page shows the segments apart; the reconfirm page shows them inside a
    navy frame, so that the two pages' meters can be told apart."""
    colour = STRENGTH_COLOURS[level]
    c = Canvas(60, 9, WHITE)
    if framed:
        c.frame(0, 0, 59, 8, NAVY)
        for segment, (x0, x1) in enumerate(((1, 19), (21, 38), (40, 58))):
            c.rect(x0, 1, x1, 7, colour if segment < level else LIGHT)
    else:
        for segment in range(3):
            x0 = segment * 21
            c.rect(x0, 0, x0 + 17, 8, colour if segment < level else LIGHT)
            c.frame(x0, 0, x0 + 17, 8, DARK)
    return c


def product_picture():
    """64 x 64: the product's shield and keyhole (the plugin's icon drawing) on white."""
    return art.product(64)


def write(name, data):
    path = os.path.join(OUT, name)
    with open(path, "wb") as f:
        f.write(data)
    print(f"{name}: {len(data)} bytes")


def main():
    for name, units in UNDERLINES.items():
        write(name, bmp(underline(units)))
    write("separator.bmp", bmp(separator()))
    for level, word in ((0, "none"), (1, "weak"), (2, "medium"), (3, "strong")):
        write(f"strength_{word}.bmp", bmp(strength(level, framed=False)))
        if level:
            write(f"reconfirm_{word}.bmp", bmp(strength(level, framed=True)))
    write("product.bmp", bmp(product_picture()))
    write("product.ico", ico([art.product(32), art.product(16)]))


if __name__ == "__main__":
    main()
