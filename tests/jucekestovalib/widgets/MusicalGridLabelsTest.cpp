// The labels of a musical grid: the text of each step for every resolution, and which label
// levels fit a ruler's width.

#include "jucekestovalib/src/widgets/instrument/MusicalGridLabels.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace Kestova::JuceKestovaLib;

// A label counts bar, beat and subdivision from 1 and drops trailing ones. Step 42 at 32 steps per
// bar is bar 2 with 10 steps left; at 8 steps per beat that is beat 2 with 2 left, the second
// sixteenth: "2.2.2".
TEST(MusicalGridLabels, StepLabelsByResolution)
{
    struct Case
    {
        int stepsPerBar;
        int step;
        const char* label;
    };
    // The empty texts are results too: eighths between beats, odd thirty-seconds, and even step 0
    // at 4 steps per bar.
    const Case cases[] = {
        {8, 0, "1"},       {8, 1, ""},        {8, 2, "1.2"},     {8, 4, "1.3"},     {8, 6, "1.4"},
        {8, 8, "2"},       {6, 0, "1"},       {6, 2, ""},        {6, 3, ""},        {6, 6, "2"},
        {16, 1, "1.1.2"},  {16, 4, "1.2"},    {16, 5, "1.2.2"},  {16, 15, "1.4.4"}, {16, 16, "2"},
        {12, 1, "1.1.2"},  {12, 3, "1.2"},    {12, 11, "1.4.3"}, {12, 24, "3"},     {32, 1, ""},
        {32, 3, ""},       {32, 2, "1.1.2"},  {32, 4, "1.1.3"},  {32, 6, "1.1.4"},  {32, 8, "1.2"},
        {32, 42, "2.2.2"}, {24, 2, "1.1.2"},  {24, 6, "1.2"},    {24, 24, "2"},     {4, 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatGridLabel(c.step, c.stepsPerBar), c.label) << c.step << " of " << c.stepsPerBar;
}

TEST(MusicalGridLabels, LevelsThatFitTheWidth)
{
    struct Case
    {
        const char* name;
        int stepsPerBar;
        int steps;
        int width;
        // From index 0: bars, beats, eighths, sixteenths, thirty-seconds. In these rows the
        // eighths level is on just for the 8-step grid.
        std::array<bool, 5> levels;
    };
    // The space between labels decides. A thirty-second has 1400 / 32 = 43.75 pixels and is
    // labelled; at 700 pixels it has 21.9 and is not, while sixteenths there still have 43.75.
    const Case cases[] = {
        {"four bars of sixteenths in 1000 pixels: beats", 16, 64, 1000, {true, true, false, false, false}},
        {"two bars of eighths in 1000 pixels: eighths", 8, 16, 1000, {true, true, true, false, false}},
        {"one bar of sixteenths in 1000 pixels: every step", 16, 16, 1000, {true, true, false, true, false}},
        {"sixteen bars in 400 pixels: bars only", 16, 256, 400, {true, false, false, false, false}},
        {"a bar of thirty-seconds in 1400 pixels", 32, 32, 1400, {true, true, false, true, true}},
        {"a bar of thirty-seconds in 700 pixels", 32, 32, 700, {true, true, false, true, false}},
        {"a bar and a half of triplet sixteenths", 12, 18, 1000, {true, true, false, true, false}},
    };
    for (const Case& c : cases) {
        GridLabelDetail detail;
        ChooseGridLabelDetail(detail, c.stepsPerBar, c.steps, c.width);
        EXPECT_EQ(detail.mLevels, c.levels) << c.name;
    }
}

} // namespace
