"""The header (tabs, meters, preset toolbar, A/B, master knobs, undo) and the pages of the sections:
oscillators, voices, velocity curve, filter, envelopes, spread, LFO, functions, modulation,
arpeggiator and effects."""

from makegui.skin import (
    AB_W, AB_X, BIG_KNOB, CELL_W, GAP, H, HEADER_H, KNOB, LABEL_H, MARGIN, MASTER_CELL, MASTER_X, METER_W, MOD_STRIP_ROOM,
    OUTPUT_METERS_X, PAGES, TIPS_X, PANEL_TITLE_H, ROW_H, SECTION_ACTIONS, TAB_GAP, TAB_W, TAB_X, TOOLBAR_W,
    TOOLBAR_X, UNDO_X, W, HISTORY_W, KEYS_BUTTON_X, dim_while_both_off,
)
from makegui import tips
from makegui.sections import effect_section_panel, function_section_panel
from makegui.fxscreens import voice_filter_screen
from makegui.browser import info_chooser
from makegui.keys import keys_button
from makegui.scalewheel import WHEEL_ROOM, user_scale_wheel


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
    for param, text, bipolar in (("MasterTune", "Tune", True), ("Master_Volume", "Volume", False)):
        master_knob(s, param, text, x, 4, bipolar)
        x += MASTER_CELL
    ab_buttons(s, AB_X, 16)
    keys_button(s, KEYS_BUTTON_X, 16)
    preset_toolbar(s, TOOLBAR_X, 16)
    tips.tips_menu(s, TIPS_X, 16)
    s.undo_buttons(UNDO_X, 16)
    s.close_group()


def master_knob(s, param, text, x, y, bipolar, size=32):
    """A master knob drawn by OpenGL: its value arc in the accent from the start of the range, or
    from the middle for tune (up and down from in tune), its label under it."""
    s.d.check(param)
    kx = x + (MASTER_CELL - size) // 2
    extra = ' bipolar="1"' if bipolar else ""
    s.out(f'<opengl_knob title={s.title(param)} param="{param}" x="{kx}" y="{y}" w="{size}" h="{size}" '
          f'disc_color="COL_TEAL"{extra} unbounded-drag="0" use-wheel="1"/>')
    s.label_for(param, text, x, y + size + 2, MASTER_CELL)


AB_FONT = 10
# The switch's value bubble hangs under it, below the message strip: at the button's corner (where a
# widget without a place for it gets it) it would cover "SOUND" and leave two B's.
AB_BUBBLE = ' popup-position="12,42" param-tooltip-popup="1"'


def ab_buttons(s, x, y):
    """A/B comparison of the whole sound: the first button switches to the other setting (it
    shows which one is live), COPY copies the live setting over the other. Each is one undo step."""
    s.d.check("ABView")
    # As tall as the tabs beside them, on the same line; their labels a point smaller than the
    # other buttons' keep clear of the borders.
    s.out(f'<buttoncontrolled title={s.title("AB Switch")} param="ABView" predefined-style="toggle" x="{x}" y="{y}" '
          f'w="{AB_W}" h="24" text="SOUND A" text-active="SOUND B" fontsize="{AB_FONT}"{AB_BUBBLE}/>')
    s.out(f'<button title={s.title("AB Copy")} predefined-style="toggle" x="{x + AB_W + GAP}" y="{y}" w="{AB_W}" '
          f'h="24" text="COPY A/B" fontsize="{AB_FONT}"/>')
    SECTION_ACTIONS.extend([
        f'<abcomparison title="AB Comparison" param="ABView" last-vst-param="{s.d.last["vst"]}" '
        f'last-internal-param="{s.d.last["internal"]}"/>',
        '<connect title="A/B switch" src="AB Switch" signal="MouseDownVoid" slot="SwitchStates" dest="AB Comparison"/>',
        '<connect title="A/B copy" src="AB Copy" signal="MouseDownVoid" slot="DuplicateState" dest="AB Comparison"/>',
    ])


