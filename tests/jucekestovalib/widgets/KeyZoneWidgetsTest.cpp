// The widgets that show and edit a key zone: the key-range selector keyboard (layout, the mode a
// point selects, zone drags and their limits, the zone's rules, the root marker's two colours
// probed on a rendered image, the real-keyboard mode, refusals) and the range selector over a
// keyboard (handles, tolerance after a resize, crossing drags, split parameters, shading, refusals).

#include "jucekestovalib/src/widgets/instrument/KeyboardSelector.h"
#include "jucekestovalib/src/widgets/instrument/RangeSelector.h"

#include "support/TestSupport.h"
#include "support/gui/GuiTestSupport.h"
#include "tests/jucekestovalib/actions/ActionParamModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace key_zone_widgets_test {

using namespace Kestova::JuceKestovaLib;
using namespace Kestova::JuceKestovaLib::DeclarativeUI;
using ActionTest::Model;
using ActionTest::Xml;
using ZephGuiTest::MouseEventBuilder;

// Ids with the top bit set, as a slot's parameters have them (negative as 32-bit signed numbers).
constexpr std::uint32_t kFirst = 0x80000001u, kLast = 0x80000002u, kRoot = 0x80000003u, kLowFade = 0x80000004u,
                        kHighFade = 0x80000005u, kPressed = 0x80000100u;

float Note(int n) { return static_cast<float>(n) * 0.007874016f; }

class KeyZone : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mModel.Add(kFirst, {"First"});
        mModel.Add(kLast, {"Last", 0, 1.0f});
        mModel.Add(kRoot, {"Root"});
        mModel.Add(kLowFade, {"LowFade"});
        mModel.Add(kHighFade, {"HighFade"});
        for (std::uint32_t k = 0; k < 128; ++k)
            mModel.Add(kPressed + k, {"Key" + std::to_string(k)});
        mModel.Bind(mContext);
    }
    // roles: the titles bound, in order, among First, Last, Root, LowFade, HighFade, Key<first>.
    std::unique_ptr<KeyboardSelector> Make(const std::string& attributes, const std::vector<std::string>& roles,
                                           int width = 720, int height = 100)
    {
        std::string xml = "<keyboardselector " + attributes
                          + " white-inactive=\"FF202020\" white-active=\"FFE0E0E0\" black-inactive=\"FF000000\""
                            " black-active=\"FF00C0C0\">";
        for (const std::string& role : roles) {
            std::string param = role == "FirstNote"    ? "First"
                                : role == "LastNote"   ? "Last"
                                : role == "RootNote"   ? "Root"
                                : role == "LowFading"  ? "LowFade"
                                : role == "HighFading" ? "HighFade"
                                                       : "Key" + std::to_string(mFirstKey);
            xml += "<multiple_params param=\"" + param + "\" title=\"" + role + "\"/>";
        }
        xml += "</keyboardselector>";
        Xml doc(xml);
        auto selector = KeyboardSelector::Create(doc.Root(), "Zone", mContext);
        selector->setBounds(0, 0, width, height);
        for (const std::uint32_t id : {kFirst, kLast, kRoot, kLowFade, kHighFade})
            selector->UpdateViewFromModel(static_cast<std::int32_t>(id));
        return selector;
    }
    std::unique_ptr<KeyboardSelector> MakeZone(int low, int high, int firstKey = 36, int keys = 61)
    {
        mFirstKey = firstKey;
        mModel[kFirst].value = Note(low);
        mModel[kLast].value = Note(high);
        return Make("nb-keys=\"" + std::to_string(keys) + "\" first-key=\"" + std::to_string(firstKey) + "\"",
                    {"FirstNote", "LastNote"}, keys == 128 ? 1500 : 720);
    }
    int CentreOf(const KeyboardSelector& s, int note) { return s.GetKeyBounds()[static_cast<std::size_t>(note)].getCentreX(); }
    int NoteOf(std::uint32_t id) { return KeyboardSelector::NoteFromValue(mModel[id].value); }

    Model mModel;
    BuilderContext mContext;
    int mFirstKey = 36;
};

