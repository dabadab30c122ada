/*
 * Joins host and plug-in through one object that is both the handle the host keeps and the
 * listener the plug-in calls. RegisterWithPlugin asks the component for the interface, hands over
 * the listener and announces the host, and gives null when one of these steps fails. From then on
 * reports go to the plug-in and requests come back through the callbacks in HostRequests, until
 * the handle is destroyed.
 */
#include "HostInterface.h"

#include "wrapperlib/src/VST3/IStandaloneHost.h"

#include <pluginterfaces/base/funknown.h>

namespace Kestova::WrapperLib {
// Defines the interface's id, which the queryInterface call below needs at link time. It has to
// stand in the interface's own namespace.
DEF_CLASS_IID(IStandaloneHost)
}

namespace Zeph::Standalone {

namespace {

using Kestova::WrapperLib::IStandaloneHost;
using Kestova::WrapperLib::IStandaloneHostListener;

class Registration : public HostInterface, public IStandaloneHostListener
{
public:
    // Takes over the reference that queryInterface added; the destructor gives it back.
    Registration(IStandaloneHost* plugin, HostRequests requests) : mPlugin(plugin), mRequests(std::move(requests)) {}
    ~Registration() override
    {
        // Unregisters before the release: the plug-in must not keep a pointer to this object, and
        // the release may give up the last reference to mPlugin.
        mPlugin->setStandaloneHost(nullptr);
        mPlugin->release();
    }
    bool Start()
    {
        // The listener is set before the announcement, so a request made while the plug-in handles
        // it already has a receiver.
        return mPlugin->setStandaloneHost(this) == Steinberg::kResultOk
               && mPlugin->onStandaloneHostEvent(Kestova::WrapperLib::kStandaloneHostAnnounce, "") == Steinberg::kResultOk;
    }

    bool ReportMidiInput(const std::string& name) override
    {
        return mPlugin->onStandaloneHostEvent(Kestova::WrapperLib::kStandaloneHostMidiInput, name.c_str()) == Steinberg::kResultOk;
    }

    void Closing() override { mPlugin->onStandaloneHostEvent(Kestova::WrapperLib::kStandaloneHostClosing, ""); }

    void PLUGIN_API onStandaloneHostRequest(Steinberg::int32 kind, const void* data) override
    {
        // The kind decides what `data` points to: text for the MIDI device, a message struct for
        // MIDI to play. Unknown kinds and requests without a callback are ignored.
        switch (kind) {
        case Kestova::WrapperLib::kStandaloneOpenAudioSettings:
            if (mRequests.openSettings)
                mRequests.openSettings();
            return;
        case Kestova::WrapperLib::kStandaloneMidiDevice:
            if (data != nullptr && mRequests.midiDevice)
                mRequests.midiDevice(static_cast<const char*>(data));
            return;
        case Kestova::WrapperLib::kStandalonePlayMidi: {
            const auto* message = static_cast<const Kestova::WrapperLib::StandaloneMidiMessage*>(data);
            if (message != nullptr && message->bytes != nullptr && message->size >= 1 && message->size <= 3 && mRequests.playMidi)
                mRequests.playMidi(message->bytes, static_cast<int>(message->size));
            return;
        }
        default:
            return;
        }
    }

private:
    IStandaloneHost* mPlugin;
    HostRequests mRequests;
};

} // namespace

std::unique_ptr<HostInterface> RegisterWithPlugin(void* component, HostRequests requests)
{
    if (component == nullptr)
        return nullptr;
    void* found = nullptr;
    if (static_cast<Steinberg::FUnknown*>(component)->queryInterface(IStandaloneHost::iid, &found) != Steinberg::kResultOk
        || found == nullptr)
        return nullptr;
    auto registration = std::make_unique<Registration>(static_cast<IStandaloneHost*>(found), std::move(requests));
    // On failure the unique_ptr destroys the registration, which unregisters and releases the
    // reference.
    if (!registration->Start())
        return nullptr;
    return registration;
}

} // namespace Zeph::Standalone
