"""The songs of the preset browser: a SONGS button in the browser's top row opens a panel over
the filter column listing the songs and their presets. A click on a preset loads it, a double
click renames a song or a preset, dragging reorders them, and rows dragged in from the result
list are added as copies to the song under the pointer."""

from xml.sax.saxutils import quoteattr

from makegui.skin import LABEL_H

PLAYLISTS_BUTTON_W = 64
NOTES_EDITOR_H = 22
LIVE_STEP_W = 84
LIVE_CONCERT_W = 84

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
    notes_h = LABEL_H + 4 + NOTES_EDITOR_H
    list_h = h - list_y - 8 - notes_h - 6 - LABEL_H - 6
    s.out(f'<zoomablecomponent title={s.title("Playlists Zoomable")} x="6" y="{list_y}" w="{w - 12}" h="{list_h}" '
          f'attached_comp="Playlists Filter" zooming="0" scroll-x-on-drag="0" button-combos="0" use-keyboard="0" '
          f'show-scrollbar="vertical" scrollbar-width="6">')
    s.indent += 1
    s.out(f'<playlistcomponent title={s.title("Playlists Filter")} x="0" y="0" w="{w - 12 - 8}" h="{list_h}" '
          f'bg-color="COL_SUB" {PLAYLIST_LOOK}/>')
    s.indent -= 1
    s.out("</zoomablecomponent>")
    # The notes of the one song chosen: its name above, the notes under it (Return keeps them).
    notes_y = list_y + list_h + 6
    s.out(f'<smartcomponent title={s.title("Playlists Notes Frame")} x="6" y="{notes_y}" w="{w - 12}" h="{notes_h}" '
          f'hide="1">')
    s.indent += 1
    s.out(f'<label title={s.title("Playlists Notes Label")} predefined-style="label" x="0" y="0" w="{w - 12}" '
          f'h="{LABEL_H}" text-justify="33" text=""/>')
    s.out(f'<textbox title={s.title("Playlists Notes")} predefined-style="value" x="0" y="{LABEL_H + 4}" '
          f'w="{w - 12}" h="{NOTES_EDITOR_H}" editable="1" max-length="256" text-justify="33" empty-text="Notes for this song"/>')
    s.indent -= 1
    s.out("</smartcomponent>")
    # What a song header takes while the pointer is over it.
    s.out(f'<label title={s.title("Playlists Hint")} predefined-style="label" x="6" y="{h - 8 - LABEL_H}" '
          f'w="{w - 12}" h="{LABEL_H}" text-color="COL_DIM" text-justify="33" text=""/>')
    s.indent -= 1
    s.out("</smartcomponent>")


def playlists_live(s, w, h):
    """The stage view over the whole browser: the songs at the left, the shown song's presets as
    large buttons at the right, the current one lit; CLOSE goes back to the browser."""
    s.out(f'<smartcomponent title={s.title("Playlist Live Frame")} x="0" y="0" w="{w}" h="{h}" hide="1" '
          f'bg-color="COL_PANEL">')
    s.indent += 1
    s.caption("Playlist Live Caption", "LIVE", 12, 8, 60, style="caption")
    # The song and the preset playing, and the steps through songs and presets.
    steps = (("Playlist Live Previous Song", "< SONG"), ("Playlist Live Next Song", "SONG >"),
             ("Playlist Live Previous Preset", "< PRESET"), ("Playlist Live Next Preset", "PRESET >"))
    steps_x = w - 12 - 64 - 16 - len(steps) * (LIVE_STEP_W + 6)
    concert_x = steps_x - 16 - LIVE_CONCERT_W
    s.out(f'<label title={s.title("Playlist Live Title")} predefined-style="caption" x="80" y="8" '
          f'w="{concert_x - 80 - 8}" h="{LABEL_H + 4}" text-justify="33" text=""/>')
    # The concerts to play: a menu of the saved ones, the current one ticked.
    s.out(f'<button title={s.title("Stage Choose Concert Menu Button")} predefined-style="tab" x="{concert_x}" '
          f'y="6" w="{LIVE_CONCERT_W}" h="24" text="CONCERT"/>')
    for n, (name, text) in enumerate(steps):
        s.out(f'<button title={s.title(name)} predefined-style="tab" x="{steps_x + n * (LIVE_STEP_W + 6)}" y="6" '
              f'w="{LIVE_STEP_W}" h="24" text="{quoteattr(text)[1:-1]}"/>')
    s.out(f'<button title={s.title("Playlist Live Close")} predefined-style="tab" x="{w - 12 - 64}" y="6" w="64" '
          f'h="24" text="CLOSE"/>')
    # Under the buttons: the song's notes and the playing preset's comment.
    s.out(f'<label title={s.title("Playlist Live Notes")} predefined-style="label" x="12" y="{h - 8 - LABEL_H}" '
          f'w="{w // 2 - 18}" h="{LABEL_H}" text-justify="33" text=""/>')
    s.out(f'<label title={s.title("Playlist Live Comment")} predefined-style="label" x="{w // 2 + 6}" '
          f'y="{h - 8 - LABEL_H}" w="{w // 2 - 18}" h="{LABEL_H}" text-color="COL_DIM" text-justify="33" text=""/>')
    # The songs in a scrolling column at the left, the shown song's presets in a wider one at the
    # right: large buttons stacked without gaps, the current ones lit.
    top, col_h = 40, h - 52 - LABEL_H - 8
    songs_w = (w - 24) // 3 - 6
    entries_x = 12 + songs_w + 12
    entries_w = w - 12 - entries_x
    look = ('button-color="COL_BUTTON" item-bg-color-active="COL_TEAL" item-hover-color="COL_BTNON" '
            'item-text-color-inactive="COL_LABEL" item-text-color-active="COL_TEXT" font="DejaVu Sans" '
            'text-color="COL_LABEL" border-color="COL_EDGE"')
    for viewport, attached, element, x, cw, item_h in (
            ("Playlist Live Viewport", "Playlist Live Panel", "liveplaylistpanel", 12, songs_w, 44),
            ("Playlist Content Viewport", "Live Playlist Component", "liveplaylistcomponent", entries_x, entries_w, 64)):
        s.out(f'<zoomablecomponent title={s.title(viewport)} x="{x}" y="{top}" w="{cw}" h="{col_h}" '
              f'attached_comp="{attached}" zooming="0" scroll-x-on-drag="0" button-combos="0" use-keyboard="0" '
              f'show-scrollbar="vertical" scrollbar-width="6" bg-color="COL_SUB">')
        s.indent += 1
        s.out(f'<{element} title={s.title(attached)} x="0" y="0" w="{cw - 8}" h="{col_h}" {look} '
              f'item-height="{item_h}" item-text-x-pos="14"/>')
        s.indent -= 1
        s.out("</zoomablecomponent>")
    s.indent -= 1
    s.out("</smartcomponent>")


