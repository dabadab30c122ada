"""The section panels: one set of widgets for a repeated section (the functions, the effect slots)
bound through a block selector, with its tabs, copy and paste, section presets and copy icons."""
from xml.sax.saxutils import quoteattr

from makegui.skin import CELL_W, DIM_ACTIONS, H, LABEL_H, PANEL_TITLE_H, ROW_H, SECTION_ACTIONS, W, bubble_beside
from makegui.effects import effect_type_pages


# ---- Section panels: one panel per repeated section --------------------------------------------
# A repeated section (the four functions ...) is shown by one set of widgets bound to the first
# instance's parameters; a block selector moves their bindings to the instance that a row of tabs
# selects. COPY remembers the shown instance, PASTE copies it onto the shown one as one undo step.


FUNCTION_BLOCKS = ("FuncBLOCK_IDX_Enable", "FuncBLOCK_IDX_LastActivePointIndex")
# The curve editor's parameters follow the tabs too: the points, the tensions, and the playback
# position the engine reports.
FUNCTION_CURVE_BLOCKS = ("FuncBLOCK_IDX_PointX1", "FuncBLOCK_IDX_Tension1", "FuncBLOCK_IDX_OutputValue",
                         "FuncBLOCK_IDX_LoopStart", "FuncBLOCK_IDX_OutputTrace")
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


def function_clocks(s, count, x, y, size=18, pitch=24):
    """Beside the FUNCTION tabs, in their order, each function's output as the hand of a clock
    (its value range one turn from 12 o'clock) with a fading trail behind it while it moves."""
    for k in range(1, count + 1):
        s.out(f'<liveclock title={s.title(f"Function {k} Clock")} param="{s.d.check(f"Func{k}_OutputValue")}" '
              f'x="{x + (k - 1) * pitch}" y="{y}" w="{size}" h="{size}" bg-color="COL_TRACK" fg-color="COL_VIOLET" '
              f'intercept-mouse="0" param-tooltip="0"/>')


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
    function_clocks(s, 4, 12 + 4 * (tab_w + 4) + 6, top + 2)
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
    first_dim = len(SECTION_ACTIONS)
    # The free rate applies while SYNC is off, the synced rate and its type while it is on.
    free, synced = ("Func1_MidiSync", [0], "COL_SUB"), ("Func1_MidiSync", [1], "COL_SUB")
    for i, (param, text, style) in enumerate(knobs):
        s.knob(param, text, 64 + i * CELL_W, 6, style=style, name=f"Function {text}", dim=free if i == 0 else None)
    # Under the knobs the values, and under them the switches in one row: the curve takes the
    # rest of the width.
    vy = 8 + ROW_H
    s.value("Func1_RateSynced", "Synced Rate", 8, vy, 128, name="Function Synced Rate", dim=synced)
    s.value("Func1_RateSyncedType", "Sync Type", 144, vy, 112, name="Function Sync Type", dim=synced)
    dims = SECTION_ACTIONS[first_dim:]
    del SECTION_ACTIONS[first_dim:]
    s.value("Func1_LastActivePointIndex", "Points", 264, vy, 120, name="Function Points")
    by = vy + LABEL_H + 2 + 20 + 14
    for i, (param, text) in enumerate((("Func1_MidiSync", "SYNC"), ("Func1_Loop", "LOOP"),
                                       ("Func1_KeyTrig", "KEY"), ("Func1_Poly", "VOICE"),
                                       ("Func1_Bipolar", "BIPOLAR"), ("Func1_LoopRange", "RANGE"))):
        s.button(param, text, 8 + i * 64, by, 60)
    cx = 64 + len(knobs) * CELL_W + 16
    trace_h = 40
    curve_h = h - py - 10 - 16 - trace_h - 4
    function_curve(s, "Func1_", cx, 8, pw - cx - 8, curve_h)
    function_trace(s, "Func1_", cx + 16, 8 + curve_h + 4, pw - cx - 8 - 32, trace_h)
    s.close_group()
    starts = " ".join(f'block-start-param="{b}"' for b in FUNCTION_BLOCKS + FUNCTION_CURVE_BLOCKS)
    # The dimming follows the shown function's SYNC: the selector moves its converters too (they
    # come first, the builder finds them by name).
    moved = "".join(f'<action title="{title}"/>' for switch, title in DIM_ACTIONS if switch == "Func1_MidiSync")
    SECTION_ACTIONS.insert(0, f'<param_block_selector title="Function Selector" param="Func_Selected" {starts} '
                              f'max-block="4"><smartcomponent title="Function" include-children="1"/>{moved}'
                              f'</param_block_selector>')
    SECTION_ACTIONS[0:0] = dims
    s.close_group()


def function_trace(s, prefix, x, y, w, h):
    """Under the curve, the shown function's output over the last 3 seconds (one reported value
    every 20 ms; each tick the controller sends the function's whole window, full of the output's
    value from when the editor opened, so a steady output is a full flat line, drawn once) around
    a middle line for 0, so a unipolar function draws in the upper half; the block selector moves
    it with the tabs, and the next tick brings the shown function's last seconds."""
    s.out(f'<feedbacktracer title={s.title("Function Trace")} param="{s.d.check(prefix + "OutputTrace")}" '
          f'x="{x}" y="{y}" w="{w}" h="{h}" bg-color="COL_VALUE" feedback-color="COL_AMBER" '
          f'graduation-color="2E8C97A3" center-color="668C97A3" line-thickness="2" with-alpha="1" '
          f'bipolar="1" graduation-gradient="1" feedback-history-size="150"/>')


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


# The runs of one slot's parameters, in identifier order: the slot's own, the host parameters
# added after them (the phaser's sync, then the comb frequency, each after the macros) and the
# internal ones.
FX_BLOCKS = ("FXBLOCK_IDX_ModuleType", "FXBLOCK_IDX_Phaser_LFO_MidiSync", "FXBLOCK_IDX_MultiModeFilter_CombFreq",
             "FXBLOCK_IDX_Compressor_OutGainReduction")


def section_button(s, name, param, text, x, y, w, h=20):
    """A switch of a section panel, named for the panel rather than the instance it starts on."""
    s.d.check(param)
    s.out(f'<buttoncontrolled title={s.title(name)} param="{param}" predefined-style="toggle" x="{x}" y="{y}" '
          f'w="{w}" h="{h}" text={quoteattr(text)} text-active={quoteattr(text)}{bubble_beside(w, h)}/>')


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
    # Under them the page of the slot's type alone; what the effect draws (its response, its
    # space) has the room below the page's cells.
    py = 6 + ROW_H + 4
    moved = effect_type_pages(s, 8, py, gw - 16, h - gy - 10 - py - 8, "FX1_ModuleType")
    s.close_group()
    starts = " ".join(f'block-start-param="{b}"' for b in FX_BLOCKS)
    actions = "".join(f'<action title="{a}"/>' for a in moved)
    # After the tabbed groups it moves (the builder finds them by name).
    SECTION_ACTIONS.insert(len(moved), f'<param_block_selector title="Effect Selector" param="FX_Selected" {starts} '
                              f'max-block="3"><smartcomponent title="Effect" include-children="1"/>{actions}'
                              f'</param_block_selector>')
    s.close_group()


def section_actions():
    """The section panels' actions, once: the list starts empty for the next screen."""
    text = "".join(f"    {a}\n" for a in SECTION_ACTIONS)
    SECTION_ACTIONS.clear()
    return text
