"""Tutorials on the product's screen and the tutorials shipped with it.

The screen part: the tutorial player ("Tutorial", bound to the host-name parameter so that the
routing help fits the host), the TUTORIALS panel the main menu's "Tutorials" entry opens (the list
of tutorials by category), the tutorial box a running tutorial shows (title, the step's text, the
step counter, CLOSE and NEXT) in the bottom right corner, the overlay that darkens all but the
parts a step points at, and the welcome popup of the first start.

The tutorial files: a welcome tour, "Learn The Instrument", in five short tutorials (oscillators,
filter and envelopes, modulation, effects, presets), each starting from a factory preset and
moving through its pages with NEXT, and one routing help for any host. Every component a step
names must exist on the screen: the builder's tutorial check steps through every file on the real
screen (tests/zeph/editor/TutorialsEditorTest.cpp)."""

from xml.sax.saxutils import quoteattr

from makegui.skin import GAP, H, HEADER_H, LABEL_H, MARGIN, PANEL_TITLE_H, W

PLAYER = "Tutorial"
# The tutorial box: a strip over the modulation source strip, out of the way of the panels the
# tour points at.
BOX_W, BOX_H = W - 2 * MARGIN, 64
BOX_X, BOX_Y = MARGIN, H - MARGIN - BOX_H
LIST_W, LIST_H = 320, 420
LIST_X, LIST_Y = W - MARGIN - LIST_W, HEADER_H + GAP
TUTORIALS_FOLDER = "gui_xml/tutorials"
FONT = "DejaVu Sans"


def _style(tag, size, colour, text_y, text_x=None):
    extra = f' text-x="{text_x}"' if text_x is not None else ""
    return f'<{tag} font="{FONT}" fontsize="{size}" text-color="{colour}" text-y="{text_y}"{extra}/>'


def tutorials_panel(s):
    """The TUTORIALS panel: the tutorials by category, one button each; a click starts one."""
    s.open_group("Tutorials Panel", LIST_X, LIST_Y, LIST_W, LIST_H, "panel", extra=' hide="1"')
    s.caption("Tutorials Panel Caption", "TUTORIALS", 16, 10, 160)
    s.out(f'<button title={s.title("Tutorials Panel Close")} predefined-style="tab" x="{LIST_W - 8 - 64}" y="6" '
          f'w="64" h="22" text="CLOSE"/>')
    s.out(f'<tuto-list title={s.title("Tuto_List")} x="16" y="{PANEL_TITLE_H + 12}" w="{LIST_W - 32}" '
          f'h="{LIST_H - PANEL_TITLE_H - 24}" bg-color="COL_PANEL">')
    s.indent += 1
    s.out(_style("header", 13, "COL_TEAL", 4, 0))
    s.out(_style("body", 13, "COL_LABEL", 8, 12))
    s.indent -= 1
    s.out("</tuto-list>")
    s.close_group()


