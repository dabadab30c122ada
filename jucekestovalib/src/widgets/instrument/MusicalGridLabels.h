#pragma once

// Labels of a musical grid of steps (bars of four beats): the bar, beat and sub-step text of a
// step, and which label levels fit into a ruler's width. A grid has 6, 8, 12, 16, 24 or 32 steps
// per bar; 6, 12 and 24 are the triplet variants of 8, 16 and 32.

#include <array>
#include <string>

namespace Kestova::JuceKestovaLib {

// One flag per level: 0 bars, 1 beats, 2 eighths, 3 and 4 the finer sub-steps.
struct GridLabelDetail
{
    std::array<bool, 5> mLevels{};
};

// Grids of 8 steps per bar (6 with triplet): the bar on bar steps, "bar.beat" on even steps of
// the straight grid, empty otherwise.
std::string FormatEighthGridLabel(int step, bool triplet);
// Grids of 16 steps per bar (12 with triplet): "bar[.beat[.sub-step]]".
std::string FormatSixteenthGridLabel(int step, bool triplet);
// Grids of 32 steps per bar (24 with triplet): "bar[.beat[.eighth of the beat]]", odd sub-steps
// empty.
std::string FormatThirtySecondGridLabel(int step, bool triplet);
// The label of a step for a grid of `stepsPerBar`; other resolutions have no label.
std::string FormatGridLabel(int step, int stepsPerBar);

// Every level is given 30 pixels a label, within 70 % of the width.
void ChooseGridLabelDetail(GridLabelDetail& detail, int stepsPerBar, int totalSteps, int width);

} // namespace Kestova::JuceKestovaLib
