#!/usr/bin/env python3
"""Compares two folders of PNG pictures pixel by pixel (same relative paths).

Usage: compare-pngs.py BEFORE_DIR AFTER_DIR
Prints, for each picture that differs, how many pixels differ, the largest difference of one
channel and the box holding them; pictures found on one side only are listed. Exits 1 when any
picture differs. Reads the non-interlaced 8-bit PNGs cairo writes, without outside modules.
"""
import os
import struct
import sys
import zlib

CHANNELS = {0: 1, 2: 3, 4: 2, 6: 4}  # colour type -> samples per pixel


def read_png(path):
    with open(path, 'rb') as f:
        data = f.read()
    if data[:8] != b'\x89PNG\r\n\x1a\n':
        raise ValueError(f'{path}: not a PNG')
    pos, idat, header = 8, [], None
    while pos < len(data):
        length, kind = struct.unpack('>I4s', data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b'IHDR':
            header = struct.unpack('>IIBBBBB', body)
        elif kind == b'IDAT':
            idat.append(body)
        elif kind == b'IEND':
            break
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or interlace or colour not in CHANNELS:
        raise ValueError(f'{path}: only 8-bit non-interlaced PNGs are read')
    bpp = CHANNELS[colour]
    raw = zlib.decompress(b''.join(idat))
    stride = width * bpp
    rows, previous = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            left = line[i - bpp] if i >= bpp else 0
            up = previous[i]
            corner = previous[i - bpp] if i >= bpp else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + ((left + up) >> 1)) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        rows.append(bytes(line))
        previous = line
    return width, height, bpp, rows


def compare(before, after):
    with open(before, 'rb') as a, open(after, 'rb') as b:
        if a.read() == b.read():
            return None
    wb, hb, bb, rb = read_png(before)
    wa, ha, ba, ra = read_png(after)
    if (wb, hb, bb) != (wa, ha, ba):
        return f'size or format differs: {wb}x{hb}x{bb} / {wa}x{ha}x{ba}'
    count, largest, box = 0, 0, None
    for y in range(hb):
        if rb[y] == ra[y]:
            continue
        for x in range(wb):
            a, b = rb[y][x * bb:(x + 1) * bb], ra[y][x * bb:(x + 1) * bb]
            if a != b:
                count += 1
                largest = max(largest, max(abs(p - q) for p, q in zip(a, b)))
                box = (x, y, x, y) if box is None else (min(box[0], x), min(box[1], y), max(box[2], x), max(box[3], y))
    if count == 0:
        return None
    return f'{count} pixels differ (largest channel difference {largest}) within x {box[0]}-{box[2]}, y {box[1]}-{box[3]}'


def pictures(root):
    found = set()
    for folder, _, files in os.walk(root):
        for name in files:
            if name.lower().endswith('.png'):
                found.add(os.path.relpath(os.path.join(folder, name), root))
    return found


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    before, after = sys.argv[1], sys.argv[2]
    left, right = pictures(before), pictures(after)
    differing = 0
    for name in sorted(left & right):
        result = compare(os.path.join(before, name), os.path.join(after, name))
        if result:
            differing += 1
            print(f'{name}: {result}')
    for name in sorted(left - right):
        print(f'{name}: only in {before}')
    for name in sorted(right - left):
        print(f'{name}: only in {after}')
    print(f'{len(left & right)} pictures compared, {differing} differ')
    return 1 if differing else 0


if __name__ == '__main__':
    sys.exit(main())
