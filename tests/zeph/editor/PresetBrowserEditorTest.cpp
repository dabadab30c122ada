// The preset browser in the product's editor, on the product controller initialised on the built
// bundle, over a copy of the bundle's factory bank: the header's PRESETS button opens it over the
// page with one row per preset; a click on a row loads that preset (the rendered note changes); the
// name column's sort button reverses the order; "pad" typed into the search filters the rows once
// the search delay has run out; the star marks the preset a favourite in its file and the
// database.

#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"
#include "zeph/editor/EditorTestHelpers.h"
#include "support/MessageThreadCall.h"
#include "jucekestovalib/src/Preset/PresetData.h"
#include "jucekestovalib/src/PresetBrowserViews/ActiveFilterList.h"
#include "jucekestovalib/src/PresetBrowserViews/DropPresetComponent.h"
#include "jucekestovalib/src/PresetBrowserViews/EditableButton.h"
#include "jucekestovalib/src/PresetBrowserViews/PresetBrowser.h"
#include "jucekestovalib/src/PresetBrowserViews/SearchResultDialog.h"
#include "jucekestovalib/src/PresetBrowserViews/SmartFilledComponent.h"
#include "jucekestovalib/src/PresetBrowserViews/SmartSearchBar.h"
#include "jucekestovalib/src/widgets/Button.h"
#include "jucekestovalib/src/widgets/ZoomableComponent.h"
#include "support/SoundAnalysis.h"
#include "support/TestSupport.h"
#include "support/gui/GuiTestSupport.h"
#include "support/vst3/BundleController.h"
#include "zeph/editor/FactoryBankRoot.h"
#include "support/vst3/HostObjects.h"
#include "wrapperlib/src/GUI/JucedViewComp.h"
#include "wrapperlib/src/VST3/JuceMessageThread.h"
#include "jucekestovalib/src/PresetBrowser/Playlists/PluginBrowserController.h"

#include <boost/any.hpp>
#include <gtest/gtest.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace Kestova::JuceKestovaLib;
using ZephTest::BundleController;
using ZephTest::EchoingHandler;
namespace fs = std::filesystem;

using ZephTest::OnMessageThread;

// The search delay on the test's clock: started and stopped as the bar asks, run out by the test.
struct ManualDelay : ISearchDelay
{
    explicit ManualDelay(std::function<void()> expired) : mExpired(std::move(expired)) { Live().push_back(this); }
    ~ManualDelay() override { Live().erase(std::remove(Live().begin(), Live().end(), this), Live().end()); }
    void Start(int milliseconds) override
    {
        mRunning = true;
        mMilliseconds = milliseconds;
    }
    void Stop() override { mRunning = false; }
    bool IsRunning() const override { return mRunning; }
    void RunOut()
    {
        mRunning = false;
        mExpired();
    }
    // The delay of the bar the user types into (the editor has more than one search bar).
    static ManualDelay* Running()
    {
        for (ManualDelay* delay : Live())
            if (delay->IsRunning())
                return delay;
        return nullptr;
    }
    static std::vector<ManualDelay*>& Live()
    {
        static std::vector<ManualDelay*> live;
        return live;
    }
    std::function<void()> mExpired;
    bool mRunning = false;
    int mMilliseconds = 0;
};

// Counts what one signal of a component sends (no value, an int, or a text and an int).
struct SignalSink : DeclarativeUI::Slots
{
    SignalSink()
    {
        RegisterSlot<void()>("Void", [this] { ++count; });
        RegisterSlot<void(int)>("Int", [this](int value) { ints.push_back(value); });
        RegisterSlot<void(const std::string&, int)>("TextInt", [this](const std::string& text, int value) {
            texts.push_back(text);
            ints.push_back(value);
        });
    }
    bool Listen(DeclarativeUI::Signals& source, const std::string& signal, const std::string& slot)
    {
        return DeclarativeUI::SignalConnector(&source, this).Connect(signal, slot);
    }
    int count = 0;
    std::vector<int> ints;
    std::vector<std::string> texts;
};

bool InvokeVoidSlot(DeclarativeUI::Slots& owner, const std::string& name)
{
    DeclarativeUI::SignalSlotEntry entry;
    if (!owner.GetSlot(name, entry))
        return false;
    boost::any_cast<std::function<void()>>(entry.mHolder)();
    return true;
}

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

class PresetBrowserEditor : public ::testing::Test
{
protected:
    static constexpr double kRate = 48000.0;
    static constexpr int32 kBlock = 512;

    void SetUp() override
    {
        SmartSearchBar::SetDelayFactory([](std::function<void()> expired) {
            return std::make_unique<ManualDelay>(std::move(expired));
        });
        // The factory bank as the bundle ships it, in a preset root of the test's own (only the
        // instrument's folder: the bundle's folder also holds the database its own start made).
        ZephTest::CopyFactoryBank(root.Path());
        PrepareBank(root.Path() / "Zeph V");
        controller = new BundleController();
        ASSERT_EQ(controller->initialize(&host), kResultOk);
        OnMessageThread([&] {
            controller->setComponentHandler(&handler);
            browser = ZephTest::OpenBrowserOver(*controller, root.Path());
        });
        ASSERT_NE(browser, nullptr);
        ProcessSetup setup{kRealtime, kSample32, kBlock, kRate};
        ASSERT_EQ(controller->setupProcessing(setup), kResultOk);
        ASSERT_EQ(controller->setActive(true), kResultOk);
        ASSERT_EQ(controller->setProcessing(true), kResultOk);
        view = controller->createView("editor");
        ASSERT_NE(view, nullptr);
        OnMessageThread([&] {
            auto* top = controller->GetViewComp();
            ASSERT_NE(top, nullptr);
            screen = top;
            content = dynamic_cast<DeclarativeUI::SmartComponent*>(top->GetContent());
            view_ = dynamic_cast<PresetBrowser*>(Find("Preset Browser"));
        });
        ASSERT_NE(view_, nullptr) << "the editor has the preset browser";
        list = view_->GetResultList();
        ASSERT_NE(list, nullptr);
    }
    void TearDown() override
    {
        if (view != nullptr)
            view->release();
        controller->setProcessing(false);
        controller->setActive(false);
        OnMessageThread([&] { controller->setComponentHandler(nullptr); });
        controller->terminate();
        controller->release();
        SmartSearchBar::SetDelayFactory({});
    }

    // Changes the copied presets before the browser reads them.
    virtual void PrepareBank(const fs::path&) {}

    DeclarativeUI::SmartComponent* Find(const std::string& name)
    {
        return content != nullptr ? content->GetChild(name, true) : nullptr;
    }

    // Opens the browser with a click on the header's PRESETS button.
    void OpenBrowser()
    {
        OnMessageThread([&] {
            auto* button = Find("Presets Tab");
            ASSERT_NE(button, nullptr);
            ZephGuiTest::MouseEventBuilder(*button).Click(20, 10);
        });
        ASSERT_TRUE(view_->isVisible()) << "the PRESETS button opens the browser";
    }

    std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        OnMessageThread([&] {
            for (int row = 0; row < list->GetNumRows(); ++row)
                names.push_back(list->GetCellText(row, 0));
        });
        return names;
    }

    int RowOf(const std::string& name)
    {
        const std::vector<std::string> names = Names();
        const auto found = std::find(names.begin(), names.end(), name);
        return found == names.end() ? -1 : static_cast<int>(found - names.begin());
    }

    // Types `text` into the search bar and runs the typing delay out: the popup looks it up.
    void Search(const std::string& text)
    {
        SmartSearchBar* bar = view_->GetSearchBar();
        ASSERT_NE(bar, nullptr);
        OnMessageThread([&] { bar->SetText(""); });
        std::string typed;
        for (const char c : text) {
            typed += c;
            OnMessageThread([&] { bar->GetEditor().insertTextAtCaret(juce::String::charToString(c)); });
            const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            std::string now;
            while (now != typed && std::chrono::steady_clock::now() < limit)
                OnMessageThread([&] { now = bar->GetText(); });
            ASSERT_EQ(now, typed);
        }
        ManualDelay* delay = ManualDelay::Running();
        ASSERT_NE(delay, nullptr);
        OnMessageThread([&] { delay->RunOut(); });
    }

    SearchResultDialog* Dialog() { return dynamic_cast<SearchResultDialog*>(Find("SearchResultDialog")); }

    // The names of the results in zone `zone`, in order.
    std::vector<std::string> ZoneNames(int zone)
    {
        std::vector<std::string> names;
        OnMessageThread([&] {
            SearchResultDialog* dialog = Dialog();
            ASSERT_NE(dialog, nullptr);
            for (int i = 0; i < static_cast<int>(dialog->GetItems().size()); ++i)
                if (dialog->GetItemZone(i) == zone)
                    names.push_back(dialog->GetItems()[static_cast<std::size_t>(i)]->GetItem().mName);
        });
        return names;
    }

    void Insert(const std::string& statement, const std::string& value)
    {
        OnMessageThread([&] { ASSERT_EQ(browser->GetModel().GetDatabase().execute(statement, {value}), 0); });
    }

    // A click on row `row` at `x` (list coordinates), decided at once (the list's double-click
    // window is its own timer).
    void ClickRow(int row, int x)
    {
        OnMessageThread([&] {
            list->ScrollToRow(row);
            const int r = list->GetRowHeight();
            const int y = row * r - list->GetScrollPosition() + r / 2;
            list->ForgetLastClick();
            ZephGuiTest::MouseEventBuilder(*list).Click(static_cast<float>(x), static_cast<float>(y));
            list->timerCallback(0);
        });
    }

    // Plays A3 for 0.5 s after the pending edits settled; answers the held part.
    std::vector<float> PlayNote()
    {
        controller->getParamNormalized(0);
        return ZephTest::PlayHeldNote(*controller, handler, kRate, kBlock);
    }

    // Share of the energy between 50 Hz and 12 kHz that lies above 1 kHz, in dB.
    static double BrightnessDb(const std::vector<float>& held)
    {
        const ZephTest::Sound::Brightness brightness = ZephTest::Sound::MeasureBrightness(held, kRate);
        EXPECT_GT(brightness.bandEnergy, 1e-9) << "the note sounds";
        return brightness.db;
    }

    ZephTest::ScratchFolder root;
    ZephTest::Vst3::HostContext host;
    EchoingHandler handler;
    BundleController* controller = nullptr;
    Kestova::WrapperLib::PluginBrowserController* browser = nullptr;
    IPlugView* view = nullptr;
    juce::Component* screen = nullptr;
    DeclarativeUI::SmartComponent* content = nullptr;
    PresetBrowser* view_ = nullptr;
    PresetBrowserResultList* list = nullptr;
};

