#pragma once

// The small curve view ("curve-small-view"): a read-only drawing of a curve parameter, a data
// block of N floats in -1..+1 sampled evenly from left to right, optionally shown in fewer steps
// (quantization), with the trails of where the curve was read lately (remanence) and a
// highlight that fades behind a moving play position (tracking). Its parameters play roles by
// their titles: "Curve" (required), "Remanence", "Tracking", "Quantization", "Active". Message
// thread only.

#include "basictools/xml/XmlTools.h"
#include "jucekestovalib/src/DeclarativeUI/IViewControlled.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib {

namespace DeclarativeUI {
struct BuilderContext;
}

// What the colour reader gives the factory.
struct CurveSmallViewAttributes
{
    std::string mColourText; // as written; empty without "color"
    juce::Colour mColour{0xFFFFFFFFu};
};

class CurveSmallView : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    static constexpr const char* kColourAttribute = "color";
    static constexpr int kMaxTrackingAge = 100;

    // "color" on the element, then on the style its own "predefined-style" names (looked up as
    // written). Throws the style lookup's CException for an unknown style and the colour
    // reader's for a malformed colour (an empty one included).
    static CurveSmallViewAttributes GetCurveSmallViewAttribute(const XmlNode* node,
                                                               const DeclarativeUI::BuilderContext& context);
    static std::unique_ptr<CurveSmallView> Create(XmlNode* node, const std::string& name,
                                                  DeclarativeUI::BuilderContext& context);

    CurveSmallView(const std::string& name, const std::vector<std::uint32_t>& paramIds,
                   const std::vector<std::string>& titles, juce::Colour colour,
                   DeclarativeUI::IParameterControllerGenerator* generator);

    void UpdateAfterChildrenLoading() override;
    void PaintContent(juce::Graphics& g) override;
    void UpdateViewFromModel(std::int32_t paramId) override;

    bool IsCurveParamDataValid();
    void UpdateQuantization();
    void UpdateRemanence();
    void UpdateTracking();
    void UpdateTrackingGradient();

    // The sample index sample k is shown from.
    int DisplayIndex(int k) const;
    int GetSampleCount() const { return mSampleCount; }
    int GetQuantizationSteps() const { return mQuantizationSteps; }
    int GetRemanenceDepth() const { return mRemanenceDepth; }
    int GetTrackingAge(int k) const { return mTrackingAges[static_cast<std::size_t>(k)]; }
    int GetTrackingDirection() const { return mTrackingDirection; }
    int GetTrackingPosition() const { return mTrackingPosition; }
    const juce::Path& GetCurvePath() const { return mCurvePath; }
    const std::vector<juce::Path>& GetRemanenceTrails() const { return mRemanenceTrails; }
    const juce::Path& GetRemanenceDots() const { return mRemanenceDots; }
    const juce::ColourGradient& GetTrackingGradient() const { return mTrackingGradient; }
    juce::Colour GetColour() const { return mColour; }
    juce::Colour GetLightColour() const { return mLightColour; }

protected:
    DeclarativeUI::IParameterController* ControllerOf(std::uint32_t id);
    std::vector<float> CurveSamples();
    // The pixel row of a sample value.
    float RowOf(float value) const;
    static int AlphaOfAge(int age);

    // All bits set: no parameter plays the role (ids of internal parameters have the top bit).
    static constexpr std::uint32_t kUnbound = 0xFFFFFFFFu;
    std::uint32_t mCurveParamId = kUnbound;
    std::uint32_t mRemanenceParamId = kUnbound;
    std::uint32_t mQuantizationParamId = kUnbound;
    std::uint32_t mTrackingParamId = kUnbound;
    std::uint32_t mActiveParamId = kUnbound;
    juce::Colour mColour;
    juce::Colour mLightColour;
    int mSampleCount = 0;
    float mCentreIndex = 0.0f;
    int mQuantizationSteps = 0;
    juce::Path mCurvePath;
    int mRemanenceDepth = 0;
    std::vector<juce::Path> mRemanenceTrails;
    juce::Path mRemanenceDots;
    std::vector<int> mTrackingAges;
    int mTrackingDirection = 0;
    int mTrackingPosition = 0;
    juce::ColourGradient mTrackingGradient;
    bool mActive = true;
    int mReferenceHeight = 0;
};

} // namespace Kestova::JuceKestovaLib
