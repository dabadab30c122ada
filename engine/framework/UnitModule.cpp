#include "engine/framework/UnitModule.h"

#include "basictools/Exception.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace Kestova::dsp {

namespace {

float SanitizePlain(const ModuleParameter& parameter, float plain)
{
    if (std::isfinite(plain))
        return plain;
    const float low = std::min(parameter.mLowerBound, parameter.mUpperBound);
    const float high = std::max(parameter.mLowerBound, parameter.mUpperBound);
    return plain > 0.0f ? high : low; // NaN compares false: the lower bound
}

} // namespace

UnitModule::UnitModule(std::string name, std::uint32_t maxInputs, std::uint32_t maxOutputs,
                       const std::vector<std::string>& parameterNames)
    : Module(std::move(name), maxInputs, maxOutputs), mParameters(parameterNames.size()),
      mChanged(parameterNames.size(), 0)
{
    for (std::size_t i = 0; i < parameterNames.size(); ++i)
        mParameters[i].SetName(parameterNames[i]);
}

void UnitModule::Reset(bool markAllChanged)
{
    Module::Reset(markAllChanged);
    if (markAllChanged) {
        std::fill(mChanged.begin(), mChanged.end(), 1);
        mAnyChanged = true;
    }
}

bool UnitModule::SetParameter(std::uint32_t index, float normalized)
{
    if (index >= mParameters.size())
        return false;
    ModuleParameter& parameter = mParameters[index];
    const float value = SanitizeNormalized(normalized);
    if (value != parameter.GetNormalized())
        MarkChanged(index);
    parameter.mNormalized = value;
    parameter.mSyncState = ModuleParameter::kNormalizedNewer;
    return true;
}

float UnitModule::GetParameter(std::uint32_t index)
{
    if (index >= mParameters.size())
        return 0.0f;
    return mParameters[index].GetNormalized();
}

std::string UnitModule::GetParameterName(std::uint32_t index)
{
    if (index >= mParameters.size())
        return {};
    const std::string& own = mParameters[index].mName;
    if (GetName().empty())
        return own;
    return GetName() + "_" + own;
}

void UnitModule::AppendParameterName(std::uint32_t index, std::string& out)
{
    if (index >= mParameters.size())
        return;
    if (!GetName().empty()) {
        out += GetName();
        out += '_';
    }
    out += mParameters[index].mName;
}

bool UnitModule::Process(const ProcessContext& context)
{
    if (!UpdateParameters(context))
        return false;
    bool processed = false;
    if (AcceptsChannels(context)) {
        processed = DoProcess(context);
        SetNeedsUpdate(false);
    }
    ClearChangedFlags();
    return processed;
}

void UnitModule::CopyUnitState(const UnitModule& other)
{
    CopyModuleState(other);
    assert(mParameters.size() == other.mParameters.size()); // same type: same table
    std::copy(other.mParameters.begin(), other.mParameters.end(), mParameters.begin());
    std::copy(other.mChanged.begin(), other.mChanged.end(), mChanged.begin());
    mAnyChanged = other.mAnyChanged;
}

bool UnitModule::SetPlainParameter(std::uint32_t index, float plain)
{
    if (index >= mParameters.size())
        return false;
    ModuleParameter& parameter = mParameters[index];
    const float value = SanitizePlain(parameter, plain);
    if (mChanged[index] == 0 && value != parameter.GetPlain())
        MarkChanged(index);
    parameter.mPlain = value;
    parameter.mSyncState = ModuleParameter::kPlainNewer;
    return true;
}

void UnitModule::InitParameter(std::uint32_t index, std::int32_t kind, float min, float max, float argument1,
                               float argument2, bool inverted)
{
    if (index >= mParameters.size())
        KESTOVA_THROW("InitParameter: parameter index out of range");
    mParameters[index].SetMapping(kind, min, max, argument1, argument2, inverted);
    MarkChanged(index);
}

void UnitModule::SetParameterDiscreteRange(std::uint32_t index, std::uint32_t count, float start, float step)
{
    if (index >= mParameters.size())
        KESTOVA_THROW("SetParameterDiscreteRange: parameter index out of range");
    mParameters[index].SetDiscreteRange(count, start, step);
    MarkChanged(index);
}

void UnitModule::ClearChangedFlags()
{
    if (!mAnyChanged)
        return;
    std::fill(mChanged.begin(), mChanged.end(), 0);
    mAnyChanged = false;
}

} // namespace Kestova::dsp
