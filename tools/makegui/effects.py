"""The effect slot's own controls: one page per effect type, of which the slot's type shows one
(a tabbed group that follows the type parameter), and within a page the rate or time that the
effect's SYNC switch says applies (the free one or the tempo's)."""
from xml.sax.saxutils import quoteattr

from makegui.fxscreens import effect_screens
from makegui.skin import LABEL_H, SECTION_ACTIONS, bubble_beside


# Each type's cells, left to right: ("knob", parameter, label), ("value", parameter, label) for a
# list's item, or ("sync", switch, free cells, synced cells): cells that the switch trades, the
# free ones while it is off. The switches and what the effect reports sit on the caption row.
# The parameters are slot 1's (without "FX1_"); the slot's block selector moves them.
FX_TYPES = [
    ("Reverb", [("knob", "Dattorro_Decay", "Decay"), ("knob", "Dattorro_Predelay", "Predelay"),
                ("knob", "Dattorro_Damping", "Damping"), ("knob", "Dattorro_E_Size", "Size"),
                ("knob", "Dattorro_LPBandWith", "Low-pass"), ("knob", "Dattorro_HPBandWith", "High-pass"),
                ("knob", "Dattorro_Wet", "Wet"), ("knob", "Dattorro_OutputGain", "Gain")],
     [("Dattorro_Freeze", "FREEZE")]),
    ("Delay", [("sync", "Delay_MidiSync", [("knob", "Delay_DelayTimeMs", "Time")],
                [("value", "Delay_DelayTimeSynced", "Synced Time")]),
               ("knob", "Delay_Feedback", "Feedback"), ("knob", "Delay_Wet", "Wet"),
               ("knob", "Delay_HPFreq", "High-pass"), ("knob", "Delay_LPFreq", "Low-pass")],
     [("Delay_MidiSync", "SYNC"), ("Delay_StereoMode", "PING-PONG")]),
    ("Chorus", [("knob", "Chorus_DryWet", "Mix"), ("knob", "Chorus_Delay", "Delay"), ("knob", "Chorus_Depth", "Depth"),
                ("knob", "Chorus_Freq", "Rate"), ("knob", "Chorus_Feedback", "Feedback"),
                ("value", "Chorus_Voices", "Voices")], []),
    ("Flanger", [("knob", "Flanger_Chorus_DryWet", "Mix"), ("knob", "Flanger_MinDelay", "Delay"),
                 ("knob", "Flanger_DepthFlanger", "Depth"), ("knob", "Flanger_Chorus_Freq", "Rate"),
                 ("knob", "Flanger_Chorus_Feedback", "Feedback")], []),
    ("Phaser", [("knob", "Phaser_Freq", "Frequency"), ("knob", "Phaser_Feedback", "Feedback"),
                ("knob", "Phaser_LFOAmount", "Depth"),
                ("sync", "Phaser_LFO_MidiSync", [("knob", "Phaser_LFO_RateUnSynced", "Rate")],
                 [("value", "Phaser_LFO_RateSynced", "Synced Rate"),
                  ("value", "Phaser_LFO_RateSyncedType", "Sync Type")]),
                ("knob", "Phaser_Gain", "Mix"), ("value", "Phaser_NPoles", "Stages"),
                ("value", "Phaser_LFOWaveform", "Shape")],
     [("Phaser_LFO_MidiSync", "SYNC")]),
    ("Drive", [("knob", "TS808_Drive", "Drive"), ("knob", "TS808_Tone", "Tone"), ("knob", "TS808_Level", "Level"),
               ("knob", "TS808_DryWet", "Mix")], []),
    ("Compressor", [("knob", "Compressor_InputGain", "Input"), ("knob", "Compressor_Threshold", "Threshold"),
                    ("knob", "Compressor_Ratio", "Ratio"), ("knob", "Compressor_Attack", "Attack"),
                    ("knob", "Compressor_Release", "Release"), ("knob", "Compressor_KneeWidth", "Knee"),
                    ("knob", "Compressor_OutputGain", "Output"), ("knob", "Compressor_Wet", "Mix")],
     [("Compressor_Makeup", "MAKEUP")]),
    ("Crusher", [("knob", "BitCrusher_Bitdepth", "Bits"), ("knob", "BitCrusher_Downsample", "Downsample"),
                 ("knob", "BitCrusher_Wet", "Mix")], []),
    ("Filter", [("value", "MultiModeFilter_Mode", "Mode"), ("knob", "MultiModeFilter_Freq", "Cutoff"),
                ("knob", "MultiModeFilter_Q", "Q"), ("value", "MultiModeFilter_Slope", "Slope"),
                ("knob", "MultiModeFilter_Wet", "Mix"), ("knob", "MultiModeFilter_CombFreq", "Comb Frequency")], []),
]

