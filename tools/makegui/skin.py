"""The skin of the product screen: its sizes and colours, the description reader, the screen writer
with its cells (knob, bar, button, value, caption...), the modulation routing on the knobs, the
predefined styles, the header's layout and the actions list the panels fill."""
import xml.etree.ElementTree as ET
from xml.sax.saxutils import quoteattr

from makegui import tips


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
    "COL_DIM": "FF8C97A3",
    "COL_OFF": "FF6C7682",
    "COL_TRACK": "FF2E343C",
    "COL_TEAL": "FF3FD0C8",
    "COL_VIOLET": "FFB38CFF",
    "COL_AMBER": "FFFF9F43",
    "COL_KNOB": "FF262B32",
    "COL_BUTTON": "FF252A31",
    "COL_BTNON": "FF1F4A4A",
    "COL_TEXT": "FFE6E9EC",
    "COL_VALUE": "FF14171B",
    "COL_SHEET": "FF2C343E",
    "COL_FRAME": "FF5C6876",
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

    def knob(self, param, text, x, y, size=KNOB, style="knob", cell=CELL_W, name=None, dim=None):
        """A knob centred in a cell `cell` wide, its label under it. `dim`: (switch, live items,
        ground) dims both while the switch stands on another item (see dim_unless)."""
        self.d.check(param)
        name = name or param
        kind, amount = mod_destination(self, param, name)
        tipped = param in tips.TIPPED
        if tipped:
            # The knob and its label in the tip's container, placed inside it.
            tips.open_container(self, param, name, x, y, cell, size + 2 + LABEL_H)
            x, y = 0, 0
            kind, amount = tips.slider_type(kind), tips.slider_end(self, param, amount, "softknob")
        kx = x + (cell - size) // 2
        veil = f' disable-color="{dim_veil(dim[2])}"' if dim else ""
        self.out(f'<softknob title={self.title(name)} param="{param}" predefined-style="{style}" x="{kx}" y="{y}" '
                 f'w="{size}" h="{size}"{veil}{bubble_beside(size, size)}{kind}{amount}')
        self.label_for(name, text, x, y + size + 2, cell)
        if tipped:
            tips.close_container(self)
        if dim:
            dim_unless(self, (name, name + " Label"), dim[0], dim[1])

    def bar(self, param, text, x, y, h, w=14, cell=CELL_W // 2 + 8):
        """A vertical bar, its label under it."""
        self.d.check(param)
        kind, amount = mod_destination(self, param, param, "softbar")
        tipped = param in tips.TIPPED
        if tipped:
            tips.open_container(self, param, param, x, y, cell, h + 4 + LABEL_H)
            x, y = 0, 0
            kind, amount = tips.slider_type(kind), tips.slider_end(self, param, amount, "softbar")
        bx = x + (cell - w) // 2
        self.out(f'<softbar title={self.title(param)} param="{param}" predefined-style="bar" x="{bx}" y="{y}" '
                 f'w="{w}" h="{h}"{bubble_beside(w, h)}{kind}{amount}')
        self.label_for(param, text, x, y + h + 4, cell)
        if tipped:
            tips.close_container(self)

    def button(self, param, text, x, y, w=56, h=20, style="toggle"):
        """A switch: on shows the accent."""
        self.d.check(param)
        self.out(f'<buttoncontrolled title={self.title(param)} param="{param}" predefined-style="{style}" x="{x}" '
                 f'y="{y}" w="{w}" h="{h}" text={quoteattr(text)} text-active={quoteattr(text)}{bubble_beside(w, h)}/>')

    def value(self, param, text, x, y, w=CELL_W * 2 - 8, label=True, name=None, dim=None):
        """A value shown as text (a list's item): drag or type to change it. `dim` as for knob()."""
        self.d.check(param)
        name = name or param
        if label:
            self.label_for(name, text, x, y, w)
            y += LABEL_H + 2
        veil = f' disable-color="{dim_veil(dim[2])}"' if dim else ""
        self.out(f'<textslider title={self.title(name)} param="{param}" predefined-style="value" x="{x}" y="{y}" '
                 f'w="{w}" h="20"{veil}{bubble_beside(w, 20)}/>')
        if dim:
            dim_unless(self, (name, name + " Label") if label else (name,), dim[0], dim[1])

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
        by name. Undo and redo carry, as tooltips, the step they would undo or redo. Their labels a
        point smaller than the tabs' and HISTORY, the longest, given what the shorter two leave
        keep clear of the borders."""
        widths = (("Undo", "UNDO", 50), ("Redo", "REDO", 50), ("ShowHistory", "HISTORY", 68))
        w = sum(bw for _, _, bw in widths) + GAP // 2 * (len(widths) - 1)
        self.out(f'<undosystemdisplay title={self.title("Undo Redo")} x="{x}" y="{y}" w="{w}" h="{h}">')
        self.indent += 1
        bx = 0
        for name, text, bw in widths:
            self.out(f'<button title={self.title(name)} predefined-style="historybutton" x="{bx}" y="0" w="{bw}" h="{h}" '
                     f'text="{text}" fontsize="11"/>')
            bx += bw + GAP // 2
        self.indent -= 1
        self.out("</undosystemdisplay>")
        return w


# ---- The value bubble ------------------------------------------------------------------------------

# The bubble that shows a widget's value while the mouse is on it or drags it stands right of the
# widget, level with its middle (it is 16 pixels high at 100 %), clear of what it describes. Only
# sliders ask for it by themselves: the value boxes and switches that have one ask in their element.
BUBBLE_H = 16
ASK_BUBBLE = ' param-tooltip-popup="1"'


def bubble_beside(w, h):
    return f' popup-position="{w + 2},{h // 2 - BUBBLE_H // 2}"{ASK_BUBBLE}'


# ---- Controls that have no effect in the current settings -----------------------------------------

# A dimmed control is veiled in its ground's colour (the knob's ring and value, a value box's text
# fade into the panel) and its label drawn in COL_OFF; it takes no mouse until what it depends on
# is switched on.
DIM_VEIL_ALPHA = "A6"
# The dimmed actions made so far: the section panels' block selectors move those of their own
# switches (by switch name).
DIM_ACTIONS = []


def dim_veil(ground):
    return DIM_VEIL_ALPHA + C[ground][2:]


def dim_while_both_off(s, name, text, switches, x, y, size, cell, ground):
    """A knob `size` wide centred in a cell at (x, y) that acts only while one of two switches is
    on: while both are off a veil in its ground's colour lies over it (the knob shows through as a
    dimmed one does) with its label in COL_OFF, and the veil takes the knob's mouse."""
    kx = (cell - size) // 2
    s.out(f'<smartcomponent title={s.title(name + " Veil")} x="{x}" y="{y}" w="{cell}" h="{size + 2 + LABEL_H}" '
          f'hide="1">')
    s.indent += 1
    s.out(f'<smartcomponent title={s.title(name + " Veil Knob")} x="{kx}" y="0" w="{size}" h="{size}" '
          f'bg-color="{dim_veil(ground)}"/>')
    s.out(f'<label title={s.title(name + " Veil Label")} predefined-style="label" x="0" y="{size + 2}" w="{cell}" '
          f'h="{LABEL_H}" bg-color="{ground}" text-color="COL_OFF" text={quoteattr(text)}/>')
    s.indent -= 1
    s.out("</smartcomponent>")
    # Both switches on their first item ("off"), and only then: the veil shows.
    first, second = (s.d.check(p) for p in switches)
    SECTION_ACTIONS.append(f'<param_match_show title="{name} Both Off" components="{name} Veil" except="1">'
                           f'<multiple_params param="{first}"/><multiple_params param="{second}"/>'
                           f'</param_match_show>')


