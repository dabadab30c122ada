"""The macros on the screen: the MACROS button in the oscillators panel's caption row and the panel it
opens beside the page (the filter panel on the left stays in reach, so that a parameter can be
touched while a macro waits for its target): the eight macro knobs with, under each, the selector
of the macro's first target (its menu's "Assign" makes the next parameter touched that target);
the edited macro (its number, name and knob, ASSIGN and DONE for assignment mode, the eight macros
at a glance); and the macro content panel: one row per mapping of the edited macro with the target's
name, the mapping's minimum and maximum knobs, the curve from the macro's position to the amount
added to the target, and where the macro stands on it."""

from makegui.skin import GAP, HEADER_H, LABEL_H, PAGES, W

MACRO_BUTTON_W = 72
MACRO_COUNT = 8
MACRO_PANEL_X = 448
MACRO_PANEL_Y = HEADER_H + GAP
MACRO_PANEL_W = W - 12 - MACRO_PANEL_X
MACRO_PANEL_H = 712
CURVE_POINTS = 4
STRIP_Y = 36
STRIP_COLUMN = 104
EDIT_X, EDIT_Y, EDIT_W = 12, 146, 188
ROWS_X, ROWS_Y = EDIT_X + EDIT_W + GAP, 146
ROW_W, ROW_H = 318, 130


def macro_button(s, x, y):
    """The MACROS button: opens the macro panel."""
    s.out(f'<button title={s.title("Macros Tab")} predefined-style="tab" x="{x}" y="{y}" w="{MACRO_BUTTON_W}" h="20" '
          f'text="MACROS"/>')