def tutorial_box(s):
    """The box a running tutorial shows, a strip along the bottom of the editor (over the
    modulation source strip, which no step points at): the tutorial's name, the step's text
    (scrolled when long), the step counter, CLOSE and NEXT (CLOSE on the last step)."""
    w, h = BOX_W, BOX_H
    s.out(f'<smartcomponent title={s.title(PLAYER + "_Main")} x="{BOX_X}" y="{BOX_Y}" w="{w}" h="{h}" hide="1" '
          f'bg-color="COL_PANEL" border="1" border-color="COL_TEAL" border-thickness="1" rounded-corners="1" '
          f'rounded-corners-size="4">')
    s.indent += 1
    title_w = 210
    buttons_w = 216
    s.out(f'<label title={s.title(PLAYER + "_Title")} x="14" y="{(h - 22) // 2}" w="{title_w}" h="22" '
          f'text-color="COL_TEAL" font="{FONT}" fontsize="14" bold="1" text-justify="33" intercept-mouse="0"/>')
    text_x = 14 + title_w + 12
    text_w = w - text_x - buttons_w - 26
    s.out(f'<zoomablecomponent title={s.title("Tuto Text Viewport")} x="{text_x}" y="4" w="{text_w}" h="{h - 8}" '
          f'attached_comp={quoteattr(PLAYER + "_TextDisplay")} zooming="0" scroll-x-on-drag="0" button-combos="0" '
          f'use-keyboard="0" show-scrollbar="vertical" scrollbar-width="6">')
    s.indent += 1
    s.out(f'<tuto_text_display title={s.title(PLAYER + "_TextDisplay")} x="0" y="0" w="{text_w - 10}" h="10">')
    s.indent += 1
    s.out(_style("title", 13, "COL_TEXT", 1))
    s.out(_style("header", 13, "COL_TEAL", 1))
    s.out(_style("body", 12, "COL_LABEL", 1))
    s.out(_style("tips", 11, "COL_AMBER", 1))
    s.indent -= 1
    s.out("</tuto_text_display>")
    s.indent -= 1
    s.out("</zoomablecomponent>")
    s.out(f'<smartcomponent title={s.title("tuto_TextBox")} x="{w - 14 - buttons_w}" y="{(h - 28) // 2}" '
          f'w="{buttons_w}" h="28">')
    s.indent += 1
    s.out(f'<label title={s.title("tuto_TextBox_Steps")} x="0" y="4" w="48" h="20" text-color="COL_DIM" '
          f'font="{FONT}" fontsize="12" text-justify="33" intercept-mouse="0"/>')
    s.out(f'<button title={s.title("tuto_TextBox_Close")} predefined-style="tab" x="56" y="2" w="76" h="24" '
          f'text="Close"/>')
    # The player names the last step's Next "Close": both in that case.
    s.out(f'<button title={s.title("tuto_TextBox_Next")} predefined-style="tab" x="140" y="2" w="76" h="24" '
          f'text="Next"/>')
    s.indent -= 1
    s.out("</smartcomponent>")
    s.indent -= 1
    s.out("</smartcomponent>")


def focus_overlay(s):
    """The overlay over the whole editor while a tutorial runs (declared after every panel, so
    that it lies above them; the player brings the tutorial box above it)."""
    s.out(f'<tuto_focus_component title={s.title(PLAYER + "_Focus")} x="0" y="0" w="{W}" h="{H}" '
          f'focus-color="COL_TEAL" hide="1"/>')


def first_start_popup(s):
    """The welcome popup of the first start (its texts and buttons are the player's)."""
    w, h = 380, 170
    name = "First Start MessagePopup"
    s.out(f'<message-popup title={s.title(name)} x="{(W - w) // 2}" y="{(H - h) // 2}" w="{w}" h="{h}" '
          f'bg-color="COL_PANEL" border="1" border-color="COL_TEAL" border-thickness="1" hide="1">')
    s.indent += 1
    s.out(f'<button title={s.title("First Start MessagePopup Title")} x="0" y="0" w="{w}" h="30" '
          f'text-color="COL_TEXT" font="{FONT}" fontsize="13" bold="1" intercept-mouse="0"/>')
    s.out(f'<label title={s.title("First Start MessagePopup Message")} x="12" y="40" w="{w - 24}" h="72" '
          f'text-color="COL_LABEL" font="{FONT}" fontsize="12"/>')
    s.out(f'<button title={s.title("First Start MessagePopup Buttons 1")} predefined-style="tab" x="{w - 92}" '
          f'y="{h - 36}" w="80" h="24"/>')
    s.out(f'<button title={s.title("First Start MessagePopup Buttons 2")} predefined-style="tab" x="{w - 180}" '
          f'y="{h - 36}" w="80" h="24"/>')
    s.indent -= 1
    s.out("</message-popup>")


def tutorial_actions(s):
    """The player (the welcome offer at the first start; the host-name parameter picks the routing
    help), and the panel's wiring: the main menu's "Tutorials" opens it, CLOSE or a started
    tutorial closes it."""
    return (f'    <tuto_action title="{PLAYER}" param="PluginHostType" launch-first-time="1" toolbar="Preset Toolbar"/>\n'
            '    <connect title="tutorials menu entry opens the list" src="Preset Toolbar" signal="TutoClicked" '
            'slot="OpenComponentVoid" dest="Tutorials Panel"/>\n'
            '    <connect title="tutorials list closes" src="Tutorials Panel Close" signal="MouseDownVoid" '
            'slot="CloseComponentVoid" dest="Tutorials Panel"/>\n'
            f'    <connect title="a started tutorial closes the list" src="{PLAYER}" signal="TutoLaunchedVoid" '
            'slot="CloseComponentVoid" dest="Tutorials Panel"/>\n')


