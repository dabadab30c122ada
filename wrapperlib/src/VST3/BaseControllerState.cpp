/*
 * Turns the controller's parameters into one preset record and back, for the host's state stream
 * and for preset files on disk. Saving collects the record on the message thread, then serialises
 * it on the calling thread. Loading parses and upgrades into a local record, parks it in
 * mLatestStateRecord, and applies it through setStateFromPresetData, which default presets use
 * too. A step that fails leaves its target record as it was, so callers can try another source or
 * keep what they have. A component state must arrive before the setState it belongs to, because
 * setState merges it in.
 */
#include "basictools/log/Log.h"
#include "basictools/resources/Resources.h"
#include "basictools/xml/XMLReader.h"
#include "jucekestovalib/src/Preset/InstrumentTable.h"
#include "jucekestovalib/src/Preset/PresetData.h"
#include "wrapperlib/src/VST3/BaseController.h"
#include "wrapperlib/src/VST3/HostDetection.h"
#include "wrapperlib/src/VST3/HostName.h"
#include "jucekestovalib/src/Preset/IPresetParamWrapper.h"
#include "wrapperlib/src/Macros/ParamMappingMgr.h"
#include "wrapperlib/src/VST3/PresetManager.h"

#include <pluginterfaces/base/ibstream.h>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <vector>

// The host's state stream (one preset archive), the stored state applied on the message thread,
// and the default preset loaded at start-up.
//
// Threads: getState, setState and setComponentState come on a host thread. setState parses into
// a record of its own and hands only a complete record over (mStateHandoverLock); the message
// thread applies the latest one while setState waits, so the host reads the new values as soon
// as setState returns, and the host is told to read them again on its own thread. The audio
// thread never waits: while a record is applied the state-restoring flag makes it render silence.