using ZephTest::AreaHolds;

TEST_F(PresetBrowserEditor, OpensOverThePageWithARowPerFactoryPresetAndAClickLoadsTheRowsPreset)
{
    const double before = BrightnessDb(PlayNote());
    OpenBrowser();
    const std::vector<std::string> names = Names();
    const std::size_t bankSize = static_cast<std::size_t>(std::distance(
        fs::directory_iterator(root.Path() / "Zeph V" / "Factory" / "Essentials"), fs::directory_iterator{}));
    ASSERT_EQ(names.size(), bankSize) << "one row per preset of the bank";

    // A dark, slow pad: its row is clicked and its sound replaces the start-up sound.
    const int row = RowOf("Warm Strings");
    ASSERT_GE(row, 0);
    ClickRow(row, 40);
    EXPECT_EQ(controller->Presets().GetCurrentPresetId().mName, "Warm Strings");
    const double after = BrightnessDb(PlayNote());
    EXPECT_GT(std::fabs(after - before), 3.0) << "brightness " << before << " dB -> " << after << " dB";

    juce::Image shot;
    juce::Rectangle<int> listArea;
    int rowHeight = 0;
    OnMessageThread([&] {
        shot = ZephGuiTest::Snapshot(*screen);
        listArea = screen->getLocalArea(list, list->getLocalBounds());
        rowHeight = list->GetRowHeight();
    });
    ASSERT_GT(rowHeight, 0);
    const int selectedY = listArea.getY() + (row * rowHeight - list->GetScrollPosition()) + rowHeight / 2;
    // The loaded preset's row is selected (the active background at its right end, beside the
    // star square), the rows above it show their names in the list's text colour, and the page
    // under the browser is covered by the browser's panel.
    EXPECT_TRUE(ZephGuiTest::ProbePixels(
        shot,
        {{"selected row", listArea.getRight() - 3 * rowHeight, selectedY, juce::Colour(0xFF1F4A4Au)},
         {"browser panel over the page", listArea.getX() + 200, listArea.getY() - 40, juce::Colour(0xFF1A1E23u)}},
        "browser"));
    const int topRows = std::min(4, static_cast<int>(names.size()));
    for (int k = 0; k < topRows; ++k) {
        const juce::Rectangle<int> cell(listArea.getX() + 30, listArea.getY() + k * rowHeight + 3, 200, rowHeight - 6);
        if (k + list->GetFirstVisibleRow() == row)
            continue;
        EXPECT_TRUE(AreaHolds(shot, cell, juce::Colour(0xFFB9C2CCu), 24))
            << "row " << k << " shows its name; screenshot: "
            << (ZephGuiTest::WritePng(shot, ZephGuiTest::ArtifactFolder() / "preset-browser-rows.png")
                    ? "preset-browser-rows.png"
                    : "not written");
    }
}

TEST_F(PresetBrowserEditor, TheNameSortButtonReversesTheRows)
{
    OpenBrowser();
    const std::vector<std::string> before = Names();
    ASSERT_GT(before.size(), 2u);
    std::vector<std::string> lowered(before.size());
    std::transform(before.begin(), before.end(), lowered.begin(), Lower);
    EXPECT_TRUE(std::is_sorted(lowered.begin(), lowered.end())) << "by name at first";
    OnMessageThread([&] {
        auto* sort = Find("PRL Header Sort Button 1");
        ASSERT_NE(sort, nullptr);
        sort->SetForcedHighlight(true); // the pointer is over it
        ZephGuiTest::MouseEventBuilder(*sort).Click(5, 5);
    });
    std::vector<std::string> after = Names();
    std::reverse(after.begin(), after.end());
    EXPECT_EQ(after, before) << "the second click on the sort column reverses it";
}

TEST_F(PresetBrowserEditor, PadTypedInTheSearchFiltersTheRowsOnlyOnceTheDelayRunsOut)
{
    OpenBrowser();
    const std::size_t all = Names().size();
    SmartSearchBar* bar = view_->GetSearchBar();
    ASSERT_NE(bar, nullptr);
    for (const std::string typed : {"p", "pa", "pad"}) {
        OnMessageThread([&] { bar->GetEditor().insertTextAtCaret(typed.substr(typed.size() - 1)); });
        // The editor reports the change through the message thread's queue.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        std::string text;
        while (text != typed && std::chrono::steady_clock::now() < limit)
            OnMessageThread([&] { text = bar->GetText(); });
        ASSERT_EQ(text, typed);
    }
    ManualDelay* delay = ManualDelay::Running();
    ASSERT_NE(delay, nullptr) << "the bar's delay runs while the user types";
    EXPECT_EQ(delay->mMilliseconds, 400);
    EXPECT_EQ(Names().size(), all) << "nothing filtered while the user types";
    OnMessageThread([&] { delay->RunOut(); });
    const std::vector<std::string> names = Names();
    EXPECT_LT(names.size(), all);
    ASSERT_FALSE(names.empty());
    OnMessageThread([&] {
        for (int row = 0; row < list->GetNumRows(); ++row) {
            const std::string text = Lower(list->GetCellText(row, 0) + " " + list->GetCellText(row, 1));
            EXPECT_NE(text.find("pad"), std::string::npos) << text;
        }
    });
}

// CLEAR after a search: every row is back at once (no search delay to wait for) and the bar is
// empty (where the keys go is checked in the hosted editor).
TEST_F(PresetBrowserEditor, TheClearButtonBringsEveryRowBackAndGivesTheListTheKeys)
{
    OpenBrowser();
    const std::size_t all = Names().size();
    Search("pad");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_LT(Names().size(), all);
    DeclarativeUI::SmartComponent* clear = nullptr;
    OnMessageThread([&] { clear = Find("clear_searchbar_button"); });
    ASSERT_NE(clear, nullptr);
    OnMessageThread([&] {
        clear->SetForcedHighlight(true);
        ZephGuiTest::MouseEventBuilder(*clear).Click(8, 8);
        clear->SetForcedHighlight(false);
    });
    EXPECT_EQ(Names().size(), all);
    OnMessageThread([&] { EXPECT_EQ(view_->GetSearchBar()->GetText(), ""); });
}

TEST_F(PresetBrowserEditor, TheStarMarksTheFavouriteInTheFileAndTheDatabase)
{
    OpenBrowser();
    const int row = RowOf("Acid Line");
    ASSERT_GE(row, 0);
    int width = 0;
    int rowHeight = 0;
    OnMessageThread([&] {
        width = list->getWidth();
        rowHeight = list->GetRowHeight();
    });
    ClickRow(row, width - rowHeight / 2);
    bool listed = false;
    OnMessageThread([&] {
        listed = list->GetRowsVector()[static_cast<std::size_t>(row)].mFavorite;
        EXPECT_TRUE(list->GetSelection().empty()) << "the star does not select";
    });
    EXPECT_TRUE(listed);
    EXPECT_NE(controller->Presets().GetCurrentPresetId().mName, "Acid Line") << "the star does not load";

    const fs::path file = root.Path() / "Zeph V" / "Factory" / "Essentials" / "Acid Line";
    PresetData read;
    ASSERT_TRUE(PresetData::ReadPresetFile(file, read, false, false));
    EXPECT_TRUE(read.mId.mIsFavorite) << "the file's mark";
    unsigned favourites = 0;
    OnMessageThread([&] {
        favourites = static_cast<unsigned>(
            browser->QueryInt("SELECT COUNT(*) FROM Preset_Id WHERE favorite = 1 AND name = 'Acid Line'"));
    });
    EXPECT_EQ(favourites, 1u) << "the database's mark";

    ClickRow(row, width - rowHeight / 2);
    ASSERT_TRUE(PresetData::ReadPresetFile(file, read, false, false));
    EXPECT_FALSE(read.mId.mIsFavorite) << "a second click takes the mark back";
}

