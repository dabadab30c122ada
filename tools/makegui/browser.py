"""The preset browser: its result list, filter lists, the preset information viewer, the
characteristics editor, the search result dialog and the browser's actions."""

from makegui.store import store_button
from makegui.skin import BROWSER_BUTTON_W, BROWSER_BUTTON_X, H, HEADER_H, LABEL_H, MARGIN, PANEL_TITLE_H, W
from makegui.playlists import PLAYLISTS_BUTTON_W, playlists_button, playlists_live, playlists_panel
from makegui.concerts import concerts_panel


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
    # The box a question may offer ("Do not warn me again"), hidden unless it does.
    s.out(f'<button title={s.title("MessagePopup Checkbox")} predefined-style="toggle" x="12" y="{h - 33}" w="18" '
          f'h="18" text="" hide="1"/>')
    s.out(f'<label title={s.title("MessagePopup Checkbox Text")} x="36" y="{h - 31}" w="{w - 36 - 192}" h="{LABEL_H}" '
          f'text-color="COL_LABEL" font="DejaVu Sans" fontsize="11" hide="1"/>')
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
    store_button(s, w - 12 - 64 - 8 - 64, 36)
    s.out(f'<button title={s.title("Explore Button")} predefined-style="tab" x="{w - 12 - 64 - 8 - 64 - 8 - 64 - 8 - 80}" y="36" w="80" '
          f'h="24" text="EXPLORE"/>')
    list_x = 12 + BROWSER_FILTERS_W + 12
    list_w = w - list_x - 12 - PRESET_INFO_W - 12
    browser_filters(s, 12, 68, BROWSER_FILTERS_W, h - 68 - 12)
    playlists_button(s, w - 12 - 64 - 8 - 64 - 8 - PLAYLISTS_BUTTON_W, 36)
    playlists_panel(s, 12, 68, BROWSER_FILTERS_W, h - 68 - 12)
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
    result_list_with_drop(s, list_x, 132, list_w, h - 144)
    browser_progress(s)
    import_navigator(s, 660, 36)
    characteristics_panel(s, list_x, 100, list_w, h - 100 - 12)
    explore_panel(s, list_x, 68, list_w, h - 68 - 12)
    search_result_dialog(s, 12, 62)
    filter_hover_panel(s)
    concerts_panel(s, list_x + list_w + 12, 68, PRESET_INFO_W, h - 68 - 12)
    playlists_live(s, w, h)
    s.indent -= 1
    s.out("</presetbrowser>")


# ---- Importing and indexing feedback ------------------------------------------------------------

# What the toolbar imports, as a drop target's wildcard.
IMPORT_WILDCARD = "*.zephpreset;*.ovplaylist;*.kplst;*.ovconcert"


def result_list_with_drop(s, x, y, w, h):
    """The result list inside a drop target: export archives (and playlists, projects) dropped
    on the rows are imported through the toolbar; while an accepted drag is over the rows they
    tint and read "Drop to import". The list keeps its clicks (the target is its parent)."""
    s.out(f'<filedroptarget title={s.title("Result Drop")} x="{x}" y="{y}" w="{w}" h="{h}" accept-multiple="1" '
          f'wildcard="{IMPORT_WILDCARD}" drag-text="Drop to import" fg-color-drag="4030C0B0" text="" '
          f'text-color="COL_TEXT" font="DejaVu Sans" fontsize="16" text-justify="36">')
    s.indent += 1
    s.out(f'<presetbrowserresultlist title={s.title("PRL Body")} x="0" y="0" w="{w}" h="{h}" '
          f'bg-color="COL_PANEL" {BROWSER_LIST_LOOK}/>')
    s.indent -= 1
    s.out("</filedroptarget>")


def import_navigator(s, x, y):
    """The IMPORT button: it opens the file chooser on the kinds the toolbar imports, in the
    folder the last import came from; the chosen file is imported through the toolbar."""
    s.out(f'<file_navigator title={s.title("Import Navigator")} param="{s.d.check("Browser Import Folder")}" '
          f'x="{x}" y="{y}" w="72" h="24" '
          f'selector-name="Import Button" wildcard="{IMPORT_WILDCARD}" file-navigator-title="Import presets">')
    s.indent += 1
    s.out(f'<button title={s.title("Import Button")} predefined-style="tab" x="0" y="0" w="72" h="24" '
          f'text="IMPORT"/>')
    s.indent -= 1
    s.out("</file_navigator>")


