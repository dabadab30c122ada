"""The small views: the editor the "Minimalistic View" setting asks for, in three sizes.

Each is a screen of its own (gui_xml/gui-miniview-generated.xml, -2-, -3-), built like the part's
screen: rows of grouped knobs bound to the main parameters, under a slim header with the logo, the
master volume and the FULL button ("Toolbar_MiniView", which switches the setting off and builds
the full editor again). Variant 1 holds the filter, amplitude envelope and output; variant 2 adds
the oscillators; variant 3 the filter envelope, the LFO and the effects' mix.
"""
from xml.sax.saxutils import quoteattr

from makegui.skin import C, GAP, LABEL_H, Screen, styles
from makegui.pages import subpanel

MINI_FILES = {1: "gui-miniview-generated.xml", 2: "gui-miniview-2-generated.xml", 3: "gui-miniview-3-generated.xml"}
MINI_FOLDER = "gui_xml"
MINI_W = 760
MINI_HEADER_H = 44
MINI_ROW_H = 118
MINI_CELL = 68
MINI_KNOB = 44
MINI_MARGIN = 12
MINI_COLUMNS = 8
# One knob column, the gap between two groups included: 8 of them fill the width inside the margins.
MINI_UNIT = (MINI_W - 2 * MINI_MARGIN + GAP) // MINI_COLUMNS
# The GUI-only setting the FULL button switches off (a framework parameter: not in the
# description's own lists, so it is named, not checked).
MINIMALISTIC_VIEW = "Minimalistic View"

# Rows of groups: (group title, caption, [(parameter, label)]), top to bottom.
ROWS = [
    [("Mini Filter", "FILTER", [("Filter_Freq", "Cutoff"), ("Filter_Res", "Resonance"), ("Filter_KeyTrack", "Key")]),
     ("Mini Amp Env", "AMP ENVELOPE", [(f"Env2_{stage}", stage) for stage in ("Attack", "Decay", "Sustain", "Release")]),
     ("Mini Pitch", "PITCH", [("MasterTune", "Tune")])],
    [("Mini Osc 1", "OSC 1", [("Osc_Freq1", "Coarse"), ("Osc_Level1", "Level"), ("Osc_PW", "Width")]),
     ("Mini Osc 2", "OSC 2", [("Osc_Freq2", "Coarse"), ("Osc_Detune2", "Detune"), ("Osc_Level2", "Level")]),
     ("Mini Noise", "NOISE", [("Osc_NoiseLevel", "Level")]),
     ("Mini Glide", "GLIDE", [("Portamento", "Time")])],
    [("Mini Filter Env", "FILTER ENVELOPE", [(f"Env1_{stage}", stage) for stage in ("Attack", "Decay", "Sustain", "Release")]),
     ("Mini LFO", "LFO", [("LFO_RateUnSynced", "Rate"), ("LFO_Fade", "Fade"), ("Modulation_Depth", "Depth")]),
     ("Mini Effects", "FX", [("FX1_Dry_Wet", "Mix 1")])],
]


MINI_BUTTON_W = 80


def mini_view_button(s, x, y):
    """MINI VIEW in the oscillators panel's caption row: switches the "Minimalistic View" setting on
    (the largest small view) and, being "Toolbar_MiniView", has the editor built again."""
    s.out(f'<buttoncontrolled title="Toolbar_MiniView" param="{MINIMALISTIC_VIEW}" predefined-style="tab" '
          f'x="{x}" y="{y}" w="{MINI_BUTTON_W}" h="20" text="MINI VIEW" text-active="MINI VIEW" '
          f'tooltip="Show the small editor"/>')


def mini_height(variant):
    return MINI_HEADER_H + GAP + variant * (MINI_ROW_H + GAP) + MINI_MARGIN - GAP


