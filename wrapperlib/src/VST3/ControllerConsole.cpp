/*
 * Serves text commands from local clients against a plug-in controller. The server's loop thread
 * enters Handle, which notes the client for later notifications and passes the line through mCall
 * to the message thread, where Execute has it parsed and the command methods below are called
 * back; the loop thread blocks until that is done. Refusals travel as text beginning with "Error:
 * ", and a std::exception thrown on the way takes the same form. The client list is shared between
 * threads under mClientsMutex, while the cache of parameter names has no lock and belongs to the
 * message thread.
 */
#include "wrapperlib/src/VST3/ControllerConsole.h"

#include "basictools/log/Log.h"
#include "wrapperlib/src/Params/InstrumentParamDescProxy.h"
#include "wrapperlib/src/VST3/BaseController.h"
#include "wrapperlib/src/VST3/IStandaloneHost.h"
#include "wrapperlib/src/VST3/ReservedParamTables.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"
#include "wrapperlib/src/VST3/PresetManager.h"
#include "jucekestovalib/src/Preset/InstrumentTable.h"
#include "jucekestovalib/src/PresetBrowser/Playlists/PluginBrowserController.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <stdexcept>

namespace Kestova::WrapperLib {

namespace {

// The instrument key of the multi-instrument host's own presets (they fill both parts at once).
constexpr int kOrvaneMultiInstrument = 60;

std::string Join(const std::vector<std::string>& texts)
{
    std::string joined;
    for (std::size_t k = 0; k < texts.size(); ++k)
        joined += (k == 0 ? "" : "\n") + texts[k];
    return joined;
}

bool StartsWithIgnoringCase(const std::string& text, const std::string& prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (std::size_t k = 0; k < prefix.size(); ++k)
        if (std::tolower(static_cast<unsigned char>(text[k])) != std::tolower(static_cast<unsigned char>(prefix[k])))
            return false;
    return true;
}

// A client's text as a log line shows it: at most 200 bytes, control characters as '?'.
std::string Shown(const std::string& text)
{
    std::string shown = text.substr(0, 200);
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '?';
    return text.size() > shown.size() ? shown + "..." : shown;
}

std::string Fixed(double value)
{
    char text[64];
    std::snprintf(text, sizeof(text), "%f", value);
    return text;
}

} // namespace

// The least time between two commands: the message thread's loop (the host's, when it serves
// the plug-in's) gets to its own events even while clients send command after command.
constexpr int kCommandGapMs = 50;

// At most this many clients hear notifications (the server serves no more sessions at once).
constexpr std::size_t kMaxNotifiedClients = IPC::SeqPacketServer::kMaxSessions;

// mPresetManager is set and the listener registered before the server starts, because from Start
// on a command may arrive on the loop thread. When the start fails, the object still hears the
// preset manager and Execute still works.
ControllerConsole::ControllerConsole(BaseController& controller, std::string folder)
    : mController(controller),
      mCall([](std::function<void()> work) {
          // False tells mCall that nothing was queued. The manager is asked for without creating
          // it, since one made here would take the calling thread for the message thread.
          return juce::MessageManager::getInstanceWithoutCreating() != nullptr && juce::MessageManager::callAsync(std::move(work));
      }, kCommandGapMs),
      mServer(kServerName, std::move(folder))
{
    mPresetManager = mController.GetPresetManager();
    if (mPresetManager != nullptr)
        mPresetManager->AddListener(this);
    if (mServer.Start([this](auto session, const std::string& text, bool replyWanted) { Handle(std::move(session), text, replyWanted); }))
        CLog::LogMessage("init", LOG_NOTICE, "[Console] listening at ", mServer.SocketFilePath());
}

// The listener goes first, so that no preset refresh calls Notify on a stopped server. mCall is
// cancelled before Stop, since a loop thread still waiting in Run for the message thread could not
// come to its end while that thread sits in this destructor.
ControllerConsole::~ControllerConsole()
{
    if (mPresetManager != nullptr)
        mPresetManager->RemoveListener(this);
    // A command still waiting for the message thread gives up first; then the loop ends.
    mCall.Cancel();
    mServer.Stop();
}

void ControllerConsole::Close()
{
    // Ends the waits from any thread; a command running on the message thread finishes first.
    mCall.Cancel();
    CLog::LogMessage("exit", LOG_NOTICE, "[Console] closing: commands are refused from now on");
}

// ExecuteCommandLine picks the command and calls the matching method of this object. A refusal is
// logged and returned as it is; a std::exception, such as the one Browser throws when there is no
// preset browser, becomes an error line instead of escaping into the message loop.
std::string ControllerConsole::Execute(const std::string& line)
{
    try {
        std::string output = IPC::ExecuteCommandLine(line, *this);
        if (output.rfind("Error: ", 0) == 0)
            CLog::LogMessage("ipc", LOG_NOTICE, "[Console] refused \"", Shown(line), "\": ", Shown(output));
        return output;
    } catch (const std::exception& error) {
        CLog::LogMessage("ipc", LOG_ERROR, "[Console] \"", Shown(line), "\" failed: ", error.what());
        return std::string("Error: ") + error.what();
    }
}

void ControllerConsole::Handle(std::shared_ptr<IPC::IMessageServer::Session> session, const std::string& text, bool replyWanted)
{
    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr) {
        if (replyWanted)
            session->Reply("Error: Can't execute command: message manager not created.");
        return;
    }
    if (session->IsValid()) {
        // The lock ends with this block, before the command runs. A load can bring OnPresetRefresh
        // and with it Notify on the message thread, which takes the same mutex while this thread
        // waits for it, and the two would block each other for good.
        std::lock_guard lock(mClientsMutex);
        // Ended sessions are dropped before counting, so their places are free again. A client is
        // added once; one that comes when the list is full still gets its replies but no
        // notifications.
        std::erase_if(mClients, [](const auto& client) { return client.expired(); });
        const bool known = std::any_of(mClients.begin(), mClients.end(),
                                       [&](const auto& client) { return client.lock() == session; });
        if (!known && mClients.size() < kMaxNotifiedClients)
            mClients.push_back(session);
    }
    // The line runs on the message thread (the message thread destroys the console too: while
    // the line runs, the console lives); this thread waits until it has, or the console goes.
    const std::optional<std::string> output = mCall.Run([this, text] { return Execute(text); });
    // No value stands for a line that did not run, as after Close.
    if (replyWanted)
        session->Reply(output ? *output : std::string("Error: the console is closing."));
}

