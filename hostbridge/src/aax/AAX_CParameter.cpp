/*
 * Holds the float conversions, the checks on normalized values and the packing of values into 4
 * bytes.
 */
#include "hostbridge/src/aax/AAX_CParameter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

float AAX_CLinearTaperDelegate::NormalizedToReal(double normalized) const
{
    const double x = std::clamp(normalized, 0.0, 1.0);
    return static_cast<float>(mMin + x * (static_cast<double>(mMax) - mMin));
}

double AAX_CLinearTaperDelegate::RealToNormalized(float real) const
{
    // An empty or reversed range would divide by zero or flip the scale, so it gives 0. Otherwise
    // 2.5 in a range of 0 to 10 gives 0.25.
    if (!(mMax > mMin) || std::isnan(real))
        return 0.0;
    return std::clamp((static_cast<double>(real) - mMin) / (static_cast<double>(mMax) - mMin), 0.0, 1.0);
}

std::string AAX_CNumberDisplayDelegate::ValueToString(float real) const
{
    // The longest finite float has 39 digits before the point; with sign, point and 9 decimals
    // that is 50 characters, which fits.
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", std::clamp(mDecimals, 0, 9), static_cast<double>(real));
    return mUnit.empty() ? std::string(text) : std::string(text) + " " + mUnit;
}

bool AAX_IParameter::SetNormalizedValue(double normalized)
{
    if (std::isnan(normalized))
        return false;
    mNormalized = std::clamp(normalized, 0.0, 1.0);
    return true;
}

void AAX_IParameter::SetNormalizedDefault(double normalized)
{
    mDefault = std::isnan(normalized) ? 0.0 : std::clamp(normalized, 0.0, 1.0);
    // A new default also resets the current value.
    mNormalized = mDefault;
}

template <>
std::uint32_t AAX_CParameter<bool>::PacketValue() const
{
    return GetValue() ? 1u : 0u;
}

template <>
std::uint32_t AAX_CParameter<float>::PacketValue() const
{
    const float value = GetValue();
    std::uint32_t bits = 0;
    // Copies the bits without converting: 1.0f is sent as 0x3F800000.
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}