TEST_F(PresetBrowserEditor, TheFirstSearchOpensThePopupUnderTheBarSizedFromItsZones)
{
    OpenBrowser();
    // A type that no preset has: the Type filter does not list it, so the popup does not either.
    Insert("INSERT INTO Types_V2 (name) VALUES (?)", "Padded Unused");
    OnMessageThread([&] {
        const auto& offered = browser->GetTypes().GetValues();
        ASSERT_NE(std::find(offered.begin(), offered.end(), "Pad"), offered.end());
        ASSERT_EQ(std::find(offered.begin(), offered.end(), "Padded Unused"), offered.end());
    });
    Search("pa");
    SearchResultDialog* dialog = Dialog();
    ASSERT_NE(dialog, nullptr) << "the bar moved the popup to the root";
    const std::vector<std::string> types = ZoneNames(kZoneType);
    EXPECT_NE(std::find(types.begin(), types.end(), "Pad"), types.end()) << "the listed type shows";
    EXPECT_EQ(std::find(types.begin(), types.end(), "Padded Unused"), types.end()) << "an unlisted type does not";

    juce::Image shot;
    juce::Rectangle<int> chip;
    OnMessageThread([&] {
        ASSERT_TRUE(dialog->IsShown() && dialog->isVisible());
        EXPECT_EQ(dialog->getParentComponent(), static_cast<juce::Component*>(content));
        const int zoneHeight = dialog->GetZone(kZoneInstrument)->getHeight();
        EXPECT_EQ(zoneHeight, 70) << "the zone's own height, before any earlier search";
        EXPECT_GT(dialog->GetZonesShown(), 0);
        EXPECT_EQ(dialog->getHeight(), (zoneHeight + 20) * dialog->GetZonesShown());
        EXPECT_EQ(dialog->getWidth(), 560);
        SmartSearchBar* bar = view_->GetSearchBar();
        const juce::Point<int> under = content->getLocalPoint(bar, juce::Point<int>(0, bar->getHeight()));
        EXPECT_EQ(dialog->getPosition(), under) << "the popup hangs from the bar's bottom-left corner";
        for (SearchResultComponent* item : dialog->GetItems())
            if (item->GetItem().mName == "Pad" && item->GetItem().mKind == SearchFilterKind::Type)
                chip = screen->getLocalArea(item, item->getLocalBounds());
        shot = ZephGuiTest::Snapshot(*screen);
    });
    ASSERT_FALSE(chip.isEmpty());
    // The chip's face in the item colour, its name in the label colour, over the browser.
    EXPECT_TRUE(ZephGuiTest::ProbePixels(
        shot, {{"type chip", chip.getX() + 12, chip.getCentreY(), juce::Colour(0xFF252A31u)}}, "typeahead"));
    EXPECT_TRUE(AreaHolds(shot, chip.reduced(4), juce::Colour(0xFFB9C2CCu), 40))
        << "the chip shows its name; screenshot: "
        << (ZephGuiTest::WritePng(shot, ZephGuiTest::ArtifactFolder() / "preset-browser-typeahead.png")
                ? "preset-browser-typeahead.png"
                : "not written");

    Search("");
    OnMessageThread([&] { EXPECT_FALSE(dialog->isVisible()) << "an empty search closes the popup"; });
}

TEST_F(PresetBrowserEditor, AQuoteInTheSearchMatchesNamesWithAQuoteAndCannotChangeTheLookup)
{
    OpenBrowser();
    Insert("INSERT INTO Sound_Designers (name) VALUES (?)", "O'Pad Studio");
    Search("o'pad");
    EXPECT_EQ(ZoneNames(kZoneDesigner), (std::vector<std::string>{"O'Pad Studio"}));
    unsigned before = 0;
    OnMessageThread([&] { before = browser->CountAllPresets(); });
    OnMessageThread([&] {
        SearchResultDialog* dialog = Dialog();
        ASSERT_NE(dialog, nullptr);
        for (const char* hostile : {"x') OR 1=1 OR ('", "'; DROP TABLE Preset_Id; --", "%') OR ('%"}) {
            dialog->ShowResults(hostile, 0, 0, 320);
            EXPECT_TRUE(dialog->GetItems().empty()) << hostile;
            EXPECT_FALSE(dialog->IsShown()) << hostile;
        }
    });
    unsigned after = 0;
    OnMessageThread([&] { after = browser->CountAllPresets(); });
    EXPECT_EQ(after, before);
    EXPECT_GT(after, 0u);
    Search("pad");
    EXPECT_FALSE(ZoneNames(kZoneType).empty()) << "the lookups still work";

    // The compact view leaves the sound-store and designer zones out, whatever they find.
    OnMessageThread([&] {
        SearchResultDialog* dialog = Dialog();
        dialog->SetCompactView(true);
        dialog->ShowResults("o'pad", 0, 0, 320);
        EXPECT_FALSE(dialog->GetZone(kZoneDesigner)->isVisible());
        dialog->SetCompactView(false);
    });
    EXPECT_TRUE(ZoneNames(kZoneDesigner).empty());
}

TEST_F(PresetBrowserEditor, ArrowKeysMoveThroughTheResultsAndUpFromTheFirstZoneReturnsToTheText)
{
    OpenBrowser();
    // "e" is in four type names: the fourth lies beyond the popup's width.
    Search("e");
    SmartSearchBarPresetBrowser* bar = dynamic_cast<SmartSearchBarPresetBrowser*>(view_->GetSearchBar());
    ASSERT_NE(bar, nullptr);
    SearchResultDialog* dialog = Dialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_GE(ZoneNames(kZoneType).size(), 4u);
    const auto press = [&](int key) {
        bool consumed = false;
        OnMessageThread([&] { consumed = bar->keyPressed(juce::KeyPress(key)); });
        return consumed;
    };
    int highlighted = 0;
    const auto current = [&] {
        OnMessageThread([&] { highlighted = dialog->GetHighlightedIndex(); });
        return highlighted;
    };
    EXPECT_FALSE(press(juce::KeyPress::rightKey)) << "nothing highlighted: the caret moves";
    EXPECT_TRUE(press(juce::KeyPress::downKey));
    EXPECT_EQ(current(), 0) << "Down highlights the first result";
    int firstZone = -1;
    OnMessageThread([&] { firstZone = dialog->GetItemZone(0); });
    EXPECT_TRUE(press(juce::KeyPress::downKey));
    int secondZone = -1;
    OnMessageThread([&] { secondZone = dialog->GetItemZone(dialog->GetHighlightedIndex()); });
    EXPECT_GT(secondZone, firstZone) << "Down goes to the next zone";
    EXPECT_TRUE(press(juce::KeyPress::upKey));
    EXPECT_EQ(current(), 0) << "Up goes back to the first result of the zone before";
    EXPECT_TRUE(press(juce::KeyPress::upKey));
    EXPECT_EQ(current(), -1) << "Up from the first zone leaves the results";
    OnMessageThread([&] { EXPECT_TRUE(bar->IsEditing()) << "and the text edits again"; });

    // The third and fourth types: the fourth does not fit, Right and Left pass over it.
    std::vector<int> typeItems;
    int count = 0;
    OnMessageThread([&] {
        count = static_cast<int>(dialog->GetItems().size());
        for (int i = 0; i < count; ++i)
            if (dialog->GetItemZone(i) == kZoneType)
                typeItems.push_back(i);
    });
    ASSERT_GE(typeItems.size(), 4u);
    const int third = typeItems[2];
    const int fourth = typeItems[3];
    ASSERT_LT(fourth + 1, count) << "a result follows the one beyond the width";
    OnMessageThread([&] {
        const SearchResultComponent& beyond = *dialog->GetItems()[static_cast<std::size_t>(fourth)];
        EXPECT_GT(beyond.getX() + beyond.getWidth(), dialog->getWidth());
        EXPECT_FALSE(beyond.isVisible());
        dialog->SetHighlightedIndex(third);
    });
    EXPECT_TRUE(press(juce::KeyPress::rightKey));
    EXPECT_EQ(current(), fourth + 1) << "Right skips the result beyond the width";
    EXPECT_TRUE(press(juce::KeyPress::leftKey));
    EXPECT_EQ(current(), third) << "Left skips it too";
}

TEST_F(PresetBrowserEditor, AClickOnATypeResultFiltersTheRowsByThatTypeAndASecondTakesItBack)
{
    OpenBrowser();
    const std::size_t all = Names().size();
    const auto clickType = [&](const std::string& name) {
        Search("pad");
        OnMessageThread([&] {
            SearchResultDialog* dialog = Dialog();
            ASSERT_NE(dialog, nullptr);
            SearchResultComponent* chip = nullptr;
            for (SearchResultComponent* item : dialog->GetItems())
                if (item->GetItem().mKind == SearchFilterKind::Type && item->GetItem().mName == name)
                    chip = item;
            ASSERT_NE(chip, nullptr);
            ZephGuiTest::MouseEventBuilder(*chip).Click(10, 10);
            EXPECT_FALSE(dialog->isVisible()) << "a chosen result closes the popup";
            EXPECT_EQ(view_->GetSearchBar()->GetText(), "") << "and empties the search at once";
        });
    };
    clickType("Pad");
    OnMessageThread([&] { EXPECT_EQ(browser->GetTypes().GetSelection(), (std::set<std::string>{"Pad"})); });
    const std::vector<std::string> pads = Names();
    EXPECT_EQ(pads.size(), 7u) << "the bank's seven pads";
    OnMessageThread([&] {
        for (const PresetResultRow& row : browser->GetModel().mResults)
            EXPECT_EQ(row.mIdentity.mType, "Pad") << row.mIdentity.mName;
    });
    // While the filter holds it, the type's chip shows its name in the active colour.
    Search("pad");
    OnMessageThread([&] {
        for (SearchResultComponent* item : Dialog()->GetItems())
            EXPECT_EQ(item->GetTextColour().getARGB(),
                      item->GetItem().mKind == SearchFilterKind::Type && item->GetItem().mName == "Pad" ? 0xFF3FD0C8u
                                                                                                      : 0xFFB9C2CCu)
                << item->GetItem().mName;
    });
    clickType("Pad");
    OnMessageThread([&] { EXPECT_TRUE(browser->GetTypes().GetSelection().empty()); });
    EXPECT_EQ(Names().size(), all) << "the second click takes the filter back";
}

