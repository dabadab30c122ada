// The layered parts in the product's editor, on the product controller initialised on the built
// bundle over a copy of its factory bank, driven with JUCE mouse events: the parts panel's loader
// puts a preset into part 1 (a second engine, heard layered with slot 0), EDIT shows the part's
// own screen, whose knobs move the part's parameters and not slot 0's, Close hides it and CLEAR
// empties the part (its engine and view go). And the part views' edges: the same instrument is
// not built again, a missing part screen or container fails with its message and signal, the
// minimalistic view builds none, a view taken down while the controller terminates writes no
// "GUI Visible", the editor closed and reopened keeps the view, a new tree builds it again and
// nothing grows; a preset load selects its row in the browser. The strip's loads and CLEAR are
// undo steps that give the part back as it was.

#include "basictools/resources/Resources.h"
#include "support/vst3/ProcessingRate.h"
#include "zeph/editor/EditorTestHelpers.h"
#include "support/MessageThreadCall.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilder.h"
#include "jucekestovalib/src/graphics/KestovaImageManager.h"
#include "wrapperlib/src/actions/SamplesManager/SamplesManager.h"
#include "jucekestovalib/src/PresetBrowserViews/PresetLoaderComponent.h"
#include "jucekestovalib/src/PresetBrowserViews/PresetPopupMenu.h"
#include "jucekestovalib/src/widgets/Button.h"
#include "jucekestovalib/src/widgets/UndoSystemDisplayList.h"
#include "jucekestovalib/src/widgets/instrument/KeyboardSelector.h"
#include "jucekestovalib/src/widgets/instrument/RangeSelector.h"
#include "support/LogCapture.h"
#include "support/SoundAnalysis.h"
#include "support/TestSupport.h"
#include "support/gui/GuiTestSupport.h"
#include "support/vst3/BundleController.h"
#include "zeph/editor/FactoryBankRoot.h"
#include "support/vst3/HostObjects.h"
#include "wrapperlib/src/GUI/JucedViewComp.h"
#include "wrapperlib/src/KestovaProcessor/PlugInsManager.h"
#include "wrapperlib/src/VST3/JuceMessageThread.h"
#include "jucekestovalib/src/PresetBrowser/Playlists/PluginBrowserController.h"
#include "wrapperlib/src/VST3/UndoSystem.h"
#include "zeph/src/controller/PartSlotStrip.h"

#include <gtest/gtest.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <public.sdk/source/common/memorystream.h>

#include <malloc.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace Kestova::JuceKestovaLib;
using ZephTest::BundleController;
using ZephTest::EchoingHandler;
namespace fs = std::filesystem;

using ZephTest::kRate;
using ZephTest::kBlock;

constexpr double kA4 = 440.0;
constexpr double kFifth = 659.2551138257398;

using ZephTest::OnMessageThread;

std::size_t HeapInUse()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

using ZephTest::IdOf;

// The controller with its terminating flag in the test's hands.
class PartsController : public BundleController
{
public:
    void MarkTerminating(bool on) { mTerminating.store(on); }
};

// What the view component's signals said, in order.
struct ViewSignals : DeclarativeUI::Slots
{
    ViewSignals()
    {
        RegisterSlot<void(int)>("Edited", [this](int slot) { edited.push_back(slot); });
        RegisterSlot<void(const std::string&)>("Variation", [this](const std::string& path) { variations.push_back(path); });
        RegisterSlot<void()>("Invalid", [this] { ++invalid; });
    }
    std::vector<int> edited;
    std::vector<std::string> variations;
    int invalid = 0;
};

