// The first effect slot's type combobox on the product controller: choosing "Chorus" reaches the
// host as one edit and the parameter holds the chorus; undo through the undo buttons brings the
// previous effect back and the combobox follows; a click on the step's row of the history list
// restores it. The same holds on the product's own screen in a window, clicked through the window
// as a user would. Each state is measured in what the engine plays: the chorus's sweeping delays
// move the held note's spectrum, a dry note's stays put.

#include "ScreenTestSupport.h"
#include "support/vst3/ProcessingRate.h"
#include "support/vst3/BundleController.h"
#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/widgets/Button.h"
#include "jucekestovalib/src/widgets/Combobox.h"
#include "jucekestovalib/src/widgets/UndoSystemDisplay.h"
#include "jucekestovalib/src/widgets/UndoSystemDisplayList.h"
#include "support/SoundAnalysis.h"
#include "support/vst3/HostObjects.h"
#include "wrapperlib/src/GUI/JucedGuiParamController.h"
#include "wrapperlib/src/VST3/JuceMessageThread.h"
#include "zeph/src/controller/ZephEditorScreen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#ifndef ZEPH_VST3_BUNDLE
#error "ZEPH_VST3_BUNDLE must name the built bundle"
#endif

namespace {

using namespace Steinberg;
using namespace Kestova::WrapperLib;
using Kestova::JuceKestovaLib::Button;
using Kestova::JuceKestovaLib::Combobox;
using Kestova::JuceKestovaLib::UndoSystemDisplay;
using Kestova::JuceKestovaLib::UndoSystemDisplayList;
using Kestova::JuceKestovaLib::DeclarativeUI::BuilderContext;
using Kestova::JuceKestovaLib::DeclarativeUI::SmartComponent;

using ScreenTest::OnMessageThread;

using ZephTest::kRate;
using ZephTest::kBlock;

// How much the spectrum moves while a note is held: the largest mean absolute difference, in dB,
// between the power spectra (200 Hz to 6 kHz, bins within 50 dB of the strongest) of any two of
// four consecutive 0.3 s windows. A settled note stays near 0 dB; a chorus's sweep (0.5 Hz) moves
// its comb between some two of them wherever the sweep stands when the note starts.
double SpectralMovementDb(const std::vector<float>& held)
{
    const auto window = static_cast<std::size_t>(0.3 * kRate);
    std::vector<ZephTest::Sound::Spectrum> spectra;
    for (std::size_t at = 0; at + window <= held.size() && spectra.size() < 4; at += window)
        spectra.push_back(ZephTest::Sound::WelchDensity(
            std::vector<float>(held.begin() + static_cast<std::ptrdiff_t>(at),
                               held.begin() + static_cast<std::ptrdiff_t>(at + window)),
            kRate, 2048));
    double largest = 0.0;
    for (std::size_t i = 0; i < spectra.size(); ++i)
        for (std::size_t j = i + 1; j < spectra.size(); ++j) {
            const ZephTest::Sound::Spectrum& a = spectra[i];
            const ZephTest::Sound::Spectrum& b = spectra[j];
            double peak = 0.0;
            for (std::size_t k = a.BinOf(200.0); k <= a.BinOf(6000.0); ++k)
                peak = std::max({peak, a.power[k], b.power[k]});
            double sum = 0.0;
            int count = 0;
            for (std::size_t k = a.BinOf(200.0); k <= a.BinOf(6000.0); ++k) {
                if (std::max(a.power[k], b.power[k]) < peak * 1e-5)
                    continue;
                sum += std::abs(10.0 * std::log10((a.power[k] + 1e-30) / (b.power[k] + 1e-30)));
                ++count;
            }
            largest = std::max(largest, count > 0 ? sum / count : 0.0);
        }
    return largest;
}

// The product controller on the built bundle, active and processing, with a host that sends the
// controller's edits back to the processor with the next block.
class ComboboxThroughController : public ::testing::Test
{
protected:
    void SetUp() override
    {
        controller = new ZephTest::BundleController();
        ASSERT_EQ(controller->initialize(&host), kResultOk);
        std::uint32_t index = 0;
        ASSERT_TRUE(controller->GetParamDescProxy().GetParamIndexFromName(0, "FX1_ModuleType", index));
        fxType = MakeParamId(0, index);
        OnMessageThread([&] { controller->setComponentHandler(&handler); });
        Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, kBlock, kRate};
        ASSERT_EQ(controller->setupProcessing(setup), kResultOk);
        ASSERT_EQ(controller->setActive(true), kResultOk);
        ASSERT_EQ(controller->setProcessing(true), kResultOk);
    }
    void TearDown() override
    {
        controller->setProcessing(false);
        controller->setActive(false);
        OnMessageThread([&] { controller->setComponentHandler(nullptr); });
        controller->terminate();
        controller->release();
    }

