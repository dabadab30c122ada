/*
 * Starts the editor on a scratch bank for each test and supplies the helpers that click, type,
 * wait and read pixels. SetUp writes the preset files first, then starts the controller, opens the
 * browser over them and finds the preset toolbar in the view's component tree. A test then opens a
 * window and stores its native handle in `window`, which the pointer and screen helpers rely on.
 * Components are read through OnMessageThread, while injected input and pauses stay outside it so
 * that the message thread can react. GatedChecker lets a test hold a validation part-way.
 */
#pragma once

// The sound design window's test fixture: the product's editor on the built bundle over a copy of
// the factory bank plus a pack written here, the X server's test pointer and keyboard, and the
// window's pixels read back from the screen.

#include "jucekestovalib/src/Preset/InstrumentTable.h"
#include "support/MessageThreadCall.h"
#include "jucekestovalib/src/Preset/PresetData.h"
#include "jucekestovalib/src/PresetBrowser/Playlists/PluginBrowserController.h"
#include "jucekestovalib/src/PresetBrowserViews/BrowserToolbarPreset.h"
#include "jucekestovalib/src/PresetBrowserViews/SoundDesignerWindow.h"
#include "jucekestovalib/src/SoundDesignManager/PresetFileBatch.h"
#include "jucekestovalib/src/SoundDesignManager/SpellChecker.h"
#include "jucekestovalib/src/SoundDesignManager/TypeaheadEditor.h"
#include "jucekestovalib/src/SoundDesignManager/ValidatorTab.h"
#include "support/TestSupport.h"
#include "support/gui/GuiTestSupport.h"
#include "support/vst3/BundleController.h"
#include "support/vst3/HostObjects.h"
#include "jucekestovalib/widgets/ScreenWindow.h"
#include "tools/vst3host/XWindowAccess.h"
#include "wrapperlib/src/GUI/JucedViewComp.h"
#include "wrapperlib/src/VST3/JuceMessageThread.h"
#include "zeph/editor/FactoryBankRoot.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <algorithm>
#include <fstream>
#include <initializer_list>
#include <mutex>
#include <sstream>
#include <thread>

void PrepareTestDisplay();

namespace sound_design_window_test {

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace Kestova::JuceKestovaLib;
using namespace Kestova::JuceKestovaLib::SoundDesignManager;
using ZephTest::BundleController;
namespace XWindow = Zeph::HostTool::XWindow;
namespace fs = std::filesystem;

inline constexpr const char* kPack = "Window Test";
inline const juce::Colour kPage(kPageBackground), kWindow(kWindowBackground), kProgress(kProgressColour);
// Green is 128 and red 0 here, so WaitShown accepts a pixel with green from 99 to 157 and red
// below 40.
inline const juce::Colour kGreenButton(0xFF008000u);

using ZephTest::OnMessageThread;

// The step of every polling loop below: 1000 rounds make WaitFor's 20 s, 500 rounds the 10 s of
// the screen waits. It is also handed to the XWindow calls as their wait callback.
inline void Pause() { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }

// Waits until `done` (asked on the message thread) holds; false after about 20 s.
inline bool WaitFor(const std::function<bool()>& done)
{
    for (int i = 0; i < 1000; ++i) {
        bool met = false;
        OnMessageThread([&] { met = done(); });
        if (met)
            return true;
        // Sleeps on the test's thread, between two visits to the message thread, which is then
        // free to do the work being waited for.
        Pause();
    }
    return false;
}

// Every word is spelt right; at the gate word the check waits until the test opens the gate.
class GatedChecker final : public ISpellChecker
{
public:
    explicit GatedChecker(std::string gate) : mGate(std::move(gate)) {}
    // The gate is compared exactly, case included: with the gate "quiet", the comment "a quiet pad
    // for slow chords." stops the check at its second word.
    bool IsCorrect(const std::string& word) override
    {
        std::unique_lock<std::mutex> lock(mLock);
        if (word == mGate) {
            mReached = true;
            mChanged.notify_all();
            // Waiting releases mLock, so Reached() and Open() can still be called while the check
            // is held. The predicate covers spurious wake-ups and a gate opened before the word
            // arrives.
            mChanged.wait(lock, [this] { return mOpen; });
        }
        return true;
    }
    std::vector<std::string> Suggest(const std::string&) override { return {}; }
    bool Reached()
    {
        const std::lock_guard<std::mutex> lock(mLock);
        return mReached;
    }
    // The gate opens once and stays open, so later occurrences of the word pass without waiting. A
    // held check returns only after this call.
    void Open()
    {
        const std::lock_guard<std::mutex> lock(mLock);
        mOpen = true;
        mChanged.notify_all();
    }

private:
    std::string mGate;
    // Guards mReached and mOpen, which the checking thread and the test share; mGate is not
    // changed after construction.
    std::mutex mLock;
    std::condition_variable mChanged;
    bool mReached = false;
    bool mOpen = false;
};

// Only the name and comment vary, so a finding can be traced to one of them. Tests also call it
// with an empty comment just to get an id for PathOf, and the designer, type and style set here
// reappear in the expected CSV row.
inline PresetData MakePreset(const std::string& name, const std::string& comment)
{
    PresetData preset;
    PresetDataId& id = preset.mId;
    id.mName = name;
    id.mPackName = kPack;
    id.mInstrumentId = kInstrumentZeph;
    id.mSoundDesigner = "Kestova";
    id.mType = "Pad";
    id.mSubtype = "Evolving Pad";
    id.mLegacyType = "Pad";
    id.mIsFactory = true;
    id.mComment = comment;
    id.mCharacteristics["Styles"] = {"Dark"};
    preset.mValues = {{"Polyphony", 1.0f}, {"Filter_Freq", 0.5f}};
    return preset;
}

class SoundDesignWindow : public ::testing::Test
{
protected:
    static constexpr double kRate = 48000.0;
    static constexpr int32 kBlock = 512;