class PartViewsEditor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZephTest::CopyFactoryBank(root.Path());
        controller = new PartsController();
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
        OpenEditor();
        OnMessageThread([&] {
            browser->RefreshResults(true, false);
            DeclarativeUI::SignalConnector connector(controller->GetViewComp(), &signals);
            connector.Connect("CurrentSlotEdited", "Edited");
            connector.Connect("CurrentGuiVariation", "Variation");
            connector.Connect("CurrentGuiBuildInvalid", "Invalid");
        });
    }
    void TearDown() override
    {
        PresetPopupMenu::SetMenuRunner({});
        if (view != nullptr)
            view->release();
        controller->setProcessing(false);
        controller->setActive(false);
        OnMessageThread([&] { controller->setComponentHandler(nullptr); });
        controller->terminate();
        controller->release();
    }

    void OpenEditor()
    {
        view = controller->createView("editor");
        ASSERT_NE(view, nullptr);
        OnMessageThread([&] { content = dynamic_cast<DeclarativeUI::SmartComponent*>(controller->GetViewComp()->GetContent()); });
        ASSERT_NE(content, nullptr);
    }

    DeclarativeUI::SmartComponent* Find(const std::string& name)
    {
        return content != nullptr ? content->GetChild(name, true) : nullptr;
    }
    // The part's own widget `name` in its container, null when the part shows none.
    DeclarativeUI::SmartComponent* FindInPart(std::int32_t slot, const std::string& name)
    {
        DeclarativeUI::SmartComponent* container = Find("Slot " + std::to_string(slot) + " View");
        return container != nullptr && !container->GetChildEntries().empty() ? container->GetChild(name, true) : nullptr;
    }
    static void Click(DeclarativeUI::SmartComponent& button)
    {
        button.SetForcedHighlight(true);
        ZephGuiTest::MouseEventBuilder(button).Click(4, 4);
        button.SetForcedHighlight(false);
    }
    void ClickOn(const std::string& name)
    {
        OnMessageThread([&] {
            DeclarativeUI::SmartComponent* button = Find(name);
            ASSERT_NE(button, nullptr) << name;
            Click(*button);
        });
    }
    // Lets the controller's queue deliver what the loads posted (the slot refreshes).
    void Settle()
    {
        for (int i = 0; i < 3; ++i)
            OnMessageThread([] {});
    }

    Kestova::WrapperLib::PlugInsManager& Engines() { return *controller->GetProcessing()->GetPlugInsManager(); }
    std::uint32_t Id(std::int32_t slot, const std::string& name)
    {
        std::uint32_t index = 0;
        EXPECT_TRUE(controller->GetParamDescProxy().GetParamIndexFromName(slot, name, index)) << name;
        return Kestova::WrapperLib::MakeParamId(slot, index);
    }
    float Param(std::int32_t slot, const std::string& name)
    {
        float value = -1.0f;
        OnMessageThread([&] { value = controller->GetParamFloat(Id(slot, name)); });
        return value;
    }
    void SetParam(std::int32_t slot, const std::string& name, float value)
    {
        OnMessageThread([&] { controller->SetParamValue(2, Id(slot, name), Kestova::WrapperLib::ParamValue(value)); });
    }
    float GuiVisible(std::int32_t slot)
    {
        float value = -1.0f;
        OnMessageThread([&] {
            const std::uint32_t id = controller->GetReservedInternalParamId(slot, 13);
            value = id == Kestova::WrapperLib::kNoParamId ? -2.0f : controller->GetParamFloat(id);
        });
        return value;
    }

    // The history's clock in the test's hands, each call a second after the last: every step is
    // one of its own, and none comes in the guard after the history's start.
    void HistoryLater()
    {
        if (historyNow == nullptr) {
            historyNow = std::make_shared<std::int64_t>(Kestova::WrapperLib::UndoSystem::SteadyNanoseconds() + 10'000'000'000);
            OnMessageThread([&] { controller->GetUndoSystem().SetClock([now = historyNow] { return *now; }); });
        }
        *historyNow += 1'000'000'000;
    }

    // Chooses the preset `name` in part `slot`'s loader through the pack menu.
    void ChooseForPart(std::int32_t slot, const std::string& name)
    {
        PresetPopupMenu::SetMenuRunner([name](juce::PopupMenu& menu, PresetPopupMenu&) { return IdOf(menu, name); });
        ClickOn("Parts Tab");
        ClickOn("Part " + std::to_string(slot) + " Loader");
        PresetPopupMenu::SetMenuRunner({});
        Settle();
    }

    // A held A4 and its release, after the host's pending edits; the left channel.
    std::vector<float> PlayA4(double heldSeconds = 1.4, int16 note = 69)
    {
        ZephTest::Vst3::ProcessDataBuilder data(kBlock);
        std::vector<float> out;
        const int held = static_cast<int>(heldSeconds * kRate / kBlock);
        for (int block = 0; block < held + static_cast<int>(6.0 * kRate / kBlock); ++block) {
            data.inputEvents.Clear();
            data.inputChanges.Clear();
            if (block == 0) {
                for (const auto& [id, value] : handler.Take())
                    data.inputChanges.Set(id, 0, value);
                data.inputEvents.AddNoteOn(0, note, 0.8f);
            }
            if (block == held)
                data.inputEvents.AddNoteOff(0, note);
            ProcessData& record = data.Block(kBlock, true, kRate);
            record.inputParameterChanges = &data.inputChanges;
            EXPECT_EQ(controller->process(record), kResultOk);
            for (int32 frame = 0; frame < kBlock; ++frame)
                out.push_back(data.OutputSample(0, 0, static_cast<std::size_t>(frame)));
        }
        return out;
    }
    // The magnitude at `frequency` over the held note (0.6 s to 1.3 s).
    static double Magnitude(const std::vector<float>& take, double frequency)
    {
        using namespace ZephTest::Sound;
        const std::size_t n = PowerOfTwoAtMost(static_cast<std::size_t>(0.6 * kRate));
        const std::vector<double> window = MakeWindow(Window::BlackmanHarris, n);
        return DtftMagnitude(take, window, static_cast<std::size_t>(0.7 * kRate), frequency, kRate);
    }

    ZephTest::ScratchFolder root;
    ZephTest::Vst3::HostContext host;
    EchoingHandler handler;
    PartsController* controller = nullptr;
    Kestova::WrapperLib::PluginBrowserController* browser = nullptr;
    IPlugView* view = nullptr;
    DeclarativeUI::SmartComponent* content = nullptr;
    ViewSignals signals;
    std::shared_ptr<std::int64_t> historyNow;
};