// 61 keys from C2 over 720 pixels: white keys a = 20 apart, edge to edge; black keys 14 wide
// (0.7 a) and half the height, centred 0.95 a, 2.05 a, 3.9 a ... from the left.
TEST_F(KeyZone, SelectorLaysKeysOut)
{
    auto s = MakeZone(50, 60);
    EXPECT_EQ(s->GetWhiteKeyCount(), 36);
    EXPECT_EQ(KeyboardSelector::CountWhiteKeys(36, 61), 36);
    EXPECT_EQ(KeyboardSelector::CountWhiteKeys(61, 5), 3);
    struct Key
    {
        int note;
        juce::Rectangle<int> bounds;
    };
    const Key keys[] = {
        {36, {0, 0, 19, 100}},  {38, {19, 0, 20, 100}}, {40, {39, 0, 20, 100}}, {96, {699, 0, 20, 100}},
        {37, {12, 0, 14, 50}},  {39, {34, 0, 14, 50}},  {42, {71, 0, 14, 50}},  {44, {93, 0, 14, 50}},
        {46, {115, 0, 14, 50}}, {49, {152, 0, 14, 50}},
    };
    for (const Key& k : keys)
        EXPECT_EQ(s->GetKeyBounds()[static_cast<std::size_t>(k.note)], k.bounds) << "note " << k.note;
    // Only x counts; where a black key overlaps a white one the black key wins.
    EXPECT_EQ(s->GetNoteAt(5), 36);
    EXPECT_EQ(s->GetNoteAt(20), 37);
    EXPECT_EQ(s->GetNoteAt(30), 38);
    EXPECT_EQ(s->GetNoteAt(719), 96);
    EXPECT_EQ(s->GetNoteAt(2000), 97) << "right of every key: the note above the last";
}

// In the zone 60..64 (t = 1) a press on 62 drags the whole zone, 61 the lower bound, 63 the upper
// one; outside or far from the ends, the nearer bound or the whole zone.
TEST_F(KeyZone, SelectorChoosesTheMode)
{
    auto s = MakeZone(60, 64);
    struct Case
    {
        int low;
        int high;
        int note;
        int mode;
    };
    const Case cases[] = {
        {60, 64, 62, KeyboardSelector::kModeZone}, {60, 64, 61, KeyboardSelector::kModeLow},
        {60, 64, 63, KeyboardSelector::kModeHigh}, {60, 64, 50, KeyboardSelector::kModeLow},
        {60, 64, 70, KeyboardSelector::kModeHigh}, {40, 80, 60, KeyboardSelector::kModeZone},
        {40, 80, 44, KeyboardSelector::kModeLow},  {40, 80, 77, KeyboardSelector::kModeHigh},
    };
    for (const Case& c : cases) {
        s->SetActiveZone(c.low, c.high);
        EXPECT_EQ(s->ChooseMode({CentreOf(*s, c.note), 80}), c.mode) << c.low << ".." << c.high << " at " << c.note;
    }
}

// A press on 55 in the zone 50..60 dragged to 70 in one event moves it to 65..75; on all 128 keys
// the zone 40..60 dragged from 50 to 127 stops at 107..127. The signal tells each new zone and
// (127, 0) at the release.
TEST_F(KeyZone, SelectorDragsTheWholeZone)
{
    auto s = MakeZone(50, 60);
    std::vector<std::pair<int, int>> zones;
    s->mActiveZoneDragged.connect([&](int low, int high) { zones.emplace_back(low, high); });
    MouseEventBuilder mouse(*s);
    mouse.Down(static_cast<float>(CentreOf(*s, 55)), 80);
    EXPECT_EQ(s->GetMode(), KeyboardSelector::kModeZone);
    mouse.Drag(static_cast<float>(CentreOf(*s, 70)), 80);
    mouse.Up(static_cast<float>(CentreOf(*s, 70)), 80);
    EXPECT_EQ(NoteOf(kFirst), 65);
    EXPECT_EQ(NoteOf(kLast), 75);
    EXPECT_EQ(s->GetLowNote(), 65);
    EXPECT_EQ(s->GetHighNote(), 75);
    ASSERT_FALSE(zones.empty());
    EXPECT_EQ(zones.back(), std::make_pair(127, 0));
    EXPECT_NE(std::find(zones.begin(), zones.end(), std::make_pair(65, 75)), zones.end());

    auto all = MakeZone(40, 60, 0, 128);
    MouseEventBuilder wide(*all);
    wide.Down(static_cast<float>(CentreOf(*all, 50)), 80);
    wide.Drag(static_cast<float>(CentreOf(*all, 127)), 80);
    wide.Up(static_cast<float>(CentreOf(*all, 127)), 80);
    EXPECT_EQ(NoteOf(kFirst), 107);
    EXPECT_EQ(NoteOf(kLast), 127);

    // A bound drag: the lower bound follows the pointer.
    auto bound = MakeZone(50, 60);
    MouseEventBuilder edge(*bound);
    edge.Down(static_cast<float>(CentreOf(*bound, 48)), 80);
    edge.Drag(static_cast<float>(CentreOf(*bound, 45)), 80);
    edge.Up(static_cast<float>(CentreOf(*bound, 45)), 80);
    EXPECT_EQ(NoteOf(kFirst), 45);
    EXPECT_EQ(NoteOf(kLast), 60);
}