    void SetUp() override
    {
        PrepareTestDisplay();
        // Fixing a finding renames preset files, so the tests work on a copy. Copy and pack must
        // both be in place before the browser is opened over this folder.
        ZephTest::CopyFactoryBank(root.Path());
        // The pack: a name with an underscore (fixable), a comment without its capital (fixable),
        // and a clean preset.
        for (PresetData preset : {MakePreset("Calm_Pad", "A calm pad for slow chords."),
                                         MakePreset("Quiet Pad", "a quiet pad for slow chords."),
                                         MakePreset("Clean Pad", "A clean pad for slow chords.")})
            ASSERT_TRUE(PresetData::WritePresetFile(PathOf(preset.mId), preset)) << preset.mId.mName;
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
        view = controller->createView("editor");
        ASSERT_NE(view, nullptr);
        OnMessageThread([&] {
            auto* top = controller->GetViewComp();
            ASSERT_NE(top, nullptr);
            auto* content = dynamic_cast<DeclarativeUI::SmartComponent*>(top->GetContent());
            ASSERT_NE(content, nullptr);
            toolbar = dynamic_cast<BrowserToolbarPreset*>(content->GetChild("Preset Toolbar", true));
        });
        // An ASSERT inside the lambda leaves only the lambda. Checking the pointer again here is
        // what stops SetUp itself when the content or the toolbar was not found.
        ASSERT_NE(toolbar, nullptr);
        ASSERT_TRUE(XWindow::Open());
        XWindow::ParkPointer();
    }
    void TearDown() override
    {
        // The test's own window goes first, because its content was built on the controller's
        // presets, and on the message thread, where JUCE components have to be deleted.
        OnMessageThread([&] { ownWindow.reset(); });
        XWindow::ParkPointer();
        if (view != nullptr)
            view->release();
        controller->setActive(false);
        OnMessageThread([&] { controller->setComponentHandler(nullptr); });
        controller->terminate();
        controller->release();
    }

    // Writing the pack and checking a fix use this same rule, so the file expected for "Calm Pad"
    // follows from its id rather than from a path spelt out in the test.
    fs::path PathOf(const PresetDataId& id) const
    {
        fs::path path = PresetFileBatch::PresetPath(root.Path(), id);
        return path;
    }

