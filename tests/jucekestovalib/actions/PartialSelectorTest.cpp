// The partial selector: a row of items whose looks follow the active, selected, muted and soloed
// parameters, which the list's selection writes; every status goes out to the copy icons.
#include "jucekestovalib/src/widgets/instrument/PartialSelector.h"
#include "support/gui/GuiTestSupport.h"
#include "tests/jucekestovalib/actions/ActionParamModel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace ActionTest;
namespace DeclarativeUI = Kestova::JuceKestovaLib::DeclarativeUI;
using Kestova::JuceKestovaLib::PartialSelector;
using Kestova::JuceKestovaLib::PartialSelectorAttributes;

// Four different colours, so the background of an item alone tells which look it was given.
const juce::Colour kNormal(0xFF101010u);
const juce::Colour kHover(0xFF202020u);
const juce::Colour kSelected(0xFF303030u);
const juce::Colour kActive(0xFF404040u);

// N = 4 partials "P_Item_1".."P_Item_4": active parameter 1 (five items, none first), selected
// flags 11..14, muted 21..24 and soloed 31..34 (the last two blocks only when asked).
struct PartialRow
{
    // The selector keeps a pointer to this model, so the model is declared first and outlives it.
    Model model;
    std::unique_ptr<PartialSelector> selector;
    std::vector<std::pair<int, int>> statuses;

    // The block count sets the length of the parameter list: 1 gives the active parameter and four
    // selected flags, 3 adds the muted and soloed flags for thirteen in all.
    explicit PartialRow(int blocks = 3, PartialSelectorAttributes attributes = Colours())
    {
        // The order of the ids matters, as the selector gets them as one flat list: active first,
        // then one block of four per flag. Five items put 0.25 on item 1, which is partial 0
        // because item 0 is none.
        std::vector<std::uint32_t> ids{model.Add(1, {"Active", 5, 0.25f})};
        for (std::uint32_t k = 1; k <= 4; ++k)
            ids.push_back(model.Add(10 + k, {"Selected" + std::to_string(k), 2}));
        for (int block = 2; block <= blocks; ++block)
            for (std::uint32_t k = 1; k <= 4; ++k)
                ids.push_back(model.Add(10 * static_cast<std::uint32_t>(block) + k, {"Flag", 2}));
        attributes.mCount = 4;
        selector = std::make_unique<PartialSelector>("P", &model, ids, attributes);
        selector->setBounds(0, 0, 400, 20);
        for (int n = 1; n <= 4; ++n) {
            // The item names count from 1 while the selector's indices count from 0, so P_Item_1
            // is partial 0.
            auto item = std::make_unique<DeclarativeUI::SmartComponent>("P_Item_" + std::to_string(n));
            item->setBounds((n - 1) * 100, 0, 100, 20);
            item->setVisible(true);
            selector->AddSmartChild(std::move(item));
        }
        // The items must already be children at this point. The signal is connected before the
        // final initialisation, so statuses sent during it are recorded too.
        selector->UpdateAfterChildrenLoading();
        DeclarativeUI::SignalSlotEntry entry;
        EXPECT_TRUE(selector->GetSignal("PartialSelect_ItemStatus", entry));
        // The type has to match the stored signal pointer exactly, otherwise the cast throws.
        boost::any_cast<DeclarativeUI::Signal<void(int, int)>*>(entry.mHolder)->connect([this](int item, int status) {
            statuses.emplace_back(item, status);
        });
        selector->InitAfterAllGUILoaded();
    }
    static PartialSelectorAttributes Colours()
    {
        PartialSelectorAttributes a;
        a.mDefaultColour = kNormal;
        a.mHoverColour = kHover;
        a.mSelectedColour = kSelected;
        a.mActiveColour = kActive;
        return a;
    }
    void Write(std::uint32_t id, float value)
    {
        model[id].value = value;
        model.Notify(id);
    }
    juce::Colour Look(int item) { return selector->GetItem(item)->GetBackgroundColour(); }
};

TEST(PartialSelector, TheActiveParameterPicksTheActiveLook)
{
    PartialRow row;
    EXPECT_EQ(row.selector->GetItemStatus(0), PartialSelector::kActive) << "item 1 of none + 4: partial 0";
    EXPECT_EQ(row.Look(0), kActive);
    EXPECT_EQ(row.Look(1), kNormal);
    // Drops what was recorded up to here, so the search below can only find a status sent by the
    // write.
    row.statuses.clear();
    // 0.75 of four steps is item 3, and item 3 is partial 2.
    row.Write(1, 0.75f); // partial 2
    EXPECT_EQ(row.selector->GetItemStatus(2), PartialSelector::kActive);
    EXPECT_EQ(row.selector->GetItemStatus(0), PartialSelector::kSelected)
        << "the old one lets go of the active look and keeps its selection";
    EXPECT_EQ(row.Look(0), kSelected);
    const std::pair<int, int> sent{2, PartialSelector::kActive};
    // The pair is searched for instead of compared by position, since other statuses may be sent
    // around it.
    EXPECT_NE(std::find(row.statuses.begin(), row.statuses.end(), sent), row.statuses.end()) << "the icons hear it";
}

