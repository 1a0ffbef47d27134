#!/usr/bin/env python3
"""Draws the Veloria application icon and writes it as PNG images and an ICO.

The drawing is a few shapes described by signed distances, so every size is
rendered directly (no scaling) with smooth edges, and the output depends only
on this file. Only the standard library is used.

  draw_icon.py ico <out.ico>                 six PNG images: 16, 24, 32, 48, 64, 256
  draw_icon.py png <size> <out.png>          one image
  draw_icon.py rgba <size> <out.rgba>        raw RGBA rows, for tests
  draw_icon.py check <size> <file.png> ...   fails when a file's pixels differ
                                             from what the drawing gives
"""
import math
import struct
import sys
import zlib

ICO_SIZES = (16, 24, 32, 48, 64, 256)


def _mix(a, b, t):
    return tuple(x + (y - x) * t for x, y in zip(a, b))


def _coverage(distance, pixel):
    # Distance in drawing units; one pixel is `pixel` units wide.
    return min(1.0, max(0.0, 0.5 - distance / pixel))


def _rounded_square(x, y, half, radius):
    qx, qy = abs(x) - half + radius, abs(y) - half + radius
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return outside + min(max(qx, qy), 0.0) - radius


def _segment(x, y, ax, ay, bx, by):
    px, py, dx, dy = x - ax, y - ay, bx - ax, by - ay
    t = max(0.0, min(1.0, (px * dx + py * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - dx * t, py - dy * t)


def _polyline(x, y, points):
    return min(_segment(x, y, *points[i], *points[i + 1]) for i in range(len(points) - 1))


# Drawing units: the icon spans -1..1 on both axes, y grows downwards.
BACKGROUND_TOP = (11, 22, 48)
BACKGROUND_BOTTOM = (34, 52, 104)
ACCENT = (0, 255, 204)
STAR = (255, 214, 102)
ASCENT = ((-0.66, 0.50), (-0.26, -0.02), (-0.02, 0.24), (0.30, -0.40), (0.66, 0.50))
GROUND = ((-0.66, 0.50), (0.66, 0.50))


def render(size):
    """Returns size * size RGBA pixels, rows top to bottom, as bytes."""
    pixel = 2.0 / size
    out = bytearray()
    for row in range(size):
        y = -1.0 + (row + 0.5) * pixel
        for col in range(size):
            x = -1.0 + (col + 0.5) * pixel
            base = _coverage(_rounded_square(x, y, 0.94, 0.26), pixel)
            colour = _mix(BACKGROUND_TOP, BACKGROUND_BOTTOM, (y + 1.0) / 2.0)
            stroke = max(0.085, pixel * 0.9)
            line = _coverage(min(_polyline(x, y, ASCENT), _polyline(x, y, GROUND)) - stroke, pixel)
            colour = _mix(colour, ACCENT, line)
            star = _coverage(math.hypot(x - 0.58, y + 0.60) - max(0.11, pixel), pixel)
            colour = _mix(colour, STAR, star)
            alpha = base
            out += bytes((round(colour[0]), round(colour[1]), round(colour[2]), round(alpha * 255)))
    return bytes(out)


def _chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def encode_png(size, rgba):
    stride = size * 4
    raw = b"".join(b"\x00" + rgba[r * stride:(r + 1) * stride] for r in range(size))
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + _chunk(b"IHDR", header) +
            _chunk(b"IDAT", zlib.compress(raw, 9)) + _chunk(b"IEND", b""))


def decode_png(data):
    """Decodes an 8-bit RGBA, non-interlaced PNG into (width, height, pixels)."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG file")
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    width, height, depth, colour_type, _, _, interlace = header
    if (depth, colour_type, interlace) != (8, 6, 0):
        raise ValueError("only 8-bit RGBA non-interlaced images are read")
    raw, stride, bpp = zlib.decompress(idat), width * 4, 4
    pixels, previous = bytearray(), bytearray(stride)
    for r in range(height):
        kind = raw[r * (stride + 1)]
        line = bytearray(raw[r * (stride + 1) + 1:(r + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - bpp] if i >= bpp else 0
            up, corner = previous[i], previous[i - bpp] if i >= bpp else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                pred = left if pa <= pb and pa <= pc else (up if pb <= pc else corner)
                line[i] = (line[i] + pred) & 0xFF
            elif kind != 0:
                raise ValueError("bad PNG filter type")
        pixels += line
        previous = line
    return width, height, bytes(pixels)


def encode_ico(images):
    """images: list of (size, png bytes). PNG-compressed entries, 32 bpp."""
    head = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries, blobs = b"", b""
    for size, png in images:
        dim = 0 if size >= 256 else size
        entries += struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(png), offset)
        offset += len(png)
        blobs += png
    return head + entries + blobs


def main(argv):
    if len(argv) == 3 and argv[1] == "ico":
        ico = encode_ico([(s, encode_png(s, render(s))) for s in ICO_SIZES])
        with open(argv[2], "wb") as f:
            f.write(ico)
        return 0
    if len(argv) == 4 and argv[1] == "png":
        size = int(argv[2])
        with open(argv[3], "wb") as f:
            f.write(encode_png(size, render(size)))
        return 0
    if len(argv) == 4 and argv[1] == "rgba":
        with open(argv[3], "wb") as f:
            f.write(render(int(argv[2])))
        return 0
    if len(argv) >= 4 and argv[1] == "check":
        size, expected, failed = int(argv[2]), None, False
        for path in argv[3:]:
            with open(path, "rb") as f:
                width, height, pixels = decode_png(f.read())
            expected = expected or render(size)
            if (width, height) != (size, size) or pixels != expected:
                print(f"{path}: differs from the drawing at {size}x{size}; "
                      f"regenerate it with: draw_icon.py png {size} {path}", file=sys.stderr)
                failed = True
        return 1 if failed else 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
