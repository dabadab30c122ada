#include "wrapperlib/src/VST3/ControllerConsole.h"

#include "basictools/log/Log.h"
#include "wrapperlib/src/Params/InstrumentParamDescProxy.h"
#include "wrapperlib/src/VST3/BaseController.h"
#include "wrapperlib/src/VST3/IStandaloneHost.h"
#include "wrapperlib/src/VST3/ReservedParamTables.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace Kestova::WrapperLib {

namespace {


std::string Fixed(double value)
{
    char text[64];
    std::snprintf(text, sizeof(text), "%f", value);
    return text;
}

} // namespace

// What the loop thread and the message thread share: whether the console still lives, and each
// command's outcome.
struct ControllerConsole::Shared
{
    std::mutex mutex;
    std::condition_variable done;
    bool alive = true;
};

ControllerConsole::ControllerConsole(BaseController& controller, std::string folder)
    : mController(controller), mShared(std::make_shared<Shared>()), mServer(kServerName, std::move(folder))
{
    if (mServer.Start([this](auto session, const std::string& text, bool replyWanted) { Handle(std::move(session), text, replyWanted); }))
        CLog::LogMessage("init", LOG_NOTICE, "[Console] listening at ", mServer.SocketFilePath());
}

ControllerConsole::~ControllerConsole()
{
    {
        std::lock_guard lock(mShared->mutex);
        mShared->alive = false;
    }
    mShared->done.notify_all();
    mServer.Stop();
}

void ControllerConsole::Handle(std::shared_ptr<IPC::IMessageServer::Session> session, const std::string& text, bool replyWanted)
{
    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr) {
        if (replyWanted)
            session->Reply("Error: Can't execute command: message manager not created.");
        return;
    }
    // The line runs on the message thread; this thread waits until it has, or the console goes.
    struct Outcome
    {
        bool finished = false;
        std::string output;
    };
    auto outcome = std::make_shared<Outcome>();
    auto shared = mShared;
    juce::MessageManager::callAsync([this, shared, outcome, text] {
        {
            std::lock_guard lock(shared->mutex);
            if (!shared->alive)
                return;
        }
        // The message thread destroys the console too: while this runs, it lives.
        std::string output = Execute(text);
        std::lock_guard lock(shared->mutex);
        outcome->output = std::move(output);
        outcome->finished = true;
        shared->done.notify_all();
    });
    std::unique_lock lock(shared->mutex);
    shared->done.wait(lock, [&] { return outcome->finished || !shared->alive; });
    if (outcome->finished && replyWanted)
        session->Reply(outcome->output);
}

bool ControllerConsole::HasStandaloneHost() const
{
    return mController.HasStandaloneHost();
}

void ControllerConsole::SendMidi(const std::uint8_t* bytes, std::size_t size)
{
    StandaloneMidiMessage message;
    message.size = static_cast<std::int64_t>(size);
    message.bytes = bytes;
    mController.NotifyStandaloneHost(kStandalonePlayMidi, &message);
}

bool ControllerConsole::Resolve(int slot, const std::string& name, std::uint32_t& id) const
{
    const InstrumentParamDescProxy& registry = mController.GetParamDescProxy();
    std::uint32_t index = 0;
    if (slot == 0 ? GetParamIdFromSlotParamName(registry, name, id) : registry.GetParamIndexFromName(slot, name, index)) {
        if (slot != 0)
            id = MakeParamId(slot, index);
        return true;
    }
    // The name the editor shows ("Filter Cutoff" for Filter_Freq) is taken as well.
    if (!SlotHasDescriptorSet(registry, slot))
        return false;
    const InstrumentParamDesc& set = registry.GetInstrumentParamDesc(slot);
    for (const bool internal : {false, true}) {
        const std::size_t count = internal ? set.GetInternalParamCount() : set.GetVstParamCount();
        for (std::uint32_t k = 0; k < count; ++k) {
            const std::uint32_t candidate = internal ? (k | kInternalParamBit) : k;
            if (registry.GetDescriptor(slot, candidate).mDisplayName == name) {
                id = MakeParamId(slot, candidate);
                return true;
            }
        }
    }
    return false;
}