    // The edits the controller made for the host since the last call. The plug-in's own thread
    // queues them; the host's next call into the controller delivers them.
    std::vector<std::pair<Vst::ParamID, Vst::ParamValue>> HostEdits()
    {
        controller->getParamNormalized(fxType);
        return handler.Take();
    }

    // Plays A2 for 2.6 s with `edits` in the first block; answers the held part from 1.4 s on
    // (the envelopes have settled), left channel.
    std::vector<float> PlayNote(const std::vector<std::pair<Vst::ParamID, Vst::ParamValue>>& edits = {})
    {
        ZephTest::Vst3::ProcessDataBuilder data(kBlock);
        std::vector<float> held;
        const int blocks = static_cast<int>(2.6 * kRate / kBlock);
        for (int block = 0; block < blocks + 60; ++block) {
            data.inputEvents.Clear();
            data.inputChanges.Clear();
            if (block == 0) {
                for (const auto& [id, value] : edits)
                    data.inputChanges.Set(id, 0, value);
                data.inputEvents.AddNoteOn(0, 45, 0.9f);
            }
            if (block == blocks)
                data.inputEvents.AddNoteOff(0, 45);
            Vst::ProcessData& record = data.Block(kBlock, false, kRate);
            record.inputParameterChanges = &data.inputChanges;
            EXPECT_EQ(controller->process(record), kResultOk);
            if (block < blocks && block * kBlock >= static_cast<int>(1.4 * kRate))
                for (int32 frame = 0; frame < kBlock; ++frame)
                    held.push_back(data.OutputSample(0, 0, static_cast<std::size_t>(frame)));
        }
        return held;
    }

    float StoredType()
    {
        float value = -1.0f;
        OnMessageThread([&] { value = controller->GetParamFloat(fxType); });
        return value;
    }

    ZephTest::Vst3::HostContext host;
    ZephTest::EchoingHandler handler;
    ZephTest::BundleController* controller = nullptr;
    std::uint32_t fxType = 0;
};

