#!/usr/bin/env python3
"""Writes the factory section presets (an effect slot's settings, a function's shape) into
resources/sections, from the tables below, in the format the editor's section preset menus read.

A preset names parameters of the first instance by their name without the instance prefix
("Delay_Feedback" for FX1_Delay_Feedback) and gives display values: an item's text, or a number
in the parameter's display units (linear and exponential mappings). What a preset leaves out goes
back to its default when it is loaded. The positions in the file are those of the section's
parameter list, which tools/make-gui.py writes into the screen's GUI XML; both take it from the
description (resources/zeph_vst3.xml), so the two stay in step. The build copies the folder into
the bundle's Contents/preset/Local. Run it after changing the tables or the description and
commit resources/sections; --check fails while the files are stale.
"""

import argparse
import importlib
import math
import os
import sys
import types
import xml.etree.ElementTree as ET

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def load_make_gui():
    """The screen generator's description reader and the parameter lists its section panels write
    (tools/makegui/)."""
    sys.path.insert(0, os.path.join(ROOT, "tools"))
    skin = importlib.import_module("makegui.skin")
    sections = importlib.import_module("makegui.sections")
    return types.SimpleNamespace(Description=skin.Description, effect_preset_params=sections.effect_preset_params,
                                 function_shape_params=sections.function_shape_params)


# ---- Effects: a few per kind --------------------------------------------------------------------

EFFECTS = [
    ("Default", {}),
    ("Plate Small Room", {"ModuleType": "Plate Reverb", "Dattorro_Decay": 0.35, "Dattorro_Damping": 60,
                          "Dattorro_E_Size": 0.6, "Dry_Wet": 100}),
    ("Plate Long Hall", {"ModuleType": "Plate Reverb", "Dattorro_Decay": 0.85, "Dattorro_Damping": 30,
                         "Dattorro_E_Size": 1.6, "Dattorro_Predelay": 0.03}),
    ("Delay Quarter Echo", {"ModuleType": "Delay", "Delay_MidiSync": "On", "Delay_DelayTimeSynced": "1/4",
                            "Delay_Feedback": 40, "Delay_Wet": 30}),
    ("Delay Ping-Pong Eighths", {"ModuleType": "Delay", "Delay_MidiSync": "On", "Delay_DelayTimeSynced": "1/8",
                                 "Delay_Feedback": 55, "Delay_Wet": 35, "Delay_StereoMode": "On"}),
    ("Delay Slapback", {"ModuleType": "Delay", "Delay_DelayTimeMs": 90, "Delay_Feedback": 10, "Delay_Wet": 30}),
    ("Chorus Gentle", {"ModuleType": "Chorus", "Chorus_DryWet": 40, "Chorus_Depth": 1.5, "Chorus_Freq": 0.4}),
    ("Chorus Wide", {"ModuleType": "Chorus", "Chorus_DryWet": 60, "Chorus_Depth": 4, "Chorus_Freq": 0.8,
                     "Chorus_Voices": "3"}),
    ("Flanger Slow Sweep", {"ModuleType": "Flanger", "Flanger_Chorus_Freq": 0.1, "Flanger_DepthFlanger": 4}),
    ("Flanger Jet", {"ModuleType": "Flanger", "Flanger_Chorus_Freq": 0.5, "Flanger_DepthFlanger": 6,
                     "Flanger_Chorus_DryWet": 0.7}),
    ("Phaser Classic", {"ModuleType": "Phaser", "Phaser_NPoles": "4", "Phaser_LFO_RateUnSynced": 0.4}),
    ("Phaser Deep", {"ModuleType": "Phaser", "Phaser_NPoles": "8", "Phaser_Freq": 1200, "Phaser_Gain": 70}),
    ("Overdrive Warm", {"ModuleType": "Overdrive", "TS808_Drive": 30, "TS808_Tone": 40, "TS808_Level": 45}),
    ("Overdrive Crunch", {"ModuleType": "Overdrive", "TS808_Drive": 75, "TS808_Tone": 60, "TS808_Level": 40}),
    ("Compressor Glue", {"ModuleType": "Compressor", "Compressor_Threshold": -20, "Compressor_Ratio": 2,
                         "Compressor_Attack": 30}),
    ("Compressor Squash", {"ModuleType": "Compressor", "Compressor_Threshold": -35, "Compressor_Ratio": 8,
                           "Compressor_Attack": 3}),
    ("Crusher Lo-Fi", {"ModuleType": "Bit Crusher", "BitCrusher_Downsample": 3, "BitCrusher_Wet": 60}),
    ("Crusher Broken", {"ModuleType": "Bit Crusher", "BitCrusher_Downsample": 12, "BitCrusher_Wet": 100}),
    ("Filter Low-pass Dark", {"ModuleType": "Filter", "MultiModeFilter_Mode": "Low-pass",
                              "MultiModeFilter_Freq": 800, "MultiModeFilter_Slope": "24 dB"}),
    ("Filter High-pass Thin", {"ModuleType": "Filter", "MultiModeFilter_Mode": "High-pass",
                               "MultiModeFilter_Freq": 600}),
]