std::string ControllerConsole::SetParam(int slot, const std::string& name, const std::string& value)
{
    if (name.empty() || value.empty())
        return "Error: empty argument.\n";
    // Read and checked as a double, before any conversion to an integer or a float (-inf and 1e30
    // meet the range checks below).
    char* end = nullptr;
    const double number = std::strtod(value.c_str(), &end);
    if (end == value.c_str() || std::isnan(number) || (std::isinf(number) && number > 0.0))
        return "Error: incorrect value for param " + name + ": " + value + "\n";
    const bool normalised = value.back() == 'n';
    if (normalised && (number < 0.0 || number > 1.0))
        return "Error: bad normalized value for param " + name + ": " + value + "\n";
    std::uint32_t id = 0;
    if (!Resolve(slot, name, id))
        return "Error: invalid parameter name: " + name + "\n";
    const ParamDescriptor& descriptor = mController.GetParamDescProxy().GetDescriptor(id);
    if (descriptor.mDefaultValue.HoldsData())
        return "Error: " + name + " is a data parameter.";
    double target = number;
    if (!normalised) {
        if (descriptor.mDiscrete != 0 && descriptor.mItemList != nullptr) {
            const auto count = static_cast<double>(descriptor.mItemList->GetCount());
            const double index = std::trunc(number);
            if (index < 0.0 || index >= count)
                return "Error: bad discrete value for param " + name + ": " + value + ".\nParam has "
                       + std::to_string(descriptor.mItemList->GetCount()) + " values.\n";
            target = count > 1.0 ? index / (count - 1.0) : 0.0;
        } else {
            const double low = std::min(descriptor.mValueMapping.minimum, descriptor.mValueMapping.maximum);
            const double high = std::max(descriptor.mValueMapping.minimum, descriptor.mValueMapping.maximum);
            if (number < low || number > high)
                return "Error: bad mapped value for param " + name + ": " + value + ".\nShould be between "
                       + Fixed(descriptor.mValueMapping.minimum) + " and " + Fixed(descriptor.mValueMapping.maximum) + ".\n";
            target = descriptor.mValueMapping.ValueToNormalized(static_cast<float>(number));
        }
    }
    mController.SetParamValue(2, id, ParamValue(static_cast<float>(target)));
    if (normalised)
        return "\"" + name + "\" -> " + Fixed(target) + "n";
    return "\"" + name + "\" -> " + Fixed(number) + " (" + Fixed(target) + "n)\n";
}

std::string ControllerConsole::GetParam(int slot, const std::string& name)
{
    if (name.empty())
        return "Error: empty argument.\n";
    std::uint32_t id = 0;
    if (!Resolve(slot, name, id))
        return "Error: invalid parameter name: " + name + "\n";
    const ParamDescriptor& descriptor = mController.GetParamDescProxy().GetDescriptor(id);
    if (descriptor.mDefaultValue.HoldsData())
        return "Error: " + name + " is a data parameter.";
    double v = -1.0;
    if ((id & kInternalParamBit) == 0) {
        v = mController.GetParamFloat(id);
    } else {
        std::uint32_t size = 0;
        const void* data = nullptr;
        bool changed = false;
        mController.GetParamData(id, size, data, changed);
        if (size == 4 && data != nullptr)
            v = *static_cast<const float*>(data);
    }
    double shown = 0.0;
    if (descriptor.mDiscrete != 0 && descriptor.mItemList != nullptr) {
        const auto count = static_cast<double>(descriptor.mItemList->GetCount());
        shown = std::clamp(std::trunc(count * v), 0.0, std::max(0.0, count - 1.0));
    } else {
        shown = descriptor.mValueMapping.NormalizedToValue(static_cast<float>(v));
    }
    return name + ": " + Fixed(shown) + "(" + Fixed(v) + ")\n";
}

std::string ControllerConsole::LoadPreset(int, const std::string&, const std::string&, const std::string&)
{
    return "Error: loading presets from the console is not available yet.";
}

std::string ControllerConsole::CompleteParamName(int, const std::string&)
{
    return {};
}

std::string ControllerConsole::DescribeParamValue(int, const std::string&)
{
    return {};
}

std::string ControllerConsole::CompletePresetName(const std::string&, const std::string&, const std::string&)
{
    return {};
}

std::string ControllerConsole::CompleteBankName(const std::string&, const std::string&, const std::string&)
{
    return {};
}

std::string ControllerConsole::CompleteInstrumentName(const std::string&, const std::string&, const std::string&)
{
    return {};
}

} // namespace Kestova::WrapperLib
