#!/usr/bin/env python3
"""Converts the window's PNG pictures (cartloom/app/pictures) into the .ico files the Windows
window's resources hold (cartloom/win32/pictures), with Python's standard library alone.

Each icon is written as Windows XP reads it: 32-bit BGRA bitmaps with an AND mask (not PNG
inside the .ico, which XP cannot show). Every button picture also gets its greyed form
(NAME_grey.ico), drawn the way a disabled picture button shows it. The program's own icon is
scaled down to 48, 32 and 16 pixels.

Usage: scripts/png-to-ico.py   (run again after a picture changes, and commit the result)
"""
import pathlib
import struct
import zlib

ROOT = pathlib.Path(__file__).resolve().parent.parent
SOURCE = ROOT / "cartloom/app/pictures"
TARGET = ROOT / "cartloom/win32/pictures"
BUTTONS = ["write", "info", "erase", "savedata", "restoredata", "backup", "verify", "stop", "exit"]
LEDS = ["led_red", "led_redx", "led_grn", "led_grnx"]


def read_png(path):
    """(width, height, rows of (r, g, b, a) tuples) of an 8-bit RGBA, non-interlaced PNG."""
    data = path.read_bytes()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path
    pos, idat, width, height = 8, b"", 0, 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            assert (depth, colour, interlace) == (8, 6, 0), f"{path}: not 8-bit RGBA"
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * 4
    rows, prev = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - 4] if i >= 4 else 0
            up = prev[i]
            upleft = prev[i - 4] if i >= 4 else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - upleft
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - upleft)
                pred = left if pa <= pb and pa <= pc else (up if pb <= pc else upleft)
                line[i] = (line[i] + pred) & 0xFF
        rows.append([tuple(line[x * 4:x * 4 + 4]) for x in range(width)])
        prev = line
    return width, height, rows


def scale(rows, size):
    """Box-filtered down to size x size, weighting colour by alpha."""
    n = len(rows) // size
    out = []
    for y in range(size):
        line = []
        for x in range(size):
            r = g = b = a = 0
            for yy in range(y * n, (y + 1) * n):
                for xx in range(x * n, (x + 1) * n):
                    pr, pg, pb, pa = rows[yy][xx]
                    r, g, b, a = r + pr * pa, g + pg * pa, b + pb * pa, a + pa
            line.append((r // a, g // a, b // a, a // (n * n)) if a else (0, 0, 0, 0))
        out.append(line)
    return out


def greyed(rows):
    """A disabled picture: the shape in light greys, its contrast kept, its colour gone."""
    out = []
    for line in rows:
        new = []
        for r, g, b, a in line:
            lum = (r * 30 + g * 59 + b * 11) // 100
            v = 128 + lum // 2
            new.append((v, v, v, a * 3 // 4))
        out.append(new)
    return out


def icon_image(rows):
    size = len(rows)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    xor = b"".join(bytes((b, g, r, a)) for line in reversed(rows) for r, g, b, a in line)
    mask_stride = ((size + 31) // 32) * 4
    mask = b""
    for line in reversed(rows):
        bits = bytearray(mask_stride)
        for x, (_, _, _, a) in enumerate(line):
            if a < 128:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bytes(bits)
    return header + xor + mask


def write_ico(path, images):
    blobs = [icon_image(rows) for rows in images]
    out = struct.pack("<HHH", 0, 1, len(blobs))
    offset = 6 + 16 * len(blobs)
    for rows, blob in zip(images, blobs):
        size = len(rows) % 256
        out += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(blob), offset)
        offset += len(blob)
    path.write_bytes(out + b"".join(blobs))


def main():
    TARGET.mkdir(parents=True, exist_ok=True)
    for name in BUTTONS:
        _, _, rows = read_png(SOURCE / f"{name}.png")
        write_ico(TARGET / f"{name}.ico", [rows])
        write_ico(TARGET / f"{name}_grey.ico", [greyed(rows)])
    for name in LEDS:
        _, _, rows = read_png(SOURCE / f"{name}.png")
        write_ico(TARGET / f"{name}.ico", [rows])
    _, _, rows = read_png(SOURCE / "cartloom.png")
    write_ico(TARGET / "cartloom.ico", [scale(rows, s) for s in (48, 32, 16)])


if __name__ == "__main__":
    main()
