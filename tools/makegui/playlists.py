"""The songs of the preset browser: a SONGS button in the browser's top row opens a panel over
the filter column listing the songs and their presets. A click on a preset loads it, a double
click renames a song or a preset, dragging reorders them, and rows dragged in from the result
list are added as copies to the song under the pointer."""

from makegui.skin import LABEL_H

PLAYLISTS_BUTTON_W = 64

# The list's items: one row per song or preset, the song of the current preset and the preset
# itself in the active colour, the chosen ones on the active background.
PLAYLIST_LOOK = ('font="DejaVu Sans" fontsize="12" text-color="COL_LABEL" text-color-active="COL_TEAL" '
                 'item-hover-color="COL_BTNON" separator-color="COL_EDGE" dragging-line-color="COL_TEAL" '
                 'item-h="24" header-gap="10" children-offset-x="0" text-justify="33"')


def playlists_button(s, x, y):
    s.out(f'<button title={s.title("Playlists Open")} predefined-style="tab" x="{x}" y="{y}" '
          f'w="{PLAYLISTS_BUTTON_W}" h="24" text="SONGS"/>')


def playlists_panel(s, x, y, w, h):
    """The panel over the filter column: NEW adds a song (its name opens for typing), DONE
    closes the panel; the list scrolls once the songs grow taller than it."""
    s.out(f'<smartcomponent title={s.title("Playlists Panel")} x="{x}" y="{y}" w="{w}" h="{h}" hide="1" '
          f'bg-color="COL_SUB" rounded-corners="1" rounded-corners-size="4">')
    s.indent += 1
    s.caption("Playlists Caption", "SONGS", 10, 8, w - 180)
    for n, (name, text) in enumerate((("Playlists Live", "LIVE"), ("Playlists New", "NEW"), ("Playlists Done", "DONE"))):
        s.out(f'<button title={s.title(name)} predefined-style="tab" x="{w - 10 - (3 - n) * 52 + 4}" y="4" '
              f'w="48" h="22" text="{text}"/>')
    list_y = 8 + LABEL_H + 12
    list_h = h - list_y - 8
    s.out(f'<zoomablecomponent title={s.title("Playlists Zoomable")} x="6" y="{list_y}" w="{w - 12}" h="{list_h}" '
          f'attached_comp="Playlists Filter" zooming="0" scroll-x-on-drag="0" button-combos="0" use-keyboard="0" '
          f'show-scrollbar="vertical" scrollbar-width="6">')
    s.indent += 1
    s.out(f'<playlistcomponent title={s.title("Playlists Filter")} x="0" y="0" w="{w - 12 - 8}" h="{list_h}" '
          f'bg-color="COL_SUB" {PLAYLIST_LOOK}/>')
    s.indent -= 1
    s.out("</zoomablecomponent>")
    s.indent -= 1
    s.out("</smartcomponent>")


def playlists_live(s, w, h):
    """The stage view over the whole browser: the songs at the left, the shown song's presets as
    large buttons at the right, the current one lit; CLOSE goes back to the browser."""
    s.out(f'<smartcomponent title={s.title("Playlist Live Frame")} x="0" y="0" w="{w}" h="{h}" hide="1" '
          f'bg-color="COL_PANEL">')
    s.indent += 1
    s.caption("Playlist Live Caption", "LIVE", 12, 8, 200, style="caption")
    s.out(f'<button title={s.title("Playlist Live Close")} predefined-style="tab" x="{w - 12 - 64}" y="6" w="64" '
          f'h="24" text="CLOSE"/>')
    s.out(f'<liveplaylistpanel title={s.title("Playlist Live Panel")} x="12" y="40" w="{w - 24}" h="{h - 52}" '
          f'bg-color="COL_SUB" button-color="COL_BUTTON" lit-color="COL_TEAL" cued-color="COL_BTNON" '
          f'text-color="COL_LABEL" text-color-active="COL_TEXT"/>')
    s.indent -= 1
    s.out("</smartcomponent>")


PLAYLISTS_ACTIONS = """    <connect title="songs panel opens" src="Playlists Open" signal="MouseDownVoid" slot="OpenComponentVoid" dest="Playlists Panel"/>
    <connect title="songs panel closes" src="Playlists Done" signal="MouseDownVoid" slot="CloseComponentVoid" dest="Playlists Panel"/>
    <connect title="the stage view opens" src="Playlists Live" signal="MouseDownVoid" slot="OpenComponentVoid" dest="Playlist Live Frame"/>
    <connect title="the stage view closes" src="Playlist Live Close" signal="MouseDownVoid" slot="CloseComponentVoid" dest="Playlist Live Frame"/>
    <connect title="a new song" src="Playlists New" signal="MouseDownVoid" slot="CreateNewPlaylist" dest="Playlists Filter"/>
"""
