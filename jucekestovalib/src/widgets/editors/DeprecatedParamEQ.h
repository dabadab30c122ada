#pragma once

// "deprecated-param-eq": the older four-band EQ editor (a low shelf, two peaks and a high shelf)
// bound to fourteen normalised parameters. It draws a frequency/level grid with labels, the
// summed response of the bands that are on over a logarithmic axis (-40..+40 dB, computed at
// 44100 Hz for display only), a gradient fill and one numbered point per band that is on. A
// left drag on a point sets the band's frequency and gain; a right drag on a peak's point sets
// its quality (up raises it). Each drag is one edit gesture on the grabbed band's parameters.
// Message thread only.

#include "basictools/xml/XmlTools.h"
#include "jucekestovalib/src/DeclarativeUI/IViewControlled.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib {

namespace DeclarativeUI {
struct BuilderContext;
}

class DeprecatedParamEQ : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    struct ParamEQAttribute
    {
        juce::Colour colour{0x00000000u};
        int pointSize = 10;
        int minFreq = 12;
        int maxFreq = 20000;
        int dbLines = 2;
        int freqLines = 11;
        std::array<int, 8> bandRanges{-1, -1, -1, -1, -1, -1, -1, -1}; // min1..min4, max1..max4
        bool drawGrid = true;
        bool drawGlow = false;
        std::string pinImage;
    };
    static constexpr std::size_t kParameterCount = 14;
    static constexpr int kDbRange = 40;

    // The element's attributes, then its predefined style's. "min-freq" without "max-freq" (or
    // the reverse), a range that is not 1 <= min < max with max / min >= 2, and a pin image the
    // image manager does not know are refused with CException.
    static ParamEQAttribute GetParamEQAttribute(XmlNode* node, DeclarativeUI::BuilderContext& context);
    // A binding of fewer than 14 parameters is refused with CException.
    static std::unique_ptr<DeprecatedParamEQ> Create(XmlNode* node, const std::string& name,
                                                     DeclarativeUI::BuilderContext& context);
    DeprecatedParamEQ(const std::string& name, const ParamEQAttribute& attributes,
                      DeclarativeUI::IParameterControllerGenerator* generator, const std::vector<std::uint32_t>& ids);
    ~DeprecatedParamEQ() override;

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void UpdateAfterChildrenLoading() override;
    void PaintContent(juce::Graphics& g) override;
    void UpdateLayout() override;
    void UpdateViewFromModel(std::int32_t paramId) override;

    // Knob laws.
    static double GainDb(float g);
    static double Quality(float x);
    // Axis mappings of the current size (bands 1..4 as 0..3 here).
    int FreqToX(double hz) const;
    double NormalizedToFreq(float x) const;
    double BandFrequency(float x, int band) const;
    int BandFreqToX(float x, int band) const { return FreqToX(BandFrequency(x, band)); }
    double XToBandNormalized(double x, int band) const;
    float LevelToY(double level) const;
    double BandMagnitude(int band, double hz) const;
    double TotalMagnitude(double hz) const;
    // The plotted level at hz: the opposite of the summed magnitude's level.
    double Level(double hz) const { return -20.0 * std::log10(TotalMagnitude(hz)); }
    juce::Point<int> PointCentre(int band) const;
    int HitTestBand(int x, int y);

    int PlotHeight() const { return getHeight() - mBottom - mTop; }
    int Left() const { return mLeft; }
    int Top() const { return mTop; }
    int GetSelectedBand() const { return mSelectedBand; }
    bool IsOn(int band) const { return mOn[static_cast<std::size_t>(band)] != 0; }
    const std::vector<juce::Point<float>>& GetCurvePoints() const { return mCurvePoints; }
    // The level grid's rows and labels (outer ones labelled only), the frequency labels.
    struct GridLabel
    {
        juce::Rectangle<int> box;
        std::string text;
        bool line = false;
        bool zero = false; // the 0 dB line
        float at = 0.0f; // the line's x (frequency) or y (level)
    };
    std::vector<GridLabel> DbGrid() const;
    std::vector<GridLabel> FrequencyGrid() const;
    const ParamEQAttribute& GetEqAttributes() const { return mAttributes; }

private:
    static int FreqIndex(int band);
    static int GainIndex(int band) { return FreqIndex(band) + 1; }
    static int QIndex(int band);
    static int OnIndex(int band);
    DeclarativeUI::IParameterController& Controller(int index) const;
    void ReadBands();
    void DesignFilters();
    void BuildCurves();
    void SetBandValues(int band, float frequency, float second, bool qualityMode);
    std::vector<int> GrabbedParameters(int band) const;
    double Ratio() const;
    bool Enabled() const;
    float HeightRatio() const;

    ParamEQAttribute mAttributes;
    std::array<float, 4> mFreq{}, mGain{};
    std::array<float, 2> mQ{};
    std::array<int, 4> mOn{};
    std::array<std::array<double, 5>, 4> mCoeffs{};
    float mQAtGrab = 0.0f;
    juce::Colour mGridColour;
    juce::Path mCurvePath, mFillPath;
    std::vector<juce::Point<float>> mCurvePoints;
    int mSelectedBand = -1;
    bool mQualityMode = false;
    int mPressY = 0;
    int mLeft = 35, mBottom = 14, mRight = 10, mTop = 5;
    int mHeightAtLoad = 0;
    int mPinImageHeight = 0;
};

} // namespace Kestova::JuceKestovaLib
