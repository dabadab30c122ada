#pragma once

// The product's plug-in object: the VST 3 audio processor and edit controller in one, created by
// the module's factory. Until the controller framework lands it stands on the single-component
// effect base directly: it declares the fixed buses, joins JUCE's message layer, renders silence
// and answers every legal host call sequence. The framework controller will take the base's place
// without moving the factory, the entry or the bundle.
//
// Threads: the host's UI thread for everything but process(), which comes on its audio thread.

#include "wrapperlib/src/VST3/JuceMessageThread.h"
#include "wrapperlib/src/VST3/SingleComponentEffect.h"

#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <atomic>
#include <memory>

namespace Kestova::Zeph {

class ZephController : public WrapperLib::SingleComponentEffect, public Steinberg::Vst::IMidiMapping
{
public:
    ZephController();
    ~ZephController() override;

    // The factory's create function: the new object's IEditController with one reference, or
    // null (logged) when construction fails.
    static Steinberg::FUnknown* CreateInstance(void* context);

    Steinberg::tresult PLUGIN_API initialize(Steinberg::FUnknown* context) override;
    Steinberg::tresult PLUGIN_API terminate() override;

    Steinberg::tresult PLUGIN_API setActive(Steinberg::TBool state) override;
    Steinberg::tresult PLUGIN_API setState(Steinberg::IBStream* state) override;
    Steinberg::tresult PLUGIN_API getState(Steinberg::IBStream* state) override;

    Steinberg::tresult PLUGIN_API setupProcessing(Steinberg::Vst::ProcessSetup& setup) override;
    Steinberg::tresult PLUGIN_API setProcessing(Steinberg::TBool state) override;
    Steinberg::tresult PLUGIN_API process(Steinberg::Vst::ProcessData& data) override;

    // IMidiMapping: no controller is assigned yet.
    Steinberg::tresult PLUGIN_API getMidiControllerAssignment(Steinberg::int32 busIndex, Steinberg::int16 channel,
                                                              Steinberg::Vst::CtrlNumber midiControllerNumber,
                                                              Steinberg::Vst::ParamID& id) override;

    bool IsActive() const { return mActive.load(); }
    bool IsProcessing() const { return mProcessing.load(); }

    DEFINE_INTERFACES
        DEF_INTERFACE(IMidiMapping)
    END_DEFINE_INTERFACES(SingleComponentEffect)
    REFCOUNT_METHODS(SingleComponentEffect)

private:
    void ReleaseHostServices();

    std::unique_ptr<WrapperLib::JuceMessageThread::User> mJuceUser;
    Steinberg::IPtr<Steinberg::Linux::IRunLoop> mHostRunLoop;
    std::atomic<bool> mActive{false};
    std::atomic<bool> mProcessing{false};
};

} // namespace Kestova::Zeph