# The compressor's gain-reduction strip (zeph-key-images writes its frames, reduction1.png ..
# reduction64.png, drawn at 2x), its frame count and the bar's size at 100 %.
REDUCTION_STRIP = "images/keys/200/reduction.png"
REDUCTION_FRAMES = 64
REDUCTION_SIZE = (1036, 6)

FX_KNOB = 56
FX_CELL = 120
FX_VALUE_W = 104
# Where a page's cells start under its caption row.
FX_CELLS_Y = 44


def effect_type_pages(s, x, y, w, h, first_slot_param):
    """The pages of the slot's types, all at (x, y) inside the slot's panel and `h` high (what the
    effect draws has the room under its cells), of which the type parameter's item shows one
    ("Off" shows a page that says the slot is empty). Returns the names of the tabbed groups that
    the slot's block selector must move with the slot: the pages' own and each page's sync
    switch's."""
    type_param = s.d.check(first_slot_param)
    items = s.d.lists[s.d.params[type_param].find("item_list").get("name")]
    if len(items) != len(FX_TYPES) + 1:
        raise SystemExit(f"make-gui: {len(items)} effect types in the description, {len(FX_TYPES)} pages and Off")
    groups = []
    pages = ["Effect Off Page"]
    # Each page's ground is the page's own: a sibling under an OpenGL-drawn screen would cover it.
    ground = ' bg-color="COL_PANEL" rounded-corners="1" rounded-corners-size="4"'
    s.open_group("Effect Off Page", x, y, w, h, extra=ground)
    s.out(f'<label title={s.title("Effect Off Text")} predefined-style="label" x="16" y="{FX_CELLS_Y}" w="{w - 32}" '
          f'h="{LABEL_H + 6}" text="This slot is empty: choose its effect in Type." text-justify="33"/>')
    s.close_group()
    for name, cells, buttons in FX_TYPES:
        page = f"Effect {name} Page"
        pages.append(page)
        s.open_group(page, x, y, w, h, extra=ground)
        s.caption(f"Effect {name} Caption", name.upper(), 16, 12, 120)
        bx = w - 16
        for param, text in reversed(buttons):
            bw = 16 + 8 * len(text)
            bx -= bw
            fx_switch(s, f"Effect {name} {text.title()}", "FX1_" + param, text, bx, 10, bw, 18)
            bx -= 4
        effect_meter(s, name, 16 + 112, bx - 8, 10)
        cx = 4
        for cell in cells:
            if cell[0] == "sync":
                groups.append(sync_cells(s, name, cell, cx, FX_CELLS_Y))
            else:
                fx_cell(s, name, cell, cx, FX_CELLS_Y)
            cx += FX_CELL
        if cx > w:
            raise SystemExit(f"make-gui: the {name} page's cells do not fit its width")
        # What the effect draws (fxscreens.py), in the room under its cells.
        sy = FX_CELLS_Y + FX_KNOB + LABEL_H + 16
        effect_screens(s, name, 16, sy, min(w - 32, 640), min(h - sy - 12, 176), moved=groups)
        s.close_group()
    controllers = "".join(f'<controller component="{p}"/>' for p in pages)
    groups.insert(0, "Effect Type Pages")
    SECTION_ACTIONS.insert(0, f'<tabbed_group title="Effect Type Pages">{controllers}'
                              f'<default param="{type_param}"/></tabbed_group>')
    return groups


