// Opening the editor changes nothing the user did not change: on the product controller playing
// the built bundle's engine, the engine's whole parameter block (every value the engine module
// reports) and the saved state are the same before the view is made, once it is built, once
// attached to a host window, after each page of the screen is shown and after the view is
// removed and released; a routing set on a knob's ring beside the grid's stays as it was. Left
// out are the values the engine writes itself (its meters and
// positions, the description's engine listeners) and "GUI Visible", through which the engine
// learns that an editor shows them.

#include "support/vst3/BundleController.h"
#include "support/vst3/ProcessingRate.h"
#include "support/vst3/HostObjects.h"
#include "wrapperlib/src/KestovaProcessor/PlugInHandler.h"
#include "wrapperlib/src/Params/InstrumentParamDescProxy.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"
#include "wrapperlib/src/Params/ParamValue.h"
#include "wrapperlib/src/VST3/JuceMessageThread.h"
#include "wrapperlib/src/VST3/ParamChangeOrigins.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <public.sdk/source/common/memorystream.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#ifndef ZEPH_VST3_BUNDLE
#error "ZEPH_VST3_BUNDLE must name the built bundle"
#endif

namespace {

using namespace Steinberg;
using namespace Kestova::WrapperLib;

using ZephTest::kRate;
using ZephTest::kBlock;

struct Snapshot
{
    std::vector<float> engine; // every engine parameter's value, in the engine's order
    std::vector<std::string> names;
    std::vector<bool> compared; // false for what the engine writes and the editor's visibility
    std::string state;         // the component state a host saves
};

class EditorLeavesValues : public ::testing::Test
{
protected:
    void SetUp() override
    {
        controller = new ZephTest::BundleController();
        ASSERT_EQ(controller->initialize(&host), kResultOk);
        JuceMessageThread::CallOnMessageThread([&] { controller->setComponentHandler(&handler); });
        Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, kBlock, kRate};
        ASSERT_EQ(controller->setupProcessing(setup), kResultOk);
        ASSERT_EQ(controller->setActive(true), kResultOk);
        ASSERT_EQ(controller->setProcessing(true), kResultOk);
    }
    void TearDown() override
    {
        JuceMessageThread::CallOnMessageThread([&] { hostWindow.reset(); });
        controller->setProcessing(false);
        controller->setActive(false);
        JuceMessageThread::CallOnMessageThread([&] { controller->setComponentHandler(nullptr); });
        controller->terminate();
        controller->release();
    }

    // Blocks as a host plays them, with the edits the controller made sent back as a host does,
    // so everything written reaches the engine before it is read.
    void Play(int blocks)
    {
        for (int block = 0; block < blocks; ++block) {
            data.inputChanges.Clear();
            for (const auto& [id, value] : handler.Take())
                data.inputChanges.Set(id, 0, value);
            controller->process(data.Block(kBlock, true, kRate));
            JuceMessageThread::CallOnMessageThread([] {});
        }
    }

    Snapshot Take()
    {
        Play(12);
        Snapshot snapshot;
        PlugInHandler* engine = controller->GetProcessing()->GetPlugInsManager()->GetHandler(0);
        EXPECT_NE(engine, nullptr);
        if (engine == nullptr)
            return snapshot;
        for (const auto& [index, record] : engine->GetParamInfos()) {
            float value = 0.0f;
            if (record.mIsValue == 1) {
                EXPECT_TRUE(engine->GetParameter(index, &value)) << record.mName;
            }
            snapshot.engine.push_back(value);
            snapshot.names.emplace_back(record.mName);
            std::uint32_t id = 0;
            auto& registry = controller->GetParamDescProxy();
            const bool listener =
                registry.GetParamIdFromEngineIndex(0, index, id) && registry.GetDescriptor(id).mEngineListener;
            snapshot.compared.push_back(!listener && snapshot.names.back() != "GUI Visible");
        }
        MemoryStream stream;
        EXPECT_EQ(controller->getState(&stream), kResultOk);
        snapshot.state.assign(stream.getData(), static_cast<std::size_t>(stream.getSize()));
        return snapshot;
    }