// The zone's rules: a lower bound above the upper one pushes it up, an upper bound below the lower
// one pulls it down; a fade-in that would pass the fade-out's inner end is cut back to it.
TEST_F(KeyZone, SelectorKeepsTheZoneConsistent)
{
    mModel[kFirst].value = Note(50);
    mModel[kLast].value = Note(60);
    auto s = Make("nb-keys=\"61\" first-key=\"36\"", {"FirstNote", "LastNote", "LowFading", "HighFading"});
    EXPECT_FLOAT_EQ(s->GetFadeFraction(), 0.2f);
    mModel[kFirst].value = Note(70);
    mModel.Notify(kFirst);
    EXPECT_EQ(NoteOf(kLast), 70);
    EXPECT_EQ(s->GetHighNote(), 70);
    mModel[kLast].value = Note(40);
    mModel.Notify(kLast);
    EXPECT_EQ(NoteOf(kFirst), 40);
    EXPECT_EQ(s->GetLowNote(), 40);
    s->SetActiveZone(50, 60);
    mModel[kHighFade].value = Note(4);
    mModel.Notify(kHighFade);
    EXPECT_EQ(s->GetHighFadeNote(), 56);
    mModel[kLowFade].value = Note(8); // 58 would pass 56
    mModel.Notify(kLowFade);
    EXPECT_EQ(s->GetLowFadeNote(), 56);
    EXPECT_EQ(NoteOf(kLowFade), 6);
    // SetActiveZone(-1, -1) with unbound bounds: the empty zone.
    auto unbound = Make("nb-keys=\"61\" first-key=\"36\"", {"RootNote"});
    unbound->SetActiveZone(-1, -1);
    EXPECT_EQ(unbound->GetLowNote(), 127);
    EXPECT_EQ(unbound->GetHighNote(), 0);
}

// The root marker takes the colour of the part of the keyboard under it: over a key outside the
// zone the inactive root colour, inside the active one; keys in the zone are drawn active.
TEST_F(KeyZone, SelectorPaintsZoneAndRootMarker)
{
    mModel[kFirst].value = Note(61);
    mModel[kLast].value = Note(72);
    const std::string colours = "nb-keys=\"61\" first-key=\"36\" root-active=\"FFFF0000\" root-inactive=\"FF0000FF\"";
    struct Case
    {
        int root;
        juce::Colour marker;
    };
    for (const Case& c : {Case{60, juce::Colour(0xFF0000FFu)}, Case{64, juce::Colour(0xFFFF0000u)}}) {
        mModel[kRoot].value = Note(c.root) + 0.001f;
        auto s = Make(colours, {"FirstNote", "LastNote", "RootNote"});
        const juce::Rectangle<int> marker = s->GetRootMarker();
        ASSERT_FALSE(marker.isEmpty());
        const juce::Image image = ZephGuiTest::Snapshot(*s);
        const juce::Point<int> centre = marker.getCentre();
        EXPECT_TRUE(ZephGuiTest::ProbePixels(image,
                                             {{"root marker", centre.x, centre.y, c.marker},
                                              {"E4 in the zone", CentreOf(*s, 64) + 5, 95, juce::Colour(0xFFE0E0E0u)},
                                              {"B3 outside", CentreOf(*s, 59), 95, juce::Colour(0xFF202020u)},
                                              {"C#4 in the zone", CentreOf(*s, 61), 20, juce::Colour(0xFF00C0C0u)}},
                                             "key-zone-root"))
            << "root " << c.root;
    }
}

