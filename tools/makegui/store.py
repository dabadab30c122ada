"""The sound store's page over the preset browser: the pack lists as tiles (latest, promotions,
the collection, the user's library, the cart), the pack page with its preset list, and the
buttons that switch its pages. STORE in the preset browser opens it; CLOSE or Escape closes it."""

from makegui.skin import H, HEADER_H, MARGIN, PANEL_TITLE_H, W

STORE_LOOK = ('tile-color="COL_SUB" text-color="COL_TEXT" dim-color="COL_DIM" accent-color="COL_TEAL" '
              'button-color="COL_BUTTON" button-text-color="COL_VALUE"')
TILE_W, TILE_H = 180, 200
CART_W = 204


def store_button(s, x, y):
    """STORE, in the preset browser's top row, with the badge that tells of packs not seen yet."""
    s.out(f'<button title={s.title("Store Tab")} predefined-style="tab" x="{x}" y="{y}" w="64" h="24" text="STORE"/>')
    s.out(f'<label title={s.title("Left_Panel_SoundStore_New_Icon")} x="{x + 38}" y="{y - 7}" w="34" h="13" '
          f'text="NEW" fontsize="9" text-justify="36" text-color="COL_BG" bg-color="COL_TEAL" rounded-corners="1" '
          f'rounded-corners-size="6" intercept-mouse="0" hide="1"/>')


def pack_list(s, name, kind, x, y, w, h, extra=""):
    s.out(f'<purchasablepacksfilter title={s.title(name)} list="{kind}" x="{x}" y="{y}" w="{w}" h="{h}" '
          f'tile-w="{TILE_W}" tile-h="{TILE_H}" {STORE_LOOK}{extra}/>')


def text_box(s, name, text_name, x, y, w, h, indent, justify):
    """A hidden rounded box holding one multi-line text the store fills (and shows) when it has one."""
    s.out(f'<smartcomponent title={s.title(name)} x="{x}" y="{y}" w="{w}" h="{h}" bg-color="COL_SUB" '
          f'rounded-corners="1" rounded-corners-size="4" hide="1">')
    s.indent += 1
    s.out(f'<label title={s.title(text_name)} x="{indent}" y="4" w="{w - 2 * indent}" h="{h - 8}" text="" '
          f'text-color="COL_TEXT" font="DejaVu Sans" fontsize="12" text-justify="{justify}" text-multiline="1"/>')
    s.indent -= 1
    s.out("</smartcomponent>")


