/*
 * Drives a parameter with a repeating curve: the XML attributes are checked and turned into a
 * FunctionGeneratorAttribute, the constructor derives the number of steps per period from it, and
 * the timer then writes one value per tick to the first bound parameter. When two parameters are
 * bound, the second is read again on each tick and changes the period while the curve runs. mTick
 * and mSteps hold the place in the period, and mValue holds the last value, which the square curve
 * also needs as its state.
 */
#include "jucekestovalib/src/actions/layout/FunctionGenerator.h"

#include "basictools/Exception.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Kestova::JuceKestovaLib::Actions {

using namespace DeclarativeUI;

namespace {

constexpr float kTwoPi = 6.2831855f;

// atoi gives 0 for text that does not start with a number; the checks in
// GetFunctionGeneratorAttribute then reject such an increment time.
std::int32_t RequiredTime(const XmlNode* node, const char* name)
{
    return std::atoi(RequiredRawAttribute(node, name).c_str());
}

} // namespace

std::int32_t FunctionGenerator::GetFunctionType(const std::string& text)
{
    static const char* const names[] = {"square", "linear", "exponential", "sine", "cosine", "pure-sine", "pure-cosine",
                                        "random"};
    // The index found is the Type value, so the names must stay in the order of that enum and the
    // bound must match their count.
    for (std::int32_t i = 0; i < 8; ++i)
        if (text == names[i])
            return i;
    return -1;
}

FunctionGeneratorAttribute FunctionGenerator::GetFunctionGeneratorAttribute(const XmlNode* node)
{
    FunctionGeneratorAttribute a;
    a.mIncrementTime = RequiredTime(node, "increment-time");
    a.mFunctionTime = RequiredTime(node, "function-time");
    // The half is an integer division: with a function time of 101 it is 50, so an increment of 49
    // passes and 50 is refused. A period that passes has at least 2 steps.
    if (!(a.mIncrementTime < a.mFunctionTime / 2))
        KESTOVA_THROW("Invalid increment time for this action");
    const std::string type = RequiredRawAttribute(node, "function-type");
    a.mFunctionType = GetFunctionType(type);
    if (a.mFunctionType < 0)
        KESTOVA_THROW("Invalid function type : " + type);
    if (const std::optional<std::string> reverse = RawAttribute(node, "reverse"))
        a.mReverse = *reverse == "1";
    if (const std::optional<std::string> maxTime = RawAttribute(node, "max-time"))
        a.mMaxTime = std::atoi(maxTime->c_str());
    // "max-val" is looked at when "min-val" is present, and is then mandatory; without "min-val"
    // the defaults 0 and 1 stand.
    if (const std::optional<std::string> low = RawAttribute(node, "min-val")) {
        a.mMinValue = std::strtof(low->c_str(), nullptr);
        a.mMaxValue = std::strtof(RequiredRawAttribute(node, "max-val").c_str(), nullptr);
        if (a.mMaxValue < a.mMinValue)
            KESTOVA_THROW("Invalid range : min is higher than max");
    }
    // Cuts the range to the 0..1 scale, so -0.5 to 1.5 becomes 0 to 1.
    a.mMinValue = std::max(a.mMinValue, 0.0f);
    a.mMaxValue = std::min(a.mMaxValue, 1.0f);
    // A period no longer than one tick still needs one tick: the speed formula divides by it.
    if (a.mIncrementTime < 1)
        KESTOVA_THROW("Invalid increment time for this action");
    return a;
}

std::unique_ptr<FunctionGenerator> FunctionGenerator::Create(XmlNode* node, const std::string& name,
                                                             BuilderContext& context)
{
    const std::vector<std::uint32_t> ids = ParameterList(node, name, context);
    const FunctionGeneratorAttribute attribute = GetFunctionGeneratorAttribute(node);
    return std::make_unique<FunctionGenerator>(name, attribute, context.mGenerator, ids);
}

FunctionGenerator::FunctionGenerator(const std::string& name, const FunctionGeneratorAttribute& a,
                                     IParameterControllerGenerator* generator, const std::vector<std::uint32_t>& ids,
                                     bool start)
    : ActionBinding(generator, ids)
    , ISmartComponentListener(name)
    , mIncrementTime(a.mIncrementTime)
    , mFunctionTime(a.mFunctionTime)
    , mMaxTime(a.mMaxTime)
    , mReverse(a.mReverse)
    , mMin(a.mMinValue)
    , mMax(a.mMaxValue)
    , mType(a.mFunctionType)
    , mDeclaredType(a.mFunctionType)
{
    if (ids.size() > 2)
        KESTOVA_THROW("Too many parameters attached to this function, only 2 parameters can be used");
    // Must come before mSteps is computed, because the speed parameter replaces the period given
    // in the XML.
    if (ids.size() == 2)
        ReadSpeed();
    mValue = mReverse ? mMax : mMin;
    // Integer division by the tick time: the attribute must carry an mIncrementTime of at least 1,
    // which GetFunctionGeneratorAttribute enforces but this constructor does not check.
    mSteps = mFunctionTime / mIncrementTime;
    if (start)
        startTimer(mIncrementTime);
}

