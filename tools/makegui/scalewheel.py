"""The user scale's twelve weights as one wheel beside their bars on the ARP page."""

import math

from makegui.skin import ASK_BUBBLE, LABEL_H

NOTES = ("C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B")
# The wheel's side for a panel area that high, and the room the bars leave it.
WHEEL_ROOM = 256


def user_scale_wheel(s, x, y, w, h):
    """A circular-bands-view bound to "ArpSeq_UserScaleWeight1..12" in the box (x, y, w, h) of the
    panel, the note names around it. Band i sits in the middle of sector i, counted from straight
    down toward the right as the wheel draws it (its frame's y runs up), so a note's name is placed
    beyond the rim at that angle: dragging at a name pulls that note's weight."""
    size = min(w - 48, h - 2 * LABEL_H - 8)
    wx = x + (w - size) // 2
    wy = y + (h - size) // 2
    s.out(f'<circular-bands-view title={s.title("Arp User Scale Wheel")} x="{wx}" y="{wy}" w="{size}" '
          f'h="{size}" nb-bands="12" curve-color="COL_VIOLET"{ASK_BUBBLE}>')
    for n in range(1, 13):
        s.out(f'  <multiple_params param="{s.d.check(f"ArpSeq_UserScaleWeight{n}")}" title="Band{n - 1}"/>')
    s.out('</circular-bands-view>')
    cx = wx + size / 2
    cy = wy + size / 2
    # Just past the rim (46 % of the side at full weight).
    r = 0.5 * size + 2
    for i, text in enumerate(NOTES):
        a = (i + 0.5) * 2 * math.pi / 12
        lx = cx + r * math.sin(a)
        ly = cy + r * math.cos(a)
        s.out(f'<label title={s.title(f"Arp User Scale Wheel {text}")} predefined-style="label" '
              f'x="{round(lx - 12)}" y="{round(ly - LABEL_H / 2)}" w="24" h="{LABEL_H}" text="{text}" '
              f'intercept-mouse="0"/>')
