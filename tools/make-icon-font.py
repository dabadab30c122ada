#!/usr/bin/env python3
"""Writes the product's icon font (a TrueType file of private-use glyphs) from simple vector shapes.

No font tool is packaged for the build, so the tables are written directly: every glyph is a set of
straight-edged contours (circles as 48-gons) on a 1000-unit em, filled with the non-zero rule.
Usage: tools/make-icon-font.py OUT.ttf
"""
import math
import struct
import sys

EM = 1000
ASCENT = 800
DESCENT = -200


def rect(x0, y0, x1, y1):
    return [(x0, y0), (x0, y1), (x1, y1), (x1, y0)]  # clockwise: outer contour


def circle(cx, cy, r, clockwise=True, n=48):
    pts = [(round(cx + r * math.cos(2 * math.pi * i / n)), round(cy + r * math.sin(2 * math.pi * i / n)))
           for i in range(n)]
    return pts[::-1] if clockwise else pts


def rotated_bar(cx, cy, length, width, angle):
    c, s = math.cos(angle), math.sin(angle)
    hl, hw = length / 2, width / 2
    corners = [(-hl, -hw), (-hl, hw), (hl, hw), (hl, -hw)]
    pts = [(round(cx + x * c - y * s), round(cy + x * s + y * c)) for x, y in corners]
    return pts


def star(cx, cy, r_out, clockwise=True, ratio=0.42):
    """A five-pointed star, one point up: outer and inner corners alternate."""
    pts = []
    for i in range(10):
        r = r_out if i % 2 == 0 else r_out * ratio
        a = math.pi / 2 + math.pi * i / 5
        pts.append((round(cx + r * math.cos(a)), round(cy + r * math.sin(a))))
    return pts[::-1] if clockwise else pts


def ring(cx, cy, r_out, r_in):
    return [circle(cx, cy, r_out, True), circle(cx, cy, r_in, False)]


# Code point -> contours. Glyphs sit on the baseline, 100..700 high, 800 wide plus 100 side bearings.
GLYPHS = {
    0xE900: [rect(100, 0, 900, 800)],                                            # filled square
    0xE905: [rotated_bar(500, 400, 900, 130, math.pi / 4),                      # close: a cross
             rotated_bar(500, 400, 900, 130, -math.pi / 4)],
    0xE908: [[(150, 600), (850, 600), (500, 150)]],                             # drop-down triangle
    0xE90E: ring(500, 400, 400, 330) + [rect(450, 120, 550, 460),               # information
                                        circle(500, 580, 62, True)],
    0xE97D: [rect(440, 50, 560, 750), rect(150, 340, 850, 460)],                # plus
    0xF0D7: [[(200, 550), (800, 550), (500, 250)]],                             # caret down: open
    0xF0DA: [[(350, 700), (650, 400), (350, 100)]],                             # caret right: closed
    0xEA0A: [[(120, 420), (220, 520), (400, 320), (800, 720), (900, 620), (400, 120)]],  # check mark
    0xEA1A: [[(250, 50), (250, 750), (850, 400)]],                              # play
    0xEA3C: [star(500, 370, 430, True), star(500, 385, 270, False)],            # outline star
    0xEA3D: [star(500, 370, 430, True)],                                        # filled star
}
ADVANCE = 1000


def glyph_bytes(contours):
    if not contours:
        return b""
    xs = [p[0] for c in contours for p in c]
    ys = [p[1] for c in contours for p in c]
    out = struct.pack(">hhhhh", len(contours), min(xs), min(ys), max(xs), max(ys))
    end = -1
    for c in contours:
        end += len(c)
        out += struct.pack(">H", end)
    out += struct.pack(">H", 0)  # no instructions
    points = [p for c in contours for p in c]
    out += bytes([1] * len(points))  # on-curve, 16-bit deltas
    px = py = 0
    for x, _ in points:
        out += struct.pack(">h", x - px)
        px = x
    for _, y in points:
        out += struct.pack(">h", y - py)
        py = y
    if len(out) % 4:
        out += b"\0" * (4 - len(out) % 4)
    return out


