/*
 * Turns parameter names into one slot's ids, and ties a listener's registration to an object's
 * lifetime, a null controller marking one that holds none.
 */
#include "wrapperlib/src/actions/IParamAction.h"

namespace Kestova::WrapperLib {

ParamNameResolver MakeParamNameResolver(const InstrumentParamDescProxy& registry, std::int32_t slot)
{
    // The registry is captured by reference and must outlive the resolver; the slot is copied.
    return [&registry, slot](const std::string& name) {
        std::uint32_t index = 0;
        if (!registry.GetParamIndexFromName(slot, name, index))
            return kUnknownParamId;
        return MakeParamId(slot, index);
    };
}

ParamRegistration::ParamRegistration(IParamActionController& controller, std::uint32_t paramId,
                                     IParamListener* listener)
    : mController(&controller)
    , mParamId(paramId)
    , mListener(listener)
{
    controller.GetParam(paramId).AddListener(listener);
}

ParamRegistration::ParamRegistration(ParamRegistration&& other) noexcept
    : mController(other.mController)
    , mParamId(other.mParamId)
    , mListener(other.mListener)
{
    // Otherwise the moved-from object's destructor would remove the listener the new object still
    // stands for.
    other.mController = nullptr;
}

ParamRegistration::~ParamRegistration()
{
    if (mController == nullptr)
        return;
    // An exception leaving a destructor would terminate the process.
    try {
        mController->GetParam(mParamId).RemoveListener(mListener);
    } catch (const std::exception&) {
        // The parameter went first: nothing is left to leave.
    }
}

} // namespace Kestova::WrapperLib
