"""The response screens of the filter and effect panels, each one function that draws its screen
into the group open at the call (coordinates are the group's own): the voice filter's response
with its cutoff/resonance pin (FILTER page), and the effect slot's filter response, its Freq x Q
pad, the drive curve and the reverb room (EFFECTS page, bound to slot 1's parameters like the
slot's other widgets, which the slot's block selector rebinds)."""
from makegui.skin import SECTION_ACTIONS

# The voice filter's cutoff law puts the whole "Filter_Freq" range on this share of the screen's
# 20 Hz..20 kHz axis (engine/voice/filter/CutoffLaw.h, two-pole, no key offset): the pin's area.
VOICE_AXIS_START = 0.0575
VOICE_AXIS_SPAN = 0.5568


def _entries(s, pairs):
    return "".join(f'<multiple_params param="{s.d.check(p)}" title="{t}"/>' for p, t in pairs)


def voice_filter_screen(s, x, y, w, h):
    """The voice filter's response (its linear shape) with a pin on cutoff x resonance."""
    entries = _entries(s, (("Filter_Freq", "Cutoff"), ("Filter_Freq", "Cutoff_Cont"), ("Filter_Res", "Resonance"),
                           ("Filter_Res", "Resonance_Cont"), ("Filter_4PoleMode", "Slope")))
    pin_x = int(round(VOICE_AXIS_START * w))
    pin_w = int(round(VOICE_AXIS_SPAN * w))
    pin = (f'<smartcomponent title={s.title("Filter Pin Area")} x="{pin_x}" y="0" w="{pin_w}" h="{h}" '
           f'intercept-mouse="0" allow-click-on-children="1" param-tooltip="0">'
           f'<xyparameterpin title={s.title("Filter Pin")} x="0" y="0" w="14" h="14" time-ms="120" '
           f'bg-color="COL_TEXT" rounded-corners="1" rounded-corners-size="7" param-tooltip="0">'
           f'{_entries(s, (("Filter_Freq", "X"), ("Filter_Res", "Y")))}</xyparameterpin></smartcomponent>')
    s.out(f'<filterscreen_multimode title={s.title("Filter Response")} x="{x}" y="{y}" w="{w}" h="{h}" '
          f'cutoff-law="voice" fg-color="COL_TEAL" bg-color="COL_EDGE" param-tooltip="0">{entries}{pin}'
          f'</filterscreen_multimode>')


def effect_filter_screen(s, x, y, w, h):
    """The effect filter's response: mode, slope, cutoff, Q and mix, as the engine runs them."""
    entries = _entries(s, (("FX1_MultiModeFilter_Freq", "Cutoff"), ("FX1_MultiModeFilter_Freq", "Cutoff_Cont"),
                           ("FX1_MultiModeFilter_Q", "Resonance"), ("FX1_MultiModeFilter_Q", "Resonance_Cont"),
                           ("FX1_MultiModeFilter_Mode", "Family"), ("FX1_MultiModeFilter_Slope", "Slope"),
                           ("FX1_MultiModeFilter_Wet", "Wet")))
    s.out(f'<filterscreen_multimode title={s.title("Effect Filter Response")} x="{x}" y="{y}" w="{w}" h="{h}" '
          f'with-q="1" fg-color="COL_AMBER" bg-color="COL_EDGE" param-tooltip="0">{entries}'
          f'</filterscreen_multimode>')


def effect_comb_screen(s, name, feed_forward, x, y, w, h):
    """The comb modes' response on the comb frequency and the comb's feedback (Q's travel, as the
    engine reads it). The screen's feed-forward switch reads a value above one half: the mode
    parameter is at its last item (1.0) exactly while the feed-forward comb's screen shows, and the
    feedback comb's screen leaves the switch unbound."""
    pairs = [("FX1_MultiModeFilter_CombFreq", "Freq"), ("FX1_MultiModeFilter_CombFreq", "Freq_Cont"),
             ("FX1_MultiModeFilter_Q", "Gain"), ("FX1_MultiModeFilter_Q", "Gain_Cont")]
    if feed_forward:
        pairs.append(("FX1_MultiModeFilter_Mode", "FeedFwd"))
    s.out(f'<filterscreen_comb title={s.title(name)} x="{x}" y="{y}" w="{w}" h="{h}" with-q="1" '
          f'fg-color="COL_AMBER" bg-color="COL_EDGE" param-tooltip="0">{_entries(s, pairs)}</filterscreen_comb>')