    // The window's pixels as the screen shows them.
    juce::Image Screen()
    {
        return WidgetScreen::Picture(window);
    }
    // The window's pixels once every probe shows its colour (a state change is painted on the
    // message thread's later turns), or the last picture after about 10 s for the probes to report.
    juce::Image ScreenShowing(std::initializer_list<ZephGuiTest::PixelProbe> probes)
    {
        const auto shows = [](const juce::Image& image, const ZephGuiTest::PixelProbe& probe) {
            // A probe outside the picture counts as not yet shown, so the loop goes on while the
            // window is still smaller than expected.
            if (probe.x < 0 || probe.y < 0 || probe.x >= image.getWidth() || probe.y >= image.getHeight())
                return false;
            const juce::Colour seen = image.getPixelAt(probe.x, probe.y);
            // Each channel is compared alone and the limit is included: with tolerance 6, an
            // expected 200 accepts 194 to 206.
            return std::abs(seen.getRed() - probe.expected.getRed()) <= probe.tolerance &&
                   std::abs(seen.getGreen() - probe.expected.getGreen()) <= probe.tolerance &&
                   std::abs(seen.getBlue() - probe.expected.getBlue()) <= probe.tolerance;
        };
        juce::Image image;
        for (int i = 0; i < 500; ++i) {
            image = Screen();
            if (image.isValid() &&
                std::all_of(probes.begin(), probes.end(), [&](const auto& probe) { return shows(image, probe); }))
                break;
            Pause();
        }
        // This can be an invalid image if no capture succeeded, so callers check isValid() before
        // probing it.
        return image;
    }
    void Keep(const juce::Image& image, const std::string& name)
    {
        if (const char* keep = std::getenv("ZEPH_KEEP_SNAPSHOTS"); keep != nullptr && *keep != '\0')
            ZephGuiTest::WritePng(image, ZephGuiTest::ArtifactFolder() / (name + ".png"));
    }
    // Waits (up to about 10 s) until the screen shows the window: its toolbar's green button at (x, y).
    void WaitShown(int x, int y)
    {
        bool shown = false;
        for (int i = 0; i < 500 && !shown; ++i) {
            const juce::Image image = Screen();
            // The size tests come before getPixelAt, so the point is read only once the picture
            // reaches it.
            shown = image.isValid() && image.getWidth() > x && image.getHeight() > y &&
                    std::abs(image.getPixelAt(x, y).getGreen() - kGreenButton.getGreen()) < 30 &&
                    image.getPixelAt(x, y).getRed() < 40;
            if (!shown)
                Pause();
        }
        ASSERT_TRUE(shown) << "the window never showed";
    }
    void Click(juce::Component& target, int dx = -1, int dy = -1)
    {
        juce::Point<int> at;
        OnMessageThread([&] {
            // A negative offset means the middle of that axis: a 200 by 24 field is clicked at
            // (100, 12), while Click(*cancel, 10, 10) hits near the top left corner.
            const juce::Point<int> local(dx >= 0 ? dx : target.getWidth() / 2, dy >= 0 ? dy : target.getHeight() / 2);
            // The point becomes relative to the target's top-level component, so `window` must be
            // the handle of that same component or the click lands elsewhere.
            at = target.getTopLevelComponent()->getLocalPoint(&target, local);
        });
        ASSERT_TRUE(XWindow::Move(window, at.x, at.y, Pause));
        ASSERT_TRUE(XWindow::Button(window, 1, at.x, at.y, true, Pause));
        ASSERT_TRUE(XWindow::Button(window, 1, at.x, at.y, false, Pause));
    }
    // No window is named, so the key goes to whatever holds the keyboard focus; a click or an open
    // menu has to come first.
    void Tap(const std::string& key)
    {
        std::string error;
        ASSERT_TRUE(XWindow::Key(key, XWindow::KeyAction::kTap, Pause, error)) << error;
    }
    // Opens the pack chooser with the pointer and picks the pack with the keyboard.
    void ChoosePack(ContentWindow& content, const std::string& pack)
    {
        int index = -1;
        OnMessageThread([&] {
            const TextList packs = browser->GetPackNamesForInstrument(2, 2, kInstrumentZeph);
            // The position is counted in the browser's list, so the chooser's menu must show the
            // packs in the same order.
            index = static_cast<int>(std::find(packs.begin(), packs.end(), pack) - packs.begin());
            ASSERT_LT(index, static_cast<int>(packs.size()));
        });
        Click(content.GetToolbar().GetPackChooser());
        ASSERT_TRUE(WaitFor([&] { return content.GetToolbar().GetPackChooser().isPopupActive(); }))
            << "the chooser's menu opened";
        // The first Down highlights the first row, hence one press more than the index: a pack at
        // index 2 takes three.
        for (int i = 0; i <= index; ++i)
            Tap("Down");
        Tap("Return");
        // The choice reaches the toolbar asynchronously; it loads the pack and starts the selection
        // of its presets in one go, which must end before the next task.
        ASSERT_TRUE(WaitFor([&] {
            // Idle alone would already hold before the choice arrives, so the chooser's text and
            // the loaded pack are checked with it.
            return content.GetToolbar().GetPackChooser().getText().toStdString() == pack &&
                   content.GetManager().GetSelectedPackName() == pack &&
                   content.GetManager().GetTaskState() == TaskIdle;
        })) << "the chosen pack was loaded and its presets selected";
    }
    ContentWindow& Content() { return *toolbar->GetSoundDesignWindow()->GetContent(); }

    // Declared first and therefore destroyed last, after the members that may still use files in
    // the folder.
    ZephTest::ScratchFolder root;
    ZephTest::Vst3::HostContext host;
    ZephTest::EchoingHandler handler;
    BundleController* controller = nullptr;
    Kestova::WrapperLib::PluginBrowserController* browser = nullptr;
    IPlugView* view = nullptr;
    BrowserToolbarPreset* toolbar = nullptr;
    // Filled only by a test that builds its own window; TearDown empties it while the controller
    // still exists.
    std::unique_ptr<SoundDesignerWindow> ownWindow;
    // Stays 0 until the test stores the handle of the window it opened, which must happen before
    // the first Click, Screen or WaitShown.
    unsigned long window = 0;
};


} // namespace sound_design_window_test