FunctionGenerator::~FunctionGenerator() { stopTimer(); }

// Maps the speed parameter linearly and inverted: 0 gives mMaxTime, 1 gives a single tick. With a
// maximum of 10000, an increment of 50 and a speed of 0.5, the period is 9950 * 0.5 + 50 = 5025
// ms. Without a controller the period stays as it was.
void FunctionGenerator::ReadSpeed()
{
    IParameterController* speed = EntryController(1);
    if (speed == nullptr)
        return;
    const float s = speed->GetValue();
    mFunctionTime = static_cast<std::int32_t>(static_cast<float>(mMaxTime - mIncrementTime) * (1.0f - s) +
                                              static_cast<float>(mIncrementTime));
}

float FunctionGenerator::ComputeValue(std::int32_t t)
{
    // A period shorter than a tick gives 0 steps; the floor of 1 avoids dividing by zero.
    const float n = static_cast<float>(std::max(mSteps, 1));
    const float x = static_cast<float>(t) / n;
    switch (mType) {
    case kSquare:
        // Ignores t and flips away from the current mValue, so calling this twice gives two
        // different results.
        return mValue != mMin ? mMin : mMax;
    case kLinear: {
        const float f = x * (mMax - mMin);
        return mReverse ? mMax - f : mMin + f;
    }
    case kExponential: {
        // exp(-5) is about 0.007, so the curve stops just short of its end: a rise from 0 to 1
        // reaches about 0.993 at x = 1.
        const float e = std::exp(-5.0f * x);
        const float v = mReverse ? mMin + e * (mMax - mMin) : mMin + (1.0f - e) * (mMax - mMin);
        return std::clamp(v, mMin, mMax);
    }
    case kSine:
        // Centred between the bounds: for 0.2 to 0.8, x = 0.25 gives (0.6 + 1.0) * 0.5 = 0.8.
        return (std::sin(kTwoPi * x) * (mMax - mMin) + (mMax + mMin)) * 0.5f;
    case kCosine:
        return (std::cos(kTwoPi * x) * (mMax - mMin) + (mMax + mMin)) * 0.5f;
    case kPureSine:
        // Swings around 0 and goes negative: with bounds 0 and 1, x = 0.75 gives -1.
        return std::sin(kTwoPi * x) * (mMax - mMin);
    case kPureCosine:
        return std::cos(kTwoPi * x) * (mMax - mMin);
    case kRandom:
        return mMin + (mMax - mMin) * juce::Random::getSystemRandom().nextFloat();
    default:
        return mValue;
    }
}

void FunctionGenerator::timerCallback()
{
    if (EntryCount() == 2) {
        ReadSpeed();
        mSteps = mFunctionTime / mIncrementTime;
        // With fewer than 2 steps there is no room for a curve, so it alternates between the
        // bounds; mDeclaredType brings the chosen curve back once the period grows.
        mType = mSteps >= 2 ? mDeclaredType : static_cast<std::int32_t>(kSquare);
    }
    // The restart tick stands in for step 0, and the increment below moves on to step 1. With 4
    // steps, a linear rise gives 0, 0.25, 0.5, 0.75, 1, then 0, 0.25 and so on. If the speed
    // parameter shortens the period below the current tick, the restart comes at once.
    if (mTick > mSteps) {
        mTick = 0;
        switch (mType) {
        case kSquare:
            mValue = mValue != mMin ? mMin : mMax;
            break;
        case kSine:
            mValue = (mMax - mMin) * 0.5f + mMin;
            break;
        case kCosine:
            mValue = mMax;
            break;
        default:
            mValue = mReverse ? mMax : mMin;
            break;
        }
    } else {
        mValue = ComputeValue(mTick);
    }
    ++mTick;
    // With no parameter bound the curve still advances, but nothing is written.
    if (IParameterController* target = EntryController(0))
        target->SetValue(mValue, true);
}

} // namespace Kestova::JuceKestovaLib::Actions
