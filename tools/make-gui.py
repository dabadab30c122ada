#!/usr/bin/env python3
"""Writes the product's editor screen (GUI XML) from the instrument's description XML.

Every widget binds a parameter by the name the description gives it, and every label comes from
the parameter's display name, so a renamed or removed parameter fails here, not in front of a
user. The layout is a grid: panels of fixed cells (knob, bar, button, text value) placed by
column and row, in one dark skin whose colours and sizes are the constants below.

Usage:
  tools/make-gui.py                 write resources/zeph_vst3_gui.xml (and the layered parts' own
                                    screen, "resources/Zeph V_gui.xml", and the three small views,
                                    resources/gui_xml/gui-miniview*-generated.xml) from
                                    resources/zeph_vst3.xml
  tools/make-gui.py --check         exit 1 (and say which) when a checked-in file is not what
                                    the description gives today
  tools/make-gui.py --description D --out F [--part-out P]    other files (the part's screen
                                    goes beside F unless P names its place)

Every bound widget shows its parameter's name and value in the header's message line while the
mouse is over it or drags it (the editor's message manager; the widgets carry no tooltip text of
their own).

Adding a widget kind to the screen: write a cell function like knob() or bar() that returns its
XML lines for one parameter at (x, y), and call it from a panel's layout (tools/makegui/); the GUI XML
element it writes must be one the editor's builder knows (tools/gui-view --strict checks it).
"""
import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from makegui.skin import (
    C, CELL_W, Description, GAP, H, HEADER_H, MARGIN, MOD_STRIP_ROOM, Screen, W, mod_source_footer,
    look_and_feel, modulation_manager_action, styles,
)
from makegui.sections import local_preset_save_popup, section_actions
from makegui.browser import (
    BROWSER_ACTIONS, INFO_VIEWER_ACTIONS, browser_button, message_popup, preset_browser,
)
from makegui.pages import (
    OSC_PANEL_W, PAGE_BOTTOM_H, PAGE_TOP_H, arp_random, arp_user_scale, arpeggiator, effects, envelopes,
    filter_panel, functions, header, history, lfo, message_line, modulation, oscillators, page_actions,
    mpe_panel, preset_save_popup, spread, voices,
)
from makegui.keys import keys_actions, keys_strip
from makegui.cables import mod_patch_view
from makegui.midi import midi_actions, midi_button, midi_panel, midi_save_popup
from makegui.macros import MACRO_BUTTON_W, macro_actions, macro_button, macro_panel
from makegui.tutoeditor import zone_overlay
from makegui.store import STORE_ACTIONS, sound_store
from makegui.playlists import PLAYLISTS_ACTIONS
from makegui.concerts import CONCERTS_ACTIONS, project_save_popup
from makegui.output import OUTPUT_ACTIONS, OUTPUT_BUTTON_W, output_button, output_panel
from makegui import tips
from makegui.tutorials import (
    TUTORIALS_FOLDER, first_start_popup, focus_overlay, shipped_tutorials, tutorial_actions, tutorial_box,
    tutorials_panel,
)
from makegui.miniview import MINI_BUTTON_W, mini_outputs, mini_view_button
from makegui.parts import (
    PARTS_BUTTON_W, PART_NAME, build_part_gui, parts_actions, parts_button, parts_overlays,
)

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def build(description):
    s = Screen(description)
    inner = W - 2 * MARGIN
    y0 = HEADER_H + GAP
    # Before every tip's container: they find it by name as they are built.
    tips.overlay(s, W, H)
    header(s)
    # One section per page, each shown by its tab; the tabbed group shows the first page it is
    # given and hides the others until the parameter says otherwise.
    page_h = H - y0 - MARGIN
    ox = MARGIN
    osc_w = OSC_PANEL_W
    s.open_group("Page Oscillators", 0, y0, W, H - y0)
    osc_top_h = PAGE_TOP_H - MOD_STRIP_ROOM
    oscillators(s, ox, 0, osc_w, osc_top_h)
    parts_button(s, ox + osc_w - 12 - PARTS_BUTTON_W, 4)
    midi_button(s, ox + osc_w - 12 - PARTS_BUTTON_W - GAP - 64, 4)
    macro_x = ox + osc_w - 12 - PARTS_BUTTON_W - 2 * GAP - 64 - MACRO_BUTTON_W
    macro_button(s, macro_x, 4)
    output_button(s, macro_x - GAP - OUTPUT_BUTTON_W, 4)
    mini_view_button(s, macro_x - 2 * GAP - OUTPUT_BUTTON_W - MINI_BUTTON_W, 4)
    spread(s, ox + osc_w + GAP, 0, inner - osc_w - GAP, osc_top_h)
    voices(s, ox, osc_top_h + GAP, inner, PAGE_BOTTOM_H)
    s.close_group()
    s.open_group("Page Filter", 0, y0, W, H - y0)
    fw = 424
    # The modulation source strip runs along the bottom of the page (the footer's).
    top_h = page_h - MOD_STRIP_ROOM
    filter_panel(s, ox, 0, fw, top_h)
    envelopes(s, ox + fw + GAP, 0, inner - fw - GAP, top_h)
    s.close_group()
    s.open_group("Page Modulation", 0, y0, W, H - y0)
    row_b = 262
    lfo_w = 8 + 7 * CELL_W + 12
    lfo(s, ox, 0, lfo_w, row_b)
    functions(s, ox + lfo_w + GAP, 0, inner - lfo_w - GAP, row_b)
    modulation(s, ox, row_b + GAP, inner, page_h - row_b - GAP - MOD_STRIP_ROOM)
    # The patch view lies over the matrix panel below its title line (its own block: the grid is
    # the matrix panel's).
    matrix_h = page_h - row_b - GAP - MOD_STRIP_ROOM
    mod_patch_view(s, ox + 1, row_b + GAP + 30, inner - 2, matrix_h - 31, row_b + GAP + 4)
    s.close_group()
    s.open_group("Page Arpeggiator", 0, y0, W, H - y0)
    arpeggiator(s, ox, 0, inner, PAGE_TOP_H - 120)
    half = (inner - GAP) // 2
    arp_random(s, ox, PAGE_TOP_H - 120 + GAP, half, PAGE_BOTTOM_H + 120)
    arp_user_scale(s, ox + half + GAP, PAGE_TOP_H - 120 + GAP, inner - half - GAP, PAGE_BOTTOM_H + 120)
    s.close_group()
    effects(s, MARGIN, y0, inner, H - y0 - MARGIN)
    mod_source_footer(s)
    keys_strip(s)
    parts_overlays(s)
    mpe_panel(s)
    zone_overlay(s)
    history(s)
    output_panel(s)
    midi_panel(s)
    macro_panel(s)
    browser_button(s)
    preset_browser(s)
    sound_store(s)
    local_preset_save_popup(s)
    preset_save_popup(s)
    midi_save_popup(s)
    project_save_popup(s)
    message_popup(s)
    tutorials_panel(s)
    tutorial_box(s)
    focus_overlay(s)
    first_start_popup(s)

    constants = "\n".join(f'    <color name="{k}" value="{v}"/>' for k, v in C.items())
    head = f"""<?xml version="1.0" encoding="utf-8"?>
<!-- Generated by tools/make-gui.py from resources/zeph_vst3.xml: edit the script and run it, never
     this file. -->
<rootnode>
  <constants>
    <double name="EDITOR_W" value="{W}"/>
    <double name="EDITOR_H" value="{H}"/>
    <string name="__SIZE__" param="GUI Size"/>
{constants}
    <string name="STORE_FONT" value="DejaVu Sans"/>
    <string name="STORE_BOLD_FONT" value="DejaVu Sans Bold"/>
    <color name="STORE_TEXT_COLOR" value="{C["COL_TEXT"]}"/>
    <color name="STORE_BRIGHT_TEXT_COLOR" value="FFFFFFFF"/>
  </constants>
  <resolutions>
    <res name="50%" w="EDITOR_W / 2" h="EDITOR_H / 2"/>
    <res name="75%" w="EDITOR_W * 0.75" h="EDITOR_H * 0.75"/>
    <res name="100%" w="EDITOR_W" h="EDITOR_H"/>
  </resolutions>
{look_and_feel()}{styles()}{message_line()}  <components x="0" y="0" w="EDITOR_W" h="EDITOR_H" bg-color="COL_BACK">
"""
    tail = f"""  </components>
  <actions>
""" + page_actions() + keys_actions() + midi_actions() + macro_actions() + f"""    <connect title="history shows" src="ShowHistory" signal="MouseDownVoid" slot="OpenComponentVoid" dest="History"/>
    <connect title="history hides" src="History Close" signal="MouseDownVoid" slot="CloseComponentVoid" dest="History"/>
""" + OUTPUT_ACTIONS + tutorial_actions(s) + tips.tips_actions() + f"""{section_actions()}{parts_actions()}{modulation_manager_action(description)}  </actions>
</rootnode>
"""
    tail = tail.replace("  </actions>\n", BROWSER_ACTIONS + INFO_VIEWER_ACTIONS + STORE_ACTIONS + PLAYLISTS_ACTIONS + CONCERTS_ACTIONS + "  </actions>\n")
    return head + "\n".join(s.lines) + "\n" + tail, shipped_tutorials(s)