namespace Kestova::WrapperLib {

using namespace Steinberg;
using JuceKestovaLib::PresetData;

namespace {

// Key among the record's string values: CollectStateRecord writes "1" or "0" under it, and
// setStateFromPresetData marks the preset modified on "1" alone, so a record without the key
// counts as unmodified.
constexpr const char* kModifiedKey = "__STATE__RESERVED__MODIFIED";
// Used as both preset name and pack name when the edited preset lacks one of them.
constexpr const char* kStateIdentity = "STATE";
// Also a folder name: default presets are searched in the folder of this name under each preset
// root.
constexpr const char* kProductName = "Zeph V";
constexpr const char* kFeaturedListName = "presets.featured.xml";
// Instrument table index. When the product's name equals that instrument's, the first usable entry
// of the featured list is taken, whatever product or pack it belongs to.
constexpr unsigned kMultiInstrumentHost = 60;
// Streams that cannot tell their size are read in pieces of this many bytes.
constexpr int32 kReadPiece = 1 << 16;

void LogLocation(const char* function)
{
    CLog::LogMessage("state", LOG_INFO, "BaseControllerState.cpp [ ", function, " ] ");
}

// Only logs: it neither stops the program nor throws, so the catch blocks can call it and still
// return a result to the host. The empty default serves catch (...), where there is no message to
// show.
void LogStateAssertion(const std::string& detail = {})
{
    std::string text = "assert fail  => false\nat file : BaseControllerState.cpp\n";
    if (!detail.empty())
        text += detail + "\n";
    LogError("state", text);
}

bool StateDebugEnabled()
{
    return CLog::GetInstance()->IsEnabled("state", LOG_DEBUG);
}

// The stream's size from the current position on; -1 when it cannot tell. The position is kept.
int64 RemainingBytes(IBStream& stream)
{
    int64 position = 0;
    if (stream.tell(&position) != kResultOk)
        return -1;
    // The size is found by seeking to the end, so the way back has to be verified: a stream left
    // at its end would then read as empty.
    int64 end = 0;
    if (stream.seek(0, IBStream::kIBSeekEnd, &end) != kResultOk)
        return -1;
    int64 back = 0;
    if (stream.seek(position, IBStream::kIBSeekSet, &back) != kResultOk || back != position)
        return -1;
    // From position 100 in a stream ending at 350 this gives 250. A position beyond the end counts
    // as unknown, not as zero.
    return end >= position ? end - position : -1;
}

// The engine stays off and the audio side renders silence while a record is applied; lowered
// on every way out.
class StateRestoreGuard
{
public:
    // Holds references, so both flags must outlive the guard. The engine flag is set before the
    // release store: a thread that sees the restoring flag through an acquire load also sees the
    // engine off.
    StateRestoreGuard(bool& engineOff, std::atomic<bool>& restoring) : mEngineOff(engineOff), mRestoring(restoring)
    {
        mEngineOff = true;
        mRestoring.store(true, std::memory_order_release);
    }
    // Runs when Load throws as well, which is why the flags are not lowered by hand at the end of
    // the caller.
    ~StateRestoreGuard()
    {
        mRestoring.store(false, std::memory_order_release);
        mEngineOff = false;
    }
    // A copy would lower both flags at its own end, while the first guard's record is still being
    // applied.
    StateRestoreGuard(const StateRestoreGuard&) = delete;
    StateRestoreGuard& operator=(const StateRestoreGuard&) = delete;

private:
    bool& mEngineOff;
    std::atomic<bool>& mRestoring;
};

// True when `relativePath` resolved against `root` (links and ".." followed) stays inside it:
// a name read from a data file never reaches a file elsewhere.
bool StaysInside(const std::filesystem::path& root, const std::string& relativePath)
{
    namespace fs = std::filesystem;
    // An absolute path is refused before the join, because the / operator would drop the root and
    // keep only that path.
    if (relativePath.empty() || fs::path(relativePath).is_absolute())
        return false;
    // The error_code overloads report instead of throwing, and a path that cannot be resolved
    // counts as outside.
    std::error_code error;
    fs::path base = fs::weakly_canonical(root, error);
    if (error)
        return false;
    // "/presets/" can end in an empty last element, which no resolved path would match at that
    // place, so it is cut off first.
    if (!base.has_filename())
        base = base.parent_path(); // a root given with a trailing separator
    const fs::path resolved = fs::weakly_canonical(root / relativePath, error);
    if (error)
        return false;
    // Compares whole path elements, not characters: with root "/a/presets", "/a/presets2/x"
    // differs at the second element, where a text prefix test would accept it. The root itself, as
    // reached by "x/..", is refused too, since nothing is left after the root's elements.
    const auto mismatch = std::mismatch(base.begin(), base.end(), resolved.begin(), resolved.end());
    return mismatch.first == base.end() && mismatch.second != resolved.end();
}

// "a/b/c" gives three parts. A leading slash gives an empty first part, a trailing slash adds
// none, and an empty path gives no parts at all.
std::vector<std::string> SplitPath(const std::string& path)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(path);
    while (std::getline(in, part, '/'))
        parts.push_back(part);
    return parts;
}

} // namespace

// ---- Stream transfer -----------------------------------------------------------------------

bool BaseController::WritePresetDataToStream(IBStream* stream, PresetData& record)
{
    if (stream == nullptr)
        return false;
    // Serialised into memory first, so the full size is known and checked before the host's stream
    // receives a byte.
    std::ostringstream archive;
    record.SaveToStream(archive);
    const std::string bytes = archive.str();
    // IBStream::write takes its count as an int32; a larger size would not survive the cast below.
    if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int32>::max()))
    {
        LogError("preset", "error while writing in IBstream\n");
        return false;
    }
    int32 written = 0;
    const auto size = static_cast<int32>(bytes.size());
    // A short write is a failure, not something to continue. The const_cast is there because write
    // takes a non-const pointer.
    if (stream->write(const_cast<char*>(bytes.data()), size, &written) != kResultOk || written != size)
    {
        LogError("preset", "error while writing in IBstream\n");
        return false;
    }
    return true;
}

