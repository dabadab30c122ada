"""The playing strip: KEYS in the header grows the editor by the strip's height and shows, under the
pages, a joystick (mod wheel and aftertouch), a pitch-bend ribbon and a five-octave keyboard C1 to
C6 on the keyboard-note parameters (a press writes the velocity, the keys light from the notes the
engine plays). Its pictures are drawn by the build (zeph-key-images) at 1x and 2x; the widgets
scale the 2x ones to their size, so they stay sharp at every editor size."""

from makegui.skin import GAP, H, KEYS_BUTTON_W, MARGIN, W

KEYS_H = 152              # the strip, its bottom margin included: what KEYS adds to the height
KEYS_PANEL_H = KEYS_H - GAP
FIRST_NOTE, KEY_COUNT = 24, 61  # C1 .. C6, middle C (60) is C4
PICTURES = "images/keys/200/"
THUMB = "images/keys/100/ribbon_thumb.png"  # the ribbon draws its thumb at the picture's own width
KEYBOARD_X, KEYBOARD_Y, KEYBOARD_H = 268, 12, 120
STICK = 96


def keys_button(s, x, y):
    """KEYS: a latching switch that grows the editor by the strip (and shrinks it back)."""
    s.out(f'<windowresizerbutton title={s.title("Keys Button")} predefined-style="toggle" x="{x}" y="{y}" '
          f'w="{KEYS_BUTTON_W}" h="24" text="KEYS" text-active="KEYS" height-resize="{KEYS_H}"/>')


def keys_strip(s):
    """The strip lies under the pages, outside the editor until KEYS grows it (so it is exempt
    from the builder's check that a component lies within its parent)."""
    s.open_group("Keys Strip", 0, H, W, KEYS_H, extra=' check-bounds="0"')
    w = W - 2 * MARGIN
    s.out(f'<smartcomponent title={s.title("Keys Panel")} predefined-style="panel" x="{MARGIN}" y="0" w="{w}" '
          f'h="{KEYS_PANEL_H}">')
    s.indent += 1
    # The joystick: X the mod wheel, Y aftertouch.
    s.d.check("VST3_CtrlModWheel")
    s.d.check("VST3_AfterTouch")
    s.caption("Joystick Caption", "MOD / AT", 12, 10, STICK)
    s.out(f'<joystick title={s.title("Joystick")} param="VST3_CtrlModWheel" x="12" y="{KEYBOARD_Y + 16}" '
          f'w="{STICK}" h="{STICK}" image="{PICTURES}stick_25.png">')
    s.out('  <multiple_params param="VST3_AfterTouch" title="y"/>')
    s.out('</joystick>')
    # The ribbon on its track: the press point is the centre, the release springs back.
    s.d.check("VST3_PitchBend")
    rx, ry, rw, rh = 124, 54, 128, 36
    s.caption("Ribbon Caption", "PITCH BEND", rx, ry - 18, rw)
    s.out(f'<smartcomponent title={s.title("Ribbon Track")} predefined-style="subpanel" x="{rx}" y="{ry}" w="{rw}" '
          f'h="{rh}" bg-color="COL_VALUE" border="1" border-color="COL_EDGE" border-thickness="1"/>')
    s.out(f'<smartcomponent title={s.title("Ribbon Centre")} x="{rx + rw // 2}" y="{ry + 6}" w="1" h="{rh - 12}" '
          f'bg-color="COL_EDGE" intercept-mouse="0"/>')
    s.out(f'<ribbon title={s.title("Ribbon")} param="VST3_PitchBend" x="{rx}" y="{ry}" w="{rw}" h="{rh}" '
          f'image="{THUMB}"/>')
    # The keyboard on KeyboardNote<n + 1> for note n.
    first = s.d.check(f"KeyboardNote{FIRST_NOTE + 1}")
    s.d.check(f"KeyboardNote{FIRST_NOTE + KEY_COUNT}")
    kw = w - KEYBOARD_X - 12
    s.out(f'<soft-keyboard title={s.title("Keyboard")} param="{first}" x="{KEYBOARD_X}" y="{KEYBOARD_Y}" w="{kw}" '
          f'h="{KEYBOARD_H}" nb-keys="{KEY_COUNT}" first-midi-note="{FIRST_NOTE}" white-margin="1" '
          f'bg-color="COL_VALUE" white-released="{PICTURES}soft_white_up.png" '
          f'white-pressed="{PICTURES}soft_white_down.png" black-released="{PICTURES}soft_black_up.png" '
          f'black-pressed="{PICTURES}soft_black_down.png"/>')
    s.indent -= 1
    s.out("</smartcomponent>")
    s.close_group()