# ---- The shipped tutorials ---------------------------------------------------------------------

PAGE_INDEX = {"Oscillators": 0, "Filter": 1, "Modulation": 2, "Arpeggiator": 3, "Effects": 4}
FACTORY = "Zeph V/Factory/Essentials/"


def _escape(text):
    # The text display unescapes ";amp;", ";lt;" and ";gt;".
    return text.replace("&", ";amp;").replace("<", ";lt;").replace(">", ";gt;")


def _screen(body, components, tip=None, cond="next", extra=""):
    # No step title: the box is one strip, its first column the tutorial's name.
    lines = [f'  <screen cond="{cond}" components={quoteattr(components)}{extra}>',
             f'    <body style="body" text={quoteattr(_escape(body))}/>']
    if tip:
        lines.append(f'    <body style="tips" text={quoteattr(_escape(tip))}/>')
    lines.append("  </screen>")
    return lines


# Small controls get a few pixels of room inside their frame.
SMALL = ' extend-top="4" extend-bottom="4" extend-left="4" extend-right="4"'


def _page(page):
    return [f'  <set><multiple_params param="Editor Page" title="SetToMapped:{PAGE_INDEX[page]}"/></set>']


def _tutorial(category, preset, steps, closing_page=None):
    lines = ['<?xml version="1.0" encoding="utf-8"?>',
             "<!-- Generated by tools/make-gui.py (tools/makegui/tutorials.py): edit the script and run it, never",
             "     this file. -->",
             "<rootnode>",
             f'  <category title={quoteattr(category)}/>',
             f'  <loadpreset path={quoteattr(FACTORY + preset)}/>']
    for step in steps:
        lines.extend(step)
    if closing_page is not None:
        lines.append(f'  <set_on_close><multiple_params param="Editor Page" '
                     f'title="SetToMapped:{PAGE_INDEX[closing_page]}"/></set_on_close>')
    lines.append("</rootnode>")
    return "\n".join(lines) + "\n"


LEARN = "Learn The Instrument"


