"""MIDI learn on the screen: the MIDI button in the oscillators panel's caption row and the panel it
opens over the page: the configuration toolbar (the working configuration's name and its menu:
save, save as, delete, import, export, switch), the list of the controllers learned (channel,
controller, parameter, range), its header and the button that offers every learnable parameter. Learn is on while the panel shows:
a click on a row, or a parameter chosen from the list, is the next controller's target."""

from makegui.skin import GAP, H, HEADER_H, LABEL_H, PANEL_TITLE_H, W

MIDI_BUTTON_W = 64
MIDI_PANEL_W, MIDI_PANEL_H = 560, 360
MIDI_PANEL_X = (W - MIDI_PANEL_W) // 2
MIDI_PANEL_Y = HEADER_H + GAP + 24
MIDI_HEADER_H = 22


def midi_button(s, x, y):
    """The MIDI button: opens the MIDI learn panel."""
    s.out(f'<button title={s.title("Midi Tab")} predefined-style="tab" x="{x}" y="{y}" w="{MIDI_BUTTON_W}" h="20" '
          f'text="MIDI"/>')


def midi_panel(s):
    w, h = MIDI_PANEL_W, MIDI_PANEL_H
    s.open_group("Midi Controls", MIDI_PANEL_X, MIDI_PANEL_Y, w, h, "panel", extra=' hide="1"')
    s.caption("Midi Controls Caption", "MIDI LEARN", 16, 10, 120)
    toolbar_w = 260
    s.out(f'<toolbar_midiconfig title={s.title("Toolbar MidiConfig")} extension="xml" x="{w - 8 - toolbar_w}" y="8" '
          f'w="{toolbar_w}" h="24">')
    s.indent += 1
    s.out(f'<button title={s.title("Toolbar_MidiConfig_ConfigName")} predefined-style="value" x="0" y="0" '
          f'w="{toolbar_w - 30}" h="24" text-color="COL_TEXT" fontsize="12" text-justify="36" ellipsize="1" '
          f'intercept-mouse="0"/>')
    s.out(f'<button title={s.title("Toolbar_MidiConfig_MidiMenu")} predefined-style="toggle" x="{toolbar_w - 24}" '
          f'y="0" w="24" h="24" text="&#8801;" fontsize="14" tooltip="MIDI configurations"/>')
    s.indent -= 1
    s.out("</toolbar_midiconfig>")
    list_y = 40 + MIDI_HEADER_H
    s.out(f'<midiassignmentresultlistheader title={s.title("Midi Assignment Header")} predefined-style="midilist" '
          f'x="8" y="40" w="{w - 16}" h="{MIDI_HEADER_H}"/>')
    s.out(f'<midiassignmentresultlist title={s.title("Midi Assignment List")} predefined-style="midilist" x="8" '
          f'y="{list_y}" w="{w - 16}" h="{h - list_y - 40}"/>')
    s.out(f'<button title={s.title("Midi Assign From List")} predefined-style="tab" x="8" y="{h - 32}" w="120" h="24" '
          f'text="ASSIGN..."/>')
    s.out(f'<button title={s.title("Midi Controls Close")} predefined-style="tab" x="{w - 8 - 64}" y="{h - 32}" '
          f'w="64" h="24" text="CLOSE"/>')
    s.close_group()


def midi_actions():
    return ('    <connect title="midi panel shows" src="Midi Tab" signal="MouseDownVoid" slot="OpenComponentVoid" '
            'dest="Midi Controls"/>\n'
            '    <connect title="midi panel hides" src="Midi Controls Close" signal="MouseDownVoid" '
            'slot="CloseComponentVoid" dest="Midi Controls"/>\n')


def midi_save_popup(s):
    """The toolbar's save form: a name for the working configuration; in the unsaved-changes mode
    it also offers to discard the changes."""
    w, h = 420, 150
    s.open_group("MidiSavePopup", (W - w) // 2, (H - h) // 2, w, h, "panel", extra=' hide="1"')
    s.out(f'<button title={s.title("MidiConfig_Save_Title")} predefined-style="caption" x="12" y="0" w="{w - 24}" '
          f'h="{PANEL_TITLE_H}" text="Save MIDI Config As" intercept-mouse="0"/>')
    s.out(f'<label title={s.title("Save MidiConfig Name Label")} predefined-style="subcaption" x="12" y="40" '
          f'w="{w - 24}" h="{LABEL_H}" text="Enter a name for the config"/>')
    s.out(f'<textbox title={s.title("Save MidiConfig Name Editor")} predefined-style="value" x="12" y="64" '
          f'w="{w - 24}" h="24" text-justify="33" editable="1"/>')
    for i, (name, text) in enumerate((("Ok", "SAVE"), ("Cancel", "CANCEL"), ("Discard", "DISCARD"))):
        s.out(f'<button title={s.title("MidiConfig Save Buttons " + name)} predefined-style="tab" '
              f'x="{w - 92 - i * 88}" y="{h - 36}" w="80" h="24" text="{text}"/>')
    s.close_group()
