#!/usr/bin/env python3
"""Draws lap_qz's bitmaps and its icon and writes them next to lap_qz.rc.

Every picture is drawn here from a few shapes, pixel by pixel, in the size its control takes on
the lock screen (the template's dialog units at base units 6 x 13). Run it again after changing a
drawing and commit the files it writes:

    python3 lap_qz/art/make_art.py
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.dirname(HERE)

WHITE = (255, 255, 255)
BLACK = (0, 0, 0)
GREY = (128, 128, 128)
LIGHT = (200, 200, 200)
STEEL = (70, 90, 120)
GOLD = (214, 160, 32)
DARK_GOLD = (150, 105, 10)
BLUE = (20, 90, 200)
RED = (200, 30, 30)
NAVY = (16, 40, 96)


class Canvas:
    def __init__(self, width, height, fill=WHITE):
        self.width = width
        self.height = height
        self.pixels = [[fill] * width for _ in range(height)]
        self.opaque = [[True] * width for _ in range(height)]

    def put(self, x, y, colour):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.pixels[y][x] = colour
            self.opaque[y][x] = True

    def rect(self, x0, y0, x1, y1, colour):
        """Fills x0..x1, y0..y1 inclusive."""
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.put(x, y, colour)

    def frame(self, x0, y0, x1, y1, colour):
        for x in range(x0, x1 + 1):
            self.put(x, y0, colour)
            self.put(x, y1, colour)
        for y in range(y0, y1 + 1):
            self.put(x0, y, colour)
            self.put(x1, y, colour)

    def disc(self, cx, cy, r, colour):
        for y in range(self.height):
            for x in range(self.width):
                if (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= r * r:
                    self.put(x, y, colour)

    def ring(self, cx, cy, r_out, r_in, colour, top_only=False):
        for y in range(self.height):
            for x in range(self.width):
                d = (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2
                if r_in * r_in <= d <= r_out * r_out and (not top_only or y + 0.5 <= cy):
                    self.put(x, y, colour)

    def clear(self):
        self.opaque = [[False] * self.width for _ in range(self.height)]


def bmp(canvas):
    """A BMP file (bottom-up rows padded to four bytes): 24-bit, or 32-bit with an alpha channel
    when part of the picture is see-through, so that it stands on whatever colour the screen
    behind it has (the lock screen takes the lost-and-found colour)."""
    alpha = not all(all(row) for row in canvas.opaque)
    depth = 32 if alpha else 24
    row_bytes = (canvas.width * depth // 8 + 3) & ~3
    image = bytearray()
    for y in reversed(range(canvas.height)):
        row = bytearray()
        for x, (r, g, b) in enumerate(canvas.pixels[y]):
            row += bytes((b, g, r))
            if alpha:
                row += bytes((255 if canvas.opaque[y][x] else 0,))
        row += bytes(row_bytes - len(row))
        image += row
    header = struct.pack("<IiiHHIIiiII", 40, canvas.width, canvas.height, 1, depth, 0, len(image),
                         2835, 2835, 0, 0)
    file_header = struct.pack("<2sIHHI", b"BM", 14 + len(header) + len(image), 0, 0,
                              14 + len(header))
    return file_header + header + image


def icon_image(canvas):
    """One icon image: 32-bit colour (alpha from the mask) and the AND mask."""
    colour = bytearray()
    for y in reversed(range(canvas.height)):
        for x in range(canvas.width):
            r, g, b = canvas.pixels[y][x]
            colour += bytes((b, g, r, 255 if canvas.opaque[y][x] else 0))
    mask_row = ((canvas.width + 31) // 32) * 4
    mask = bytearray()
    for y in reversed(range(canvas.height)):
        row = bytearray(mask_row)
        for x in range(canvas.width):
            if not canvas.opaque[y][x]:
                row[x // 8] |= 0x80 >> (x % 8)
        mask += row
    header = struct.pack("<IiiHHIIiiII", 40, canvas.width, canvas.height * 2, 1, 32, 0,
                         len(colour) + len(mask), 0, 0, 0, 0)
    return header + colour + mask


def ico(canvases):
    images = [icon_image(c) for c in canvases]
    out = bytearray(struct.pack("<HHH", 0, 1, len(images)))
    offset = 6 + 16 * len(images)
    for c, data in zip(canvases, images):
        out += struct.pack("<BBBBHHII", c.width % 256, c.height % 256, 0, 0, 1, 32, len(data),
                           offset)
        offset += len(data)
    for data in images:
        out += data
    return bytes(out)


def padlock(closed):
    """17 x 15: a gold body with a keyhole under a steel shackle, shut or swung open."""
    c = Canvas(17, 15)
    c.clear()
    if closed:
        c.ring(8.5, 6.5, 5.5, 3.5, STEEL, top_only=True)
        c.rect(3, 6, 4, 7, STEEL)
        c.rect(12, 6, 13, 7, STEEL)
    else:
        # The shackle lifted and turned aside: only its left leg still reaches the body.
        c.ring(6.5, 4.5, 5.0, 3.0, STEEL, top_only=True)
        c.rect(2, 4, 3, 7, STEEL)
        c.rect(10, 4, 11, 5, STEEL)
    c.rect(2, 7, 14, 14, GOLD)
    c.frame(2, 7, 14, 14, DARK_GOLD)
    c.rect(8, 9, 8, 12, BLACK)
    c.put(7, 9, BLACK)
    c.put(9, 9, BLACK)
    return c


def rule():
    """146 x 1: the line the password is typed on."""
    c = Canvas(146, 1, GREY)
    return c


def info(pressed):
    """8 x 12: a small "i"; pressed, it stands white on blue."""
    background, ink = (BLUE, WHITE) if pressed else (WHITE, BLUE)
    c = Canvas(8, 12, background)
    if not pressed:
        c.clear()
    c.rect(3, 1, 4, 2, ink)
    c.rect(2, 4, 4, 4, ink)
    c.rect(3, 5, 4, 9, ink)
    c.rect(2, 10, 5, 10, ink)
    return c


def attempts():
    """19 x 20: a red badge with an exclamation mark over a padlock's base."""
    c = Canvas(19, 20)
    c.clear()
    c.disc(9.5, 9.5, 8.5, RED)
    c.ring(9.5, 9.5, 8.5, 7.5, (140, 10, 10))
    c.rect(8, 4, 10, 11, WHITE)
    c.rect(8, 13, 10, 15, WHITE)
    return c


