#!/usr/bin/env python3
"""Writes the factory demo concert, resources/projects/reserved/Demo Playlist.kplst, from the
factory bank (resources/presets): two songs of two presets each, as a saved concert holds them.

The archive has one top folder "Demo Playlist.kplst/" with the playlist folder "Playlist/" below
it: the playlist file "plugin.concert.xml" and, per song, a folder of preset copies
("<song>/<copy id>/User/<bank>/<preset>"). Entries are deflated at level 9 with fixed dates, so
the file only changes when the songs or the presets do. The build copies it into the bundle's
resources; the plug-in copies it into the per-user projects folder on first use. Run it after
changing the songs or the factory bank and commit the archive; --check fails while it is stale.
"""

import argparse
import io
import os
import sys
import zipfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BANK = os.path.join(ROOT, "resources", "presets", "Zeph V", "Factory")
TARGET = os.path.join(ROOT, "resources", "projects", "reserved", "Demo Playlist.kplst")
TOP = "Demo Playlist.kplst"
DATE = (2026, 1, 1, 12, 0, 0)

# (song, [(bank, preset, copy id)]): copy ids are fixed ten-digit hexadecimal folder names.
SONGS = [
    ("Demo Song 1", [("Essentials", "Classic Poly Pad", "d3e0000001"), ("Essentials", "Bright Pluck", "d3e0000002")]),
    ("Demo Song 2", [("Essentials", "Acid Line", "d3e0000003"), ("Essentials", "Warm Strings", "d3e0000004")]),
]


def escape(text):
    return (text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;").replace('"', "&quot;"))


def playlist_file():
    lines = ['<?xml version="1.0" encoding="utf-8"?>', "<rootnode>"]
    for song, presets in SONGS:
        lines.append('\t<playlist name="%s" notes="">' % escape(song))
        for bank, preset, copy in presets:
            lines.append('\t\t<preset name="%s" path="%s/User/%s/%s"/>' % (escape(preset), copy, escape(bank), escape(preset)))
        lines.append("\t</playlist>")
    lines.append("</rootnode>")
    return ("\n".join(lines) + "\n").encode("utf-8")


def build():
    buffer = io.BytesIO()
    folders = []
    files = []

    def folder(name):
        if name not in folders:
            folders.append(name)

    folder(TOP + "/")
    folder(TOP + "/Playlist/")
    files.append((TOP + "/Playlist/plugin.concert.xml", playlist_file()))
    for song, presets in SONGS:
        base = TOP + "/Playlist/" + song + "/"
        folder(base)
        for bank, preset, copy in presets:
            for part in (base + copy + "/", base + copy + "/User/", base + copy + "/User/" + bank + "/"):
                folder(part)
            with open(os.path.join(BANK, bank, preset), "rb") as source:
                files.append((base + copy + "/User/" + bank + "/" + preset, source.read()))
    with zipfile.ZipFile(buffer, "w") as archive:
        for name in folders:
            info = zipfile.ZipInfo(name, DATE)
            info.create_system = 3
            info.external_attr = (0o40755 << 16) | 0x10
            archive.writestr(info, b"", zipfile.ZIP_STORED)
        for name, data in files:
            info = zipfile.ZipInfo(name, DATE)
            info.create_system = 3
            info.external_attr = 0o100644 << 16
            archive.writestr(info, data, zipfile.ZIP_DEFLATED, 9)
    return buffer.getvalue()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--check", action="store_true", help="fail when the committed archive is stale")
    args = parser.parse_args()
    data = build()
    if args.check:
        try:
            with open(TARGET, "rb") as current:
                if current.read() == data:
                    return 0
        except OSError:
            pass
        print("%s is stale: run tools/make-demo-concert.py" % os.path.relpath(TARGET, ROOT), file=sys.stderr)
        return 1
    os.makedirs(os.path.dirname(TARGET), exist_ok=True)
    temporary = TARGET + ".writing"
    with open(temporary, "wb") as out:
        out.write(data)
    os.replace(temporary, TARGET)
    print("wrote %s (%d bytes)" % (os.path.relpath(TARGET, ROOT), len(data)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