void ControllerConsole::Notify(const std::string& text)
{
    // Sending works on a copy, so the mutex is not held while the server writes. The entries are
    // weak, so the copy does not keep a closed session alive.
    std::vector<std::weak_ptr<IPC::IMessageServer::Session>> clients;
    {
        std::lock_guard lock(mClientsMutex);
        clients = mClients;
    }
    for (const auto& client : clients)
        mServer.Send(client, text);
}

void ControllerConsole::OnPresetRefresh()
{
    if (mPresetManager != nullptr)
        Notify("Preset loaded: " + mPresetManager->GetCurrentPresetId().mName);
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

// Tries the parameter's own name first, then the displayed one, VST parameters before internal
// ones; the first match wins when two share a display name. For slot 0 the name lookup already
// yields a complete id, for a part just an index that MakeParamId joins with the slot. Use `id`
// only when true is returned.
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

// Takes three forms: a number ending in "n" is a normalised 0 to 1 value, a list parameter takes
// an index, and other parameters take a value in their own unit. The form's range is checked, the
// number is brought to a normalised target, and the answer shows that target.
std::string ControllerConsole::SetParam(int slot, const std::string& name, const std::string& value)
{
    if (name.empty() || value.empty())
        return "Error: empty argument.\n";
    // Read and checked as a double, before any conversion to an integer or a float (-inf and 1e30
    // meet the range checks below).
    char* end = nullptr;
    const double number = std::strtod(value.c_str(), &end);
    // strtod stops at the first character that is not part of the number, which is how "0.25n"
    // reads as 0.25 with the suffix left over. "nan" ends in n too, but is turned away here before
    // the suffix is looked at.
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
            // Index i of n entries lies at i / (n - 1): with 5 entries, index 3 becomes 0.75 and
            // index 4 becomes 1. A single entry would divide by zero, so it sits at 0; for an
            // empty list the check above has refused the index.
            target = count > 1.0 ? index / (count - 1.0) : 0.0;
        } else {
            // A mapping may run downwards, with its minimum above its maximum, so the bounds are
            // sorted for the check.
            const double low = std::min(descriptor.mValueMapping.minimum, descriptor.mValueMapping.maximum);
            const double high = std::max(descriptor.mValueMapping.minimum, descriptor.mValueMapping.maximum);
            if (number < low || number > high)
                return "Error: bad mapped value for param " + name + ": " + value + ".\nShould be between "
                       + Fixed(descriptor.mValueMapping.minimum) + " and " + Fixed(descriptor.mValueMapping.maximum) + ".\n";
            target = descriptor.mValueMapping.ValueToNormalized(static_cast<float>(number));
        }
    }
    // One whole gesture, so that a host records it as it records a knob's move.
    mController.SetParamValueAsGesture(2, id, static_cast<float>(target));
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
    const double v = CurrentValue(id);
    double shown = 0.0;
    if (descriptor.mDiscrete != 0 && descriptor.mItemList != nullptr) {
        const auto count = static_cast<double>(descriptor.mItemList->GetCount());
        // Undoes SetParam's i / (n - 1): with 5 entries, 0.75 gives 3.75, cut to 3, and 1 gives 5,
        // clamped to the last index 4. The clamp also turns CurrentValue's -1 into 0, and the
        // inner max keeps the upper bound valid for an empty list.
        shown = std::clamp(std::trunc(count * v), 0.0, std::max(0.0, count - 1.0));
    } else {
        shown = descriptor.mValueMapping.NormalizedToValue(static_cast<float>(v));
    }
    return name + ": " + Fixed(shown) + "(" + Fixed(v) + ")\n";
}

