#pragma once

// A framework controller without initialize: its slot-0 descriptors are made by the test (or
// read from the product's description), its parameters created from them, and its work done on
// JUCE's message thread as the plug-in does it. A recording component handler stands in for the
// host, a recording listener for the editor.

#include "support/LogCapture.h"
#include "support/TestSupport.h"
#include "wrapperlib/src/KestovaProcessor/ProcessorDescriptors.h"
#include "wrapperlib/src/Params/VstParam.h"
#include "wrapperlib/src/VST3/BaseController.h"
#include "wrapperlib/src/VST3/BaseControllerMessageListener.h"
#include "wrapperlib/src/VST3/JuceMessageThread.h"
#include "jucekestovalib/src/PresetBrowser/Playlists/PluginBrowserController.h"
#include "wrapperlib/src/VST3/PresetManager.h"

#include "platform/Utf16.h"

#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace ControllerParamsTest {

using namespace Kestova::WrapperLib;

inline std::string Text(const Steinberg::Vst::String128 text)
{
    std::u16string units;
    for (std::size_t i = 0; i < 128 && text[i] != 0; ++i)
        units.push_back(static_cast<char16_t>(text[i]));
    return Kestova::Platform::FromUtf16(units);
}

// What the host's side of the controller sees.
class RecordingHandler : public Steinberg::Vst::IComponentHandler
{
public:
    struct Edit
    {
        char what; // 'b' begin, 'p' perform, 'e' end
        Steinberg::Vst::ParamID id;
        double value;
    };