def product(size):
    """The product icon: a navy shield bearing a gold keyhole, on a transparent ground."""
    c = Canvas(size, size, WHITE)
    c.clear()
    s = size / 32.0
    for y in range(size):
        for x in range(size):
            u, v = (x + 0.5) / s, (y + 0.5) / s
            # The shield: straight sides down to the middle, then curving to a point.
            if 4 <= u <= 28 and 3 <= v <= 16:
                inside = True
            elif v > 16:
                half = 12 * max(0.0, 1 - ((v - 16) / 14.0) ** 1.6)
                inside = abs(u - 16) <= half
            else:
                inside = False
            if inside:
                c.put(x, y, NAVY)
    for y in range(size):
        for x in range(size):
            u, v = (x + 0.5) / s, (y + 0.5) / s
            if (u - 16) ** 2 + (v - 12) ** 2 <= 16 or (abs(u - 16) <= 2 + (v - 13) * 0.25 and
                                                         13 <= v <= 22):
                c.put(x, y, GOLD)
    return c


def write(name, data):
    path = os.path.join(OUT, name)
    with open(path, "wb") as f:
        f.write(data)
    print(f"{name}: {len(data)} bytes")


def main():
    write("padlock_open.bmp", bmp(padlock(closed=False)))
    write("padlock_closed.bmp", bmp(padlock(closed=True)))
    write("rule.bmp", bmp(rule()))
    write("info.bmp", bmp(info(pressed=False)))
    write("info_pressed.bmp", bmp(info(pressed=True)))
    write("attempts.bmp", bmp(attempts()))
    write("product.ico", ico([product(32), product(16)]))


if __name__ == "__main__":
    main()