// Fetches the bytes in one of two ways, by known size or piece by piece, then parses them into a
// local record. The caller's record is replaced only after a full parse.
bool BaseController::ReadPresetDataFromStream(PresetData& record, IBStream* stream)
{
    if (stream == nullptr)
        return false;
    std::string bytes;
    const int64 remaining = RemainingBytes(*stream);
    // Checked before the resize, so the size a stream reports cannot cause a huge allocation.
    if (remaining > kMaxStateStreamBytes)
    {
        LogError("preset", "state stream of " + std::to_string(remaining) + " bytes refused (more than " +
                               std::to_string(kMaxStateStreamBytes) + ")\n");
        return false;
    }
    if (remaining >= 0)
    {
        bytes.resize(static_cast<std::size_t>(remaining));
        // Some hosts' streams give fewer bytes per call than asked: read until the count is met
        // or the stream gives nothing more.
        int64 filled = 0;
        // With 100000 bytes remaining and a stream that gives 65536 per call, the second turn asks
        // for 34464 and ends the loop.
        while (filled < remaining)
        {
            int32 read = 0;
            if (stream->read(bytes.data() + filled, static_cast<int32>(remaining - filled), &read) != kResultOk ||
                read <= 0)
                break;
            // The clamp keeps filled from passing remaining if a stream reports more bytes than it
            // was asked for.
            filled += std::min<int64>(read, remaining - filled);
        }
        if (filled != remaining)
        {
            // What arrived is still parsed: the archive itself tells whether it is whole.
            LogError("preset", "error while reading in IBstream\n");
            // Cuts the zero bytes left by the resize, so the parser sees only what was received.
            bytes.resize(static_cast<std::size_t>(filled));
        }
    }
    else
    {
        // A stream without seeking: read until it ends, never past the bound.
        std::vector<char> piece(static_cast<std::size_t>(kReadPiece));
        for (;;)
        {
            int32 read = 0;
            if (stream->read(piece.data(), kReadPiece, &read) != kResultOk || read <= 0)
                break;
            bytes.append(piece.data(), static_cast<std::size_t>(read));
            // Tested after each append, so the buffer passes the limit by at most one piece before
            // the stream is refused.
            if (static_cast<int64>(bytes.size()) > kMaxStateStreamBytes)
            {
                LogError("preset", "state stream longer than " + std::to_string(kMaxStateStreamBytes) +
                                       " bytes refused\n");
                return false;
            }
        }
    }
    std::istringstream archive(bytes);
    std::string error;
    // Kept apart from the caller's record, since a parse that fails halfway may have filled part
    // of it.
    PresetData parsed;
    if (!PresetData::TryLoadFromStream(archive, parsed, error))
    {
        LogError("preset", "state stream not read: " + error + "\n");
        return false;
    }
    record = std::move(parsed);
    return true;
}

// ---- Debug dumps ---------------------------------------------------------------------------

void BaseController::DumpStateStream(IBStream* stream, const std::string& fileName)
{
    // Works on the very stream that setState parses next, so once its position is known each way
    // out seeks back to it.
    if (stream == nullptr || !StateDebugEnabled())
        return;
    std::ofstream file(Resources::GetInstance()->GetResourcesFolder() + "/" + fileName, std::ios::binary);
    if (!file)
        return;
    int64 position = 0;
    if (stream->tell(&position) != kResultOk)
        return;
    int64 end = 0;
    stream->seek(0, IBStream::kIBSeekEnd, &end);
    // Covers an empty stream and also a failed seek that left end at its initial zero.
    if (end == 0)
    {
        LogError("state", "Error when writing file to stream\n");
        stream->seek(position, IBStream::kIBSeekSet, nullptr);
        return;
    }
    stream->seek(position, IBStream::kIBSeekSet, nullptr);
    // Only the part from the current position on is dumped, cut at the state size limit.
    const int64 count = std::min<int64>(end - position, kMaxStateStreamBytes);
    if (count > 0)
    {
        std::string bytes(static_cast<std::size_t>(count), '\0');
        int32 read = 0;
        // A single read: a stream that gives fewer bytes per call leaves a shorter dump, which
        // does not affect the state itself.
        stream->read(bytes.data(), static_cast<int32>(count), &read);
        file.write(bytes.data(), std::max<int32>(read, 0));
    }
    stream->seek(position, IBStream::kIBSeekSet, nullptr);
}

void BaseController::DumpPresetData(PresetData& record, const std::string& fileName)
{
    if (!StateDebugEnabled())
        return;
    std::ofstream file(Resources::GetInstance()->GetResourcesFolder() + "/" + fileName, std::ios::binary);
    if (!file)
        return;
    // A failed dump is logged and dropped here, so turning on debug logging cannot make a save or
    // a restore fail.
    try
    {
        record.SaveToStream(file);
    }
    catch (const std::exception& error)
    {
        LogError("state", std::string("debug dump failed: ") + error.what() + "\n");
    }
}