def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--description", default=os.path.join(ROOT, "resources", "zeph_vst3.xml"))
    parser.add_argument("--out", default=os.path.join(ROOT, "resources", "zeph_vst3_gui.xml"))
    # The part's screen goes beside the main one (a run into a scratch folder leaves the committed
    # files alone).
    parser.add_argument("--part-out", default=None)
    parser.add_argument("--check", action="store_true")
    args = parser.parse_args()
    if args.part_out is None:
        args.part_out = os.path.join(os.path.dirname(os.path.abspath(args.out)), PART_NAME + "_gui.xml")
    description = Description(args.description)
    screen, tutorials = build(description)
    outputs = [(args.out, screen), (args.part_out, build_part_gui(description))]
    # The small views beside the screen, in gui_xml/ (the "Minimalistic View" setting's files).
    outputs += mini_outputs(description, os.path.dirname(os.path.abspath(args.out)))
    # The shipped tutorials beside the screen they step through; a file there that the script no
    # longer writes is stale too (it would still be installed).
    tutorial_folder = os.path.join(os.path.dirname(os.path.abspath(args.out)), *TUTORIALS_FOLDER.split("/"))
    outputs += [(os.path.join(tutorial_folder, name + ".xml"), text) for name, text in sorted(tutorials.items())]
    wanted = {name + ".xml" for name in tutorials}
    leftovers = [os.path.join(tutorial_folder, f) for f in sorted(os.listdir(tutorial_folder))
                 if f.endswith(".xml") and f not in wanted] if os.path.isdir(tutorial_folder) else []
    if args.check:
        stale = 0
        for path in leftovers:
            print(f"make-gui: {path} is not written by the script: remove it", file=sys.stderr)
            stale = 1
        for path, text in outputs:
            try:
                with open(path, encoding="utf-8") as f:
                    current = f.read()
            except OSError:
                current = None
            if current != text:
                print(f"make-gui: {path} is stale: run tools/make-gui.py and commit it", file=sys.stderr)
                stale = 1
        return stale
    os.makedirs(tutorial_folder, exist_ok=True)
    for path in leftovers:
        os.remove(path)
    for path, text in outputs:
        tmp = path + ".tmp"
        with open(tmp, "w", encoding="utf-8") as f:
            f.write(text)
        os.replace(tmp, path)
    return 0


if __name__ == "__main__":
    sys.exit(main())
