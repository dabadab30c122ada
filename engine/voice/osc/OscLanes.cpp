/*
 * Renders blocks of two-oscillator voices several at a time, one voice per vector lane,
 * reproducing the scalar OscPair arithmetic. Control narrows from RenderLanes, which picks the
 * vector width, through RenderSwitches, which turns the runtime switches into a template argument,
 * and RenderAll, which cuts the sources into groups, to RenderGroup, which runs the step loop.
 * RenderGroup loads the pairs' state into vectors, calls the waveform methods of Lanes each step,
 * and writes the state back once after the last step. Order matters inside a step: osc 1 advances
 * and wraps before osc 2, whose reset depends on that wrap. A change to the arithmetic here has to
 * be made in OscPair too, and the other way round.
 */
#include "engine/voice/osc/OscLanes.h"

#include "engine/dsp/LaneVectors.h"
#include "engine/dsp/VectorUnits.h"

#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Lane forms of OscPair::Step. The vectors are the compiler's generic ones, so the
// same code compiles to SSE2 here and to AVX in the function marked target("avx"); every helper
// is forced inline to take on the instruction set of its kernel. Each scalar branch becomes a
// select between both results; nothing is contracted or reassociated (the build enables
// neither FMA nor fast-math).
#define ZEPH_OSC_LANE [[gnu::always_inline]] inline

// The helpers pass vectors by value; they are always inlined into one kernel, so no call ever
// uses the vector calling convention the compiler warns about.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace Kestova::Processor {

namespace {

using dsp::LaneVectors::Bits4;
using dsp::LaneVectors::Bits8;
using dsp::LaneVectors::Vec4;
using dsp::LaneVectors::Vec8;

template <class V>
constexpr std::uint32_t kWidth = sizeof(V) / sizeof(float);

// Whether any lane of a comparison mask is set (the wide mask folded to four lanes first).
ZEPH_OSC_LANE bool AnyLane(Bits4 mask)
{
#if defined(__SSE2__)
    // movemask collects the sign bit of each lane, which is enough because comparison lanes are
    // either 0 or -1; a positive nonzero integer lane would be missed.
    return _mm_movemask_ps(reinterpret_cast<__m128>(mask)) != 0;
#else
    return (mask[0] | mask[1] | mask[2] | mask[3]) != 0;
#endif
}

ZEPH_OSC_LANE bool AnyLane(Bits8 mask)
{
    const Bits4 low = __builtin_shufflevector(mask, mask, 0, 1, 2, 3);
    const Bits4 high = __builtin_shufflevector(mask, mask, 4, 5, 6, 7);
    return AnyLane(low | high);
}

using dsp::LaneVectors::Fill;

// Lane l is read(l): one vector built from its elements, which the compiler assembles in
// registers at every optimisation level (stores into single lanes of an unset vector it may keep
// as insertions, and warns of the unset rest).
template <class V, typename Read, std::uint32_t... L>
ZEPH_OSC_LANE V GatherLanes(const Read& read, std::integer_sequence<std::uint32_t, L...>)
{
    return V{read(L)...};
}

// Expands to read(0), read(1) and so on up to the vector's width, so `read` must accept every lane
// index, including those beyond the sources in use.
template <class V, typename Read>
ZEPH_OSC_LANE V Gather(const Read& read)
{
    return GatherLanes<V>(read, std::make_integer_sequence<std::uint32_t, kWidth<V>>());
}

// Lanes of `whenSet` where the mask is set, of `otherwise` elsewhere: the scalar ternary.
template <class V, class B>
ZEPH_OSC_LANE void Select(V& result, B mask, V whenSet, V otherwise)
{
    // The vector casts reinterpret bits, they do not convert. Mask lanes must therefore be all
    // ones or all zeros. Both inputs are computed before the choice, so an infinity or NaN in the
    // rejected one leaves no trace in the result.
    result = (V)(((B)whenSet & mask) | ((B)otherwise & ~mask));
}

// x op= y only in the lanes where the mask is set, as a scalar `if (condition) x op= y`.
template <class V, class B>
ZEPH_OSC_LANE void AddWhere(V& x, B mask, V y)
{
    // Unset lanes keep x itself rather than x plus a masked 0, which would turn -0 into +0.
    Select(x, mask, x + y, x);
}
template <class V, class B>
ZEPH_OSC_LANE void SubtractWhere(V& x, B mask, V y)
{
    Select(x, mask, x - y, x);
}

// Waveform arithmetic for one vector of oscillators, working on phases in cycles and adding
// residuals around each edge or corner to smooth it. It holds nothing but four constants, which
// RenderGroup must fill before calling any method; phase and sync state are passed in.
template <class V>
struct Lanes
{
    using B = typename dsp::LaneVectors::BitsOf<V>::Signed;