TEST_F(ComboboxThroughController, ChorusChangesTheSoundUndoRemovesItAHistoryRowBringsItBack)
{
    std::unique_ptr<JucedGuiParamControllerFactory> generator;
    std::unique_ptr<Combobox> box;
    std::unique_ptr<UndoSystemDisplay> undo;
    std::unique_ptr<UndoSystemDisplayList> history;
    BuilderContext context;
    std::string xml = R"(<combobox title="FX1 Type" param="FX1_ModuleType"/>)";
    rapidxml::xml_document<char> document;
    OnMessageThread([&] {
        generator = std::make_unique<JucedGuiParamControllerFactory>(*controller);
        context.mGenerator = generator.get();
        context.mParamIdLookup = [&](const std::string&, const std::string&, bool&) { return fxType; };
        document.parse<0>(xml.data());
        box = Combobox::Create(document.first_node(), "FX1 Type", context);
        box->setBounds(0, 0, 120, 20);
        undo = std::make_unique<UndoSystemDisplay>("History", controller->Presets().GetUndoSystem());
        undo->setBounds(0, 0, 100, 20);
        undo->AddSmartChild(std::make_unique<Button>("Undo", false));
        undo->AddSmartChild(std::make_unique<Button>("Redo", false));
        undo->UpdateAfterChildrenLoading();
        Kestova::JuceKestovaLib::ResultListAttributes attributes;
        attributes.mFont = "DejaVu Sans";
        attributes.mFontSize = 12.0f;
        attributes.mRowHeight = 20.0f;
        history = std::make_unique<UndoSystemDisplayList>("History List", controller->Presets().GetUndoSystem(),
                                                          attributes);
        history->setBounds(0, 0, 200, 100);
        history->UpdateAfterChildrenLoading();
    });
    std::string before;
    OnMessageThread([&] { before = box->GetText(); });
    EXPECT_EQ(before, "Off");
    const double dry = SpectralMovementDb(PlayNote());

    // "Chorus" is item 3 of ten: menu id 4, value 3 / 9.
    Combobox::SetMenuRunner([](juce::PopupMenu&, Combobox&) { return 4; });
    OnMessageThread([&] { box->ShowDropDown(); });
    Combobox::SetMenuRunner({});
    std::string shown;
    bool canUndo = false;
    std::string undoTip;
    OnMessageThread([&] {
        shown = box->GetText();
        canUndo = undo->GetUndoButton()->isEnabled();
        undoTip = undo->GetUndoButton()->GetTooltipText();
    });
    EXPECT_NEAR(StoredType(), 3.0f / 9.0f, 1e-6f);
    EXPECT_EQ(shown, "Chorus");
    EXPECT_TRUE(canUndo);
    EXPECT_EQ(undoTip.rfind("Undo \"", 0), 0u) << undoTip;
    // The host sends the edit back to the processor with the next block.
    const auto edits = HostEdits();
    ASSERT_FALSE(edits.empty());
    EXPECT_EQ(edits.back().first, fxType);
    EXPECT_NEAR(edits.back().second, 3.0 / 9.0, 1e-6);
    const double chorus = SpectralMovementDb(PlayNote(edits));
    EXPECT_GT(chorus, dry + 1.0) << "dry " << dry << " dB, chorus " << chorus << " dB";

    // The Undo button: the effect is off again, and the combobox says so.
    OnMessageThread([&] {
        undo->onSmartComponentClicked(undo->GetUndoButton(), juce::MouseEvent(
            juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
            undo->GetUndoButton(), undo->GetUndoButton(), juce::Time::getCurrentTime(), {},
            juce::Time::getCurrentTime(), 1, false));
        shown = box->GetText();
        canUndo = undo->GetRedoButton()->isEnabled();
    });
    EXPECT_NEAR(StoredType(), 0.0f, 1e-6f);
    EXPECT_EQ(shown, "Off");
    EXPECT_TRUE(canUndo) << "redo is offered after the undo";
    const double undone = SpectralMovementDb(PlayNote(HostEdits()));
    EXPECT_LT(undone, chorus - 1.0) << "dry " << dry << " dB, chorus " << chorus << " dB, undone " << undone;

    // The history list: the initial state and the chorus step; a click on the step's row brings
    // the chorus back.
    std::vector<std::string> rows;
    OnMessageThread([&] {
        rows = history->GetTexts();
        const juce::MouseEvent click(juce::Desktop::getInstance().getMainMouseSource(), {10.0f, 25.0f},
                                     juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                     history.get(), history.get(), juce::Time::getCurrentTime(), {10.0f, 25.0f},
                                     juce::Time::getCurrentTime(), 1, false);
        history->mouseDown(click);
        history->mouseUp(click);
        shown = box->GetText();
    });
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], "Initial State");
    EXPECT_NEAR(StoredType(), 3.0f / 9.0f, 1e-6f);
    EXPECT_EQ(shown, "Chorus");
    const double redone = SpectralMovementDb(PlayNote(HostEdits()));
    EXPECT_GT(redone, undone + 1.0) << "undone " << undone << " dB, from the history " << redone << " dB";

    OnMessageThread([&] {
        history.reset();
        undo.reset();
        box.reset();
        generator.reset();
    });
}

// A left click at the middle of `component` through its window, as the windowing system delivers
// one: the pointer moves there (the display's own pointer too, which JUCE reads for hovering),
// presses and releases; JUCE finds the component under it.
void ClickThroughWindow(juce::Component& component)
{
    juce::ComponentPeer* peer = component.getPeer();
    ASSERT_NE(peer, nullptr);
    const juce::Point<float> at =
        peer->getComponent().getLocalPoint(&component, component.getLocalBounds().getCentre()).toFloat();
    juce::Desktop::setMousePosition(peer->localToGlobal(at).roundToInt());
    static juce::int64 time = juce::Time::currentTimeMillis();
    const auto send = [&](juce::ModifierKeys mods) {
        time += 20;
        peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at, mods,
                               juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                               time);
    };
    send({});
    send(juce::ModifierKeys::leftButtonModifier);
    send({});
}

