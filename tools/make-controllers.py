#!/usr/bin/env python3
"""Writes the hardware controllers' description file (resources/controllers/controllers.prefmidi.xml).

The file tells the plug-in what to send to each controller it knows: the keyboard's LEDs, control
values and two-line display, and the RPN and NRPN messages of a hardware synthesizer. Every action
names a parameter of the instrument's description, so a renamed or removed parameter fails here,
not when the plug-in loads the file; a parameter with items gets one item of the controller per
item of its own, as the loader requires.

Usage:
  tools/make-controllers.py               write resources/controllers/controllers.prefmidi.xml
                                          from resources/zeph_vst3.xml
  tools/make-controllers.py --check       exit 1 (and say why) when the committed file is not what
                                          the description gives today
  tools/make-controllers.py --description D --out F    other files

The same file carries the controllers' MIDI-learn configurations ("defaultmidiconfig" and
"midiconfig"); they stay empty here, so that no control change is mapped before the user learns one.

Adding a controller: append a Controller(...) to CONTROLLERS below; the controller-selection menu
lists the controllers in this order, after the default entry.
"""
import argparse
import os
import sys
import xml.etree.ElementTree as ET
from xml.sax.saxutils import quoteattr

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# The parameters the plug-in adds to every description by itself (the framework's own).
FRAMEWORK_PARAMS = {"Hardware Display": 0, "SendValuesToMIDIController": 0}

# Selected at start: no controller until one of those below is found among the MIDI devices.
DEFAULT_CONTROLLER = "None"


class Action:
    def __init__(self, type_, param=None, version=None, itemid=None, items=None, init=False, **extra):
        self.type, self.param, self.version = type_, param, version
        self.itemid, self.items, self.init, self.extra = itemid, items, init, extra


class Controller:
    def __init__(self, name, midinames, actions, substr=False, synth=False, display_values=False):
        self.name, self.midinames, self.actions = name, midinames, actions
        self.substr, self.synth, self.display_values = substr, synth, display_values


CONTROLLERS = [
    # The maker's controller keyboard: its LEDs, the values of its knobs and its display, reached
    # through any port whose name holds the model's name.
    Controller("Tessel mkII", ["Tessel mkII"], substr=True, display_values=True, actions=[
        Action("set_led", version=2, init=True, items=["off"]),
        Action("send_current_values", init=True),
        Action("set_value", "Filter_Freq", version=2, itemid=20),
        Action("set_value", "Filter_Res", version=2, itemid=21),
        Action("set_value", "Master_Volume", version=1, itemid=22, transmitfromcc="1"),
        Action("set_led", "Portamento", version=2, itemid=40, onvalue="0x7F"),
        Action("set_led_color", "ArpSeq_On", version=2, items=["off", 41]),
        Action("lcd", "Hardware Display", version=2),
    ]),
    # A hardware synthesizer: the filter's cutoff and resonance as NRPN, the volume as RPN.
    Controller("Zeph Synth", ["Zeph Synth"], synth=True, actions=[
        Action("nrpn", "Filter_Freq", itemid=74),
        Action("nrpn", "Filter_Res", itemid=71),
        Action("rpn", "Master_Volume", itemid=7),
    ]),
]


def item_counts(path):
    """Parameter name -> number of items (0 for a continuous parameter)."""
    root = ET.parse(path).getroot()
    lists = {l.get("name"): len(l.findall("item")) for l in root.findall("item_list")}
    counts = {}
    for section in ("vst", "internal"):
        node = root.find(section)
        if node is None:
            continue
        for param in node.iter("param"):
            count = len(param.findall("item"))
            for ref in param.findall("item_list"):
                count += lists.get(ref.get("name"), 0)
            counts[param.get("name")] = count
    counts.update(FRAMEWORK_PARAMS)
    return counts


def action_lines(action, counts, controller):
    attrs = [("type", action.type)]
    if action.version is not None:
        attrs.append(("version", str(action.version)))
    if action.init:
        attrs.append(("init", "1"))
    if action.param is not None:
        if action.param not in counts:
            raise SystemExit(f"make-controllers: {controller}: the description has no parameter {action.param!r}")
        attrs.append(("param", action.param))
        wanted = counts[action.param]
        given = len(action.items) if action.items is not None else 0
        if wanted and given != wanted:
            raise SystemExit(f"make-controllers: {controller}: {action.param} has {wanted} items, the action {given}")
    if action.itemid is not None:
        attrs.append(("itemid", str(action.itemid)))
    attrs.extend(sorted(action.extra.items()))
    head = "<action " + " ".join(f"{k}={quoteattr(v)}" for k, v in attrs)
    if not action.items:
        return [head + "/>"]
    lines = [head + ">"]
    for item in action.items:
        lines.append('  <item all_items_off="1"/>' if item == "off" else f'  <item itemid="{item}"/>')
    lines.append("</action>")
    return lines


def build(description):
    counts = item_counts(description)
    out = ['<?xml version="1.0" encoding="UTF-8"?>',
           "<!-- Written by tools/make-controllers.py from the instrument's description: do not edit. -->",
           "<rootnode>",
           f"  <defaultcontroller name={quoteattr(DEFAULT_CONTROLLER)}/>"]
    for c in CONTROLLERS:
        head = "  <controller name=" + quoteattr(c.name)
        head += "".join(f" midiname={quoteattr(n)}" for n in c.midinames)
        if c.substr:
            head += ' substr="1"'
        if c.synth:
            head += ' synth="1"'
        out.append(head + ">")
        if c.display_values:
            out.append('    <flags display_values="1"/>')
        for action in c.actions:
            out.extend("    " + line for line in action_lines(action, counts, c.name))
        out.append("  </controller>")
    out.append(f"  <defaultmidiconfig name={quoteattr(DEFAULT_CONTROLLER)}/>")
    for c in CONTROLLERS:
        out.append(f"  <midiconfig name={quoteattr(c.name)}/>")
    out.append("</rootnode>")
    return "\n".join(out) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--check", action="store_true")
    parser.add_argument("--description", default=os.path.join(ROOT, "resources", "zeph_vst3.xml"))
    parser.add_argument("--out", default=os.path.join(ROOT, "resources", "controllers", "controllers.prefmidi.xml"))
    args = parser.parse_args()
    text = build(args.description)
    if args.check:
        current = open(args.out, encoding="utf-8").read() if os.path.isfile(args.out) else None
        if current != text:
            print(f"make-controllers: {args.out} is stale: run tools/make-controllers.py and commit it", file=sys.stderr)
            return 1
        return 0
    os.makedirs(os.path.dirname(args.out), exist_ok=True)
    tmp = args.out + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(tmp, args.out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