    V zero, one, two, half;

    // OscResiduals::Step and Ramp, same nesting.
    ZEPH_OSC_LANE V Step(V t) const
    {
        // t is the distance from the event in steps, meaningful from 0 to 2: the result is -1 at t
        // = 0 and fades to about 0 at t = 2, so leaving the window causes no jump. The nesting
        // fixes the rounding and must stay as it is.
        return t * (1.2420912f + t * (0.082739435f + t * (-0.7522737f + t * (0.37992996f - t * (0.0577479f + 0.00043589083f * t))))) -
               1.0f;
    }
    ZEPH_OSC_LANE V Ramp(V t) const
    {
        // Runs from 0.9934698 at t = 0 to about 0 at t = 2. It corrects a change of slope, where
        // Step corrects a jump in value.
        return t * (-2.0002599f +
                    t * (1.2422527f +
                         t * (0.055166792f + t * (-0.37618575f + t * (0.15199174f - t * (0.019251801f + 0.00012455643f * t)))))) +
               0.9934698f;
    }
    // OscResiduals::Near::StepAt and RampAt: the residual where the event is near, else 0. Most
    // steps have no lane near an event: the polynomial is skipped, the result is 0 either way.
    ZEPH_OSC_LANE V StepAt(V distance, V increment, V inverse) const
    {
        // The window is two steps wide: with increment 0.01, distance 0.005 is near and gives t =
        // 0.5, while 0.02 is outside. A zero increment leaves the window empty, so the inverse of
        // 0 used for stopped oscillators has no effect.
        const B near = (distance >= zero) & (distance < two * increment);
        if (!AnyLane(near))
            return zero;
        V r;
        Select(r, near, Step(distance * inverse), zero);
        return r;
    }
    ZEPH_OSC_LANE V RampAt(V distance, V increment, V inverse) const
    {
        const B near = (distance >= zero) & (distance < two * increment);
        if (!AnyLane(near))
            return zero;
        V r;
        Select(r, near, Ramp(distance * inverse), zero);
        return r;
    }

    // dsp::FastExp2, lane by lane.
    ZEPH_OSC_LANE V Exp2(V e) const
    {
        // Taken before e is clamped. Lanes below -126, and NaN lanes since they compare false, end
        // as 0 whatever the steps between produce.
        const B valid = e >= -126.0f;
        V held;
        Fill(held, 127.0f);
        // Holds the exponent field at 127 + 127 = 254, the largest of a finite float; 255 would
        // encode infinity.
        Select(e, e > 127.0f, held, e);
        B n = __builtin_convertvector(e, B);
        const V truncated = __builtin_convertvector(n, V);
        // Conversion truncates toward zero, so negative fractions need one less to become the
        // floor: e = -0.25 truncates to 0, is corrected to n = -1 and leaves f = 0.75, while e =
        // -2 stays at n = -2.
        n = n + ((e < zero) & (truncated != e)); // a set mask lane is -1
        const V f = e - __builtin_convertvector(n, V);
        // Cubic approximation of 2^f for f in [0, 1): exactly 1 at f = 0 and about 2 at f = 1, so
        // neighbouring octaves meet.
        const V mantissa = ((0.07944154f * f + 0.22741129f) * f + 0.6931472f) * f + 1.0f;
        // Builds 2^n directly in the float's exponent field. Continuing e = -0.25: the mantissa is
        // about 1.681 and the bits stand for 0.5, giving about 0.841.
        const B bits = (n + 127) << 23;
        V r;
        Select(r, valid, mantissa * (V)bits, zero);
        return r;
    }

    // phase - floor(phase) where phase is at least 1 (below 2^31: truncation is the floor).
    ZEPH_OSC_LANE void Wrap(V& phase) const
    {
        const B wrapped = phase >= one;
        const V whole = __builtin_convertvector(__builtin_convertvector(phase, B), V);
        // 2.75 becomes 0.75, so an increment of several cycles is handled in one go; lanes below 1
        // pass through untouched.
        Select(phase, wrapped, phase - whole, phase);
    }