TEST_F(PartViewsEditor, APartChosenEditedClosedAndClearedFromTheEditor)
{
    // Slot 0 alone: A4, no fifth.
    const std::vector<float> alone = PlayA4();
    ASSERT_GT(Magnitude(alone, kA4), 0.0);
    ASSERT_EQ(Engines().GetEngineCount(), 1);

    // Part 1's loader: the pack menu's "Classic Poly Pad" goes into part 1 with its own engine.
    ChooseForPart(1, "Classic Poly Pad");
    EXPECT_EQ(Engines().GetEngineCount(), 2) << "the part has an engine of its own";
    ASSERT_NE(Engines().GetHandler(1), nullptr);
    EXPECT_EQ(controller->GetSlot(1).mInstrumentIndex, 51);
    EXPECT_FLOAT_EQ(Param(0, "SlotActive1"), 1.0f) << "the part's light is on";
    std::string shown;
    OnMessageThread([&] { shown = Find("Part 1 Loader")->GetText(); });
    EXPECT_EQ(shown, "Classic Poly Pad");
    ASSERT_FALSE(controller->Presets().GetEditedParts().empty());
    EXPECT_EQ(controller->Presets().GetEditedParts()[0].mName, "Classic Poly Pad");

    // Layered: the part a fifth up (slot 0's part transposition) sounds beside slot 0's A4.
    SetParam(0, "Slot1_Transpose", 19.0f / 24.0f);
    const std::vector<float> layered = PlayA4();
    EXPECT_GT(Magnitude(layered, kA4), 0.5 * Magnitude(alone, kA4)) << "slot 0 plays on";
    EXPECT_GT(Magnitude(layered, kFifth), 0.2 * Magnitude(layered, kA4)) << "part 1 sounds its fifth";
    EXPECT_TRUE(ZephTest::Sound::Scan(layered).Clean());

    // EDIT: the part's frame over the page with the part's own screen in "Slot 1 View".
    ClickOn("Part 1 Edit");
    bool frameShown = false;
    DeclarativeUI::SmartComponent* cutoff = nullptr;
    OnMessageThread([&] {
        frameShown = Find("Slot 1 View Frame")->isVisible();
        cutoff = FindInPart(1, "Part Filter_Freq");
    });
    EXPECT_TRUE(frameShown);
    ASSERT_NE(cutoff, nullptr) << "the part's screen is built into its container";
    // The frame as drawn: its caption's amber rule, and the part's own SAW switch lit.
    juce::Image frameImage;
    OnMessageThread([&] { frameImage = ZephGuiTest::Snapshot(*Find("Slot 1 View Panel")); });
    EXPECT_TRUE(ZephGuiTest::ProbePixels(frameImage,
                                         {{"caption rule", 26, 31, juce::Colour(0xFFFF9F43u), 8},
                                          {"part's SAW switch", 34, 80, juce::Colour(0xFF1F4A4Au), 8}},
                                         "part-frame"));
    // The main sound's page lies under the frame's veil: a press on one of its knobs (slot 0's
    // cutoff, beside the part's panel) reaches the veil, not the knob; the header stays live.
    OnMessageThread([&] {
        DeclarativeUI::SmartComponent* frame = Find("Slot 1 View Frame");
        DeclarativeUI::SmartComponent* pageCutoff = Find("Filter_Freq");
        DeclarativeUI::SmartComponent* pageLevel = Find("Osc_Level2");
        ASSERT_NE(frame, nullptr);
        // Shown within the editor's content (the editor is on no desktop here).
        const auto shown = [&](juce::Component* c) {
            for (; c != nullptr && c != content; c = c->getParentComponent())
                if (!c->isVisible())
                    return false;
            return c == content;
        };
        for (DeclarativeUI::SmartComponent* knob : {pageCutoff, pageLevel}) {
            if (knob == nullptr || !shown(knob))
                continue;
            const juce::Point<int> centre = content->getLocalPoint(knob, knob->getLocalBounds().getCentre());
            juce::Component* hit = content->getComponentAt(centre);
            EXPECT_TRUE(hit == frame || (hit != nullptr && frame->isParentOf(hit))) << knob->getName();
            EXPECT_FALSE(hit == knob || (hit != nullptr && knob->isParentOf(hit))) << knob->getName();
        }
        ASSERT_TRUE(pageLevel != nullptr && shown(pageLevel)) << "the oscillators page shows under the veil";
        EXPECT_EQ(frame->getBounds(), juce::Rectangle<int>(0, 56, content->getWidth(), content->getHeight() - 56))
            << "the veil covers the editor under its header";
    });
    EXPECT_EQ(controller->Presets().GetEditedPart(), 1);
    EXPECT_EQ(controller->GetSlot(1).mViewInstrumentName, "Zeph V");
    EXPECT_FLOAT_EQ(GuiVisible(1), 1.0f);
    EXPECT_EQ(signals.edited, std::vector<int>{1});
    EXPECT_EQ(signals.variations, (std::vector<std::string>{"bitmap/bmp/100%/instrument_splash/Zeph V.jpg", ""}));

    // A drag down the part's cutoff knob closes part 1's filter, not slot 0's.
    const float slot0Cutoff = Param(0, "Filter_Freq");
    const float partCutoff = Param(1, "Filter_Freq");
    OnMessageThread([&] {
        ZephGuiTest::MouseEventBuilder mouse(*cutoff);
        const float c = static_cast<float>(cutoff->getWidth()) / 2.0f;
        mouse.Move(c, c);
        mouse.Down(c, c);
        mouse.Drag(c, c + 60.0f);
        mouse.Drag(c, c + 160.0f);
        mouse.Up(c, c + 160.0f);
    });
    EXPECT_LT(Param(1, "Filter_Freq"), partCutoff - 0.2f) << "the part's own cutoff moved";
    EXPECT_FLOAT_EQ(Param(0, "Filter_Freq"), slot0Cutoff) << "slot 0's did not";
    const std::vector<float> darker = PlayA4();
    // The part's spectrum tilts down: its third harmonic against its fundamental (no harmonic of
    // slot 0's A4 lies at either). Slot 0's A4 still sounds: its level moves from note to note
    // with its oscillators' free phases, so it is only required to be there.
    const auto tilt = [](const std::vector<float>& take) {
        return Magnitude(take, 3.0 * kFifth) / std::max(Magnitude(take, kFifth), 1e-9);
    };
    EXPECT_LT(tilt(darker), 0.5 * tilt(layered)) << "part 1 sounds darker: " << tilt(darker) << " against " << tilt(layered);
    EXPECT_GT(Magnitude(darker, kA4), 0.2 * Magnitude(alone, kA4)) << "slot 0 plays on";

    // Close hides the frame; the part keeps its view for the next EDIT.
    ClickOn("Close Instrument View 1");
    OnMessageThread([&] { frameShown = Find("Slot 1 View Frame")->isVisible(); });
    EXPECT_FALSE(frameShown);
    EXPECT_EQ(controller->Presets().GetEditedPart(), 0);

    // CLEAR empties the part: its engine and view go, the sound lists no part.
    const auto partValues = [&] {
        std::size_t count = 0;
        for (const auto& [name, value] : controller->Presets().GetEditedPreset().mValues)
            count += name.rfind("_Slot1_", 0) == 0 ? 1 : 0;
        return count;
    };
    ASSERT_GT(partValues(), 0u) << "the sound holds the part's values";
    EXPECT_EQ(controller->Presets().GetEditedPreset().mId.mInstrumentPart1, 51);
    ClickOn("Parts Tab");
    ClickOn("Part 1 Clear");
    Settle();
    EXPECT_EQ(Engines().GetEngineCount(), 1) << "the part's engine is freed";
    EXPECT_EQ(Engines().GetHandler(1), nullptr);
    EXPECT_EQ(controller->GetSlot(1).mUIBuilder, nullptr) << "and its view is deleted";
    OnMessageThread([&] {
        EXPECT_TRUE(Find("Slot 1 View")->GetChildEntries().empty());
        shown = Find("Part 1 Loader")->GetText();
    });
    EXPECT_EQ(shown, "(empty)");
    EXPECT_FLOAT_EQ(Param(0, "SlotActive1"), 0.0f);
    EXPECT_FALSE(controller->GetProcessing()->IsSlotGuiVisible(1));
    EXPECT_TRUE(controller->Presets().LayeredParts().empty());
    // Nor does it keep the part's values or instrument, which a save would otherwise still write.
    EXPECT_EQ(partValues(), 0u);
    EXPECT_EQ(controller->Presets().GetEditedPreset().mId.mInstrumentPart1, 0);
    const std::vector<float> after = PlayA4();
    EXPECT_LT(Magnitude(after, kFifth), 0.01 * Magnitude(after, kA4)) << "no fifth once the part is gone";
}