def preset_toolbar(s, x, y, h=24):
    """The loaded preset's name between previous and next: a click on the name opens the presets
    by type, on the arrows steps through the browser's list (quick steps load only the last one),
    and the menu button opens the main menu (save, save as, import, export, resize, help, and how
    the meters' peaks reset)."""
    w = TOOLBAR_W
    step_w, menu_w = 20, 22
    name_w = w - 2 * step_w - menu_w - 3 * 2
    # The main menu also sets how the header's peak readout and clip lights reset.
    reset = s.d.check("Meter Peak Reset")
    s.out(f'<browser_toolbar_preset title={s.title("Preset Toolbar")} x="{x}" y="{y}" w="{w}" h="{h}" '
          f'menu-param="{reset}">')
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


# The output meters' zones: below -18 dBFS the base colour, then each zone from its threshold up;
# the clip colour takes the whole bar while the peak sits at full scale.
METER_ZONES = (("FF3FD0C8", -18), ("FFFF9F43", -6), ("FFFF5E3A", -1))
METER_BASE, METER_CLIP = "FF25807B", "FFFF3B3B"
METER_PEAK_X, METER_PEAK_W = 64, 84


def output_meters(s, x, y, h=36):
    """What the instrument puts out, left beside right: two narrow bars between the logo and the
    tabs that follow the engine's output levels in zones (-18, -6 and -1 dBFS), each with a peak
    mark that holds and then falls and a clip light above it; under the logo the held peak of
    both in dB, refreshed as "Meter Peak Reset" says (the clip lights clear by it too)."""
    reset = s.d.check("Meter Peak Reset")
    clip_h = 4
    bar_y, bar_h = y - 4 + clip_h + 2, h + 4 - clip_h - 2
    for i, (param, side) in enumerate((("OutLevelL", "L"), ("OutLevelR", "R"))):
        mx = x + i * (METER_W + 2)
        s.d.check(param)
        s.out(f'<vumeterclip title={s.title(f"Output {side} Clip")} param="{param}" x="{mx}" y="{y - 4}" '
              f'w="{METER_W}" h="{clip_h}" bg-color="COL_TRACK" bg-active-color="{METER_CLIP}">'
              f'<multiple_params param="{param}" title="Peak"/>'
              f'<multiple_params param="{reset}" title="Reset Mode"/></vumeterclip>')
        zones = "".join(f'<optionnalcolor color="{c}" threshold="{t}"/>' for c, t in METER_ZONES)
        s.out(f'<softvumeter title={s.title(f"Output {side} Meter")} param="{param}" '
              f'x="{mx}" y="{bar_y}" w="{METER_W}" h="{bar_h}" bg-color="COL_TRACK" fg-color="{METER_BASE}" '
              f'release-time="600" peak-hold-time="800" peak-cursor-size="2" intercept-mouse="0">{zones}'
              f'<optionnalclippingcolor color="{METER_CLIP}" threshold="0"/></softvumeter>')
    s.out(f'<vumeterpeak title={s.title("Output Peak")} param="{reset}" x="{METER_PEAK_X}" y="{y + h - 2}" '
          f'w="{METER_PEAK_W}" h="12" reset-time="1500" text-color="COL_LABEL" font="DejaVu Sans" fontsize="10" '
          f'text-justify="34"><multiple_params param="OutLevelL"/><multiple_params param="OutLevelR"/></vumeterpeak>')


