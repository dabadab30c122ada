#pragma once

// The slider types: each names the features a slider of that "type" attribute carries. The
// order is the order in which the factory compares the names.

#include <array>
#include <string_view>

namespace Kestova::JuceKestovaLib::DeclarativeUI {

struct NoFeature
{
    static constexpr std::string_view kName = "";
};
struct Fader
{
    static constexpr std::string_view kName = "fader";
};
struct Double
{
    static constexpr std::string_view kName = "double";
};
struct Modulation
{
    static constexpr std::string_view kName = "modulation";
};
struct Feedback
{
    static constexpr std::string_view kName = "feedback";
};
struct Ghost
{
    static constexpr std::string_view kName = "ghost";
};
struct GhostFader
{
    static constexpr std::string_view kName = "ghostfader";
};
struct Magnetic
{
    static constexpr std::string_view kName = "magnetic";
};
struct DoubleMagnetic
{
    static constexpr std::string_view kName = "doublemagnetic";
};
struct MagneticFader
{
    static constexpr std::string_view kName = "magneticfader";
};
struct MagneticModulation
{
    static constexpr std::string_view kName = "magneticmodulation";
};
struct HiddenAndVarying
{
    static constexpr std::string_view kName = "hiddenandvarying";
};
struct MappedSensitivity
{
    static constexpr std::string_view kName = "mapped_sensitivity";
};
struct DoubleAndModulation
{
    static constexpr std::string_view kName = "doubleandmod";
};
struct ModulationFader
{
    static constexpr std::string_view kName = "modfader";
};
struct DoubleModulationFader
{
    static constexpr std::string_view kName = "doublemodfader";
};
struct Constrained
{
    static constexpr std::string_view kName = "constrained";
};
struct CustomReset
{
    static constexpr std::string_view kName = "customreset";
};
struct Switch
{
    static constexpr std::string_view kName = "switch";
};
struct Discretized
{
    static constexpr std::string_view kName = "discretized";
};
struct ModulationDiscretized
{
    static constexpr std::string_view kName = "modulationdiscretized";
};
struct Highlight
{
    static constexpr std::string_view kName = "highlight";
};
struct ModulationHighlight
{
    static constexpr std::string_view kName = "modulationhighlight";
};
struct MagneticModulationHighlight
{
    static constexpr std::string_view kName = "magneticmodulationhighlight";
};
struct MouseUpNotifier
{
    static constexpr std::string_view kName = "mouseupnotifier";
};
struct MagneticSwitch
{
    static constexpr std::string_view kName = "magneticswitch";
};
struct MagneticFaderSwitch
{
    static constexpr std::string_view kName = "magneticfaderswitch";
};

inline constexpr std::array<std::string_view, 27> kSliderTypeNames = {
    NoFeature::kName,
    Fader::kName,
    Double::kName,
    Modulation::kName,
    Feedback::kName,
    Ghost::kName,
    GhostFader::kName,
    Magnetic::kName,
    DoubleMagnetic::kName,
    MagneticFader::kName,
    MagneticModulation::kName,
    HiddenAndVarying::kName,
    MappedSensitivity::kName,
    DoubleAndModulation::kName,
    ModulationFader::kName,
    DoubleModulationFader::kName,
    Constrained::kName,
    CustomReset::kName,
    Switch::kName,
    Discretized::kName,
    ModulationDiscretized::kName,
    Highlight::kName,
    ModulationHighlight::kName,
    MagneticModulationHighlight::kName,
    MouseUpNotifier::kName,
    MagneticSwitch::kName,
    MagneticFaderSwitch::kName,
};

} // namespace Kestova::JuceKestovaLib::DeclarativeUI