// The strip's part loads and CLEAR are undo steps: UNDO gives the part back as it was (an empty
// part: its engine freed, no second voice heard; a preset: its values again), REDO loads it again,
// and the history lists each step by name.
TEST_F(PartViewsEditor, APartsLoadAndItsClearingAreUndoSteps)
{
    const auto partName = [&] {
        const std::vector<PresetDataId>& parts = controller->Presets().GetEditedParts();
        return parts.empty() ? std::string() : parts[0].mName;
    };
    const auto loaderText = [&] {
        std::string text;
        OnMessageThread([&] { text = Find("Part 1 Loader")->GetText(); });
        return text;
    };
    // Part 1 a fifth up, so that it is heard beside slot 0's A4.
    SetParam(0, "Slot1_Transpose", 19.0f / 24.0f);
    const auto fifthHeard = [&](const char* when) {
        const std::vector<float> take = PlayA4();
        EXPECT_TRUE(ZephTest::Sound::Scan(take).Clean()) << when;
        return Magnitude(take, kFifth) / std::max(Magnitude(take, kA4), 1e-9);
    };

    HistoryLater();
    ChooseForPart(1, "Classic Poly Pad");
    ASSERT_EQ(Engines().GetEngineCount(), 2);
    EXPECT_GT(fifthHeard("loaded"), 0.2);

    // UNDO: the part is empty again, its engine freed, nothing but slot 0 heard.
    HistoryLater();
    ClickOn("Undo");
    Settle();
    EXPECT_EQ(Engines().GetEngineCount(), 1) << "the part's engine is freed again";
    EXPECT_EQ(Engines().GetHandler(1), nullptr);
    EXPECT_EQ(controller->GetSlot(1).mInstrumentIndex, 0);
    EXPECT_EQ(partName(), "");
    EXPECT_EQ(loaderText(), "(empty)");
    EXPECT_FLOAT_EQ(Param(0, "SlotActive1"), 0.0f);
    EXPECT_LT(fifthHeard("undone"), 0.01) << "no second part after the undo";

    // REDO: the part plays again.
    HistoryLater();
    ClickOn("Redo");
    Settle();
    EXPECT_EQ(Engines().GetEngineCount(), 2);
    EXPECT_EQ(partName(), "Classic Poly Pad");
    EXPECT_EQ(loaderText(), "Classic Poly Pad");
    EXPECT_GT(fifthHeard("redone"), 0.2) << "the part sounds again";

    // The part's own cutoff moved, then CLEAR and the controller's undo: the part is back with its
    // preset and the value it had.
    SetParam(1, "Filter_Freq", 0.25f);
    HistoryLater();
    ClickOn("Parts Tab");
    ClickOn("Part 1 Clear");
    Settle();
    ASSERT_EQ(Engines().GetEngineCount(), 1);
    HistoryLater();
    OnMessageThread([&] { controller->GetUndoSystem().Undo(); });
    Settle();
    EXPECT_EQ(Engines().GetEngineCount(), 2) << "the cleared part has its engine again";
    EXPECT_EQ(partName(), "Classic Poly Pad");
    EXPECT_EQ(loaderText(), "Classic Poly Pad");
    EXPECT_NEAR(Param(1, "Filter_Freq"), 0.25f, 1e-6f);
    EXPECT_GT(fifthHeard("clear undone"), 0.2);
    // The history as the HISTORY list shows it.
    const auto historyRows = [&] {
        std::vector<std::string> rows;
        OnMessageThread([&] {
            auto* list = dynamic_cast<UndoSystemDisplayList*>(Find("History List"));
            ASSERT_NE(list, nullptr);
            rows = list->GetTexts();
        });
        return rows;
    };
    EXPECT_EQ(historyRows(), (std::vector<std::string>{"Initial State", "Part 1 Load : Classic Poly Pad",
                                                       "Part 1 Clear : Classic Poly Pad"}));

    // Another preset over it, undone: the part before it, values and all.
    HistoryLater();
    ClickOn("Part 1 Next");
    Settle();
    const std::string stepped = partName();
    EXPECT_NE(stepped, "Classic Poly Pad");
    HistoryLater();
    ClickOn("Undo");
    Settle();
    EXPECT_EQ(partName(), "Classic Poly Pad");
    EXPECT_NEAR(Param(1, "Filter_Freq"), 0.25f, 1e-6f);
    EXPECT_EQ(Engines().GetEngineCount(), 2);

    // The step above the undone CLEAR took its place.
    EXPECT_EQ(historyRows(),
              (std::vector<std::string>{"Initial State", "Part 1 Load : Classic Poly Pad", "Part 1 Load : " + stepped}));
}

// A part's step outlives the strip that made it: the editor's tree built again, its undo and
// redo still empty and load the part, and the new strip shows it.
TEST_F(PartViewsEditor, APartsStepOutlivesTheStripThatMadeIt)
{
    HistoryLater();
    ChooseForPart(1, "Classic Poly Pad");
    ASSERT_EQ(Engines().GetEngineCount(), 2);
    OnMessageThread([&] {
        controller->BuildGUI(false);
        content = dynamic_cast<DeclarativeUI::SmartComponent*>(controller->GetViewComp()->GetContent());
    });
    ASSERT_NE(content, nullptr);
    std::string shown;
    for (const bool undo : {true, false}) {
        HistoryLater();
        ClickOn(undo ? "Undo" : "Redo");
        Settle();
        OnMessageThread([&] { shown = Find("Part 1 Loader")->GetText(); });
        EXPECT_EQ(Engines().GetEngineCount(), undo ? 1 : 2) << (undo ? "undone" : "redone");
        EXPECT_EQ(shown, undo ? "(empty)" : "Classic Poly Pad");
    }
}