def checksum(data):
    data += b"\0" * (-len(data) % 4)
    return sum(struct.unpack(">%dI" % (len(data) // 4), data)) & 0xFFFFFFFF


def build():
    codes = sorted(GLYPHS)
    glyphs = [[], []] + [GLYPHS[c] for c in codes]  # .notdef, space, icons
    cmap_codes = [0x20] + codes
    glyf = b""
    loca = []
    for g in glyphs:
        loca.append(len(glyf))
        glyf += glyph_bytes(g)
    loca.append(len(glyf))
    num = len(glyphs)
    max_points = max((sum(len(c) for c in g) for g in glyphs), default=0)
    max_contours = max((len(g) for g in glyphs), default=0)

    head = struct.pack(">IIIIHHqqhhhhHHhhh", 0x00010000, 0x00010000, 0, 0x5F0F3CF5, 0x000B, EM, 0, 0,
                       0, DESCENT, EM, ASCENT, 0, 8, 2, 1, 0)
    hhea = struct.pack(">IhhhHhhhhhhhhhhhH", 0x00010000, ASCENT, DESCENT, 0, ADVANCE, 0, 0, ADVANCE, 1, 0, 0,
                       0, 0, 0, 0, 0, num)
    maxp = struct.pack(">IHHHHHHHHHHHHHH", 0x00010000, num, max_points, max_contours, 0, 0, 2, 0, 0, 0, 0, 0,
                       0, 0, 0)
    hmtx = b"".join(struct.pack(">Hh", ADVANCE if i else 500, 0) for i in range(num))
    os2 = struct.pack(">HhHHHhhhhhhhhhhhh", 4, ADVANCE, 400, 5, 0, 650, 700, 0, 140, 650, 700, 0, 480, 50,
                      259, 0, 0)
    os2 += b"\0" * 10  # panose
    os2 += struct.pack(">IIII", 1, 0, 0x10000000, 0)  # unicode ranges: basic latin, private use
    os2 += b"KSTV"
    os2 += struct.pack(">HHHhhhHH", 0x40, 0x20, 0xEA3D, ASCENT, DESCENT, 0, ASCENT, -DESCENT)
    os2 += struct.pack(">II", 1, 0)
    os2 += struct.pack(">hhHHH", 500, 700, 0, 0x20, 0)

    # cmap: format 4, one segment per code, then the closing 0xFFFF segment.
    segs = [(c, c, (gid + 1 - c) & 0xFFFF) for gid, c in enumerate(cmap_codes)] + [(0xFFFF, 0xFFFF, 1)]
    n = len(segs)
    search = 2 ** int(math.log2(n)) * 2
    sub = struct.pack(">HHHHHH", 4, 0, 0, n * 2, search, int(math.log2(search // 2)))
    sub += struct.pack(">H", n * 2 - search)
    sub += b"".join(struct.pack(">H", e) for _, e, _ in segs) + b"\0\0"
    sub += b"".join(struct.pack(">H", s) for s, _, _ in segs)
    sub += b"".join(struct.pack(">H", d) for _, _, d in segs)
    sub += b"\0\0" * n
    sub = sub[:2] + struct.pack(">H", len(sub)) + sub[4:]
    cmap = struct.pack(">HHHHI", 0, 1, 3, 1, 12) + sub

    names = {1: "Kestova", 2: "Regular", 3: "Kestova icons", 4: "Kestova", 5: "Version 1.0", 6: "Kestova"}
    records = b""
    strings = b""
    for nid, text in names.items():
        raw = text.encode("utf-16-be")
        records += struct.pack(">HHHHHH", 3, 1, 0x409, nid, len(raw), len(strings))
        strings += raw
    name = struct.pack(">HHH", 0, len(names), 6 + len(records)) + records + strings
    post = struct.pack(">IIhhIIIII", 0x00030000, 0, -100, 50, 0, 0, 0, 0, 0)
    loca_bytes = b"".join(struct.pack(">I", o) for o in loca)

    tables = {b"OS/2": os2, b"cmap": cmap, b"glyf": glyf, b"head": head, b"hhea": hhea, b"hmtx": hmtx,
              b"loca": loca_bytes, b"maxp": maxp, b"name": name, b"post": post}
    tags = sorted(tables)
    count = len(tags)
    p2 = 2 ** int(math.log2(count))
    header = struct.pack(">IHHHH", 0x00010000, count, p2 * 16, int(math.log2(p2)), count * 16 - p2 * 16)
    offset = 12 + 16 * count
    directory = b""
    body = b""
    head_offset = 0
    for tag in tags:
        data = tables[tag]
        if tag == b"head":
            head_offset = offset
        directory += struct.pack(">4sIII", tag, checksum(data), offset, len(data))
        padded = data + b"\0" * (-len(data) % 4)
        body += padded
        offset += len(padded)
    font = bytearray(header + directory + body)
    adjust = (0xB1B0AFBA - checksum(bytes(font))) & 0xFFFFFFFF
    struct.pack_into(">I", font, head_offset + 8, adjust)
    return bytes(font)


if __name__ == "__main__":
    with open(sys.argv[1], "wb") as f:
        f.write(build())