TEST(PartialSelector, SetLastActiveWritesTheActivePartialAndTheSelection)
{
    PartialRow row;
    row.selector->ClearActive();
    // The qualified calls run the list's own version, which builds a selection of partials 0 and
    // 2. The selector's version, called last, then writes that selection and the active partial to
    // the parameters.
    row.selector->SCList::SetLastActive(0, false);
    row.selector->SCList::SetLastActive(2, false);
    row.selector->SetLastActive(2);
    // Partial 2 is item 3 of 0 to 4, hence three quarters. Flags 11 and 13 belong to partials 0
    // and 2.
    EXPECT_FLOAT_EQ(row.model[1].value, 3.0f / 4.0f);
    EXPECT_FLOAT_EQ(row.model[11].value, 1.0f);
    EXPECT_FLOAT_EQ(row.model[12].value, 0.0f);
    EXPECT_FLOAT_EQ(row.model[13].value, 1.0f);
    EXPECT_FLOAT_EQ(row.model[14].value, 0.0f);
    EXPECT_EQ(row.selector->GetItemStatus(0), PartialSelector::kSelected);
    EXPECT_EQ(row.Look(0), kSelected);
    // Valid indices run from 0 to 3, so 4 must leave the active parameter as it was.
    row.selector->SetLastActive(4); // past N: ignored
    EXPECT_FLOAT_EQ(row.model[1].value, 3.0f / 4.0f);
}

TEST(PartialSelector, AClickOnAnItemMakesItsPartialActiveThroughTheListsSignal)
{
    PartialRow row;
    // The selector is sender and receiver at once: the list's signal is wired to its own slot, and
    // through it a click ends up in the parameters.
    DeclarativeUI::SignalConnector(row.selector.get(), row.selector.get())
        .Connect("SCList_LastActive", "PartialSelect_LastActive");
    ZephGuiTest::MouseEventBuilder(*row.selector->GetItem(3)).Click(5, 5);
    EXPECT_FLOAT_EQ(row.model[1].value, 1.0f) << "partial 3 is item 4";
    EXPECT_FLOAT_EQ(row.model[14].value, 1.0f);
    EXPECT_EQ(row.selector->GetItemStatus(3), PartialSelector::kActive);
}

TEST(PartialSelector, MuteAndSoloGiveTheDisabledLook)
{
    // Disabled looks show as the default colour in colour mode: tell them by the image.
    PartialSelectorAttributes images;
    images.mImageMode = true;
    images.mImagePath = "img";
    images.mDefaultImage = "_off";
    images.mSelectedImage = "_sel";
    images.mDisabledImage = "_dis";
    images.mActiveImage = "_on";
    // Image names are the path, the item number counted from 1, and the suffix of the look, so
    // partial 1 when disabled is img/2_dis.png.
    const auto image = [](PartialRow& row, int item) { return row.selector->GetItemImage(item); };
    {
        PartialRow row(3, images);
        // The id is ten times the block plus the item number: 22 is the muted flag of partial 1,
        // and 33 below is the soloed flag of partial 2.
        row.Write(22, 1.0f); // partial 1 muted
        EXPECT_EQ(image(row, 1), "img/2_dis.png");
        row.Write(33, 1.0f); // partial 2 soloed: every other unsoloed one is silenced, muted or not
        EXPECT_TRUE(row.selector->IsSoloActive());
        EXPECT_EQ(image(row, 2), "img/3_off.png") << "the soloed one plays";
        EXPECT_EQ(image(row, 3), "img/4_dis.png");
        // Partial 0 is not soloed either, but being active ranks above being silenced.
        EXPECT_EQ(image(row, 0), "img/1_on.png") << "the active look wins";
        row.Write(33, 0.0f); // no solo: the mute rule again
        EXPECT_FALSE(row.selector->IsSoloActive());
        // Partial 3 was silenced only by the solo and recovers, while partial 1 stays disabled
        // because its mute flag is still set.
        EXPECT_EQ(image(row, 3), "img/4_off.png");
        EXPECT_EQ(image(row, 1), "img/2_dis.png");
        row.Write(33, 0.5f); // only exactly 1 counts as a solo
        EXPECT_FALSE(row.selector->IsSoloActive());
    }
    {
        // With N = 4 and five parameters (no mute or solo block), no item is ever disabled.
        PartialRow row(1, images);
        for (int i = 0; i < 4; ++i)
            EXPECT_NE(image(row, i), "img/" + std::to_string(i + 1) + "_dis.png") << i;
    }
}

TEST(PartialSelector, BlinkShowsDisabledAndActiveImagesThenTheStatus)
{
    PartialSelectorAttributes images;
    images.mImageMode = true;
    images.mImagePath = "img";
    images.mDefaultImage = "_off";
    // The selected and default suffixes are the same, so the image after the blink does not depend
    // on whether the item is selected.
    images.mSelectedImage = "_off";
    images.mDisabledImage = "_dis";
    images.mActiveImage = "_on";
    PartialRow row(1, images);
    row.selector->Blink(3);
    ASSERT_TRUE(row.selector->isTimerRunning());
    std::vector<std::string> shown;
    // The ticks are driven by hand, so the test needs no waiting. Four of them alternate between
    // disabled and active; the fifth puts back the image of the item's status and stops the timer.
    for (int tick = 0; tick < 5; ++tick) {
        row.selector->timerCallback();
        shown.push_back(row.selector->GetItemImage(3));
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"img/4_dis.png", "img/4_on.png", "img/4_dis.png", "img/4_on.png",
                                               "img/4_off.png"}));
    EXPECT_FALSE(row.selector->isTimerRunning());
}

TEST(PartialSelector, ImageModeWithoutADefaultSuffixIsRefused)
{
    Model model;
    BuilderContext context;
    model.Add(1, {"Active", 5});
    model.Bind(context);
    // The image path is given without a default suffix, while the parameter exists and has items,
    // so the refusal concerns the missing suffix.
    Xml doc(R"(<partialselector param="Active" partial-img-path="img"/>)");
    try {
        PartialSelector::Create(doc.Root(), "P", context);
        ADD_FAILURE() << "no default image suffix";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("Partial Editor - Missing default image suffix"), std::string::npos);
    }
}

} // namespace
