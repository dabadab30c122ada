// The macro marks of a widget's parameter: while the macro assign mode is on, a macro target shows
// that it can take a macro (and whether it is the one being assigned, or has one), and a macro
// controller moved by a MIDI controller hands its value to the entries its widget has selected.

#include "wrapperlib/src/GUI/JucedGuiParamController.h"

#include "basictools/log/Log.h"
#include "basictools/log/LogForms.h"
#include "wrapperlib/src/Macros/ParamMappingMgr.h"

#include <cstring>

namespace Kestova::WrapperLib {

namespace {
// The origin of a value a MIDI controller moved.
constexpr std::int32_t kOriginMidiController = 5;
// "MacroAssignedParamIdChanged": the parameter id, then whether it now has a macro.
constexpr std::size_t kMacroRecordSize = 8;
} // namespace

void JucedGuiParamController::WatchMacroParams(bool watch)
{
    if (!watch) {
        for (const std::uint32_t id : mMacroWatched)
            mManager.GetParam(id).RemoveListener(this);
        mMacroWatched.clear();
        return;
    }
    if (mMacros == nullptr || (!IsMappable() && !IsMacroTarget()))
        return;
    for (const std::int32_t id :
         {mMacros->GetMapAssignModeId(), mMacros->GetCurrentMapAssignTargetId(), mMacros->GetMacroAssignedChangedId()}) {
        if (id == -1 || static_cast<std::uint32_t>(id) == mParamId)
            continue;
        mManager.GetParam(static_cast<std::uint32_t>(id)).AddListener(this);
        mMacroWatched.push_back(static_cast<std::uint32_t>(id));
    }
}

bool JucedGuiParamController::FollowMacroParam(std::uint32_t paramId, const ParamValue& value)
{
    if (mMacroWatched.empty() || paramId == mParamId)
        return false;
    const auto id = static_cast<std::int32_t>(paramId);
    const bool assignMode = id == mMacros->GetMapAssignModeId();
    const bool assignTarget = id == mMacros->GetCurrentMapAssignTargetId();
    const bool assigned = id == mMacros->GetMacroAssignedChangedId();
    if (!assignMode && !assignTarget && !assigned)
        return false;
    if (mAssignable == nullptr)
        return true;
    const auto own = static_cast<std::int32_t>(mParamId);
    if (assigned) {
        const std::size_t size = value.HoldsData() ? static_cast<std::size_t>(value.GetByteCount()) : 0;
        if (size != kMacroRecordSize)
            CLog::LogMessage("gui", LOG_ERROR, "MacroAssignedParamIdChanged data value size is wrong for param :",
                             mParamId, ", is ", size, " should be :", kMacroRecordSize);
        if (size < kMacroRecordSize || value.GetDataBytes() == nullptr)
            return true;
        std::int32_t fields[2];
        std::memcpy(fields, value.GetDataBytes(), sizeof fields);
        if (fields[0] != own && fields[0] != -1)
            return true;
        if (mAssignable->IsMacroTarget()) {
            mAssignable->mMacroSelected = fields[0] == own && fields[1] != 0;
            RepaintMarks();
        }
        return true;
    }
    const float number = value.HoldsData() ? 0.0f : value.GetFloat();
    if (assignTarget) {
        if (mAssignable->IsMacroTarget()) {
            mAssignable->mSecondMacroSelected = static_cast<std::int32_t>(number) == own;
            RepaintMarks();
        }
        return true;
    }
    // The assign mode: a parameter a macro already drives cannot take another one.
    std::int32_t source = -1;
    const bool blocked = IsMappable() && mMacros->GetMappingForParam(own, source) && mMacros->SourceTargetsMacro(own);
    if (mAssignable->IsMacroSource() || mAssignable->IsMacroTarget()) {
        mAssignable->mSecondMacroModeShown = number > 0.0f && !blocked;
        RepaintMarks();
    }
    if (mAssignable->IsMacroTarget()) {
        mAssignable->mMacroModeShown = number > 0.0f;
        RepaintMarks();
    }
    return true;
}

void JucedGuiParamController::CopyMacroControllerValue(std::uint32_t paramId, const ParamValue& value,
                                                       std::int32_t origin)
{
    if (origin != kOriginMidiController || mBinding == nullptr)
        return;
    const JuceKestovaLib::DeclarativeUI::IParameterController* macro = mBinding->GetMacroController();
    if (macro != this || paramId != macro->GetParamId())
        return;
    for (const JuceKestovaLib::DeclarativeUI::ViewControlledEntry& entry : mBinding->GetEntries())
        if (entry.mSelected)
            mManager.SetParamValue(kOriginAction, entry.mParamId, value);
}

} // namespace Kestova::WrapperLib