// A preset whose instrument no part can play, loaded over a part: refused, logged, and the part it
// was to replace plays on (its engine, its preset), with no step recorded.
TEST_F(PartViewsEditor, APresetNoPartCanPlayLeavesThePartAsItWas)
{
    HistoryLater();
    ChooseForPart(1, "Classic Poly Pad");
    ASSERT_EQ(Engines().GetEngineCount(), 2);
    const std::int32_t steps = controller->GetUndoSystem().GetSize();
    EXPECT_EQ(steps, 1);
    HistoryLater();
    PresetData foreign;
    foreign.mId.mName = "Elsewhere";
    foreign.mId.mPackName = "Factory";
    foreign.mId.mInstrumentId = 9999;
    ZephTest::LogCapture log({"preset"});
    bool loaded = true;
    OnMessageThread([&] { loaded = controller->Presets().ChangePartSlotAsStep(1, foreign, "Part 1 Load : Elsewhere"); });
    Settle();
    EXPECT_FALSE(loaded);
    EXPECT_NE(log.All().find("part 1 keeps"), std::string::npos) << log.All();
    EXPECT_EQ(Engines().GetEngineCount(), 2) << "the part's engine is back";
    EXPECT_EQ(controller->GetSlot(1).mInstrumentIndex, 51);
    ASSERT_FALSE(controller->Presets().GetEditedParts().empty());
    EXPECT_EQ(controller->Presets().GetEditedParts()[0].mName, "Classic Poly Pad");
    EXPECT_EQ(controller->GetUndoSystem().GetSize(), steps);
}

TEST_F(PartViewsEditor, NextAndPreviousStepThePartThroughTheLoadersList)
{
    HistoryLater();
    ClickOn("Parts Tab");
    ClickOn("Part 2 Next");
    Settle();
    const std::string first = controller->Presets().GetEditedParts().size() >= 2
                                  ? controller->Presets().GetEditedParts()[1].mName : std::string();
    ASSERT_FALSE(first.empty()) << "next from an empty part takes the list's first preset";
    EXPECT_NE(Engines().GetHandler(2), nullptr);
    HistoryLater();
    ClickOn("Part 2 Next");
    Settle();
    const std::string second = controller->Presets().GetEditedParts()[1].mName;
    EXPECT_NE(second, first);
    HistoryLater();
    ClickOn("Part 2 Previous");
    Settle();
    EXPECT_EQ(controller->Presets().GetEditedParts()[1].mName, first);
    EXPECT_EQ(Engines().GetEngineCount(), 2) << "stepping keeps one engine for the part";

    // Each step is one undo step: back through them to the empty part.
    const auto part2 = [&] {
        const std::vector<PresetDataId>& parts = controller->Presets().GetEditedParts();
        return parts.size() >= 2 ? parts[1].mName : std::string();
    };
    for (const std::string& expected : {second, first, std::string()}) {
        HistoryLater();
        ClickOn("Undo");
        Settle();
        EXPECT_EQ(part2(), expected);
    }
    EXPECT_EQ(Engines().GetEngineCount(), 1) << "the part's engine is freed again";
    EXPECT_EQ(Engines().GetHandler(2), nullptr);
}