def fx_switch(s, name, param, text, x, y, w, h=20):
    s.d.check(param)
    s.out(f'<buttoncontrolled title={s.title(name)} param="{param}" predefined-style="toggle" x="{x}" y="{y}" '
          f'w="{w}" h="{h}" text={quoteattr(text)} text-active={quoteattr(text)}{bubble_beside(w, h)}/>')


def fx_cell(s, page, cell, x, y, stacked=None):
    """One cell of a page at (x, y): a knob with its label under it, or a value box with its label
    over it, level with the knobs' middles (`stacked`: 0 or 1, the upper or lower of two boxes)."""
    kind, param, text = cell
    name = f"Effect {page} {text}"
    if kind == "knob":
        s.knob("FX1_" + param, text, x, y, size=FX_KNOB, cell=FX_CELL, style="knobfx", name=name)
        return
    vx = x + (FX_CELL - FX_VALUE_W) // 2
    if stacked is None:
        vy = y + (FX_KNOB - 20 - LABEL_H - 2) // 2
    else:
        vy = y - 8 + stacked * (LABEL_H + 2 + 20 + 4)
    s.value("FX1_" + param, text, vx, vy, FX_VALUE_W, name=name)


def sync_cells(s, page, cell, x, y):
    """The cells a sync switch trades, in one column: two groups at the same place, a tabbed group
    on the switch shows the free one while it is off, the synced one while it is on."""
    _, switch, free, synced = cell
    param = s.d.check("FX1_" + switch)
    h = FX_KNOB + LABEL_H + 8
    names = []
    for which, cells in (("Free", free), ("Synced", synced)):
        group = f"Effect {page} {which} Cells"
        names.append(group)
        # One column: two value boxes stand one over the other.
        s.open_group(group, x, y - 8, FX_CELL, h + 8)
        for i, c in enumerate(cells):
            fx_cell(s, page, c, 0, 8, stacked=i if len(cells) > 1 else None)
        s.close_group()
    title = f"Effect {page} Sync Cells"
    controllers = "".join(f'<controller component="{n}"/>' for n in names)
    SECTION_ACTIONS.insert(0, f'<tabbed_group title="{title}">{controllers}<default param="{param}"/></tabbed_group>')
    return title


def effect_meter(s, name, x0, x1, y):
    """What an effect reports on its caption row: the compressor's gain reduction as an amber bar
    growing from the left (its parameter's own range; an image strip of 64 frames), the drive's clipping as a red light. The
    slot's block selector rebinds them with the other widgets."""
    if name == "Compressor":
        # The bar's frames are drawn at its size by the bundle's picture tool (MeterPictures.h).
        if (x1 - x0, 6) != REDUCTION_SIZE:
            raise SystemExit(f"make-gui: the compressor's bar is {x1 - x0} x 6, its pictures {REDUCTION_SIZE}")
        param = s.d.check("FX1_Compressor_OutGainReduction")
        s.out(f'<imagevumeter title={s.title("Effect Compressor Reduction")} param="{param}" x="{x0}" y="{y + 6}" '
              f'w="{x1 - x0}" h="6" horizontal="1" vu-mapping="param" release-time="400" peak-hold-time="0" '
              f'image-nb="{REDUCTION_FRAMES}" fg-image="{REDUCTION_STRIP}" intercept-mouse="0" param-tooltip="0"/>')
    elif name == "Drive":
        param = s.d.check("FX1_TS808_ClippingLED")
        s.out(f'<vumeterclip title={s.title("Effect Drive Clip")} param="{param}" x="{x1 - 12}" y="{y + 4}" w="12" '
              f'h="12" bg-color="COL_TRACK" bg-active-color="FFFF3B3B" rounded-corners="1" rounded-corners-size="6" '
              f'follow-level="1" intercept-mouse="0" param-tooltip="0"/>')