def shipped_tutorials(s):
    """{file name: text} of every tutorial shipped in the bundle. The component names are checked
    against the screen here already (s.names holds every name written)."""
    tours = {
        "01_Oscillators": _tutorial(LEARN, "Classic Poly Pad", [
            _page("Oscillators") + _screen(
                "Every sound starts with the two oscillators. Each plays a saw or a pulse wave: Coarse moves it "
                "in semitones, Level sets how loud it is, Detune tunes oscillator 2 against oscillator 1 and "
                "SYNC locks it to oscillator 1 for hard, bright tones.",
                "Osc 1 Group;Osc 2 Group",
                "Tip: a few cents of Detune already make a pad wider."),
            _screen(
                "Shape and noise colour the oscillators: Pulse Width turns the pulse wave from hollow to thin, "
                "Cross Mod lets one oscillator bend the other, Pitch Env sweeps the pitch as a note starts and "
                "Noise Level adds breath.",
                "Osc Shape Group"),
            _screen(
                "Stereo Spread places the voices across the stereo field, from left to right, with one line "
                "each for the oscillators, the filter and the LFO; Amount sets how wide the whole sound gets.",
                "Spread"),
            _screen(
                "Voices sets how many notes sound together. UNISON stacks several voices on every note, "
                "detuned against each other, for a thicker sound.",
                "Polyphony Group;Unison Group"),
        ], closing_page="Oscillators"),
        "02_Filter and Envelopes": _tutorial(LEARN, "Slow Sweep", [
            _page("Filter") + _screen(
                "The filter takes away part of the oscillators' sound. Cutoff sets where it starts to cut "
                "(lower is darker), Resonance adds a peak there and Slope sets how steeply it cuts; the curve "
                "shows what it lets through.",
                "Filter"),
            _screen(
                "The amp envelope shapes each note's volume: Attack is how fast it rises, Decay how fast it "
                "falls to the Sustain level held while the key is down, Release how long it rings after you "
                "let go.",
                "Env2 Group",
                "Tip: a slow attack and a long release turn any sound into a pad."),
            _screen(
                "The mod envelope has the same four stages and moves what it is routed to, the filter's "
                "cutoff for instance: route MOD ENV in the modulation matrix on the MOD page.",
                "Env1 Group"),
        ], closing_page="Oscillators"),
        "03_Modulation": _tutorial(LEARN, "Phased Motion", [
            _page("Modulation") + _screen(
                "The LFO is a slow oscillator you do not hear: it moves other controls up and down. Shape and "
                "Rate set its movement; Depth, the pitch, PW and Filter knobs send it on. VIBRATO is a second, "
                "simple one for the pitch.",
                "LFO"),
            _screen(
                "The four functions draw shapes of their own over time: drag the points of the curve, LOOP "
                "repeats it, KEY starts it again with each note.",
                "Functions"),
            _screen(
                "The matrix connects sources to the controls they move: pick a source for a row (FROM), a "
                "destination for a column (TO) and drag the cell for the amount. PATCH shows the same "
                "routing as cables.",
                "Modulation"),
        ], closing_page="Oscillators"),
        "04_Effects": _tutorial(LEARN, "Echo Pluck", [
            _page("Effects") + _screen(
                "After the voices the sound goes through three effect slots: EFFECTS ON switches them all, "
                "ROUTING sets the order they play in.",
                "Effects Bar"),
            _screen(
                "Each of the three slots holds one effect of its own: click EFFECT 2 to see the second slot.",
                "Effect Tab 1;Effect Tab 2;Effect Tab 3", cond="mouseClick",
                extra=' listeners="Effect Tab 2" force-to-next="1" waiting-time="400"' + SMALL),
            _screen(
                "Type chooses the slot's effect (reverb, delay, chorus, drive and more), Mix sets how much of "
                "it you hear and BYPASS takes it out for a moment; its own knobs appear below.",
                "Effect Type Label;Effect Type;Effect Bypass;Effect Mix;Effect Mix Label",
                "Tip: a little delay and chorus make a plain sound fill the room.", extra=SMALL),
        ], closing_page="Oscillators"),
        "05_Presets": _tutorial(LEARN, "Classic Poly Pad", [
            _page("Oscillators") + _screen(
                "PRESETS opens the browser: search by name, filter by type and bank, and click a preset to "
                "play it.",
                "Presets Tab", extra=SMALL),
            _screen(
                "The arrows step to the previous or next preset; the menu beside them saves your own sounds "
                "and opens these tutorials again.",
                "Preset Toolbar", extra=SMALL),
            _screen(
                "SOUND A and SOUND B keep two versions of the sound you are editing: switch between them to "
                "compare; COPY A/B copies the one you hear over the other.",
                "AB Switch;AB Copy", extra=SMALL),
        ]),
        # The routing help for any host (one named after a host would be shown in that host alone).
        "Unknown Host": _tutorial("Routing Help", "Classic Poly Pad", [
            _screen(
                "Put the instrument on an instrument track of your host and arm the track, or turn its "
                "monitoring on: the notes of your keyboard then reach it. The meters beside the logo show "
                "what it plays.",
                "Output L Meter;Output R Meter",
                "Tip: when you hear nothing, check the track's MIDI input.", extra=SMALL),
            _screen(
                "Volume sets the instrument's level before your host's mixer: keep the meters out of the red. "
                "Tune shifts the pitch of the whole instrument.",
                "MasterTune;Master_Volume", extra=SMALL),
        ]),
    }
    for name, text in tours.items():
        for attribute in ("components", "listeners"):
            for chunk in text.split(f'{attribute}="')[1:]:
                for component in chunk.split('"', 1)[0].split(";"):
                    if component and component not in s.names:
                        raise SystemExit(f"make-gui: tutorial {name} names {component!r}, which the screen lacks")
    return tours
