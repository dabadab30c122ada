#pragma once

// The preset parameter wrapper on top of the controller's parameter registry. A selection mask
// chooses the parameters (every bit of the mask must be among the descriptor's storage flags;
// mask 0 selects nothing) and an origin code travels with every value it writes: 1 state
// restore, 4 preset load, 2 part load. Values saved by an older description are converted
// through the descriptor's versioned entries before they are written.
//
// Threads: as IPresetParamWrapper.

#include "ZephVersion.h"
#include "jucekestovalib/src/Preset/IPresetParamWrapper.h"

#include <functional>

namespace Kestova::WrapperLib {

class BaseController;
class PresetSlotView;

// Whole-slot conversion of presets saved by older versions. The one instance changes nothing.
class VersionnedPresetConverter
{
public:
    virtual ~VersionnedPresetConverter() = default;
    // True when it changed the preset.
    virtual bool Convert(PresetSlotView& slot);

    // The process's one converter, created on first use and kept until unload.
    static VersionnedPresetConverter& Get();
};

class PresetParamWrapper : public IPresetParamWrapper
{
public:
    // Origins of the values the wrapper writes.
    static constexpr std::int32_t kOriginStateRestore = 1;
    static constexpr std::int32_t kOriginPartLoad = 2;
    static constexpr std::int32_t kOriginPresetLoad = 4;
    // The version text of records of this product.
    static constexpr const char* kPluginVersionText = ZEPH_PRODUCT_VERSION_TEXT;

    PresetParamWrapper(IPresetManager& manager, BaseController& controller);

    std::uint32_t SelectNoParams() override;
    void SelectStateParams() override;
    void SelectParamsForLoad() override;
    void SelectParamsForSave() override;
    void SelectParamsForPart() override;
    void SelectMidiAssignableParams() override;

    void ConvertFromSavedVersion(JuceKestovaLib::PresetData& preset, std::uint32_t paramId) override;
    bool RunVersionedConverter(JuceKestovaLib::PresetData& preset, std::int32_t slot) override;
    void ApplyParamValue(const JuceKestovaLib::PresetData& preset, std::uint32_t paramId) override;
    void StoreParamValue(JuceKestovaLib::PresetData& preset, std::uint32_t paramId) override;
    std::string GetParamDisplayName(std::uint32_t paramId) const override;
    std::string GetParamName(std::uint32_t paramId) const override;
    std::int32_t GetParamPart(std::uint32_t paramId) const override;
    // Slot 0 scans slots 0, 1 and 2 as far as they are loaded; each slot gives its internal ids
    // (ascending index, bit 31 set) before its VST ids.
    void GetParamIds(std::vector<std::uint32_t>& ids, std::int32_t slot) const override;
    std::string GetInstrumentVersion(std::int32_t instrument) const override;

    std::uint32_t GetSelectionMask() const { return mMask; }
    std::int32_t GetOrigin() const { return mOrigin; }
    // Whether the macro engine reports that the user changed a macro; parameters stored only
    // then ("savedinpresetifuserchangemacro") are left out of records while it answers false.
    void SetMacroUserChangeQuery(std::function<bool()> query) { mMacroUserChanged = std::move(query); }

private:
    // The record's name of the parameter: "_Slot<n>_" + name for slots 1 and 2.
    bool FindSlotAndName(std::uint32_t paramId, std::int32_t& slot, std::string& name) const;
    bool IsMacroUserChanged() const { return mMacroUserChanged && mMacroUserChanged(); }

    BaseController& mController;
    std::uint32_t mMask = 0;
    std::int32_t mOrigin = 0;
    std::function<bool()> mMacroUserChanged;
};

} // namespace Kestova::WrapperLib
