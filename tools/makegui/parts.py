"""The layered parts: the parts panel, the part view frames and the part's own screen."""
from xml.sax.saxutils import quoteattr

from makegui.skin import (C, CELL_W, GAP, H, HEADER_H, KNOB, LABEL_H, MARGIN, MOD_STRIP_ROOM, PAGES, PANEL_TITLE_H,
                          Screen, W, bubble_beside, styles)
from makegui.pages import OSC_PANEL_W, PAGE_TOP_H, subpanel


# ---- The layered parts ---------------------------------------------------------------------------

# The parts panel opens from the oscillators panel's caption row (the header has no room for a
# sixth tab) and takes that panel's whole place, so that no knob or label of it shows around the
# strips: one strip per part slot chooses the part's preset, shows whether the part plays,
# empties it, and EDIT shows the part's own screen in its frame over the page. Its CLOSE stands
# where PARTS stood.
PARTS_BUTTON_W = 72
PART_ROW_H = 40
# Under each part's row, its key zone: all 128 notes, the zone the part plays (its low and high
# notes, dragged by an end or whole) lit, and the notes that sound marked.
PART_ZONE_H = 80
PART_STRIP_H = PART_ROW_H + PART_ZONE_H + 6
PARTS_PANEL_W = OSC_PANEL_W
PARTS_PANEL_H = PAGE_TOP_H - MOD_STRIP_ROOM
# While a part's own screen shows, the rest of the editor under the header lies under a veil that
# takes the mouse: what shows live is the part being edited, never the main sound's controls
# beside it.
PART_VEIL = "E0" + C["COL_BACK"][2:]
# The part's own screen: what a part is made to sound like, in one row ("<instrument>_gui.xml",
# built by the plug-in into "Slot <n> View" with the part's own parameters).
PART_NAME = "Zeph V"
PART_W = W - 2 * MARGIN
PART_H = 160
PART_CAPTION_H = 36
# Wider than the main screen's knob cells: the labels stay whole at the smaller sizes too.
PART_CELL = 68


def parts_button(s, x, y):
    """The PARTS button in the oscillators panel's caption row: it opens the parts panel."""
    s.out(f'<button title={s.title("Parts Tab")} predefined-style="toggle" x="{x}" y="{y}" w="{PARTS_BUTTON_W}" h="20" '
          f'text="PARTS"/>')


def parts_panel(s, x, y):
    """One strip per part slot: PART n, the part's preset between previous and next, its ACTIVE
    light ("SlotActive<n>", which the controller sets while the part holds an instrument),
    EDIT and CLEAR."""
    w = PARTS_PANEL_W
    h = PARTS_PANEL_H
    s.open_group("Parts Panel", x, y, w, h, "panel", extra=' hide="1"')
    s.out(f'<label title={s.title("Parts Panel Caption")} predefined-style="caption" x="12" y="0" w="{w - 100}" '
          f'h="{PANEL_TITLE_H}" text="LAYERED PARTS"/>')
    s.out(f'<smartcomponent title={s.title("Parts Panel Rule")} x="12" y="{PANEL_TITLE_H - 2}" w="28" h="2" '
          f'bg-color="COL_AMBER"/>')
    s.out(f'<button title={s.title("Parts Close")} predefined-style="tab" x="{w - 12 - 64}" y="4" w="64" h="20" '
          f'text="CLOSE"/>')
    for n in (1, 2):
        sy = PANEL_TITLE_H + 8 + (n - 1) * (PART_STRIP_H + GAP)
        s.open_group(f"Part {n} Strip", 12, sy, w - 24, PART_STRIP_H, "subpanel")
        by = (PART_ROW_H - 24) // 2
        s.out(f'<label title={s.title(f"Part {n} Caption")} predefined-style="caption" x="12" y="{by}" w="52" h="24" '
              f'text="PART {n}"/>')
        s.out(f'<button title={s.title(f"Part {n} Previous")} predefined-style="toggle" x="68" y="{by}" w="20" h="24" '
              f'text="&lt;" tooltip="Previous preset"/>')
        s.out(f'<presetloader title={s.title(f"Part {n} Loader")} predefined-style="value" x="90" y="{by}" w="180" '
              f'h="24" mode="single" display-multi-child="0" fontsize="12" text-color="COL_TEXT"/>')
        s.out(f'<button title={s.title(f"Part {n} Next")} predefined-style="toggle" x="272" y="{by}" w="20" h="24" '
              f'text="&gt;" tooltip="Next preset"/>')
        s.out(f'<buttoncontrolled title={s.title(f"Part {n} Active")} param="{s.d.check(f"SlotActive{n}")}" '
              f'predefined-style="toggle" x="304" y="{by + 2}" w="64" h="20" text="ACTIVE" text-active="ACTIVE" '
              f'intercept-mouse="0"/>')
        # The MIDI channel the part answers to and how far it is transposed: dragged or typed.
        s.value(f"Slot{n}_MidiChannel", "Channel", 380, 1, 52)
        for param, text, vx, vw, low, high in ((f"Slot{n}_Transpose", "Transpose", 440, 64, -12, 12),
                                               (f"Slot{n}_TransposeOctave", "Octave", 512, 48, -3, 3)):
            part_shift(s, param, text, vx, 1, vw, low, high)
        s.out(f'<button title={s.title(f"Part {n} Edit")} predefined-style="toggle" x="{w - 24 - 12 - 2 * 64 - GAP}" '
              f'y="{by + 2}" w="64" h="20" text="EDIT"/>')
        s.out(f'<button title={s.title(f"Part {n} Clear")} predefined-style="toggle" x="{w - 24 - 12 - 64}" '
              f'y="{by + 2}" w="64" h="20" text="CLEAR"/>')
        part_key_zone(s, n, 12, PART_ROW_H, w - 48, PART_ZONE_H)
        s.close_group()
    hint_y = PANEL_TITLE_H + 8 + 2 * PART_STRIP_H + GAP + 12
    for i, text in enumerate(("Drag a lit zone by an end or whole: the part plays those keys.",
                              "EDIT shows the part's own sound; its CLOSE brings this page back.")):
        s.out(f'<label title={s.title(f"Parts Panel Hint {i + 1}")} predefined-style="label" x="24" '
              f'y="{hint_y + i * (LABEL_H + 6)}" w="{w - 48}" h="{LABEL_H}" text-color="COL_DIM" '
              f'text-justify="33" text={quoteattr(text)}/>')
    s.close_group()


