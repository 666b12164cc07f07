#!/usr/bin/env python3
"""make_icon.py - writes vtalarm.ico, the program icon: a red and white
target ring with a dark centre on a transparent ground, as one 32 x 32 and
one 16 x 16 image of 16 colours. Run it from anywhere; it writes beside
itself. The icon is committed; run this only to change it."""
import os
import struct

# The 16-colour system palette (red, green, blue).
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128), (0, 128, 128),
    (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255),
    (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK, RED, WHITE = 0, 9, 15


def pixel(size, x, y):
    """Palette index of a pixel, or None where the icon is transparent."""
    c = (size - 1) / 2.0
    r = ((x - c) ** 2 + (y - c) ** 2) ** 0.5 / (size / 2.0)
    if r > 0.97:
        return None
    if r > 0.80:
        return RED
    if r > 0.60:
        return WHITE
    if r > 0.40:
        return RED
    if r > 0.20:
        return WHITE
    return BLACK


def image(size):
    xor_row = (size * 4 // 8 + 3) // 4 * 4
    and_row = (size // 8 + 3) // 4 * 4
    xor, mask = bytearray(), bytearray()
    for y in reversed(range(size)):  # bottom-up rows
        row = bytearray(xor_row)
        bits = bytearray(and_row)
        for x in range(size):
            p = pixel(size, x, y)
            if p is None:
                bits[x // 8] |= 0x80 >> (x % 8)
                p = BLACK
            row[x // 2] |= p << (4 if x % 2 == 0 else 0)
        xor += row
        mask += bits
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 4, 0, len(xor) + len(mask), 0, 0, 16, 0)
    palette = b''.join(struct.pack('<BBBB', b, g, r, 0) for (r, g, b) in PALETTE)
    return header + palette + bytes(xor) + bytes(mask)


def main():
    images = [(32, image(32)), (16, image(16))]
    offset = 6 + 16 * len(images)
    out = struct.pack('<HHH', 0, 1, len(images))
    for size, data in images:
        out += struct.pack('<BBBBHHII', size, size, 16, 0, 1, 4, len(data), offset)
        offset += len(data)
    out += b''.join(data for _, data in images)
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), 'vtalarm.ico'), 'wb') as f:
        f.write(out)


if __name__ == '__main__':
    main()
