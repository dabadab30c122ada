#pragma once

// The envelope mixer ("envelopemixer"): five points in the square of two normalised parameters
// (X, Y), drawn turned by 45 degrees as a diamond and joined by four segments. A drag writes X
// and Y of the held point and, with "compute-coeff", its four bilinear corner weights into four
// more parameters. Slots "segment-N-hl" / "segment-N-no-hl" highlight a segment. Message thread
// only.

#include "jucekestovalib/src/DeclarativeUI/IViewControlled.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"

#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Kestova::JuceKestovaLib {

class EnvelopeMixer : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    static constexpr int kPoints = 5;
    static constexpr int kSegments = 4;
    static constexpr float kViewMin = -0.08f;
    static constexpr float kViewSpan = 1.16f;

    struct Attributes
    {
        std::vector<std::string> mImageFiles;
        int mPrecision = 0;
        int mPrecisionFine = 0;
        bool mComputeCoefficients = false;
        juce::Colour mLineColour{0x00000000u};
        juce::Colour mHighlightLineColour{0x00000000u};
    };

    // The weights of the corners (0,0), (1,0), (1,1), (0,1) at (x, y); they add up to 1.
    static std::array<float, 4> CornerWeights(float x, float y);

    static Attributes ReadAttributes(const XmlNode* node, const DeclarativeUI::BuilderContext& context);
    static std::unique_ptr<EnvelopeMixer> Create(XmlNode* node, const std::string& name,
                                                 DeclarativeUI::BuilderContext& context);

    EnvelopeMixer(const std::string& name, const Attributes& attributes,
                  DeclarativeUI::IParameterControllerGenerator* generator, const std::vector<std::uint32_t>& paramIds);
    ~EnvelopeMixer() override;

    juce::Point<int> ModelToPixel(float x, float y) const;
    juce::Point<float> PixelToModel(float mouseX, float mouseY) const;
    // Point n (1 to 5) as the parameters say.
    std::pair<float, float> GetPoint(int n) const { return mPointXY[static_cast<std::size_t>(n - 1)]; }
    int GetSelectedPoint() const { return mSelectedPoint; }
    bool IsSegmentHighlighted(int segment) const { return mSegmentHighlighted[static_cast<std::size_t>(segment - 1)]; }
    // The segment drawn in the highlight colour: the first highlighted one, or 0.
    int DrawnHighlightedSegment() const;
    // The image role a point draws now ("img-path" followed by its file's position).
    std::string ImageRoleOf(int n) const;

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void UpdateAfterChildrenLoading() override;
    void PaintContent(juce::Graphics& g) override;
    void UpdateViewFromModel(std::int32_t paramId) override;

private:
    bool SelectPointAt(float x, float y);
    void UpdatePoint(int n);
    void WritePoint(int n, float x, float y);
    float ValueOfSlot(std::size_t slot);
    void SetSlot(std::size_t slot, float value);
    bool EnabledWithParents() const;

    std::vector<std::string> mImageFiles;
    std::vector<std::uint32_t> mParamIds;
    std::array<std::pair<float, float>, kPoints> mPointXY{};
    int mPrecision;
    int mPrecisionNormal;
    int mPrecisionFine;
    float mPressX = 0.0f;
    float mPressY = 0.0f;
    bool mPressed = false;
    float mStartX = 0.0f;
    float mStartY = 0.0f;
    int mSelectedPoint = -1;
    std::array<bool, kSegments> mSegmentHighlighted{};
    juce::Colour mLineColour;
    juce::Colour mHighlightLineColour;
    float mImageWidthRatio = 0.0f;
    float mImageHeightRatio = 0.0f;
    bool mComputeCoefficients;
};

} // namespace Kestova::JuceKestovaLib
