// The playlist views' base: items grouped under headers, the click, Shift-click and Ctrl-click
// selection, the presets a selection offers and the filter that shows one group alone.

#include "jucekestovalib/src/PresetBrowserViews/PlaylistViewBase.h"
#include "support/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace Kestova::JuceKestovaLib;

class SongsView : public PlaylistViewBase
{
public:
    // `headers`: which of the items are headers.
    explicit SongsView(const std::vector<bool>& headers) : PlaylistViewBase("Songs")
    {
        setSize(200, 2000);
        for (std::size_t i = 0; i < headers.size(); ++i)
            AddItem(std::make_unique<Button>("Item " + std::to_string(i), false), headers[i]);
    }
    std::string GetDragDescription() override { return kPlaylistDrag; }
    std::vector<PresetData> GetDraggedPresets() override { return {}; }
    bool isInterestedInDragSource(const SourceDetails&) override { return false; }
    void itemDropped(const SourceDetails&) override {}
};

void ClickItem(SongsView& view, int index, juce::ModifierKeys modifiers = {})
{
    Button& item = *view.GetItem(index);
    item.SetForcedHighlight(true);
    ZephGuiTest::MouseEventBuilder(item).Modifiers(modifiers).Click(4, 4);
    item.SetForcedHighlight(false);
}

TEST(PlaylistViewBase, HeadersGroupTheItemsAndShiftOverAllOffersEveryPreset)
{
    SongsView view({true, false, false, true, false});
    EXPECT_EQ(view.GetGroupSizes(), (std::vector<std::int64_t>{2, 1}));
    ClickItem(view, 0);
    ClickItem(view, 4, juce::ModifierKeys::shiftModifier);
    EXPECT_EQ(view.GetSelection(), (std::set<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(view.GetDraggedPresetCount(), 3) << "the headers are no presets";
}

TEST(PlaylistViewBase, ClicksSelectAsTheModifiersSay)
{
    struct Step
    {
        int item;
        int modifiers;
        std::set<int> selection;
    };
    const int shift = juce::ModifierKeys::shiftModifier, ctrl = juce::ModifierKeys::ctrlModifier;
    const std::vector<Step> steps = {
        {1, 0, {1}},              // a plain click selects one
        {4, shift, {1, 2, 3, 4}}, // Shift: from the anchor
        {2, 0, {2}},
        {4, ctrl, {2, 4}},        // Ctrl adds
        {2, ctrl, {4}},           // and removes (leaving no anchor)
        {1, shift, {1}},          // Shift without an anchor is a plain click
        {0, 0, {0}},
        {1, ctrl, {0, 1}},
        {3, shift | ctrl, {0, 1, 2, 3}}, // Shift with Ctrl keeps what was selected
    };
    SongsView view({true, false, false, true, false});
    for (const Step& step : steps) {
        ClickItem(view, step.item, juce::ModifierKeys(step.modifiers));
        EXPECT_EQ(view.GetSelection(), step.selection) << "item " << step.item << " modifiers " << step.modifiers;
    }
}

TEST(PlaylistViewBase, AFilterShowsOneGroupAlone)
{
    SongsView view({true, false, true, false, false, true, false});
    view.SetFilterIndex(1);
    const std::vector<bool> shown = {false, false, false, true, true, false, false};
    for (int i = 0; i < view.GetItemCount(); ++i)
        EXPECT_EQ(view.GetItem(i)->isVisible(), shown[static_cast<std::size_t>(i)]) << i;
}

} // namespace