// ---- getState --------------------------------------------------------------------------------

tresult PLUGIN_API BaseController::getState(IBStream* state)
{
    LogLocation("Kestova::WrapperLib::BaseController::getState");
    if (state == nullptr)
        return kInvalidArgument;
    // No exception may leave through the plug-in interface, so each one ends as a log entry and
    // kResultFalse.
    try
    {
        // The parameters belong to the message thread: the record is built there.
        PresetData record;
        // Starts false, so a record counts as built only when the lambda has run and said so.
        bool built = false;
        std::exception_ptr failure;
        OnMessageThread([&] {
            try
            {
                built = CollectStateRecord(record);
            }
            catch (...)
            {
                // Carried out of the lambda by pointer and thrown again on the calling thread,
                // where the handlers below log it.
                failure = std::current_exception();
            }
        });
        if (failure)
            std::rethrow_exception(failure);
        if (!built)
        {
            LogStateAssertion("no state record could be built");
            return kResultFalse;
        }
        FlushHostCalls();
        if (!WritePresetDataToStream(state, record))
            return kResultFalse;
        // Reached only after the host's stream took every byte.
        OnStateWritten(record);
        DumpPresetData(record, "debug_getStateController.bin");
        return kResultOk;
    }
    catch (const std::exception& error)
    {
        LogStateAssertion(error.what());
    }
    catch (...)
    {
        LogStateAssertion();
    }
    return kResultFalse;
}

bool BaseController::CollectStateRecord(PresetData& record)
{
    IPresetParamWrapper* wrapper = mPresetManager ? mPresetManager->GetPresetParamWrapper() : nullptr;
    // Without a preset manager there is nothing to collect; getState then logs it and returns
    // kResultFalse.
    if (wrapper == nullptr)
        return false;
    // The edited preset with every "savedinstate" value of every slot that holds an instrument.
    wrapper->SelectStateParams();
    wrapper->CollectPresetData(record, 0);
    record.mId = mPresetManager->GetCurrentPresetId();
    // One empty half replaces both, so a preset name is not paired with the reserved pack name or
    // the other way round.
    if (record.mId.mName.empty() || record.mId.mPackName.empty())
    {
        record.mId.mName = kStateIdentity;
        record.mId.mPackName = kStateIdentity;
    }
    record.mParts = mPresetManager->GetEditedParts();
    record.mPartChildren = mPresetManager->GetEditedPartChildren();
    // The values are this version's: a reader must not upgrade them as an older version's (the
    // current identity may come from a preset that carries no version, or an older one).
    wrapper->StampVersions(record);
    // Stored as text beside the values, so a restored preset can show as edited again.
    record.mStringValues[kModifiedKey] = mPresetManager->IsModified() ? "1" : "0";
    return true;
}

// ---- setState --------------------------------------------------------------------------------

tresult PLUGIN_API BaseController::setState(IBStream* state)
{
    LogLocation("Kestova::WrapperLib::BaseController::setState");
    try
    {
        if (state == nullptr)
        {
            LogNotice("state", "BaseControllerState.cpp [ Kestova::WrapperLib::BaseController::setState ] Empty state\n");
            return kResultOk;
        }
        // fetch_add returns the count before the increment, so the first call gets 1. The number
        // also keeps the dump files of successive calls apart.
        const std::uint32_t count = mSetStateCount.fetch_add(1, std::memory_order_acq_rel) + 1;
        DumpStateStream(state, "debug_setStateControllerIBStream" + std::to_string(count) + ".bin");
        // In such a host calls 1, 3 and 5 are dropped and calls 2, 4 and 6 applied. The dump above
        // still records the dropped ones.
        if (IsHostBridgeHost() && (count % 2) == 1)
        {
            LogNotice("state", "[PROTOOLS] Do not process this state (aax send states in double)\n");
            return kResultOk;
        }

        // Parsed into a record of its own: a damaged stream changes nothing.
        auto record = std::make_unique<PresetData>();
        const tresult read = readState(state, *record);
        // readState gives kInvalidArgument for an empty stream, which the host is told is fine; a
        // damaged one returns its failure.
        if (read == kInvalidArgument)
            return kResultOk;
        if (read != kResultOk)
            return read;
        mStateRead.store(true, std::memory_order_release);
        DumpPresetData(*record, "debug_setStateController" + std::to_string(count) + ".bin");
        {
            // The lock must end with this block: ApplyStoredState takes it on the message thread
            // while this thread waits, so holding it longer would block both.
            std::lock_guard lock(mStateHandoverLock);
            if (mPendingComponentState)
            {
                // The component's values win over those of the same name, but only mValues is
                // merged: identity, parts and string values stay those of the stream just read.
                for (const auto& [name, value] : mPendingComponentState->mValues)
                    record->mValues[name] = value;
                // Used once, so a later setState does not receive these values again.
                mPendingComponentState.reset();
            }
            // A later state replaces one that was not applied yet.
            mLatestStateRecord = std::move(record);
        }
        // Before initialize has run the record waits: initialize applies it.
        if (IsControllerInitialised())
            ApplyStoredStateNow();
        FlushHostCalls();
        return kResultOk;
    }
    catch (const std::exception& error)
    {
        LogStateAssertion(error.what());
    }
    catch (...)
    {
        LogStateAssertion();
    }
    return kResultFalse;
}