TEST_F(PartViewsEditor, ThePartViewsEdges)
{
    ChooseForPart(1, "Classic Poly Pad");
    ASSERT_NE(Engines().GetHandler(1), nullptr);
    Kestova::WrapperLib::SlotData& part = controller->GetSlot(1);

    // The same instrument is not built again: the signals still say which part and which picture.
    OnMessageThread([&] { controller->BuildSlotGUI(1); });
    DeclarativeUI::UIBuilder* built = part.mUIBuilder.get();
    ASSERT_NE(built, nullptr);
    // The part's builder knows that it builds a part's view (its "hide-if-hosted" widgets step
    // aside), for which host, with the part's samples manager, at the main editor's size.
    const DeclarativeUI::UIBuilder* main = controller->GetViewComp()->GetUIBuilder();
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(built->GetContext().mIsPartView);
    EXPECT_FALSE(main->GetContext().mIsPartView);
    EXPECT_FALSE(built->GetContext().mStandaloneHost);
    EXPECT_FALSE(main->GetContext().mVendorHost);
    using Samples = Kestova::JuceKestovaLib::ISamplesManager;
    EXPECT_EQ(built->GetContext().mSamplesManager, static_cast<Samples*>(part.mSamplesManager.get()));
    EXPECT_EQ(main->GetContext().mSamplesManager, static_cast<Samples*>(controller->GetSlot(0).mSamplesManager.get()));
    signals.edited.clear();
    signals.variations.clear();
    OnMessageThread([&] { controller->BuildSlotGUI(1); });
    EXPECT_EQ(part.mUIBuilder.get(), built) << "nothing was built again";
    EXPECT_EQ(signals.edited, std::vector<int>{1});
    ASSERT_EQ(signals.variations.size(), 2u);
    EXPECT_FALSE(signals.variations[0].empty());
    EXPECT_TRUE(signals.variations[1].empty());
    EXPECT_EQ(signals.invalid, 0);
    // The part's file reaches the main screen under "View Component", and GUI XML reaches the
    // editor-wide signals through it.
    EXPECT_EQ(built->FindComponent("View Component"), content);
    ViewSignals throughScreen;
    OnMessageThread([&] {
        DeclarativeUI::SignalConnector connector(content, &throughScreen);
        EXPECT_TRUE(connector.Connect("CurrentSlotEdited", "Edited"));
        EXPECT_TRUE(connector.Connect("CurrentGuiVariation", "Variation"));
        EXPECT_FALSE(connector.Connect("NoSuchSignal", "Invalid"));
        controller->BuildSlotGUI(1);
    });
    EXPECT_EQ(throughScreen.edited, std::vector<int>{1});
    EXPECT_EQ(throughScreen.variations.size(), 2u);

    // The shown part is in the host window with the editor, and leaves it with the editor.
    OnMessageThread([&] {
        controller->Presets().SetEditedPart(1);
        controller->SetGUIVisible(false);
    });
    EXPECT_FLOAT_EQ(GuiVisible(1), 0.0f);
    EXPECT_FALSE(controller->GetProcessing()->IsSlotGuiVisible(1));
    OnMessageThread([&] { controller->SetGUIVisible(true); });
    EXPECT_FLOAT_EQ(GuiVisible(1), 1.0f);
    EXPECT_EQ(part.mUIBuilder.get(), built) << "showing the part again builds nothing";

    // A part whose instrument has no screen: logged, signalled, no view.
    {
        ZephTest::LogCapture log({"gui"});
        OnMessageThread([&] {
            part.mInstrumentName = "Nowhere Synth";
            controller->BuildSlotGUI(1);
            part.mInstrumentName = "Zeph V";
        });
        EXPECT_NE(log.All().find("Building gui failed for Nowhere Synth"), std::string::npos) << log.All();
        EXPECT_EQ(signals.invalid, 1);
        EXPECT_EQ(part.mUIBuilder, nullptr);
        EXPECT_TRUE(part.mViewInstrumentName.empty());
    }

    // A tree without the part's container: the screen is found, the place for it is not.
    {
        ZephTest::LogCapture log({"gui"});
        bool result = true;
        OnMessageThread([&] {
            DeclarativeUI::SmartComponent* frame = Find("Slot 2 View Panel");
            std::unique_ptr<DeclarativeUI::SmartComponent> container = frame->ReleaseChild("Slot 2 View");
            result = controller->BuildSlotView(2, "Zeph V", false);
            frame->addChildComponent(container.get());
            frame->AddSmartChild(std::move(container));
            // Part 1 the same way, through the preset manager's path: its build fails and says so.
            frame = Find("Slot 1 View Panel");
            container = frame->ReleaseChild("Slot 1 View");
            controller->BuildSlotGUI(1);
            frame->addChildComponent(container.get());
            frame->AddSmartChild(std::move(container));
        });
        EXPECT_FALSE(result);
        EXPECT_NE(log.All().find("The GUI file does not contain any instrument View"), std::string::npos) << log.All();
        EXPECT_EQ(controller->GetSlot(2).mUIBuilder, nullptr);
        EXPECT_EQ(signals.invalid, 2);
        EXPECT_EQ(part.mUIBuilder, nullptr);
    }

    // The minimalistic view builds no part view.
    OnMessageThread([&] {
        const std::uint32_t small = controller->GetReservedInternalParamId(0, 14);
        ASSERT_NE(small, Kestova::WrapperLib::kNoParamId);
        controller->SetParamValue(2, small, Kestova::WrapperLib::ParamValue(1.0f));
        controller->BuildSlotGUI(1);
        EXPECT_EQ(part.mUIBuilder, nullptr);
        controller->SetParamValue(2, small, Kestova::WrapperLib::ParamValue(0.0f));
        controller->BuildSlotGUI(1);
        EXPECT_NE(part.mUIBuilder, nullptr);
    });
    EXPECT_FLOAT_EQ(GuiVisible(1), 1.0f);

    // Taken down while the controller terminates: "GUI Visible" is left alone.
    OnMessageThread([&] {
        controller->MarkTerminating(true);
        controller->DeleteSlotView(1);
        controller->MarkTerminating(false);
    });
    EXPECT_EQ(part.mUIBuilder, nullptr);
    EXPECT_FLOAT_EQ(GuiVisible(1), 1.0f) << "no write while terminating";
    OnMessageThread([&] { controller->DeleteSlotView(1); });
    EXPECT_FLOAT_EQ(GuiVisible(1), 0.0f);

    // The parts' sample folders: no slot here has a samples manager (the plug-in's own instrument
    // uses none, and the browser is the plain one), so nothing changes.
    const Kestova::WrapperLib::SamplesConfig* samples = controller->GetSlot(0).mSamplesConfig.get();
    OnMessageThread([&] { controller->UpdateSampleFolders(); });
    EXPECT_EQ(controller->GetSlot(0).mSamplesConfig.get(), samples);
}

// A build in check mode records the names it uses and runs every tutorial through its steps; the
// images' letter-case check is on only while it builds. A plain build records nothing.
TEST_F(PartViewsEditor, ACheckBuildRecordsItsNamesAndChecksTheTutorials)
{
    bool checked = false;
    std::uint32_t flags = 0;
    bool caseCheckAfter = true;
    OnMessageThread([&] {
        checked = controller->BuildGUI(true);
        flags = controller->GetViewComp()->GetUIBuilder()->GetBuildFlags();
        caseCheckAfter = Kestova::JuceKestovaLib::KestovaImageManager::GetInstance()->GetCaseCheck();
    });
    EXPECT_TRUE(checked) << "the shipped screen and its tutorials pass the check";
    EXPECT_NE(flags & DeclarativeUI::UIBuilder::kFlagRecordUsedNames, 0u);
    EXPECT_NE(flags & DeclarativeUI::UIBuilder::kFlagStrictParamLookup, 0u);
    EXPECT_FALSE(caseCheckAfter);
    // The editor's own rebuild (a plain build) puts the tree back into the open view.
    OnMessageThread([&] {
        checked = controller->RebuildGUI();
        flags = controller->GetViewComp()->GetUIBuilder()->GetBuildFlags();
    });
    EXPECT_TRUE(checked);
    EXPECT_EQ(flags & DeclarativeUI::UIBuilder::kFlagRecordUsedNames, 0u);
}