// Real keyboard: a drag across three keys leaves only the last pressed; the release puts it out.
TEST_F(KeyZone, SelectorPlaysAsARealKeyboard)
{
    mFirstKey = 36;
    auto s = Make("nb-keys=\"61\" first-key=\"36\" is-real-kbd=\"1\"", {"NotePressed"});
    MouseEventBuilder mouse(*s);
    mouse.Down(static_cast<float>(CentreOf(*s, 60)), 80);
    mouse.Drag(static_cast<float>(CentreOf(*s, 62)), 80);
    mouse.Drag(static_cast<float>(CentreOf(*s, 64)), 80);
    // Key k of the keyboard is the pressed parameter Key36 + k.
    EXPECT_EQ(mModel[kPressed + 60].value, 0.0f);
    EXPECT_EQ(mModel[kPressed + 62].value, 0.0f);
    EXPECT_EQ(mModel[kPressed + 64].value, 1.0f);
    EXPECT_GE(mModel[kPressed + 60].writes, 2);
    EXPECT_TRUE(s->IsPressed(64));
    mouse.Up(static_cast<float>(CentreOf(*s, 64)), 80);
    EXPECT_EQ(mModel[kPressed + 64].value, 0.0f);
    EXPECT_FALSE(s->IsPressed(64));
}

TEST_F(KeyZone, SelectorRefusals)
{
    struct Case
    {
        const char* name;
        std::string attributes;
        std::vector<std::string> roles;
        const char* text;
    };
    const Case cases[] = {
        {"61 keys from C2", "nb-keys=\"61\" first-key=\"36\"", {"FirstNote", "LastNote"}, nullptr},
        {"first key black", "nb-keys=\"61\" first-key=\"37\"", {}, "Zone: first key must be white"},
        {"last key black", "nb-keys=\"62\" first-key=\"36\"", {}, "Zone: last key must be white"},
        {"past 127", "nb-keys=\"10\" first-key=\"120\"", {}, "Zone: keys must be in [0,127]"},
        {"too many keys", "nb-keys=\"129\"", {}, "too big"},
        {"no key count", "first-key=\"36\"", {}, "Attribute (nb-keys) required not defined"},
        {"one fade", "nb-keys=\"61\" first-key=\"36\"", {"FirstNote", "LastNote", "LowFading"},
         "You need to provide both 2 fading parameters or none"},
        {"one bound", "nb-keys=\"61\" first-key=\"36\"", {"FirstNote"},
         "KeyboardSelector require both FirstNote and LastNote parameters, or none of them."},
        {"pressed not last", "nb-keys=\"61\" first-key=\"36\"", {"NotePressed", "FirstNote", "LastNote"},
         "NotePressed must be the last parameter."},
        {"real keyboard without keys", "nb-keys=\"61\" first-key=\"36\" is-real-kbd=\"1\"", {"FirstNote", "LastNote"},
         "Can't be real kbd if no note linked"},
    };
    for (const Case& c : cases) {
        std::string error = "none";
        try {
            Make(c.attributes, c.roles);
        } catch (const std::exception& e) {
            error = e.what();
        }
        if (c.text == nullptr)
            EXPECT_EQ(error, "none") << c.name;
        else
            EXPECT_NE(error.find(c.text), std::string::npos) << c.name << ": " << error;
    }
}

// ---- Range selector -----------------------------------------------------------------------------

class RangeOver : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mModel.Add(1, {"Start", 0, 0.25f});
        mModel.Add(2, {"Stop", 0, 0.75f});
        mModel.Add(3, {"SplitStop", 0, 0.0f});
        mModel.Add(4, {"SplitStart", 0, 0.0f});
        mModel.Bind(mContext);
    }
    // A 201-pixel child: p(v) = 200 v.
    std::unique_ptr<RangeSelector> Make(const std::string& extra = "", bool withChild = true)
    {
        Xml doc("<rangeselector param-id-start=\"Start\" param-id-stop=\"Stop\" selector-color=\"FFFF0000\" " + extra + "/>");
        auto range = RangeSelector::Create(doc.Root(), "Range", mContext);
        range->setBounds(0, 0, 201, 60);
        if (withChild) {
            auto child = std::make_unique<SmartComponent>("Range_Child");
            child->SetBackgroundColour(juce::Colours::white);
            child->setBounds(0, 0, 201, 60);
            range->addAndMakeVisible(child.get());
            range->AddSmartChild(std::move(child));
        }
        range->UpdateAfterChildrenLoading();
        range->InitAfterAllGUILoaded();
        return range;
    }
    Model mModel;
    BuilderContext mContext;
};

