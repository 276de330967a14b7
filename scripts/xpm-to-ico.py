#!/usr/bin/env python3
"""Turns the program icon (an XPM with "c #RRGGBB" and "c None" colours) into a Windows .ico.

    xpm-to-ico.py ICON.xpm OUT.ico

The .ico holds the image at its own size and, for the small icons of Explorer and the task bar,
at half size (each pixel the mean of four, transparent where most of the four are). Images are
32-bit BGRA bitmaps with their AND mask, as every Windows version reads them. The file is written
beside OUT.ico and renamed into place, so a failed run leaves no half icon behind.
"""
import os
import re
import struct
import sys


def read_xpm(path):
    with open(path, encoding="ascii") as f:
        strings = re.findall(r'"((?:[^"\\]|\\.)*)"', f.read())
    width, height, ncolors, cpp = (int(v) for v in strings[0].split()[:4])
    colours = {}
    for line in strings[1 : 1 + ncolors]:
        key, words = line[:cpp], line[cpp:].split()
        value = words[words.index("c") + 1]
        if value.lower() == "none":
            colours[key] = (0, 0, 0, 0)
        elif re.fullmatch(r"#[0-9A-Fa-f]{6}", value):
            colours[key] = (int(value[1:3], 16), int(value[3:5], 16), int(value[5:7], 16), 255)
        else:
            sys.exit(f"{path}: colour {value!r} is not #RRGGBB or None")
    rows = strings[1 + ncolors : 1 + ncolors + height]
    if len(rows) != height or any(len(r) != width * cpp for r in rows):
        sys.exit(f"{path}: the pixel rows do not match {width} x {height}")
    return width, height, [[colours[r[x * cpp : (x + 1) * cpp]] for x in range(width)] for r in rows]


def halve(width, height, pixels):
    out = []
    for y in range(0, height - 1, 2):
        row = []
        for x in range(0, width - 1, 2):
            four = [pixels[y][x], pixels[y][x + 1], pixels[y + 1][x], pixels[y + 1][x + 1]]
            seen = [p for p in four if p[3]]
            if len(seen) < 2:
                row.append((0, 0, 0, 0))
            else:
                row.append(tuple(sum(p[i] for p in seen) // len(seen) for i in range(3)) + (255,))
        out.append(row)
    return width // 2, height // 2, out


def bitmap(width, height, pixels):
    """A BITMAPINFOHEADER (height doubled for the mask), BGRA rows bottom up, then the AND mask."""
    header = struct.pack("<IiiHHIIiiII", 40, width, height * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    colour = b"".join(bytes((b, g, r, a)) for row in reversed(pixels) for (r, g, b, a) in row)
    mask_stride = ((width + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(pixels):
        bits = bytearray(mask_stride)
        for x, (_, _, _, a) in enumerate(row):
            if a == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    return header + colour + bytes(mask)


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: xpm-to-ico.py ICON.xpm OUT.ico")
    source, target = sys.argv[1:]
    image = read_xpm(source)
    images = [image, halve(*image)]
    blobs = [bitmap(*img) for img in images]
    data = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for (width, height, _), blob in zip(images, blobs):
        data += struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, 32, len(blob), offset)
        offset += len(blob)
    data += b"".join(blobs)
    partial = target + ".part"
    with open(partial, "wb") as f:
        f.write(data)
    os.replace(partial, target)


if __name__ == "__main__":
    main()