// VST parameters are read as floats. An internal one is stored as bytes and counts as a float when
// it has exactly four; memcpy is used because their address need not be aligned.
double ControllerConsole::CurrentValue(std::uint32_t id) const
{
    if ((id & kInternalParamBit) == 0)
        return mController.GetParamFloat(id);
    std::uint32_t size = 0;
    const void* data = nullptr;
    bool changed = false;
    mController.GetParamData(id, size, data, changed);
    if (size == 4 && data != nullptr) {
        float value = 0.0f;
        std::memcpy(&value, data, sizeof(value));
        return value;
    }
    return -1.0;
}

// Asked for afresh by each command that needs it, as the browser may not exist yet when the
// console is made. A normal return also proves mPresetManager non-null, which LoadPreset relies on
// when it uses the pointer unchecked.
PluginBrowserController& ControllerConsole::Browser() const
{
    PluginBrowserController* browser = mPresetManager != nullptr ? mPresetManager->GetBrowserController() : nullptr;
    if (browser == nullptr)
        throw std::runtime_error("The preset Browser Controller hasn't been created yet");
    return *browser;
}

// An empty text means success. The browser turns the names into a list of files, and the load goes
// on with exactly one match: none and several are both refused, the latter with the paths listed,
// so that the client can add a bank or an instrument.
std::string ControllerConsole::LoadPreset(int slot, const std::string& preset, const std::string& bank, const std::string& instrument)
{
    PluginBrowserController& browser = Browser();
    std::int32_t key = 0;
    if (!instrument.empty()) {
        // Key 0 stands for no instrument and is also the answer for an unknown name; passing it on
        // would search without the filter the client asked for.
        key = JuceKestovaLib::GetInstrumentIndexFromName(instrument);
        if (key == 0)
            return "Error: unknown instrument " + instrument;
    }
    if (!bank.empty() && !browser.PackNameExists(bank))
        return "Error: unknown bank " + bank;
    if (slot != 0 && preset.empty() && bank.empty() && instrument.empty()) {
        // A part asked for nothing in particular is emptied (as its button in the editor does).
        if (!mPresetManager->ChangePartSlotAsStep(slot, std::nullopt, "Empty Part " + std::to_string(slot)))
            return "Error: failed to load preset";
        return {};
    }
    std::vector<std::pair<std::string, int>> files;
    browser.QueryPresetFiles(files, preset, bank, key);
    if (files.empty())
        return "Error: preset not found.";
    if (files.size() > 1) {
        std::string text = "Error: ambiguous preset. Could be:";
        for (const auto& [path, instrumentKey] : files)
            text += "\n" + path;
        return text;
    }
    const auto& [path, instrumentKey] = files.front();
    if (slot != 0 && instrumentKey == kOrvaneMultiInstrument)
        return "Error: can't load an Orvane preset in a part.";
    // The database names the file; only files inside the preset folders are read (a row that
    // points elsewhere, by a link or "..", is refused).
    if (!browser.IsInsidePresetFolders(path)) {
        CLog::LogMessage("ipc", LOG_ERROR, "[Console] load refused: ", path, " lies outside the preset folders");
        return "Error: failed to load preset";
    }
    // Slot 0 loads through the browser, and the outcome is read from GetLastLoadResult straight
    // after the call. A part's file is read here instead, and the record goes to the preset
    // manager, which reports failure by its return value.
    if (slot == 0) {
        browser.LoadPresetFile(0, path, true);
        if (browser.GetLastLoadResult() != JuceKestovaLib::PresetLoader::kPrepared)
            return "Error: failed to load preset";
        return {};
    }
    JuceKestovaLib::PresetData record;
    if (!JuceKestovaLib::PresetData::ReadPresetFile(path, record, false, true)
        || !mPresetManager->ChangePartSlotAsStep(slot, record, "Load " + record.mId.mName)) {
        CLog::LogMessage("ipc", LOG_ERROR, "[Console] ", path, " could not be loaded into part ", slot);
        return "Error: failed to load preset";
    }
    return {};
}

// An empty set is the sign to gather again, so clearing is enough: CompleteParamName refills it
// from the instrument then in the slot.
void ControllerConsole::ForgetParamNames(int slot)
{
    if (slot >= 0 && slot < static_cast<int>(mParamNames.size()))
        mParamNames[static_cast<std::size_t>(slot)].clear();
}