def mini_knob(s, param, text, x, y):
    s.d.check(param)
    kx = x + (MINI_CELL - MINI_KNOB) // 2
    s.out(f'<softknob title={s.title("Mini " + param)} param="{param}" predefined-style="knob" x="{kx}" y="{y}" '
          f'w="{MINI_KNOB}" h="{MINI_KNOB}"/>')
    s.out(f'<label title={s.title("Mini " + param + " Label")} predefined-style="label" x="{x}" y="{y + MINI_KNOB + 2}" '
          f'w="{MINI_CELL}" h="{LABEL_H}" text={quoteattr(text)}/>')


def mini_header(s):
    s.open_group("Mini Header", 0, 0, MINI_W, MINI_HEADER_H, extra=' bg-color="COL_HEAD"')
    s.out(f'<label title={s.title("Mini Logo")} x="16" y="6" w="80" h="32" text="ZEPH" text-color="COL_TEXT" '
          f'font="DejaVu Sans" fontsize="22" bold="1" text-justify="33"/>')
    s.out(f'<label title={s.title("Mini Logo Mark")} x="86" y="6" w="24" h="32" text="V" text-color="COL_TEAL" '
          f'font="DejaVu Sans" fontsize="22" bold="1" text-justify="33"/>')
    s.d.check("Master_Volume")
    s.out(f'<label title={s.title("Mini Volume Label")} predefined-style="label" x="{MINI_W - 256}" y="15" w="60" '
          f'h="{LABEL_H}" text="VOLUME"/>')
    s.out(f'<softknob title={s.title("Mini Master_Volume")} param="Master_Volume" predefined-style="knob" '
          f'x="{MINI_W - 192}" y="6" w="32" h="32"/>')
    s.out(f'<buttoncontrolled title="Toolbar_MiniView" param="{MINIMALISTIC_VIEW}" predefined-style="toggle" '
          f'x="{MINI_W - MINI_MARGIN - 96}" y="10" w="96" h="24" text="FULL VIEW" text-active="FULL VIEW" '
          f'state-on-value="0" state-off-value="0" fontsize="11" tooltip="Show the full editor"/>')
    s.close_group()


def build_mini_gui(description, variant):
    """The small view of `variant` (1..3): its first `variant` rows under the header."""
    s = Screen(description)
    h = mini_height(variant)
    mini_header(s)
    y = MINI_HEADER_H + GAP
    for row in ROWS[:variant]:
        # Every row is MINI_COLUMNS knob columns: a group spans as many as it has knobs, so the
        # knobs and the group edges line up from row to row.
        assert sum(len(params) for _, _, params in row) == MINI_COLUMNS, row
        column = 0
        for name, caption, params in row:
            x = MINI_MARGIN + column * MINI_UNIT
            subpanel(s, name, caption, x, y, len(params) * MINI_UNIT - GAP, MINI_ROW_H)
            for k, (param, text) in enumerate(params):
                mini_knob(s, param, text, k * MINI_UNIT + (MINI_UNIT - GAP - MINI_CELL) // 2, 40)
            s.close_group()
            column += len(params)
        y += MINI_ROW_H + GAP
    constants = "\n".join(f'    <color name="{k}" value="{v}"/>' for k, v in C.items())
    head = f"""<?xml version="1.0" encoding="utf-8"?>
<!-- Generated by tools/make-gui.py from resources/zeph_vst3.xml: edit the script and run it, never
     this file. The editor's small view {variant} (the "Minimalistic View" setting). -->
<rootnode>
  <constants>
{constants}
  </constants>
{styles()}  <components x="0" y="0" w="{MINI_W}" h="{h}" bg-color="COL_BACK">
"""
    return head + "\n".join(s.lines) + "\n  </components>\n</rootnode>\n"


def mini_outputs(description, folder):
    """(path, text) of every small view, in `folder` (the screen's resources folder)."""
    import os
    return [(os.path.join(folder, MINI_FOLDER, name), build_mini_gui(description, variant))
            for variant, name in sorted(MINI_FILES.items())]
