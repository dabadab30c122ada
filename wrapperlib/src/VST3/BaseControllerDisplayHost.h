#pragma once

// What the hardware display reads from the plug-in controller and where it writes: the
// hardware-display parameter, the editor's message line, parameters and their descriptors, the
// macro sources' mappings and the preset browser's text.

#include "wrapperlib/src/Midi/OutputHWDisplay.h"
#include "wrapperlib/src/VST3/BaseController.h"

namespace Kestova::WrapperLib {

class BaseController::DisplayHost final : public IHardwareDisplayHost
{
public:
    explicit DisplayHost(BaseController& controller) : mController(controller) {}

    void SetHardwareDisplayText(const std::string& text) override;
    void SetEditorDisplayText(const std::string& text) override;
    const ParamDescriptor* GetDisplayDescriptor(std::uint32_t paramId) const override;
    std::string GetDisplayParamName(std::uint32_t paramId) const override;
    std::vector<std::string> GetDisplayItemNames(std::uint32_t paramId) const override;
    std::string GetSourceDisplayName(std::uint32_t paramId) const override;
    bool GetSourceTarget(std::uint32_t paramId, std::int32_t& target) const override;
    std::int32_t GetDisplayParamSlot(std::uint32_t paramId) const override;
    std::int64_t FindSlotParamId(std::int32_t slot, const std::string& name) const override;
    void SetDisplayParamValue(std::int32_t origin, std::uint32_t paramId, const ParamValue& value) override;
    std::string GetDataParamText(std::uint32_t paramId) const override;
    std::string GetPresetHardwareText() const override;

private:
    BaseController& mController;
};

} // namespace Kestova::WrapperLib