TEST_F(PresetBrowserEditor, ARowDraggedOutOfTheListIsOfferedToASlotDropZoneAndLoadsNothingByItself)
{
    OpenBrowser();
    const int row = RowOf("Warm Strings");
    ASSERT_GE(row, 0);
    const std::string before = controller->Presets().GetCurrentPresetId().mName;
    SignalSink started, startedList, dropped, slot;
    DropPresetComponent zone("Slot 1 Drop", 1, false, juce::Colour(0xC83FD0C8u));
    OnMessageThread([&] {
        ASSERT_TRUE(started.Listen(*list, "StartDraggingPreset", "Void"));
        ASSERT_TRUE(startedList.Listen(*list, "StartDraggingPresetList", "Int"));
        ASSERT_TRUE(dropped.Listen(*list, "PresetDropped", "Void"));
        ASSERT_TRUE(slot.Listen(zone, "SlotToLoad", "TextInt"));
        list->ScrollToRow(row);
        const int r = list->GetRowHeight();
        const float y = static_cast<float>(row * r - list->GetScrollPosition() + r / 2);
        ZephGuiTest::MouseEventBuilder press(*list);
        press.Down(40, y);
        press.Drag(42, y + 3);
        EXPECT_FALSE(list->IsDragging()) << "3 pixels are not a drag yet";
        // Along the row: the row under the pointer is the one the drag takes.
        press.Drag(52, y + 2);
        ASSERT_TRUE(list->IsDragging());
        EXPECT_EQ(list->DraggedCount(), 1);
        EXPECT_EQ(list->GetDraggedRows(), (std::vector<int>{row})) << "the pressed row is the dragged one";
        EXPECT_EQ(fs::path(list->GetDraggedPresetPath()).filename(), "Warm Strings");
        EXPECT_EQ(started.count, 1) << "a single preset: the slot zones flash";
        EXPECT_EQ(startedList.ints, (std::vector<int>{1}));

        const juce::DragAndDropTarget::SourceDetails details(juce::var(IPresetDragSource::kRowDrag), list, {5, 5});
        ASSERT_TRUE(zone.isInterestedInDragSource(details));
        zone.itemDragEnter(details);
        EXPECT_EQ(zone.GetCurrentColour().getARGB(), 0xC83FD0C8u) << "the zone shows the drag colour";
        zone.itemDropped(details);
        press.Up(52, y + 2);
        EXPECT_FALSE(list->IsDragging());
    });
    ASSERT_EQ(slot.texts.size(), 1u);
    EXPECT_EQ(fs::path(slot.texts.front()).filename(), "Warm Strings");
    EXPECT_EQ(slot.ints, (std::vector<int>{1}));
    EXPECT_EQ(dropped.count, 1);
    OnMessageThread([&] { list->timerCallback(0); });
    EXPECT_EQ(controller->Presets().GetCurrentPresetId().mName, before) << "the end of a drag is not a click";
}

