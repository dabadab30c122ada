#pragma once

// Parameter actions: small objects the actions XML declares, which watch parameters and change
// other parameters or their metadata when they change. The controller owns them, one list per
// engine slot; each registers itself on the parameters it watches and leaves them when deleted.

#include "wrapperlib/src/Params/BaseParameter.h"
#include "wrapperlib/src/Params/IParamManager.h"
#include "wrapperlib/src/Params/InstrumentParamDescProxy.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Kestova::WrapperLib {

class IParamAction : public IParamListener
{
public:
    virtual void ParamChangedNotification(std::uint32_t paramId, const ParamValue& value, std::int32_t origin) = 0;

    void OnParamChanged(std::uint32_t paramId, const ParamValue& value, std::int32_t origin) final
    {
        ParamChangedNotification(paramId, value, origin);
    }
};

using ParamActionList = std::vector<std::unique_ptr<IParamAction>>;

// What actions use of the controller besides its parameter table.
class IParamActionController : public IParamManager
{
public:
    virtual void RecordUndoableParamChange(std::int32_t origin, std::uint32_t paramId, const ParamValue& value,
                                           bool force) = 0;
    // -1 for an unknown id.
    virtual float GetParamFloat(std::uint32_t paramId) = 0;
    // 4 and the float for a float value, the bytes of a data value; 0 and null for an unknown id.
    // The bytes are the parameter's own: valid on the message thread only, until the value is next
    // written (a write may free them). Another thread copies them (BaseController::CopyParamValueBytes).
    virtual void GetParamValueBytes(std::uint32_t paramId, std::uint64_t& byteCount, const std::uint8_t*& bytes) = 0;
    virtual InstrumentParamDescProxy& GetParamDescProxy() = 0;
    virtual bool IsPresetLoading() const = 0;
    // True while that slot's editor view is built from its GUI XML.
    virtual bool IsSlotGuiBeingBuilt(std::int32_t slot) const = 0;
    virtual bool IsApplyingUndoRedo() const = 0;
    // A short notice for the musician in the editor's message line (nothing without an editor).
    virtual void ShowEditorNotice(const std::string& text) = 0;
};

// The origin of a change that is stored and told to its listeners without marking the preset
// modified, making a history step or reaching the macros (the controller's kChangeNoMacroNoMark).
inline constexpr std::int32_t kOriginNoMacroNoMark = 8;

// Parameter name to the id of that parameter in one slot; all bits set for an unknown name.
using ParamNameResolver = std::function<std::uint32_t(const std::string& name)>;
constexpr std::uint32_t kUnknownParamId = ~0u;
ParamNameResolver MakeParamNameResolver(const InstrumentParamDescProxy& registry, std::int32_t slot);

// Registers `action` on a parameter for its life; leaves it when destroyed.
class ParamRegistration
{
public:
    ParamRegistration(IParamActionController& controller, std::uint32_t paramId, IParamListener* listener);
    ~ParamRegistration();
    ParamRegistration(const ParamRegistration&) = delete;
    ParamRegistration& operator=(const ParamRegistration&) = delete;
    ParamRegistration(ParamRegistration&& other) noexcept;
    ParamRegistration& operator=(ParamRegistration&&) = delete;

private:
    IParamActionController* mController;
    std::uint32_t mParamId;
    IParamListener* mListener;
};

} // namespace Kestova::WrapperLib
