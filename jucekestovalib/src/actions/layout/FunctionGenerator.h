#pragma once

// Moves one parameter with a periodic curve from the editor side (square, ramp, exponential,
// sine, cosine, the unbiased sine and cosine, random) between two bounds, one value per timer
// tick; a second bound parameter sets the period between the tick time and "max-time". Runs from
// the build to the editor's end. GUI XML element "function-generator". Message thread only.

#include "jucekestovalib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucekestovalib/src/DeclarativeUI/Signals.h"
#include "jucekestovalib/src/actions/ActionSupport.h"

#include <juce_events/juce_events.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib::Actions {

struct FunctionGeneratorAttribute
{
    std::int32_t mFunctionTime = 0;
    std::int32_t mIncrementTime = 0;
    std::int32_t mMaxTime = 10000;
    std::int32_t mFunctionType = 0;
    bool mReverse = false;
    float mMinValue = 0.0f;
    float mMaxValue = 1.0f;
};

class FunctionGenerator : public ActionBinding,
                          public DeclarativeUI::ISmartComponentListener,
                          public DeclarativeUI::Slots,
                          public juce::Timer
{
public:
    enum Type : std::int32_t
    {
        kSquare = 0,
        kLinear = 1,
        kExponential = 2,
        kSine = 3,
        kCosine = 4,
        kPureSine = 5,
        kPureCosine = 6,
        kRandom = 7,
    };

    // `start`: run the timer (tests tick by hand).
    FunctionGenerator(const std::string& name, const FunctionGeneratorAttribute& attribute,
                      DeclarativeUI::IParameterControllerGenerator* generator, const std::vector<std::uint32_t>& ids,
                      bool start = true);
    ~FunctionGenerator() override;

    static std::unique_ptr<FunctionGenerator> Create(XmlNode* node, const std::string& name, BuilderContext& context);
    static FunctionGeneratorAttribute GetFunctionGeneratorAttribute(const XmlNode* node);
    // -1 for a text that names no curve.
    static std::int32_t GetFunctionType(const std::string& text);

    void onSmartComponentClicked(DeclarativeUI::SmartComponent*, const juce::MouseEvent&) override {}
    void UpdateViewFromModel(std::int32_t) override {}
    void timerCallback() override;

    float ComputeValue(std::int32_t t);
    float GetValue() const { return mValue; }
    std::int32_t GetSteps() const { return mSteps; }
    std::int32_t GetFunctionTime() const { return mFunctionTime; }
    std::int32_t GetCurrentType() const { return mType; }

private:
    void ReadSpeed();

    std::int32_t mIncrementTime;
    std::int32_t mFunctionTime;
    std::int32_t mMaxTime;
    bool mReverse;
    float mMin;
    float mMax;
    std::int32_t mSteps = 0;
    std::int32_t mType;
    std::int32_t mDeclaredType;
    float mValue = 0.0f;
    std::int32_t mTick = 0;
};

} // namespace Kestova::JuceKestovaLib::Actions