// Applies nothing itself: the record waits in mPendingComponentState for the next setState, and a
// second one replaces the first. Unlike setState, an empty stream is returned to the host as
// kInvalidArgument.
tresult PLUGIN_API BaseController::setComponentState(IBStream* state)
{
    // Only the AU wrapper inside that one host delivers a component state of its own; everywhere
    // else the state comes through setState.
    if (mHostName != kAUWrapperHostName || !ReadsComponentState(mHostName, DetectHostType()))
        return kResultOk;
    PresetData record;
    const tresult read = readState(state, record);
    if (read == kResultOk)
    {
        std::lock_guard lock(mStateHandoverLock);
        mPendingComponentState = std::make_unique<PresetData>(std::move(record));
    }
    FlushHostCalls();
    return read;
}

// Has three outcomes: kInvalidArgument for a null or empty stream, kResultFalse for one that
// cannot be read, parsed or upgraded, and kResultOk. The target changes only with the last.
tresult BaseController::readState(IBStream* state, PresetData& target)
{
    LogLocation("Kestova::WrapperLib::BaseController::readState");
    try
    {
        if (state == nullptr)
        {
            LogNotice("state", "Empty component state\n");
            return kInvalidArgument;
        }
        int64 position = 0;
        const bool canTell = state->tell(&position) == kResultOk;
        char probe = 0;
        int32 probed = 0;
        // Reading one byte detects an empty stream even when the stream cannot tell its size.
        if (state->read(&probe, 1, &probed) != kResultOk || probed != 1)
        {
            LogNotice("state", "Size null\n");
            return kInvalidArgument;
        }
        // The probe consumed the archive's first byte; without going back, the parse would start
        // one byte late.
        if (!canTell || state->seek(position, IBStream::kIBSeekSet, nullptr) != kResultOk)
        {
            LogStateAssertion("the state stream cannot move back after its first byte");
            return kResultFalse;
        }
        PresetData record;
        if (!ReadPresetDataFromStream(record, state))
            return kResultFalse;
        // Upgrading before the hand-over means the code that applies a record does not have to
        // deal with older layouts.
        if (!record.ApplyCompatibilityUpgrades())
            return kResultFalse;
        target = std::move(record);
        return kResultOk;
    }
    catch (const std::exception& error)
    {
        LogStateAssertion(error.what());
    }
    catch (...)
    {
        LogStateAssertion();
    }
    return kResultFalse;
}

// ---- Applying a record (message thread) ----------------------------------------------------------

