/*
 * Creates the host object once, during construction, then keeps the host's parameters and the
 * plug-in's in step. A host object that fails to load or to pass the identity checks is dropped,
 * so later code tests mFakeHost for null and an instance without it publishes Master Bypass alone.
 * A host change enters UpdateParameterNormalizedValue and goes on to the plug-in's controller and
 * its processing queue. An edit made in the plug-in enters PostPluginEdit, is noted in a locked
 * list, and is recognised by that list when the host sends it back. Renames wait behind an atomic
 * flag until GenerateCoefficients applies them.
 */
#include "hostbridge/src/HostBridge_Parameters.h"

#include "hostbridge/src/HostBridgeConstants.h"
#include "hostbridge/src/vst2/CFakeHostVST2.h"
#include "hostbridge/src/vst3/CFakeHostVST3.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

using namespace Kestova;
using namespace Kestova::HostBridge;

namespace {

// The inverse of ParseIndex: parameter identifiers are made and looked up with this text, so both
// must keep to plain decimal.
std::string IndexText(std::int32_t index)
{
    char text[32];
    std::snprintf(text, sizeof text, "%d", index);
    return text;
}

// A plug-in parameter index written in decimal, as the bridge's identifiers are; false for
// anything else ("MasterBypassID", "-1", "12abc", overflow).
bool ParseIndex(const char* id, std::int32_t& index)
{
    // The first character must be a digit because strtol itself would accept leading spaces and a
    // sign. The cast matters: isdigit is undefined for a negative char.
    if (id == nullptr || !std::isdigit(static_cast<unsigned char>(id[0])))
        return false;
    // strtol reports overflow only through errno and does not clear it on success, so an old error
    // would otherwise reject a good number.
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(id, &end, 10);
    // The whole text must be consumed, so "12abc" stops at 'a' and fails. The upper bound is
    // needed where long has 64 bits: "2147483648" converts without an error there but does not fit
    // the 32-bit index.
    if (errno != 0 || end == nullptr || *end != 0 || value < 0 || value > 0x7FFFFFFF)
        return false;
    index = static_cast<std::int32_t>(value);
    return true;
}

// Runs the body of a method the host calls and turns an exception into a log line and
// AAX_ERROR_UNEXPECTED, so that none unwinds into the host. A normal return passes the body's own
// result through.
template <typename Body>
AAX_Result Guarded(const char* entry, Body&& body)
{
    try {
        return body();
    } catch (const std::exception& error) {
        CLog::LogMessage("parameters", LOG_ERROR, entry, ": ", error.what());
    } catch (...) {
        CLog::LogMessage("parameters", LOG_ERROR, entry, ": unknown exception");
    }
    return AAX_ERROR_UNEXPECTED;
}

} // namespace

// Exceptions end here as a null result. A plug-in that cannot be loaded is not such a failure: the
// constructor handles that itself and still yields an instance.
AAX_IEffectParameters* HostBridge_Parameters::Create()
{
    try {
        CLog::LogMessage("parameters", LOG_ERROR, "HostBridge_Parameters::Create");
        return new HostBridge_Parameters();
    } catch (const std::exception& error) {
        CLog::LogMessage("parameters", LOG_ERROR, "HostBridge_Parameters::Create failed: ", error.what());
    } catch (...) {
        CLog::LogMessage("parameters", LOG_ERROR, "HostBridge_Parameters::Create failed");
    }
    return nullptr;
}

// Load errors are caught here so that the object is still constructed. Resetting mFakeHost also
// discards a host object that was created but threw later, for example in Init.
HostBridge_Parameters::HostBridge_Parameters()
{
    try {
        LoadPlugin();
    } catch (const std::exception& error) {
        CLog::LogMessage("fakehost", LOG_ERROR, "The plug-in could not be loaded: ", error.what());
        mFakeHost.reset();
    } catch (...) {
        CLog::LogMessage("fakehost", LOG_ERROR, "The plug-in could not be loaded");
        mFakeHost.reset();
    }
}

