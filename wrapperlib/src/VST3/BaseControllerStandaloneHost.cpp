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
#include "wrapperlib/src/VST3/ParamChangeOrigins.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace Kestova::WrapperLib {

DEF_CLASS_IID(IStandaloneHost)

using namespace Steinberg;

namespace {

// Longer names are no MIDI device's.
constexpr std::size_t kMaxMidiDeviceName = 255;

} // namespace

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
    if (kind == kStandaloneHostClosing) {
        // On the caller's thread, not the busy message thread: the console is made at the announce
        // and destroyed at terminate, and the host sends this only in between (Close is thread-safe).
        if (mConsole != nullptr)
            mConsole->Close();
        return kResultOk;
    }
    tresult result = kResultFalse;
    OnMessageThread([&] {
        if (kind == kStandaloneHostMidiInput) {
            if (text == nullptr || *text == 0)
                return;
            // The host's text is taken as a device name only when it looks like one.
            const std::string device(text, strnlen(text, kMaxMidiDeviceName + 1));
            if (device.size() > kMaxMidiDeviceName
                || std::any_of(device.begin(), device.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; })) {
                CLog::LogMessage("midi", LOG_ERROR, "[Controller] the stand-alone host's MIDI input name refused (over ",
                                 kMaxMidiDeviceName, " bytes or with control characters)");
                return;
            }
            const bool selected = mOutputMidiManager != nullptr && mOutputMidiManager->SelectControllerByDeviceName(device);
            CLog::LogMessage("midi", LOG_NOTICE, "[Controller] stand-alone host MIDI input ", device,
                             selected ? ": its controller selected" : ": no controller of ours");
            if (selected)
                ShowControllerChoice(mOutputMidiManager->GetCurrentControllerName());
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

void BaseController::ShowControllerChoice(const std::string& controller)
{
    const std::uint32_t id = GetReservedInternalParamId(0, kReservedInternalMidiController);
    if (id == kNoParamId || FindBaseParameter(id) == nullptr)
        return;
    // As the host chose it (origin 0: nothing is told back to the host).
    if (controller.empty())
        SetParamValue(static_cast<std::int32_t>(kChangeFromHost), id, ParamValue(-0.0f));
    else
        SelectControllerParam(controller, static_cast<std::int32_t>(kChangeFromHost));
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
