// Small controller services on the parameter tables: a host parameter's description, the list of
// a slot's parameter names as a text file, the variation value of the default presets, and the
// macro and preset questions the editor asks.

#include "basictools/log/Log.h"
#include "jucekestovalib/src/Preset/InstrumentTable.h"
#include "platform/KnownFolders.h"
#include "wrapperlib/src/Params/VstParam.h"
#include "wrapperlib/src/VST3/BaseController.h"
#include "wrapperlib/src/Macros/ParamMappingMgr.h"
#include "wrapperlib/src/VST3/PresetManager.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

namespace Kestova::WrapperLib {

namespace {

// AreAllMacrosMapped reads just this parameter's item count, which it takes as the number of
// macros.
constexpr std::int32_t kMandatoryMacroEdited = 15;

} // namespace

// The three outputs are written only when the parameter exists; on false they keep what the caller
// put in them.
bool BaseController::GetVstParamInfo(std::uint32_t paramId, std::uint32_t& type, std::size_t& itemCount,
                                     std::string& name)
{
    HostParam* param = GetVstParam(paramId);
    if (param == nullptr)
        return false;
    type = param->GetType();
    itemCount = param->GetItemCount();
    name = param->GetName();
    return true;
}

// Empty for a slot out of range or when neither folder is known. A slot whose instrument is named
// "Organ" gives "Organ_ParamNames.txt"; one without an instrument gives "_ParamNames.txt".
std::string BaseController::GetParamNamesFilePath(std::int32_t slot) const
{
    if (slot < 0 || slot >= kSlotCount)
        return {};
    // A machine without a desktop folder writes into the home folder, never at the root.
    std::string folder = Platform::DesktopFolder();
    if (folder.empty())
        folder = Platform::HomeFolder();
    if (folder.empty())
        return {};
    const std::int32_t kind = mSlots[static_cast<std::size_t>(slot)].mInstrumentIndex;
    // The lookup takes an unsigned index, so zero and negative values are kept away from it and
    // give an empty name.
    const std::string instrument = kind > 0 ? JuceKestovaLib::GetInstrumentName(static_cast<unsigned>(kind)) : std::string();
    return folder + "/" + instrument + "_ParamNames.txt";
}

// Lists the host parameters first, then the internal ones, one per line with its kind in brackets.
// True only once the finished list stands under its final name.
bool BaseController::WriteParamNamesFile(std::int32_t slot)
{
    // Checked here as well as in GetParamNamesFilePath, because an empty path would otherwise be
    // logged as a missing folder.
    if (slot < 0 || slot >= kSlotCount)
        return false;
    const std::string path = GetParamNamesFilePath(slot);
    if (path.empty())
    {
        LogError("internal", "no folder to write the parameter names of slot " + std::to_string(slot) + " into\n");
        return false;
    }
    // Written beside the target and renamed over it: a failed write leaves an older list whole.
    const std::string temporary = path + ".tmp";
    {
        // The enclosing block closes the stream before the rename. Binary mode keeps each line end
        // a single byte on every platform, and truncation drops what an earlier run left in the
        // temporary file.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out)
        {
            LogError("internal", "cannot write the parameter names file " + path + "\n");
            return false;
        }
        const SlotData& data = mSlots[static_cast<std::size_t>(slot)];
        if (slot == 0)
        {
            // Slot 0 is read through the controller's own host parameter list, the part slots
            // through their mHostParameters.
            const Steinberg::int32 count = getParameterCount();
            for (Steinberg::int32 index = 0; index < count; ++index)
                if (const HostParam* param = HostParameterAt(index))
                    out << "[VST] " << param->GetName() << '\n';
        }
        else
        {
            for (const HostParam* param : data.mHostParameters)
                if (param)
                    out << "[VST] " << param->GetName() << '\n';
        }
        for (const auto& param : data.mInternalParameters)
            if (param)
                out << "[Internal] " << param->GetName() << '\n';
        // Buffered text may not have reached the disk yet; flushing first lets the test below see
        // a failed write, such as on a full disk.
        out.flush();
        if (!out)
        {
            LogError("internal", "cannot write the parameter names file " + path + "\n");
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            return false;
        }
    }
    // The error_code forms report failure by value, so a refused rename ends in a log line and
    // false instead of an exception.
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    if (error)
    {
        // Logged before the removal, which reuses the same error object and would overwrite the
        // reason.
        LogError("internal", "cannot write the parameter names file " + path + ": " + error.message() + "\n");
        std::filesystem::remove(temporary, error);
        return false;
    }
    return true;
}

void BaseController::ApplyVariation(float value)
{
    // std::clamp hands a NaN back unchanged, so it has to be caught first. Infinities are refused
    // too rather than pulled to 0 or 1.
    if (!std::isfinite(value))
    {
        LogError("preset", "variation value is not a number: nothing applied\n");
        return;
    }
    value = std::clamp(value, 0.0f, 1.0f);
    for (const auto& param : mSlots[0].mInternalParameters)
    {
        // The parameter is recognised by its descriptor name, and the loop goes on after a match.
        if (!param || mParamDescProxy.GetDescriptor(param->GetId()).mName != "Variations")
            continue;
        // The set is asked not to notify and the next call does it explicitly, so the notice does
        // not hang on whether the value changed.
        param->SetValue(ParamValue(value), kOriginAction, BaseParameter::kNotifyNever);
        param->NotifyListeners(kOriginAction);
    }
    // The parameter above is set in any case; the preset identity follows only when the product
    // has variations and a preset manager exists.
    const JuceKestovaLib::InstrumentVariation* variation = JuceKestovaLib::FindInstrumentVariation(kProductInstrumentIndex);
    if (variation == nullptr || !mPresetManager)
        return;
    // The current identity is read, changed in its variation index alone and written back, so its
    // other fields survive.
    JuceKestovaLib::PresetDataId identity = mPresetManager->GetCurrentPresetId();
    identity.mVariationIndex = VariationIndexFor(variation->mNames.size(), value);
    mPresetManager->SetCurrentPresetId(identity, kProductInstrumentIndex);
}

std::int32_t BaseController::VariationIndexFor(std::size_t count, float value)
{
    if (count == 0 || !std::isfinite(value))
        return 0;
    const double last = static_cast<double>(count) - 1.0;
    return static_cast<std::int32_t>(last * static_cast<double>(std::clamp(value, 0.0f, 1.0f)));
}

// With no macro parameter or no mapping manager there is nothing left to map, so the answer is
// true.
bool BaseController::AreAllMacrosMapped()
{
    ParamInterface* macros = GetMandatoryParam(kMandatoryMacroEdited, 0);
    if (macros == nullptr || !mParamMappingMgr)
        return true;
    const auto count = static_cast<std::int32_t>(macros->GetItemCount());
    bool all = true;
    // The call stands left of the &&, so IsMacroMapped runs for every macro even after one was
    // found unmapped.
    for (std::int32_t macro = 0; macro < count; ++macro)
        all = mParamMappingMgr->IsMacroMapped(macro) && all;
    return all;
}

bool BaseController::IsMacroUserChanged() const
{
    return mParamMappingMgr && mParamMappingMgr->IsUserChangedMacros();
}

// Does nothing before the controller is initialised.
void BaseController::AutomapMacros()
{
    if (mParamMappingMgr && IsControllerInitialised())
        mParamMappingMgr->LoadCurrentSlot(2, true, true);
}

// Returns true with or without a mapping manager, so the result does not tell whether names were
// reset.
bool BaseController::ResetMacroNames(std::int32_t mode)
{
    if (mParamMappingMgr)
        mParamMappingMgr->ResetMacroNames(mode);
    return true;
}

// Without a preset manager the caller gets a default-constructed preset.
JuceKestovaLib::PresetData BaseController::GetCurrentPresetData()
{
    JuceKestovaLib::PresetData preset;
    if (mPresetManager)
        mPresetManager->GetCurrentPresetData(preset);
    return preset;
}

} // namespace Kestova::WrapperLib