def dim_unless(s, widgets, switch, live):
    """Each of `widgets` is dimmed while the stepped parameter `switch` stands on an item that is
    not in `live` (item indexes): a converter per widget writes its enabled state."""
    items = s.d.params[s.d.check(switch)]
    count = len(items.findall("item")) or len(s.d.lists[items.find("item_list").get("name")])
    states = "".join(f'<child int="{1 if i in live else 0}"/>' for i in range(count))
    for widget in widgets:
        title = f"{widget} Live"
        DIM_ACTIONS.append((switch, title))
        SECTION_ACTIONS.append(f'<discrete_param_converter title="{title}" param="{switch}" type="int" '
                               f'dest="{widget}" slot="SetEnabled">{states}</discrete_param_converter>')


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
    # A page other than MOD shown lets go of the chosen source: a drag there edits the control's
    # own value, not a routing of a source chosen earlier for the grid.
    unselect = "".join(f'    <connect title="{page} Tab Unselects Source" src="Page {page} Tab" signal="MouseDownVoid" '
                       f'slot="UnselectModSrc" dest="Modulation Routing"/>\n' for page, _ in PAGES if page != "Modulation")
    return (f'    <modulationmanager title="Modulation Routing">\n'
            f'      <multiple_params param="{d.check(MOD_AMOUNT_PREFIX + "_Dst1_Src1_Amount")}" title="first-amount"/>\n'
            f'      <multiple_params param="ModSrc_Selected" title="current-mod-src"/>{srcs}{dests}\n'
            f'    </modulationmanager>\n{unselect}')


