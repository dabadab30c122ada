#pragma once

// What the mapping manager asks of the editor's macro widgets: the selectors that show which
// parameter a mapping drives, and the open macro panel. The widgets live in the editor library
// (Macros/views); the manager knows them only through these two interfaces, so the model builds
// and is tested without any widget. Message thread only.

#include <cstdint>
#include <string>

namespace Kestova::WrapperLib {

// The signals a selector carries (each with one int32).
enum class SelectorSignal : std::int32_t
{
    kParamDefined = 0,
    kAssociatedMacroDefined,
    kNbDiscretizationSteps,
    kBipolar,
    kEnableClick,
};

class IMappingSelectorView
{
public:
    virtual ~IMappingSelectorView() = default;
    // Which mapping of its source the selector shows; -1: the single mapping or the macro itself.
    virtual std::int32_t GetMappingIndex() const = 0;
    virtual bool ShowsPrefix() const = 0;
    // The shown text; `hasTarget` is whether it names a target. Repaints.
    virtual void ShowMapping(const std::string& text, bool hasTarget) = 0;
    // Whether the shown text names a target.
    virtual bool HasTarget() const = 0;
    // An empty label, laid out again (a slot being loaded or cleared).
    virtual void ClearMapping() = 0;
    virtual void EmitSelectorSignal(SelectorSignal signal, std::int32_t value) = 0;
    // Whether the selector took mouse clicks when it was built.
    virtual bool AcceptsClicks() const = 0;
    virtual void EnableClicks() = 0;
    // The manager goes before the widget: the widget must not reach it any more.
    virtual void OnMappingManagerGone() = 0;
};

class IMacroPanelView
{
public:
    virtual ~IMacroPanelView() = default;
    virtual void RefreshMacroPanel() = 0;
    virtual void UpdateMacroSlidersEnabled() = 0;
    virtual void BindToSlot(std::uint32_t slot) = 0;
    virtual void LeaveAssignMode() = 0;
    // The panel's signals, emitted for the selectors.
    virtual void EmitOpenEditViewPanel(std::int32_t slot) = 0;
    virtual void EmitOpenMacroPanel() = 0;
    virtual void EmitCloseMacroPanel() = 0;
    virtual void OnMappingManagerGone() = 0;
};

} // namespace Kestova::WrapperLib
