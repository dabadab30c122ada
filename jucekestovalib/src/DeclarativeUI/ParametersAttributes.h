#pragma once

// The parameter binding written on a widget element: its main parameter, its parameter list
// (explicit "multiple_params" children, "params" groups and "multi-param" patterns), the
// internal flag and the tooltip options. Names resolve to identifiers through the builder
// context's lookup; with strict lookup an unknown name is a build error. Message thread.

#include "basictools/xml/XmlTools.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Kestova::JuceKestovaLib::DeclarativeUI {

struct BuilderContext;
class IViewControlled;
class SmartComponent;
template <typename T>
class TooltipManager;

// No widget element binds more parameters than this: a typo in a bound must not bind millions.
inline constexpr std::size_t kMaxBoundParameters = 1u << 16;

struct ParametersAttributes
{
    std::string mName;
    std::uint32_t mId = 0xFFFFFFFFu;
    std::vector<std::uint32_t> mIds;
    std::vector<std::string> mTitles;
    bool mInternal = false;
    bool mShowTooltip = true;
    std::int32_t mTooltipPopup = 2; // 2: not given

    ParametersAttributes() = default;
    ParametersAttributes(ParametersAttributes&&) noexcept = default;
    ParametersAttributes& operator=(ParametersAttributes&&) noexcept = default;

    // Position of `title` in mTitles, or -1.
    std::int32_t HasValue(const std::string& title) const;
};

// One parameter reference: "No parameter attribute for node <owner>" without the attribute,
// "Param id not found <name>" for an unknown name under strict lookup.
ParametersAttributes GetParamIdFromNode(const XmlNode* element, const std::string& owner,
                                        const XmlAttribute* attribute, BuilderContext& context);

ParametersAttributes GetParametersAttributes(XmlNode* element, const std::string& owner, BuilderContext& context,
                                             std::string_view mainAttribute = "param");

// Rebinds (when asked and the record has a list), then the macro parameter and the tooltip title.
void ApplyParametersAttributes(const XmlNode* element, const std::string& owner, BuilderContext& context,
                               const ParametersAttributes& record, IViewControlled& binding, bool rebind);

// "param-tooltip-popup" of the element or its style, when given, as the binding's tooltip-popup
// flag (the bad values fail as the 0/1 reader says).
void ApplyTooltipPopupAttribute(const XmlNode* element, const std::string& owner, BuilderContext& context,
                                IViewControlled& binding);

// Enters the widget into the parameter tooltip manager (none: nothing).
void RegisterParamComponent(SmartComponent& component, IViewControlled& binding,
                            TooltipManager<IViewControlled>* manager, const ParametersAttributes& record);

} // namespace Kestova::JuceKestovaLib::DeclarativeUI
