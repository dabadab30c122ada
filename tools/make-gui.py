#!/usr/bin/env python3
"""Writes the product's editor screen (GUI XML) from the instrument's description XML.

Every widget binds a parameter by the name the description gives it, and every label comes from
the parameter's display name, so a renamed or removed parameter fails here, not in front of a
user. The layout is a grid: panels of fixed cells (knob, bar, button, text value) placed by
column and row, in one dark skin whose colours and sizes are the constants below.

Usage:
  tools/make-gui.py                 write resources/zeph_vst3_gui.xml (and the layered parts' own
                                    screen, "resources/Zeph V_gui.xml") from resources/zeph_vst3.xml
  tools/make-gui.py --check         exit 1 (and say which) when a checked-in file is not what
                                    the description gives today
  tools/make-gui.py --description D --out F [--part-out P]    other files (the part's screen
                                    goes beside F unless P names its place)

Every bound widget shows its parameter's name and value in the header's message line while the
mouse is over it or drags it (the editor's message manager; the widgets carry no tooltip text of
their own).

Adding a widget kind to the screen: write a cell function like knob() or bar() that returns its
XML lines for one parameter at (x, y), and call it from a panel's layout below; the GUI XML
element it writes must be one the editor's builder knows (tools/gui-view --strict checks it).
"""
import argparse
import os
import sys
import xml.etree.ElementTree as ET
from xml.sax.saxutils import quoteattr

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# ---- The skin ----------------------------------------------------------------------------------
W, H = 1320, 860
HEADER_H = 56
MARGIN = 12
GAP = 8
PANEL_TITLE_H = 28
CELL_W = 64          # one knob column
KNOB = 40            # knob diameter
BIG_KNOB = 120
LABEL_H = 14
ROW_H = KNOB + LABEL_H + 14

C = {
    "COL_BACK": "FF101215",
    "COL_HEAD": "FF181B20",
    "COL_PANEL": "FF1A1E23",
    "COL_EDGE": "FF2A3038",
    "COL_SUB": "FF20252B",
    "COL_TITLE": "FF9AA5B1",
    "COL_LABEL": "FFB9C2CC",
    "COL_DIM": "FF6C7682",
    "COL_TRACK": "FF2E343C",
    "COL_TEAL": "FF3FD0C8",
    "COL_VIOLET": "FFB38CFF",
    "COL_AMBER": "FFFF9F43",
    "COL_KNOB": "FF262B32",
    "COL_BUTTON": "FF252A31",
    "COL_BTNON": "FF1F4A4A",
    "COL_TEXT": "FFE6E9EC",
    "COL_VALUE": "FF14171B",
}


class Description:
    """The parameters of the description XML, by name."""

    def __init__(self, path):
        self.params = {}
        self.last = {}
        tree = ET.parse(path)
        self.lists = {l.get("name"): [i.get("text") for i in l.iter("item")]
                      for l in tree.getroot().findall("item_list")}
        for section in ("vst", "internal"):
            node = tree.getroot().find(section)
            if node is None:
                continue
            for param in node.iter("param"):
                self.params[param.get("name")] = param
                self.last[section] = param.get("name")

    def names_with_prefix(self, prefix, keep=lambda name: True):
        """The parameters whose names start with `prefix`, in the description's order."""
        return [n for n in self.params if n.startswith(prefix) and keep(n[len(prefix):])]

    def check(self, name):
        if name not in self.params:
            raise SystemExit(f"make-gui: the description has no parameter {name!r}")
        return name

    def display(self, name):
        return self.params[self.check(name)].get("display_name") or name


