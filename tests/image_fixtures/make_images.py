#!/usr/bin/env python3
"""Writes the small image files the decoder tests read (run once; the files
are kept in the repository). expected_images.hpp describes their pixels.
pattern.jpg is not made here: it was saved by gdk-pixbuf's JPEG writer at
quality 100 from a 16 x 8 image of one colour (200, 100, 50)."""
import struct
import zlib
from pathlib import Path

HERE = Path(__file__).resolve().parent


def png_chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))


def png(width, height, rows, colour_type=6):
    raw = b''.join(b'\0' + row for row in rows)
    return (b'\x89PNG\r\n\x1a\n'
            + png_chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, colour_type, 0, 0, 0))
            + png_chunk(b'IDAT', zlib.compress(raw))
            + png_chunk(b'IEND', b''))


def pattern_png():
    rows = [bytes(v for x in range(5) for v in (x * 50, y * 100, 200, 255 - x * 40)) for y in range(3)]
    return png(5, 3, rows)


def bomb_png():
    # Declares 65535 x 65535 RGBA (16 GiB decoded) in a few dozen bytes.
    ihdr = struct.pack('>IIBBBBB', 65535, 65535, 8, 6, 0, 0, 0)
    return (b'\x89PNG\r\n\x1a\n' + png_chunk(b'IHDR', ihdr)
            + png_chunk(b'IDAT', zlib.compress(b'\0' * 64)) + png_chunk(b'IEND', b''))


def pattern_bmp():
    width, height = 5, 3
    stride = (width * 3 + 3) & ~3
    pixels = b''
    for y in reversed(range(height)):  # bottom-up
        row = bytes(v for x in range(width) for v in (200, y * 100, x * 50))  # BGR
        pixels += row + b'\0' * (stride - len(row))
    info = struct.pack('<IiiHHIIiiII', 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    header = b'BM' + struct.pack('<IHHI', 14 + len(info) + len(pixels), 0, 0, 14 + len(info))
    return header + info + pixels


def ico_dib(size, colour):
    pixels = b''
    for y in reversed(range(size)):
        for x in range(size):
            r, g, b = colour(x, y)
            pixels += bytes((b, g, r, 255))
    mask = b'\0' * (((size + 31) // 32) * 4 * size)
    info = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 32, 0, len(pixels) + len(mask), 0, 0, 0, 0)
    return info + pixels + mask


def two_size_ico():
    # The smaller image first: a decoder must pick the largest, not the first.
    images = [ico_dib(4, lambda x, y: (255, 0, 0)), ico_dib(8, lambda x, y: (x * 30, y * 30, 90))]
    out = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in zip((4, 8), images):
        out += struct.pack('<BBBBHHII', size, size, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return out + b''.join(images)


def gif_lzw(indices):
    # Code size 3 for a 4-colour table; a clear code every two pixels keeps
    # the decoder's table (and so the code size) from growing.
    clear, end = 4, 5
    codes = []
    for i in range(0, len(indices), 2):
        codes += [clear] + indices[i:i + 2]
    codes.append(end)
    bits, count, out = 0, 0, bytearray()
    for code in codes:
        bits |= code << count
        count += 3
        while count >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            count -= 8
    if count:
        out.append(bits & 0xFF)
    blocks = b''.join(bytes([len(out[i:i + 255])]) + out[i:i + 255] for i in range(0, len(out), 255))
    return bytes([2]) + blocks + b'\0'


def two_frame_gif():
    palette = bytes((255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255))
    first = [0, 1, 2, 3, 3, 2, 1, 0]
    second = [3] * 8
    out = b'GIF89a' + struct.pack('<HHBBB', 4, 2, 0xF1, 0, 0) + palette
    for frame in (first, second):
        out += b'\x21\xF9\x04\x04\x0A\x00\x00\x00'  # keep the frame, 100 ms
        out += b'\x2C' + struct.pack('<HHHHB', 0, 0, 4, 2, 0) + gif_lzw(frame)
    return out + b'\x3B'


def main():
    pattern = pattern_png()
    files = {
        'pattern.png': pattern,
        'truncated.png': pattern[:len(pattern) // 2],
        'bomb.png': bomb_png(),
        'pattern.bmp': pattern_bmp(),
        'two_sizes.ico': two_size_ico(),
        'two_frames.gif': two_frame_gif(),
    }
    for name, data in files.items():
        (HERE / name).write_bytes(data)


if __name__ == '__main__':
    main()