def part_shift(s, param, text, x, y, w, low, high):
    """A part's transposition in whole steps (semitones or octaves) from `low` to `high`, its label
    over it: dragged or typed."""
    s.d.check(param)
    s.label_for(param, text, x, y, w)
    s.out(f'<textslider title={s.title(param)} param="{param}" predefined-style="value" x="{x}" y="{y + LABEL_H + 2}" '
          f'w="{w}" h="20" mapping="linear" mapping-min="{low}" mapping-max="{high}" mapping-precision="0"'
          f'{bubble_beside(w, 20)}/>')


def part_key_zone(s, n, x, y, w, h):
    """The part's key zone on a keyboard of all 128 notes: FirstNote and LastNote are the part's
    low and high notes, NotePressed the first key's keyboard note (the next keys follow it)."""
    low = s.d.check(f"Slot{n}_LowNote")
    high = s.d.check(f"Slot{n}_HighNote")
    s.d.check("KeyboardNote128")
    s.out(f'<keyboardselector title={s.title(f"Part {n} Zone")} x="{x}" y="{y}" w="{w}" h="{h}" nb-keys="128" '
          f'first-key="0" white-inactive="COL_TRACK" white-active="COL_LABEL" black-inactive="COL_VALUE" '
          f'black-active="COL_TEAL" white-pressed-active="COL_AMBER" white-pressed-inactive="COL_AMBER" '
          f'black-pressed-active="COL_AMBER" black-pressed-inactive="COL_AMBER" c-border-color="COL_EDGE" '
          f'black-height="0.6">')
    s.out(f'  <multiple_params param="{low}" title="FirstNote"/>')
    s.out(f'  <multiple_params param="{high}" title="LastNote"/>')
    s.out(f'  <multiple_params param="{s.d.check("KeyboardNote1")}" title="NotePressed"/>')
    s.out('</keyboardselector>')


def part_view_frames(s, x, y):
    """Each part's frame: a veil over the editor under the header and, at the top of the page, the
    part's panel with its caption, "Close Instrument View <n>", and the container "Slot <n> View"
    that the plug-in fills with the part's own screen."""
    for n in (1, 2):
        s.out(f'<smartcomponent title={s.title(f"Slot {n} View Frame")} x="0" y="{HEADER_H}" w="{W}" '
              f'h="{H - HEADER_H}" bg-color="{PART_VEIL}" hide="1">')
        s.indent += 1
        s.open_group(f"Slot {n} View Panel", x, y - HEADER_H, PART_W, PART_CAPTION_H + PART_H, "panel")
        s.out(f'<label title={s.title(f"Slot {n} View Caption")} predefined-style="caption" x="12" y="4" w="400" '
              f'h="{PANEL_TITLE_H}" text="PART {n}: ITS OWN SOUND"/>')
        s.out(f'<smartcomponent title={s.title(f"Slot {n} View Rule")} x="12" y="{PANEL_TITLE_H + 2}" w="28" h="2" '
              f'bg-color="COL_AMBER"/>')
        s.out(f'<button title={s.title(f"Close Instrument View {n}")} predefined-style="tab" x="{PART_W - 12 - 64}" '
              f'y="8" w="64" h="20" text="CLOSE"/>')
        s.out(f'<smartcomponent title={s.title(f"Slot {n} View")} x="0" y="{PART_CAPTION_H}" w="{PART_W}" '
              f'h="{PART_H}"/>')
        s.close_group()
        s.indent -= 1
        s.out("</smartcomponent>")


