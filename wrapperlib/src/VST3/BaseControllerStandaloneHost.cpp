// The controller's side of a stand-alone host application: its listener, its events, and the
// requests the controller sends it.

#include "basictools/log/Log.h"
#include "jucekestovalib/src/DeclarativeUI/Signals.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"
#include "wrapperlib/src/GUI/JucedViewComp.h"
#include "wrapperlib/src/Midi/OutputMidiManager.h"
#include "wrapperlib/src/VST3/BaseController.h"
#include "wrapperlib/src/VST3/ControllerConsole.h"
#include "wrapperlib/src/VST3/IStandaloneHost.h"

#include <string>
#include <vector>

namespace Kestova::WrapperLib {

DEF_CLASS_IID(IStandaloneHost)

using namespace Steinberg;

tresult PLUGIN_API BaseController::setStandaloneHost(IStandaloneHostListener* host)
{
    OnMessageThread([&] {
        mStandaloneHost = host;
        if (mViewComp != nullptr)
            mViewComp->EmitAudioSettingsEnabled(host != nullptr);
        if (host == nullptr || mOutputMidiManager == nullptr)
            return;
        // The device the hardware controller listens on: the one set explicitly, else the
        // current controller's first input.
        const std::string device = mOutputMidiManager->GetCurrentInputDeviceName();
        if (!device.empty())
            NotifyStandaloneHost(kStandaloneMidiDevice, device.c_str());
    });
    return kResultOk;
}

tresult PLUGIN_API BaseController::onStandaloneHostEvent(int32 kind, const char* text)
{
    tresult result = kResultFalse;
    OnMessageThread([&] {
        if (kind == kStandaloneHostMidiInput) {
            if (text == nullptr || *text == 0)
                return;
            const bool selected = mOutputMidiManager != nullptr && mOutputMidiManager->SelectControllerByDeviceName(text);
            CLog::LogMessage("midi", LOG_NOTICE, "[Controller] stand-alone host MIDI input ", text,
                             selected ? ": its controller selected" : ": no controller of ours");
            result = kResultOk;
        } else if (kind == kStandaloneHostAnnounce) {
            mStandaloneHostAnnounced = true;
            CLog::LogMessage("init", LOG_NOTICE, "[Controller] stand-alone host announced");
            // One console per controller. The one before goes first: two servers of one name
            // cannot listen at once.
            mConsole.reset();
            mConsole = std::make_unique<ControllerConsole>(*this);
            result = kResultOk;
        }
    });
    return result;
}

void BaseController::ConnectAudioSettings()
{
    namespace UI = JuceKestovaLib::DeclarativeUI;
    if (mViewComp == nullptr || mViewComp->GetContent() == nullptr)
        return;
    mViewComp->SetOpenAudioSettings([this] { NotifyStandaloneHost(kStandaloneOpenAudioSettings, nullptr); });
    std::vector<juce::Component*> pending{mViewComp->GetContent()};
    while (!pending.empty()) {
        juce::Component* component = pending.back();
        pending.pop_back();
        for (juce::Component* child : component->getChildren())
            pending.push_back(child);
        auto* smart = dynamic_cast<UI::SmartComponent*>(component);
        if (smart == nullptr)
            continue;
        UI::SignalSlotEntry entry;
        if (smart->GetSlot("SetAudioSettingsEnabled", entry))
            UI::SignalConnector(mViewComp.get(), smart).Connect("SetAudioSettingsEnabled", "SetAudioSettingsEnabled");
        if (smart->GetSignal("OpenAudioSettings", entry))
            UI::SignalConnector(smart, mViewComp.get()).Connect("OpenAudioSettings", "OpenAudioSettings");
    }
    mViewComp->EmitAudioSettingsEnabled(mStandaloneHost != nullptr);
}

void BaseController::NotifyStandaloneHost(int32 kind, const void* data)
{
    if (mStandaloneHost != nullptr)
        mStandaloneHost->onStandaloneHostRequest(kind, data);
}

} // namespace Kestova::WrapperLib