bool BaseController::ApplyStoredState()
{
    std::unique_ptr<PresetData> latest;
    {
        // Held just long enough to take the pointer, so a host thread handing over a newer record
        // does not wait for the whole load.
        std::lock_guard lock(mStateHandoverLock);
        latest = std::move(mLatestStateRecord);
    }
    // An earlier message already applied the latest record.
    if (!latest)
        return false;
    // The record was already taken out above, so it is dropped here and not kept for a later try.
    if (!mPresetManager || !IsControllerInitialised() || IsTerminating())
    {
        LogNotice("state", "stored state not applied: the controller is not running\n");
        return false;
    }
    mStoredStateRecord = std::move(*latest);
    mPresetManager->AddSessionEvent("SetState");

    // Mappings are held back in every slot during the load and applied once at the end, when all
    // the values are in place.
    for (std::int32_t slot = 0; slot < kSlotCount; ++slot)
        mParamMappingMgr->SetSuspended(slot, true);
    bool result = false;
    // Catching here lets the code below resume the mappings and notify the host even when the load
    // throws; result then keeps the value it had.
    try
    {
        result = setStateFromPresetData(mStoredStateRecord, true);
        if (!IsStandaloneHost())
            ResetMidiControllerAfterState();
    }
    catch (const std::exception& error)
    {
        LogStateAssertion(error.what());
    }
    for (std::int32_t slot = 0; slot < kSlotCount; ++slot)
        mParamMappingMgr->SetSuspended(slot, false);
    mParamMappingMgr->ApplyAllMappings();
    // The host read its parameter values when it gave the state; it reads them again now.
    NotifyHostRestart(Vst::kParamValuesChanged);
    return result;
}

// Runs ApplyStoredState on the message thread with mApplyingState raised. The handlers stay inside
// the lambda so that the flag is lowered after a failure too.
void BaseController::ApplyStoredStateNow()
{
    OnMessageThread([this] {
        try
        {
            mApplyingState = true;
            ApplyStoredState();
        }
        catch (const std::exception& error)
        {
            LogStateAssertion(error.what());
        }
        catch (...)
        {
            LogStateAssertion();
        }
        mApplyingState = false;
    });
}

void BaseController::ResetMidiControllerAfterState()
{
    // The MIDI configuration named by the state's "MidiControllerName" becomes current again.
    const std::uint32_t nameId = GetReservedInternalParamId(0, kReservedInternalMidiControllerName);
    BaseParameter* nameParam = nameId != kNoParamId ? FindExistingParameter(nameId) : nullptr;
    if (nameParam == nullptr)
        return;
    const ParamValue& nameValue = nameParam->GetValue();
    std::string name;
    // A value that holds no data leaves the name empty, and the steps below run with that.
    if (nameValue.HoldsData())
        name.assign(reinterpret_cast<const char*>(nameValue.GetDataBytes()),
                    static_cast<std::size_t>(nameValue.GetByteCount()));
    // Cuts at the first zero byte: the bytes of "Keys" followed by two zeros become "Keys", which
    // can then equal a list entry.
    name.erase(std::find(name.begin(), name.end(), '\0'), name.end());
    if (ConfigExists(name))
        LoadConfig(name);
    LogNotice("state", "Reset the midi controller config to " + name + " for state except for standalone\n");
    const std::uint32_t listId = GetReservedInternalParamId(0, kReservedInternalMidiController);
    BaseParameter* list = listId != kNoParamId ? FindExistingParameter(listId) : nullptr;
    if (list == nullptr)
        return;
    const auto& items = list->GetItemNames();
    const auto found = std::find(items.begin(), items.end(), name);
    // A name the list does not have leaves the current selection alone.
    if (found == items.end())
        return;
    const auto position = static_cast<float>(found - items.begin());
    // The list parameter is normalised over its entries: index 2 of 5 gives 2 / 4 = 0.5. A single
    // entry gives 0, which avoids dividing by zero.
    const float value = items.size() > 1 ? position / static_cast<float>(items.size() - 1) : 0.0f;
    SetParamValue(kOriginAction, listId, ParamValue(value));
}

// The common end of host states and default presets. applyModified decides whether the record's
// modified mark is honoured; the return value is that of the preset manager's Load.
bool BaseController::setStateFromPresetData(const PresetData& record, bool applyModified)
{
    CLog::LogMessage("state", LOG_INFO, "setStateFromPresetData begin");
    if (!mPresetManager)
        return false;
    bool result = false;
    {
        StateRestoreGuard guard(mEngineOff, mStateRestoring);
        result = mPresetManager->Load(record, 0);
        // The identity is taken over only after a successful load, while the edited parts and the
        // display text below are set either way.
        if (result)
            mPresetManager->SetCurrentPresetIdentity(record.mId);
        mPresetManager->SetEditedParts(record.mParts);
        mPresetManager->SetEditedPartChildren(record.mPartChildren);
        SetHardwareDisplayText("Preset:\n" + record.mId.mName);
        const auto modified = record.mStringValues.find(kModifiedKey);
        // Comes after the load and the identity, so the mark describes the preset that is now
        // current.
        if (applyModified && modified != record.mStringValues.end() && modified->second == "1")
            mPresetManager->MarkRestoredModified();
    }
    CLog::LogMessage("state", LOG_INFO, "setStateFromPresetData end");
    return result;
}