    // Saw and pulse add up when both are on; with neither, the triangle plays. The inverse must be
    // 1 / increment, or 0 for a stopped oscillator.
    template <bool kSaw, bool kPulse>
    ZEPH_OSC_LANE V Osc1(V phase, V increment, V inverse, V width) const
    {
        V value = zero;
        if constexpr (kSaw) {
            // The two sides of the wrap meet in the middle: just after it the saw is -1 and
            // subtracting Step(0) = -1 gives 0, just before it the saw is 1 and adding -1 gives 0
            // as well.
            const V saw = 2.0f * phase - 1.0f - StepAt(phase, increment, inverse) +
                          StepAt(1.0f - phase, increment, inverse);
            value = 5.0f * saw;
        }
        if constexpr (kPulse) {
            const B high = phase >= width;
            V pulse;
            V minusOne;
            Fill(minusOne, -1.0f);
            Select(pulse, high, one, minusOne);
            V sinceRise;
            // Distance back to the last rise, which happens at phase = width. With width 0.3,
            // phase 0.5 gives 0.2, and phase 0.1 gives 0.8 because the rise was in the previous
            // cycle.
            Select(sinceRise, high, phase - width, phase + (1.0f - width));
            // Two edges with a residual on each side: the fall at the wrap (phase and 1 - phase)
            // and the rise at width (sinceRise and 1 - sinceRise), with opposite signs.
            pulse += StepAt(1.0f - phase, increment, inverse) - StepAt(1.0f - sinceRise, increment, inverse) -
                     StepAt(phase, increment, inverse) + StepAt(sinceRise, increment, inverse);
            pulse += 2.0f * width - 1.0f; // low for `width` of a cycle, high for the rest: a mean of 0 at every width
            value += 4.0f * pulse;
        }
        if constexpr (!kSaw && !kPulse) {
            const B falling = phase >= half;
            V triangle;
            Select(triangle, falling, 2.0f * (1.0f - phase) - 0.5f, 2.0f * phase - 0.5f);
            V sinceTop;
            Select(sinceTop, falling, phase - 0.5f, phase + 0.5f);
            // A triangle has corners but no jumps, so Ramp is used. Ramp counts in steps, hence
            // the scaling by the increment, which is the phase covered per step.
            const V ramps = RampAt(sinceTop, increment, inverse) - RampAt(phase, increment, inverse) -
                            RampAt(1.0f - phase, increment, inverse) + RampAt(1.0f - sinceTop, increment, inverse);
            value = 8.0f * (triangle - ramps * increment);
        }
        return value;
    }

