#pragma once

// The named easing curves of the editor's animations (sliding tabbed groups, component animators,
// image-sequence fades): a progress 0..1 mapped to an eased progress, in 32-bit floating point.

#include <cstdint>
#include <string_view>

namespace Kestova::JuceKestovaLib {

// The curve's number ("Linear" 0 ... "BounceEaseInOut" 30); a name not in the table (names are
// compared exactly) gives 0.
std::int32_t GetEasingType(std::string_view name);

// Number 0 and every number outside 1..30 give x unchanged.
float ApplyEasing(float x, std::int32_t easing);

} // namespace Kestova::JuceKestovaLib