def parts_overlays(s):
    """The parts panel under the PARTS button, and the parts' frames at the top of the page."""
    parts_panel(s, MARGIN, HEADER_H + GAP)
    part_view_frames(s, MARGIN, HEADER_H + GAP)


def parts_actions():
    lines = ['<connect title="parts panel shows" src="Parts Tab" signal="MouseDownVoid" slot="OpenComponentVoid" '
             'dest="Parts Panel"/>',
             '<connect title="parts panel hides" src="Parts Close" signal="MouseDownVoid" slot="CloseComponentVoid" '
             'dest="Parts Panel"/>']
    # The parts panel and the MPE panel lie over the oscillators page: another page's tab closes
    # them, so that they never cover that page's controls.
    for page, _ in PAGES:
        if page != "Oscillators":
            for panel in ("Parts Panel", "MPE Panel"):
                lines.append(f'<connect title="{page} Tab Closes {panel}" src="Page {page} Tab" signal="MouseDownVoid" '
                             f'slot="CloseComponentVoid" dest="{panel}"/>')
    for n in (1, 2):
        lines.append(f'<partslotstrip title="Part {n} Slot" slot="{n}" loader="Part {n} Loader" '
                     f'previous="Part {n} Previous" next="Part {n} Next" clear="Part {n} Clear" edit="Part {n} Edit" '
                     f'close="Close Instrument View {n}" frame="Slot {n} View Frame" panel="Parts Panel"/>')
    return "".join(f"    {line}\n" for line in lines)


def part_knob(s, param, text, x, y, size=KNOB, cell=CELL_W, style="knob"):
    """A knob of the part's screen: the same cell as the main screen's, without modulation routing
    (the part's sources are its own)."""
    s.d.check(param)
    kx = x + (cell - size) // 2
    s.out(f'<softknob title={s.title("Part " + param)} param="{param}" predefined-style="{style}" x="{kx}" y="{y}" '
          f'w="{size}" h="{size}"/>')
    s.out(f'<label title={s.title("Part " + param + " Label")} predefined-style="label" x="{x}" y="{y + size + 2}" '
          f'w="{cell}" h="{LABEL_H}" text={quoteattr(text)}/>')


def part_switch(s, param, text, x, y, w=64):
    s.d.check(param)
    s.out(f'<buttoncontrolled title={s.title("Part " + param)} param="{param}" predefined-style="toggle" x="{x}" '
          f'y="{y}" w="{w}" h="20" text={quoteattr(text)} text-active={quoteattr(text)}/>')


def build_part_gui(description):
    """The part's own screen: its oscillators' waves and levels, its filter, its amplitude
    envelope and its volume, each bound to the part's own parameter of the same name."""
    s = Screen(description)
    groups = [("Part Osc 1", "OSC 1", 3), ("Part Osc 2", "OSC 2", 4), ("Part Filter", "FILTER", 2),
              ("Part Amp Env", "AMP ENVELOPE", 4), ("Part Output", "OUTPUT", 1)]
    x = 12
    gh = PART_H - 12
    ky = 40
    for name, caption, cells in groups:
        gw = 16 + cells * PART_CELL + (80 if name.startswith("Part Osc") else 0) + 8
        if name == "Part Output":
            gw = PART_W - 12 - x
        subpanel(s, name, caption, x, 0, gw, gh)
        cx = 16
        if name.startswith("Part Osc"):
            k = name[-1]
            part_switch(s, f"Osc_Saw{k}", "SAW", cx, ky, 72)
            part_switch(s, f"Osc_Square{k}", "PULSE", cx, ky + 28, 72)
            cx += 80
            cells_of = [(f"Osc_Freq{k}", "Coarse")] + ([("Osc_Detune2", "Detune")] if k == "2" else []) + \
                       [(f"Osc_Level{k}", "Level")]
            if k == "1":
                cells_of.append(("Osc_PW", "Width"))
            else:
                cells_of.append(("Osc_NoiseLevel", "Noise"))
        elif name == "Part Filter":
            cells_of = [("Filter_Freq", "Cutoff"), ("Filter_Res", "Resonance")]
        elif name == "Part Amp Env":
            cells_of = [(f"Env2_{stage}", stage) for stage in ("Attack", "Decay", "Sustain", "Release")]
        else:
            cells_of = [("Master_Volume", "Volume")]
        for i, (param, text) in enumerate(cells_of):
            part_knob(s, param, text, cx + i * PART_CELL, ky + 30, size=48, cell=PART_CELL)
        s.close_group()
        x += gw + GAP
    constants = "\n".join(f'    <color name="{k}" value="{v}"/>' for k, v in C.items())
    head = f"""<?xml version="1.0" encoding="utf-8"?>
<!-- Generated by tools/make-gui.py from resources/zeph_vst3.xml: edit the script and run it, never
     this file. A layered part's own screen, shown in the editor's "Slot <n> View". -->
<rootnode>
  <constants>
{constants}
  </constants>
{styles()}  <components x="0" y="0" w="{PART_W}" h="{PART_H}" bg-color="COL_PANEL">
"""
    return head + "\n".join(s.lines) + "\n  </components>\n</rootnode>\n"