    // Osc 2 without sync: the plain upcoming and past parts.
    template <bool kSaw, bool kPulse>
    ZEPH_OSC_LANE V Osc2(V phase, V increment, V inverse, V width) const
    {
        // The same shapes as Osc1, but the residuals are summed in Osc2Value's grouping. Float
        // addition is not associative, so sharing one body between the two would change low bits.
        V value = zero;
        if constexpr (kSaw) {
            V saw = 2.0f * phase - 1.0f;
            saw += StepAt(1.0f - phase, increment, inverse);
            saw -= StepAt(phase, increment, inverse);
            value = 5.0f * saw;
        }
        if constexpr (kPulse) {
            const B high = phase >= width;
            V pulse;
            V minusOne;
            Fill(minusOne, -1.0f);
            Select(pulse, high, one, minusOne);
            V sinceRise;
            Select(sinceRise, high, phase - width, phase + (1.0f - width));
            pulse += StepAt(1.0f - phase, increment, inverse) - StepAt(1.0f - sinceRise, increment, inverse);
            pulse += StepAt(sinceRise, increment, inverse) - StepAt(phase, increment, inverse);
            pulse += 2.0f * width - 1.0f; // low for `width` of a cycle, high for the rest: a mean of 0 at every width
            value += 4.0f * pulse;
        }
        if constexpr (!kSaw && !kPulse) {
            const B falling = phase >= half;
            V triangle;
            Select(triangle, falling, 2.0f * (1.0f - phase) - 0.5f, 2.0f * phase - 0.5f);
            V sinceTop;
            Select(sinceTop, falling, phase - 0.5f, phase + 0.5f);
            V ramps = zero;
            // Without resets there are no value jumps; the zero keeps the closing expression the
            // same as in the sync form.
            const V jumps = zero;
            ramps += RampAt(1.0f - sinceTop, increment, inverse) - RampAt(1.0f - phase, increment, inverse);
            ramps += RampAt(sinceTop, increment, inverse) - RampAt(phase, increment, inverse);
            value = 8.0f * (triangle - (ramps * increment + 0.5f * jumps));
        }
        return value;
    }
    // Osc 2 with sync: OscPair::Osc2Value's upcoming and past parts in their plain or sync form
    // per lane. Updates `pending` where a reset comes within two steps.
    template <bool kSaw, bool kPulse>
    ZEPH_OSC_LANE V Osc2Sync(V phase, V increment, V inverse, V width, V ahead, V since, V lastJump,
                             V& pending) const
    {
        // A stopped osc 1 passes kNeverSteps for both times, so neither mask is set for its lane.
        // A lane can be in both masks at once when osc 1's period is only a few steps.
        const B up = ahead < two; // an upcoming reset by osc 1
        V advance = zero;
        // zero != zero is false in every lane: an all-clear mask.
        B wrapsFirst = up & (zero != zero);
        if (AnyLane(up)) {
            Select(advance, up, ahead * increment, zero);
            // Osc 2 may finish its own cycle before the reset arrives. With phase 0.9, increment
            // 0.08 and ahead 1.5, advance is 0.12, more than the 0.1 left, so the predicted phase
            // is 0.02; from phase 0.5 it would be 0.62.
            wrapsFirst = up & (advance > 1.0f - phase);
            V predicted;
            Select(predicted, wrapsFirst, advance - (1.0f - phase), phase + advance);
            // Other lanes keep their earlier prediction, which RenderGroup copies to lastJump when
            // the reset happens.
            Select(pending, up, predicted, pending);
        }
        const B past = since < two; // a reset within the last two steps
        const V j = lastJump + phase;
        const bool anyUp = AnyLane(up);
        const bool anyPast = AnyLane(past);
        // The unconditional residuals at the reset, only where some lane uses them.
        const V stepAhead = anyUp ? Step(ahead) : zero;
        // One lane in range makes every lane evaluate the polynomial, and at 1e30 steps it can
        // overflow to infinity or NaN. Sums built from these values must pass a Select on `up` or
        // `past` before they reach the output.
        const V stepSince = anyPast ? Step(since) : zero;

        V value = zero;
        if constexpr (kSaw) {
            V saw = 2.0f * phase - 1.0f;
            V upcoming = saw;
            if (anyUp) {
                AddWhere(upcoming, wrapsFirst, StepAt(1.0f - phase, increment, inverse));
                // The reset drops the saw from 2 * pending - 1 to -1, a fraction `pending` of a
                // full wrap, hence the scaled residual. Osc 2's next wrap then lies one cycle
                // after the reset, at advance + 1.
                upcoming += StepAt(advance + 1.0f, increment, inverse) + pending * stepAhead;
            }
            V plain = saw + StepAt(1.0f - phase, increment, inverse);
            Select(saw, up, upcoming, plain);
            V pastPart = saw;
            if (anyPast)
                pastPart = saw - (StepAt(j, increment, inverse) + lastJump * stepSince);
            // The past part builds on the result of the upcoming part, so the select on `up` must
            // come first. The sum in brackets above is subtracted as a whole, as in the scalar
            // code.
            Select(saw, past, pastPart, saw - StepAt(phase, increment, inverse));
            value = 5.0f * saw;
        }
        if constexpr (kPulse) {
            const B high = phase >= width;
            V pulse;
            V minusOne;
            Fill(minusOne, -1.0f);
            Select(pulse, high, one, minusOne);
            V sinceRise;
            Select(sinceRise, high, phase - width, phase + (1.0f - width));
            V upcoming = pulse;
            if (anyUp) {
                AddWhere(upcoming, wrapsFirst, StepAt(1.0f - phase, increment, inverse));
                // The next natural rise counts only if osc 2 reaches it before the reset; the rise
                // after the restart is `width` beyond the reset and is handled on its own below.
                SubtractWhere(upcoming, up & (1.0f - sinceRise < advance), StepAt(1.0f - sinceRise, increment, inverse));
                upcoming -= StepAt(width + advance, increment, inverse);
                // A reset makes an edge only if the pulse is high when it arrives: with width 0.5,
                // pending 0.7 falls to low, while pending 0.3 is low already and stays so.
                AddWhere(upcoming, up & (width < pending), stepAhead);
            }
            const V plain =
                pulse + (StepAt(1.0f - phase, increment, inverse) - StepAt(1.0f - sinceRise, increment, inverse));
            Select(pulse, up, upcoming, plain);
            V pastPart = pulse;
            if (anyPast) {
                V sinceVirtualRise;
                // Distance back to the rise osc 2 made before its reset. With width 0.3 and phase
                // 0.04, lastJump 0.5 gives j = 0.54 and 0.24; lastJump 0.2 had not reached the
                // rise in that cycle, so j = 0.24 gives 0.94.
                Select(sinceVirtualRise, width <= lastJump, j - width, j + (1.0f - width));
                pastPart += StepAt(sinceVirtualRise, increment, inverse) - StepAt(j, increment, inverse);
                // Counts the rise since the restart, and only once it has taken place: with width
                // 0.3, phase 0.35 gives sinceRise 0.05 and counts, whereas phase 0.04 gives 0.74,
                // above 0.7, a rise that the restart cut off.
                AddWhere(pastPart, past & (sinceRise <= 1.0f - width), StepAt(sinceRise, increment, inverse));
                SubtractWhere(pastPart, past & (width < lastJump), stepSince);
            }
            const V plainPast =
                pulse + (StepAt(sinceRise, increment, inverse) - StepAt(phase, increment, inverse));
            Select(pulse, past, pastPart, plainPast);
            pulse += 2.0f * width - 1.0f; // low for `width` of a cycle, high for the rest: a mean of 0 at every width
            value += 4.0f * pulse;
        }
        if constexpr (!kSaw && !kPulse) {
            const B falling = phase >= half;
            V triangle;
            Select(triangle, falling, 2.0f * (1.0f - phase) - 0.5f, 2.0f * phase - 0.5f);
            V sinceTop;
            Select(sinceTop, falling, phase - 0.5f, phase + 0.5f);
            V ramps = zero;
            V jumps = zero;
            V upRamps = ramps;
            V upJumps = jumps;
            if (anyUp) {
                // Corners before the reset count only if osc 2 gets to them in time; after the
                // restart the next top is half a cycle on and the next bottom a whole cycle on.
                SubtractWhere(upRamps, wrapsFirst, RampAt(1.0f - phase, increment, inverse));
                upRamps -= RampAt(advance + 1.0f, increment, inverse);
                AddWhere(upRamps, up & (1.0f - sinceTop < advance), RampAt(1.0f - sinceTop, increment, inverse));
                upRamps += RampAt(advance + 0.5f, increment, inverse);
                const B above = pending > half;
                V jump;
                // The value change at the reset, down to -0.5. For pending 0.7 the triangle stands
                // at 0.1 and for 0.3 also at 0.1; both formulas give -0.6.
                Select(jump, above, 2.0f * pending - 2.0f, -2.0f * pending);
                // Past the top the triangle is falling, so the restart also turns its slope
                // upward. From the rising half the slope stays the same and no ramp is due.
                SubtractWhere(upRamps, up & above, Ramp(ahead));
                upJumps += jump * stepAhead;
            }
            const V plainRamps =
                ramps + (RampAt(1.0f - sinceTop, increment, inverse) - RampAt(1.0f - phase, increment, inverse));
            Select(ramps, up, upRamps, plainRamps);
            Select(jumps, up, upJumps, jumps);
            V pastRamps = ramps;
            V pastJumps = jumps;
            if (anyPast) {
                V virtualWrap = j;
                const B atStart = past & (phase <= zero);
                // A lane exactly at phase 0 takes the corner there from RampAt(phase) and moves
                // the older wrap one cycle back: lastJump 0.4 gives 1.4.
                AddWhere(virtualWrap, atStart, one);
                SubtractWhere(pastRamps, atStart, RampAt(phase, increment, inverse));
                pastRamps -= RampAt(virtualWrap, increment, inverse);
                V corner;
                // Distance back to the last top before the reset. With phase 0.02, lastJump 0.7
                // gives 0.72 - 0.5 = 0.22, and lastJump 0.3 gives 0.32 + 0.5 = 0.82, a top in the
                // cycle before.
                Select(corner, lastJump >= half, virtualWrap - 0.5f, virtualWrap + 0.5f);
                pastRamps += RampAt(corner, increment, inverse);
                AddWhere(pastRamps, past & (sinceTop <= half), RampAt(sinceTop, increment, inverse));
                const B above = lastJump > half;
                V jump;
                // Opposite in sign to the jump before the reset, so that both sides meet halfway.
                // With lastJump 0.7 the jump is 0.6: right after the reset -0.5 - 0.5 * 0.6 * -1
                // gives -0.2, the middle between 0.1 and -0.5.
                Select(jump, above, 2.0f - 2.0f * lastJump, 2.0f * lastJump);
                SubtractWhere(pastRamps, past & above, Ramp(since));
                pastJumps += jump * stepSince;
            }
            const V plainPast = ramps + (RampAt(sinceTop, increment, inverse) - RampAt(phase, increment, inverse));
            Select(ramps, past, pastRamps, plainPast);
            Select(jumps, past, pastJumps, jumps);
            value = 8.0f * (triangle - (ramps * increment + 0.5f * jumps));
        }
        return value;
    }
};


// Up to kWidth<V> pairs, lane l = sources[l]; spare lanes repeat lane 0 and are not stored.
// kContiguous: every lane is used and lane l's columns follow lane 0's by l.
template <class V, unsigned kSwitches, bool kContiguous>
ZEPH_OSC_LANE void RenderGroup(const LaneSource* sources, std::uint32_t used, std::uint32_t frames,
                               std::uint32_t factor, std::uint32_t stride)
{
    using B = typename dsp::LaneVectors::BitsOf<V>::Signed;
    // Switches 21 = 1 + 4 + 16, for instance, play a saw on both oscillators with sync.
    constexpr bool kSaw1 = (kSwitches & 1) != 0;
    constexpr bool kPulse1 = (kSwitches & 2) != 0;
    constexpr bool kSaw2 = (kSwitches & 4) != 0;
    constexpr bool kPulse2 = (kSwitches & 8) != 0;
    constexpr bool kSync = (kSwitches & 16) != 0;
    Lanes<V> k;
    Fill(k.zero, 0.0f);
    Fill(k.one, 1.0f);
    Fill(k.two, 2.0f);
    Fill(k.half, 0.5f);
    V never;
    Fill(never, OscPair::kNeverSteps);
    // Spare lanes borrow lane 0's pair so that each vector element has a defined value. `used`
    // must be at least 1.
    const auto pairOf = [&](std::uint32_t l) -> const OscPair& { return *sources[l < used ? l : 0].pair; };
    const V base1 = Gather<V>([&](std::uint32_t l) { return pairOf(l).base1; });
    const V base2 = Gather<V>([&](std::uint32_t l) { return pairOf(l).base2; });
    const V maxIncrement = Gather<V>([&](std::uint32_t l) { return pairOf(l).maxIncrement; });
    const V xmodDepth = Gather<V>([&](std::uint32_t l) { return pairOf(l).xmodDepth; });
    V phase1 = Gather<V>([&](std::uint32_t l) { return pairOf(l).phase1; });
    V phase2 = Gather<V>([&](std::uint32_t l) { return pairOf(l).phase2; });
    V lastJump = Gather<V>([&](std::uint32_t l) { return pairOf(l).lastJump; });
    V pending = Gather<V>([&](std::uint32_t l) { return pairOf(l).pending; });
    bool anyXmod = false;
    // Only a shortcut past the exponential: a single lane with depth makes all lanes compute it,
    // and xmodOn then leaves the others' increments alone.
    for (std::uint32_t l = 0; l < kWidth<V>; ++l)
        anyXmod = anyXmod || pairOf(l).xmodDepth != 0.0f;
    const B xmodOn = xmodDepth != k.zero;
    // Per-frame values are gathered once when no lane's values move within the block.
    bool moving = false;
    // With a mask of 0, n & mask is 0 in every frame, so one gather serves the block. One lane
    // with a nonzero mask makes the whole group gather per frame.
    for (std::uint32_t l = 0; l < used; ++l)
        moving = moving || sources[l].modulationMask != 0 || sources[l].widthMask != 0;
    V m = k.zero;
    V width1 = k.zero;
    V width2 = k.zero;
    // Runs on across frames: with factor 4 and stride 8, run 1 of frame 2 is step 9 and goes to
    // element 72.
    std::uint32_t at = 0;
    for (std::uint32_t n = 0; n < frames; ++n) {
        if (moving || n == 0) {
            const auto sourceOf = [&](std::uint32_t l) -> const LaneSource& { return sources[l < used ? l : 0]; };
            m = Gather<V>([&](std::uint32_t l) { return sourceOf(l).modulation[n & sourceOf(l).modulationMask]; });
            width1 = Gather<V>([&](std::uint32_t l) { return sourceOf(l).width1[n & sourceOf(l).widthMask]; });
            width2 = Gather<V>([&](std::uint32_t l) { return sourceOf(l).width2[n & sourceOf(l).widthMask]; });
        }
        for (std::uint32_t run = 0; run < factor; ++run, at += stride) {
            // OscPair::Step: osc 1 cross-modulated by osc 2's phase before this step.
            V increment1 = m * base1;
            if (anyXmod)
                Select(increment1, xmodOn, increment1 * k.Exp2((phase2 - 0.5f) * xmodDepth), increment1);
            // The operand order matters for NaN: it compares false and becomes maxIncrement, as in
            // the scalar ternary.
            Select(increment1, increment1 < maxIncrement, increment1, maxIncrement);
            V increment2 = m * base2;
            Select(increment2, increment2 < maxIncrement, increment2, maxIncrement);
            V inverse1, inverse2;
            // Replaces the infinity of 1 / 0 by 0. The reciprocals are worked out afresh each
            // step, and the ones cached in OscPair are neither read nor written, so they still
            // match their seen increments.
            Select(inverse1, increment1 > k.zero, k.one / increment1, k.zero);
            Select(inverse2, increment2 > k.zero, k.one / increment2, k.zero);
            phase1 += increment1;
            // Must be taken before Wrap, which brings the phase below 1 and would leave the mask
            // clear.
            const B wrapped = phase1 >= k.one;
            k.Wrap(phase1);
            V value2;
            if constexpr (kSync) {
                // Steps since osc 1 wrapped and until it wraps again; osc 2 restarts at the wrap.
                const B moving = increment1 > k.zero;
                V since, ahead;
                // After a wrap to phase 0.02 with increment 0.08, the wrap was 0.25 steps ago and
                // the next is 12.25 steps away.
                Select(since, moving, phase1 * inverse1, never);
                Select(ahead, moving, (1.0f - phase1) * inverse1, never);
                V free = phase2 + increment2;
                k.Wrap(free);
                // A reset lane has advanced only since the wrap: 0.25 steps at increment 0.04 put
                // osc 2 at 0.01. The other lanes take the free-running phase.
                Select(phase2, wrapped, since * increment2, free);
                // Must precede Osc2Sync, which may overwrite `pending` with a prediction for the
                // next reset in this same step.
                Select(lastJump, wrapped, pending, lastJump);
                value2 = k.template Osc2Sync<kSaw2, kPulse2>(phase2, increment2, inverse2, width2, ahead, since,
                                                             lastJump, pending);
            } else {
                phase2 += increment2;
                k.Wrap(phase2);
                value2 = k.template Osc2<kSaw2, kPulse2>(phase2, increment2, inverse2, width2);
            }
            const V value1 = k.template Osc1<kSaw1, kPulse1>(phase1, increment1, inverse1, width1);
            if constexpr (kContiguous) {
                // One unaligned store covers all lanes, which is why the columns have to be
                // adjacent floats.
                std::memcpy(sources[0].steps1 + at, &value1, sizeof(V));
                std::memcpy(sources[0].steps2 + at, &value2, sizeof(V));
            } else {
                for (std::uint32_t l = 0; l < used; ++l) {
                    sources[l].steps1[at] = value1[l];
                    sources[l].steps2[at] = value2[l];
                }
            }
        }
    }
    // Covers used lanes only, since spare ones have no source of their own. Each source needs its
    // own pair, otherwise the last lane's state would win.
    for (std::uint32_t l = 0; l < used; ++l) {
        sources[l].pair->phase1 = phase1[l];
        sources[l].pair->phase2 = phase2[l];
        sources[l].pair->lastJump = lastJump[l];
        sources[l].pair->pending = pending[l];
    }
}

template <class V, unsigned kSwitches>
ZEPH_OSC_LANE void RenderAll(const LaneSource* sources, std::uint32_t count, std::uint32_t frames,
                             std::uint32_t factor, std::uint32_t stride)
{
    for (std::uint32_t first = 0; first < count; first += kWidth<V>) {
        // Eleven sources in eight lanes make a group of 8 and one of 3 with five spare lanes.
        const std::uint32_t used = count - first < kWidth<V> ? count - first : kWidth<V>;
        // A partial group never qualifies, because the whole-vector store would also write the
        // spare lanes' values.
        bool contiguous = used == kWidth<V>;
        for (std::uint32_t l = 1; l < used; ++l)
            contiguous = contiguous && sources[first + l].steps1 == sources[first].steps1 + l &&
                         sources[first + l].steps2 == sources[first].steps2 + l;
        if (contiguous)
            RenderGroup<V, kSwitches, true>(sources + first, used, frames, factor, stride);
        else
            RenderGroup<V, kSwitches, false>(sources + first, used, frames, factor, stride);
    }
}

template <class V>
ZEPH_OSC_LANE void RenderSwitches(const LaneSource* sources, std::uint32_t count, unsigned switches,
                                  std::uint32_t frames, std::uint32_t factor, std::uint32_t stride)
{
    // The switches must be compile-time constants for RenderGroup to drop unused shapes, so each
    // of the 32 values gets its own instance. A further switch bit would need more cases here and
    // a wider limit in LanesRender.
    switch (switches) {
#define ZEPH_OSC_CASE(n)                                                                                             \
    case n:                                                                                                          \
        RenderAll<V, n>(sources, count, frames, factor, stride);                                                     \
        break;
        ZEPH_OSC_CASE(0)
        ZEPH_OSC_CASE(1)
        ZEPH_OSC_CASE(2)
        ZEPH_OSC_CASE(3)
        ZEPH_OSC_CASE(4)
        ZEPH_OSC_CASE(5)
        ZEPH_OSC_CASE(6)
        ZEPH_OSC_CASE(7)
        ZEPH_OSC_CASE(8)
        ZEPH_OSC_CASE(9)
        ZEPH_OSC_CASE(10)
        ZEPH_OSC_CASE(11)
        ZEPH_OSC_CASE(12)
        ZEPH_OSC_CASE(13)
        ZEPH_OSC_CASE(14)
        ZEPH_OSC_CASE(15)
        ZEPH_OSC_CASE(16)
        ZEPH_OSC_CASE(17)
        ZEPH_OSC_CASE(18)
        ZEPH_OSC_CASE(19)
        ZEPH_OSC_CASE(20)
        ZEPH_OSC_CASE(21)
        ZEPH_OSC_CASE(22)
        ZEPH_OSC_CASE(23)
        ZEPH_OSC_CASE(24)
        ZEPH_OSC_CASE(25)
        ZEPH_OSC_CASE(26)
        ZEPH_OSC_CASE(27)
        ZEPH_OSC_CASE(28)
        ZEPH_OSC_CASE(29)
        ZEPH_OSC_CASE(30)
        ZEPH_OSC_CASE(31)
#undef ZEPH_OSC_CASE
    default:
        break;
    }
}

// Four-lane kernel for the build's base instruction set, also used where AVX does not exist.
void RenderSse2(const LaneSource* sources, std::uint32_t count, unsigned switches, std::uint32_t frames,
                std::uint32_t factor, std::uint32_t stride)
{
    RenderSwitches<Vec4>(sources, count, switches, frames, factor, stride);
}

#if defined(__x86_64__) || defined(__i386__)
// Only to be called once dsp::UseAvx has returned true, since the processor may otherwise lack
// these instructions. The kernel is inlined here and so is compiled for AVX.
[[gnu::target("avx")]] void RenderAvx(const LaneSource* sources, std::uint32_t count, unsigned switches,
                                      std::uint32_t frames, std::uint32_t factor, std::uint32_t stride)
{
    RenderSwitches<Vec8>(sources, count, switches, frames, factor, stride);
}
#endif

} // namespace

void RenderLanes(const LaneSource* sources, std::uint32_t count, unsigned switches, std::uint32_t frames,
                 std::uint32_t factor, std::uint32_t stride)
{
    // Returns with the outputs and the pairs untouched when there is nothing to render or a switch
    // bit above 16 is set.
    if (count == 0 || !LanesRender(switches))
        return;
#if defined(__x86_64__) || defined(__i386__)
    // Up to four sources fit in one four-lane group, so wider vectors would only add spare lanes;
    // with five, one eight-lane group replaces two groups of four.
    if (dsp::UseAvx() && count > 4) {
        RenderAvx(sources, count, switches, frames, factor, stride);
        return;
    }
#endif
    RenderSse2(sources, count, switches, frames, factor, stride);
}

} // namespace Kestova::Processor
