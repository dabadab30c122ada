/*
 * Decides, value by value, whether a moving controller may drive its parameter, with a small
 * record per controller as the memory between values. Acquire hands the owner thread a record on
 * which resets asked for elsewhere have already been applied; ApplyTakeover then compares the new
 * value with the parameter and updates that record. LegacyRelativeValue stands apart and keeps no
 * state.
 */
#include "jucekestovalib/src/Midi/MidiTakeover.h"

#include <cmath>

namespace Kestova::JuceKestovaLib {

namespace {

constexpr float kOneOver127 = 0.007874016f;
constexpr float kCentre = 0.503937f;        // 64/127
// Slightly under one 7-bit step (0.0078125 against 0.007874), so the neighbouring 7-bit value does
// not yet count as meeting the parameter.
constexpr float kHookDistance = 1.0f / 128.0f;
constexpr float kMinScaleStep = 1.0f / 64.0f;
constexpr float kScaleCatchUp = 0.8f;

} // namespace

float LegacyRelativeValue(float incoming) noexcept
{
    // Multiplied by 128 and truncated, k/127 lands on k: 1/127 gives 1.008, hence 1. Full scale
    // gives 128 and is clamped to 127.
    const float scaled = incoming * 128.0f;
    // Clamped in float first: a NaN or a huge value must not reach the integer conversion.
    const std::int32_t n = !(scaled > 0.0f) ? 0 : (scaled >= 127.0f ? 127 : static_cast<std::int32_t>(scaled));
    if (n < 64)
        return static_cast<float>(n + 64) * kOneOver127;
    if (n == 64)
        return kCentre;
    return static_cast<float>(128 - n) * kOneOver127;
}

bool ApplyTakeover(MidiTakeoverRecord& record, std::int32_t mode, float incoming, float& paramValue) noexcept
{
    const float w = incoming;
    const float p = paramValue;
    if (!std::isfinite(w) || !std::isfinite(p))
        return false;

    // Moved by something else since the controller last set it: the pickup starts again.
    if (record.hooked != 0 && record.lastParamValue != p)
        record.Reset();

    bool answer = false;
    float value = p;
    if (mode == kTakeoverNone || mode == kTakeoverKnob || record.hooked != 0) {
        answer = true;
        value = w;
    } else {
        const float d = w - p;
        if (std::fabs(d) <= kHookDistance) {
            record.hooked = 1;
            answer = true;
            value = w;
        } else if (w == record.lastControllerValue) {
            // A repeated value shows no movement, so there is no direction to judge a crossing or
            // scale a step by.
            answer = false;
        } else if (mode == kTakeoverHook) {
            // Hooks when the last two values lie on either side of the parameter: at 0.5, going
            // from 0.3 to 0.7 gives -0.2 × 0.2, not positive. After a reset there is no previous
            // value, so only closeness can hook.
            if (record.lastControllerValue >= 0.0f && !((record.lastControllerValue - p) * d > 0.0f)) {
                record.hooked = 1;
                answer = true;
                value = w;
            }
        } else if (mode == kTakeoverScale) {
            if (record.lastControllerValue >= 0.0f) {
                // With the parameter at 0.25 and the controller going from 0.5 to 0.6, the rooms
                // are 0.75 and 0.4, so the step is 0.1 × 0.75 / 0.4 = 0.1875 and the parameter
                // goes to 0.4375.
                const float delta = w - record.lastControllerValue;
                const float paramRoom = delta > 0.0f ? 1.0f - p : p;
                const float controllerRoom = delta > 0.0f ? 1.0f - w : w;
                float step = 0.0f;
                // At the end of its travel the controller has no room left to divide by.
                if (controllerRoom == 0.0f)
                    step = 0.0f;
                else if (paramRoom > controllerRoom)
                    step = std::copysign(std::fmax(std::fabs(delta) * paramRoom / controllerRoom, kMinScaleStep), delta);
                else
                    step = paramRoom / controllerRoom * delta * kScaleCatchUp;
                float q = p + step;
                if (q > 1.0f)
                    q = 1.0f;
                else if (!(q > 0.0f))
                    q = 0.0f;
                answer = true;
                value = q;
                // The parameter reached or passed the controller.
                if (!((w - q) * d > 0.0f)) {
                    record.hooked = 1;
                    value = w;
                }
            }
        }
    }

    // Compared exactly on the next call: a hooked record survives only while the parameter still
    // reads back as this very value.
    record.lastParamValue = answer ? value : p;
    record.lastControllerValue = w;
    if (answer)
        paramValue = value;
    return answer;
}

void MidiTakeoverBank::RequestReset(std::int32_t key) noexcept
{
    if (key >= 0 && key < kSize)
        mResetRequested[static_cast<std::size_t>(key)].store(1, std::memory_order_release);
}

void MidiTakeoverBank::RequestResetAll() noexcept
{
    mResetAllCount.fetch_add(1, std::memory_order_acq_rel);
}

MidiTakeoverRecord& MidiTakeoverBank::Acquire(std::int32_t key) noexcept
{
    const auto index = static_cast<std::size_t>(key);
    MidiTakeoverRecord& record = mRecords[index];
    const std::uint32_t resetAll = mResetAllCount.load(std::memory_order_acquire);
    // One counter increment resets the whole bank lazily: each record notices the new count when
    // it is next acquired.
    if (mSeenResetAll[index] != resetAll) {
        mSeenResetAll[index] = resetAll;
        record.Reset();
    }
    // A plain load first: the read-modify-write is paid only when a reset is pending.
    std::atomic<std::uint8_t>& requested = mResetRequested[index];
    if (requested.load(std::memory_order_acquire) != 0 && requested.exchange(0, std::memory_order_acq_rel) != 0)
        record.Reset();
    return record;
}

} // namespace Kestova::JuceKestovaLib
