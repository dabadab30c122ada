#pragma once

// The picture folders of the two picture keyboards, drawn for a run of notes at any pixel density:
// the "keyboard" folder (info.txt and key_up/down_<note>_bounds_<x>_<xend>.png, every picture as
// tall as the keyboard: white keys shaped around their black neighbours, black keys clear below
// their own height) and the "eight-positions-keyboard" folder (info.txt and one
// key_<note> folder per key with pos_<N>_x_<X>.png and, for white keys, lower_pos_<N>_x_<X>.png).
// The build writes them into the bundle's image folders; tests draw them into a scratch folder.

#include <juce_graphics/juce_graphics.h>

namespace Kestova::JuceKestovaLib::KeyFolders {

// Logical sizes, in pixels at 100 %.
inline constexpr int kWhiteWidth = 28;
inline constexpr int kWhiteHeight = 120;
inline constexpr int kBlackWidth = 16;
inline constexpr int kBlackHeight = 74;

// Left edge of a note's key at 100 %, the lowest white key at 0.
int KeyX(int firstNote, int note);
int KeyWidth(int note);

// Every file is written through a temporary name in its folder and a rename; false (nothing
// half-written left) on a failure.
bool WriteClassic(const juce::File& folder, float scale, int firstNote, int keyCount, juce::String& error);
bool WritePhoto(const juce::File& folder, float scale, int firstNote, int keyCount, juce::String& error);

} // namespace Kestova::JuceKestovaLib::KeyFolders
