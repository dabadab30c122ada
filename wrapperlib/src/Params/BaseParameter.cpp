#include "wrapperlib/src/Params/BaseParameter.h"

#include "basictools/log/LogForms.h"

#include <boost/container/small_vector.hpp>

#include <exception>

namespace Kestova::WrapperLib {

BaseParameter::BaseParameter(std::uint32_t id, std::string name, std::uint8_t type,
                             std::vector<std::string> itemNames, std::string unit, float defaultValue)
    : mValue(defaultValue)
    , mId(id)
    , mType(type)
    , mDefaultValue(defaultValue)
    , mName(std::move(name))
    , mItemNames(std::move(itemNames))
    , mUnit(std::move(unit))
{
}

BaseParameter::BaseParameter(std::uint32_t id, SharedName name, std::uint8_t type, SharedItemNames itemNames,
                             std::string unit, float defaultValue)
    : BaseParameter(id, std::string(), type, std::vector<std::string>(), std::move(unit), defaultValue)
{
    mSharedName = &name.Get();
    mSharedItemNames = &itemNames.Get();
}

BaseParameter::~BaseParameter() = default;

void BaseParameter::AddListener(IParamListener* listener)
{
    // Kept once made, even empty: a listener may leave while the set is being walked.
    if (!mListeners) {
        mListeners = std::make_unique<std::unordered_set<IParamListener*>>();
        mListeners->max_load_factor(1.0f);
    }
    mListeners->insert(listener);
}

bool BaseParameter::RemoveListener(IParamListener* listener)
{
    if (mListeners && mListeners->erase(listener) > 0)
        return true;
    KLOG_WHEN_ENABLED("internal", LOG_WARNING, "could not find listener to remove ", KLOG_LOCATION);
    return false;
}

// A listener may add or remove listeners (itself included) while it is being notified: walk a
// snapshot and skip the ones that left in the meantime, so none is called after its removal.
// No exception leaves the loop.
template <typename Call>
void BaseParameter::ForEachListener(const Call& call)
{
    if (!mListeners || mListeners->empty())
        return;
    const boost::container::small_vector<IParamListener*, 8> snapshot(mListeners->begin(), mListeners->end());
    for (IParamListener* listener : snapshot) {
        if (mListeners->count(listener) == 0)
            continue;
        // Notifications run inside JUCE's loop and the host's calls: a failing listener is
        // logged and the others still hear of the change.
        try {
            call(listener);
        } catch (const std::exception& e) {
            KLOG_WHEN_ENABLED("internal", LOG_ERROR, "parameter listener of ", GetName(), " failed: ", e.what());
        } catch (...) {
            KLOG_WHEN_ENABLED("internal", LOG_ERROR, "parameter listener of ", GetName(), " failed");
        }
    }
}

void BaseParameter::NotifyListeners(std::int32_t controllerId)
{
    mChanged = false;
    ForEachListener([&](IParamListener* listener) { listener->OnParamChanged(mId, GetValue(), controllerId); });
}

void BaseParameter::NotifyListenersWithValue(const ParamValue& value, std::int32_t controllerId)
{
    ForEachListener([&](IParamListener* listener) { listener->OnParamChanged(mId, value, controllerId); });
}

void BaseParameter::SetValue(const ParamValue& newValue, std::int32_t controllerId, NotifyMode notifyMode)
{
    const ParamValue& current = GetValue();
    // NaN against anything counts as equal, as an unordered comparison does.
    const bool floatsDiffer = !newValue.HoldsData() && !current.HoldsData()
                              && (newValue.GetFloat() < current.GetFloat() || newValue.GetFloat() > current.GetFloat());
    mChanged = mChanged || newValue.HoldsData() || current.HoldsData() || floatsDiffer;

    if (newValue.HoldsData())
        mValue.SetData(newValue.GetDataBytes(), newValue.GetByteCount());
    else
        mValue.SetFloat(newValue.GetFloat());

    OnValueStored(newValue, controllerId);

    if (notifyMode == kNotifyAlways || (notifyMode == kNotifyIfChanged && mChanged))
        NotifyListeners(controllerId);
}

} // namespace Kestova::WrapperLib