    // Names the engine parameters that differ from `before`, and whether the state changed.
    ::testing::AssertionResult Same(const Snapshot& before, const Snapshot& now, const std::string& stage)
    {
        if (before.engine.size() != now.engine.size())
            return ::testing::AssertionFailure() << stage << ": the engine reports another parameter count";
        std::string changed;
        int count = 0;
        for (std::size_t index = 0; index < now.engine.size(); ++index) {
            if (!now.compared[index])
                continue;
            if (std::memcmp(&before.engine[index], &now.engine[index], sizeof(float)) == 0)
                continue;
            if (++count <= 10)
                changed += " " + now.names[index] + " (" + std::to_string(before.engine[index]) +
                           " -> " + std::to_string(now.engine[index]) + ")";
        }
        if (count > 0)
            return ::testing::AssertionFailure() << stage << ": " << count << " engine values changed:" << changed;
        if (before.state != now.state)
            return ::testing::AssertionFailure() << stage << ": the saved state changed";
        return ::testing::AssertionSuccess();
    }

    ZephTest::Vst3::HostContext host;
    ZephTest::EchoingHandler handler;
    ZephTest::Vst3::ProcessDataBuilder data{kBlock};
    ZephTest::BundleController* controller = nullptr;
    std::unique_ptr<juce::Component> hostWindow;
};

TEST_F(EditorLeavesValues, BuildingShowingEachPageAndClosingTheEditorWritesNoValue)
{
    // The default sound, plus a routing set on a knob's ring that the matrix grid does not show
    // (velocity to the filter cutoff): the grid must not write over it either.
    const auto ring = static_cast<std::uint32_t>(controller->ResolveParamName("Modulations_Dst1_Src5_Amount"));
    ASSERT_NE(ring, 0xFFFFFFFFu);
    JuceMessageThread::CallOnMessageThread(
        [&] { controller->SetParamValue(kChangeFromController, ring, ParamValue(0.8f)); });
    const Snapshot before = Take();
    ASSERT_GT(before.engine.size(), 3000u);
    // Nearly all of them are compared.
    ASSERT_GT(std::count(before.compared.begin(), before.compared.end(), true), 3000);
    ASSERT_FALSE(before.state.empty());

    IPlugView* view = controller->createView("editor");
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(Same(before, Take(), "built"));

    void* handle = nullptr;
    JuceMessageThread::CallOnMessageThread([&] {
        if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
            return;
        hostWindow = std::make_unique<juce::Component>();
        hostWindow->setBounds(0, 0, 1320, 860);
        hostWindow->addToDesktop(0);
        hostWindow->setVisible(true);
        handle = hostWindow->getPeer() != nullptr ? hostWindow->getPeer()->getNativeHandle() : nullptr;
    });
    if (handle != nullptr) {
        ASSERT_EQ(view->attached(handle, kPlatformTypeX11EmbedWindowID), kResultOk);
        EXPECT_TRUE(Same(before, Take(), "attached"));
    }

    // Each page as the host shows it (the page parameter is the editor's own, never saved).
    const auto page = static_cast<Vst::ParamID>(controller->ResolveParamName("Editor Page"));
    const char* const pages[] = {"Oscillators", "Filter", "Modulation", "Arpeggiator", "Effects"};
    for (int shown : {1, 2, 3, 4, 0}) {
        controller->setParamNormalized(page, static_cast<double>(shown) / 4.0);
        EXPECT_TRUE(Same(before, Take(), std::string("page ") + pages[shown] + " shown"));
    }

    if (handle != nullptr) {

        ASSERT_EQ(view->removed(), kResultOk);

    }
    view->release();
    EXPECT_TRUE(Same(before, Take(), "closed"));

    // A second editor of the same session is no different.
    view = controller->createView("editor");
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(Same(before, Take(), "reopened"));
    view->release();
    EXPECT_TRUE(Same(before, Take(), "closed again"));
}

} // namespace