def browser_progress(s):
    """The database pass's and the imports' progress: a bar beside the search on the browser
    controller's "Browser Progress" and "Browser Status" ("Indexing presets: 42%"), shown only
    while something runs and hidden a second after the end, and a turning arc beside the
    browser's caption while the pass indexes (the browser feeds it)."""
    s.out(f'<progressbar title={s.title("Browser Progress")} x="412" y="38" w="240" h="20" full-hide="1" '
          f'time-to-hide="1000" concatenate-percent-and-status="1" bg-color="COL_SUB" fg-color="COL_BTNON" '
          f'rounded-corners="1" rounded-corners-size="4" text-color="COL_TEXT" font="DejaVu Sans" fontsize="11" '
          f'text-justify="36">')
    s.indent += 1
    s.out(f'<multiple_params param="{s.d.check("Browser Progress")}"/>'
          f'<multiple_params param="{s.d.check("Browser Status")}"/>')
    s.indent -= 1
    s.out("</progressbar>")
    s.out(f'<circularstatusbar title={s.title("Browser Indexing")} x="100" y="6" w="16" h="16" radius="6" '
          f'thickness="2" fg-color="COL_TEAL"/>')


# The filter lists beside the result list: their captions, the browser's list names and the
# height each gets (the flow of value chips grows downwards inside it).
# The browser stacks them at run time (each list under the one before, as high as its values
# need); the last one ends at the column's bottom.
BROWSER_FILTERS_W = 300
# The user's own banks come under the banks (the browser hides a list, and its caption, while it
# has no value); the characteristics follow in one list per kind.
BROWSER_FILTERS = (("BANKS", "Packs Filter", 60), ("MY BANKS", "My Banks Filter", 40), ("TYPES", "Types Filter", 90),
                   ("DESIGNERS", "Designers Filter", 60), ("STYLES", "Characteristics Styles Filter", 80),
                   ("GENRES", "Characteristics Genres Filter", 80),
                   ("CHARACTERISTICS", "Characteristics Characteristics Filter", 120))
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


# The explore panel's lists: the same filters as the column's, in larger chips, each a way into
# the presets.
EXPLORE_LISTS = (("TYPES", "Explore Panel Types Filter", 3), ("SOUND DESIGNERS", "Explore Panel Designers Filter", 2),
                 ("BANKS", "Explore Panel Banks Filter", 2))
EXPLORE_LIST_LOOK = FILTER_LIST_LOOK.replace('item-h="22"', 'item-h="30"').replace('fontsize="11"', 'fontsize="13"')


def explore_panel(s, x, y, w, h):
    """EXPLORE's panel over the result list: every type, sound designer and bank in large chips.
    A click on one filters the rows by it and closes the panel (the column's lists show the
    choice); CLOSE closes it without a choice."""
    s.out(f'<smartcomponent title={s.title("Explore Panel")} x="{x}" y="{y}" w="{w}" h="{h}" hide="1" '
          f'bg-color="COL_HEAD" border="1" border-color="COL_EDGE" border-thickness="1">')
    s.indent += 1
    s.caption("Explore Panel Caption", "EXPLORE", 16, 12, w - 120, style="caption")
    s.out(f'<button title={s.title("Explore Panel Close")} predefined-style="tab" x="{w - 16 - 72}" y="10" '
          f'w="72" h="22" text="CLOSE"/>')
    cy = 48
    for caption, name, rows in EXPLORE_LISTS:
        s.caption(name + " Caption", caption, 16, cy, w - 32)
        s.out(f'<smartfilledcomponent title={s.title(name)} x="16" y="{cy + LABEL_H + 8}" w="{w - 32}" '
              f'{EXPLORE_LIST_LOOK}/>')
        cy += LABEL_H + 8 + rows * 34 + 14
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
    <connect title="explore opens its panel" src="Explore Button" signal="MouseDownVoid" slot="OpenComponentVoid" dest="Explore Panel"/>
    <connect title="explore panel closes" src="Explore Panel Close" signal="MouseDownVoid" slot="CloseComponentVoid" dest="Explore Panel"/>
    <connect title="search reaches the browser" src="searchbar" signal="SearchChanged" slot="UpdateSearchBar" dest="Preset Browser"/>
    <connect title="browser counts its presets" src="PRL Header" signal="NumSelectedText" slot="SetText" dest="Preset Count"/>
    <connect title="the last active filter chip clears them all" src="Active Filters" signal="LastAdditionalElementClicked" slot="ClearAllFilters" dest="Preset Browser"/>
    <connect title="a bank's menu exports it through the toolbar" src="Packs Filter" signal="ExportPack" slot="ExportPack" dest="Preset Toolbar"/>
    <connect title="archives dropped on the rows are imported" src="Result Drop" signal="MultipleFilesDropped" slot="ImportFiles" dest="Preset Toolbar"/>
    <connect title="files dropped elsewhere on the browser are imported" src="Preset Browser" signal="FilesDropped" slot="ImportFiles" dest="Preset Toolbar"/>
    <connect title="the file chosen by IMPORT is imported" src="Import Navigator" signal="FileChanged" slot="ImportFile" dest="Preset Toolbar"/>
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