def message_line():
    """The message manager. Beside the widget under the mouse or being dragged, a bubble shows its
    value; the header's line under the tabs (clear of the logo, the tabs and the toolbar's buttons)
    shows "name: value" (the description's unit with it) and carries the short notices (undo,
    redo). Its two parameters ask the engine for the hovered parameter's own text (the filter
    cutoff in Hz), which then takes the place of the value in the line and the bubble."""
    return (f'  <sharedcomponents>\n'
            f'    <messagemanager x="{TAB_X}" y="{HEADER_H - 15}" w="{TOOLBAR_X + TOOLBAR_W - TAB_X}" h="14" hide="1" '
            f'popup-active="1" show-description="1" popup-bg-color="COL_BTNON" popup-text-color="COL_TEXT" bg-color="COL_BTNON" '
            f'text-color="COL_TEXT" font="DejaVu Sans" fontsize="11" text-justify="33">'
            f'<multiple_params param="TOOLTIP_UPDATE"/><multiple_params param="TOOLTIP_TEXT"/></messagemanager>\n'
            f'  </sharedcomponents>\n')


def history(s):
    """The undo history, over the page's top right corner while HISTORY has opened it; a click on
    a row goes back (or forward) to that state."""
    w, h = HISTORY_W, 320
    x, y = W - MARGIN - w, HEADER_H + 4
    s.open_group("History", x, y, w, h, "panel", extra=' hide="1"')
    # The list grows by a row with every edit: it sits in a viewport of the panel's height, which
    # it scrolls to keep the current state in view.
    list_w, list_h = w - 16, h - 44
    s.out(f'<zoomablecomponent title={s.title("History Viewport")} x="8" y="8" w="{list_w}" h="{list_h}" '
          f'attached_comp="History List" zooming="0" scroll-x-on-drag="0" button-combos="0" use-keyboard="0" '
          f'show-scrollbar="vertical" scrollbar-width="6">')
    s.indent += 1
    s.out(f'<undosystemdisplaylist title={s.title("History List")} predefined-style="history" x="0" y="0" '
          f'w="{list_w - 8}" h="{list_h}"/>')
    s.indent -= 1
    s.out("</zoomablecomponent>")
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
            ("Osc_NoiseLevel", "Noise Level")]
    for i, (param, text) in enumerate(grid):
        ky = (i // 2) * (sub_h + GAP) + (sub_h - MID_KNOB - LABEL_H) // 2 + 6
        s.knob(param, text, 8 + (i % 2) * cell, ky, size=MID_KNOB, cell=cell,
               style="knobbi" if param == "Osc_Fenv" else "knob")
        if param == "Osc_PW":
            # The width shapes the pulse of either oscillator: it does nothing while neither plays one.
            dim_while_both_off(s, param, text, ("Osc_Square1", "Osc_Square2"), 8 + (i % 2) * cell, ky, MID_KNOB,
                               cell, "COL_SUB")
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
            s.value("Legato_Modulations_Mode", "Legato Modulation", 152, vy, 120)
            voice_lights(s, gw - 16 - VOICE_LIGHTS_W, 14)
        elif group == "Unison":
            s.button("UnisonOn", "UNISON", 16, by - 2, 104, 24)
            s.value("UnisonNb", "Unison Voices", 128, vy, 104, dim=("UnisonOn", [1], "COL_SUB"))
            s.knob("Osc_UnisonSpread", "Detune", 236, ky, cell=72, dim=("UnisonOn", [1], "COL_SUB"))
        elif group == "Glide":
            s.knob("Portamento", "Time", 16, ky, cell=120)
            s.button("Portamento_Quantized", "QUANTIZE", 152, by - 2, 120, 24)
        else:
            s.value("PitchBendRange", "Bend Range", 16, vy, 120)
            s.button("BendOsc2Only", "OSC 2 ONLY", 152, by - 2, 120, 24)
            # How an MPE controller's notes play: its panel opens over the page.
            s.out(f'<button title={s.title("MPE Button")} predefined-style="toggle" x="{gw - 16 - 56}" y="8" w="56" '
                  f'h="20" text="MPE"/>')
        s.close_group()
    vx = 12 + 2 * (gw + GAP)
    velocity_curve(s, vx, top, w - vx - 12, 2 * gh + GAP)
    s.close_group()


MPE_PANEL_W, MPE_PANEL_H = 652, 132


def mpe_panel(s):
    """MPE over the voices panel's upper groups, opened by the pitch bend group's MPE button: MPE
    on, each note's pitch range, how the slide (the vertical move) reads, the zone's global
    channel, its note channels and the slide's controller."""
    x = MARGIN + 12 + 316 + GAP
    y = HEADER_H + GAP + PAGE_TOP_H - MOD_STRIP_ROOM + GAP + PANEL_TITLE_H + 8
    s.open_group("MPE Panel", x, y, MPE_PANEL_W, MPE_PANEL_H, "panel", extra=' hide="1"')
    s.out(f'<label title={s.title("MPE Panel Caption")} predefined-style="caption" x="12" y="0" w="200" '
          f'h="{PANEL_TITLE_H}" text="MPE"/>')
    s.out(f'<smartcomponent title={s.title("MPE Panel Rule")} x="12" y="{PANEL_TITLE_H - 2}" w="28" h="2" '
          f'bg-color="COL_TEAL"/>')
    s.out(f'<button title={s.title("MPE Close")} predefined-style="tab" x="{MPE_PANEL_W - 12 - 64}" y="4" w="64" '
          f'h="20" text="CLOSE"/>')
    ky = PANEL_TITLE_H + 16
    cell = 104
    s.button("MPE_Enabled", "MPE", 16, ky + 10, 64, 24)
    live = ("MPE_Enabled", [1], "COL_PANEL")
    s.knob("MPE_PitchRange", "Pitch Range", 96, ky, cell=cell, dim=live)
    s.value("MPE_SlideMode", "Slide Mode", 96 + cell + 8, ky + 4, cell - 16, dim=live)
    s.value("MPE_GlobalChannel", "Global Channel", 96 + 2 * cell + 8, ky + 4, cell - 16, dim=live)
    s.knob("MPE_NoteChannelsNb", "Note Channels", 96 + 3 * cell, ky, cell=cell, dim=live)
    s.knob("MPE_SlideCC", "Slide Controller", 96 + 4 * cell, ky, cell=cell, dim=live)
    s.close_group()
    SECTION_ACTIONS.extend([
        '<connect title="mpe panel shows" src="MPE Button" signal="MouseDownVoid" slot="OpenComponentVoid" '
        'dest="MPE Panel"/>',
        '<connect title="mpe panel hides" src="MPE Close" signal="MouseDownVoid" slot="CloseComponentVoid" '
        'dest="MPE Panel"/>',
    ])


VOICE_LIGHT_W, VOICE_LIGHT_GAP, VOICE_LIGHT_COUNT = 10, 4, 8
VOICE_LIGHTS_W = VOICE_LIGHT_COUNT * VOICE_LIGHT_W + (VOICE_LIGHT_COUNT - 1) * VOICE_LIGHT_GAP


def voice_lights(s, x, y, h=8):
    """Which voices sound: one light per voice the engine reports, lit in teal when the voice
    starts and dark again 300 ms after the last report for it."""
    params = "".join(f'<multiple_params param="{s.d.check(f"VoicePlaying{k}")}"/>'
                     for k in range(1, VOICE_LIGHT_COUNT + 1))
    lights = "".join(f'<smartcomponent title={s.title(f"Voice Light {k}")} x="{(k - 1) * (VOICE_LIGHT_W + VOICE_LIGHT_GAP)}" '
                     f'y="0" w="{VOICE_LIGHT_W}" h="{h}" bg-color="COL_TRACK" rounded-corners="1" '
                     f'rounded-corners-size="2" intercept-mouse="0"/>'
                     for k in range(1, VOICE_LIGHT_COUNT + 1))
    s.out(f'<voicemodulator title={s.title("Voice Lights")} x="{x}" y="{y}" w="{VOICE_LIGHTS_W}" h="{h}" '
          f'active-color="COL_TEAL" intercept-mouse="0" param-tooltip="0">{params}{lights}</voicemodulator>')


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
    s.knob("Filter_SpreadAmount1", "Spread Offset", 12 + cell, ky, size=MID_KNOB, cell=cell,
           dim=("Spread_Mode", [1], "COL_PANEL"))
    by = ky + MID_KNOB + LABEL_H + 32
    s.value("Filter_4PoleMode", "Slope", 12 + (cell - 120) // 2, by, 120)
    s.button("Filter_KeyTrack", "KEY TRACK", 12 + cell + (cell - 120) // 2, by + LABEL_H + 2, 120, 20)
    # What moves the cutoff besides the envelope: the same parameters as on the LFO and spread
    # panels, gathered here.
    my = by + 2 * LABEL_H + 40
    # The response the settings above give (fxscreens.py), between them and the modulation.
    screen_h = 150
    voice_filter_screen(s, 12, my - 16, w - 24, screen_h)
    my += screen_h - 8
    subpanel(s, "Filter Mod Group", "MODULATION", 12, my, w - 24, h - my - 12)
    mky = (h - my - 12 - MID_KNOB - LABEL_H) // 2 + 8
    s.knob("Filter_FreqMod", "LFO to Filter", 0, mky, size=MID_KNOB, cell=(w - 24) // 2, style="knobmod",
           name="Filter LFO Amount")
    s.knob("Filter_Spread_Global_Amount", "Filter Spread", (w - 24) // 2, mky, size=MID_KNOB, cell=(w - 24) // 2,
           style="knobmod", name="Filter Stereo Spread", dim=("Spread_Mode", [1], "COL_SUB"))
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
    # A read-only picture, so it sits on a screen's dark ground in a frame (as the other displays
    # do), the stereo field's sides marked at each track's ends: nothing there to drag.
    dw, dh = w - 24, h - top - knob_row - 12
    s.out(f'<smartcomponent title={s.title("Spread Screen")} x="12" y="{top}" w="{dw}" h="{dh}" bg-color="COL_VALUE" '
          f'border="1" border-color="COL_EDGE" border-thickness="1" rounded-corners="1" rounded-corners-size="4" '
          f'intercept-mouse="0">')
    s.indent += 1
    s.out(f'<spread-visualizer title={s.title("Spread Visualizer")} x="0" y="0" w="{dw}" h="{dh}" '
          f'text-color="COL_LABEL" font="DejaVu Sans" fontsize="11">{entries}</spread-visualizer>')
    r = 0.04 * dh
    for i, cy in enumerate((int(dh / 3), int(dh * 2 / 3 - r), int(dh - 2 * r))):
        for side, lx in (("L", int(0.1 * dw) - 2 * int(r) - 14), ("R", int(0.9 * dw) + 2 * int(r) + 2)):
            s.out(f'<label title={s.title(f"Spread Screen {side}{i + 1}")} predefined-style="label" x="{lx}" '
                  f'y="{cy - LABEL_H // 2}" w="12" h="{LABEL_H}" text-color="COL_DIM" text="{side}"/>')
    s.indent -= 1
    s.out("</smartcomponent>")
    cell = (w - 24) // 3
    for i, (param, text) in enumerate((("Spread_Global_Amount", "Amount"), ("Osc_Spread_Global_Amount", "Osc"),
                                       ("Filter_Spread_Global_Amount", "Filter"))):
        s.knob(param, text, 12 + i * cell, h - knob_row, size=MID_KNOB, cell=cell, style="knobmod",
               dim=("Spread_Mode", [1], "COL_PANEL"))
    s.close_group()


def lfo(s, x, y, w, h):
    s.panel("LFO", "LFO & VIBRATO", x, y, w, h)
    top = PANEL_TITLE_H + 6
    s.value("LFO_Waveform", "Shape", 12, top, 112)
    s.value("LFO_RateSynced", "Synced Rate", 132, top, 88, dim=("LFO_MidiSync", [1], "COL_PANEL"))
    s.button("LFO_MidiSync", "SYNC", 228, top + 16, 48)
    s.button("LFO_KeyRetrig", "RETRIG", 284, top + 16, 56)
    s.button("VolumeMod", "TO VOL", 348, top + 16, 56)
    ry = top + 44
    for i, (param, text) in enumerate((("LFO_RateUnSynced", "Rate"), ("LFO_Fade", "Fade In"),
                                       ("Modulation_Depth", "Depth"), ("Frequency_Depth", "Pitch Amt"),
                                       ("Osc1_FreqMod", "Pitch 1"), ("Osc2_FreqMod", "Pitch 2"),
                                       ("Filter_FreqMod", "Filter"))):
        s.knob(param, text, 8 + i * CELL_W, ry, style="knob" if i < 4 else "knobmod",
               dim=("LFO_MidiSync", [0], "COL_PANEL") if param == "LFO_RateUnSynced" else None)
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
    # The matrix's rows are its sources, its columns the destinations each amount reaches; both are
    # chosen from a menu of the list's items. The grid shows every routing (those made on a knob's
    # ring included, in a free row or column), each cell its amount as a bar and a number.
    s.caption("Matrix Source Caption", "FROM \u2193   TO \u2192", 12, top + 3, src_w + 8)
    for c in range(1, cols + 1):
        matrix_chooser(s, f"ModMatrix_Destination{c}", 12 + src_w + 8 + (c - 1) * cell_w, top, cell_w - 4)
    for r in range(1, 9):
        ry = top + r * row_h
        s.out(f'<smartcomponent title={s.title(f"Matrix Row {r}")} x="8" y="{ry - (row_h - 28) // 2}" w="{w - 16}" '
              f'h="{row_h - 8}" '
              f'bg-color="COL_SUB" rounded-corners="1" rounded-corners-size="3" intercept-mouse="0"/>')
        matrix_row_mark(s, r, 8, ry - (row_h - 28) // 2, w - 16, row_h - 8)
        matrix_chooser(s, f"ModMatrix_Source{r}", 12, ry, src_w)
        vx = 12 + src_w + 8
        for c in range(1, cols + 1):
            param = f"ModMatrix_Amount{r}_{c}"
            s.d.check(param)
            cx = vx + (c - 1) * cell_w
            s.out(f'<softbar title={s.title(param)} param="{param}" predefined-style="cell" x="{cx}" y="{ry + 1}" '
                  f'w="{cell_w - 4}" h="18"/>')
        # The amounts read from -1 to 1, as on the message line; a cell whose row has no source or
        # whose column no destination routes nothing and shows no number (the row's group hides
        # with its source, each cell with its column's destination).
        s.out(f'<smartcomponent title={s.title(f"Matrix Row {r} Values")} x="{vx}" y="{ry + 1}" '
              f'w="{cols * cell_w}" h="18" intercept-mouse="0">')
        s.indent += 1
        for c in range(1, cols + 1):
            param = f"ModMatrix_Amount{r}_{c}"
            s.out(f'<smartcomponent title={s.title(f"Matrix Cell {r}-{c}")} x="{(c - 1) * cell_w}" y="0" '
                  f'w="{cell_w - 4}" h="18" intercept-mouse="0">')
            s.out(f'  <textslider title={s.title(param + " Value")} param="{param}" predefined-style="value" '
                  f'x="0" y="0" w="{cell_w - 4}" h="18" bg-color="00000000" intercept-mouse="0" '
                  f'mapping="linear" mapping-min="-1" mapping-max="1" mapping-precision="2"/>')
            s.out("</smartcomponent>")
            matrix_shown_while_chosen(s, f"ModMatrix_Destination{c}", f"Matrix Cell {r}-{c}")
        s.indent -= 1
        s.out("</smartcomponent>")
        matrix_shown_while_chosen(s, f"ModMatrix_Source{r}", f"Matrix Row {r} Values")
    s.close_group()


def matrix_shown_while_chosen(s, param, component):
    """`component` shows while the row's source or the column's destination `param` is not None."""
    items = s.d.params[s.d.check(param)]
    count = len(items.findall("item")) or len(s.d.lists[items.find("item_list").get("name")])
    states = "".join(f'<child int="{0 if i == 0 else 1}"/>' for i in range(count))
    SECTION_ACTIONS.append(f'<discrete_param_converter title="{component} Shown" param="{param}" type="int" '
                           f'dest="{component}" slot="OpenOrClose">{states}</discrete_param_converter>')


def matrix_chooser(s, param, x, y, w):
    """A row's source or a column's destination, chosen from the menu of its list's items."""
    s.d.check(param)
    s.out(f'<combobox title={s.title(param)} param="{param}" predefined-style="combo" x="{x}" y="{y}" w="{w}" '
          f'h="20" display-drop-down="1" drop-down-color="COL_AMBER"/>')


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
    s.button("ArpSeq_On", "ARP ON", 16, 44, 72, 24)
    s.button("ArpSeq_Hold", "HOLD", 96, 44, 72, 24)
    s.button("ArpSeq_MidiSync", "SYNC", 176, 44, 72, 24)
    # How the synced rate counts: straight, dotted or triplets.
    s.value("ArpSeq_RateSyncedType", "Sync Type", 256, 30, 80, dim=("ArpSeq_MidiSync", [1], "COL_SUB"))
    s.close_group()
    subpanel(s, "Arp Pattern Group", "PATTERN", 12 + 344 + GAP, top, w - 24 - 344 - GAP, gh)
    vx = 16
    for param, text, vw in (("ArpSeq_ArpModeInternal", "Mode", 112), ("ArpSeq_RateSynced", "Rate", 80),
                            ("ArpSeq_OctaveRepeat", "Octaves", 80), ("ArpSeq_RetriggerMode", "Retrigger", 104),
                            ("ArpSeq_PitchScale", "Scale", 120), ("ArpSeq_Realign", "Realign", 80),
                            ("ArpSeq_RepeatedKeys", "Repeats", 88)):
        s.value(param, text, vx, 30, vw, dim=("ArpSeq_MidiSync", [1], "COL_SUB") if param == "ArpSeq_RateSynced" else None)
        vx += vw + 12
    s.button("ArpSeq_PolyRhythm", "POLY", vx, 30 + LABEL_H + 2, 80, 20)
    s.close_group()
    ky = top + gh + GAP
    subpanel(s, "Arp Step Group", "STEP", 12, ky, w - 24, h - ky - 12)
    knobs = (("ArpSeq_RateUnSynced", "Free Rate"), ("ArpSeq_GateLength1", "Gate"), ("ArpSeq_Swing", "Swing"),
             ("ArpSeq_VelocityAmount", "Velocity Amount"), ("ArpSeq_PitchScaleTranspose", "Transpose"),
             ("ArpSeq_Slide1", "Slide"), ("ArpSeq_TrigProba1", "Probability"))
    cell = (w - 24 - 32) // len(knobs)
    for i, (param, text) in enumerate(knobs):
        s.knob(param, text, 16 + i * cell, 30, size=MID_KNOB, cell=cell,
               dim=("ArpSeq_MidiSync", [0], "COL_SUB") if param == "ArpSeq_RateUnSynced" else None)
    # The step's note and how far each of its values may stray (the deviations), in a row of
    # smaller cells under the main ones.
    row = (("value", "ArpSeq_Pitch1", "Pitch"), ("knob", "ArpSeq_PitchDev1", "Pitch Deviation"),
           ("knob", "ArpSeq_Octave1", "Octave"), ("knob", "ArpSeq_OctaveDev1", "Octave Deviation"),
           ("value", "ArpSeq_Velocity1", "Velocity"), ("knob", "ArpSeq_VelocityDev1", "Velocity Deviation"),
           ("knob", "ArpSeq_GateLengthDev1", "Gate Deviation"), ("knob", "ArpSeq_TrigProbaDev1", "Trigger Deviation"),
           ("knob", "ArpSeq_SlideDev1", "Slide Deviation"), ("button", "ArpSeq_ColumnLocked1", "COLUMN LOCK"))
    cell2 = (w - 24 - 32) // len(row)
    ry = 30 + MID_KNOB + LABEL_H + 14
    for i, (kind, param, text) in enumerate(row):
        cx = 16 + i * cell2
        if kind == "knob":
            s.knob(param, text, cx, ry, cell=cell2, style="knobbi" if param.endswith("Dev1") or param == "ArpSeq_Octave1"
                   else "knob")
        elif kind == "value":
            s.value(param, text, cx + 8, ry + 2, cell2 - 16, name=f"Arp Step {text}")
        else:
            s.button(param, text, cx + 8, ry + 12, cell2 - 16, 20)
    s.close_group()
    s.close_group()


def arp_random(s, x, y, w, h):
    s.panel("Arp Random", "RANDOM", x, y, w, h, accent="COL_VIOLET")
    top = PANEL_TITLE_H + 8
    s.button("ArpSeq_Randomize", "RANDOMIZE", 12, top + 4, 120, 24)
    s.value("ArpSeq_RandomizeRate", "", 140, top + 6, 104, label=False)
    s.button("ArpSeq_Apply", "APPLY RANDOM", 252, top + 4, 120, 24)
    texts = ("Pitch", "Octave", "Velocity", "Trigger", "Gate", "Slide")  # lanes 1..6
    cell = (w - 24) // 3
    gy = top + 40
    pitch = (h - gy - 12) // 2
    # Each lane: how much it strays, beside how many steps it holds each value (its clock
    # divider).
    for n, text in enumerate(texts, start=1):
        cx = 12 + ((n - 1) % 3) * cell
        ky = gy + ((n - 1) // 3) * pitch + (pitch - MID_KNOB - LABEL_H) // 2
        s.knob(f"ArpSeq_Random{n}_Amount", text, cx, ky, size=MID_KNOB, cell=cell // 2 + 16, style="knobmod")
        s.value(f"ArpSeq_ClockDivider{n}", "Divider", cx + cell // 2 + 16, ky + (MID_KNOB - 36) // 2,
                cell // 2 - 28)
    s.close_group()


def arp_user_scale(s, x, y, w, h):
    """The weight of each note of the user scale (the arpeggiator's "User" scale), C to B."""
    s.panel("Arp User Scale", "USER SCALE", x, y, w, h, accent="COL_VIOLET")
    top = PANEL_TITLE_H + 8
    # The notes the scale holds, as the number of their twelve bits (C the lowest).
    s.label_for("ArpSeq_UserScale", "User Scale", w - 12 - 96 - 8 - 72, 7, 72)
    s.out(f'<textslider title={s.title("ArpSeq_UserScale")} param="{s.d.check("ArpSeq_UserScale")}" '
          f'predefined-style="value" x="{w - 12 - 96}" y="4" w="96" h="20"/>')
    notes = ("C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B")
    cell = (w - 24 - WHEEL_ROOM) // len(notes)
    for n, text in enumerate(notes, start=1):
        s.bar(f"ArpSeq_UserScaleWeight{n}", text, 12 + (n - 1) * cell, top + 4, h - top - 12 - LABEL_H - 12,
              w=16, cell=cell)
    user_scale_wheel(s, w - 12 - WHEEL_ROOM, top + 4, WHEEL_ROOM, h - top - 16)
    s.close_group()




def effects(s, x, y, w, h):
    s.open_group("Page Effects", x, y, w, h)
    s.open_group("Effects Bar", 0, 0, w, 36, "subpanel")
    s.button("FX_Enable", "EFFECTS ON", 8, 8, 96)
    s.caption("Routing Caption", "ROUTING", 120, 11, 60)
    s.value("FX_Routing", "", 180, 8, 88, label=False)
    s.close_group()
    effect_section_panel(s, 0, 44, w, h - 44)
    s.close_group()
