#pragma once

// The preset browser tests' fixture: the product's editor on the product controller initialised on
// the built bundle, over a copy of the bundle's factory bank, its browser opened over the page.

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

inline bool InvokeVoidSlot(DeclarativeUI::Slots& owner, const std::string& name)
{
    DeclarativeUI::SignalSlotEntry entry;
    if (!owner.GetSlot(name, entry))
        return false;
    boost::any_cast<std::function<void()>>(entry.mHolder)();
    return true;
}

inline std::string Lower(std::string text)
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

} // namespace