# ---- Function shapes: (x, y) points from 0 to 1 and the tension of each segment (0: straight;
# above 0 bows the segment toward its end level sooner, below 0 later) -------------------------

SHAPES = [
    ("Default", [(0, 0), (0.5, 1), (1, 0)], [0, 0]),
    ("Ramp Up", [(0, 0), (1, 1)], [0]),
    ("Ramp Down", [(0, 1), (1, 0)], [0]),
    ("Square", [(0, 1), (0.5, 1), (0.5, 0), (1, 0)], [0, 0, 0]),
    ("Decay", [(0, 1), (1, 0)], [4]),
    ("Swell", [(0, 0), (1, 1)], [-4]),
    ("Steps", [(0, 0), (0.25, 0), (0.25, 0.33), (0.5, 0.33), (0.5, 0.67), (0.75, 0.67), (0.75, 1), (1, 1)],
     [0] * 7),
    ("Pulse Train", [(0, 1), (0.125, 1), (0.125, 0), (0.5, 0), (0.5, 1), (0.625, 1), (0.625, 0), (1, 0)], [0] * 7),
]


class Params:
    """Display values to normalised ones, from the description."""

    def __init__(self, path):
        tree = ET.parse(path)
        root = tree.getroot()
        self.lists = {}
        for item_list in root.iter("item_list"):
            items = [i.get("text") for i in item_list.findall("item")]
            if items:
                self.lists[item_list.get("name")] = items
        self.params = {}
        for section in ("vst", "internal"):
            node = root.find(section)
            if node is None:
                continue
            for param in node.iter("param"):
                self.params[param.get("name")] = param

    def items(self, name):
        param = self.params[name]
        ref = param.find("item_list")
        if ref is not None:
            return self.lists[ref.get("name")]
        span = param.find("item")
        if span is not None and span.get("from") is not None:
            return [str(n) for n in range(int(span.get("from")), int(span.get("to")) + 1)]
        return [i.get("text") for i in param.findall("item")]

    def normalised(self, name, value):
        if name not in self.params:
            raise SystemExit(f"make-section-presets: the description has no parameter {name!r}")
        param = self.params[name]
        items = self.items(name)
        if items:
            if str(value) not in items:
                raise SystemExit(f"make-section-presets: {name} has no item {value!r} ({', '.join(items)})")
            n = len(items)
            return items.index(str(value)) / (n - 1) if n > 1 else 0.0
        low, high = float(param.get("mapping-min")), float(param.get("mapping-max"))
        y = (float(value) - low) / (high - low)
        if not 0.0 <= y <= 1.0:
            raise SystemExit(f"make-section-presets: {name} = {value} lies outside {low} .. {high}")
        mapping = param.get("mapping", "linear")
        if mapping == "linear":
            return y
        if mapping.startswith("Exp(") and mapping.endswith(")"):
            k = float(mapping[4:-1])
            scale = 1.0 / (math.exp(k) - 1.0)
            return math.log(y / scale + 1.0) / k
        raise SystemExit(f"make-section-presets: {name} has the mapping {mapping}, which this script cannot invert")


