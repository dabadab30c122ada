#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace Kestova::Processor {

// The engine's flat parameter index space: the index ranges of the synthesizer's members in
// declaration order, then the synth-level parameters and the parameters that only the processor
// adapter answers (the two tooltip ones, then the two output levels, the functions' loop ranges,
// then the velocity curve). Indices and names are the binding between the plug-in module and the
// engine, so these numbers never move; a new adapter parameter goes last.
namespace ParameterLayout {

inline constexpr std::uint32_t kOscFirst = 0; // 25
inline constexpr std::uint32_t kFilterFirst = 25; // 9
inline constexpr std::uint32_t kEnvelopeFirst = 34; // 14
inline constexpr std::uint32_t kFunctionFirst = 48; // 4 x 107
inline constexpr std::uint32_t kParametersPerFunction = 107;
inline constexpr std::uint32_t kVoiceKillerState = 476;
inline constexpr std::uint32_t kVcaLeftFirst = 477; // Depth, LFOModBypass
inline constexpr std::uint32_t kVcaRightFirst = 479;
inline constexpr std::uint32_t kArpFirst = 481; // 87
inline constexpr std::uint32_t kModulationFirst = 568; // 2081
inline constexpr std::uint32_t kMatrixCount = 2000;
inline constexpr std::uint32_t kMainLfoFirst = 2568;
inline constexpr std::uint32_t kVibratoLfoFirst = 2588;
inline constexpr std::uint32_t kSpreadLfoFirst = 2610;
inline constexpr std::uint32_t kManagerOwnFirst = 2632;
inline constexpr std::uint32_t kEffectsFirst = 2649; // 422
inline constexpr std::uint32_t kParametersPerEffectSlot = 140;
inline constexpr std::uint32_t kSynthFirst = 3071; // the base's 60
inline constexpr std::uint32_t kProductFirst = 3131; // the product's 63
// After the tree's own indices, "OutLFOValue" (3193) included: the engine host binds every
// parameter by name, so the adapter's pair follows whatever the tree holds.
inline constexpr std::uint32_t kToolTipUpdate = 3194;
inline constexpr std::uint32_t kToolTipText = 3195;
inline constexpr std::uint32_t kOutLevelLeft = 3196;
inline constexpr std::uint32_t kOutLevelRight = 3197;
// The functions' loop ranges, three per function: "Func1_LoopStart" .. "Func4_LoopRange".
inline constexpr std::uint32_t kFunctionLoopFirst = 3198;
// A data parameter: the 128 velocity-source levels of velocities 0..127, then a mark of 1.0 (floats).
inline constexpr std::uint32_t kVelocityCurve = 3210;
// Indices the synthesizer's tree answers (0..3193).
inline constexpr std::uint32_t kTreeParameterCount = 3194;
inline constexpr std::uint32_t kParameterCount = 3211;

inline constexpr std::string_view kToolTipUpdateName = "ToolTipUpdate";
inline constexpr std::string_view kToolTipTextName = "ToolTipText";
inline constexpr std::string_view kOutLevelLeftName = "OutLevelL";
inline constexpr std::string_view kOutLevelRightName = "OutLevelR";
inline constexpr std::string_view kVelocityCurveName = "VelocityCurve";

// Synced rates of the arpeggiator's clock, in whole notes per step (1 down to 1/64), set by the
// synthesizer in place of the arpeggiator's own table.
const std::vector<float>& ArpeggiatorClockRates();

} // namespace ParameterLayout

} // namespace Kestova::Processor
