"""The sound design tips on the product's screen.

Eight key controls sit in highlight containers, each with its own tip parameter ("Tip <param>",
8 bytes, kept in presets) and the three shared ones (tips shown, edit mode, preview). The header's
TIPS button is the tips menu (Show Tips, (Advanced) Edit Tips, Remove All) and its own preview
button: while the pointer rests on it the preview parameter is on and the overlay darkens all but
the tips. The overlay is declared before the containers, which find it by name."""

from xml.sax.saxutils import quoteattr

OVERLAY = "Highlight Overlay"
MENU = "Tips Menu"
SHARED = (("SD Tips On", "highlight-on"), ("SD Tips Edit", "highlight-edit"), ("SD Tips Hover", "highlight-hover"))
# The tipped controls: the oscillators' detune, cross modulation and noise, the glide, the
# filter's cutoff and resonance, the amplifier envelope's attack and release.
TIPPED = ("Filter_Freq", "Filter_Res", "Osc_Detune2", "Osc_Xmod", "Osc_NoiseLevel", "Portamento", "Env2_Attack",
          "Env2_Release")
TIPS_W = 44
# The containers written so far, in screen order (Remove All clears them all).
CONTAINERS = []


def tip_param(param):
    return "Tip " + param


def binding(s, param):
    """The four parameters a container or a tipped slider binds."""
    for name, _ in SHARED:
        s.d.check(name)
    s.d.check(tip_param(param))
    return "".join(f'<multiple_params param="{name}" title="{role}"/>' for name, role in SHARED) + \
        f'<multiple_params param="{tip_param(param)}" title="highlighted-region"/>'


def slider_type(kind):
    """A tipped slider's "type": the highlight composition, with the modulation display when the
    slider is a modulation destination."""
    colour = ' highlight-color="COL_AMBER"'
    if 'type="modulation"' in kind:
        return kind.replace('type="modulation"', 'type="modulationhighlight"') + colour
    return kind + ' type="highlight"' + colour


def slider_end(s, param, amount, view):
    """The end of a tipped slider's element: its modulation amount (if any) and the tip binding."""
    inner = binding(s, param)
    if amount == "/>":
        return f">{inner}</{view}>"
    return amount.replace(f"</{view}>", inner + f"</{view}>")


def open_container(s, param, name, x, y, w, h):
    """A container around a control and its label; what follows is placed inside it."""
    title = name + " Tip"
    CONTAINERS.append(title)
    s.out(f'<highlightcontainer title={s.title(title)} x="{x}" y="{y}" w="{w}" h="{h}" comp={quoteattr(name)} param-tooltip="0" '
          f'label={quoteattr(name + " Label")} highlight-color="COL_AMBER" enable-x="{w - 22}" enable-y="2" '
          f'enable-w="18" enable-h="18">{binding(s, param)}')
    s.indent += 1


def close_container(s):
    s.indent -= 1
    s.out("</highlightcontainer>")


def overlay(s, w, h):
    """The dark layer over the whole editor while the tips are previewed; TIPS stays readable."""
    s.out(f'<highlight_overlay title={s.title(OVERLAY)} x="0" y="0" w="{w}" h="{h}" bg-color="B4000000" hide="1" '
          f'leds={quoteattr(MENU)}/>')


def tips_menu(s, x, y):
    """The header's TIPS button: the menu on a press, the preview while the pointer rests on it."""
    s.out(f'<highlightmenu title={s.title(MENU)} predefined-style="tab" x="{x}" y="{y}" w="{TIPS_W}" h="24" '
          f'text="TIPS" button={quoteattr(MENU)} monostable="1" param-tooltip="0" '
          f'tooltip="Sound design tips: rest the pointer here to see them, click for the menu">' +
          "".join(f'<multiple_params param="{name}" title="{role}"/>' for name, role in SHARED) + "</highlightmenu>")


def tips_actions():
    """Remove All clears every container; the preview shows the overlay."""
    dests = "".join(f'<dest name={quoteattr(c)}/>' for c in CONTAINERS)
    return (f'    <multi_connect title="tips remove all" signal="RemoveAll" slot="RemoveHighlight">'
            f'<src name="{MENU}"/>{dests}</multi_connect>\n'
            f'    <connect title="tips preview shows the overlay" src="{MENU}" signal="DiscreteParameterValueChanged" '
            f'slot="OpenOrClose" dest="{OVERLAY}"/>\n')
