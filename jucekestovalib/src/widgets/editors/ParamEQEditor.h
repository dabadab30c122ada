#pragma once

// The five-band parametric EQ view ("param-eq"): the response of a low shelf, three peaks and a
// high shelf (the band model of EQ::Model) drawn over a logarithmic axis from 12 Hz to 20 kHz,
// with a frequency grid and its labels, a gain grid, a translucent area between the curve and the
// middle line, and one draggable point per band that is on. A drag moves a band's frequency (x)
// and gain (y), a right-button drag a peak's Q (up raises it), a double-click puts the gain back
// at 0 dB. The values live in 18 normalised parameters (band 0: frequency, gain, on; bands 1..3:
// frequency, gain, Q, on; band 4: frequency, gain, on), and an optional 19th, a discrete one of
// five values, holds the selected band (its point drawn circled). Message thread only.

#include "basictools/xml/XmlTools.h"
#include "jucekestovalib/src/DeclarativeUI/IViewControlled.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"
#include "jucekestovalib/src/widgets/editors/DraggablePoint.h"
#include "jucekestovalib/src/widgets/editors/ParamEQModel.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib {

namespace DeclarativeUI {
struct BuilderContext;
}

class ParamEQ : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled, public DraggablePoint::Owner
{
public:
    struct Attributes
    {
        juce::Colour colour{0x00000000u};
        int pointSize = 10;
        int dbLines = 2;
        int freqLines = 1;
        bool drawGrid = true;
        bool drawGlow = false;
        std::string pinImage;
        bool invertedQ = false;
    };
    static constexpr std::size_t kParameterCount = 18;

    // Reads the element's attributes, then its predefined style's. A pin image the image manager
    // does not know is refused with CException.
    static Attributes GetParamEQAttribute(XmlNode* node, DeclarativeUI::BuilderContext& context);
    // Fewer than 18 parameters are refused with CException.
    static std::unique_ptr<ParamEQ> Create(XmlNode* node, const std::string& name,
                                           DeclarativeUI::BuilderContext& context);
    // "freq-lines" below 1 throws std::runtime_error.
    ParamEQ(const std::string& name, const Attributes& attributes,
            DeclarativeUI::IParameterControllerGenerator* generator, const std::vector<std::uint32_t>& ids);
    ~ParamEQ() override;

    void UpdateAfterChildrenLoading() override;
    void PaintContent(juce::Graphics& g) override;
    void UpdateLayout() override;
    virtual void SelectBand(int band);
    void UpdateViewFromModel(std::int32_t paramId) override;

    void PointDragged(DraggablePoint& point, int index, juce::Point<int> position, const juce::MouseEvent& e) override;
    void PointPressed(DraggablePoint& point, int index, juce::Point<int> position, const juce::MouseEvent& e) override;
    void PointDoubleClicked(DraggablePoint& point, int index, const juce::MouseEvent& e) override;

    // The parameter list's index of a band's roles (-1 for a shelf's Q).
    static int FrequencyIndex(int band);
    static int GainIndex(int band) { return FrequencyIndex(band) + 1; }
    static int QIndex(int band);
    static int OnIndex(int band);
    // A band point's y for a normalised gain (1 at the top margin, 0 at the bottom), and back.
    static int GainToY(float gain, int height);
    static float YToGain(int y, int height);

    const EQ::Model& GetModel() const { return mModel; }
    DraggablePoint& GetPoint(int band) { return *mPoints[static_cast<std::size_t>(band)]; }
    int GetSelectedBand() const { return mSelected; }
    bool HasSelectionParameter() const { return mSelectionId != kNone; }
    int GetScaledPointSize();
    const Attributes& GetEqAttributes() const { return mAttributes; }
    // The curve's columns as the last rebuild made them (x, y in pixels), and the two paths.
    const std::vector<juce::Point<float>>& GetCurvePoints() const { return mCurvePoints; }
    const juce::Path& GetCurvePath() const { return mCurve; }
    const juce::Path& GetFillPath() const { return mFill; }
    // The gain grid's rows, 0 dB first (none for a "dB-lines" of 0 or less).
    std::vector<int> GainLineRows() const;
    struct FrequencyLabel
    {
        float x = 0.0f;
        bool line = false; // a dashed grid line at x
        juce::Rectangle<int> box;
        std::string text;
    };
    std::vector<FrequencyLabel> FrequencyLabels(const juce::Font& font) const;

private:
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

    DeclarativeUI::IParameterController& Controller(int index) const;
    void Write(int index, float value);
    void UpdateBandPoint(int band);
    void UpdateCurve();
    float Ratio() const;

    Attributes mAttributes;
    EQ::Model mModel;
    juce::Colour mGridColour;
    int mReferenceHeight = 0;
    std::array<std::unique_ptr<DraggablePoint>, EQ::kBands> mPoints;
    std::uint32_t mSelectionId = kNone;
    int mSelected = 0;
    float mQAtPress = 0.0f;
    std::vector<juce::Point<float>> mCurvePoints;
    juce::Path mCurve;
    juce::Path mFill;
};

} // namespace Kestova::JuceKestovaLib
