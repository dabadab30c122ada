"""The tutorial editor's zone overlay: over the whole editor and hidden until the editor's
"Zones Selection" shows it, so that a tutorial writer draws the zones of a step on the running
screen. The tutorial editor window itself is no part of the screen (the preset toolbar's menu
opens it while the tutorial-editor marker file exists)."""

from makegui.skin import H, W


def zone_overlay(s):
    s.out(f'<tuto_zones_selection title={s.title("Tuto Zones Selection")} x="0" y="0" w="{W}" h="{H}" hide="1"/>')