def macro_strip(s):
    """The eight macro knobs, each with the selector of its first target under it."""
    x0 = (MACRO_PANEL_W - MACRO_COUNT * STRIP_COLUMN) // 2
    for n in range(1, MACRO_COUNT + 1):
        param = s.d.check(f"__Macro{n}")
        x = x0 + (n - 1) * STRIP_COLUMN
        s.knob(param, s.d.display(param), x + (STRIP_COLUMN - 64) // 2, STRIP_Y, name=f"Toolbar_Macros {n} Slider")
        s.out(f'<param-selector title={s.title(f"Macro {n} Target Selector")} param="{param}" predefined-style="value" '
              f'x="{x + 4}" y="{STRIP_Y + 64}" w="{STRIP_COLUMN - 8}" h="22" mapping-index="0" '
              f'arrow-color="COL_TEAL" text-justify="33" ellipsize="1"/>')


def edited_macro(s):
    """The edited macro: which one, its name, its knob, assignment mode and all eight at a glance."""
    s.open_group("macroPanel", EDIT_X, EDIT_Y, EDIT_W, MACRO_PANEL_H - EDIT_Y - 12, "group")
    s.caption("Macro Edit Caption", "EDITED MACRO", 0, 0, EDIT_W)
    s.value(s.d.check("Macro Edited"), "Macro", 0, 20, EDIT_W, name="Macro Edited Value")
    s.out(f'<textbox title={s.title("Macro Selector Name")} param="{s.d.check("Macro1_Name")}" '
          f'predefined-style="value" x="0" y="64" w="{EDIT_W}" h="22" text-justify="36" editable="1"/>')
    s.out(f'<softknob title={s.title("Macro Selector Knob")} param="__Macro1" predefined-style="knob" '
          f'x="{(EDIT_W - 72) // 2}" y="96" w="72" h="72"/>')
    half = (EDIT_W - GAP) // 2
    s.out(f'<button title={s.title("Macro Assign")} predefined-style="tab" x="0" y="180" w="{half}" h="24" '
          f'text="ASSIGN" tooltip="The next parameter you move joins the edited macro"/>')
    s.out(f'<button title={s.title("Macro Assign Done")} predefined-style="tab" x="{half + GAP}" y="180" w="{half}" '
          f'h="24" text="DONE"/>')
    s.caption("Macro Glance Caption", "ALL MACROS", 0, 220, EDIT_W)
    cell = EDIT_W // 4
    for n in range(1, MACRO_COUNT + 1):
        col, row = (n - 1) % 4, (n - 1) // 4
        s.knob(f"__Macro{n}", str(n), col * cell, 240 + row * 58, size=28, cell=cell, name=f"Info Macro {n} Knob")
    s.close_group()


def macro_row(s, i, x, y):
    """Mapping i of the edited macro: a toggle (selected: its target is the assignment target) that
    names the target and holds the range knobs, the curve editor and the macro's position on it."""
    s.out(f'<button title={s.title(f"Macro Container {i}")} predefined-style="toggle" x="{x}" y="{y}" w="{ROW_W}" '
          f'h="{ROW_H}" text-justify="9" hide="1">')
    s.indent += 1
    for k, role in enumerate(("Min", "Max")):
        s.knob(s.d.check(f"Macro1_{role}{i}"), role, 4 + k * 56, 36, size=32, cell=56, name=f"Macro {role} {i} Knob")
    cx, cy, cw, ch = 124, 24, ROW_W - 132, ROW_H - 44
    s.out(f'<multisegment title={s.title(f"Macro Envelope {i} Editor")} predefined-style="curve" x="{cx}" y="{cy}" '
          f'w="{cw}" h="{ch}" max-points="{CURVE_POINTS}" has-tension="0" handle-inset="1" widgets-scale="0.3">')
    s.indent += 1
    for p in range(1, CURVE_POINTS + 1):
        for axis in ("X", "Y"):
            s.out(f'<multiple_params param="{s.d.check(f"Macro1_Curve{i}_{axis}{p}")}" title="Point {p} {axis}"/>')
    s.out(f'<multiple_params param="{s.d.check(f"Macro1_Curve{i}")}" title="EnvelopLastActivePointIndex"/>')
    s.indent -= 1
    s.out("</multisegment>")
    s.out(f'<softbar title={s.title(f"Macro Envelope {i} Macro View")} param="__Macro1" predefined-style="bar" '
          f'x="{cx}" y="{cy + ch + 6}" w="{cw}" h="6" horizontal="1" intercept-mouse="0"/>')
    s.indent -= 1
    s.out("</button>")


def macro_panel(s):
    s.open_group("Macros", MACRO_PANEL_X, MACRO_PANEL_Y, MACRO_PANEL_W, MACRO_PANEL_H, "panel", extra=' hide="1"')
    s.caption("Macros Caption", "MACROS", 16, 10, 120)
    s.out(f'<button title={s.title("Macros Close")} predefined-style="tab" x="{MACRO_PANEL_W - 8 - 64}" y="8" '
          f'w="64" h="22" text="CLOSE"/>')
    macro_strip(s)
    edited_macro(s)
    rows_w = MACRO_PANEL_W - ROWS_X - 8
    s.out(f'<macro-content-panel title={s.title("Macro Content Panel")} x="{ROWS_X}" y="{ROWS_Y}" w="{rows_w}" '
          f'h="{MACRO_PANEL_H - ROWS_Y - 8}">')
    s.indent += 1
    for i in range(1, MACRO_COUNT + 1):
        col, row = (i - 1) % 2, (i - 1) // 2
        macro_row(s, i, col * (ROW_W + GAP), row * (ROW_H + GAP))
    s.indent -= 1
    s.out("</macro-content-panel>")
    s.close_group()


def macro_actions():
    # The panel belongs to the page it was opened over: a page tab closes it, unless an assignment
    # waits for a parameter the user is going to that page to touch.
    tabs = "".join(f'    <connect title="the {page} tab closes the macro panel" src="Page {page} Tab" '
                   f'signal="MouseDownVoid" slot="PageChanged" dest="Macro Content Panel"/>\n' for page, _ in PAGES)
    tabs += ('    <connect title="the macro panel closes" src="Macro Content Panel" signal="PageClosesPanel" '
             'slot="CloseComponentVoid" dest="Macros"/>\n')
    return tabs + ('    <connect title="macro panel shows" src="Macros Tab" signal="MouseDownVoid" slot="OpenComponentVoid" '
            'dest="Macros"/>\n'
            '    <connect title="macro panel hides" src="Macros Close" signal="MouseDownVoid" '
            'slot="CloseComponentVoid" dest="Macros"/>\n'
            '    <connect title="a macro selector opens the panel" src="Macro Content Panel" signal="OpenMacroPanel" '
            'slot="OpenComponentVoid" dest="Macros"/>\n'
            '    <connect title="macro assignment starts" src="Macro Assign" signal="MouseDownVoid" '
            'slot="EnterAssignMode" dest="Macro Content Panel"/>\n'
            '    <connect title="macro assignment ends" src="Macro Assign Done" signal="MouseDownVoid" '
            'slot="QuitAssignMode" dest="Macro Content Panel"/>\n')
