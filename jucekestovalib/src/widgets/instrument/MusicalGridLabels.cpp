/*
 * Turns a step's number into ruler text and decides which kinds of label have room.
 * FormatGridLabel picks the formatter from the steps per bar, and each formatter splits the step
 * into bar, beat and remainder. ChooseGridLabelDetail works separately, from the counts and the
 * width alone. Steps count from 0, while the printed numbers count from 1.
 */
#include "jucekestovalib/src/widgets/instrument/MusicalGridLabels.h"

#include <cmath>

namespace Kestova::JuceKestovaLib {

namespace {

// The bar counts from 1; 1/P is taken in single precision, as the ruler's other arithmetic.
int BarOf(int step, int stepsPerBar)
{
    // For 6, 12 and 24 the rounded inverse lies slightly above the true one, so a bar's first step
    // does not fall back into the bar before.
    const float inverse = 1.0f / static_cast<float>(stepsPerBar);
    return static_cast<int>(std::floor(static_cast<float>(step) * inverse)) + 1;
}

} // namespace

std::string FormatEighthGridLabel(int step, bool triplet)
{
    const int p = triplet ? 6 : 8;
    const int r = step % p;
    if (r == 0)
        return std::to_string(BarOf(step, p));
    // A triplet bar has 1.5 steps to a beat, so only its bars are labelled.
    if (r % 2 != 0 || triplet)
        return {};
    // Two steps make a beat: step 10 has r = 2 and reads "2.2".
    return std::to_string(BarOf(step, p)) + "." + std::to_string(r / 2 + 1);
}

std::string FormatSixteenthGridLabel(int step, bool triplet)
{
    const int p = triplet ? 12 : 16;
    const int s = triplet ? 3 : 4;
    const int r = step % p;
    std::string label = std::to_string(BarOf(step, p));
    if (r != 0) {
        // Step 22 of the straight grid has r = 6: beat 6 / 4 + 1 = 2 and u = 2, so "2.2.3".
        label += "." + std::to_string(r / s + 1);
        if (const int u = r % s; u != 0)
            label += "." + std::to_string(u + 1);
    }
    return label;
}

std::string FormatThirtySecondGridLabel(int step, bool triplet)
{
    const int p = triplet ? 24 : 32;
    const int s = p / 4;
    const int r = step % p;
    std::string label = std::to_string(BarOf(step, p));
    if (r != 0) {
        label += "." + std::to_string(r / s + 1);
        const int u = r % s;
        // An odd sub-step drops the text built so far, the bar included.
        if (u % 2 != 0)
            return {};
        if (u != 0)
            label += "." + std::to_string(u / 2 + 1);
    }
    return label;
}

std::string FormatGridLabel(int step, int stepsPerBar)
{
    switch (stepsPerBar) {
    case 6:
        return FormatEighthGridLabel(step, true);
    case 8:
        return FormatEighthGridLabel(step, false);
    case 12:
        return FormatSixteenthGridLabel(step, true);
    case 16:
        return FormatSixteenthGridLabel(step, false);
    case 24:
        return FormatThirtySecondGridLabel(step, true);
    case 32:
        return FormatThirtySecondGridLabel(step, false);
    default:
        return {};
    }
}

void ChooseGridLabelDetail(GridLabelDetail& detail, int stepsPerBar, int totalSteps, int width)
{
    // In double: a long timeline's label widths overflow an int.
    constexpr double kLabelWidth = 30.0;
    detail.mLevels = {true, false, false, false, false};
    if (stepsPerBar <= 0)
        return;
    const int p = stepsPerBar;
    const double bars = static_cast<double>(totalSteps / p);
    // Whole beats of the last, incomplete bar: 72 steps at 16 a bar are 4 bars and 2 beats, 18
    // labels or 540 pixels.
    const double partialBeats = std::floor(4.0f / static_cast<float>(p) * static_cast<float>(totalSteps % p));
    const double usable = static_cast<double>(static_cast<float>(width) * 0.7f);
    if ((partialBeats + 4.0 * bars) * kLabelWidth > usable)
        return;
    detail.mLevels[1] = true;
    if ((p == 6 || p == 8) && static_cast<double>(totalSteps) * kLabelWidth <= usable) {
        detail.mLevels[2] = true;
        return;
    }
    // The number of labelled steps: in the 24 and 32 grids every second step has none.
    int h = 0;
    if (p == 12 || p == 16)
        h = totalSteps;
    else if (p == 24 || p == 32)
        h = totalSteps / 2;
    if (static_cast<double>(h) * kLabelWidth > usable)
        return;
    detail.mLevels[3] = true;
    if (p == 24 || p == 32)
        detail.mLevels[4] = static_cast<double>(totalSteps) * kLabelWidth <= usable;
}

} // namespace Kestova::JuceKestovaLib
