#pragma once

// What the on-screen keyboards share: the velocity a press at a point of a key gives. The top
// edge of a key plays softly and its bottom edge at full velocity; with the black-key rule a
// black key reaches full velocity at its own lower end.

#include <algorithm>
#include <cstdint>

namespace Kestova::JuceKestovaLib {

class IKeyboard
{
public:
    virtual ~IKeyboard() = default;
    // `position` and `extent` along the key's height, in pixels; 1 .. 127.
    virtual int GetVelocityFromPosition(bool blackKeyRule, bool whiteKey, int position, int extent) = 0;

    // Velocity 1/127 .. 1 of the normalised parameter scale, as a float (the smallest velocity is 1).
    static constexpr float kVelocityStep = 0.007874016f;

    static bool IsWhiteNote(int note)
    {
        const int pitchClass = ((note % 12) + 12) % 12;
        return pitchClass != 1 && pitchClass != 3 && pitchClass != 6 && pitchClass != 8 && pitchClass != 10;
    }
    // trunc(clamp(r, 1/127, 1) x 127), float arithmetic; a NaN ratio plays softly.
    static int VelocityFromRatio(float ratio)
    {
        const float r = ratio >= kVelocityStep ? std::min(ratio, 1.0f) : kVelocityStep;
        return static_cast<int>(r * 127.0f);
    }
};

} // namespace Kestova::JuceKestovaLib
