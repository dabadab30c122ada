// The preset browser in the product's editor, on the product controller initialised on the built
// bundle, over a copy of the bundle's factory bank: the header's PRESETS button opens it over the
// page with one row per preset; a click on a row loads that preset (the rendered note changes); the
// name column's sort button reverses the order; "pad" typed into the search filters the rows once
// the search delay has run out; the star marks the preset a favourite in its file and the
// database.

#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"
#include "jucekestovalib/src/Preset/PresetData.h"
#include "jucekestovalib/src/PresetBrowserViews/PresetBrowser.h"
#include "jucekestovalib/src/PresetBrowserViews/SmartSearchBar.h"
#include "jucekestovalib/src/widgets/Button.h"
#include "support/SoundAnalysis.h"
#include "support/TestSupport.h"
#include "support/gui/GuiTestSupport.h"
#include "support/vst3/BundleController.h"
#include "support/vst3/HostObjects.h"
#include "wrapperlib/src/GUI/JucedViewComp.h"
#include "wrapperlib/src/VST3/JuceMessageThread.h"
#include "wrapperlib/src/VST3/PresetBrowserController.h"

#include <gtest/gtest.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace Kestova::JuceKestovaLib;
using ZephTest::BundleController;
using ZephTest::EchoingHandler;
namespace fs = std::filesystem;

void OnMessageThread(const std::function<void()>& call)
{
    ASSERT_TRUE(Kestova::WrapperLib::JuceMessageThread::CallOnMessageThread(call));
}

// The search delay on the test's clock: started and stopped as the bar asks, run out by the test.
struct ManualDelay : ISearchDelay
{
    explicit ManualDelay(std::function<void()> expired) : mExpired(std::move(expired)) { Last() = this; }
    ~ManualDelay() override
    {
        if (Last() == this)
            Last() = nullptr;
    }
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
    static ManualDelay*& Last()
    {
        static ManualDelay* last = nullptr;
        return last;
    }
    std::function<void()> mExpired;
    bool mRunning = false;
    int mMilliseconds = 0;
};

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
        const fs::path bank = fs::path(ZEPH_VST3_BUNDLE) / "Contents" / "preset" / "Zeph V";
        fs::copy(bank, root.Path() / "Zeph V", fs::copy_options::recursive);
        controller = new BundleController();
        ASSERT_EQ(controller->initialize(&host), kResultOk);
        OnMessageThread([&] {
            controller->setComponentHandler(&handler);
            controller->Presets().SetPresetRootFolder(root.Path().string());
            controller->CreateBrowserController((root.Path() / "db.db3").string(), {"Zeph V"}, false);
            browser = controller->Presets().GetBrowserController();
            if (browser != nullptr)
                browser->TakeUpDatabaseChanges();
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
        ZephTest::Vst3::ProcessDataBuilder data(kBlock);
        std::vector<float> held;
        controller->getParamNormalized(0);
        const int settleBlocks = static_cast<int>(0.3 * kRate / kBlock);
        const int heldBlocks = settleBlocks + static_cast<int>(0.5 * kRate / kBlock);
        const int releaseBlocks = static_cast<int>(3.0 * kRate / kBlock);
        for (int block = 0; block < heldBlocks + releaseBlocks; ++block) {
            data.inputEvents.Clear();
            data.inputChanges.Clear();
            if (block == 0)
                for (const auto& [id, value] : handler.Take())
                    data.inputChanges.Set(id, 0, value);
            if (block == settleBlocks)
                data.inputEvents.AddNoteOn(0, 57, 0.9f);
            if (block == heldBlocks)
                data.inputEvents.AddNoteOff(0, 57);
            ProcessData& record = data.Block(kBlock, false, kRate);
            record.inputParameterChanges = &data.inputChanges;
            EXPECT_EQ(controller->process(record), kResultOk);
            if (block < heldBlocks && (block - settleBlocks) * kBlock >= static_cast<int>(0.2 * kRate))
                for (int32 frame = 0; frame < kBlock; ++frame)
                    held.push_back(data.OutputSample(0, 0, static_cast<std::size_t>(frame)));
        }
        return held;
    }

    // Share of the energy between 50 Hz and 12 kHz that lies above 1 kHz, in dB.
    static double BrightnessDb(const std::vector<float>& held)
    {
        const ZephTest::Sound::Spectrum density = ZephTest::Sound::WelchDensity(held, kRate, 4096);
        double high = 0.0, all = 0.0;
        for (std::size_t k = density.BinOf(50.0); k <= density.BinOf(12000.0); ++k) {
            all += density.power[k];
            if (k >= density.BinOf(1000.0))
                high += density.power[k];
        }
        EXPECT_GT(all, 1e-9) << "the note sounds";
        return 10.0 * std::log10((high + 1e-30) / (all + 1e-30));
    }

    ZephTest::ScratchFolder root;
    ZephTest::Vst3::HostContext host;
    EchoingHandler handler;
    BundleController* controller = nullptr;
    Kestova::WrapperLib::PresetBrowserController* browser = nullptr;
    IPlugView* view = nullptr;
    juce::Component* screen = nullptr;
    DeclarativeUI::SmartComponent* content = nullptr;
    PresetBrowser* view_ = nullptr;
    PresetBrowserResultList* list = nullptr;
};

// Whether `area` of the image holds a pixel within `tolerance` of `colour` (text drawn there).
bool AreaHolds(const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x) {
            const juce::Colour p = image.getPixelAt(x, y);
            if (std::abs(p.getRed() - colour.getRed()) <= tolerance &&
                std::abs(p.getGreen() - colour.getGreen()) <= tolerance &&
                std::abs(p.getBlue() - colour.getBlue()) <= tolerance)
                return true;
        }
    return false;
}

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
    ManualDelay* delay = ManualDelay::Last();
    ASSERT_NE(delay, nullptr);
    for (const std::string typed : {"p", "pa", "pad"}) {
        OnMessageThread([&] { bar->GetEditor().insertTextAtCaret(typed.substr(typed.size() - 1)); });
        // The editor reports the change through the message thread's queue.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        std::string text;
        while (text != typed && std::chrono::steady_clock::now() < limit)
            OnMessageThread([&] { text = bar->GetText(); });
        ASSERT_EQ(text, typed);
    }
    EXPECT_TRUE(delay->IsRunning());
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

} // namespace
