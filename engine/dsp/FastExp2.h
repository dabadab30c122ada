#pragma once

#include <cstdint>
#include <cstring>

namespace Kestova::dsp {

// 2^e from a cubic on the fraction and the exponent bits for the integer part. Relative error
// below 0.062 % (1.06 cents as a pitch). Every pitch of the voice modules goes through it.
// Below -126 (and for NaN) the result is 0; above 127 the exponent is held at 127, so the
// result is always finite.
inline float FastExp2(float e)
{
    if (!(e >= -126.0f))
        return 0.0f;
    if (e > 127.0f)
        e = 127.0f;
    // Truncation toward zero, one less for negative non-integers: floor without a libm call.
    auto n = static_cast<std::int32_t>(e);
    if (e < 0.0f && static_cast<float>(n) != e)
        --n;
    const float f = e - static_cast<float>(n);
    const float mantissa = ((0.07944154f * f + 0.22741129f) * f + 0.6931472f) * f + 1.0f;
    const std::uint32_t bits = static_cast<std::uint32_t>(n + 127) << 23;
    float power;
    std::memcpy(&power, &bits, sizeof(power));
    return mantissa * power;
}

} // namespace Kestova::dsp