// Finds the plug-in, creates the host object for the configured format and keeps it only if vendor
// and unique ID match. Init comes last, so a rejected plug-in is released without having been
// initialised.
void HostBridge_Parameters::LoadPlugin()
{
    ConfigureLogFromResources("fakehost", mLogUser.IsFirst());
    const std::string format = PluginFormat();
    const std::string extension = format == "vst" ? "so" : format;
    for (const std::string& line :
         {std::string("########################################"), std::string("###########   Bundle Info   ############"),
          std::string("########################################"), "## Bundle id           : " + std::string(kBundleIdentifier),
          "## Host Bridge Version : " + std::string(kBridgeVersion), "## VST Plugin          : " + std::string(kPluginName),
          "## File extension      : " + extension, "## AAX Unique ID       : " + std::to_string(kProductID),
          "## Git Revision        : " + std::string(kSourceRevision), std::string("########################################")})
        CLog::LogMessage("fakehost", LOG_NOTICE, line);
    // The result may be empty when no candidate opened; the host object is still created with that
    // empty path.
    mPluginPath = FindPlugin(PluginCandidates());
    if (format == "vst3") {
        mFakeHost = std::make_unique<CFakeHostVST3>(this, mPluginPath);
    } else if (format == "vst") {
        mFakeHost = std::make_unique<CFakeHostVST2>(this, mPluginPath);
    } else {
        CLog::LogMessage("fakehost", LOG_ERROR, "Extension not well defined \n[LOG] ## VST_PLUGIN_NAME = ", kPluginName,
                         "\n[LOG] ## file_extension = ", extension);
    }
    if (mFakeHost == nullptr) {
        CLog::LogMessage("fakehost", LOG_ERROR, "Fakehost null.");
        return;
    }
    CLog::LogMessage("fakehost", LOG_NOTICE, "###########   Plugins Info   ###########");
    CLog::LogMessage("fakehost", LOG_NOTICE, "## Vendor   : ", mFakeHost->GetVendor());
    CLog::LogMessage("fakehost", LOG_NOTICE, "## Version  : ", mFakeHost->GetVersion());
    CLog::LogMessage("fakehost", LOG_NOTICE, "## Unique ID: ", mFakeHost->GetUniqueID());
    CLog::LogMessage("fakehost", LOG_NOTICE, "########################################");
    std::string vendor = mFakeHost->GetVendor();
    // Only the plug-in's side is lowered, so kExpectedVendor has to be lowercase for the
    // comparison to succeed.
    std::transform(vendor.begin(), vendor.end(), vendor.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const std::int32_t uniqueID = mFakeHost->GetUniqueID();
    if (vendor != kExpectedVendor) {
        CLog::LogMessage("fakehost", LOG_ERROR, "WARNING !!! Plugins not enabled, coming from ", vendor);
        // Dropping the host object is what disables the plug-in: EffectInit then publishes no
        // plug-in parameters and the process function finds no host to call.
        mFakeHost.reset();
    } else if (uniqueID != 0 && uniqueID != kExpectedUniqueID) {
        CLog::LogMessage("fakehost", LOG_ERROR, "WARNING !!! AAX Plugins product ID different of VST unique id \n[LOG] ## VSTUniqueID = ",
                         uniqueID, "\n[LOG] ## cWrapper_ProductID = ", kExpectedUniqueID);
        mFakeHost.reset();
    } else {
        mFakeHost->Init();
    }
}

HostBridge_Parameters::~HostBridge_Parameters()
{
    try {
        CLog::LogMessage("parameters", LOG_INFO, BRIDGE_LOCATION("HostBridge_Parameters::~HostBridge_Parameters", ""));
        // Quit must run while the host object still exists. If it throws, the handler below still
        // releases the object, and nothing leaves the destructor.
        if (mFakeHost != nullptr) {
            mFakeHost->Quit();
            CLog::LogMessage("parameters", LOG_INFO, BRIDGE_LOCATION("HostBridge_Parameters::~HostBridge_Parameters", " QUIT OK"));
            mFakeHost.reset();
            CLog::LogMessage("parameters", LOG_INFO, BRIDGE_LOCATION("HostBridge_Parameters::~HostBridge_Parameters", " DELETE  OK"));
            CLog::LogMessage("parameters", LOG_INFO, BRIDGE_LOCATION("HostBridge_Parameters::~HostBridge_Parameters", " NULL  OK"));
        }
    } catch (...) {
        mFakeHost.reset();
    }
}

AAX_Result HostBridge_Parameters::Initialize(AAX_IController* controller)
{
    return Guarded("HostBridge_Parameters::Initialize", [&] {
        // The base class result is what the caller gets; a failed stem format query below does not
        // change it, and the channel counts then keep their defaults.
        const AAX_Result result = AAX_CEffectParameters::Initialize(controller);
        std::int32_t in = 0;
        std::int32_t out = 0;
        if (controller != nullptr && controller->GetInputStemFormat(&in) == AAX_SUCCESS)
            mInputChannelCount.store(in == AAX_eStemFormat_Mono ? 1 : kInputChannelCount);
        // The main output counts one or two channels and each stem adds two: with sixteen stems,
        // mono gives 1 + 32 = 33 and any other format 2 + 32 = 34.
        if (controller != nullptr && controller->GetOutputStemFormat(&out) == AAX_SUCCESS)
            mOutputChannelCount.store((out == AAX_eStemFormat_Mono ? 1 : 2) + 2 * kOutputStemCount);
        // Only a VST 3 host with a mono input needs its buses changed. Mono to mono selects layout
        // 0 and mono to stereo layout 2; other outputs leave the layout as it is.
        if (controller != nullptr && mFakeHost != nullptr && dynamic_cast<CFakeHostVST3*>(mFakeHost.get()) != nullptr
            && controller->GetInputStemFormat(&in) == AAX_SUCCESS && controller->GetOutputStemFormat(&out) == AAX_SUCCESS
            && in == AAX_eStemFormat_Mono) {
            if (out == AAX_eStemFormat_Mono)
                mFakeHost->SetMonoInputLayout(0);
            else if (out == AAX_eStemFormat_Stereo)
                mFakeHost->SetMonoInputLayout(2);
        }
        return result;
    });
}

std::unique_ptr<AAX_IParameter> HostBridge_Parameters::MakeFloatParameter(std::int32_t index, const std::string& name,
                                                                          float value, bool automatable,
                                                                          std::int32_t steps) const
{
    // A value that is not finite becomes 0 before clamping, since std::clamp would pass a NaN
    // through. So 2.5 becomes 1, but infinity becomes 0.
    auto parameter = std::make_unique<AAX_CParameter<float>>(
        IndexText(index), name, std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : 0.0f,
        std::make_unique<AAX_CLinearTaperDelegate>(0.0f, 1.0f), std::make_unique<AAX_CNumberDisplayDelegate>(2, ""),
        automatable);
    parameter->SetNumberOfSteps(steps);
    return parameter;
}

AAX_Result HostBridge_Parameters::EffectInit()
{
    auto bypass = std::make_unique<AAX_CParameter<bool>>(
        kMasterBypassID, "Master Bypass", false, std::make_unique<AAX_CBinaryTaperDelegate>(),
        std::make_unique<AAX_CBinaryDisplayDelegate>("bypass", "on"), true);
    bypass->SetNumberOfSteps(2);
    bypass->SetType(AAX_eParameterType_Discrete);
    mParameterManager.AddParameter(std::move(bypass));
    // Only Master Bypass is registered with the packet dispatcher. Plug-in parameters travel
    // through AddInputChangeForProcessing instead.
    mPacketDispatcher.RegisterPacket(kMasterBypassID, 0);
    if (mFakeHost == nullptr)
        return AAX_SUCCESS;
    const std::int32_t count = mFakeHost->GetParameterCount();
    // Unpublished indices are skipped without renumbering the rest: if 1 is hidden, the
    // identifiers are "0", "2" and so on, and each still names the plug-in's own index.
    for (std::int32_t i = 0; i < count; ++i) {
        std::string name;
        float value = 0.0f;
        bool automatable = false;
        if (!mFakeHost->GetParameterInfo(i, name, value, automatable))
            continue;
        auto parameter = MakeFloatParameter(i, name, value, automatable, 50);
        // Copied now because the parameter is moved into the manager before the log line uses its
        // identifier.
        const std::string identifier = parameter->Identifier();
        mParameterManager.AddParameter(std::move(parameter));
        if (CLog::GetInstance()->IsEnabled("parameters", LOG_DEBUG))
            CLog::LogMessage("parameters", LOG_DEBUG, "HostBridge_Parameters::EffectInit Add Parameter id:", identifier,
                             " name:", name, " value:", value, " uid=", identifier);
    }
    mFakeHost->Setup();
    return AAX_SUCCESS;
}

AAX_Result HostBridge_Parameters::ResetFieldData(AAX_CFieldIndex field, void* data, std::uint32_t size) const
{
    CLog::LogMessage("parameters", LOG_INFO, "HostBridge_Parameters::ResetFieldData");
    if (data == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    // Every field starts zeroed; field 10 then receives the address of this object, provided the
    // block can hold a pointer.
    std::memset(data, 0, size);
    if (field == 10 && size >= sizeof(void*)) {
        const HostBridge_Parameters* self = this;
        std::memcpy(data, &self, sizeof self);
    }
    return AAX_SUCCESS;
}

// The edit is recorded before the host is told, so that even an echo arriving during the call
// below finds its entry.
void HostBridge_Parameters::PostPluginEdit(std::int32_t index, double value)
{
    {
        std::lock_guard lock(mPendingEditLock);
        // When the list is full the oldest entry makes room. Its echo, should it still come, is
        // then treated as an ordinary host change.
        if (mPendingEditSize == kPendingEditCount) {
            std::move(mPendingEdits.begin() + 1, mPendingEdits.end(), mPendingEdits.begin());
            --mPendingEditSize;
        }
        mPendingEdits[mPendingEditSize++] = {index, value};
    }
    // Called after the lock is released: the host may answer at once through TakePluginEditEcho,
    // which takes the same non-recursive mutex.
    SetParameterNormalizedValue(IndexText(index).c_str(), value);
}

bool HostBridge_Parameters::TakePluginEditEcho(std::int32_t index, double value)
{
    std::lock_guard lock(mPendingEditLock);
    std::size_t echo = 0;
    // Finds the oldest entry with this index and exactly this value; the comparison has no
    // tolerance, so a value altered on the way back is not taken for an echo.
    while (echo < mPendingEditSize && (mPendingEdits[echo].index != index || mPendingEdits[echo].value != value))
        ++echo;
    if (echo == mPendingEditSize)
        return false;
    // Compacts the list in place, dropping the match and older entries of the same parameter. With
    // (3, 0.2), (5, 0.7), (3, 0.4) pending, an echo of (3, 0.4) leaves only (5, 0.7), while (3,
    // 0.2) leaves the other two.
    std::size_t kept = 0;
    for (std::size_t k = 0; k < mPendingEditSize; ++k)
        if (k > echo || mPendingEdits[k].index != index)
            mPendingEdits[kept++] = mPendingEdits[k];
    mPendingEditSize = kept;
    return true;
}

AAX_Result HostBridge_Parameters::UpdateParameterNormalizedValue(AAX_CParamID id, double value, AAX_EUpdateSource source)
{
    return Guarded("HostBridge_Parameters::UpdateParameterNormalizedValue", [&]() -> AAX_Result {
        if (id == nullptr)
            return AAX_ERROR_INVALID_PARAMETER_ID;
        // Tested before the range check, because comparisons with NaN are false and it would slip
        // past the clamp.
        if (std::isnan(value)) {
            CLog::LogMessage("parameters", LOG_ERROR, "HostBridge_Parameters::UpdateParameterNormalizedValue Parameter ", id,
                             ": a value that is not a number is refused");
            return AAX_ERROR_INVALID_ARGUMENT;
        }
        if (value < 0.0 || value > 1.0) {
            CLog::LogMessage("parameters", LOG_WARNING, "HostBridge_Parameters::UpdateParameterNormalizedValue Parameter ", id,
                             ": ", value, " is clamped into 0..1");
            value = std::clamp(value, 0.0, 1.0);
        }
        const bool isBypass = std::strcmp(id, kMasterBypassID) == 0;
        std::int32_t index = -1;
        if (mFakeHost != nullptr && !isBypass && ParseIndex(id, index)) {
            if (TakePluginEditEcho(index, value)) {
                // Passed on, an echo arriving after a newer edit would set the plug-in back.
                CLog::LogMessage("parameters", LOG_DEBUG, "HostBridge_Parameters::UpdateParameterNormalizedValue Parameter ",
                                 id, " is the echo of the plug-in's own edit: not passed back.");
            } else if (ForwardsHostChanges()) {
                std::string name;
                float current = 0.0f;
                bool automatable = false;
                // The comparison is made in float, the precision the plug-in reports; as a double,
                // 0.1 would differ from its own float copy and be sent again. Unpublished
                // parameters and a current value of -1 are not forwarded.
                if (mFakeHost->GetParameterInfo(index, name, current, automatable)
                    && static_cast<float>(value) != current && current != -1.0f) {
                    if (CLog::GetInstance()->IsEnabled("parameters", LOG_DEBUG))
                        CLog::LogMessage("parameters", LOG_DEBUG,
                                         "HostBridge_Parameters::UpdateParameterNormalizedValue Update parameter ", name,
                                         " from ", current, " to ", value);
                    // Both calls are needed: one updates the controller, the other queues the
                    // change for the next audio block.
                    mFakeHost->SetControllerParameter(index, value);
                    mFakeHost->AddInputChangeForProcessing(index, value);
                }
            } else {
                CLog::LogMessage("parameters", LOG_DEBUG, "HostBridge_Parameters::UpdateParameterNormalizedValue Parameter ",
                                 id, " was changed from GUI: no need to process it.");
            }
        }
        // Ties Master Bypass to the plug-in's own bypass, when it has one, in both directions. The
        // process function then leaves bypassing to the plug-in, so a host change must reach it
        // here.
        if (mFakeHost != nullptr && mFakeHost->GetBypassParameterId() != -1) {
            const std::int32_t bypass = mFakeHost->GetBypassParameterId();
            if (mFakeHost->GetBypassParameterIdText() == id) {
                SetParameterNormalizedValue(kMasterBypassID, value);
            } else if (isBypass) {
                mFakeHost->SetControllerParameter(bypass, value);
                mFakeHost->AddInputChangeForProcessing(bypass, value);
            }
        }
        // Reached for echoes and unforwarded changes too, so the base class still takes in the
        // value when the plug-in is not told.
        return AAX_CEffectParameters::UpdateParameterNormalizedValue(id, value, source);
    });
}

AAX_Result HostBridge_Parameters::GenerateCoefficients()
{
    return Guarded("HostBridge_Parameters::GenerateCoefficients", [&] {
        // The flag is cleared before the work starts, so a request made during the refresh stays
        // pending for the next call.
        if (mRefreshPending.exchange(false))
            RefreshParameters();
        return AAX_CEffectParameters::GenerateCoefficients();
    });
}

// Updates only parameters already in the manager; an index that EffectInit skipped is not added
// later. Replacement happens only when the name or the automatable flag differs, and carries the
// plug-in's current value.
void HostBridge_Parameters::RefreshParameters()
{
    if (mFakeHost == nullptr)
        return;
    const std::int32_t count = mFakeHost->GetParameterCount();
    for (std::int32_t i = 0; i < count; ++i) {
        std::string name;
        float value = 0.0f;
        bool automatable = false;
        const bool published = mFakeHost->GetParameterInfo(i, name, value, automatable);
        const std::string identifier = IndexText(i);
        const AAX_IParameter* existing = mParameterManager.GetParameterByID(identifier);
        if (existing == nullptr)
            continue;
        if (!published)
            mParameterManager.RemoveParameterByID(identifier);
        else if (existing->Name() != name || existing->Automatable() != automatable)
            mParameterManager.ReplaceParameter(MakeFloatParameter(i, name, value, automatable, 128));
    }
}
