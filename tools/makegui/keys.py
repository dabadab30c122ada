"""The playing strip: KEYS in the header grows the editor by the strip's height and shows, under the
pages, a joystick (mod wheel and aftertouch), a pitch-bend ribbon and a five-octave keyboard C1 to
C6 on the keyboard-note parameters (a press writes the velocity, the keys light from the notes the
engine plays) in one of three looks that tabs switch: FLAT (drawn from four key pictures), CLASSIC
(a picture per key) and PHOTO (a picture per key and neighbour state). Over the keyboard a range
selector shades the notes outside part 1's zone and drags its ends. Its pictures are drawn by the
build (zeph-key-images) at 1x and 2x; the widgets scale the 2x ones to their size, so they stay
sharp at every editor size."""

from makegui.skin import GAP, H, KEYS_BUTTON_W, MARGIN, W

KEYS_H = 152              # the strip, its bottom margin included: what KEYS adds to the height
KEYS_PANEL_H = KEYS_H - GAP
FIRST_NOTE, KEY_COUNT = 24, 61  # C1 .. C6, middle C (60) is C4
PICTURES = "images/keys/200/"
THUMB = "images/keys/100/ribbon_thumb.png"  # the ribbon draws its thumb at the picture's own width
KEYBOARD_X, KEYBOARD_Y, KEYBOARD_H = 268, 12, 120
KEYBOARD_W = 36 * 28     # 36 white keys of the pictures' 28 pixels (at 1x)
STICK = 96
STYLES = (("Flat", "FLAT"), ("Classic", "CLASSIC"), ("Photo", "PHOTO"))
# The range selector maps a note n to (child width - 1) x n / 127 + child x: its child spans all
# 128 notes at the keyboard's 196 pixels an octave, centred on the keys, the keyboard inside it.
ZONE_CHILD_W = 2075
ZONE_CHILD_X = -(FIRST_NOTE * 196 // 12) + 8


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
    # The sustain pedal, held down while lit.
    s.out(f'<buttoncontrolled title={s.title("Sustain Pedal")} param="{s.d.check("VST3_CtrlSustainOnOff")}" '
          f'predefined-style="toggle" x="{rx}" y="8" w="{rw}" h="20" text="SUSTAIN PEDAL" text-active="SUSTAIN PEDAL"/>')
    s.caption("Ribbon Caption", "PITCH BEND", rx, ry - 18, rw)
    s.out(f'<smartcomponent title={s.title("Ribbon Track")} predefined-style="subpanel" x="{rx}" y="{ry}" w="{rw}" '
          f'h="{rh}" bg-color="COL_VALUE" border="1" border-color="COL_EDGE" border-thickness="1"/>')
    s.out(f'<smartcomponent title={s.title("Ribbon Centre")} x="{rx + rw // 2}" y="{ry + 6}" w="1" h="{rh - 12}" '
          f'bg-color="COL_EDGE" intercept-mouse="0"/>')
    s.out(f'<ribbon title={s.title("Ribbon")} param="VST3_PitchBend" x="{rx}" y="{ry}" w="{rw}" h="{rh}" '
          f'image="{THUMB}"/>')
    # The look of the keyboard: one tab each, under the ribbon.
    tx = rx
    for (name, text), tw in zip(STYLES, (38, 50, 44)):
        s.out(f'<button title={s.title(f"Keys {name} Tab")} predefined-style="pagetab" x="{tx}" '
              f'y="{ry + rh + 14}" w="{tw}" h="20" fontsize="10" text="{text}"/>')
        tx += tw + 2
    # The keyboard on KeyboardNote<n + 1> for note n, under part 1's zone.
    first = s.d.check(f"KeyboardNote{FIRST_NOTE + 1}")
    s.d.check(f"KeyboardNote{FIRST_NOTE + KEY_COUNT}")
    s.out(f'<rangeselector title={s.title("Keys Zone")} x="{KEYBOARD_X}" y="{KEYBOARD_Y}" w="{KEYBOARD_W}" '
          f'h="{KEYBOARD_H}" param-id-start="{s.d.check("Slot1_LowNote")}" '
          f'param-id-stop="{s.d.check("Slot1_HighNote")}" selector-color="COL_AMBER">')
    s.indent += 1
    s.out(f'<smartcomponent title={s.title("Keys Zone_Child")} x="{ZONE_CHILD_X}" y="0" w="{ZONE_CHILD_W}" '
          f'h="{KEYBOARD_H}" check-bounds="0">')
    s.indent += 1
    kx = -ZONE_CHILD_X
    picture = f'param="{first}" midi-first="{FIRST_NOTE}" nb-keys="{KEY_COUNT}" x="0" y="0" w="{KEYBOARD_W}" ' \
              f'h="{KEYBOARD_H}"'
    for name, _ in STYLES:
        s.out(f'<smartcomponent title={s.title(f"Keys {name}")} x="{kx}" y="0" w="{KEYBOARD_W}" h="{KEYBOARD_H}">')
        s.indent += 1
        if name == "Flat":
            s.out(f'<soft-keyboard title={s.title("Keyboard")} param="{first}" x="0" y="0" w="{KEYBOARD_W}" '
                  f'h="{KEYBOARD_H}" nb-keys="{KEY_COUNT}" first-midi-note="{FIRST_NOTE}" white-margin="1" '
                  f'bg-color="COL_VALUE" white-released="{PICTURES}soft_white_up.png" '
                  f'white-pressed="{PICTURES}soft_white_down.png" black-released="{PICTURES}soft_black_up.png" '
                  f'black-pressed="{PICTURES}soft_black_down.png"/>')
        elif name == "Classic":
            # The 2x pictures' positions halved: the keys at their 1x places, drawn from 2x pictures.
            s.out(f'<keyboard title={s.title("Classic Keyboard")} {picture} img-path="{PICTURES}classic" '
                  f'scale-keys-pos-x="0.5"/>')
        else:
            s.out(f'<eight-positions-keyboard title={s.title("Photo Keyboard")} {picture} img-path="{PICTURES}photo"/>')
        s.indent -= 1
        s.out("</smartcomponent>")
    s.indent -= 1
    s.out("</smartcomponent>")
    s.indent -= 1
    s.out("</rangeselector>")
    s.indent -= 1
    s.out("</smartcomponent>")
    s.close_group()


def keys_actions():
    """The keyboard's look: one page per tab, FLAT at first."""
    controllers = "".join(f'\n      <controller control="Keys {name} Tab" component="Keys {name}"/>' for name, _ in STYLES)
    return f'    <tabbed_group title="Keys Styles">{controllers}\n      <default idx="0"/>\n    </tabbed_group>\n'
