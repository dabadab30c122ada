"""The OUTPUT panel: what the instrument puts out, drawn. A click on the header's output meters
opens it over the page's top left corner: a standing picture of the wave over one period of
the held notes (scaled to the panel's height), the spectrum on a logarithmic axis from -100 to
0 dB, and the last 4 seconds of the sound's envelope with its level line, both on a decibel scale
from -60 dBFS; CLOSE hides it, and the grip at its bottom right resizes it (the views grow with
it). While it is closed its views draw nothing, and while the sound is silent they stand still."""

from makegui.skin import HEADER_H, H, MARGIN, METER_W, OUTPUT_METERS_X

OUTPUT_W, OUTPUT_H = 640, 420
OUTPUT_ACTIONS = (
    '    <connect title="output shows" src="Output Meters Open" signal="MouseDownVoid" '
    'slot="OpenComponentVoid" dest="Output"/>\n'
    '    <connect title="output shows from its button" src="Output Tab" signal="MouseDownVoid" '
    'slot="OpenComponentVoid" dest="Output"/>\n'
    '    <connect title="output hides" src="Output Close" signal="MouseDownVoid" '
    'slot="CloseComponentVoid" dest="Output"/>\n')
OUTPUT_BUTTON_W = 72


def output_button(s, x, y):
    """OUTPUT in the oscillators panel's caption row: the panel's way in that reads as one (the
    meters' narrow bars open it too)."""
    s.out(f'<button title={s.title("Output Tab")} predefined-style="tab" x="{x}" y="{y}" w="{OUTPUT_BUTTON_W}" '
          f'h="20" text="OUTPUT"/>')


def output_panel(s):
    """The panel and, over the meters' bars (their clip lights keep their own clicks), the
    invisible button that opens it."""
    for param in ("Output Scope Stream", "Output Spectrum Stream", "Output Trace Stream",
                  "Output Level Stream", "Scope Frequencies"):
        s.d.check(param)
    s.out(f'<button title={s.title("Output Meters Open")} x="{OUTPUT_METERS_X}" y="12" w="{2 * METER_W + 2}" '
          f'h="34" bg-color="00000000" alpha-hit-test="0"/>')
    w, h = OUTPUT_W, OUTPUT_H
    y0 = HEADER_H + 4
    # At the editor's left, so that the grip can take it to about twice its size inside the editor.
    s.open_group("Output", MARGIN, y0, w, h, "panel", extra=' hide="1"')
    s.out(f'<label title={s.title("Output Caption")} predefined-style="caption" x="12" y="0" w="72" h="24" '
          f'is-resizing="0" text="OUTPUT"/>')
    # CLOSE beside the caption: the corner takes the bottom right. Both keep their place and size
    # while the panel grows.
    s.out(f'<button title={s.title("Output Close")} predefined-style="tab" x="88" y="2" w="64" h="20" '
          f'is-resizing="0" text="CLOSE"/>')
    # The views grow with the panel (their places and sizes in proportion to it).
    half = (w - 24 - 8) // 2
    top_h = 200
    grow = ' is-resizing="1"'
    s.out(f'<opengl_oscilloscope title={s.title("Output Scope")} x="12" y="28" w="{half}" h="{top_h}"{grow} '
          f'bg-color="FF101418" auto-gain="1"><multiple_params param="Output Scope Stream"/>'
          f'<multiple_params param="Scope Frequencies"/></opengl_oscilloscope>')
    s.out(f'<spectrum title={s.title("Output Spectrum")} param="Output Spectrum Stream" x="{12 + half + 8}" '
          f'y="28" w="{w - 24 - half - 8}" h="{top_h}"{grow} bg-color="FF101418" window-size-samples="4096" '
          f'hop-size-ms="50" min-db="-100" max-db="0" frequency-axis="log" spectrum-color="FF3FD0C8" '
          f'font="DejaVu Sans" fontsize="10"/>')
    tracer_y = 28 + top_h + 8
    s.out(f'<streamfeedbacktracer title={s.title("Output Tracer")} x="12" y="{tracer_y}" w="{w - 24}" '
          f'h="{h - tracer_y - 20}"{grow} bg-color="FF101418" border-color="FF25807B" nb-seconds-shown="4" '
          f'nb-audio-streams="1" nb-val-streams="1" bipolar="1" AudioStream0-color="FF3FD0C8" '
          f'ValStream0-color="FFFF9F43"><multiple_params param="Output Trace Stream" title="AudioStream0"/>'
          f'<multiple_params param="Output Level Stream" title="ValStream0"/></streamfeedbacktracer>')
    # The grip: no smaller than 480 x 300, no taller than the editor below the panel's top.
    s.out(f'<resizablecornercomponent title={s.title("Output Corner")} x="{w - 16}" y="{h - 16}" w="16" h="16" '
          f'min-width="480" min-height="300" max-height="{H - y0 - MARGIN}"/>')
    s.close_group()