TEST_F(PartViewsEditor, TheEditorClosedAndReopenedKeepsThePartViewAndANewTreeBuildsItAgain)
{
    ChooseForPart(1, "Classic Poly Pad");
    ClickOn("Part 1 Edit");
    DeclarativeUI::SmartComponent* adapter = nullptr;
    OnMessageThread([&] { adapter = FindInPart(1, "Slot 1 View Comp"); });
    ASSERT_NE(adapter, nullptr);

    // Closed and reopened: the same tree, the same part view.
    const std::int32_t builds = controller->GetGuiBuildCount();
    view->release();
    view = nullptr;
    OpenEditor();
    DeclarativeUI::SmartComponent* again = nullptr;
    OnMessageThread([&] { again = FindInPart(1, "Slot 1 View Comp"); });
    EXPECT_EQ(again, adapter);
    EXPECT_EQ(controller->GetGuiBuildCount(), builds);

    // A new tree (the editor built again) shows the part again, and rounds of it leave nothing.
    std::size_t heapAfterFirst = 0;
    for (int round = 0; round < 4; ++round) {
        OnMessageThread([&] {
            controller->BuildGUI(false);
            content = dynamic_cast<DeclarativeUI::SmartComponent*>(controller->GetViewComp()->GetContent());
            again = FindInPart(1, "Part Filter_Freq");
            EXPECT_TRUE(Find("Slot 1 View Frame")->isVisible()) << "round " << round;
        });
        ASSERT_NE(again, nullptr) << "round " << round;
        if (round == 1)
            heapAfterFirst = HeapInUse();
    }
    EXPECT_LT(HeapInUse(), heapAfterFirst + 2000000) << "the rebuilt trees take no more each time";
}

TEST_F(PartViewsEditor, APresetLoadedIntoSlotZeroSelectsItsRowAndThePartShownFollowsTheParts)
{
    int loaded = -1;
    OnMessageThread([&] { loaded = controller->Presets().LoadPresetFromFile("Zeph V/Factory/Essentials/Bell Tone"); });
    ASSERT_EQ(loaded, PresetLoader::kPrepared);
    Settle();
    std::int32_t row = -2;
    std::string rowName;
    OnMessageThread([&] {
        row = browser->GetModel().mSelectedRow;
        if (row >= 0)
            rowName = browser->GetModel().mResults[static_cast<std::size_t>(row)].mIdentity.mName;
    });
    EXPECT_EQ(rowName, "Bell Tone") << "row " << row;

    // A preset the list does not hold selects no row.
    OnMessageThread([&] {
        browser->GetModel().mResults.clear();
        loaded = controller->Presets().LoadPresetFromFile("Zeph V/Factory/Essentials/Acid Line");
    });
    Settle();
    OnMessageThread([&] { row = browser->GetModel().mSelectedRow; });
    EXPECT_EQ(row, -1);

    // While a part is shown, a load shows the one part that holds an instrument, else keeps it.
    struct Case
    {
        bool first, second;
        std::int32_t shown, expected;
    };
    const Case cases[] = {{true, false, 2, 1}, {false, true, 1, 2}, {true, true, 2, 2},
                          {true, true, 1, 1},  {false, false, 2, 2}, {true, false, 0, 0}};
    for (const Case& c : cases) {
        OnMessageThread([&] {
            controller->PreloadEngine(1, c.first ? 51 : 0);
            controller->PreloadEngine(2, c.second ? 51 : 0);
            controller->Presets().SetEditedPart(c.shown);
            controller->OnSlotPresetLoaded(1);
        });
        EXPECT_EQ(controller->Presets().GetEditedPart(), c.expected)
            << c.first << c.second << " showing " << c.shown;
        if (c.expected != 0 && (c.expected == 1 ? c.first : c.second)) {
            EXPECT_NE(controller->GetSlot(c.expected).mUIBuilder, nullptr) << "the shown part has its view";
        }
    }
}

// A sound without parts loaded while a part is shown empties the part: its engine and view go and
// its frame closes.
TEST_F(PartViewsEditor, ASoundWithoutPartsClosesTheShownPart)
{
    ChooseForPart(1, "Classic Poly Pad");
    ClickOn("Part 1 Edit");
    ASSERT_NE(controller->GetSlot(1).mUIBuilder, nullptr);
    int loaded = -1;
    OnMessageThread([&] { loaded = controller->Presets().LoadPresetFromFile("Zeph V/Factory/Essentials/Bell Tone"); });
    ASSERT_EQ(loaded, PresetLoader::kPrepared);
    Settle();
    bool frameShown = true;
    OnMessageThread([&] { frameShown = Find("Slot 1 View Frame")->isVisible(); });
    EXPECT_FALSE(frameShown);
    EXPECT_EQ(controller->Presets().GetEditedPart(), 0);
    EXPECT_EQ(Engines().GetEngineCount(), 1);
    EXPECT_EQ(controller->GetSlot(1).mUIBuilder, nullptr);
}

// A part screen that brings a toolbar section: it moves into the place the main screen keeps for
// it (right-aligned, as wide as its buttons reach), a section wider than the place is logged and
// fails the build while it is still placed, the part's accent colours reach the close button, and
// taking the view down gives the section back.
TEST_F(PartViewsEditor, APartsToolbarSectionMovesIntoItsPlaceAndBack)
{
    ChooseForPart(1, "Classic Poly Pad");
    ZephTest::ScratchFolder own;
    {
        std::ofstream file(own.Path() / "Zeph V_gui.xml");
        file << R"(<rootnode><constants><color name="BROWSER_SPEC_COLOR_1" value="FF102030"/>
<color name="BROWSER_SPEC_COLOR_2" value="FFA0B0C0"/></constants>
<components x="0" y="0" w="600" h="100">
  <smartcomponent title="toolbarfile" x="0" y="0" w="600" h="30">
    <smartcomponent title="Toolbar_BG" x="0" y="0" w="600" h="30">
      <smartcomponent title="Toolbar_Specific" x="10" y="4" w="300" h="20">
        <button title="Part Tool A" x="0" y="0" w="40" h="20" text="A"/>
        <button title="Part Tool B" x="50" y="0" w="40" h="20" text="B"/>
      </smartcomponent>
    </smartcomponent>
  </smartcomponent>
</components></rootnode>)";
    }
    ZephTest::LogCapture log({"gui"});
    bool result = true;
    OnMessageThread([&] {
        DeclarativeUI::SmartComponent* frame = Find("Slot 1 View Frame");
        auto place = std::make_unique<DeclarativeUI::SmartComponent>("Slot 1 Toolbar_Specific");
        place->setBounds(400, 4, 200, 24);
        frame->addAndMakeVisible(place.get());
        frame->AddSmartChild(std::move(place));
        Kestova::Resources::GetInstance()->AddNewResourcesPath(own.Path().string());
        result = controller->BuildSlotView(1, "Zeph V", false);
    });
    EXPECT_FALSE(result) << "the section is wider than its place";
    EXPECT_NE(log.All().find("Error when loading specific toolbar - w:300 must be < 200"), std::string::npos) << log.All();
    OnMessageThread([&] {
        DeclarativeUI::SmartComponent* place = Find("Slot 1 Toolbar_Specific");
        ASSERT_EQ(place->GetChildEntries().size(), 1u);
        const DeclarativeUI::SmartComponent& section = *place->GetChildEntries()[0].mChild;
        EXPECT_EQ(section.getName().toStdString(), "Toolbar_Specific");
        EXPECT_EQ(section.getBounds(), juce::Rectangle<int>(200 - 90 - 20 / 4, 2, 90, 20));
        EXPECT_EQ(section.getParentComponent(), place);
        auto* close = dynamic_cast<Button*>(Find("Close Instrument View 1"));
        ASSERT_NE(close, nullptr);
        EXPECT_EQ(close->GetBackgroundColour(), juce::Colour(0xFF102030u));
        controller->DeleteSlotView(1);
        EXPECT_TRUE(place->GetChildEntries().empty()) << "the section went back with the part";
        EXPECT_TRUE(Find("Slot 1 View")->GetChildEntries().empty());
    });
}

} // namespace