std::string ControllerConsole::CompleteParamName(int slot, const std::string& prefix)
{
    if (slot < 0 || slot >= kSlotCount)
        return {};
    std::set<std::string>& names = mParamNames[static_cast<std::size_t>(slot)];
    const InstrumentParamDescProxy& registry = mController.GetParamDescProxy();
    if (names.empty()) {
        // A part without an instrument has no names (asked again once it has one).
        if (!SlotHasDescriptorSet(registry, slot))
            return {};
        CLog::LogMessage("ipc", LOG_INFO, "[Console] Creating param names set.");
        const InstrumentParamDesc& set = registry.GetInstrumentParamDesc(slot);
        for (std::uint32_t k = 0; k < set.GetVstParamCount(); ++k)
            names.insert(registry.GetDescriptor(slot, k).mName);
        for (std::uint32_t k = 0; k < set.GetInternalParamCount(); ++k)
            names.insert(registry.GetDescriptor(slot, k | kInternalParamBit).mName);
        names.erase(std::string());
    }
    std::vector<std::string> found;
    if (prefix.empty()) {
        found.assign(names.begin(), names.end());
    } else {
        // The set is sorted, so names with a common prefix stand together. Raising the prefix's
        // last character gives the end of the range: for "Osc" it is "Osd", and the names from
        // "Osc" up to, but not including, "Osd" are returned.
        const auto first = names.lower_bound(prefix);
        if (first == names.end() || !StartsWithIgnoringCase(*first, prefix))
            return {};
        std::string after = prefix;
        after.back() = static_cast<char>(after.back() + 1);
        found.assign(first, names.lower_bound(after));
    }
    return Join(found);
}

// Converts values as GetParam does, but answers with an empty text where GetParam reports an
// error. For a list of 5 entries at 0.75 it shows the range 0...4 and the current index 3.
std::string ControllerConsole::DescribeParamValue(int slot, const std::string& name)
{
    std::uint32_t id = 0;
    if (name.empty() || !Resolve(slot, name, id))
        return {};
    const ParamDescriptor& descriptor = mController.GetParamDescProxy().GetDescriptor(id);
    if (descriptor.mDefaultValue.HoldsData())
        return {};
    const double v = CurrentValue(id);
    if (descriptor.mDiscrete != 0 && descriptor.mItemList != nullptr) {
        const auto count = static_cast<long long>(descriptor.mItemList->GetCount());
        const long long index = std::clamp(static_cast<long long>(std::trunc(static_cast<double>(count) * v)), 0LL,
                                           std::max(0LL, count - 1));
        return "Range:0..." + std::to_string(std::max(0LL, count - 1)) + "\nCurrent:" + std::to_string(index);
    }
    return "Range:" + Fixed(descriptor.mValueMapping.minimum) + "..." + Fixed(descriptor.mValueMapping.maximum) + "\nCurrent:"
           + Fixed(descriptor.mValueMapping.NormalizedToValue(static_cast<float>(v)));
}

// The preset text goes to the query as typed, since it is the one being completed. An unknown bank
// or instrument counts as not given, where LoadPreset would refuse it; the two completions below
// follow the same rule for their own other names.
std::string ControllerConsole::CompletePresetName(const std::string& preset, const std::string& bank, const std::string& instrument)
{
    PluginBrowserController& browser = Browser();
    const std::int32_t key = instrument.empty() ? 0 : JuceKestovaLib::GetInstrumentIndexFromName(instrument);
    const std::string knownBank = !bank.empty() && browser.PackNameExists(bank) ? bank : std::string();
    std::vector<std::string> names;
    browser.QueryPresetNamesInPack(names, preset, knownBank, key);
    return Join(names);
}

std::string ControllerConsole::CompleteBankName(const std::string& preset, const std::string& bank, const std::string& instrument)
{
    PluginBrowserController& browser = Browser();
    const std::int32_t key = instrument.empty() ? 0 : JuceKestovaLib::GetInstrumentIndexFromName(instrument);
    const std::string knownPreset = !preset.empty() && browser.PresetNameExists(preset) ? preset : std::string();
    std::vector<std::string> names;
    browser.QueryPackNamesOfPreset(names, bank, knownPreset, key);
    return Join(names);
}

std::string ControllerConsole::CompleteInstrumentName(const std::string& preset, const std::string& bank,
                                                      const std::string& instrument)
{
    PluginBrowserController& browser = Browser();
    const std::string knownPreset = !preset.empty() && browser.PresetNameExists(preset) ? preset : std::string();
    const std::string knownBank = !bank.empty() && browser.PackNameExists(bank) ? bank : std::string();
    std::vector<std::string> names;
    browser.QueryInstrumentNamesOfPreset(names, instrument, knownPreset, knownBank);
    return Join(names);
}

} // namespace Kestova::WrapperLib