// ---- Default preset ------------------------------------------------------------------------

std::string BaseController::FindDefaultPresetPath(const std::string& productName, const std::string& presetRoot,
                                                  const std::string& listFileName, const std::string& packName)
{
    namespace fs = std::filesystem;
    // Looks in the featured list first and then in the product's factory folder. The result is
    // relative to presetRoot with the product's folder first, or empty when nothing fits.
    if (productName.empty())
        return {};
    const fs::path productFolder = fs::path(presetRoot) / productName;
    std::error_code error;
    const fs::path listFile = productFolder / listFileName;
    if (fs::is_regular_file(listFile, error))
    {
        try
        {
            XMLReader reader(listFile.string());
            if (reader.IsLoaded())
            {
                const bool multiHost = productName == JuceKestovaLib::GetInstrumentFullName(kMultiInstrumentHost);
                // The order in the file decides: the first entry that passes the tests is
                // returned.
                for (xml_tools::NamedChildCursor item = xml_tools::FindFirstChildNamed(reader.RootNode(), "item"); item; item.Next())
                {
                    const XmlAttribute* attribute = xml_tools::FindAttribute(item.node, "path");
                    if (attribute == nullptr)
                        continue;
                    const std::string path = xml_tools::AttributeText(attribute);
                    if (!StaysInside(presetRoot, path))
                    {
                        LogError("init", "featured preset outside the preset folder ignored: " + path + "\n");
                        continue;
                    }
                    if (multiHost)
                        return path;
                    const std::vector<std::string> parts = SplitPath(path);
                    // "Zeph V/Factory/Mono/Name" splits into product, "Factory", pack and name, so
                    // the pack is the third part. With no pack asked for, two parts and the right
                    // product are enough.
                    if (parts.size() >= 2 && parts[0] == productName &&
                        (packName.empty() || (parts.size() >= 3 && parts[2] == packName)))
                        return path;
                }
            }
        }
        catch (const std::exception& failure)
        {
            // A list that cannot be read is not the end: the search goes on in the factory folder,
            // as it does when no entry fits.
            LogError("init", std::string("featured preset list not read: ") + failure.what() + "\n");
        }
    }

    // With no pack given the folder searched is "Factory/Factory" under the product.
    const std::string pack = packName.empty() ? std::string("Factory") : packName;
    const fs::path factory = productFolder / "Factory" / pack;
    if (!fs::is_directory(factory, error))
        return {};
    // The first in name order, so the choice does not depend on the file system's listing order.
    std::vector<std::string> names;
    // If the folder cannot be opened, the error_code form gives an empty range, so no name is
    // found and nothing is thrown.
    for (const auto& entry : fs::directory_iterator(factory, error))
    {
        const std::string name = entry.path().filename().string();
        // Skips names starting with a dot, one-character names and anything that is not a regular
        // file, such as a subfolder.
        if (name.size() >= 2 && name[0] != '.' && entry.is_regular_file(error))
            names.push_back(name);
    }
    if (names.empty())
        return {};
    // Plain character order, so capitals come before small letters: "Zoo" is chosen before
    // "alpha".
    std::sort(names.begin(), names.end());
    return productName + "/Factory/" + pack + "/" + names.front();
}