// The selection a drag carries: Ctrl adds the row under the pointer, Shift extends to it, a plain
// drag of an unselected row takes that row alone, a selected row takes the whole selection (sorted);
// the selection shown stays as it was. More than 128 rows start no drag at all.
TEST_F(PresetBrowserEditor, ADragCarriesTheSelectionItsModifiersMakeAndRefusesMoreThan128Rows)
{
    OpenBrowser();
    int count = 0;
    OnMessageThread([&] { count = list->GetNumRows(); });
    ASSERT_GE(count, 12) << "the bank lists enough rows for the cases";
    struct Case
    {
        const char* what;
        std::vector<int> selected;
        int row;
        juce::ModifierKeys::Flags mods;
        std::vector<int> dragged; // empty: no drag starts
        std::vector<int> after;   // the selection once the drag started
    };
    std::vector<int> many;
    for (int i = 0; i < 129; ++i)
        many.push_back(i);
    std::vector<Case> cases = {
        {"a plain drag of an unselected row", {5, 2}, 8, juce::ModifierKeys::noModifiers, {8}, {5, 2}},
        {"a plain drag of a selected row", {7, 2}, 7, juce::ModifierKeys::noModifiers, {2, 7}, {7, 2}},
        {"Ctrl adds the row", {9, 3}, 6, juce::ModifierKeys::ctrlModifier, {3, 6, 9}, {9, 3}},
        {"Shift extends to the row", {2}, 5, juce::ModifierKeys::shiftModifier, {2, 3, 4, 5}, {2}},
    };
    SignalSink startedList;
    OnMessageThread([&] { ASSERT_TRUE(startedList.Listen(*list, "StartDraggingPresetList", "Int")); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        startedList.ints.clear();
        OnMessageThread([&] {
            list->SetSelectedRows(c.selected, false);
            list->ScrollToRow(c.row);
            const int r = list->GetRowHeight();
            const float y = static_cast<float>(c.row * r - list->GetScrollPosition() + r / 2);
            ZephGuiTest::MouseEventBuilder press(*list);
            press.Modifiers(juce::ModifierKeys(c.mods));
            press.Down(40, y);
            press.Drag(50, y + 1);
            EXPECT_TRUE(list->IsDragging()) << "the gesture is a drag either way";
            EXPECT_EQ(startedList.ints, c.dragged.empty() ? std::vector<int>{}
                                                          : std::vector<int>{static_cast<int>(c.dragged.size())});
            if (!c.dragged.empty()) {
                EXPECT_EQ(list->GetDraggedRows(), c.dragged);
            }
            EXPECT_EQ(list->GetSelection(), c.after);
            press.Up(50, y + 1);
            EXPECT_FALSE(list->IsDragging());
            list->timerCallback(0);
        });
    }
    // 129 selected rows (the list's model padded with copies of its rows): the drag is refused.
    startedList.ints.clear();
    OnMessageThread([&] {
        std::vector<SBrowserRow>& rows = list->GetRowsVector();
        const std::vector<SBrowserRow> kept = rows;
        while (rows.size() < 140)
            rows.push_back(kept[rows.size() % kept.size()]);
        list->OnRowsChanged();
        list->SetSelectedRows(many, false);
        list->ScrollToRow(4);
        const int r = list->GetRowHeight();
        const float y = static_cast<float>(4 * r - list->GetScrollPosition() + r / 2);
        ZephGuiTest::MouseEventBuilder press(*list);
        press.Down(40, y);
        press.Drag(50, y + 1);
        EXPECT_TRUE(startedList.ints.empty()) << "no drag of 129 rows";
        EXPECT_EQ(list->GetSelection(), many);
        press.Up(50, y + 1);
        EXPECT_FALSE(list->IsDragging());
        // And 128 are dragged.
        many.pop_back();
        list->SetSelectedRows(many, false);
        press.Down(40, y);
        press.Drag(50, y + 1);
        EXPECT_EQ(startedList.ints, std::vector<int>{128});
        press.Up(50, y + 1);
        rows = kept;
        list->OnRowsChanged();
        list->timerCallback(0);
    });
}

TEST_F(PresetBrowserEditor, TheFilterHoverPanelStaysInsideTheViewAndSelectsItsValue)
{
    OpenBrowser();
    DeclarativeUI::SmartComponent* panel = Find("Filter Hover Panel");
    ASSERT_NE(panel, nullptr);
    OnMessageThread([&] {
        const juce::Point<int> origin = view_->localPointToGlobal(juce::Point<int>());
        const int w = panel->getWidth();
        const int h = panel->getHeight();
        struct Case
        {
            const char* name;
            juce::Point<int> at; // in the view
            juce::Point<int> expected;
        };
        for (const Case& c : {Case{"middle", {400, 300}, {400 - w / 2, 300 - h / 4}},
                              Case{"left and top edges", {10, 5}, {0, 0}},
                              Case{"right and bottom edges", {view_->getWidth() - 5, view_->getHeight() - 5},
                                   {view_->getWidth() - w, view_->getHeight() - h}}}) {
            view_->ShowFilterHoverPanel(&browser->GetTypes(), origin.x + c.at.x, origin.y + c.at.y, "Pad",
                                        "Slow, wide sounds", "");
            EXPECT_TRUE(panel->isVisible()) << c.name;
            EXPECT_EQ(panel->getPosition(), c.expected) << c.name;
        }
        EXPECT_EQ(Find("Filter Hover Title")->GetText(), "Pad");
        EXPECT_EQ(Find("Filter Hover Text")->GetText(), "Slow, wide sounds");
        ASSERT_TRUE(InvokeVoidSlot(*view_, "SelectHoveredFilter"));
        EXPECT_EQ(browser->GetTypes().GetSelection(), (std::set<std::string>{"Pad"}));
    });
    EXPECT_EQ(Names().size(), 7u) << "the rows follow the hovered value";
    OnMessageThread([&] {
        ASSERT_TRUE(InvokeVoidSlot(*view_, "SetHomeMode"));
        EXPECT_FALSE(panel->isVisible()) << "a mode change hides the panel";
        EXPECT_EQ(view_->GetHoveredFilter(), &browser->GetTypes()) << "and keeps what was hovered";
    });
}

TEST_F(PresetBrowserEditor, AtTwiceTheSizeThePopupIsDrawnWithItsNamesReadable)
{
    // A host's 200 % scales the whole editor by a transform: the popup is drawn at twice the
    // pixels, with the same layout.
    OpenBrowser();
    Search("pa");
    SearchResultDialog* dialog = Dialog();
    ASSERT_NE(dialog, nullptr);
    juce::Image shot;
    juce::Rectangle<int> chip;
    OnMessageThread([&] {
        ASSERT_TRUE(dialog->IsShown());
        for (SearchResultComponent* item : dialog->GetItems())
            if (item->GetItem().mName == "Pad" && item->GetItem().mKind == SearchFilterKind::Type)
                chip = screen->getLocalArea(item, item->getLocalBounds());
        shot = screen->createComponentSnapshot(screen->getLocalBounds(), true, 2.0f);
    });
    ASSERT_FALSE(chip.isEmpty());
    ASSERT_EQ(shot.getWidth(), 2 * screen->getWidth());
    const juce::Rectangle<int> doubled(chip.getX() * 2, chip.getY() * 2, chip.getWidth() * 2, chip.getHeight() * 2);
    EXPECT_TRUE(ZephGuiTest::ProbePixels(
        shot, {{"type chip at 200 %", doubled.getX() + 20, doubled.getCentreY(), juce::Colour(0xFF252A31u)}},
        "typeahead-200"));
    EXPECT_TRUE(AreaHolds(shot, doubled.reduced(8), juce::Colour(0xFFB9C2CCu), 24))
        << "the chip's name at 200 %; screenshot: "
        << (ZephGuiTest::WritePng(shot, ZephGuiTest::ArtifactFolder() / "preset-browser-typeahead-200.png")
                ? "preset-browser-typeahead-200.png"
                : "not written");
}

TEST_F(PresetBrowserEditor, TheBarsKeysWithThePopupOpenAndThePopupClosesWithTheBrowser)
{
    OpenBrowser();
    auto* bar = dynamic_cast<SmartSearchBarPresetBrowser*>(view_->GetSearchBar());
    ASSERT_NE(bar, nullptr);
    SearchResultDialog* dialog = Dialog();
    ASSERT_NE(dialog, nullptr);
    struct Case
    {
        const char* name;
        juce::KeyPress key;
        bool consumed;
        bool shownAfter;
    };
    const juce::ModifierKeys ctrl(juce::ModifierKeys::ctrlModifier);
    for (const Case& c :
         {Case{"Return with nothing highlighted applies nothing", juce::KeyPress(juce::KeyPress::returnKey), true, true},
          Case{"Left with nothing highlighted moves the caret", juce::KeyPress(juce::KeyPress::leftKey), false, true},
          Case{"Ctrl+Tab is the editor's", juce::KeyPress(juce::KeyPress::tabKey, ctrl, 0), false, true},
          Case{"Escape closes the popup", juce::KeyPress(juce::KeyPress::escapeKey), true, false},
          Case{"Tab hands the keyboard to the list", juce::KeyPress(juce::KeyPress::tabKey), true, false}}) {
        Search("pad");
        OnMessageThread([&] {
            ASSERT_TRUE(dialog->IsShown()) << c.name;
            EXPECT_EQ(bar->keyPressed(c.key), c.consumed) << c.name;
            EXPECT_EQ(dialog->IsShown(), c.shownAfter) << c.name;
            EXPECT_TRUE(browser->GetTypes().GetSelection().empty()) << c.name;
        });
    }
    Search("pad");
    OnMessageThread([&] {
        bar->textEditorFocusLost(bar->GetEditor());
        EXPECT_FALSE(dialog->isVisible()) << "the bar losing the keyboard closes the popup";
    });
    Search("pad");
    OnMessageThread([&] {
        ASSERT_TRUE(dialog->isVisible());
        auto* close = Find("Preset Browser Close");
        ASSERT_NE(close, nullptr);
        ZephGuiTest::MouseEventBuilder(*close).Click(10, 10);
        EXPECT_FALSE(view_->isVisible());
        EXPECT_FALSE(dialog->isVisible()) << "the popup does not stay over the page";
    });
}

// While a playlist entry is the current sound and the browser's playlist view shows, the arrow
// keys that reach the browser step through the playlist's entries (each loaded: the editor's
// preset follows); with the view hidden they are left to the browser's other keys, and the list's
// own arrow keys still step its rows.
TEST_F(PresetBrowserEditor, WhileAPlaylistPlaysTheArrowKeysThatReachTheBrowserStepIt)
{
    OpenBrowser();
    const std::vector<std::string> names = Names();
    ASSERT_GE(names.size(), 3u);
    juce::Component playlistView;
    std::vector<std::string> paths;
    OnMessageThread([&] {
        Kestova::WrapperLib::PlaylistController* playlists = browser->FindPlaylistController();
        ASSERT_NE(playlists, nullptr);
        for (int row = 0; row < 3; ++row)
            paths.push_back(browser->GetModel().mResults[static_cast<std::size_t>(row)].mFilePath);
        ASSERT_TRUE(playlists->CreatePlaylist("Set", -1, false));
        playlists->DropInConcert(paths, static_cast<std::int32_t>(playlists->GetPlaylists().size()) - 1, -1);
        ASSERT_TRUE(playlists->SelectItemByProgramChange(0));
        // The product's screen has no playlist view yet: one of the test's own, where the browser
        // finds its view.
        playlistView.setName("Playlists Filter");
        view_->addAndMakeVisible(playlistView);
        browser->SetPlaylistView([&playlistView] { return playlistView.isVisible(); });
    });
    const auto press = [&](int key) {
        bool consumed = false;
        OnMessageThread([&] { consumed = view_->keyPressed(juce::KeyPress(key)); });
        return consumed;
    };
    const auto loaded = [&] {
        std::string name;
        OnMessageThread([&] { name = controller->Presets().GetCurrentPresetId().mName; });
        return name;
    };
    const auto entry = [&] {
        std::string name;
        OnMessageThread([&] { name = browser->GetPlaylistController()->GetCurrentItem().mName; });
        return name;
    };
    EXPECT_EQ(loaded(), names[0]) << "the first entry plays";
    EXPECT_TRUE(press(juce::KeyPress::downKey));
    EXPECT_EQ(entry(), names[1]);
    EXPECT_EQ(loaded(), names[1]) << "Down loads the next entry";
    EXPECT_TRUE(press(juce::KeyPress::downKey));
    EXPECT_EQ(loaded(), names[2]);
    EXPECT_TRUE(press(juce::KeyPress::upKey));
    EXPECT_EQ(loaded(), names[1]) << "Up the one before";
    EXPECT_FALSE(press(juce::KeyPress::leftKey)) << "other keys are not the playlist's";
    EXPECT_EQ(loaded(), names[1]);
    OnMessageThread([&] { playlistView.setVisible(false); });
    EXPECT_FALSE(press(juce::KeyPress::downKey)) << "the playlist hidden: not its key";
    EXPECT_EQ(loaded(), names[1]);
    OnMessageThread([&] {
        browser->SetPlaylistView({});
        view_->removeChildComponent(&playlistView);
    });
}

// ---- The filter lists and the active filters ----------------------------------------------------

// The same bank with three of its pads moved into a second factory bank, "Night Pads" (the bank's
// name is a length-prefixed text of the preset file: both names are ten characters long).
class PresetBrowserFilters : public PresetBrowserEditor
{
protected:
    static constexpr const char* kSecondBank = "Night Pads";
    inline static const std::vector<std::string> kMoved = {"Warm Strings", "Glass Air", "Slow Sweep"};

    void PrepareBank(const fs::path& instrument) override
    {
        const fs::path from = instrument / "Factory" / "Essentials";
        const fs::path to = instrument / "Factory" / kSecondBank;
        fs::create_directories(to);
        for (const std::string& name : kMoved) {
            std::string bytes = ZephTest::ReadFile(from / name);
            const std::size_t at = bytes.find(" 10 Essentials ");
            ASSERT_NE(at, std::string::npos) << name;
            bytes.replace(at, 15, std::string(" 10 ") + kSecondBank + " ");
            ZephTest::WriteFile(to / name, bytes);
            fs::remove(from / name);
        }
    }

    SmartFilledComponent* List(const std::string& name) { return dynamic_cast<SmartFilledComponent*>(Find(name)); }

    static EditableButton* Item(SimpleFilledComponent& list, const std::string& text)
    {
        for (std::size_t i = 0; i < list.GetActiveCount(); ++i)
            if (list.GetItems()[i]->GetText() == text && list.GetItems()[i]->isVisible())
                return list.GetItems()[i];
        return nullptr;
    }

    // The texts of the visible filter chips (without the last one, which clears them all).
    std::vector<std::string> Chips()
    {
        std::vector<std::string> chips;
        OnMessageThread([&] {
            auto* active = dynamic_cast<ActiveFiltersComponent*>(Find("Active Filters"));
            ASSERT_NE(active, nullptr);
            for (std::size_t i = 0; i < active->GetActiveCount(); ++i)
                if (active->GetItems()[i]->isVisible() && !active->IsLastElementItem(active->GetItems()[i]))
                    chips.push_back(active->GetItems()[i]->GetText());
        });
        return chips;
    }

    // A click with the pointer over the button (a button takes a release only under the pointer).
    void Click(DeclarativeUI::SmartComponent* component)
    {
        ASSERT_NE(component, nullptr);
        OnMessageThread([&] {
            component->SetForcedHighlight(true);
            ZephGuiTest::MouseEventBuilder(*component).Click(8, 8);
            component->SetForcedHighlight(false);
        });
    }
};

TEST_F(PresetBrowserFilters, ABankClickFiltersTheRowsAndItsChipBringsThemBack)
{
    OpenBrowser();
    const std::size_t all = Names().size();
    SmartFilledComponent* banks = List("Packs Filter");
    SmartFilledComponent* types = List("Types Filter");
    ASSERT_NE(banks, nullptr);
    ASSERT_NE(types, nullptr);
    EditableButton* second = nullptr;
    OnMessageThread([&] {
        ASSERT_EQ(banks->GetController(), &browser->GetPacks()) << "the browser binds its bank list";
        EXPECT_NE(Item(*banks, "Essentials"), nullptr);
        second = Item(*banks, kSecondBank);
    });
    ASSERT_NE(second, nullptr) << "both banks are listed";
    EXPECT_TRUE(Chips().empty()) << "no filter is active yet";

    Click(second);
    std::vector<std::string> names = Names();
    std::sort(names.begin(), names.end());
    std::vector<std::string> moved = kMoved;
    std::sort(moved.begin(), moved.end());
    EXPECT_EQ(names, moved) << "the bank's presets only";
    EXPECT_EQ(Chips(), std::vector<std::string>{kSecondBank}) << "the bank shows as an active filter";
    OnMessageThread([&] {
        EXPECT_TRUE(second->GetToggleState()) << "the bank is shown chosen";
        // A bank is both a bank and a user bank filter; only one chip shows.
        const auto& entries = view_->GetActiveFilters().GetEntries();
        ASSERT_EQ(entries.size(), 2u);
        EXPECT_EQ(entries[0].mKind, SearchFilterKind::Bank);
        EXPECT_EQ(entries[1].mKind, SearchFilterKind::UserBank);
    });

    // The types that the bank does not hold are dimmed and refuse clicks; its pads are not.
    juce::Image shot;
    juce::Rectangle<int> pad, bass;
    EditableButton* bassItem = nullptr;
    OnMessageThread([&] {
        EditableButton* padItem = Item(*types, "Pad");
        bassItem = Item(*types, "Bass");
        ASSERT_NE(padItem, nullptr);
        ASSERT_NE(bassItem, nullptr);
        EXPECT_TRUE(padItem->isEnabled());
        EXPECT_FALSE(bassItem->isEnabled()) << "no Bass preset in the bank";
        pad = screen->getLocalArea(padItem, padItem->getLocalBounds());
        bass = screen->getLocalArea(bassItem, bassItem->getLocalBounds());
        shot = ZephGuiTest::Snapshot(*screen);
    });
    ASSERT_NE(bassItem, nullptr);
    const juce::Colour label(0xFFB9C2CCu);
    // Written only when a check fails (the stream after a check runs only then).
    const auto png = [&shot] {
        return ZephGuiTest::WritePng(shot, ZephGuiTest::ArtifactFolder() / "preset-browser-filters.png")
                   ? "preset-browser-filters.png"
                   : "not written";
    };
    EXPECT_TRUE(AreaHolds(shot, pad.reduced(3), label, 24)) << "an available type in the label colour; " << png();
    EXPECT_FALSE(AreaHolds(shot, bass.reduced(3), label, 40)) << "an unavailable type is dimmed; " << png();
    EXPECT_TRUE(AreaHolds(shot, bass.reduced(3), juce::Colour(0xFF252A31u).interpolatedWith(label, 0.4f), 24))
        << "its name still shows, faintly; " << png();
    Click(bassItem);
    EXPECT_EQ(Names().size(), moved.size()) << "a click on a dimmed value changes nothing";

    // The chip removes its filter: every row comes back, and the chip goes.
    EditableButton* chip = nullptr;
    OnMessageThread([&] { chip = Item(*dynamic_cast<ActiveFiltersComponent*>(Find("Active Filters")), kSecondBank); });
    Click(chip);
    EXPECT_EQ(Names().size(), all) << "every preset again";
    EXPECT_TRUE(Chips().empty());
    OnMessageThread([&] {
        EXPECT_FALSE(second->GetToggleState());
        EXPECT_TRUE(view_->GetActiveFilters().GetEntries().empty());
        EXPECT_TRUE(bassItem->isEnabled()) << "every type leads to presets again";
    });
}

// The browser set up in filter mode; a click on a type (a list that keeps one value) closes the
// hover panel over the presets, and the stepping back to filter mode is the browser's slot.
TEST_F(PresetBrowserFilters, AClickOnAValueOfAOneValueListClosesTheHoverPanel)
{
    OpenBrowser();
    EXPECT_EQ(controller->Presets().GetBrowserModeParameter(), 1.0f) << "the built browser is in filter mode";
    SmartFilledComponent* types = List("Types Filter");
    ASSERT_NE(types, nullptr);
    DeclarativeUI::SmartComponent* panel = Find("Filter Hover Panel");
    ASSERT_NE(panel, nullptr);
    EditableButton* keys = nullptr;
    OnMessageThread([&] {
        const juce::Point<int> origin = view_->localPointToGlobal(juce::Point<int>());
        view_->ShowFilterHoverPanel(&browser->GetTypes(), origin.x + 400, origin.y + 300, "Keys", "", "");
        EXPECT_TRUE(panel->isVisible());
        keys = Item(*types, "Keys");
    });
    ASSERT_NE(keys, nullptr);
    Click(keys);
    OnMessageThread([&] {
        EXPECT_FALSE(panel->isVisible()) << "the choice is made: the panel goes";
        EXPECT_EQ(browser->GetTypes().GetSelection(), (std::set<std::string>{"Keys"}));
        // Back from the keyboard's tree browsing to the filters.
        browser->GoBack();
        ASSERT_TRUE(browser->IsHardwareBrowsing());
        ASSERT_TRUE(InvokeVoidSlot(*view_, "SwitchToFilterModePreset"));
        EXPECT_FALSE(browser->IsHardwareBrowsing());
    });
}

// The keyboard's tree browsing: entering a type leaves the panels open; reaching a subtype (a
// leaf of the tree) hides the hover panel and tells the screen to close its filter panels.
TEST_F(PresetBrowserFilters, ALeafReachedInTheKeyboardsTreeClosesTheFilterPanels)
{
    OpenBrowser();
    DeclarativeUI::SmartComponent* panel = Find("Filter Hover Panel");
    ASSERT_NE(panel, nullptr);
    SignalSink closed;
    OnMessageThread([&] {
        ASSERT_TRUE(closed.Listen(*view_, "CloseFilterPanels", "Void"));
        const juce::Point<int> origin = view_->localPointToGlobal(juce::Point<int>());
        view_->ShowFilterHoverPanel(&browser->GetTypes(), origin.x + 400, origin.y + 300, "Keys", "", "");
        ASSERT_TRUE(panel->isVisible());
        // The encoder's first turn starts at the first type, entering it shows its subtypes.
        browser->StepPreset(1);
        ASSERT_NE(browser->GetCurrentNode(), nullptr);
        browser->EnterSelectedNode();
        const ExploreNode* type = browser->GetCurrentNode();
        ASSERT_NE(type, nullptr);
        ASSERT_EQ(type->mKind, ExploreNode::kType);
        ASSERT_FALSE(type->mChildren.empty()) << type->mName << ": the factory bank's types have subtypes";
        EXPECT_TRUE(panel->isVisible()) << "a type with subtypes is not a leaf";
        EXPECT_EQ(closed.count, 0);
        browser->EnterSelectedNode();
        ASSERT_NE(browser->GetCurrentNode(), nullptr);
        EXPECT_TRUE(browser->GetCurrentNode()->mChildren.empty()) << "a subtype";
        EXPECT_FALSE(panel->isVisible()) << "the leaf hides the hover panel";
        EXPECT_EQ(closed.count, 1) << "and closes the filter panels once";
    });
}

TEST_F(PresetBrowserFilters, TwoChosenValuesShowTwoChipsAndRemovingOneKeepsTheOther)
{
    OpenBrowser();
    SmartFilledComponent* banks = List("Packs Filter");
    SmartFilledComponent* types = List("Types Filter");
    ASSERT_NE(banks, nullptr);
    ASSERT_NE(types, nullptr);
    EditableButton* essentials = nullptr;
    EditableButton* keys = nullptr;
    OnMessageThread([&] {
        essentials = Item(*banks, "Essentials");
        keys = Item(*types, "Keys");
    });
    Click(essentials);
    Click(keys);
    EXPECT_EQ(Chips(), (std::vector<std::string>{"Essentials", "Keys"})) << "in the order they were chosen";
    const std::vector<std::string> keysRows = Names();
    EXPECT_EQ(keysRows.size(), 7u) << "the bank's keys";

    // The bank's chip goes; the type stays chosen and filters alone.
    EditableButton* chip = nullptr;
    OnMessageThread([&] { chip = Item(*dynamic_cast<ActiveFiltersComponent*>(Find("Active Filters")), "Essentials"); });
    Click(chip);
    EXPECT_EQ(Chips(), std::vector<std::string>{"Keys"});
    OnMessageThread([&] {
        EXPECT_FALSE(essentials->GetToggleState());
        EXPECT_TRUE(keys->GetToggleState());
    });
    EXPECT_EQ(Names().size(), 7u) << "the keys of every bank (the second bank has none)";
}

TEST_F(PresetBrowserFilters, ATypeChosenInTheSearchPopupShowsItsChipAndBothStaySharpAt200Percent)
{
    OpenBrowser();
    Search("pad");
    OnMessageThread([&] {
        SearchResultDialog* dialog = Dialog();
        ASSERT_NE(dialog, nullptr);
        for (SearchResultComponent* item : dialog->GetItems())
            if (item->GetItem().mKind == SearchFilterKind::Type && item->GetItem().mName == "Pad") {
                ZephGuiTest::MouseEventBuilder(*item).Click(10, 10);
                break;
            }
    });
    EXPECT_EQ(Chips(), std::vector<std::string>{"Pad"}) << "the popup's choice is an active filter too";
    juce::Image shot;
    juce::Rectangle<int> chip, pad;
    OnMessageThread([&] {
        SmartFilledComponent* types = List("Types Filter");
        ASSERT_NE(types, nullptr);
        EditableButton* padItem = Item(*types, "Pad");
        EditableButton* chipItem = Item(*dynamic_cast<ActiveFiltersComponent*>(Find("Active Filters")), "Pad");
        ASSERT_NE(padItem, nullptr);
        ASSERT_NE(chipItem, nullptr);
        EXPECT_TRUE(padItem->GetToggleState()) << "and chosen in its list";
        pad = screen->getLocalArea(padItem, padItem->getLocalBounds());
        chip = screen->getLocalArea(chipItem, chipItem->getLocalBounds());
        shot = screen->createComponentSnapshot(screen->getLocalBounds(), true, 2.0f);
    });
    ASSERT_FALSE(chip.isEmpty());
    const auto doubled = [](juce::Rectangle<int> r) { return r * 2; };
    const auto png = [&shot] {
        return ZephGuiTest::WritePng(shot, ZephGuiTest::ArtifactFolder() / "preset-browser-filters-200.png")
                   ? "preset-browser-filters-200.png"
                   : "not written";
    };
    const juce::Colour teal(0xFF3FD0C8u);
    EXPECT_TRUE(ZephGuiTest::ProbePixels(
        shot,
        {{"chip face", doubled(chip).getX() + 6, doubled(chip).getCentreY(), juce::Colour(0xFF1F4A4Au)},
         {"chosen type's face", doubled(pad).getX() + 6, doubled(pad).getCentreY(), juce::Colour(0xFF1F4A4Au)}},
        "filters-200"));
    EXPECT_TRUE(AreaHolds(shot, doubled(chip).reduced(8), teal, 24)) << "the chip's name at 200 %; " << png();
    EXPECT_TRUE(AreaHolds(shot, doubled(pad).reduced(8), teal, 24)) << "the chosen type's name at 200 %; " << png();
}

TEST_F(PresetBrowserFilters, WhenTheColumnGrowsEachListStillStartsBelowTheOneBefore)
{
    OpenBrowser();
    // "My Banks Filter" lists no bank of the user's yet: it and its caption take no room.
    const std::vector<std::string> names = {"Packs Filter",
                                            "Types Filter",
                                            "Designers Filter",
                                            "Characteristics Styles Filter",
                                            "Characteristics Genres Filter",
                                            "Characteristics Characteristics Filter"};
    OnMessageThread([&] {
        ASSERT_NE(Find("My Banks Filter"), nullptr);
        EXPECT_FALSE(Find("My Banks Filter")->isVisible());
        EXPECT_FALSE(Find("My Banks Filter Caption")->isVisible());
    });
    const auto check = [&](const char* when) {
        OnMessageThread([&] {
            int bottom = 0;
            for (const std::string& name : names) {
                DeclarativeUI::SmartComponent* caption = Find(name + " Caption");
                DeclarativeUI::SmartComponent* list = Find(name);
                ASSERT_NE(caption, nullptr);
                ASSERT_NE(list, nullptr);
                EXPECT_TRUE(list->isVisible() && caption->isVisible()) << name << " " << when;
                EXPECT_GE(caption->getY(), bottom) << name << " " << when;
                EXPECT_GE(list->getY(), caption->getBottom()) << name << " " << when;
                bottom = list->getBottom();
            }
        });
    };
    check("at first");
    // The column half as wide again (its height kept): every list scales its chips with its width
    // and lays them out anew, taller than its place in the GUI XML.
    OnMessageThread([&] {
        DeclarativeUI::SmartComponent* column = Find("Browser Filters");
        ASSERT_NE(column, nullptr);
        column->setSize(column->getWidth() * 3 / 2, column->getHeight());
    });
    check("wider");
}

TEST_F(PresetBrowserFilters, TheLastChipClearsEveryFilterAndShowsOnlyWhileOneIsActive)
{
    OpenBrowser();
    const std::size_t all = Names().size();
    EditableButton* clear = nullptr;
    OnMessageThread([&] {
        auto* active = dynamic_cast<ActiveFiltersComponent*>(Find("Active Filters"));
        ASSERT_NE(active, nullptr);
        ASSERT_GE(active->GetItems().size(), 1u);
        clear = active->GetItems()[0];
        EXPECT_EQ(clear->GetText(), "CLEAR ALL");
        EXPECT_FALSE(clear->isVisible()) << "hidden while no filter is active";
    });
    EditableButton* night = nullptr;
    EditableButton* pad = nullptr;
    OnMessageThread([&] {
        night = Item(*List("Packs Filter"), kSecondBank);
        pad = Item(*List("Types Filter"), "Pad");
    });
    Click(night);
    Click(pad);
    EXPECT_EQ(Chips(), (std::vector<std::string>{kSecondBank, "Pad"}));
    OnMessageThread([&] {
        auto* active = dynamic_cast<ActiveFiltersComponent*>(Find("Active Filters"));
        clear = active->GetItems()[active->GetActiveCount() - 1];
        EXPECT_EQ(clear->GetText(), "CLEAR ALL");
        EXPECT_TRUE(clear->isVisible()) << "shown after the filter chips";
        EXPECT_EQ(clear->GetDeleteButton(), nullptr) << "the last chip carries no cross";
    });
    // One filter taken off: the final chip now reuses the item that was the type's chip, and
    // loses its cross.
    Click(pad);
    EXPECT_EQ(Chips(), (std::vector<std::string>{kSecondBank}));
    OnMessageThread([&] {
        auto* active = dynamic_cast<ActiveFiltersComponent*>(Find("Active Filters"));
        clear = active->GetItems()[active->GetActiveCount() - 1];
        EXPECT_EQ(clear->GetText(), "CLEAR ALL");
        EXPECT_TRUE(clear->isVisible());
        EXPECT_EQ(clear->GetDeleteButton(), nullptr) << "no cross left from the chip it reuses";
        EXPECT_NE(active->GetItems()[0]->GetDeleteButton(), nullptr) << "the bank's chip keeps its own";
    });
    Click(pad);
    EXPECT_EQ(Chips(), (std::vector<std::string>{kSecondBank, "Pad"}));
    OnMessageThread([&] {
        auto* active = dynamic_cast<ActiveFiltersComponent*>(Find("Active Filters"));
        clear = active->GetItems()[active->GetActiveCount() - 1];
        EXPECT_NE(active->GetItems()[1]->GetDeleteButton(), nullptr) << "a value's chip gets its cross back";
    });
    Click(clear);
    EXPECT_TRUE(Chips().empty());
    EXPECT_EQ(Names().size(), all);
    OnMessageThread([&] { EXPECT_FALSE(clear->isVisible()) << "alone again, hidden again"; });
    OnMessageThread([&] {
        EXPECT_TRUE(browser->GetPacks().GetSelection().empty());
        EXPECT_TRUE(browser->GetTypes().GetSelection().empty());
        EXPECT_FALSE(pad->GetToggleState());
    });
}

// One list per characteristic kind: each shows its kind's names and nothing else, in the
// column's order STYLES, GENRES, CHARACTERISTICS; a genre's click keeps the presets of that genre
// (as the database has them), shows its chip, and dims the styles no such preset has.
TEST_F(PresetBrowserFilters, EachCharacteristicKindHasItsListAndAGenresClickFiltersTheRows)
{
    OpenBrowser();
    const std::size_t all = Names().size();
    const std::vector<std::string> kinds = {"Styles", "Genres", "Characteristics"};
    std::string genre;
    OnMessageThread([&] {
        FilterCharacteristicsController& characteristics = browser->GetCharacteristics();
        std::size_t shown = 0;
        for (const std::string& kind : kinds) {
            SmartFilledComponent* kindList = List("Characteristics " + kind + " Filter");
            ASSERT_NE(kindList, nullptr) << kind;
            EXPECT_EQ(kindList->GetController(), &characteristics) << kind;
            EXPECT_EQ(characteristics.GetKindView(kind), kindList) << kind;
            const TextList expected = characteristics.GetKindValues(kind);
            EXPECT_FALSE(expected.empty()) << "the factory bank has " << kind;
            EXPECT_EQ(kindList->GetNames(), expected) << kind;
            for (const std::string& name : expected)
                EXPECT_NE(Item(*kindList, name), nullptr) << kind << ": " << name;
            shown += expected.size();
        }
        EXPECT_EQ(shown, characteristics.GetValues().size()) << "every characteristic in one list";
        genre = characteristics.GetKindValues("Genres").front();
    });
    std::string counted;
    OnMessageThread([&] {
        browser->GetModel().GetDatabase().execute(
            "SELECT COUNT(DISTINCT pc.preset_key) FROM Preset_Characteristics pc JOIN Characteristics c ON "
            "c.key_id = pc.characteristic_key WHERE c.name = ?",
            {genre}, counted);
    });
    ASSERT_GT(std::atoi(counted.c_str()), 0);
    ASSERT_LT(static_cast<std::size_t>(std::atoi(counted.c_str())), all) << "a genre of some presets only";

    EditableButton* item = nullptr;
    OnMessageThread([&] { item = Item(*List("Characteristics Genres Filter"), genre); });
    Click(item);
    EXPECT_EQ(Names().size(), static_cast<std::size_t>(std::atoi(counted.c_str()))) << genre;
    EXPECT_EQ(Chips(), std::vector<std::string>{genre});
    OnMessageThread([&] {
        EXPECT_TRUE(item->GetToggleState());
        // The styles of the genre's presets stay offered, the others are dimmed.
        SmartFilledComponent* styles = List("Characteristics Styles Filter");
        int offered = 0, dimmed = 0;
        for (const std::string& style : browser->GetCharacteristics().GetKindValues("Styles")) {
            EditableButton* chip = Item(*styles, style);
            ASSERT_NE(chip, nullptr) << style;
            (chip->isEnabled() ? offered : dimmed) += 1;
            EXPECT_EQ(chip->isEnabled(), browser->GetCharacteristics().IsAvailable(style)) << style;
        }
        EXPECT_GT(dimmed, 0) << "some style no preset of the genre has";
    });
    Click(item);
    EXPECT_EQ(Names().size(), all) << "a second click takes the genre back";
    EXPECT_TRUE(Chips().empty());
}

// The user's banks have a list of their own under the banks, shown once there is one: a bank
// saved into by the user appears there (the factory banks do not), and its click lists the bank's
// presets and shows it chosen in the banks' list too; a click there on another bank takes the
// choice from the user's list.
TEST_F(PresetBrowserFilters, MyBanksListsTheUsersBanksAndItsClickChoosesTheBank)
{
    OpenBrowser();
    SmartFilledComponent* mine = List("My Banks Filter");
    ASSERT_NE(mine, nullptr);
    OnMessageThread([&] {
        EXPECT_EQ(mine->GetController(), &browser->GetUserBanks());
        EXPECT_TRUE(mine->GetNames().empty());
        EXPECT_FALSE(mine->isVisible()) << "no bank of the user's yet";
        ASSERT_TRUE(browser->LoadResultRow(0));
        PresetDataId kept = controller->Presets().GetCurrentPresetId();
        kept.mName = "Kept";
        kept.mPackName = "Mine";
        kept.mIsFactory = false;
        ASSERT_TRUE(controller->Presets().SaveCurrentPresetAs(kept, 0, false));
    });
    OnMessageThread([&] {
        EXPECT_EQ(mine->GetNames(), std::vector<std::string>{"Mine"}) << "the user's bank alone";
        EXPECT_TRUE(mine->isVisible());
        EXPECT_TRUE(Find("My Banks Filter Caption")->isVisible());
        EXPECT_GE(mine->getY(), Find("My Banks Filter Caption")->getBottom());
        EXPECT_GE(Find("Types Filter Caption")->getY(), mine->getBottom()) << "the lists below make room";
        EXPECT_NE(Item(*List("Packs Filter"), "Mine"), nullptr) << "and among every bank";
    });
    EditableButton* item = nullptr;
    OnMessageThread([&] { item = Item(*mine, "Mine"); });
    ASSERT_NE(item, nullptr);
    Click(item);
    EXPECT_EQ(Names(), std::vector<std::string>{"Kept"});
    OnMessageThread([&] {
        EXPECT_EQ(browser->GetPacks().GetSelectedItems(), std::vector<std::string>{"Mine"});
        EXPECT_TRUE(item->GetToggleState());
        EditableButton* bank = Item(*List("Packs Filter"), "Mine");
        ASSERT_NE(bank, nullptr);
        EXPECT_TRUE(bank->GetToggleState()) << "chosen in the banks' list too";
    });
    EXPECT_EQ(Chips(), std::vector<std::string>{"Mine"});
    EditableButton* essentials = nullptr;
    OnMessageThread([&] { essentials = Item(*List("Packs Filter"), "Essentials"); });
    Click(essentials);
    OnMessageThread([&] {
        EXPECT_EQ(browser->GetPacks().GetSelectedItems(), std::vector<std::string>{"Essentials"});
        EXPECT_TRUE(browser->GetUserBanks().GetSelection().empty());
        EXPECT_FALSE(item->GetToggleState()) << "the user's list follows the banks' choice";
    });
}

// The controller keyboard's encoder browsing the types marks the type it is on in the column's
// types list and scrolls the column (a view too low for its lists, scrolled to its end) so that
// the type is wholly in sight; the next step marks the next type.
TEST_F(PresetBrowserFilters, TheEncodersTypeIsMarkedInTheColumnAndScrolledIntoSight)
{
    OpenBrowser();
    ZoomableComponent* filterView = nullptr;
    SmartFilledComponent* types = nullptr;
    OnMessageThread([&] {
        filterView = dynamic_cast<ZoomableComponent*>(Find("Browser Filters View"));
        types = List("Types Filter");
        ASSERT_NE(filterView, nullptr);
        ASSERT_NE(types, nullptr);
        filterView->setSize(filterView->getWidth(), 60);
    });
    ASSERT_NE(filterView, nullptr);
    ASSERT_NE(types, nullptr);
    const auto inSight = [&](std::size_t index) {
        bool seen = false;
        OnMessageThread([&] {
            juce::Viewport& viewport = filterView->GetViewport();
            juce::Component* content = viewport.getViewedComponent();
            ASSERT_NE(content, nullptr);
            ASSERT_LT(index, types->GetActiveCount());
            EditableButton* item = types->GetItems()[index];
            seen = viewport.getViewArea().contains(content->getLocalArea(item, item->getLocalBounds()));
        });
        return seen;
    };
    OnMessageThread([&] { filterView->GetViewport().setViewPosition(0, 100000); });
    ASSERT_FALSE(inSight(0)) << "the column scrolled past the types";
    std::vector<std::string> shown;
    OnMessageThread([&] {
        shown = types->GetNames();
        const auto info = browser->BrowseFilters(1);
        EXPECT_EQ(info.mHeading, "Types");
        EXPECT_EQ(info.mName, shown.front());
        EXPECT_EQ(browser->GetTypes().GetCurrentIndex(), 0);
    });
    EXPECT_TRUE(inSight(0)) << "scrolled to the encoder's type";
    OnMessageThread([&] {
        const juce::Colour marked = types->GetItemBackground(0, false);
        EXPECT_NE(marked, types->GetItemBackground(1, false)) << "the encoder's type is marked";
        browser->BrowseFilters(1);
        EXPECT_EQ(browser->GetTypes().GetCurrentIndex(), 1);
        EXPECT_EQ(types->GetItemBackground(1, false), marked) << "the mark moves with the encoder";
        EXPECT_NE(types->GetItemBackground(0, false), marked);
        // The whole hover look follows: the marked type's text takes the hover colour, the one
        // before gives it back.
        EditableButton* now = types->GetItems()[1];
        EditableButton* before = types->GetItems()[0];
        ASSERT_NE(now->GetHoverTextColour().getARGB(), before->GetEnabledTextColour().getARGB());
        EXPECT_EQ(now->GetEnabledTextColour(), now->GetHoverTextColour()) << "the encoder's type in the hover text colour";
        EXPECT_NE(before->GetEnabledTextColour(), before->GetHoverTextColour());
        filterView->GetViewport().setViewPosition(0, 100000);
        browser->BrowseFilters(1);
    });
    EXPECT_TRUE(inSight(2));
}

// EXPLORE opens its panel over the rows: the types, sound designers and banks again (second views
// of the column's filters, with the same values); a type's click there filters the rows by it,
// closes the panel and shows the choice in the column and as a chip; CLOSE closes it untouched.
TEST_F(PresetBrowserFilters, TheExplorePanelShowsTheFiltersAgainAndAChoiceThereFiltersTheRows)
{
    OpenBrowser();
    const std::size_t all = Names().size();
    DeclarativeUI::SmartComponent* panel = nullptr;
    OnMessageThread([&] {
        panel = Find("Explore Panel");
        ASSERT_NE(panel, nullptr);
        EXPECT_FALSE(panel->isVisible());
    });
    ASSERT_NE(panel, nullptr);
    Click(Find("Explore Button"));
    EditableButton* pad = nullptr;
    OnMessageThread([&] {
        EXPECT_TRUE(panel->isVisible()) << "EXPLORE opens the panel";
        const std::vector<std::pair<std::string, std::string>> pairs = {
            {"Explore Panel Types Filter", "Types Filter"},
            {"Explore Panel Designers Filter", "Designers Filter"},
            {"Explore Panel Banks Filter", "Packs Filter"}};
        for (const auto& [second, first] : pairs) {
            SmartFilledComponent* explore = List(second);
            ASSERT_NE(explore, nullptr) << second;
            EXPECT_EQ(explore->GetController(), List(first)->GetController()) << second;
            EXPECT_FALSE(explore->GetNames().empty()) << second;
            EXPECT_EQ(explore->GetNames(), List(first)->GetNames()) << second;
        }
        pad = Item(*List("Explore Panel Types Filter"), "Pad");
    });
    ASSERT_NE(pad, nullptr);
    Click(pad);
    std::size_t pads = 0;
    OnMessageThread([&] {
        EXPECT_FALSE(panel->isVisible()) << "the choice closes the panel";
        EXPECT_EQ(browser->GetTypes().GetSelectedItems(), std::vector<std::string>{"Pad"});
        EditableButton* inColumn = Item(*List("Types Filter"), "Pad");
        ASSERT_NE(inColumn, nullptr);
        EXPECT_TRUE(inColumn->GetToggleState()) << "shown chosen in the column";
        for (const PresetResultRow& row : browser->GetModel().mResults)
            pads += row.mIdentity.mType == "Pad" ? 1 : 0;
    });
    const std::size_t shown = Names().size();
    EXPECT_GT(shown, 0u);
    EXPECT_LT(shown, all);
    EXPECT_EQ(pads, shown) << "the pads alone";
    EXPECT_EQ(Chips(), std::vector<std::string>{"Pad"});
    Click(Find("Explore Button"));
    Click(Find("Explore Panel Close"));
    OnMessageThread([&] { EXPECT_FALSE(panel->isVisible()); });
    EXPECT_EQ(Names().size(), shown) << "closed without a choice: the rows stay";
}

} // namespace