// The product's own screen (the committed GUI XML in the built bundle, built as the editor does)
// in a window: a click on the EFFECTS tab, on the first effect slot's type combobox and on the
// menu's "Chorus" puts a chorus in the slot, which the held note's moving spectrum shows; the
// header's UNDO brings the slot's previous effect back, and the sound with it.
TEST_F(ComboboxThroughController, TheProductScreensEffectTypeAndUndoButtonsChangeTheSound)
{
    std::unique_ptr<Kestova::Zeph::ZephEditorScreen> screen;
    Combobox* box = nullptr;
    SmartComponent* undoButton = nullptr;
    SmartComponent* effectsTab = nullptr;
    bool built = false;
    bool windowed = false;
    OnMessageThread([&] {
        screen = std::make_unique<Kestova::Zeph::ZephEditorScreen>();
        built = screen->Build(*controller, [&](const std::string& name) { return controller->ResolveParamName(name); },
                              &controller->Presets(), controller->GetGuiPath(), 0);
        if (!built || juce::Desktop::getInstance().getDisplays().displays.isEmpty())
            return;
        box = dynamic_cast<Combobox*>(screen->GetBuilder()->FindComponent("Effect Type"));
        undoButton = screen->GetBuilder()->FindComponent("Undo");
        effectsTab = screen->GetBuilder()->FindComponent("Page Effects Tab");
        screen->setTopLeftPosition(0, 0);
        screen->setVisible(true);
        screen->addToDesktop(0);
        windowed = screen->getPeer() != nullptr;
    });
    ASSERT_TRUE(built) << screen->GetError();
    if (!windowed) {
        OnMessageThread([&] { screen.reset(); });
        GTEST_SKIP() << "no X display";
    }
    ASSERT_NE(box, nullptr);
    ASSERT_NE(undoButton, nullptr);
    ASSERT_NE(effectsTab, nullptr);
    const double dry = SpectralMovementDb(PlayNote());

    // The menu is answered by the entry whose text is "Chorus", wherever the menu puts it.
    std::vector<std::string> offered;
    Combobox::SetMenuRunner([&](juce::PopupMenu& menu, Combobox&) {
        int chosen = 0;
        for (juce::PopupMenu::MenuItemIterator item(menu, true); item.next();) {
            if (item.getItem().itemID > 0)
                offered.push_back(item.getItem().text.toStdString());
            if (item.getItem().text == "Chorus")
                chosen = item.getItem().itemID;
        }
        return chosen;
    });
    std::string shown;
    bool boxShowing = false;
    bool canUndo = false;
    OnMessageThread([&] {
        ClickThroughWindow(*effectsTab);
        boxShowing = box->isShowing();
        ClickThroughWindow(*box);
        shown = box->GetText();
        canUndo = undoButton->isEnabled();
    });
    Combobox::SetMenuRunner({});
    EXPECT_TRUE(boxShowing) << "the EFFECTS tab shows the effects page";
    EXPECT_EQ(offered.size(), 10u);
    EXPECT_EQ(shown, "Chorus");
    EXPECT_TRUE(canUndo);
    EXPECT_NEAR(StoredType(), 3.0f / 9.0f, 1e-6f);
    // The choice reaches the host as an edit, which the next block takes to the processor.
    const auto edits = HostEdits();
    EXPECT_TRUE(std::any_of(edits.begin(), edits.end(), [&](const auto& edit) {
        return edit.first == fxType && std::abs(edit.second - 3.0 / 9.0) < 1e-6;
    })) << edits.size() << " edits";
    const double chorus = SpectralMovementDb(PlayNote(edits));
    EXPECT_GT(chorus, dry + 1.0) << "dry " << dry << " dB, chorus " << chorus << " dB";

    OnMessageThread([&] {
        ClickThroughWindow(*undoButton);
        shown = box->GetText();
    });
    EXPECT_EQ(shown, "Off");
    EXPECT_NEAR(StoredType(), 0.0f, 1e-6f);
    const double undone = SpectralMovementDb(PlayNote(HostEdits()));
    EXPECT_GT(chorus, undone + 1.0) << "chorus " << chorus << " dB, undone " << undone << " dB";

    OnMessageThread([&] { screen.reset(); });
}

} // namespace