# The undo history panel; its list's text stands 8 pixels in from its edges, and lists read
# "padding-x" as a fraction of their width.
HISTORY_W = 260
HISTORY_LIST_W = HISTORY_W - 16
HISTORY_PADDING = 8 / HISTORY_LIST_W

# JUCE's own widgets (the popup menus) in the screen's colours, their rows at the screen's text
# size: the menu font's point height, which gives rows of 18 pixels at 100 % with text as tall
# as the labels'.
MENU_FONT_POINTS = 11


def look_and_feel():
    # A menu is a lighter sheet with a frame, so it never reads as loose text over the panel.
    colours = {"popupmenu-bg": "COL_SHEET", "popupmenu-active-bg": "COL_BTNON", "popupmenu-text": "COL_LABEL",
               "popupmenu-active-text": "COL_TEXT", "popupmenu-border": "COL_FRAME"}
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
    <predefined-style title="label" text-color="COL_LABEL" text-disable-color="COL_OFF" font="DejaVu Sans" fontsize="11" text-justify="36" intercept-mouse="0"/>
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
                      rounded-corners-size="3" text-justify="36" unbounded-drag="0" use-wheel="1"
                      focused-border-color="COL_TEAL" border-thickness="1"/>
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
    <predefined-style title="midilist:history" slider-margin="6" slider-empty-color="COL_TRACK" slider-fill-color="FF246B67"
                      slider-border-color="COL_EDGE" slider-border-thickness="1" slider-text-color="COL_TEXT"
                      slider-background-transparency="0"/>
    <predefined-style title="historybutton:tab" disable-color="50181B20"/>
    <predefined-style title="pagetab:tab" bg-active-color="COL_BTNON" text-color-active="COL_TEAL" fontsize="11"/>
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
TAB_X, TAB_W, TAB_GAP = 176, 64, 4
# The output meters sit between the logo and the tabs.
OUTPUT_METERS_X, METER_W = 152, 6
# The PRESETS button follows the tabs; then room for the A/B compare pair and a section-preset
# choice; the master tune and volume and the undo buttons close the header on the right.
BROWSER_BUTTON_X = TAB_X + len(PAGES) * (TAB_W + TAB_GAP) + 8
BROWSER_BUTTON_W = 72
UNDO_W = 50 + 50 + 68 + 2 * (GAP // 2)
UNDO_X = W - MARGIN - UNDO_W
MASTER_CELL = 56
MASTER_X = UNDO_X - 2 * GAP - 2 * MASTER_CELL
# The A/B pair: wide enough for "COPY A/B" and "SOUND B" with room inside their borders.
AB_W = 68
AB_X = BROWSER_BUTTON_X + BROWSER_BUTTON_W + GAP
# The preset toolbar (previous, the preset's name, next, the main menu) fills the header between
# the A/B pair and the master knobs.
# KEYS (the playing strip's switch) follows the A/B pair; the toolbar keeps its right end (the menu).
KEYS_BUTTON_X = AB_X + 2 * AB_W + GAP + 4
KEYS_BUTTON_W = 44
# TIPS, the sound design tips' menu, follows KEYS as closely as KEYS follows COPY A/B; the toolbar
# gives up the room at its left end (its buttons and the menu keep their places). The tabs and
# PRESETS are set closer for it, so the preset's name keeps the width it had without TIPS.
TIPS_X = KEYS_BUTTON_X + KEYS_BUTTON_W + GAP // 2
TOOLBAR_X = TIPS_X + tips.TIPS_W + GAP
TOOLBAR_W = MASTER_X - GAP - TOOLBAR_X


# The actions the section panels and the pages add while they are laid out, written into the
# screen's actions section (section_actions).
SECTION_ACTIONS = []