bool BaseController::LoadPresetFile(const std::string& relativePath, const std::string& presetRoot,
                                    PresetData& target)
{
    if (relativePath.empty())
        return false;
    // An empty root means the path is used as it stands; the containment test applies only with a
    // root to compare against.
    if (!presetRoot.empty() && !StaysInside(presetRoot, relativePath))
    {
        LogError("init", "Load preset refused [outside the preset folder] initPresetPath = " + presetRoot +
                             " path = " + relativePath + "\n");
        return false;
    }
    const std::string fullPath = presetRoot.empty() ? relativePath : presetRoot + "/" + relativePath;
    std::error_code missing;
    if (!std::filesystem::exists(fullPath, missing))
    {
        LogError("init", "Load preset failed [File not found] initPresetPath = " + presetRoot + " path = " +
                             relativePath + "\n");
        return false;
    }
    // A FIFO or device in a preset's place would hold initialize forever.
    if (!xml_tools::IsReadableDataFile(fullPath, static_cast<std::uintmax_t>(kMaxStateStreamBytes)))
    {
        LogError("init", "Load preset refused [not a regular file of at most " + std::to_string(kMaxStateStreamBytes) +
                             " bytes] initPresetPath = " + presetRoot + " path = " + relativePath + "\n");
        return false;
    }
    std::ifstream file(fullPath, std::ios::binary);
    // Opening can still fail after the checks above, for instance when the file may not be read.
    if (!file)
    {
        LogError("init", "Load preset failed [File not found] initPresetPath = " + presetRoot + " path = " +
                             relativePath + "\n");
        return false;
    }
    PresetData record;
    try
    {
        // Reports a damaged file by throwing, which must not reach the caller: LoadFeaturedPreset
        // goes on to its next root after a false.
        record.LoadFromStream(file);
    }
    catch (const std::exception& error)
    {
        LogError("init", std::string("Read preset failed : ") + error.what() + " initPresetPath = " + presetRoot +
                             " path = " + relativePath + "\n");
        return false;
    }
    if (!record.ApplyCompatibilityUpgrades())
        return false;
    target = std::move(record);
    return true;
}

bool BaseController::LoadFeaturedPreset(const std::string& packName)
{
    // With an empty root the search is relative to the process's working directory.
    if (!mPresetManager)
        return LoadPresetFile(FindDefaultPresetPath(kProductName, "", kFeaturedListName, packName), "", mDefaultPresetRecord);
    // The user's root first (a default of the user's own), then the bundle's factory presets.
    const std::string roots[] = {mPresetManager->GetPresetRootFolder(), mPresetManager->GetFactoryPresetFolder()};
    bool first = true;
    for (const std::string& root : roots)
    {
        // The first root is tried even when empty; an empty second one is skipped.
        if (!first && root.empty())
            continue;
        first = false;
        const std::string path = FindDefaultPresetPath(kProductName, root, kFeaturedListName, packName);
        // A preset that is found but does not load is no final failure: the next root gets its
        // turn, and mDefaultPresetRecord keeps its former content until one succeeds.
        if (!path.empty() && LoadPresetFile(path, root, mDefaultPresetRecord))
            return true;
    }
    return false;
}

bool BaseController::ApplyDefaultPreset()
{
    const JuceKestovaLib::PresetDataId& id = mDefaultPresetRecord.mId;
    // An identity without a name or pack means there is no default preset to apply.
    if (id.mName.empty() || id.mPackName.empty())
        return false;
    // Stores 0 for success and 1 for failure. The function returns true in both cases: it tells
    // that a preset was tried, not that it loaded.
    mInitialPresetResult = setStateFromPresetData(mDefaultPresetRecord, true) ? 0 : 1;
    return true;
}

void BaseController::LoadMonoStereoDefaultPreset(float variation)
{
    // A host that restored a state keeps it.
    if (HasReadState())
        return;
    // Exactly 1.0 selects the mono order and any other value the stereo one. Each pack is looked
    // up in both roots before the next is tried, so a bundled "MonoToStereo" preset goes before a
    // user's "Stereo" one.
    const std::vector<std::string> packs = variation == 1.0f
                                               ? std::vector<std::string>{"Mono", "Factory"}
                                               : std::vector<std::string>{"MonoToStereo", "Stereo", "Factory"};
    for (const std::string& pack : packs)
    {
        if (LoadFeaturedPreset(pack))
            break;
    }
    // The bus layout is the instrument's variation (mono, or mono to stereo), found or not.
    ApplyVariation(variation);
    // If no pack gave a preset, this applies whatever mDefaultPresetRecord already held. The false
    // keeps a modified mark saved in the file from showing a fresh default as edited.
    setStateFromPresetData(mDefaultPresetRecord, false);
}

} // namespace Kestova::WrapperLib