def preset_text(positions):
    """The file as the editor writes it: declaration, "rootnode", tab indentation."""
    lines = ['<?xml version="1.0" encoding="utf-8"?>', "<rootnode>", '\t<protection flag="Factory"/>',
             f'\t<size nb-params="{len(positions)}"/>']
    lines += [f'\t<param id="{i}" value="{v:f}"/>' for i, v in positions]
    lines.append("</rootnode>")
    return "\n".join(lines) + "\n"


def effect_files(gui, params):
    order = gui.effect_preset_params(gui.Description(os.path.join(ROOT, "resources", "zeph_vst3.xml")), 1)
    files = {}
    for name, settings in EFFECTS:
        positions = []
        for short, value in settings.items():
            full = "FX1_" + short
            if full not in order:
                raise SystemExit(f"make-section-presets: {full} is not an effect slot parameter")
            positions.append((order.index(full), params.normalised(full, value)))
        files[name] = preset_text(sorted(positions))
    return files


def shape_files(gui, params):
    order = gui.function_shape_params(gui.Description(os.path.join(ROOT, "resources", "zeph_vst3.xml")), 1)
    files = {}
    for name, points, tensions in SHAPES:
        if len(tensions) != len(points) - 1 or not 2 <= len(points) <= 16:
            raise SystemExit(f"make-section-presets: shape {name} needs 2 to 16 points and one tension per segment")
        values = {"Func1_LastActivePointIndex": params.normalised("Func1_LastActivePointIndex", str(len(points)))}
        for p, (x, y) in enumerate(points, start=1):
            values[f"Func1_PointX{p}"] = params.normalised(f"Func1_PointX{p}", x)
            values[f"Func1_PointY{p}"] = params.normalised(f"Func1_PointY{p}", y)
        for t, tension in enumerate(tensions, start=1):
            values[f"Func1_Tension{t}"] = params.normalised(f"Func1_Tension{t}", tension)
        # Every point of the list is written, so a loaded shape leaves no point of the last one.
        for p in range(len(points) + 1, 17):
            values.setdefault(f"Func1_PointX{p}", 1.0)
            values.setdefault(f"Func1_PointY{p}", values[f"Func1_PointY{len(points)}"])
        for t in range(len(tensions) + 1, 16):
            values.setdefault(f"Func1_Tension{t}", params.normalised(f"Func1_Tension{t}", 0))
        files[name] = preset_text(sorted((order.index(n), v) for n, v in values.items()))
    return files


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--check", action="store_true")
    args = parser.parse_args()
    gui = load_make_gui()
    params = Params(os.path.join(ROOT, "resources", "zeph_vst3.xml"))
    out = os.path.join(ROOT, "resources", "sections", "Zeph V")
    wanted = {}
    for folder, files in (("Effects", effect_files(gui, params)), ("Function Shapes", shape_files(gui, params))):
        for name, text in files.items():
            wanted[os.path.join(out, folder, "Factory", name + ".xml")] = text
    existing = set()
    for base, _, names in os.walk(out):
        existing.update(os.path.join(base, n) for n in names)
    stale = sorted(p for p in wanted if not os.path.isfile(p) or open(p, encoding="utf-8").read() != wanted[p])
    extra = sorted(existing - set(wanted))
    if args.check:
        if stale or extra:
            print("make-section-presets: resources/sections is stale: run tools/make-section-presets.py and commit it",
                  file=sys.stderr)
            return 1
        return 0
    for path in extra:
        os.remove(path)
    for path in stale:
        os.makedirs(os.path.dirname(path), exist_ok=True)
        tmp = path + ".tmp"
        with open(tmp, "w", encoding="utf-8") as f:
            f.write(wanted[path])
        os.replace(tmp, path)
    return 0


if __name__ == "__main__":
    sys.exit(main())
