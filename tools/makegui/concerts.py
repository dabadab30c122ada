"""The concerts beside the songs: while the SONGS panel is open, a CONCERTS panel over the preset
information column shows the current concert (its name, "*" while it has unsaved changes, the
date of its last save, SAVE and the concert menu "...") above the list of saved concerts. A click
on a concert opens its songs; NEW names a new concert in the name popup."""

from makegui.skin import H, LABEL_H, PANEL_TITLE_H, W

CONCERT_ROW_LOOK = ('font="DejaVu Sans" fontsize="13" text-color="COL_LABEL" text-color-active="COL_TEXT" '
                    'text-color-hover="COL_TEAL" bg-active-color="COL_BTNON" hover-color="COL_SUB" '
                    'text-justify="33" display-activeness="1"')


def concerts_panel(s, x, y, w, h):
    s.out(f'<smartcomponent title={s.title("Concerts Panel")} x="{x}" y="{y}" w="{w}" h="{h}" hide="1" '
          f'bg-color="COL_SUB" rounded-corners="1" rounded-corners-size="4">')
    s.indent += 1
    s.caption("Concerts Caption", "CONCERTS", 10, 8, w - 80)
    s.out(f'<button title={s.title("Create New Project Button")} predefined-style="tab" x="{w - 58}" y="4" '
          f'w="48" h="22" text="NEW"/>')
    s.out(f'<project-panel title={s.title("Project Main Panel")} x="6" y="32" w="{w - 12}" h="52" bg-color="COL_PANEL">')
    s.indent += 1
    # The name takes what the buttons leave: a shown name is at most 22 characters and "*", which
    # at this size fits whole (a wider box than the text it holds, never a cut one).
    buttons_w = 80
    s.out(f'<label title={s.title("Current Concert Name Display")} x="8" y="6" w="{w - 12 - 8 - buttons_w - 2}" '
          f'h="20" text-color="COL_TEXT" font="DejaVu Sans" fontsize="12" bold="1" text-justify="33"/>')
    s.out(f'<smartcomponent title={s.title("Project Panel Buttons")} x="{w - 12 - buttons_w - 2}" y="4" '
          f'w="{buttons_w}" h="24">')
    s.indent += 1
    s.out(f'<smartcomponent title={s.title("Save Current Project Container")} x="0" y="0" w="48" h="24" hide="1">')
    s.indent += 1
    s.out(f'<button title={s.title("Save Current Project Button")} predefined-style="tab" x="0" y="1" w="46" '
          f'h="22" text="SAVE"/>')
    s.indent -= 1
    s.out("</smartcomponent>")
    s.out(f'<button title={s.title("Current Concert Menu Button")} predefined-style="tab" x="50" y="1" w="28" '
          f'h="22" text="..."/>')
    s.indent -= 1
    s.out("</smartcomponent>")
    s.out(f'<label title={s.title("Current Concert Description")} x="8" y="30" w="{w - 28}" h="{LABEL_H}" '
          f'text-color="COL_DIM" font="DejaVu Sans" fontsize="11" text-justify="33"/>')
    s.indent -= 1
    s.out("</project-panel>")
    list_y = 92
    list_h = h - list_y - 8
    s.out(f'<zoomablecomponent title={s.title("Concerts Zoomable")} x="6" y="{list_y}" w="{w - 12}" h="{list_h}" '
          f'attached_comp="Project List" zooming="0" scroll-x-on-drag="0" button-combos="0" use-keyboard="0" '
          f'show-scrollbar="vertical" scrollbar-width="6">')
    s.indent += 1
    s.out(f'<project-list title={s.title("Project List")} x="0" y="0" w="{w - 12 - 8}" h="{list_h}" '
          f'bg-color="COL_SUB" {CONCERT_ROW_LOOK}/>')
    s.indent -= 1
    s.out("</zoomablecomponent>")
    # The mark beside the current concert's row (the list places it).
    s.out(f'<smartcomponent title={s.title("Selected Playlist Button Icon")} x="8" y="{list_y}" w="3" h="40" '
          f'bg-color="COL_TEAL" hide="1" intercept-mouse="0"/>')
    s.indent -= 1
    s.out("</smartcomponent>")


def project_save_popup(s):
    """The popup that names a concert: new, Save As and Rename."""
    w, h = 360, 130
    s.out(f'<project-save-popup title={s.title("ProjectSavePopup")} predefined-style="panel" x="{(W - w) // 2}" '
          f'y="{(H - h) // 2}" w="{w}" h="{h}" hide="1" darkening-parent="1">')
    s.indent += 1
    s.out(f'<button title={s.title("Project Save Title")} predefined-style="caption" x="12" y="0" w="{w - 24}" '
          f'h="{PANEL_TITLE_H}" text="Concert" intercept-mouse="0"/>')
    s.out(f'<textbox title={s.title("Project Save Name Editor")} predefined-style="value" x="12" y="44" '
          f'w="{w - 24}" h="24" text-justify="33" editable="1"/>')
    s.out(f'<button title={s.title("Project Save Button Cancel")} predefined-style="tab" x="{w - 180}" '
          f'y="{h - 36}" w="80" h="24" text="CANCEL"/>')
    s.out(f'<button title={s.title("Project Save Button Ok")} predefined-style="tab" x="{w - 92}" y="{h - 36}" '
          f'w="80" h="24" text="OK"/>')
    s.indent -= 1
    s.out("</project-save-popup>")


CONCERTS_ACTIONS = """    <connect title="concerts open with the songs" src="Playlists Open" signal="MouseDownVoid" slot="OpenComponentVoid" dest="Concerts Panel"/>
    <connect title="concerts close with the songs" src="Playlists Done" signal="MouseDownVoid" slot="CloseComponentVoid" dest="Concerts Panel"/>
    <connect title="a new concert" src="Create New Project Button" signal="MouseDownVoid" slot="NewProject" dest="Project Main Panel"/>
    <connect title="the concert is saved" src="Save Current Project Button" signal="MouseDownVoid" slot="SaveProject" dest="Project Main Panel"/>
    <connect title="the concert menu" src="Current Concert Menu Button" signal="MouseDownVoid" slot="ShowCurrentConcertMenu" dest="Project Main Panel"/>
    <connect title="the song count" src="Playlists Filter" signal="PlaylistNbChanged" slot="PlaylistNbChanged" dest="Project Main Panel"/>
    <connect title="an opened concert shows its songs" src="Project List" signal="ShouldOpenPlaylistView" slot="OpenComponentVoid" dest="Playlists Panel"/>
"""
