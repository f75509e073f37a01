#!/usr/bin/env python3
"""Draws start_probe.ico: 32 x 32 pixels, 32 bits each, a green rounded square with a white
triangle, so that a test can tell the icon was decoded (white in the middle, a clear corner)."""
import pathlib
import struct

SIZE = 32
GREEN = (0x3C, 0x9A, 0x2E, 0xFF)  # blue, green, red, alpha as the image stores them
WHITE = (0xFF, 0xFF, 0xFF, 0xFF)
CLEAR = (0, 0, 0, 0)


def pixel(x, y):
    corner = x in (2, 29) and y in (2, 29)
    if not (2 <= x <= 29 and 2 <= y <= 29) or corner:
        return CLEAR
    half = (23 - x) * 8 // 12
    if 11 <= x <= 23 and half > 0 and 16 - half <= y <= 16 + half:
        return WHITE
    return GREEN


def icon():
    rows = range(SIZE - 1, -1, -1)  # bottom up
    colour = b''.join(bytes(pixel(x, y)) for y in rows for x in range(SIZE))
    mask = b''.join(struct.pack('>I', sum(1 << (31 - x) for x in range(SIZE) if pixel(x, y) == CLEAR))
                    for y in rows)
    header = struct.pack('<IiiHHIIiiII', 40, SIZE, SIZE * 2, 1, 32, 0, len(colour) + len(mask),
                         0, 0, 0, 0)
    image = header + colour + mask
    directory = struct.pack('<HHH', 0, 1, 1) + struct.pack('<BBBBHHII', SIZE, SIZE, 0, 0, 1, 32,
                                                           len(image), 6 + 16)
    return directory + image


if __name__ == '__main__':
    pathlib.Path(__file__).with_name('start_probe.ico').write_bytes(icon())