PLAYLISTS_ACTIONS = """    <connect title="songs panel opens" src="Playlists Open" signal="MouseDownVoid" slot="OpenComponentVoid" dest="Playlists Panel"/>
    <connect title="songs panel closes" src="Playlists Done" signal="MouseDownVoid" slot="CloseComponentVoid" dest="Playlists Panel"/>
    <connect title="the stage view opens" src="Playlists Live" signal="MouseDownVoid" slot="OpenComponentVoid" dest="Playlist Live Frame"/>
    <connect title="the stage view closes" src="Playlist Live Close" signal="MouseDownVoid" slot="CloseComponentVoid" dest="Playlist Live Frame"/>
    <connect title="a new song" src="Playlists New" signal="MouseDownVoid" slot="CreateNewPlaylist" dest="Playlists Filter"/>
    <connect title="the notes show for one song" src="Playlists Filter" signal="DisplayPlaylistNotes" slot="OpenOrClose" dest="Playlists Notes Frame"/>
    <connect title="the song's notes" src="Playlists Filter" signal="SetPlaylistNotesText" slot="SetTextBoxText" dest="Playlists Notes"/>
    <connect title="the song's name over its notes" src="Playlists Filter" signal="SetPlaylistNotesLabel" slot="SetText" dest="Playlists Notes Label"/>
    <connect title="the notes are kept" src="Playlists Notes" signal="TextValidatedSuccessfully" slot="SetSelectedPlaylistNotes" dest="Playlists Filter"/>
    <connect title="a song header's hint" src="Playlists Filter" signal="NewTooltipMessage" slot="SetText" dest="Playlists Hint"/>
    <connect title="the stage view's title" src="Playlist Live Panel" signal="song-preset-name-changed" slot="SetText" dest="Playlist Live Title"/>
    <connect title="the stage view's notes" src="Playlist Live Panel" signal="song-notes-changed" slot="SetText" dest="Playlist Live Notes"/>
    <connect title="the stage view's comment" src="Playlist Live Panel" signal="preset-comments-changed" slot="SetText" dest="Playlist Live Comment"/>
    <connect title="the previous song" src="Playlist Live Previous Song" signal="MouseDownVoid" slot="previous-song" dest="Playlist Live Panel"/>
    <connect title="the next song" src="Playlist Live Next Song" signal="MouseDownVoid" slot="next-song" dest="Playlist Live Panel"/>
    <connect title="the previous preset" src="Playlist Live Previous Preset" signal="MouseDownVoid" slot="previous-preset" dest="Playlist Live Panel"/>
    <connect title="the next preset" src="Playlist Live Next Preset" signal="MouseDownVoid" slot="next-preset" dest="Playlist Live Panel"/>
"""