    Steinberg::tresult PLUGIN_API beginEdit(Steinberg::Vst::ParamID id) override
    {
        edits.push_back({'b', id, 0.0});
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API performEdit(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value) override
    {
        edits.push_back({'p', id, value});
        return refuse ? Steinberg::kResultFalse : Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API endEdit(Steinberg::Vst::ParamID id) override
    {
        edits.push_back({'e', id, 0.0});
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API restartComponent(Steinberg::int32 flags) override
    {
        restarts.push_back(flags);
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override
    {
        if (Steinberg::FUnknownPrivate::iidEqual(iid, Steinberg::FUnknown::iid)
            || Steinberg::FUnknownPrivate::iidEqual(iid, Steinberg::Vst::IComponentHandler::iid)) {
            *obj = this;
            return Steinberg::kResultOk;
        }
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }
    // Lives on the test's stack, longer than the controller.
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

    std::size_t Performs(Steinberg::Vst::ParamID id) const
    {
        std::size_t count = 0;
        for (const Edit& edit : edits)
            count += edit.what == 'p' && edit.id == id ? 1 : 0;
        return count;
    }

    std::vector<Edit> edits;
    std::vector<Steinberg::int32> restarts;
    bool refuse = false;
};

class Recorder : public IParamListener
{
public:
    struct Call
    {
        std::uint32_t id;
        ParamValue value;
        std::int32_t origin;
    };
    void OnParamChanged(std::uint32_t id, const ParamValue& value, std::int32_t origin) override
    {
        calls.push_back({id, value, origin});
    }
    std::vector<Call> calls;
};

class TestController : public BaseController
{
public:
    using BaseController::mDontMarkModified;
    using BaseController::mInitialised;
    using BaseController::mMessageListener;
    using BaseController::mOutputMidiManager;
    using BaseController::mParamMappingMgr;
    using BaseController::mPresetManager;
    using BaseController::mSlots;
    using BaseController::ResetMidiControllerAfterState;

    // The pieces of initialize the parameter side relies on: the preset manager with a browser,
    // the message queue and, when `initialised`, the running state.
    void Start(bool initialised, bool withBrowser = true)
    {
        mPresetManager = std::make_unique<PresetManager>(*this);
        if (withBrowser)
            mPresetManager->SetBrowserController(
                std::make_unique<PluginBrowserController>((mBrowserFolder.Path() / "db.db3").string(), *mPresetManager,
                                                          std::vector<std::string>{}));
        mMessageListener = std::make_unique<BaseControllerMessageListener>(this);
        mInitialised.store(initialised);
    }
    Steinberg::Vst::ParameterContainer& Container() { return parameters; }
    ZephTest::ScratchFolder mBrowserFolder;

    // The macro engine's answer for a host edit, when a test sets one: the follower it moves.
    std::function<bool(std::uint32_t, std::uint32_t&)> macroFollower;
    // The macro sources with targets, when a test names them.
    std::function<bool(std::uint32_t)> macroSourceWithTargets;

    // The host kind the reactions see; -1: detected from the test program.
    std::int32_t GetHostKind() const override { return hostKind >= 0 ? hostKind : BaseController::GetHostKind(); }
    std::int32_t hostKind = -1;

protected:
    bool GetMacroFollower(std::uint32_t paramId, std::uint32_t& follower) override
    {
        return macroFollower ? macroFollower(paramId, follower) : BaseController::GetMacroFollower(paramId, follower);
    }
    bool IsMacroSourceWithTargets(std::uint32_t paramId) const override
    {
        return macroSourceWithTargets ? macroSourceWithTargets(paramId) : BaseController::IsMacroSourceWithTargets(paramId);
    }
};

// Runs `call` on JUCE's message thread and waits for it.
template <typename Call>
void OnMessageThread(Call&& call)
{
    ASSERT_TRUE(JuceMessageThread::CallOnMessageThread(std::function<void()>(std::forward<Call>(call))));
}

class Fixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Reset();
        controller = new TestController();
        controller->setComponentHandler(&handler);
    }
    void TearDown() override
    {
        OnMessageThread([&] { controller->setComponentHandler(nullptr); });
        controller->release();
        Reset();
    }
    // The test's thread stands for the host: the work runs on the message thread, and the calls
    // it made to the host's handler (queued there) reach the host on this thread when it returns.
    template <typename Call>
    void OnMessageThread(Call&& call)
    {
        ControllerParamsTest::OnMessageThread(std::forward<Call>(call));
        if (controller != nullptr)
            controller->FlushHostCalls();
    }
    static void Reset()
    {
        InstrumentParamDescArray::DestroyInstance();
        ProcessorDescriptors::DestroyInstance();
    }

    InstrumentParamDesc& Descriptors(std::size_t instrument = 0)
    {
        return InstrumentParamDescArray::GetInstance()->GetOrCreate(instrument);
    }

    // A slot-0 descriptor: discrete with `items` when there are any, internal or for the host.
    ParamDescriptor& Add(const std::string& name, std::vector<std::string> items, bool internal,
                         float defaultValue = 0.5f)
    {
        InstrumentParamDesc& set = Descriptors(0);
        ParamDescriptor d;
        d.mName = name;
        d.mDefaultValue.SetFloat(defaultValue);
        if (!items.empty()) {
            ItemList& list = set.AddItemList();
            list.texts = std::move(items);
            d.mItemList = &list;
            d.mDiscrete = 1;
        }
        return set.GetDescriptor(set.AddDescriptor(d, internal));
    }

    std::uint32_t Id(const std::string& name, std::int32_t slot = 0)
    {
        const std::optional<std::uint32_t> index = controller->GetParamDescProxy().FindParamIndex(slot, name);
        EXPECT_TRUE(index) << name;
        return MakeParamId(slot, index.value_or(59999));
    }

    float Float(std::uint32_t id)
    {
        float value = 0.0f;
        OnMessageThread([&] { value = controller->GetParamFloat(id); });
        return value;
    }

    std::size_t LogCount(const std::string& text) const { return log.Count(text); }

    // Both parts play the instrument `index` named "Drums", whose samples declaration (written into
    // `resources`, the resources folder the test has set) gives each part a samples manager: one
    // sample, indexed by the file extensions `extensions`. Slot 0's parameters are made first.
    void GiveBothPartsDrumSamples(std::int32_t index, const std::filesystem::path& resources, const std::string& extensions)
    {
        InstrumentParamDesc& drums = Descriptors(static_cast<std::size_t>(index));
        for (const char* name : {"Index", "SampleA", "PathA"}) {
            ParamDescriptor d;
            d.mName = name;
            d.mDefaultValue.SetData(nullptr, 0);
            d.mStorageFlags |= kVariableSize;
            drums.AddDescriptor(d, true); // a data value: internal
        }
        ZephTest::WriteFile(resources / "Drums_actions.xml",
                            "<rootnode><samplesmanager><indexer param=\"Index\" extension=\"" + extensions + "\"/>"
                            "<sample param=\"SampleA\" processor_param=\"PathA\"/></samplesmanager></rootnode>");
        bool created = true;
        OnMessageThread([&] {
            created = controller->CreateAndAddAllParameters(0, BaseController::kProductInstrumentIndex);
            for (const std::int32_t slot : {1, 2}) {
                SlotData& part = controller->GetSlot(slot);
                part.mInstrumentIndex = index;
                part.mInstrumentName = "Drums";
                created = created && controller->CreateAndAddAllParameters(slot, index);
                controller->CreateAndAddAllParamActions(slot, "Drums");
            }
        });
        ASSERT_TRUE(created);
        for (const std::int32_t slot : {1, 2})
            ASSERT_NE(controller->GetSamplesManager(slot), nullptr) << slot;
    }

    ZephTest::LogCapture log{"parameters", "internal", "midi", "message"};
    RecordingHandler handler;
    TestController* controller = nullptr;
};

} // namespace ControllerParamsTest
