"""The MOD page's patch view: the matrix's sources as output jacks, its eight rows as input jacks
and a sagging cable for every routing. A drag from a source's jack to a row's jack sets that row's
source; a right click on a jack offers the menu of connections. GRID and PATCH on the matrix
panel's title line switch between the grid and this view."""

from xml.sax.saxutils import quoteattr

from makegui.skin import SECTION_ACTIONS

PATCH = "Mod Patch"
JACK = 20
# The source families and their cable colours, in the order of the source list (after "None").
FAMILIES = (
    ("Functions", "FF3FD0C8", ("Function 1", "Function 2", "Function 3", "Function 4")),
    ("Performance", "FFFF9F43", ("Velocity", "Key", "Aftertouch", "Mod Wheel")),
    ("Envelopes and LFO", "FFB38CFF", ("Vibrato", "Mod Envelope")),
)


def patch_source_names(s):
    items = s.d.lists[s.d.params[s.d.check("ModMatrix_Source1")].find("item_list").get("name")]
    return list(items)


def row_destination(s, r, x, y, w):
    """Beside row r's jack: where the row's cable goes (the destination of the grid's column r) and
    the amount of that pair (the grid's cell r-r), so a new cable, which brings no amount, is given
    one where it was made."""
    dest = s.d.check(f"ModMatrix_Destination{r}")
    amount = s.d.check(f"ModMatrix_Amount{r}_{r}")
    aw = 64
    s.out(f'<combobox title={s.title(f"{PATCH} In {r} Destination")} param="{dest}" predefined-style="combo" '
          f'x="{x}" y="{y}" w="{w - aw - 4}" h="{JACK}" display-drop-down="1" drop-down-color="COL_AMBER"/>')
    s.out(f'<softbar title={s.title(f"{PATCH} In {r} Amount")} param="{amount}" predefined-style="cell" '
          f'x="{x + w - aw}" y="{y + 1}" w="{aw}" h="18"/>')
    s.out(f'<textslider title={s.title(f"{PATCH} In {r} Amount Value")} param="{amount}" predefined-style="value" '
          f'x="{x + w - aw}" y="{y + 1}" w="{aw}" h="18" bg-color="00000000" intercept-mouse="0" mapping="linear" '
          f'mapping-min="-1" mapping-max="1" mapping-precision="2"/>')


def mod_patch_view(s, x, y, w, h, title_y):
    """The patch view over the matrix grid (hidden until PATCH), and the GRID / PATCH switch on the
    title line at `title_y`."""
    names = patch_source_names(s)
    listed = [n for _, _, group in FAMILIES for n in group]
    if names[0] != "None" or sorted(names[1:]) != sorted(listed):
        raise SystemExit(f"make-gui: the patch view's source families do not match the source list {names}")
    rows = [s.d.check(f"ModMatrix_Source{r}") for r in range(1, 9)]
    params = "".join(f'<multiple_params param="{p}"/>' for p in rows)
    params += f'<multiple_params param="{s.d.check("PresetLoading")}" title="PresetLoading"/>'
    order = {}
    at = 1
    for family, _, group in FAMILIES:
        order[family] = "_".join(str(names.index(n)) for n in group)
    menus = "".join(f'<output-submenu title={quoteattr(f)} display-order="{o}"/>' for f, o in order.items())
    menus += '<input-submenu title="Matrix Rows" display-order="0_1_2_3_4_5_6_7"/>'
    s.out(f'<cablemanager title={s.title(PATCH)} x="{x}" y="{y}" w="{w}" h="{h}" hide="1" bg-color="COL_PANEL" '
          f'nb-inputs="8" nb-outputs="{len(names)}" none-index="0">{params}{menus}')
    s.indent += 1
    colour = {n: c for _, c, group in FAMILIES for n in group}
    # Sources down the left, grouped by family with a caption each; rows down the right.
    top = 18
    pitch = (h - top - 40) // (len(names) - 1 + len(FAMILIES))
    jx = 200
    cy = top
    for family, _, group in FAMILIES:
        s.out(f'<label title={s.title(f"{PATCH} {family}")} predefined-style="subcaption" x="24" y="{cy}" '
              f'w="{jx - 32}" h="{pitch}" text={quoteattr(family.upper())}/>')
        cy += pitch
        for n in group:
            j = names.index(n) + 1
            s.out(f'<label title={s.title(f"{PATCH} Out {j} Label")} predefined-style="label" x="24" y="{cy}" '
                  f'w="{jx - 32}" h="{JACK}" text={quoteattr(n)}/>')
            s.out(f'<cableoutput title={s.title(f"{PATCH} Out {j}")} out-target={quoteattr(n)} '
                  f'cable-color="{colour[n]}" x="{jx}" y="{cy}" w="{JACK}" h="{JACK}" bg-color="COL_VALUE" '
                  f'border="1" border-color="{colour[n]}" border-thickness="3" rounded-corners="1" '
                  f'rounded-corners-size="10" hover-color="COL_BTNON"/>')
            cy += pitch
    # "None" has a jack of its own that never shows: the outputs table has a place for every value.
    s.out(f'<cableoutput title={s.title(f"{PATCH} Out 1")} out-target="None" x="{jx}" y="{top}" w="{JACK}" '
          f'h="{JACK}" hide="1"/>')
    ix = w - 220
    row_pitch = (h - top - 40) // 8
    for r in range(1, 9):
        ry = top + (r - 1) * row_pitch + (row_pitch - JACK) // 2
        s.out(f'<cableinput title={s.title(f"{PATCH} In {r}")} param="{rows[r - 1]}" none-index="0" x="{ix}" '
              f'y="{ry}" w="{JACK}" h="{JACK}" bg-color="COL_VALUE" border="1" border-color="COL_LABEL" '
              f'border-thickness="3" rounded-corners="1" rounded-corners-size="10" hover-color="COL_BTNON"/>')
        row_destination(s, r, ix + JACK + 8, ry, w - 8 - (ix + JACK + 8))
    s.out(f'<label title={s.title(f"{PATCH} Hint")} predefined-style="subcaption" x="{jx + 60}" y="{h - 30}" '
          f'w="{ix - jx - 120}" h="16" text="DRAG FROM A SOURCE TO A ROW \u00b7 RIGHT CLICK A JACK FOR ITS MENU"/>')
    s.indent -= 1
    s.out("</cablemanager>")
    bx = x + w - 2 * 64 - 4
    s.out(f'<button title={s.title("Mod Grid Button")} predefined-style="historybutton" x="{bx}" y="{title_y}" w="60" '
          f'h="20" text="GRID"/>')
    s.out(f'<button title={s.title("Mod Patch Button")} predefined-style="historybutton" x="{bx + 64}" y="{title_y}" '
          f'w="60" h="20" text="PATCH"/>')
    SECTION_ACTIONS.extend([
        f'<connect title="patch view shows" src="Mod Patch Button" signal="MouseDownVoid" slot="OpenComponentVoid" '
        f'dest="{PATCH}"/>',
        f'<connect title="patch view hides" src="Mod Grid Button" signal="MouseDownVoid" slot="CloseComponentVoid" '
        f'dest="{PATCH}"/>',
    ])