// Part 1's key zone in the parts panel: a drag of the zone's middle moves it whole, from 50..60 to
// 65..75, writing the part's low and high notes; the part (a fifth up) then plays 70 and leaves 62
// to slot 0 alone.
TEST_F(PartViewsEditor, APartsKeyZoneDraggedWholeMovesWhereThePartPlays)
{
    ChooseForPart(1, "Classic Poly Pad");
    SetParam(0, "Slot1_Transpose", 19.0f / 24.0f);
    SetParam(0, "Slot1_LowNote", 50.0f / 127.0f);
    SetParam(0, "Slot1_HighNote", 60.0f / 127.0f);
    Settle();
    KeyboardSelector* zone = nullptr;
    OnMessageThread([&] { zone = dynamic_cast<KeyboardSelector*>(Find("Part 1 Zone")); });
    ASSERT_NE(zone, nullptr);
    int low = -1;
    int high = -1;
    OnMessageThread([&] {
        low = zone->GetLowNote();
        high = zone->GetHighNote();
    });
    ASSERT_EQ(low, 50);
    ASSERT_EQ(high, 60);
    OnMessageThread([&] {
        ZephGuiTest::MouseEventBuilder mouse(*zone);
        const auto centre = [&](int note) { return static_cast<float>(zone->GetKeyBounds()[static_cast<std::size_t>(note)].getCentreX()); };
        const float y = static_cast<float>(zone->getHeight()) * 0.8f;
        mouse.Move(centre(55), y);
        mouse.Down(centre(55), y);
        EXPECT_EQ(zone->GetMode(), KeyboardSelector::kModeZone);
        mouse.Drag(centre(70), y);
        mouse.Up(centre(70), y);
    });
    Settle();
    EXPECT_FLOAT_EQ(Param(0, "Slot1_LowNote"), 65.0f / 127.0f);
    EXPECT_FLOAT_EQ(Param(0, "Slot1_HighNote"), 75.0f / 127.0f);

    const auto pitch = [](int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); };
    const std::vector<float> d4 = PlayA4(1.4, 62);
    ASSERT_GT(Magnitude(d4, pitch(62)), 0.0);
    EXPECT_LT(Magnitude(d4, pitch(69)), 0.01 * Magnitude(d4, pitch(62))) << "62 is outside the part's zone";
    const std::vector<float> bflat = PlayA4(1.4, 70);
    EXPECT_GT(Magnitude(bflat, pitch(77)), 0.2 * Magnitude(bflat, pitch(70))) << "70 plays the part, a fifth up";
}

// A state whose part 1 low note lies above its high note is repaired as it is read (the two
// swapped, logged); the editor then builds, part 1's zone over its keyboard included.
TEST_F(PartViewsEditor, AStateWithAPartsZoneUpsideDownIsRepairedAndTheEditorBuilds)
{
    Steinberg::MemoryStream saved;
    ASSERT_EQ(controller->getState(&saved), kResultOk);
    saved.seek(0, IBStream::kIBSeekSet, nullptr);
    PresetData record;
    ASSERT_TRUE(Kestova::WrapperLib::BaseController::ReadPresetDataFromStream(record, &saved));
    record.mValues["Slot1_LowNote"] = 72.0f / 127.0f;
    record.mValues["Slot1_HighNote"] = 48.0f / 127.0f;
    Steinberg::MemoryStream state;
    ASSERT_TRUE(Kestova::WrapperLib::BaseController::WritePresetDataToStream(&state, record));
    state.seek(0, IBStream::kIBSeekSet, nullptr);
    ZephTest::LogCapture log{"preset"};
    view->release();
    view = nullptr;
    ASSERT_EQ(controller->setState(&state), kResultOk);
    Settle();
    EXPECT_FLOAT_EQ(Param(0, "Slot1_LowNote"), 48.0f / 127.0f);
    EXPECT_FLOAT_EQ(Param(0, "Slot1_HighNote"), 72.0f / 127.0f);
    bool logged = false;
    for (const std::string& line : log.Messages())
        logged = logged || line.find("Slot1_LowNote") != std::string::npos;
    EXPECT_TRUE(logged);
    OpenEditor();
    RangeSelector* range = nullptr;
    OnMessageThread([&] { range = dynamic_cast<RangeSelector*>(Find("Keys Zone")); });
    ASSERT_NE(range, nullptr) << "the editor built with part 1's zone";
    float start = -1.0f;
    OnMessageThread([&] { start = range->StartValue(); });
    EXPECT_FLOAT_EQ(start, 48.0f / 127.0f);
}