def sound_store(s):
    """The store over the preset browser's place."""
    x, y = MARGIN, HEADER_H + 4
    w, h = W - 2 * MARGIN, H - HEADER_H - 4 - MARGIN
    s.out(f'<soundstore title={s.title("Sound Store")} predefined-style="panel" x="{x}" y="{y}" w="{w}" h="{h}" '
          f'hide="1">')
    s.indent += 1
    s.out(f'<label title={s.title("Sound Store Caption")} predefined-style="caption" x="12" y="0" w="200" '
          f'h="{PANEL_TITLE_H}" text="SOUND STORE"/>')
    s.out(f'<button title={s.title("Store Home Tab")} predefined-style="tab" x="12" y="36" w="72" h="24" text="HOME"/>')
    s.out(f'<button title={s.title("Store Library Tab")} predefined-style="tab" x="92" y="36" w="84" h="24" '
          f'text="LIBRARY"/>')
    s.out(f'<smartsearchbar title={s.title("SearchBar SoundStore")} predefined-style="value" x="192" y="36" '
          f'w="280" h="24" empty-text="Search packs" text-justify="33"/>')
    s.out(f'<button title={s.title("Store Close")} predefined-style="tab" x="{w - 12 - 64}" y="36" w="64" h="24" '
          f'text="CLOSE"/>')
    # What the catalogue waits for, or why the store has no packs: beside the tabs, shown while it
    # has something to say.
    text_box(s, "Store Status", "Store Status Text", 484, 4, w - 12 - 64 - 8 - 484, 58, 10, 33)
    body_y, body_w = 68, w - 24 - CART_W - 12
    body_h = h - body_y - 12
    row_h = TILE_H + 4
    # Home: the newest packs, the packs on offer, then the rest of the collection.
    s.out(f'<smartcomponent title={s.title("Store Home Page")} x="12" y="{body_y}" w="{body_w}" h="{body_h}">')
    s.indent += 1
    cy = 0
    for caption_name, caption, list_name, kind in (
            ("Store Latest Caption", "LATEST", "Sound Banks Latest List", "latest"),
            ("Store Promos Caption", "ON OFFER", "Sound Banks Promos List", "promos"),
            ("Store Collection Title", "COLLECTION", "Sound Banks List", "all")):
        s.out(f'<label title={s.title(caption_name)} predefined-style="subcaption" x="0" y="{cy}" w="300" h="16" '
              f'text="{caption}"/>')
        pack_list(s, list_name, kind, 0, cy + 20, body_w, row_h)
        cy += 20 + row_h + 4
    # A search's results, in the place of the three lists while it runs.
    s.out(f'<label title={s.title("Store Search Caption")} predefined-style="subcaption" x="0" y="0" w="300" h="16" '
          f'text="SEARCH RESULTS" hide="1"/>')
    pack_list(s, "Store Search Results List", "all", 0, 20, body_w, body_h - 20, ' hide="1"')
    s.indent -= 1
    s.out("</smartcomponent>")
    s.out(f'<smartcomponent title={s.title("Store Library Page")} x="12" y="{body_y}" w="{body_w}" h="{body_h}" '
          f'hide="1">')
    s.indent += 1
    s.out(f'<label title={s.title("Store Library Caption")} predefined-style="subcaption" x="0" y="0" w="300" '
          f'h="16" text="MY LIBRARY"/>')
    pack_list(s, "My Library List", "library", 0, 20, body_w, body_h - 20)
    s.indent -= 1
    s.out("</smartcomponent>")
    # The pack page and the presets of its pack under it.
    s.out(f'<pack-info-viewer title={s.title("Pack Info Viewer")} x="12" y="{body_y}" w="{body_w}" h="224" '
          f'hide="1" bg-color="COL_SUB" rounded-corners="1" rounded-corners-size="4" {STORE_LOOK}/>')
    # Beside the pack page's action: why the pack could not be installed (the log has the detail).
    s.out(f'<label title={s.title("Store Pack Problem")} x="372" y="{body_y + 182}" w="{body_w - 372}" h="30" '
          f'text="" text-color="COL_AMBER" font="DejaVu Sans" fontsize="12" bold="1" text-justify="33" '
          f'text-multiline="1" hide="1"/>')
    comment_h = 44
    # The preset list's column titles (a click sorts by that column) and its rows under them.
    header_h = 26
    s.out(f'<storeresultlistheader title={s.title("Store PRL Header")} x="12" y="{body_y + 236}" w="{body_w}" '
          f'h="{header_h}" hide="1" bg-color="COL_PANEL" {STORE_LOOK}/>')
    s.out(f'<storeresultlist title={s.title("Store PRL Body")} x="12" y="{body_y + 236 + header_h}" w="{body_w}" '
          f'h="{body_h - 236 - header_h - comment_h - 8}" row-height="26" hide="1" bg-color="COL_PANEL" '
          f'{STORE_LOOK}/>')
    # The comment of the preset row under the pointer (or the selected one), under the list.
    text_box(s, "Sound Store Comments Container", "Sound Store Preset Comments", 12, body_y + body_h - comment_h,
             body_w, comment_h, 12, 9)
    # The cart along the right edge: its packs, their count and prices, BUY.
    cx = w - 12 - CART_W
    s.out(f'<smartcomponent title={s.title("Store Cart Popup")} x="{cx}" y="{body_y}" w="{CART_W}" h="{body_h}" '
          f'bg-color="COL_HEAD" rounded-corners="1" rounded-corners-size="4">')
    s.indent += 1
    s.out(f'<label title={s.title("Store Cart Caption")} predefined-style="subcaption" x="12" y="8" w="80" h="16" '
          f'text="CART"/>')
    s.out(f'<label title={s.title("Store Cart Nb Banks")} predefined-style="subcaption" x="92" y="8" w="100" h="16" '
          f'text="0 bank"/>')
    s.out(f'<label title={s.title("Store Cart Total")} predefined-style="caption" x="12" y="28" w="{CART_W - 24}" '
          f'h="18" text=""/>')
    s.out(f'<button title={s.title("Store Buy")} predefined-style="tab" x="12" y="52" w="{CART_W - 24}" h="24" '
          f'text="BUY"/>')
    pack_list(s, "Store Cart List", "cart", 12, 88, TILE_W, body_h - 100)
    s.indent -= 1
    s.out("</smartcomponent>")
    s.indent -= 1
    s.out("</soundstore>")


STORE_ACTIONS = """    <connect title="store button opens the store" src="Store Tab" signal="MouseDownVoid" slot="OpenComponentVoid" dest="Sound Store"/>
    <connect title="store closes" src="Store Close" signal="MouseDownVoid" slot="CloseStoreVoid" dest="Sound Store"/>
    <connect title="store home page" src="Store Home Tab" signal="MouseDownVoid" slot="ShowHomePage" dest="Sound Store"/>
    <connect title="store library page" src="Store Library Tab" signal="MouseDownVoid" slot="ShowLibraryPage" dest="Sound Store"/>
    <connect title="store buys the cart" src="Store Buy" signal="MouseDownVoid" slot="Buy" dest="Sound Store"/>
    <connect title="store searches its packs" src="SearchBar SoundStore" signal="SearchChangedString" slot="FilterBanks" dest="Sound Store"/>
"""
