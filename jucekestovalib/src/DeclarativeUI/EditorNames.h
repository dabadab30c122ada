#pragma once

// Names the editor library reads from GUI XML, registers or looks up, defined once for every
// reader: attribute and element names, builder constants, signal names, component names and the
// role names of a widget's parameters. Compared exactly (case-sensitive, whole text).

#include <array>
#include <string_view>

namespace Kestova::JuceKestovaLib::DeclarativeUI::Names {

// ---- Parameter binding of widget elements -------------------------------------------------------
inline constexpr std::string_view kParam = "param";
inline constexpr std::string_view kInternal = "internal";
inline constexpr std::string_view kParamTooltip = "param-tooltip";
inline constexpr std::string_view kParamTooltipPopup = "param-tooltip-popup";
inline constexpr std::string_view kParamTooltipName = "param-tooltip-name";
inline constexpr std::string_view kMacroParamId = "macro-param-id";
// Also the naming attribute of drawables, styles and component elements.
inline constexpr std::string_view kTitle = "title";
inline constexpr std::string_view kMultiParam = "multi-param";
inline constexpr std::string_view kParamIdxMin = "param-idx-min";
inline constexpr std::string_view kParamIdxMax = "param-idx-max";
inline constexpr std::string_view kParamMinConstant = "PARAM_MIN";
inline constexpr std::string_view kParamMaxConstant = "PARAM_MAX";
inline constexpr std::string_view kParamIdxConstant = "PARAM_IDX";

// ---- Widgets --------------------------------------------------------------------------------------
inline constexpr std::string_view kTimeToHide = "time-to-hide";
inline constexpr std::string_view kEmptyIndex = "empty-index";
inline constexpr std::string_view kGridColor = "grid-color";
inline constexpr std::string_view kNewUrlSignal = "newurl";
inline constexpr std::string_view kNewUrlFinishedSignal = "newurlfinished";

// ---- Actions ------------------------------------------------------------------------------------
inline constexpr std::string_view kComponent = "component";
inline constexpr std::string_view kConstant = "constant";
inline constexpr std::string_view kSrc = "src";

// ---- Drawables ----------------------------------------------------------------------------------
inline constexpr std::string_view kLine = "line";
inline constexpr std::string_view kDrawableImage = "drawable-image";
inline constexpr std::string_view kX1 = "x1";
inline constexpr std::string_view kY1 = "y1";
inline constexpr std::string_view kX2 = "x2";
inline constexpr std::string_view kY2 = "y2";

// ---- Colour ids of declared windows (their defaults are in the colour table) ----------------------
inline constexpr std::string_view kWindowTitleBg = "window-title-bg";
inline constexpr std::string_view kWindowTitleText = "window-title-text";
inline constexpr std::string_view kWindowTitleTextInactive = "window-title-text-inactive";

// ---- Components the base view knows by name -------------------------------------------------------
inline constexpr std::string_view kToolbarMiniView = "Toolbar_MiniView";
inline constexpr std::string_view kRebuildButton = "Rebuild_Button";
inline constexpr std::string_view kSaveButton = "Save_Button";

// ---- Roles of the sample loader's parameters, in role order -----------------------------------------
inline constexpr std::array<std::string_view, 2> kSampleLoaderRoles = {"sample-object", "sample-short-name"};

} // namespace Kestova::JuceKestovaLib::DeclarativeUI::Names
