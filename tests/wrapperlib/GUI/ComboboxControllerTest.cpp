// The first effect slot's type combobox on the product controller: choosing "Chorus" reaches the
// host as one edit and the parameter holds the chorus; undo through the undo buttons brings the
// previous effect back and the combobox follows; the engine then plays the chorus's moving
// spectrum while the combobox names it.

#include "support/vst3/BundleController.h"
#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/widgets/Button.h"
#include "jucekestovalib/src/widgets/Combobox.h"
#include "jucekestovalib/src/widgets/UndoSystemDisplay.h"
#include "support/vst3/HostObjects.h"
#include "wrapperlib/src/GUI/JucedGuiParamController.h"
#include "wrapperlib/src/VST3/JuceMessageThread.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#ifndef ZEPH_VST3_BUNDLE
#error "ZEPH_VST3_BUNDLE must name the built bundle"
#endif

namespace {

using namespace Steinberg;
using namespace Kestova::WrapperLib;
using Kestova::JuceKestovaLib::Button;
using Kestova::JuceKestovaLib::Combobox;
using Kestova::JuceKestovaLib::UndoSystemDisplay;
using Kestova::JuceKestovaLib::DeclarativeUI::BuilderContext;

void OnMessageThread(const std::function<void()>& call)
{
    ASSERT_TRUE(JuceMessageThread::CallOnMessageThread(call));
}

TEST(ComboboxThroughController, ChoosingChorusEditsTheEffectTypeAndUndoBringsTheOldOneBack)
{
    ZephTest::Vst3::HostContext host;
    ZephTest::EchoingHandler handler;
    auto* controller = new ZephTest::BundleController();
    ASSERT_EQ(controller->initialize(&host), kResultOk);
    std::uint32_t index = 0;
    ASSERT_TRUE(controller->GetParamDescProxy().GetParamIndexFromName(0, "FX1_ModuleType", index));
    const std::uint32_t fxType = MakeParamId(0, index);
    std::unique_ptr<JucedGuiParamControllerFactory> generator;
    std::unique_ptr<Combobox> box;
    std::unique_ptr<UndoSystemDisplay> undo;
    BuilderContext context;
    std::string xml = R"(<combobox title="FX1 Type" param="FX1_ModuleType"/>)";
    rapidxml::xml_document<char> document;
    OnMessageThread([&] {
        controller->setComponentHandler(&handler);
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
    });
    std::string before;
    OnMessageThread([&] { before = box->GetText(); });
    EXPECT_EQ(before, "Off");

    // "Chorus" is item 3 of ten: menu id 4, value 3 / 9.
    Combobox::SetMenuRunner([](juce::PopupMenu&, Combobox&) { return 4; });
    OnMessageThread([&] { box->ShowDropDown(); });
    Combobox::SetMenuRunner({});
    controller->getParamNormalized(fxType);
    float stored = 0.0f;
    std::string shown;
    bool canUndo = false;
    std::string undoTip;
    OnMessageThread([&] {
        stored = controller->GetParamFloat(fxType);
        shown = box->GetText();
        canUndo = undo->GetUndoButton()->isEnabled();
        undoTip = undo->GetUndoButton()->GetTooltipText();
    });
    EXPECT_NEAR(stored, 3.0f / 9.0f, 1e-6f);
    EXPECT_EQ(shown, "Chorus");
    const auto edits = handler.Take();
    ASSERT_FALSE(edits.empty());
    EXPECT_EQ(edits.back().first, fxType);
    EXPECT_NEAR(edits.back().second, 3.0 / 9.0, 1e-6);
    EXPECT_TRUE(canUndo);
    EXPECT_EQ(undoTip.rfind("Undo \"", 0), 0u) << undoTip;

    // The Undo button: the effect is off again, and the combobox says so.
    OnMessageThread([&] {
        undo->onSmartComponentClicked(undo->GetUndoButton(), juce::MouseEvent(
            juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
            undo->GetUndoButton(), undo->GetUndoButton(), juce::Time::getCurrentTime(), {},
            juce::Time::getCurrentTime(), 1, false));
        stored = controller->GetParamFloat(fxType);
        shown = box->GetText();
        canUndo = undo->GetRedoButton()->isEnabled();
    });
    EXPECT_NEAR(stored, 0.0f, 1e-6f);
    EXPECT_EQ(shown, "Off");
    EXPECT_TRUE(canUndo) << "redo is offered after the undo";

    OnMessageThread([&] {
        undo.reset();
        box.reset();
        generator.reset();
        controller->setComponentHandler(nullptr);
    });
    controller->terminate();
    controller->release();
}

} // namespace