TEST_F(RangeOver, HandlesDragWithoutCrossing)
{
    auto range = Make();
    EXPECT_FLOAT_EQ(range->GetTolerance(), 10.0f);
    EXPECT_FLOAT_EQ(range->PositionOf(0.25f), 50.0f);
    juce::Component& child = *range->getChildComponent(0);
    // Presses on the keyboard child reach the selector as its mouse listener: the same event.
    juce::Point<float> down;
    const auto deliver = [&](int kind, float x, float y) {
        if (kind == 0)
            down = {x, y};
        const juce::MouseEvent e = ZephGuiTest::MouseEventOn(child, {x, y}, down);
        if (kind == 0)
            range->mouseDown(e);
        else if (kind == 1)
            range->mouseDrag(e);
        else
            range->mouseUp(e);
    };
    deliver(0, 55, 11);
    EXPECT_FALSE(range->IsDragging()) << "11 pixels below the top edge";
    deliver(2, 55, 11);
    deliver(0, 55, 5);
    EXPECT_TRUE(range->IsDragging());
    EXPECT_EQ(range->GetDraggedId(), 1u);
    deliver(1, 100, 5);
    EXPECT_FLOAT_EQ(mModel[1].value, 0.5f);
    deliver(1, 160, 5); // past stop: the stop handle moves on
    EXPECT_FLOAT_EQ(mModel[1].value, 0.5f);
    EXPECT_FLOAT_EQ(mModel[2].value, 0.8f);
    deliver(1, 400, 5);
    EXPECT_FLOAT_EQ(mModel[2].value, 1.0f);
    deliver(2, 400, 5);
    EXPECT_FALSE(range->IsDragging());
    // A press on the selector itself takes a handle as well.
    MouseEventBuilder own(*range);
    own.Down(200, 3);
    EXPECT_TRUE(range->IsDragging());
    EXPECT_EQ(range->GetDraggedId(), 2u);
    own.Up(200, 3);

    // Twice the width after loading: twice the grab tolerance.
    range->setSize(402, 60);
    EXPECT_FLOAT_EQ(range->GetTolerance(), 20.0f);
}

TEST_F(RangeOver, SplitParametersMoveTheHandlesAndTheOutsideIsShaded)
{
    auto range = Make("split-param-stop=\"SplitStop\" split-param-start=\"SplitStart\"");
    mModel[4].value = 0.1f;
    const int writes = mModel[1].writes;
    mModel.Notify(4);
    EXPECT_FLOAT_EQ(mModel[1].value, 0.1f);
    EXPECT_EQ(mModel[1].writes, writes + 1);
    mModel[3].value = 0.9f;
    mModel.Notify(3);
    EXPECT_FLOAT_EQ(mModel[2].value, 0.9f);
    const juce::Image image = ZephGuiTest::Snapshot(*range);
    EXPECT_TRUE(ZephGuiTest::ProbePixels(image,
                                         {{"left of start: shaded", 10, 40, juce::Colour(0xFFAAAAAAu), 3},
                                          {"inside", 100, 40, juce::Colours::white},
                                          {"right of stop: shaded", 195, 40, juce::Colour(0xFFAAAAAAu), 3},
                                          {"start line", 20, 40, juce::Colour(0xFFFF0000u), 3},
                                          {"stop triangle", 180, 2, juce::Colour(0xFFFF0000u), 3}},
                                         "range-selector"));
}

TEST_F(RangeOver, Refusals)
{
    struct Case
    {
        const char* name;
        float start;
        float stop;
        std::string xml;
        bool child;
        const char* text;
    };
    const Case cases[] = {
        {"stop below start", 0.5f, 0.25f, "", true, "Value param 2 is lower than value param 1"},
        {"not normalised", 0.5f, 1.5f, "", true, "Param Value should be normalized 1.500000"},
        {"no keyboard child", 0.25f, 0.75f, "", false, "Midi Zone should have a keyboard child name Range_Child"},
    };
    for (const Case& c : cases) {
        mModel[1].value = c.start;
        mModel[2].value = c.stop;
        std::string error = "none";
        try {
            Make(c.xml, c.child);
        } catch (const std::exception& e) {
            error = e.what();
        }
        EXPECT_NE(error.find(c.text), std::string::npos) << c.name << ": " << error;
    }
    for (const char* xml : {R"(<rangeselector param-id-stop="Stop"/>)", R"(<rangeselector param-id-start="Start"/>)"}) {
        Xml doc(xml);
        std::string error = "none";
        try {
            RangeSelector::Create(doc.Root(), "Range", mContext);
        } catch (const std::exception& e) {
            error = e.what();
        }
        EXPECT_NE(error.find("required not defined"), std::string::npos) << xml << ": " << error;
    }
}

} // namespace key_zone_widgets_test