def effect_filter_pad(s, name, x_param, x, y, w, h):
    """The shown frequency (left to right) and Q (bottom to top) of the effect filter as one point."""
    s.out(f'<vocalfilter title={s.title(name)} x="{x}" y="{y}" w="{w}" h="{h}" fg-color="COL_AMBER" '
          f'bg-color="COL_VALUE" rounded-corners="1" rounded-corners-size="4" param-tooltip="0">'
          f'{_entries(s, ((x_param, "X"), ("FX1_MultiModeFilter_Q", "Y")))}</vocalfilter>')


# The filter's mode items and the screens group each one shows: the multimode response for the
# three filter modes, a comb response for each comb.
FILTER_MODE_SCREENS = ("Effect Filter Screens", "Effect Filter Screens", "Effect Filter Screens",
                       "Effect Feedback Comb Screens", "Effect Feed-forward Comb Screens")


def effect_filter_screens(s, x, y, w, h):
    """One screens group per kind of response, all at (x, y), of which a tabbed group on the mode
    shows one; each has its response and beside it a pad on the frequency it draws and Q. Returns
    the tabbed group's name (the slot's block selector moves it with the slot)."""
    pad = h
    screen_w = w - pad - 8
    groups = [
        ("Effect Filter Screens", None, "FX1_MultiModeFilter_Freq", "Effect Filter Pad"),
        ("Effect Feedback Comb Screens", False, "FX1_MultiModeFilter_CombFreq", "Effect Feedback Comb Pad"),
        ("Effect Feed-forward Comb Screens", True, "FX1_MultiModeFilter_CombFreq", "Effect Feed-forward Comb Pad"),
    ]
    for group, comb, x_param, pad_name in groups:
        s.open_group(group, x, y, w, h)
        if comb is None:
            effect_filter_screen(s, 0, 0, screen_w, h)
        else:
            effect_comb_screen(s, group.replace("Screens", "Response"), comb, 0, 0, screen_w, h)
        effect_filter_pad(s, pad_name, x_param, w - pad, 0, pad, h)
        s.close_group()
    mode = s.d.check("FX1_MultiModeFilter_Mode")
    items = s.d.lists.get(s.d.params[mode].find("item_list").get("name")) if s.d.params[mode].find("item_list") is not None \
        else [i.get("text") for i in s.d.params[mode].findall("item")]
    if len(items) != len(FILTER_MODE_SCREENS):
        raise SystemExit(f"make-gui: {len(items)} filter modes in the description, {len(FILTER_MODE_SCREENS)} screens")
    title = "Effect Filter Mode Screens"
    controllers = "".join(f'<controller component="{g}"/>' for g in FILTER_MODE_SCREENS)
    SECTION_ACTIONS.insert(0, f'<tabbed_group title="{title}">{controllers}<default param="{mode}"/></tabbed_group>')
    return title


def effect_drive_screen(s, x, y, w, h):
    s.out(f'<distortion-screen title={s.title("Effect Drive Curve")} param="{s.d.check("FX1_TS808_Drive")}" '
          f'x="{x}" y="{y}" w="{w}" h="{h}" fg-color="COL_AMBER" bg-color="COL_VALUE" param-tooltip="0"/>')


def effect_reverb_screen(s, x, y, w, h):
    entries = _entries(s, (("FX1_Dattorro_E_Size", "Size"), ("FX1_Dattorro_Wet", "Wet")))
    s.out(f'<reverb-screen title={s.title("Effect Reverb Room")} x="{x}" y="{y}" w="{w}" h="{h}" color="COL_AMBER" '
          f'bg-color="COL_VALUE" param-tooltip="0">{entries}</reverb-screen>')


def effect_screens(s, name, x, y, w, h, spare=None, moved=None):
    """The screens of effect type `name`: in the box (x, y, w, h) above its knobs, whose height it
    answers (0 when it used none), or in `spare`, the (x, y, w, h) of its first free knob cell.
    The tabbed groups it makes are added to `moved` (the slot's block selector moves them)."""
    if h < 40:
        h = 0
    if name == "Reverb" and spare is not None:
        sx, sy, sw, sh = spare
        side = min(sw - 8, sh)
        effect_reverb_screen(s, sx + (sw - side) // 2, sy, side, side)
        return 0
    if h == 0:
        return 0
    if name == "Reverb":
        effect_reverb_screen(s, x, y, h, h)
        return h
    if name == "Filter":
        title = effect_filter_screens(s, x, y, w, h)
        if moved is not None:
            moved.append(title)
        return h
    if name == "Drive":
        effect_drive_screen(s, x, y, w, h)
        return h
    return 0
