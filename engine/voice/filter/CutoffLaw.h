#pragma once

// The voice filter's cutoff law: the circuits' cutoff control is 0.9 x 2^E (capped) with
// E = key + slope x freq + exp x expMod + offset, freq the normalised "Freq"; their linearised
// cutoff is HzPerControl times the control. Shared by the circuits and the screen that shows the
// cutoff in Hz. Header only.

#include <algorithm>
#include <cmath>

namespace Kestova::Processor::CutoffLaw {

struct Law
{
    float freqSlope;
    float expModSlope;
    float offset;
    float hzPerControl;
};

inline constexpr Law kTwoPole{5.548827f, 7.879335f, -7.324452f, 5300.0f};
inline constexpr Law kFourPole{5.265837f, 8.045799f, -7.1579866f, 3300.0f};
inline constexpr float kControlScale = 0.9f;
inline constexpr float kControlLimit = 3.0f;

// The linearised cutoff in Hz for a normalised "Freq" with no key offset or modulation, below the
// control limit (the rate's own cap is not applied).
inline double CutoffHz(bool fourPole, double freq, double key = 0.0)
{
    const Law& law = fourPole ? kFourPole : kTwoPole;
    const double exponent = std::clamp(key + law.freqSlope * freq + law.offset, -40.0, 20.0);
    const double control = std::min(kControlScale * std::exp2(exponent), static_cast<double>(kControlLimit));
    return law.hzPerControl * control;
}

} // namespace Kestova::Processor::CutoffLaw