class Screen:
    def __init__(self, description):
        self.d = description
        self.lines = []
        self.names = set()
        self.indent = 2

    def out(self, text):
        self.lines.append("  " * self.indent + text)

    def title(self, text):
        # Component names are unique in the editor: the builder finds widgets by them.
        if text in self.names:
            raise SystemExit(f"make-gui: two widgets named {text!r}")
        self.names.add(text)
        return quoteattr(text)

    # ---- containers ----------------------------------------------------------------------------
    def open_group(self, name, x, y, w, h, style="group", extra=""):
        self.out(f'<smartcomponent title={self.title(name)} predefined-style="{style}" x="{x}" y="{y}" '
                 f'w="{w}" h="{h}"{extra}>')
        self.indent += 1

    def close_group(self):
        self.indent -= 1
        self.out("</smartcomponent>")

    def panel(self, name, caption, x, y, w, h, accent="COL_TEAL"):
        self.open_group(name, x, y, w, h, "panel")
        self.out(f'<label title={self.title(name + " Caption")} predefined-style="caption" x="12" y="0" '
                 f'w="{w - 24}" h="{PANEL_TITLE_H}" text={quoteattr(caption)}/>')
        self.out(f'<smartcomponent title={self.title(name + " Rule")} x="12" y="{PANEL_TITLE_H - 2}" w="28" h="2" '
                 f'bg-color="{accent}"/>')

    def caption(self, name, text, x, y, w, style="subcaption"):
        self.out(f'<label title={self.title(name)} predefined-style="{style}" x="{x}" y="{y}" w="{w}" '
                 f'h="{LABEL_H}" text={quoteattr(text)}/>')

    # ---- cells: one parameter each ---------------------------------------------------------------
    def label_for(self, param, text, x, y, w):
        self.out(f'<label title={self.title(param + " Label")} predefined-style="label" x="{x}" y="{y}" w="{w}" '
                 f'h="{LABEL_H}" text={quoteattr(text)}/>')

    def knob(self, param, text, x, y, size=KNOB, style="knob", cell=CELL_W, name=None):
        """A knob centred in a cell `cell` wide, its label under it."""
        self.d.check(param)
        name = name or param
        kx = x + (cell - size) // 2
        kind, amount = mod_destination(self, param, name)
        self.out(f'<softknob title={self.title(name)} param="{param}" predefined-style="{style}" x="{kx}" y="{y}" '
                 f'w="{size}" h="{size}"{kind}{amount}')
        self.label_for(name, text, x, y + size + 2, cell)

    def bar(self, param, text, x, y, h, w=14, cell=CELL_W // 2 + 8):
        """A vertical bar, its label under it."""
        self.d.check(param)
        bx = x + (cell - w) // 2
        kind, amount = mod_destination(self, param, param, "softbar")
        self.out(f'<softbar title={self.title(param)} param="{param}" predefined-style="bar" x="{bx}" y="{y}" '
                 f'w="{w}" h="{h}"{kind}{amount}')
        self.label_for(param, text, x, y + h + 4, cell)

    def button(self, param, text, x, y, w=56, h=20, style="toggle"):
        """A switch: on shows the accent."""
        self.d.check(param)
        self.out(f'<buttoncontrolled title={self.title(param)} param="{param}" predefined-style="{style}" x="{x}" '
                 f'y="{y}" w="{w}" h="{h}" text={quoteattr(text)} text-active={quoteattr(text)}/>')

    def value(self, param, text, x, y, w=CELL_W * 2 - 8, label=True, name=None):
        """A value shown as text (a list's item): drag or type to change it."""
        self.d.check(param)
        name = name or param
        if label:
            self.label_for(name, text, x, y, w)
            y += LABEL_H + 2
        self.out(f'<textslider title={self.title(name)} param="{param}" predefined-style="value" x="{x}" y="{y}" '
                 f'w="{w}" h="20"/>')

    def combobox(self, param, text, x, y, w, name=None):
        """A list's item chosen from a menu of all its items; the arrow glyph comes from the
        icon font in the bundle's fonts."""
        self.d.check(param)
        name = name or param
        self.label_for(name, text, x, y, w)
        self.out(f'<combobox title={self.title(name)} param="{param}" predefined-style="combo" x="{x}" '
                 f'y="{y + LABEL_H + 2}" w="{w}" h="20" display-drop-down="1" drop-down-color="COL_AMBER"/>')

    def undo_buttons(self, x, y, h=24):
        """Undo, redo and the switch of the history list: the children the undo widget looks for
        by name. Undo and redo carry, as tooltips, the step they would undo or redo."""
        widths = (("Undo", "UNDO", 52), ("Redo", "REDO", 52), ("ShowHistory", "HISTORY", 64))
        w = sum(bw for _, _, bw in widths) + GAP // 2 * (len(widths) - 1)
        self.out(f'<undosystemdisplay title={self.title("Undo Redo")} x="{x}" y="{y}" w="{w}" h="{h}">')
        self.indent += 1
        bx = 0
        for name, text, bw in widths:
            self.out(f'<button title={self.title(name)} predefined-style="historybutton" x="{bx}" y="0" w="{bw}" h="{h}" '
                     f'text="{text}"/>')
            bx += bw + GAP // 2
        self.indent -= 1
        self.out("</undosystemdisplay>")
        return w


# ---- The screen --------------------------------------------------------------------------------

# ---- Modulation routing on the knobs ---------------------------------------------------------------

# The knobs and bars a modulation source reaches, by the engine destination each one is (an item of
# the matrix's destination list). While a source is chosen they draw its amount as an arc (a band on
# a bar) and a plain drag on the ring edits it; the centre disk, or Shift, still edits the value.
MOD_DESTINATIONS = {
    "Filter_Freq": "Filter Cutoff", "Filter_Res": "Filter Resonance", "Osc_Xmod": "Cross Mod",
    "Osc_Detune2": "Osc 2 Detune", "Osc_Level1": "Osc 1 Level", "Osc_Level2": "Osc 2 Level",
    "Osc_NoiseLevel": "Noise Level",
    "Env2_Attack": "Amp Env Attack", "Env2_Decay": "Amp Env Decay", "Env2_Sustain": "Amp Env Sustain",
    "Env2_Release": "Amp Env Release", "Env1_Attack": "Mod Env Attack", "Env1_Decay": "Mod Env Decay",
    "Env1_Sustain": "Mod Env Sustain", "Env1_Release": "Mod Env Release",
    "LFO_RateUnSynced": "LFO Rate", "Modulation_Depth": "LFO Depth", "Frequency_Depth": "Pitch LFO Depth",
    "Vibrato_RateUnSynced": "Vibrato Rate", "Spread_Global_Amount": "Spread Amount",
    "Osc_Spread_Global_Amount": "Osc Spread", "Filter_Spread_Global_Amount": "Filter Spread",
}
# The source buttons' texts, in the order of the source list after "None".
MOD_SOURCE_TEXTS = ["FUNC 1", "FUNC 2", "FUNC 3", "FUNC 4", "VELOCITY", "KEY", "AFTERTOUCH", "MOD WHEEL",
                    "VIBRATO", "MOD ENV"]
MOD_AMOUNT_PREFIX = "Modulations"
# The widgets made for destinations (their titles), by engine destination index.
MOD_WIDGETS = {}


def mod_destination_index(s, param):
    items = s.d.lists["ModDestinations"]
    return items.index(MOD_DESTINATIONS[param]) - 1


def mod_destination(s, param, name, view="softknob"):
    """The "type" attribute and the amount entry of a widget for `param`, and the element's end;
    a parameter no source reaches keeps the plain widget."""
    if param not in MOD_DESTINATIONS:
        return "", "/>"
    d = mod_destination_index(s, param)
    amount = s.d.check(f"{MOD_AMOUNT_PREFIX}_Dst{d + 1}_Src1_Amount")
    MOD_WIDGETS[d] = name
    return (' type="modulation" mod-color="COL_AMBER"',
            f'><multiple_params param="{amount}" title="mod-amount"/></{view}>')


def mod_sources(s, x, y, w, h):
    """The source strip: one button per modulation source; the lit one is the source every
    destination knob shows (a second click shows none)."""
    s.panel("Modulation Sources", "MODULATION SOURCE", x, y, w, h, accent="COL_AMBER")
    s.d.check("ModSrc_Selected")
    names = s.d.lists["ModSources"][1:]
    bw = (w - 24 - (len(names) - 1) * 6) // len(names)
    for i, text in enumerate(MOD_SOURCE_TEXTS[:len(names)]):
        s.out(f'<buttoncontrolled title={s.title("Mod Source " + names[i])} param="ModSrc_Selected" '
              f'predefined-style="modsource" x="{12 + i * (bw + 6)}" y="{PANEL_TITLE_H + 4}" w="{bw}" h="22" '
              f'text={quoteattr(text)} text-active={quoteattr(text)}/>')
    s.close_group()


# The pages whose knobs a modulation source reaches (the oscillators, filter and modulation pages)
# share one source strip along the editor's bottom; the others use the whole height.
MOD_SOURCE_PAGES = ("Oscillators", "Filter", "Modulation")
MOD_STRIP_H = 64
MOD_STRIP_ROOM = MOD_STRIP_H + GAP


def mod_source_footer(s):
    """The source strip under the pages that have destinations, hidden under the others (a
    positioner follows "Editor Page"); the footer lets clicks through where the strip is not."""
    s.open_group("Mod Source Footer", 0, H - MARGIN - MOD_STRIP_H, W, MOD_STRIP_H,
                 extra=' intercept-mouse="0" allow-click-on-children="1"')
    mod_sources(s, MARGIN, 0, W - 2 * MARGIN, MOD_STRIP_H)
    s.close_group()
    layouts = "".join(f'<item name="{"shown" if page in MOD_SOURCE_PAGES else "hidden"}"/>' for page, _ in PAGES)
    SECTION_ACTIONS.append(f'<positionner title="Mod Source Strip Pages" parent="Mod Source Footer" param="Editor Page">'
                           f'<layout name="shown"><component name="Modulation Sources" x="{MARGIN}" y="0"/></layout>'
                           f'<layout name="hidden"><component name="Modulation Sources" x="{MARGIN}" y="0" hide="1"/>'
                           f'</layout><layouts>{layouts}</layouts></positionner>')


def modulation_manager_action(d):
    """The routing: the chosen source's amounts on every destination widget."""
    sources = d.lists["ModSources"][1:]
    destinations = d.lists["ModDestinations"][1:]
    srcs = "".join(f'\n      <src title={quoteattr("Mod Source " + n)}/>' for n in sources)
    dests = "".join(f'\n      <dest title={quoteattr(MOD_WIDGETS[i])}/>' if i in MOD_WIDGETS else '\n      <dest/>'
                    for i in range(len(destinations)))
    MOD_WIDGETS.clear()
    return (f'    <modulationmanager title="Modulation Routing">\n'
            f'      <multiple_params param="{d.check(MOD_AMOUNT_PREFIX + "_Dst1_Src1_Amount")}" title="first-amount"/>\n'
            f'      <multiple_params param="ModSrc_Selected" title="current-mod-src"/>{srcs}{dests}\n'
            f'    </modulationmanager>\n')


# JUCE's own widgets (the popup menus) in the screen's colours, their rows at the screen's text
# size: the menu font's point height, which gives rows of 18 pixels at 100 % with text as tall
# as the labels'.
MENU_FONT_POINTS = 11


def look_and_feel():
    colours = {"popupmenu-bg": "COL_SUB", "popupmenu-active-bg": "COL_BTNON", "popupmenu-text": "COL_LABEL",
               "popupmenu-active-text": "COL_TEXT"}
    rows = "".join(f'\n    <colour name="{name}" value="{C[colour]}"/>' for name, colour in colours.items())
    return (f'  <lookandfeel>{rows}\n'
            f'    <constants name="popupmenu-item-height" value="{MENU_FONT_POINTS}"/>\n'
            f'  </lookandfeel>\n')


def styles():
    return f"""  <predefined-styles>
    <predefined-style title="panel" bg-color="COL_PANEL" border="1" border-color="COL_EDGE" border-thickness="1"
                      rounded-corners="1" rounded-corners-size="6"/>
    <predefined-style title="group"/>
    <predefined-style title="subpanel" bg-color="COL_SUB" rounded-corners="1" rounded-corners-size="4"/>
    <predefined-style title="caption" text-color="COL_TITLE" font="DejaVu Sans" fontsize="12" bold="1" text-justify="33"/>
    <predefined-style title="subcaption" text-color="COL_DIM" font="DejaVu Sans" fontsize="11" bold="1" text-justify="33"/>
    <predefined-style title="label" text-color="COL_LABEL" font="DejaVu Sans" fontsize="11" text-justify="36" intercept-mouse="0"/>
    <predefined-style title="knob" bg-color="COL_TRACK" fg-color="COL_TEAL" ring-thickness="0.16" center-color="COL_KNOB"
                      center-size="0.7" hover-center-size="0.74" center-shadow="1" center-value-color="COL_TEXT"
                      center-value-thickness="0.14" center-value-width="0.55"
                      unbounded-drag="0" use-wheel="1"/>
    <predefined-style title="knobmod:knob" fg-color="COL_VIOLET"/>
    <predefined-style title="knobbi:knob" fg-color="COL_VIOLET" bipolar="1"/>
    <predefined-style title="knobfx:knob" fg-color="COL_AMBER"/>
    <predefined-style title="bar" bg-color="COL_TRACK" fg-color="COL_TEAL" unbounded-drag="0" use-wheel="1"/>
    <predefined-style title="cell" bg-color="COL_TRACK" fg-color="COL_VIOLET" bipolar="1" horizontal="1"
                      unbounded-drag="0" use-wheel="1"/>
    <predefined-style title="value" bg-color="COL_VALUE" text-color="COL_TEXT" font="DejaVu Sans" fontsize="11" rounded-corners="1"
                      rounded-corners-size="3" text-justify="36" unbounded-drag="0" use-wheel="1"/>
    <predefined-style title="toggle" bg-color="COL_BUTTON" bg-active-color="COL_BTNON" text-color="COL_DIM"
                      text-color-active="COL_TEAL" text-color-hover="COL_LABEL" font="DejaVu Sans" fontsize="11" bold="1"
                      rounded-corners="1" rounded-corners-size="3" border="1" border-color="COL_EDGE"
                      border-thickness="1" text-justify="36"/>
    <predefined-style title="combo" bg-color="COL_VALUE" text-color="COL_TEXT" font="DejaVu Sans" fontsize="11" rounded-corners="1"
                      rounded-corners-size="3" text-justify="36"/>
    <predefined-style title="history" bg-color="COL_PANEL" border="1" border-color="COL_EDGE" border-thickness="1"
                      rounded-corners="1" rounded-corners-size="6" text-color="COL_LABEL" title-color="COL_TITLE"
                      header-color="COL_HEAD" bar-color="COL_TRACK" font="DejaVu Sans" font-title="DejaVu Sans"
                      fontsize="11" fontsize-title="12" row-height="20" padding-x="{HISTORY_PADDING:.4f}" scrollbar-width="6"
                      bg-hover-color="COL_SUB" bg-active-color="COL_BTNON" text-hover-color="COL_TEXT"
                      text-active-color="COL_TEAL" text-color-grey="COL_DIM"/>
    <predefined-style title="tab" bg-color="COL_HEAD" text-color="COL_DIM" text-color-hover="COL_TEXT" font="DejaVu Sans" fontsize="12" bold="1"
                      text-justify="36" border="1" border-color="COL_EDGE" border-thickness="1"
                      rounded-corners="1" rounded-corners-size="3"/>
    <predefined-style title="historybutton:tab" disable-color="B4181B20"/>
    <predefined-style title="pagetab:tab" bg-active-color="COL_BTNON" text-color-active="COL_TEAL"/>
    <predefined-style title="curve" bg-color="COL_VALUE" border="1" border-color="COL_EDGE" border-thickness="1"
                      rounded-corners="1" rounded-corners-size="3" segment-color="COL_VIOLET" pt-color="COL_TEXT"
                      pt-fill-color="COL_VIOLET" display-pt-shadow="1"/>
    <predefined-style title="adsr" bg-color="COL_VALUE" border="1" border-color="COL_EDGE" border-thickness="1"
                      rounded-corners="1" rounded-corners-size="3" fg-color="COL_TEAL" pt-color="COL_TEXT"
                      pt-fill-color="COL_TEAL" pretty-alpha="1" linear-time="0" fake-decay-release-curve="-2.4"
                      sustain-style="line" sustain-size="0.3" shift-drag-enable="1" handle-inset="1"/>
    <predefined-style title="modsource:toggle" text-color-active="COL_AMBER" border-color-active="COL_AMBER"/>
  </predefined-styles>
"""


# The sections' pages, in the order of the "Editor Page" parameter's items, with their tabs' texts.
PAGES = [("Oscillators", "OSC"), ("Filter", "FILTER"), ("Modulation", "MOD"), ("Arpeggiator", "ARP"),
         ("Effects", "EFFECTS")]
TAB_X, TAB_W, TAB_GAP = 176, 68, 8
# The output meters sit between the logo and the tabs.
OUTPUT_METERS_X, METER_W = 152, 6
# The PRESETS button follows the tabs; then room for the A/B compare pair and a section-preset
# choice; the master tune and volume and the undo buttons close the header on the right.
BROWSER_BUTTON_X = TAB_X + len(PAGES) * (TAB_W + TAB_GAP) + 8
BROWSER_BUTTON_W = 80
UNDO_W = 52 + 52 + 64 + 2 * (GAP // 2)
UNDO_X = W - MARGIN - UNDO_W
MASTER_CELL = 56
MASTER_X = UNDO_X - 2 * GAP - 2 * MASTER_CELL
AB_X = BROWSER_BUTTON_X + BROWSER_BUTTON_W + 2 * GAP
# The preset toolbar (previous, the preset's name, next, the main menu) fills the header between
# the A/B pair and the master knobs.
TOOLBAR_X = AB_X + 2 * 64 + GAP + 12
TOOLBAR_W = MASTER_X - GAP - TOOLBAR_X


def page_tabs(s):
    """One tab per page: the lit tab is the shown page's (the tabbed group of the actions keeps
    them and the "Editor Page" parameter in step)."""
    s.d.check("Editor Page")
    for i, (page, text) in enumerate(PAGES):
        s.out(f'<button title={s.title(f"Page {page} Tab")} predefined-style="pagetab" '
              f'x="{TAB_X + i * (TAB_W + TAB_GAP)}" y="16" w="{TAB_W}" h="24" text="{text}"/>')


def page_actions():
    controllers = "".join(f'\n      <controller control="Page {page} Tab" component="Page {page}"/>' for page, _ in PAGES)
    return (f'    <tabbed_group title="Page Tabs">{controllers}\n      <default param="Editor Page"/>\n'
            f'    </tabbed_group>\n')


def header(s):
    """Logo, output meters, the page tabs and PRESETS on the left; master tune and volume and
    undo on the right. The voice controls (polyphony, unison, glide, bend) live on the
    oscillators page, where there is room to read them."""
    s.open_group("Header", 0, 0, W, HEADER_H, extra=' bg-color="COL_HEAD"')
    s.out(f'<label title={s.title("Logo")} x="20" y="10" w="110" h="36" text="ZEPH" text-color="COL_TEXT" '
          f'font="DejaVu Sans" fontsize="28" bold="1" text-justify="33"/>')
    s.out(f'<label title={s.title("Logo Mark")} x="112" y="10" w="30" h="36" text="V" text-color="COL_TEAL" '
          f'font="DejaVu Sans" fontsize="28" bold="1" text-justify="33"/>')
    page_tabs(s)
    output_meters(s, OUTPUT_METERS_X, 10)
    x = MASTER_X
    for param, text in (("MasterTune", "Tune"), ("Master_Volume", "Volume")):
        s.knob(param, text, x, 4, size=32, cell=MASTER_CELL)
        x += MASTER_CELL
    ab_buttons(s, AB_X, 16)
    preset_toolbar(s, TOOLBAR_X, 16)
    s.undo_buttons(UNDO_X, 16)
    s.close_group()


def ab_buttons(s, x, y):
    """A/B comparison of the whole sound: the first button switches to the other setting (it
    shows which one is live), COPY copies the live setting over the other. Each is one undo step."""
    s.d.check("ABView")
    # As tall as the tabs beside them, on the same line.
    s.out(f'<buttoncontrolled title={s.title("AB Switch")} param="ABView" predefined-style="toggle" x="{x}" y="{y}" '
          f'w="64" h="24" text="SOUND A" text-active="SOUND B"/>')
    s.out(f'<button title={s.title("AB Copy")} predefined-style="toggle" x="{x + 64 + GAP}" y="{y}" w="64" h="24" '
          f'text="COPY A/B"/>')
    SECTION_ACTIONS.extend([
        f'<abcomparison title="AB Comparison" param="ABView" last-vst-param="{s.d.last["vst"]}" '
        f'last-internal-param="{s.d.last["internal"]}"/>',
        '<connect title="A/B switch" src="AB Switch" signal="MouseDownVoid" slot="SwitchStates" dest="AB Comparison"/>',
        '<connect title="A/B copy" src="AB Copy" signal="MouseDownVoid" slot="DuplicateState" dest="AB Comparison"/>',
    ])


def preset_toolbar(s, x, y, h=24):
    """The loaded preset's name between previous and next: a click on the name opens the presets
    by type, on the arrows steps through the browser's list (quick steps load only the last one),
    and the menu button opens the main menu (save, save as, import, export, resize, help)."""
    w = TOOLBAR_W
    step_w, menu_w = 20, 22
    name_w = w - 2 * step_w - menu_w - 3 * 2
    s.out(f'<browser_toolbar_preset title={s.title("Preset Toolbar")} x="{x}" y="{y}" w="{w}" h="{h}">')
    s.indent += 1
    s.out(f'<button title={s.title("Toolbar_Preset_Previous")} predefined-style="toggle" x="0" y="0" w="{step_w}" '
          f'h="{h}" text="&lt;" tooltip="Previous preset"/>')
    s.out(f'<button title={s.title("Toolbar_Preset_Preset")} predefined-style="value" x="{step_w + 2}" y="0" '
          f'w="{name_w}" h="{h}" text-color="COL_TEXT" fontsize="12" text-justify="36" ellipsize="1"/>')
    s.out(f'<button title={s.title("Toolbar_Preset_Next")} predefined-style="toggle" x="{step_w + 2 + name_w + 2}" '
          f'y="0" w="{step_w}" h="{h}" text="&gt;" tooltip="Next preset"/>')
    s.out(f'<button title={s.title("Toolbar_Settings_Button")} predefined-style="toggle" x="{w - menu_w}" y="0" '
          f'w="{menu_w}" h="{h}" text="&#8801;" fontsize="14" tooltip="Menu"/>')
    s.indent -= 1
    s.out("</browser_toolbar_preset>")


SAVE_CHOOSERS = {"Save Pack Selector": "Packs", "Save Type Selector": "Types"}


def preset_save_popup(s):
    """The main menu's SAVE PRESET AS form: name, author, bank, type (the subtype) and comment,
    checked before the listener saves; it asks before overwriting a preset."""
    w, h = 420, 250
    s.out(f'<preset-save-popup title={s.title("PresetSavePopup")} predefined-style="panel" x="{(W - w) // 2}" '
          f'y="{(H - h) // 2}" w="{w}" h="{h}" hide="1" darkening-parent="1">')
    s.indent += 1
    s.out(f'<button title={s.title("Toolbar_Save_Title")} predefined-style="caption" x="12" y="0" w="{w - 24}" '
          f'h="{PANEL_TITLE_H}" text="Save As" intercept-mouse="0"/>')
    y = 36
    for name, caption in (("Save Preset Name Editor", "NAME"), ("Save Author Name Editor", "AUTHOR"),
                          ("Save Pack Selector", "BANK"), ("Save Type Selector", "TYPE"),
                          ("Save Comment Name Editor", "COMMENT")):
        s.out(f'<label title={s.title(name + " Caption")} predefined-style="subcaption" x="12" y="{y + 5}" w="90" '
              f'h="{LABEL_H}" text="{caption}"/>')
        if name in SAVE_CHOOSERS:
            # The bank (chosen or typed) and the type with its subtype, chosen from the database.
            info_chooser(s, name, SAVE_CHOOSERS[name], 104, y, w - 116)
        else:
            s.out(f'<textbox title={s.title(name)} predefined-style="value" x="104" y="{y}" w="{w - 116}" h="24" '
                  f'text-justify="33" editable="1"/>')
        y += 34
    s.out(f'<button title={s.title("Save Buttons Cancel")} predefined-style="tab" x="{w - 180}" y="{h - 36}" '
          f'w="80" h="24" text="CANCEL"/>')
    s.out(f'<button title={s.title("Save Buttons Ok")} predefined-style="tab" x="{w - 92}" y="{h - 36}" w="80" '
          f'h="24" text="SAVE"/>')
    s.indent -= 1
    s.out("</preset-save-popup>")


def output_meters(s, x, y, h=36):
    """What the instrument puts out, left beside right: two narrow bars between the logo and the
    tabs that follow the engine's output levels, each on its track, with a peak mark that holds
    and then falls."""
    for i, (param, side) in enumerate((("OutLevelL", "L"), ("OutLevelR", "R"))):
        mx = x + i * (METER_W + 2)
        s.out(f'<smartcomponent title={s.title(f"Output {side} Track")} x="{mx}" y="{y}" w="{METER_W}" h="{h}" '
              f'bg-color="COL_TRACK" intercept-mouse="0"/>')
        s.out(f'<vumeter title={s.title(f"Output {side} Meter")} param="{s.d.check(param)}" '
              f'x="{mx}" y="{y}" w="{METER_W}" h="{h}" bg-color="COL_TEAL" time-to-zero="600" show-peak="1" '
              f'peak-cursor-size="2" time-show-peak="800"/>')


def message_line():
    """The message manager: its line, over the header's logo and tabs while a parameter widget is
    under the mouse or dragged, shows "name: value". The manager itself only places the line."""
    return (f'  <sharedcomponents>\n'
            f'    <messagemanager x="20" y="10" w="350" h="36" hide="1" popup-active="0" bg-color="COL_BTNON" '
            f'text-color="COL_TEXT" font="DejaVu Sans" fontsize="14" bold="1" text-justify="36"/>\n'
            f'  </sharedcomponents>\n')


# The history list's text stands 8 pixels in from its edges; lists read "padding-x" as a fraction
# of their width.
HISTORY_W = 260
HISTORY_LIST_W = HISTORY_W - 16
HISTORY_PADDING = 8 / HISTORY_LIST_W


def history(s):
    """The undo history, over the page's top right corner while HISTORY has opened it; a click on
    a row goes back (or forward) to that state."""
    w, h = HISTORY_W, 320
    x, y = W - MARGIN - w, HEADER_H + 4
    s.open_group("History", x, y, w, h, "panel", extra=' hide="1"')
    s.out(f'<undosystemdisplaylist title={s.title("History List")} predefined-style="history" x="8" y="8" '
          f'w="{w - 16}" h="{h - 44}"/>')
    s.out(f'<button title={s.title("History Close")} predefined-style="tab" x="{w - 8 - 64}" y="{h - 32}" w="64" '
          f'h="24" text="CLOSE"/>')
    s.close_group()


# The oscillators, filter and arpeggiator pages: a tall row of the section's main panels over a
# lower row of the controls that shape how it plays.
PAGE_TOP_H = 480
OSC_PANEL_W = 800
PAGE_BOTTOM_H = H - (HEADER_H + GAP) - MARGIN - PAGE_TOP_H - GAP
MID_KNOB = 64
MID_CELL = 104


def subpanel(s, name, caption, x, y, w, h):
    """A group inside a panel: a darker box with its caption in the top left corner."""
    s.open_group(name, x, y, w, h, "subpanel")
    s.caption(f"{name} Caption", caption, 16, 12, w - 32)


def oscillators(s, x, y, w, h):
    s.panel("Oscillators", "OSCILLATORS", x, y, w, h)
    top = PANEL_TITLE_H + 8
    sub_h = (h - top - 12 - GAP) // 2
    osc_w = 16 + 80 + 8 + 3 * MID_CELL + 12
    for row, k in enumerate((1, 2)):
        subpanel(s, f"Osc {k} Group", f"OSC {k}", 12, top + row * (sub_h + GAP), osc_w, sub_h)
        ky = (sub_h - MID_KNOB - LABEL_H) // 2 + 6
        s.button(f"Osc_Saw{k}", "SAW", 16, ky - 4, 80, 24)
        s.button(f"Osc_Square{k}", "PULSE", 16, ky + 26, 80, 24)
        if k == 2:
            s.button("Osc_Sync", "SYNC", 16, ky + 56, 80, 24)
        cells = [(f"Osc_Freq{k}", "Coarse"), ("Osc_Detune2", "Detune") if k == 2 else None,
                 (f"Osc_Level{k}", "Level")]
        for i, cell in enumerate(cells):
            if cell:
                s.knob(cell[0], cell[1], 104 + i * MID_CELL, ky, size=MID_KNOB, cell=MID_CELL)
        s.close_group()
    # What both oscillators share: the pulse width, cross modulation, pitch envelope and noise.
    sx = 12 + osc_w + GAP
    sw = w - sx - 12
    subpanel(s, "Osc Shape Group", "SHAPE & NOISE", sx, top, sw, 2 * sub_h + GAP)
    cell = (sw - 16) // 2
    grid = [("Osc_PW", "Pulse Width"), ("Osc_Xmod", "Cross Mod"), ("Osc_Fenv", "Pitch Env"),
            ("Osc_NoiseLevel", "Noise")]
    for i, (param, text) in enumerate(grid):
        ky = (i // 2) * (sub_h + GAP) + (sub_h - MID_KNOB - LABEL_H) // 2 + 6
        s.knob(param, text, 8 + (i % 2) * cell, ky, size=MID_KNOB, cell=cell,
               style="knobbi" if param == "Osc_Fenv" else "knob")
    s.close_group()
    s.close_group()


def voices(s, x, y, w, h):
    """How the instrument plays its voices: polyphony, unison, glide and the pitch bend in a grid
    of four, and beside them how hard a key must be struck: the velocity curve."""
    s.panel("Voices", "VOICES", x, y, w, h)
    top = PANEL_TITLE_H + 8
    gw = 316
    gh = (h - top - 12 - GAP) // 2
    groups = ("Polyphony", "Unison", "Glide", "Bend")
    for i, group in enumerate(groups):
        subpanel(s, f"{group} Group", {"Bend": "PITCH BEND"}.get(group, group.upper()), 12 + (i % 2) * (gw + GAP),
                 top + (i // 2) * (gh + GAP), gw, gh)
        vy = (gh - LABEL_H - 22) // 2 + 10
        by = vy + LABEL_H + 2
        # A knob stands level with the value boxes and switches beside it (its centre on theirs),
        # its label under it.
        ky = by + 10 - KNOB // 2
        if group == "Polyphony":
            s.value("Polyphony", "Voices", 16, vy, 120)
            s.value("Legato_Modulations_Mode", "Legato Mod", 152, vy, 120)
        elif group == "Unison":
            s.button("UnisonOn", "UNISON", 16, by - 2, 104, 24)
            s.value("UnisonNb", "Unison Voices", 128, vy, 104)
            s.knob("Osc_UnisonSpread", "Detune", 236, ky, cell=72)
        elif group == "Glide":
            s.knob("Portamento", "Glide", 16, ky, cell=120)
            s.button("Portamento_Quantized", "QUANTIZE", 152, by - 2, 120, 24)
        else:
            s.value("PitchBendRange", "Bend Range", 16, vy, 120)
            s.button("BendOsc2Only", "OSC 2 ONLY", 152, by - 2, 120, 24)
        s.close_group()
    vx = 12 + 2 * (gw + GAP)
    velocity_curve(s, vx, top, w - vx - 12, 2 * gh + GAP)
    s.close_group()


VELOCITY_POINTS = 8


def velocity_curve(s, x, y, w, h):
    """The velocity response: the level each velocity gives (soft keys at the left, hard ones at
    the right), a polyline of up to eight points; a click adds a point, a right click removes one,
    the end points stay on the edges. The keys being played show as fading lines. The CURVES button
    lists the stored curves (the factory's, then the user's): choosing one loads it, SAVE AS stores
    the curve shown. The editor's parameters: the 128 key reports, the point count, then x and y of
    each point. The browser finds its editor and button by their names."""
    subpanel(s, "Velocity Group", "VELOCITY CURVE", x, y, w, h)
    # A numbered scale on two sides: the level a velocity gives at the left, the velocity struck
    # along the bottom (both 0 to 127).
    scale_w = 36
    ex = 16 + scale_w
    ew = w - ex - 16
    eh = h - 36 - 2 * LABEL_H - 14
    s.out(f'<smartcomponent title={s.title("Velocity Curve Frame")} x="{ex}" y="34" w="{ew}" h="{eh}" '
          f'bg-color="COL_VALUE" intercept-mouse="0"/>')
    s.out(f'<browsablevelocityeditor title={s.title("Velocity Curves")} x="0" y="0" w="{w}" h="{h}" '
          f'browser-text-color="COL_TEAL" browser-hover-color="COL_BUTTON" intercept-mouse="0" '
          f'allow-click-on-children="1">')
    s.indent += 1
    # The points keep a hovered dot's radius (17 pixels for their 50-pixel handles) from every
    # edge, so that the corner points draw whole; the curve's axes run inside that margin.
    inset = 17
    s.out(f'<velocitycurveeditor title={s.title("Velocity Curves Editor")} x="{ex}" y="34" w="{ew}" h="{eh}" '
          f'fg-color="COL_TEAL" firstxaxisfixed="1" lastxaxisfixed="1" handle-inset="1">')
    s.indent += 1
    params = [f"KeyboardNote{k}" for k in range(1, 129)] + ["VelCurve_PointCount"]
    for p in range(1, VELOCITY_POINTS + 1):
        params += [f"VelCurve_X{p}", f"VelCurve_Y{p}"]
    for param in params:
        s.out(f'<multiple_params param="{s.d.check(param)}"/>')
    s.indent -= 1
    s.out("</velocitycurveeditor>")
    s.out(f'<button title={s.title("Velocity Curves List Button")} predefined-style="historybutton" '
          f'x="{w - 16 - 80}" y="6" w="80" h="22" text="CURVES"/>')
    s.indent -= 1
    s.out("</browsablevelocityeditor>")
    graduation = ('mapping-min="0" mapping-max="127" mapping-precision="0" text-color="COL_DIM" bg-color="00000000" '
                  'font="DejaVu Sans" fontsize="10" intercept-mouse="0"')
    # Each scale reaches past the curve's axis ends by its padding, so that the end labels draw
    # whole while the marks stand level with the axes (the editor's edges less the inset).
    pad = 12
    s.out(f'<graduation title={s.title("Velocity Level Scale")} x="12" y="{34 + inset - pad}" w="{scale_w}" '
          f'h="{eh - 2 * inset + 2 * pad}" padding="{pad}" style="bottom-to-top" graduation-step="32" min-distance="20" '
          f'text-justify="34" {graduation}/>')
    s.out(f'<graduation title={s.title("Velocity Scale")} x="{ex + inset - pad}" y="{34 + eh + 2}" '
          f'w="{ew - 2 * inset + 2 * pad}" h="{LABEL_H}" padding="{pad}" style="left-to-right" graduation-step="16" '
          f'min-distance="28" text-justify="36" {graduation}/>')
    s.caption("Velocity Soft", "SOFT", 16, 34 + eh + 2 + LABEL_H + 2, 80)
    s.out(f'<label title={s.title("Velocity Hard")} predefined-style="subcaption" x="{ex + ew - 80}" '
          f'y="{34 + eh + 2 + LABEL_H + 2}" w="80" h="{LABEL_H}" text="HARD" text-justify="34"/>')
    s.close_group()


def filter_panel(s, x, y, w, h):
    s.panel("Filter", "FILTER", x, y, w, h)
    top = PANEL_TITLE_H + 8
    # The cutoff is the one big knob of the screen: its centre is where the tests drag.
    s.knob("Filter_Freq", "Cutoff", 12, top + 16, size=BIG_KNOB, cell=w - 24, name="Filter Cutoff")
    ky = top + 16 + BIG_KNOB + LABEL_H + 32
    cell = (w - 24) // 2
    s.knob("Filter_Res", "Resonance", 12, ky, size=MID_KNOB, cell=cell)
    s.knob("Filter_SpreadAmount1", "Spread", 12 + cell, ky, size=MID_KNOB, cell=cell)
    by = ky + MID_KNOB + LABEL_H + 32
    s.value("Filter_4PoleMode", "Slope", 12 + (cell - 120) // 2, by, 120)
    s.button("Filter_KeyTrack", "KEY TRACK", 12 + cell + (cell - 120) // 2, by + LABEL_H + 2, 120, 20)
    # What moves the cutoff besides the envelope: the same parameters as on the LFO and spread
    # panels, gathered here.
    my = by + 2 * LABEL_H + 40
    subpanel(s, "Filter Mod Group", "MODULATION", 12, my, w - 24, h - my - 12)
    mky = (h - my - 12 - MID_KNOB - LABEL_H) // 2 + 8
    s.knob("Filter_FreqMod", "LFO Amount", 0, mky, size=MID_KNOB, cell=(w - 24) // 2, style="knobmod",
           name="Filter LFO Amount")
    s.knob("Filter_Spread_Global_Amount", "Stereo Spread", (w - 24) // 2, mky, size=MID_KNOB, cell=(w - 24) // 2,
           style="knobmod", name="Filter Stereo Spread")
    s.close_group()
    s.close_group()


# Where the engine reports how far each envelope has run (none for the amplitude envelope).
ENVELOPE_FEEDBACK = {"Env1": ("Env1_OutState", "Env1_OutStatePhase")}


def adsr_editor(s, prefix, index, x, y, w, h):
    """The envelope drawn and edited: its attack, decay-and-sustain and release points drag (with
    Shift only the boundary between two segments moves); the horizontal axis of each segment is
    its time parameter's knob travel, so short times stay editable. The dot follows the engine's
    envelope where the engine reports it."""
    s.out(f'<adsrenvelope title={s.title(prefix + " ADSR")} predefined-style="adsr" index="{index}" x="{x}" '
          f'y="{y}" w="{w}" h="{h}">')
    s.indent += 1
    roles = [("Attack", "attack"), ("Decay", "decay"), ("Sustain", "sustain"), ("Release", "release")]
    for stage, role in roles:
        s.out(f'<multiple_params param="{s.d.check(prefix + "_" + stage)}" title="{role}"/>')
    if prefix in ENVELOPE_FEEDBACK:
        phase, position = ENVELOPE_FEEDBACK[prefix]
        s.out(f'<multiple_params param="{s.d.check(phase)}" title="feedback_current_phase"/>')
        s.out(f'<multiple_params param="{s.d.check(position)}" title="feedback_phase_position"/>')
    s.indent -= 1
    s.out("</adsrenvelope>")


def envelopes(s, x, y, w, h):
    """The amplitude and the modulation envelope, one above the other: each an editor of its
    curve beside four tall bars."""
    s.panel("Envelopes", "ENVELOPES", x, y, w, h)
    top = PANEL_TITLE_H + 8
    gh = (h - top - 12 - GAP) // 2
    for group, (prefix, caption) in enumerate((("Env2", "AMP ENVELOPE"), ("Env1", "MOD ENVELOPE"))):
        subpanel(s, f"{prefix} Group", caption, 12, top + group * (gh + GAP), w - 24, gh)
        editor_w = (w - 24) * 3 // 5
        bar_h = gh - 40 - LABEL_H - 16
        adsr_editor(s, prefix, group + 1, 16, 36, editor_w, bar_h + LABEL_H + 4)
        bars_x = 16 + editor_w + 16
        cell = (w - 24 - bars_x - 16) // 4
        for i, (stage, text) in enumerate((("Attack", "Attack"), ("Decay", "Decay"), ("Sustain", "Sustain"),
                                           ("Release", "Release"))):
            s.bar(f"{prefix}_{stage}", text, bars_x + i * cell, 36, bar_h, w=24, cell=cell)
        s.close_group()
    s.close_group()


def spread(s, x, y, w, h):
    s.panel("Spread", "STEREO SPREAD", x, y, w, h, accent="COL_VIOLET")
    top = PANEL_TITLE_H + 8
    s.button("Spread_Mode", "ON", w - 12 - 48, 5, 48, 18)
    # The engine reports where each section's voices sit: the picture follows the sound.
    entries = "".join(f'<multiple_params param="{s.d.check(p)}" title="{t}"/>' for p, t in
                      (("OutOscSpread", "OscSpread"), ("OutLFOSpread", "LFOSpread"),
                       ("OutFilterSpread", "FilterSpread")))
    knob_row = MID_KNOB + LABEL_H + 24
    s.out(f'<spread-visualizer title={s.title("Spread Visualizer")} x="12" y="{top}" w="{w - 24}" '
          f'h="{h - top - knob_row - 12}" text-color="COL_LABEL" font="DejaVu Sans" fontsize="11">{entries}'
          f'</spread-visualizer>')
    cell = (w - 24) // 3
    for i, (param, text) in enumerate((("Spread_Global_Amount", "Amount"), ("Osc_Spread_Global_Amount", "Osc"),
                                       ("Filter_Spread_Global_Amount", "Filter"))):
        s.knob(param, text, 12 + i * cell, h - knob_row, size=MID_KNOB, cell=cell, style="knobmod")
    s.close_group()


def lfo(s, x, y, w, h):
    s.panel("LFO", "LFO & VIBRATO", x, y, w, h)
    top = PANEL_TITLE_H + 6
    s.value("LFO_Waveform", "Shape", 12, top, 112)
    s.value("LFO_RateSynced", "Synced Rate", 132, top, 88)
    s.button("LFO_MidiSync", "SYNC", 228, top + 16, 48)
    s.button("LFO_KeyRetrig", "RETRIG", 284, top + 16, 56)
    s.button("VolumeMod", "TO VOL", 348, top + 16, 56)
    ry = top + 44
    for i, (param, text) in enumerate((("LFO_RateUnSynced", "Rate"), ("LFO_Fade", "Fade In"),
                                       ("Modulation_Depth", "Depth"), ("Frequency_Depth", "Pitch Amt"),
                                       ("Osc1_FreqMod", "Pitch 1"), ("Osc2_FreqMod", "Pitch 2"),
                                       ("Filter_FreqMod", "Filter"))):
        s.knob(param, text, 8 + i * CELL_W, ry, style="knob" if i < 4 else "knobmod")
    ry += ROW_H
    s.knob("Osc1_PWMod", "PW 1", 8, ry, style="knobmod")
    s.knob("Osc2_PWMod", "PW 2", 8 + CELL_W, ry, style="knobmod")
    lfo_wave_display(s, 8 + 2 * CELL_W + 4, ry + 2, 92, ROW_H - 14)
    vx = 8 + 2 * CELL_W + 4 + 92 + 16
    s.out(f'<smartcomponent title={s.title("Vibrato Divider")} x="{vx - 8}" y="{ry}" w="1" h="{ROW_H - 10}" '
          f'bg-color="COL_EDGE"/>')
    s.caption("Vibrato Caption", "VIBRATO", vx, ry - 2, 72)
    s.value("Vibrato_Wave", "Shape", vx, ry + 14, 72, label=False)
    s.button("Vibrato_Osc1", "OSC 1", vx + 80, ry + 14, 52)
    s.button("Vibrato_Osc2", "OSC 2", vx + 80, ry + 38, 52)
    s.knob("Vibrato_RateUnSynced", "Rate", vx + 140, ry)
    s.close_group()


# The display's shapes (sine, triangle, rising saw, falling saw, square, held and smooth random)
# for the LFO's shape items, in the items' order.
LFO_WAVE_SHAPES = {"Sine": 0, "Triangle": 1, "Saw Up": 2, "Saw Down": 3, "Square": 4, "Sample & Hold": 5,
                   "Smooth Random": 6}


def lfo_wave_display(s, x, y, w, h):
    """One cycle of the LFO's shape: a converter turns the shape parameter's item (host
    automation included) into the display's shape. The display is bound to the parameter under a
    title it does not read, so that it is a bound widget like the others."""
    name = "LFO Wave Display"
    s.out(f'<waveformdisplay title={s.title(name)} x="{x}" y="{y}" w="{w}" h="{h}" bg-color="COL_VALUE" '
          f'rounded-corners="1" rounded-corners-size="3" wave-color="COL_TEAL" axis-color="COL_EDGE" stroke-width="2.5" glow-width="10" upward="1">'
          f'<multiple_params param="LFO_Waveform" title="Shape Item"/></waveformdisplay>')
    items = s.d.lists[s.d.params[s.d.check("LFO_Waveform")].find("item_list").get("name")]
    shapes = "".join(f'<child int="{LFO_WAVE_SHAPES[item]}"/>' for item in items)
    SECTION_ACTIONS.append(f'<discrete_param_converter title="LFO Wave Shape" param="LFO_Waveform" type="int" '
                           f'dest="{name}" slot="SetWaveform">{shapes}</discrete_param_converter>')


def functions(s, x, y, w, h):
    function_section_panel(s, x, y, w, h)


def modulation(s, x, y, w, h):
    s.panel("Modulation", "MODULATION MATRIX", x, y, w, h, accent="COL_VIOLET")
    top = PANEL_TITLE_H + 8
    src_w = 112
    cols = 8
    cell_w = (w - 24 - src_w - 8) // cols
    row_h = (h - top - 12) // 9
    # The matrix's rows are its sources, its columns the destinations each amount reaches.
    s.caption("Matrix Source Caption", "FROM \u2193   TO \u2192", 12, top + 3, src_w + 8)
    for c in range(1, cols + 1):
        s.value(f"ModMatrix_Destination{c}", "", 12 + src_w + 8 + (c - 1) * cell_w, top, cell_w - 4,
                label=False)
    for r in range(1, 9):
        ry = top + r * row_h
        s.out(f'<smartcomponent title={s.title(f"Matrix Row {r}")} x="8" y="{ry - (row_h - 28) // 2}" w="{w - 16}" '
              f'h="{row_h - 8}" '
              f'bg-color="COL_SUB" rounded-corners="1" rounded-corners-size="3" intercept-mouse="0"/>')
        matrix_row_mark(s, r, 8, ry - (row_h - 28) // 2, w - 16, row_h - 8)
        s.value(f"ModMatrix_Source{r}", "", 12, ry, src_w, label=False)
        for c in range(1, cols + 1):
            param = f"ModMatrix_Amount{r}_{c}"
            s.d.check(param)
            cx = 12 + src_w + 8 + (c - 1) * cell_w
            s.out(f'<softbar title={s.title(param)} param="{param}" predefined-style="cell" x="{cx}" y="{ry + 2}" '
                  f'w="{cell_w - 4}" h="16"/>')
    s.close_group()


def matrix_row_mark(s, r, x, y, w, h):
    """The outline of row r while its source is the one the source strip shows: the routings of
    that source stand out in the grid as they do on the knobs."""
    name = f"Matrix Row {r} Mark"
    s.out(f'<smartcomponent title={s.title(name)} x="{x}" y="{y}" w="{w}" h="{h}" hide="1" bg-color="24FF9F43" '
          f'border="1" border-color="COL_AMBER" border-thickness="1" rounded-corners="1" rounded-corners-size="3" '
          f'intercept-mouse="0"/>')
    SECTION_ACTIONS.append(f'<param_match_show title="Matrix Row {r} Shown Source" components="{name}">'
                           f'<multiple_params param="{s.d.check(f"ModMatrix_Source{r}")}"/>'
                           f'<multiple_params param="{s.d.check("ModSrc_Selected")}"/></param_match_show>')


def arpeggiator(s, x, y, w, h):
    s.panel("Arpeggiator", "ARPEGGIATOR", x, y, w, h)
    top = PANEL_TITLE_H + 8
    gh = 96
    subpanel(s, "Arp Play Group", "PLAY", 12, top, 344, gh)
    s.button("ArpSeq_On", "ARP ON", 16, 44, 96, 24)
    s.button("ArpSeq_Hold", "HOLD", 124, 44, 96, 24)
    s.button("ArpSeq_MidiSync", "SYNC", 232, 44, 96, 24)
    s.close_group()
    subpanel(s, "Arp Pattern Group", "PATTERN", 12 + 344 + GAP, top, w - 24 - 344 - GAP, gh)
    vx = 16
    for param, text, vw in (("ArpSeq_ArpModeInternal", "Mode", 112), ("ArpSeq_RateSynced", "Rate", 80),
                            ("ArpSeq_OctaveRepeat", "Octaves", 80), ("ArpSeq_RetriggerMode", "Retrigger", 104),
                            ("ArpSeq_PitchScale", "Scale", 120), ("ArpSeq_Realign", "Realign", 80),
                            ("ArpSeq_RepeatedKeys", "Repeats", 88)):
        s.value(param, text, vx, 30, vw)
        vx += vw + 12
    s.button("ArpSeq_PolyRhythm", "POLY", vx, 30 + LABEL_H + 2, 80, 20)
    s.close_group()
    ky = top + gh + GAP
    subpanel(s, "Arp Step Group", "STEP", 12, ky, w - 24, h - ky - 12)
    knobs = (("ArpSeq_RateUnSynced", "Free Rate"), ("ArpSeq_GateLength1", "Gate"), ("ArpSeq_Swing", "Swing"),
             ("ArpSeq_VelocityAmount", "Velocity"), ("ArpSeq_PitchScaleTranspose", "Transpose"),
             ("ArpSeq_Slide1", "Slide"), ("ArpSeq_TrigProba1", "Probability"))
    cell = (w - 24 - 32) // len(knobs)
    for i, (param, text) in enumerate(knobs):
        s.knob(param, text, 16 + i * cell, (h - ky - 12 - MID_KNOB - LABEL_H) // 2 + 6, size=MID_KNOB + 8,
               cell=cell)
    s.close_group()
    s.close_group()


def arp_random(s, x, y, w, h):
    s.panel("Arp Random", "RANDOM", x, y, w, h, accent="COL_VIOLET")
    top = PANEL_TITLE_H + 8
    s.button("ArpSeq_Randomize", "RANDOMIZE", 12, top + 4, 120, 24)
    s.value("ArpSeq_RandomizeRate", "", 140, top + 6, 104, label=False)
    texts = ("Pitch", "Octave", "Velocity", "Gate", "Trigger", "Slide")
    cell = (w - 24) // 3
    gy = top + 40
    pitch = (h - gy - 12) // 2
    for n, text in enumerate(texts, start=1):
        s.knob(f"ArpSeq_Random{n}_Amount", text, 12 + ((n - 1) % 3) * cell,
               gy + ((n - 1) // 3) * pitch + (pitch - MID_KNOB - LABEL_H) // 2, size=MID_KNOB, cell=cell,
               style="knobmod")
    s.close_group()


def arp_user_scale(s, x, y, w, h):
    """The weight of each note of the user scale (the arpeggiator's "User" scale), C to B."""
    s.panel("Arp User Scale", "USER SCALE", x, y, w, h, accent="COL_VIOLET")
    top = PANEL_TITLE_H + 8
    notes = ("C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B")
    cell = (w - 24) // len(notes)
    for n, text in enumerate(notes, start=1):
        s.bar(f"ArpSeq_UserScaleWeight{n}", text, 12 + (n - 1) * cell, top + 4, h - top - 12 - LABEL_H - 12,
              w=16, cell=cell)
    s.close_group()


FX_TYPES = [
    ("Reverb", [("Dattorro_Decay", "Decay"), ("Dattorro_Predelay", "Predelay"), ("Dattorro_Damping", "Damping"),
                ("Dattorro_E_Size", "Size"), ("Dattorro_LPBandWith", "High Cut"), ("Dattorro_HPBandWith", "Low Cut"),
                ("Dattorro_Wet", "Wet")], [("Dattorro_Freeze", "FREEZE")]),
    ("Delay", [("Delay_DelayTimeMs", "Time"), ("Delay_Feedback", "Feedback"), ("Delay_Wet", "Wet"),
               ("Delay_HPFreq", "Low Cut"), ("Delay_LPFreq", "High Cut")],
     [("Delay_MidiSync", "SYNC"), ("Delay_StereoMode", "PING-PONG")]),
    ("Chorus", [("Chorus_DryWet", "Mix"), ("Chorus_Delay", "Delay"), ("Chorus_Depth", "Depth"),
                ("Chorus_Freq", "Rate"), ("Chorus_Feedback", "Feedback")], []),
    ("Flanger", [("Flanger_Chorus_DryWet", "Mix"), ("Flanger_MinDelay", "Delay"), ("Flanger_DepthFlanger", "Depth"),
                 ("Flanger_Chorus_Freq", "Rate"), ("Flanger_Chorus_Feedback", "Feedback")], []),
    ("Phaser", [("Phaser_Freq", "Freq"), ("Phaser_Feedback", "Feedback"), ("Phaser_LFOAmount", "Depth"),
                ("Phaser_LFO_RateUnSynced", "Rate"), ("Phaser_Gain", "Mix")], [("Phaser_LFO_MidiSync", "SYNC")]),
    ("Drive", [("TS808_Drive", "Drive"), ("TS808_Tone", "Tone"), ("TS808_Level", "Level"), ("TS808_DryWet", "Mix")],
     []),
    ("Compressor", [("Compressor_Threshold", "Threshold"), ("Compressor_Ratio", "Ratio"),
                    ("Compressor_Attack", "Attack"), ("Compressor_Release", "Release"),
                    ("Compressor_KneeWidth", "Knee"), ("Compressor_Wet", "Mix")], [("Compressor_Makeup", "MAKEUP")]),
    ("Crusher", [("BitCrusher_Bitdepth", "Bits"), ("BitCrusher_Downsample", "Reduce"),
                 ("BitCrusher_Wet", "Mix")], []),
    ("Filter", [("MultiModeFilter_Freq", "Cutoff"), ("MultiModeFilter_Q", "Q"), ("MultiModeFilter_Wet", "Mix")], []),
]


def effects(s, x, y, w, h):
    s.open_group("Page Effects", x, y, w, h)
    s.open_group("Effects Bar", 0, 0, w, 36, "subpanel")
    s.button("FX_Enable", "EFFECTS ON", 8, 8, 96)
    s.caption("Routing Caption", "ROUTING", 120, 11, 60)
    s.value("FX_Routing", "", 180, 8, 88, label=False)
    s.close_group()
    effect_section_panel(s, 0, 44, w, h - 44)
    s.close_group()


# ---- Section panels: one panel per repeated section --------------------------------------------
# A repeated section (the four functions ...) is shown by one set of widgets bound to the first
# instance's parameters; a block selector moves their bindings to the instance that a row of tabs
# selects. COPY remembers the shown instance, PASTE copies it onto the shown one as one undo step.

SECTION_ACTIONS = []

FUNCTION_BLOCKS = ("FuncBLOCK_IDX_Enable", "FuncBLOCK_IDX_LastActivePointIndex")
# The curve editor's parameters follow the tabs too: the points, the tensions, and the playback
# position the engine reports.
FUNCTION_CURVE_BLOCKS = ("FuncBLOCK_IDX_PointX1", "FuncBLOCK_IDX_Tension1", "FuncBLOCK_IDX_OutputValue",
                         "FuncBLOCK_IDX_LoopStart")
FUNCTION_POINTS = 16
# A copy takes the whole function, its shape's points and tensions too.
FUNCTION_COPY_BLOCKS = FUNCTION_BLOCKS + ("FuncBLOCK_IDX_PointX1", "FuncBLOCK_IDX_Tension1", "FuncBLOCK_IDX_LoopStart")


def section_tabs(s, prefix, select_param, count, caption, y, tab_w):
    """Tabs that show instance k of a section: each lights while the selection is its item."""
    s.d.check(select_param)
    for k in range(1, count + 1):
        s.out(f'<buttoncontrolled title={s.title(f"{prefix} Tab {k}")} param="{select_param}" predefined-style="toggle" '
              f'x="{12 + (k - 1) * (tab_w + 4)}" y="{y}" w="{tab_w}" h="22" text="{caption} {k}" '
              f'text-active="{caption} {k}" state-on-discrete-value="{k - 1}" state-off-discrete-value="{k - 1}"/>')


def section_copy_paste(s, prefix, select_param, source_param, blocks, count, x, y):
    """COPY stores the shown instance's number in `source_param`; PASTE copies that instance onto
    the shown one (converters read both numbers, the block modifier copies)."""
    s.d.check(source_param)
    for name, text, bx in (("Copy", "COPY", x), ("Paste", "PASTE", x + 60)):
        s.out(f'<button title={s.title(f"{prefix} {name}")} predefined-style="toggle" x="{bx}" y="{y}" w="56" h="22" '
              f'text="{text}"/>')
    starts = " ".join(f'block-start-param="{b}"' for b in blocks)
    pairs = "".join(f'<child int1="{k}" int2="{k}"/>' for k in range(count))
    SECTION_ACTIONS.extend([
        f'<param_block_modifier title="{prefix} Blocks" {starts} max-block="{count}" '
        f'transaction_name="Paste {prefix} @"/>',
        f'<discrete_param_converter title="{prefix} Shown Number" param="{select_param}" type="int" '
        f'signal_on_param_changed="0"/>',
        f'<discrete_param_converter title="{prefix} Copied Number" param="{source_param}" type="int" '
        f'signal_on_param_changed="0"/>',
        f'<discrete_param_converter title="{prefix} Copy To Shown" param="{source_param}" param2="{select_param}" '
        f'type="int_int" signal_on_param_changed="0" dest="{prefix} Blocks" slot="CopyPasteBlock">{pairs}'
        f'</discrete_param_converter>',
        f'<connect title="{prefix} copy reads" src="{prefix} Copy" signal="MouseDownVoid" '
        f'slot="ConvertAndSignalParam" dest="{prefix} Shown Number"/>',
        f'<connect title="{prefix} copy stores" src="{prefix} Shown Number" signal="IntChanged" '
        f'slot="SetParamValue" dest="{prefix} Copied Number"/>',
        f'<connect title="{prefix} paste" src="{prefix} Paste" signal="MouseDownVoid" '
        f'slot="ConvertAndSignalParam" dest="{prefix} Copy To Shown"/>',
    ])


# Section presets: a function's shape (its points and tensions) and an effect slot's settings.
SHAPE_PARAMS = ("LastActivePointIndex", "PointX", "PointY", "Tension")


def function_shape_params(d, k):
    return d.names_with_prefix(f"Func{k}_", lambda rest: rest.startswith(SHAPE_PARAMS))


def effect_preset_params(d, k):
    # Outputs of the effect (meters, lights) belong to no preset.
    return [n for n in d.names_with_prefix(f"FX{k}_") if d.params[n].get("savedinpreset") != "0"]


def section_presets(s, prefix, select_param, count, params_of, path, caption, x, y, w):
    """The section's preset menu: lists, loads, saves and deletes presets of the shown instance
    (target k - 1 is instance k, chosen by `select_param`). The presets live in
    <preset root>/Local/<path>/Factory and User; factory ones ship with the bundle."""
    name = f"{prefix} Preset Browser"
    s.d.check(select_param)
    s.out(f'<localpresetcombobrowser_controlled title={s.title(name)} param="{select_param}" predefined-style="combo" '
          f'x="{x}" y="{y}" w="{w}" h="22" show-preset-name="1" show-save="1" none-text="PRESETS" '
          f'browser-header={quoteattr(caption)}/>')
    blocks = "".join("<controlled-block>" + "".join(f'<controlled param="{n}"/>' for n in params_of(s.d, k))
                     + "</controlled-block>" for k in range(1, count + 1))
    SECTION_ACTIONS.append(f'<localpresetmanager title="{prefix} Presets" extension="xml" path="{path}" '
                           f'handler="{name}" history-description="{prefix} Preset">{blocks}</localpresetmanager>')


def local_preset_save_popup(s):
    """The name box of SAVE AS in the section preset menus (one for every menu)."""
    w, h = 320, 116
    s.open_group("LocalPresetSavePopup", (W - w) // 2, (H - h) // 2, w, h, "panel", extra=' hide="1"')
    s.out(f'<label title={s.title("LocalPreset Save Caption")} predefined-style="caption" x="12" y="0" w="{w - 24}" '
          f'h="{PANEL_TITLE_H}" text="SAVE PRESET AS"/>')
    s.out(f'<textbox title={s.title("Save LocalPreset Name Editor")} predefined-style="value" x="12" y="34" '
          f'w="{w - 24}" h="24" text-justify="33"/>')
    s.out(f'<button title={s.title("LocalPreset Save Buttons Cancel")} predefined-style="tab" x="{w - 180}" '
          f'y="{h - 36}" w="80" h="24" text="CANCEL"/>')
    s.out(f'<button title={s.title("LocalPreset Save Buttons Ok")} predefined-style="tab" x="{w - 92}" y="{h - 36}" '
          f'w="80" h="24" text="SAVE"/>')
    s.close_group()


def function_partials(s, count, y, tab_w):
    """The row of functions: a partial selector whose items are the FUNCTION k tabs. A click
    makes its function the edited one (Func_Edited, None first); Func_Selected, which the panel's
    widgets and the engine's reports follow, follows it through a converter (both are kept in the
    plug-in's state, so a restored editor shows the function it showed)."""
    name = "Function Partials"
    s.d.check("Func_Edited")
    s.out(f'<partialselector title={s.title(name)} x="12" y="{y}" w="{count * (tab_w + 4) - 4}" h="22" '
          f'nb-partial="{count}" partial-default-color="COL_BUTTON" partial-hover-color="COL_SUB" '
          f'partial-selected-color="COL_BTNON" partial-active-color="COL_BTNON" allow-empty-selection="0" '
          f'allow-multiple-selection="0">')
    s.indent += 1
    s.out('<multiple_params param="Func_Edited" title="Edited"/>')
    for k in range(1, count + 1):
        s.out(f'<multiple_params param="{s.d.check(f"Func{k}_TabSelected")}" title="Selected {k}"/>')
    for k in range(1, count + 1):
        s.out(f'<button title={s.title(f"{name}_Item_{k}")} predefined-style="toggle" text-color="COL_LABEL" '
              f'x="{(k - 1) * (tab_w + 4)}" y="0" w="{tab_w}" h="22" text="FUNCTION {k}"/>')
    s.indent -= 1
    s.out("</partialselector>")
    edited = '<child ignore="1"/>' + "".join(f'<child int="{k}"/>' for k in range(count))
    SECTION_ACTIONS.extend([
        '<discrete_param_converter title="Function Shown Number" param="Func_Selected" type="int" '
        'signal_on_param_changed="0"/>',
        f'<discrete_param_converter title="Function Edited Number" param="Func_Edited" type="int" '
        f'dest="Function Shown Number" slot="SetParamValue">{edited}</discrete_param_converter>',
        f'<connect title="Function row picks" src="{name}" signal="SCList_LastActive" '
        f'slot="PartialSelect_LastActive" dest="{name}"/>',
    ])


def function_copy_icons(s, count, x, y, w):
    """One copy icon per function, following the row's statuses: the first click chooses the
    function to copy (FROM), the second the one it is pasted onto, as one undo step "Paste
    Function k"; the block modifier copies the whole function."""
    s.d.check("Func_CopySource")
    s.d.check("Func_CopyIcon")
    icon_w = (w - (count - 1) * 2) // count
    for k in range(1, count + 1):
        s.out(f'<copyicon title={s.title(f"Function Copy {k}")} predefined-style="toggle" '
              f'x="{x + (k - 1) * (icon_w + 2)}" y="{y}" w="{icon_w}" h="22" index="{k}" sc-style="1" '
              f'default-color="COL_DIM" selected-color="COL_TEXT" active-color="COL_TEAL" '
              f'default-circle-color="COL_BUTTON" active-circle-color="FF286060" fontsize="10"/>')
    starts = " ".join(f'block-start-param="{b}"' for b in FUNCTION_COPY_BLOCKS)
    params = "".join(f'<multiple_params param="{s.d.check(f"Func{k}_CopyIconSelected")}"/>'
                     for k in range(1, count + 1))
    icons = "".join(f'<component name="Function Copy {k}"/>' for k in range(1, count + 1))
    pairs = '<child ignore="1"/>' + "".join(f'<child int1="{k}" int2="{k}"/>' for k in range(count))
    SECTION_ACTIONS.extend([
        f'<param_block_modifier title="Function Blocks" {starts} max-block="{count}" '
        f'transaction_name="Paste Function @"/>',
        '<discrete_param_converter title="Function Copied Number" param="Func_CopySource" type="int" '
        'signal_on_param_changed="0"/>',
        '<discrete_param_converter title="Function Copy Icon Number" param="Func_CopyIcon" type="int" '
        'signal_on_param_changed="0" dest="Function Copied Number" slot="SetParamValue"/>',
        f'<discrete_param_converter title="Function Copy To Icon" param="Func_CopySource" param2="Func_CopyIcon" '
        f'type="int_int" signal_on_param_changed="0" dest="Function Blocks" slot="CopyPasteBlock">{pairs}'
        f'</discrete_param_converter>',
        f'<copyselector title="Function Copy Selector" param="Func_CopyIcon" nb-components="{count}" '
        f'transaction_name="Paste Function @" copy-text="COPY" copied-text="FROM" paste-text="PASTE">{params}'
        f'{icons}</copyselector>',
        '<connect title="Function copy chooses" src="Function Copy Selector" signal="TrigCopy" '
        'slot="ConvertAndSignalParam" dest="Function Copy Icon Number"/>',
        '<connect title="Function copy pastes" src="Function Copy Selector" signal="TrigPaste" '
        'slot="ConvertAndSignalParam" dest="Function Copy To Icon"/>',
        '<connect title="Function copy ends" src="Function Copy Selector" signal="TrigPaste" slot="PasteDone" '
        'dest="Function Copy Selector"/>',
    ] + [f'<connect title="Function copy icon {k} follows" src="Function Partials" '
         f'signal="PartialSelect_ItemStatus" slot="UpdateStatus" dest="Function Copy {k}"/>'
         for k in range(1, count + 1)])


def function_section_panel(s, x, y, w, h):
    """The four functions in one panel: a row of tabs chooses which one its widgets edit, and a
    row of copy icons copies one function onto another."""
    s.panel("Functions", "FUNCTIONS", x, y, w, h, accent="COL_VIOLET")
    top = PANEL_TITLE_H + 6
    tab_w = 88
    function_partials(s, 4, top, tab_w)
    icons_w = 162
    function_copy_icons(s, 4, w - 12 - icons_w, top, icons_w)
    section_presets(s, "Function", "Func_Selected", 4, function_shape_params, "Zeph V/Function Shapes",
                    "FUNCTION SHAPES", w - 12 - icons_w - 8 - 120, top, 120)
    py = top + 30
    s.open_group("Function", 12, py, w - 24, h - py - 10, "subpanel")
    pw = w - 24
    s.button("Func1_Enable", "ON", 8, 8, 48)
    knobs = (("Func1_RateUnSynced", "Rate", "knob"), ("Func1_Amount", "Amount", "knobbi"),
             ("Func1_Smooth", "Smooth", "knob"), ("Func1_Swing", "Swing", "knob"),
             ("Func1_PhaseInit", "Phase", "knob"))
    for i, (param, text, style) in enumerate(knobs):
        s.knob(param, text, 64 + i * CELL_W, 6, style=style, name=f"Function {text}")
    # Under the knobs the values, and under them the switches in one row: the curve takes the
    # rest of the width.
    vy = 8 + ROW_H
    s.value("Func1_RateSynced", "Synced Rate", 8, vy, 128, name="Function Synced Rate")
    s.value("Func1_RateSyncedType", "Sync Type", 144, vy, 112, name="Function Sync Type")
    s.value("Func1_LastActivePointIndex", "Points", 264, vy, 120, name="Function Points")
    by = vy + LABEL_H + 2 + 20 + 14
    for i, (param, text) in enumerate((("Func1_MidiSync", "SYNC"), ("Func1_Loop", "LOOP"),
                                       ("Func1_KeyTrig", "KEY"), ("Func1_Poly", "VOICE"),
                                       ("Func1_Bipolar", "BIPOLAR"), ("Func1_LoopRange", "RANGE"))):
        s.button(param, text, 8 + i * 64, by, 60)
    cx = 64 + len(knobs) * CELL_W + 16
    function_curve(s, "Func1_", cx, 8, pw - cx - 8, h - py - 10 - 16)
    s.close_group()
    starts = " ".join(f'block-start-param="{b}"' for b in FUNCTION_BLOCKS + FUNCTION_CURVE_BLOCKS)
    SECTION_ACTIONS.insert(0, f'<param_block_selector title="Function Selector" param="Func_Selected" {starts} '
                              f'max-block="4"><smartcomponent title="Function" include-children="1"/>'
                              f'</param_block_selector>')
    s.close_group()


def function_curve(s, prefix, x, y, w, h):
    """The function's curve, drawn and edited: a click adds a point, a right click removes it,
    points drag between their neighbours and the handle in a segment's middle bends it. The
    editor finds its roles by the titles: the point coordinates come first (X then Y of each
    point), then the tensions, then the named ones; the dot follows the engine's position while
    the function is on. While the function's loop range is on (RANGE), two markers stand on its
    start and end points and drag from point to point; the function then loops between them."""
    # The curve and, under it, the time ruler of one cycle: a vertical drag in the ruler zooms both
    # (up to eight times), a sideways one pans them, a double click fits the cycle back; a point
    # dragged past the window's edge scrolls them. The window clips the zoomed curve.
    # The curve keeps a chosen handle's ring radius (16 pixels for its 32-pixel points) from its
    # left and right edges, so that the end points draw whole; the ruler, in a window of its own
    # (its x is its scroll), spans the same time axis.
    ruler_h = 18
    inset = 16
    h -= ruler_h + 2
    s.open_group("Function Curve Window", x, y, w, h + ruler_h + 2)
    s.open_group("Function Ruler Window", inset, h + 2, w - 2 * inset, ruler_h)
    s.out(f'<timeruler title={s.title("Function Ruler")} x="0" y="0" w="{w - 2 * inset}" h="{ruler_h}" max_time="1" '
          f'ruler_height="{ruler_h}" max-zoom-factor="8" zoom_reset="1" bg-color="COL_VALUE" fg-color="COL_DIM" '
          f'font="DejaVu Sans" fontsize="10"/>')
    s.close_group()
    SECTION_ACTIONS.extend([
        '<connect title="Function curve follows its ruler" src="Function Ruler" signal="ZoomChanged" '
        'slot="FollowZoom" dest="Function Curve"/>',
        '<mouseboundsscroll title="Function Curve Scroll" dragged-comp="Function Curve" time-ruler="Function Ruler"/>',
    ])
    s.out(f'<loopablemultisegment title={s.title("Function Curve")} predefined-style="curve" x="0" y="0" '
          f'w="{w}" h="{h}" max-points="{FUNCTION_POINTS}" max-tension="1000" widgets-scale="0.5" '
          f'pin-color="COL_AMBER" pin-size="0.08" loop-color="2EFF9F43" sustain-needs-loop="1" handle-inset="1">')
    s.indent += 1
    params = []
    for p in range(1, FUNCTION_POINTS + 1):
        params += [(f"{prefix}PointX{p}", f"Point {p} X"), (f"{prefix}PointY{p}", f"Point {p} Y")]
    params += [(f"{prefix}Tension{p}", f"Segment {p} Tension") for p in range(1, FUNCTION_POINTS)]
    params += [(f"{prefix}LastActivePointIndex", "EnvelopLastActivePointIndex"), (f"{prefix}Bipolar", "Bipolar"),
               (f"{prefix}Enable", "Enabled"),
               (f"{prefix}FeedbackNextPoint", "Current Phase Position"),
               (f"{prefix}FeedbackPositionInSegment", "Feedback Current Phase"),
               (f"{prefix}LoopStart", "Loop Start"), (f"{prefix}LoopEnd", "Sustain Point"),
               (f"{prefix}LoopRange", "Display Sust Point")]
    for param, title in params:
        s.out(f'<multiple_params param="{s.d.check(param)}" title="{title}"/>')
    s.indent -= 1
    s.out("</loopablemultisegment>")
    s.close_group()


FX_BLOCKS = ("FXBLOCK_IDX_ModuleType", "FXBLOCK_IDX_Phaser_LFO_MidiSync")


def section_button(s, name, param, text, x, y, w, h=20):
    """A switch of a section panel, named for the panel rather than the instance it starts on."""
    s.d.check(param)
    s.out(f'<buttoncontrolled title={s.title(name)} param="{param}" predefined-style="toggle" x="{x}" y="{y}" '
          f'w="{w}" h="{h}" text={quoteattr(text)} text-active={quoteattr(text)}/>')


def effect_copy_icons(s, count, x, y, w):
    """The effect slots' copy icons, as the functions have them: the first click chooses the slot
    to copy (FROM), the second the one it is pasted onto, as one undo step "Paste Effect k"; the
    block modifier copies the whole slot. The shown slot's icon is lit (the tabs are plain
    switches, so a converter per icon gives it the shown slot's status)."""
    s.d.check("FX_CopySource")
    s.d.check("FX_CopyIcon")
    icon_w = (w - (count - 1) * 2) // count
    for k in range(1, count + 1):
        s.out(f'<copyicon title={s.title(f"Effect Copy {k}")} predefined-style="toggle" '
              f'x="{x + (k - 1) * (icon_w + 2)}" y="{y}" w="{icon_w}" h="22" index="{k}" sc-style="1" '
              f'default-color="COL_DIM" selected-color="COL_TEXT" active-color="COL_AMBER" '
              f'default-circle-color="COL_BUTTON" active-circle-color="FF5A3A18" fontsize="10"/>')
    starts = " ".join(f'block-start-param="{b}"' for b in FX_BLOCKS)
    icons = "".join(f'<component name="Effect Copy {k}"/>' for k in range(1, count + 1))
    # Both numbers None first: the copied slot and the icon chosen; the paste's pair is their blocks.
    pairs = '<child ignore="1"/>' + "".join(f'<child int1="{k}" int2="{k}"/>' for k in range(count))
    SECTION_ACTIONS.extend([
        f'<param_block_modifier title="Effect Blocks" {starts} max-block="{count}" '
        f'transaction_name="Paste Effect @"/>',
        '<discrete_param_converter title="Effect Copied Number" param="FX_CopySource" type="int" '
        'signal_on_param_changed="0"/>',
        '<discrete_param_converter title="Effect Copy Icon Number" param="FX_CopyIcon" type="int" '
        'signal_on_param_changed="0" dest="Effect Copied Number" slot="SetParamValue"/>',
        f'<discrete_param_converter title="Effect Copy To Icon" param="FX_CopySource" param2="FX_CopyIcon" '
        f'type="int_int" signal_on_param_changed="0" dest="Effect Blocks" slot="CopyPasteBlock">{pairs}'
        f'</discrete_param_converter>',
        f'<copyselector title="Effect Copy Selector" param="FX_CopyIcon" nb-components="{count}" '
        f'transaction_name="Paste Effect @" copy-text="COPY" copied-text="FROM" paste-text="PASTE">{icons}'
        f'</copyselector>',
        '<connect title="Effect copy chooses" src="Effect Copy Selector" signal="TrigCopy" '
        'slot="ConvertAndSignalParam" dest="Effect Copy Icon Number"/>',
        '<connect title="Effect copy pastes" src="Effect Copy Selector" signal="TrigPaste" '
        'slot="ConvertAndSignalParam" dest="Effect Copy To Icon"/>',
        '<connect title="Effect copy ends" src="Effect Copy Selector" signal="TrigPaste" slot="PasteDone" '
        'dest="Effect Copy Selector"/>',
    ] + [f'<discrete_param_converter title="Effect Copy {k} Status" param="FX_Selected" type="int_int" '
         f'dest="Effect Copy {k}" slot="UpdateStatus">'
         + "".join(f'<child int1="{k - 1}" int2="{3 if j == k - 1 else 0}"/>' for j in range(count))
         + '</discrete_param_converter>' for k in range(1, count + 1)])


def effect_section_panel(s, x, y, w, h):
    """The three effect slots in one panel: tabs choose which slot its widgets edit."""
    s.panel("Effects", "EFFECT SLOTS", x, y, w, h, accent="COL_AMBER")
    top = PANEL_TITLE_H + 6
    section_tabs(s, "Effect", "FX_Selected", 3, "EFFECT", top, 88)
    icons_w = 124
    effect_copy_icons(s, 3, w - 12 - icons_w, top, icons_w)
    section_presets(s, "Effect", "FX_Selected", 3, effect_preset_params, "Zeph V/Effects", "EFFECT PRESETS",
                    w - 12 - icons_w - 8 - 168, top, 168)
    gy = top + 30
    s.open_group("Effect", 12, gy, w - 24, h - gy - 10, "subpanel")
    gw = w - 24
    s.combobox("FX1_ModuleType", "Type", 12, 6, 156, name="Effect Type")
    section_button(s, "Effect Bypass", "FX1_Bypass", "BYPASS", 176, 6 + LABEL_H + 2, 64)
    s.knob("FX1_Dry_Wet", "Mix", 252, 2, style="knobfx", name="Effect Mix")
    # One box per effect type, three across; each box's knobs four to a row so that every label
    # has room. The boxes are drawn behind the widgets, not around them: the slot's block
    # selector rebinds the widgets of "Effect" itself.
    cols = 3
    col_w = (gw - 16) // cols
    per_row = 4
    cell = (col_w - 16 - 16) // per_row
    fx_knob = 40
    first = 6 + ROW_H + 4
    rows = (len(FX_TYPES) + cols - 1) // cols
    row_h = (h - gy - 10 - first - 8) // rows
    knob_pitch = fx_knob + LABEL_H + 16
    for i, (name, knobs, buttons) in enumerate(FX_TYPES):
        cx = 8 + (i % cols) * col_w
        ry = first + (i // cols) * row_h
        s.out(f'<smartcomponent title={s.title(f"Effect {name} Rule")} x="{cx + 4}" y="{ry - 4}" w="{col_w - 8}" '
              f'h="{row_h - 8}" bg-color="COL_PANEL" rounded-corners="1" rounded-corners-size="4" '
              f'intercept-mouse="0"/>')
        s.caption(f"Effect {name} Caption", name.upper(), cx + 16, ry + 6, 120)
        bx = cx + col_w - 16
        for param, text in reversed(buttons):
            bw = 16 + 8 * len(text)
            bx -= bw
            section_button(s, f"Effect {name} {text.title()}", "FX1_" + param, text, bx, ry + 4, bw, 18)
            bx -= 4
        lines = (len(knobs) + per_row - 1) // per_row
        ky = ry + 28 + (row_h - 8 - 28 - lines * knob_pitch) // 2
        for j, (param, text) in enumerate(knobs):
            s.knob("FX1_" + param, text, cx + 12 + (j % per_row) * cell, ky + (j // per_row) * knob_pitch,
                   size=fx_knob, cell=cell, style="knobfx", name=f"Effect {name} {text}")
    s.close_group()
    starts = " ".join(f'block-start-param="{b}"' for b in FX_BLOCKS)
    SECTION_ACTIONS.insert(0, f'<param_block_selector title="Effect Selector" param="FX_Selected" {starts} '
                              f'max-block="3"><smartcomponent title="Effect" include-children="1"/>'
                              f'</param_block_selector>')
    s.close_group()


def section_actions():
    """The section panels' actions, once: the list starts empty for the next screen."""
    text = "".join(f"    {a}\n" for a in SECTION_ACTIONS)
    SECTION_ACTIONS.clear()
    return text


# ---- The preset browser --------------------------------------------------------------------------

# The result list's and header's look (the result-list attributes), written on each element.
BROWSER_LIST_LOOK = ('text-color="COL_LABEL" title-color="COL_TITLE" header-color="COL_HEAD" bar-color="COL_TRACK" '
                     'font="DejaVu Sans" font-title="DejaVu Sans" fontsize="12" fontsize-title="12" row-height="24" '
                     'padding-x="0.01" scrollbar-width="6" bg-hover-color="COL_SUB" bg-active-color="COL_BTNON" '
                     'text-hover-color="COL_TEXT" text-active-color="COL_TEAL" text-color-grey="COL_DIM"')


def browser_button(s):
    """The header's PRESETS button, which opens the preset browser over the page."""
    s.out(f'<button title={s.title("Presets Tab")} predefined-style="tab" x="{BROWSER_BUTTON_X}" y="16" '
          f'w="{BROWSER_BUTTON_W}" h="24" text="PRESETS"/>')


def message_popup(s):
    """The editor's one message box (the browser's views need it)."""
    w, h = 360, 160
    s.out(f'<message-popup title={s.title("MessagePopup")} x="{(W - w) // 2}" y="{(H - h) // 2}" w="{w}" h="{h}" '
          f'bg-color="COL_PANEL" border="1" border-color="COL_EDGE" border-thickness="1" hide="1">')
    s.indent += 1
    s.out(f'<button title={s.title("MessagePopup Title")} x="0" y="0" w="{w}" h="30" text-color="COL_TEXT" '
          f'font="DejaVu Sans" fontsize="13" bold="1" intercept-mouse="0"/>')
    s.out(f'<label title={s.title("MessagePopup Message")} x="12" y="40" w="{w - 24}" h="64" text-color="COL_LABEL" '
          f'font="DejaVu Sans" fontsize="12"/>')
    s.out(f'<button title={s.title("MessagePopup Buttons 1")} predefined-style="tab" x="{w - 92}" y="{h - 36}" '
          f'w="80" h="24"/>')
    s.out(f'<button title={s.title("MessagePopup Buttons 2")} predefined-style="tab" x="{w - 180}" y="{h - 36}" '
          f'w="80" h="24"/>')
    s.indent -= 1
    s.out("</message-popup>")


def preset_browser(s):
    """The preset browser over the page: the search bar, the header with its sort buttons and
    filter toggles, and the result list. A click on a row loads its preset; the star toggles the
    favourite."""
    x, y = MARGIN, HEADER_H + 4
    w, h = W - 2 * MARGIN, H - HEADER_H - 4 - MARGIN
    s.out(f'<presetbrowser title={s.title("Preset Browser")} predefined-style="panel" x="{x}" y="{y}" w="{w}" '
          f'h="{h}" hide="1">')
    s.indent += 1
    s.out(f'<label title={s.title("Preset Browser Caption")} predefined-style="caption" x="12" y="0" w="200" '
          f'h="{PANEL_TITLE_H}" text="PRESETS"/>')
    s.out(f'<smartcomponent title={s.title("Preset Browser Rule")} x="12" y="{PANEL_TITLE_H - 2}" w="28" h="2" '
          f'bg-color="COL_TEAL"/>')
    s.out(f'<smartsearchbarpresetbrowser title={s.title("searchbar")} predefined-style="value" x="12" y="36" '
          f'w="320" h="24" empty-text="Search presets" text-justify="33"/>')
    s.out(f'<button title={s.title("clear_searchbar_button")} predefined-style="tab" x="340" y="36" w="56" h="24" '
          f'text="CLEAR"/>')
    s.out(f'<label title={s.title("Preset Count")} predefined-style="subcaption" x="412" y="41" w="240" h="{LABEL_H}" '
          f'text-justify="33"/>')
    s.out(f'<button title={s.title("Preset Browser Close")} predefined-style="tab" x="{w - 12 - 64}" y="36" w="64" '
          f'h="24" text="CLOSE"/>')
    list_x = 12 + BROWSER_FILTERS_W + 12
    list_w = w - list_x - 12 - PRESET_INFO_W - 12
    browser_filters(s, 12, 68, BROWSER_FILTERS_W, h - 68 - 12)
    preset_info_viewer(s, list_x + list_w + 12, 68, PRESET_INFO_W, h - 68 - 12)
    active_filters(s, list_x, 68, list_w)
    s.out(f'<presetbrowserresultlistheader title={s.title("PRL Header")} x="{list_x}" y="100" w="{list_w}" h="28" '
          f'{BROWSER_LIST_LOOK}>')
    s.indent += 1
    # Sort buttons at the columns' left edges (the header's relative widths 0.35, 0.3, 0.3).
    col_x = [0, int(list_w * 0.35), int(list_w * 0.65)]
    for n, cx in enumerate(col_x, start=1):
        s.out(f'<button title={s.title(f"PRL Header Sort Button {n}")} x="{cx + int(list_w * 0.3) - 28}" y="4" '
              f'w="20" h="20" text-color="COL_DIM" font="DejaVu Sans" fontsize="11" text="^" text-justify="36"/>')
    s.out(f'<button title={s.title("PRL Header Sel Button 3")} x="{col_x[2] + 100}" y="4" w="20" h="20" '
          f'text-color="COL_DIM" font="DejaVu Sans" fontsize="11" text="v" text-justify="36"/>')
    s.out(f'<button title={s.title("PRL Header Favorites Button")} predefined-style="toggle" x="{list_w - 160}" '
          f'y="2" w="76" h="20" text="FAVORITES" text-active="FAVORITES"/>')
    s.out(f'<button title={s.title("PRL Header Featured Button")} predefined-style="toggle" x="{list_w - 80}" '
          f'y="2" w="76" h="20" text="FEATURED" text-active="FEATURED"/>')
    s.indent -= 1
    s.out("</presetbrowserresultlistheader>")
    s.out(f'<presetbrowserresultlist title={s.title("PRL Body")} x="{list_x}" y="132" w="{list_w}" h="{h - 144}" '
          f'bg-color="COL_PANEL" {BROWSER_LIST_LOOK}/>')
    characteristics_panel(s, list_x, 100, list_w, h - 100 - 12)
    search_result_dialog(s, 12, 62)
    filter_hover_panel(s)
    s.indent -= 1
    s.out("</presetbrowser>")


# The filter lists beside the result list: their captions, the browser's list names and the
# height each gets (the flow of value chips grows downwards inside it).
# The browser stacks them at run time (each list under the one before, as high as its values
# need); the last one ends at the column's bottom.
BROWSER_FILTERS_W = 300
BROWSER_FILTERS = (("BANKS", "Packs Filter", 60), ("TYPES", "Types Filter", 90), ("DESIGNERS", "Designers Filter", 60),
                   ("CHARACTERISTICS", "Characteristics Filter", 250))
# A filter list's value chips: the dark buttons of the browser, the chosen ones in the active
# colour, the values that lead to no preset under the other filters dimmed (not-matching
# "obscure").
FILTER_LIST_LOOK = ('item-h="22" padding="4" font="DejaVu Sans" fontsize="11" text-color="COL_LABEL" '
                    'item-bg-color="COL_BUTTON" item-active-color="COL_BTNON" text-color-active="COL_TEAL" '
                    'text-color-hover="COL_TEXT" rounded-corners="1" rounded-corners-size="4" not-matching="obscure"')


def browser_filters(s, x, y, w, h):
    """The browser's filter lists, one under the other in a column: a caption over each list's
    value chips. A click on a value filters the rows; the lists dim the values that would leave
    no row. The column scrolls (the wheel, or the thin bar at its right edge) once the lists
    grow taller than it; the browser makes its content as tall as the lists need."""
    s.out(f'<zoomablecomponent title={s.title("Browser Filters View")} x="{x}" y="{y}" w="{w}" h="{h}" '
          f'attached_comp="Browser Filters" zooming="0" scroll-x-on-drag="0" button-combos="0" use-keyboard="0" '
          f'show-scrollbar="vertical" scrollbar-width="6">')
    s.indent += 1
    s.out(f'<smartcomponent title={s.title("Browser Filters")} x="0" y="0" w="{w}" h="{h}" bg-color="COL_SUB" '
          f'rounded-corners="1" rounded-corners-size="4">')
    s.indent += 1
    cy = 8
    for caption, name, zone_h in BROWSER_FILTERS:
        s.out(f'<label title={s.title(name + " Caption")} predefined-style="subcaption" x="10" y="{cy}" '
              f'w="{w - 20}" h="{LABEL_H}" text="{caption}"/>')
        # The banks' list also deletes or exports a bank from its right-click menu.
        element = "smartfilledbank" if name == "Packs Filter" else "smartfilledcomponent"
        s.out(f'<{element} title={s.title(name)} x="10" y="{cy + LABEL_H + 6}" w="{w - 20}" '
              f'{FILTER_LIST_LOOK}/>')
        cy += zone_h
    s.indent -= 1
    s.out("</smartcomponent>")
    s.indent -= 1
    s.out("</zoomablecomponent>")


def active_filters(s, x, y, w):
    """The filters in force over the result list, as chips in the active colour: a click on a
    chip removes its filter; the last chip, shown while any filter is, clears them all (the
    "hide" mode keeps the flow from showing it again while it is alone)."""
    s.out(f'<activefilterscomponent title={s.title("Active Filters")} x="{x}" y="{y}" w="{w}" item-h="24" '
          f'padding="4" font="DejaVu Sans" fontsize="11" text-color="COL_DIM" title-text-color="COL_TEAL" '
          f'item-bg-color="COL_BTNON" text-color-active="COL_TEXT" rounded-corners="1" rounded-corners-size="4" '
          f'cross="1" last-element="1" last-element-name="CLEAR ALL" not-matching="hide"/>')


def filter_hover_panel(s):
    """The panel that describes the filter value under the mouse (its name and description);
    the browser places it by the pointer and shows it."""
    w, h = 260, 96
    s.out(f'<smartcomponent title={s.title("Filter Hover Panel")} x="900" y="100" w="{w}" h="{h}" hide="1" '
          f'bg-color="COL_HEAD" border="1" border-color="COL_EDGE" border-thickness="1">')
    s.indent += 1
    s.out(f'<label title={s.title("Filter Hover Title")} predefined-style="caption" x="12" y="8" w="{w - 24}" '
          f'h="20"/>')
    s.out(f'<label title={s.title("Filter Hover Text")} x="12" y="32" w="{w - 24}" h="{h - 40}" '
          f'text-color="COL_LABEL" font="DejaVu Sans" fontsize="12" text-justify="9" text-multiline="1"/>')
    s.indent -= 1
    s.out("</smartcomponent>")


# The info panel beside the result list: the loaded preset (or the selected presets) with its
# editors, and the characteristics editor it opens over the rows.
PRESET_INFO_W = 270
PRESET_INFO_FIELD_H = 24
CHARACTERISTICS_SETS = (("STYLES", "Characteristics Set Styles"), ("GENRES", "Characteristics Set Genres"),
                        ("CHARACTERISTICS", "Characteristics Set Characteristics"))
# The rows of chips each set of the editor has room for (the tags set last).
CHARACTERISTICS_SET_ROWS = (4, 6, 6, 3)


def info_chooser(s, name, item_type, x, y, w):
    """A bank or type chooser: its text box and, at its right end, the button that opens the
    menu (the chooser keeps the button square)."""
    h = PRESET_INFO_FIELD_H
    s.out(f'<browsercombobox title={s.title(name)} x="{x}" y="{y}" w="{w}" h="{h}" item-type="{item_type}">')
    s.indent += 1
    s.out(f'<textbox title={s.title(name + " text")} predefined-style="value" x="0" y="0" w="{w - h}" h="{h}" '
          f'text-justify="33"/>')
    s.out(f'<button title={s.title(name + " button")} predefined-style="tab" x="{w - h}" y="0" w="{h}" h="{h}" '
          f'text="v"/>')
    s.indent -= 1
    s.out("</browsercombobox>")


def preset_info_viewer(s, x, y, w, h):
    """The loaded preset's identity, or what the selected presets share ("Multiple Selection"
    where they differ): name, bank, type and subtype, designer, comment, favourite mark and
    characteristics. A user preset's fields are edited in place (Return applies, Escape goes
    back); EDIT opens the characteristics editor over the rows."""
    s.out(f'<preset-viewer title={s.title("Preset Info Viewer")} x="{x}" y="{y}" w="{w}" h="{h}" bg-color="COL_SUB" '
          f'rounded-corners="1" rounded-corners-size="4">')
    s.indent += 1
    fw = w - 20
    s.caption("Preset Info Caption", "PRESET", 10, 8, fw - 160)
    s.out(f'<button title={s.title("Preset Info Delete")} predefined-style="tab" x="{w - 10 - 90 - 6 - 60}" y="4" '
          f'w="60" h="20" text="DELETE"/>')
    s.out(f'<button title={s.title("Preset Favorite Selector")} predefined-style="toggle" x="{w - 10 - 90}" y="4" '
          f'w="90" h="20" text="FAVORITE" text-active="FAVORITE"/>')
    cy = 32
    fields = (("NAME", "Preset Name Editor", None), ("BANK", "Preset Pack Selector", "Packs"),
              ("TYPE", "Preset Type Selector", "Types"), ("DESIGNER", "Preset Sound Designer Editor", None))
    for caption, name, chooser in fields:
        s.caption(name + " Caption", caption, 10, cy, fw)
        cy += LABEL_H + 4
        if chooser is None:
            s.out(f'<textbox title={s.title(name)} predefined-style="value" x="10" y="{cy}" w="{fw}" '
                  f'h="{PRESET_INFO_FIELD_H}" text-justify="33" editable="1"/>')
        else:
            info_chooser(s, name, chooser, 10, cy, fw)
        cy += PRESET_INFO_FIELD_H + 10
    s.caption("Preset Comments Caption", "COMMENT", 10, cy, fw)
    cy += LABEL_H + 4
    comment_h = 72
    s.out(f'<smartcomponent title={s.title("Preset Comments Group")} x="10" y="{cy}" w="{fw}" h="{comment_h}">')
    s.indent += 1
    s.out(f'<textbox title={s.title("Preset Comments Editor")} predefined-style="value" x="0" y="0" w="{fw}" '
          f'h="{comment_h}" text-justify="9" editable="1" multiline="1"/>')
    s.indent -= 1
    s.out("</smartcomponent>")
    cy += comment_h + 10
    s.caption("Preset Characteristics Caption", "CHARACTERISTICS", 10, cy, fw - 70)
    s.out(f'<button title={s.title("Preset Characteristics Edit")} predefined-style="tab" x="{w - 10 - 60}" '
          f'y="{cy - 4}" w="60" h="20" text="EDIT"/>')
    cy += LABEL_H + 6
    s.out(f'<smartfilledcomponent title={s.title("preset_viewer_characteristics")} x="10" y="{cy}" w="{fw}" '
          f'{FILTER_LIST_LOOK}/>')
    # Room for four rows of characteristics before the tags.
    cy += 4 * 26 + 8
    s.caption("Preset Tags Caption", "TAGS", 10, cy, fw)
    cy += LABEL_H + 6
    s.out(f'<smartfilledcomponent title={s.title("preset_viewer_tags")} x="10" y="{cy}" w="{fw}" '
          f'{FILTER_LIST_LOOK}/>')
    s.indent -= 1
    s.out("</preset-viewer>")


def characteristics_panel(s, x, y, w, h):
    """The characteristics editor over the result list: the standard values of each set (and
    those the presets carry) and the tags the presets carry, the shown presets' ones chosen; a
    click chooses or drops one, the last chip of a set takes a new value, DONE applies the
    choice."""
    s.out(f'<smartcomponent title={s.title("Characteristics Panel")} x="{x}" y="{y}" w="{w}" h="{h}" hide="1" '
          f'bg-color="COL_HEAD" border="1" border-color="COL_EDGE" border-thickness="1">')
    s.indent += 1
    s.caption("Characteristics Panel Caption", "EDIT CHARACTERISTICS", 12, 10, w - 120, style="caption")
    s.out(f'<button title={s.title("Characteristics Panel Done")} predefined-style="tab" x="{w - 12 - 72}" y="8" '
          f'w="72" h="22" text="DONE"/>')
    cy = 40
    for (caption, name), rows in zip(CHARACTERISTICS_SETS + (("TAGS", "Tags Set"),), CHARACTERISTICS_SET_ROWS):
        s.caption(name + " Caption", caption, 12, cy, w - 24)
        s.out(f'<editablesmartfilledcomponent title={s.title(name)} x="12" y="{cy + LABEL_H + 6}" w="{w - 24}" '
              f'edit-width="120" {FILTER_LIST_LOOK}/>')
        cy += LABEL_H + 6 + rows * 26 + 10
    s.indent -= 1
    s.out("</smartcomponent>")


# The typeahead popup's zones, in display order, with their captions.
SEARCH_ZONES = (("Instrument", "INSTRUMENT"), ("Type", "TYPE"), ("Subtype", "SUBTYPE"), ("Style", "STYLE"),
                ("Banks", "BANK"), ("SoundStore", "STORE"), ("Designer", "DESIGNER"))


def search_result_dialog(s, x, y):
    """The search bar's typeahead popup (the bar moves it to the root and places it under
    itself): one zone per kind of filter value, each a caption over a row of result chips. The
    popup stacks the zones that hold results and sizes itself to them; a chip's height is its
    row's height less the popup's margin of 20 above and below, so a row's container is
    70 high for chips of 30, and reaches past its zone (check-bounds="0") where only empty space
    lies."""
    w, zone_h, margin = 560, 70, 20
    s.out(f'<search-result-dialog title={s.title("SearchResultDialog")} x="{x}" y="{y}" w="{w}" '
          f'h="{len(SEARCH_ZONES) * (zone_h + margin)}" hide="1" bg-color="COL_HEAD" text-color="COL_LABEL" '
          f'border="1" border-color="COL_EDGE" border-thickness="1" item-bg-color="COL_BUTTON" '
          f'item-text-color="COL_LABEL" item-text-color-active="COL_TEAL" search-result-width="{w}">')
    s.indent += 1
    for n, (name, caption) in enumerate(SEARCH_ZONES):
        s.out(f'<smartcomponent title={s.title(f"{name} Filter Zone")} x="0" y="{n * (zone_h + margin)}" w="{w}" '
              f'h="{zone_h}">')
        s.indent += 1
        s.out(f'<label title={s.title(f"{name} Filter Caption")} predefined-style="subcaption" x="14" y="6" '
              f'w="200" h="14" text="{caption}"/>')
        s.out(f'<smartcomponent title={s.title(f"{name} Filter Result")} x="14" y="24" w="{w - 28}" h="{zone_h}" '
              f'check-bounds="0" font="DejaVu Sans" fontsize="12"/>')
        s.indent -= 1
        s.out("</smartcomponent>")
    s.indent -= 1
    s.out("</search-result-dialog>")


BROWSER_ACTIONS = """    <connect title="presets button opens the browser" src="Presets Tab" signal="MouseDownVoid" slot="OpenComponentVoid" dest="Preset Browser"/>
    <connect title="browser closes" src="Preset Browser Close" signal="MouseDownVoid" slot="CloseComponentVoid" dest="Preset Browser"/>
    <connect title="search reaches the browser" src="searchbar" signal="SearchChanged" slot="UpdateSearchBar" dest="Preset Browser"/>
    <connect title="browser counts its presets" src="PRL Header" signal="NumSelectedText" slot="SetText" dest="Preset Count"/>
    <connect title="the last active filter chip clears them all" src="Active Filters" signal="LastAdditionalElementClicked" slot="ClearAllFilters" dest="Preset Browser"/>
    <connect title="a bank's menu exports it through the toolbar" src="Packs Filter" signal="ExportPack" slot="ExportPack" dest="Preset Toolbar"/>
"""

# The info panel follows the rows' selection; its characteristics editor opens over the rows and
# tells the panel what it chose.
INFO_VIEWER_ACTIONS = """    <connect title="info panel follows the selection" src="Preset Browser" signal="ResultListSelectionChanged" slot="UpdateInfo" dest="Preset Info Viewer"/>
    <connect title="characteristics editor opens" src="Preset Characteristics Edit" signal="MouseDownVoid" slot="OpenComponentVoid" dest="Characteristics Panel"/>
    <connect title="characteristics editor closes" src="Characteristics Panel Done" signal="MouseDownVoid" slot="CloseComponentVoid" dest="Characteristics Panel"/>
    <connect title="characteristics editor applies" src="Characteristics Panel Done" signal="MouseDownVoid" slot="ApplyChanges" dest="Preset Info Viewer"/>
    <connect title="info panel characteristics follow the editor" src="preset_viewer_characteristics" signal="AddOrRemoveNames" slot="AddOrRemoveCharacteristicsSet" dest="Preset Info Viewer"/>
    <connect title="tags chosen in the editor" src="Tags Set" signal="AddOrRemoveNames" slot="AddOrRemoveTagsView" dest="Preset Info Viewer"/>
    <connect title="info panel tags follow the editor" src="preset_viewer_tags" signal="AddOrRemoveNames" slot="AddOrRemoveTagsSet" dest="Preset Info Viewer"/>
""" + "".join(f"""    <connect title="{caption.lower()} chosen in the editor" src="{name}" signal="AddOrRemoveNames" slot="AddOrRemoveCharacteristicsView" dest="Preset Info Viewer"/>
""" for caption, name in CHARACTERISTICS_SETS)


# ---- The layered parts ---------------------------------------------------------------------------

# The parts panel opens from the oscillators panel's caption row (the header has no room for a
# sixth tab): one strip per part slot chooses the part's preset, shows whether the part plays,
# empties it, and EDIT shows the part's own screen in its frame over the page.
PARTS_BUTTON_W = 72
PART_STRIP_H = 40
PARTS_PANEL_W = 660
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
    h = PANEL_TITLE_H + 8 + 2 * PART_STRIP_H + GAP + 12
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
        by = (PART_STRIP_H - 24) // 2
        s.out(f'<label title={s.title(f"Part {n} Caption")} predefined-style="caption" x="12" y="{by}" w="56" h="24" '
              f'text="PART {n}"/>')
        s.out(f'<button title={s.title(f"Part {n} Previous")} predefined-style="toggle" x="72" y="{by}" w="20" h="24" '
              f'text="&lt;" tooltip="Previous preset"/>')
        s.out(f'<presetloader title={s.title(f"Part {n} Loader")} predefined-style="value" x="94" y="{by}" w="240" '
              f'h="24" mode="single" display-multi-child="0" fontsize="12" text-color="COL_TEXT"/>')
        s.out(f'<button title={s.title(f"Part {n} Next")} predefined-style="toggle" x="336" y="{by}" w="20" h="24" '
              f'text="&gt;" tooltip="Next preset"/>')
        s.out(f'<buttoncontrolled title={s.title(f"Part {n} Active")} param="{s.d.check(f"SlotActive{n}")}" '
              f'predefined-style="toggle" x="372" y="{by + 2}" w="72" h="20" text="ACTIVE" text-active="ACTIVE" '
              f'intercept-mouse="0"/>')
        s.out(f'<button title={s.title(f"Part {n} Edit")} predefined-style="toggle" x="{w - 24 - 12 - 2 * 72 - GAP}" '
              f'y="{by + 2}" w="72" h="20" text="EDIT"/>')
        s.out(f'<button title={s.title(f"Part {n} Clear")} predefined-style="toggle" x="{w - 24 - 12 - 72}" '
              f'y="{by + 2}" w="72" h="20" text="CLEAR"/>')
        s.close_group()
    s.close_group()


def part_view_frames(s, x, y):
    """Each part's frame over the page: its caption with "Close Instrument View <n>", and the
    container "Slot <n> View" that the plug-in fills with the part's own screen."""
    for n in (1, 2):
        s.open_group(f"Slot {n} View Frame", x, y, PART_W, PART_CAPTION_H + PART_H, "panel", extra=' hide="1"')
        s.out(f'<label title={s.title(f"Slot {n} View Caption")} predefined-style="caption" x="12" y="4" w="400" '
              f'h="{PANEL_TITLE_H}" text="PART {n}: ITS OWN SOUND"/>')
        s.out(f'<smartcomponent title={s.title(f"Slot {n} View Rule")} x="12" y="{PANEL_TITLE_H + 2}" w="28" h="2" '
              f'bg-color="COL_AMBER"/>')
        s.out(f'<button title={s.title(f"Close Instrument View {n}")} predefined-style="tab" x="{PART_W - 12 - 64}" '
              f'y="8" w="64" h="20" text="CLOSE"/>')
        s.out(f'<smartcomponent title={s.title(f"Slot {n} View")} x="0" y="{PART_CAPTION_H}" w="{PART_W}" '
              f'h="{PART_H}"/>')
        s.close_group()


def parts_overlays(s):
    """The parts panel under the PARTS button, and the parts' frames at the top of the page."""
    button_x = MARGIN + OSC_PANEL_W - 12 - PARTS_BUTTON_W
    parts_panel(s, button_x + PARTS_BUTTON_W - PARTS_PANEL_W, HEADER_H + GAP + PANEL_TITLE_H)
    part_view_frames(s, MARGIN, HEADER_H + GAP)


def parts_actions():
    lines = ['<connect title="parts panel shows" src="Parts Tab" signal="MouseDownVoid" slot="OpenComponentVoid" '
             'dest="Parts Panel"/>',
             '<connect title="parts panel hides" src="Parts Close" signal="MouseDownVoid" slot="CloseComponentVoid" '
             'dest="Parts Panel"/>']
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


def build(description):
    s = Screen(description)
    inner = W - 2 * MARGIN
    y0 = HEADER_H + GAP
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
    s.close_group()
    s.open_group("Page Arpeggiator", 0, y0, W, H - y0)
    arpeggiator(s, ox, 0, inner, PAGE_TOP_H - 120)
    half = (inner - GAP) // 2
    arp_random(s, ox, PAGE_TOP_H - 120 + GAP, half, PAGE_BOTTOM_H + 120)
    arp_user_scale(s, ox + half + GAP, PAGE_TOP_H - 120 + GAP, inner - half - GAP, PAGE_BOTTOM_H + 120)
    s.close_group()
    effects(s, MARGIN, y0, inner, H - y0 - MARGIN)
    mod_source_footer(s)
    parts_overlays(s)
    history(s)
    browser_button(s)
    preset_browser(s)
    local_preset_save_popup(s)
    preset_save_popup(s)
    message_popup(s)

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
""" + page_actions() + f"""    <connect title="history shows" src="ShowHistory" signal="MouseDownVoid" slot="OpenComponentVoid" dest="History"/>
    <connect title="history hides" src="History Close" signal="MouseDownVoid" slot="CloseComponentVoid" dest="History"/>
{section_actions()}{parts_actions()}{modulation_manager_action(description)}  </actions>
</rootnode>
"""
    tail = tail.replace("  </actions>\n", BROWSER_ACTIONS + INFO_VIEWER_ACTIONS + "  </actions>\n")
    return head + "\n".join(s.lines) + "\n" + tail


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
    outputs = [(args.out, build(description)), (args.part_out, build_part_gui(description))]
    if args.check:
        stale = 0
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
    for path, text in outputs:
        tmp = path + ".tmp"
        with open(tmp, "w", encoding="utf-8") as f:
            f.write(text)
        os.replace(tmp, path)
    return 0


if __name__ == "__main__":
    sys.exit(main())
