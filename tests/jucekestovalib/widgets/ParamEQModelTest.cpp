// The parametric EQ display's numbers: the knob laws (frequency table, gains -20 .. +20 dB, Q
// with its axis factor and the inverted law), the band biquads (flat at 0 dB, the peak's gain at
// its centre, the shelves' gains far from their corner), the axis mappings and their inverse, the
// level axis, the label text and the five-point smoothing.

#include "jucekestovalib/src/widgets/editors/ParamEQModel.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

namespace EQ = Kestova::JuceKestovaLib::EQ;

TEST(ParamEQModel, KnobLaws)
{
    EXPECT_FLOAT_EQ(EQ::NormToFrequency(1.0f), 20000.0f);
    EXPECT_FLOAT_EQ(EQ::NormToFrequency(-0.2f), 20.0f);
    EXPECT_FLOAT_EQ(EQ::NormToFrequency(0.5f), 2018.0f);
    struct Gain { float x; double db; };
    for (const Gain g : {Gain{0.0f, -20.0}, Gain{0.25f, -5.19}, Gain{0.5f, 0.0}, Gain{0.6f, 8.94}, Gain{0.75f, 14.81},
                         Gain{1.0f, 20.0}})
        EXPECT_NEAR(EQ::GainDb(g.x), g.db, 0.005) << g.x;
    const double factor = std::pow(2.0, 1.0 - std::log10(1666.0) / 3.0);
    EXPECT_NEAR(factor, 0.95007, 1e-5);
    EXPECT_NEAR(EQ::PeakQ(0.0f, false), 1.0 * factor, 1e-6);
    EXPECT_NEAR(EQ::PeakQ(0.5f, false), 6.0 * factor, 1e-5);
    EXPECT_NEAR(EQ::PeakQ(0.9f, false), 18.0 * factor, 1e-4);
    EXPECT_NEAR(EQ::PeakQ(0.0f, true), 20.0 * factor, 1e-5) << "inverted: 0 is the narrowest";
    EXPECT_NEAR(EQ::PeakQ(1.0f, true), 1.0 * factor, 1e-6);
}

TEST(ParamEQModel, BandsAndTheirSum)
{
    EQ::Model model;
    for (auto& band : model.Bands())
        band.gain = 0.5f;
    model.ComputeCoefficients();
    for (const double f : {20.0, 100.0, 1000.0, 5000.0, 19000.0})
        EXPECT_NEAR(model.TotalMagnitude(f), 1.0, 1e-9) << "flat at 0 dB, " << f;
    // A peak at +14.81 dB: exactly that gain at its centre.
    model.Bands()[2].gain = 0.75f;
    model.Bands()[2].frequency = 0.5f;
    model.ComputeCoefficients();
    EXPECT_NEAR(20.0 * std::log10(model.BandMagnitude(2, 2018.0)), EQ::GainDb(0.75f), 1e-6);
    EXPECT_NEAR(model.TotalMagnitude(40.0), 1.0, 0.01) << "far below it, no boost";
    // A cut is the boost's mirror: -14.81 dB at the centre.
    model.Bands()[2].gain = 0.25f;
    model.ComputeCoefficients();
    EXPECT_NEAR(20.0 * std::log10(model.BandMagnitude(2, 2018.0)), EQ::GainDb(0.25f), 1e-6);
    // Shelves: +20 dB far below the low shelf's corner, -20 dB far above the high shelf's.
    model.Bands()[0].gain = 1.0f;
    model.Bands()[0].frequency = 0.5f;
    model.Bands()[4].gain = 0.0f;
    model.Bands()[4].frequency = 0.3f;
    model.ComputeCoefficients();
    EXPECT_NEAR(20.0 * std::log10(model.BandMagnitude(0, 15.0)), 20.0, 0.1);
    EXPECT_NEAR(20.0 * std::log10(model.BandMagnitude(4, 18000.0)), -20.0, 0.5);
    // A band that is off drops out.
    model.Bands()[0].on = 0;
    EXPECT_NEAR(model.TotalMagnitude(15.0), model.BandMagnitude(2, 15.0) * model.BandMagnitude(4, 15.0) *
                                                model.BandMagnitude(1, 15.0) * model.BandMagnitude(3, 15.0), 1e-12);
}

TEST(ParamEQModel, AxesAndTheirInverse)
{
    const int w = 500;
    EXPECT_EQ(EQ::Model::FrequencyToX(12.0, w), 0.0);
    EXPECT_GE(std::log(20000.0 / 12.0) / std::log(1666.0), 1.0) << "20 kHz lies past the right margin";
    EQ::Model model;
    EXPECT_EQ(model.XToNormFrequency(2, 1, w), 0.0) << "left of 20 Hz";
    EXPECT_LT(model.XToNormFrequency(w - 1, 1, w), 1.0) << "the last column is 19992 Hz";
    EXPECT_EQ(model.XToNormFrequency(w, 1, w), 1.0) << "right of 20 kHz";
    for (const float x : {0.1f, 0.33f, 0.5f, 0.77f, 0.95f}) {
        const auto px = static_cast<int>(model.BandFrequencyToX(x, 1, w));
        EXPECT_NEAR(model.XToNormFrequency(px, 1, w), x, 0.01) << x;
    }
    // A band with the range [100, 1000] Hz maps the ends there, along the table's shape.
    model.Bands()[3].rangeMin = 100.0f;
    model.Bands()[3].rangeMax = 1000.0f;
    EXPECT_FLOAT_EQ(model.BandFrequency(3, 0.0f), 100.0f);
    EXPECT_FLOAT_EQ(model.BandFrequency(3, 1.0f), 1000.0f);
    EXPECT_NEAR(model.BandFrequency(3, 0.5f), 100.0f + 900.0f * (2018.0f - 20.0f) / 19980.0f, 1e-3f);
    // Levels: +30 dB at the top margin, -30 dB at the bottom, 0 dB in the middle; clamped.
    EXPECT_FLOAT_EQ(EQ::Model::LevelToY(30.0, 201), 1.0f);
    EXPECT_FLOAT_EQ(EQ::Model::LevelToY(-30.0, 201), 201.0f);
    EXPECT_FLOAT_EQ(EQ::Model::LevelToY(0.0, 201), 101.0f);
    EXPECT_FLOAT_EQ(EQ::Model::LevelToY(45.0, 201), 1.0f);
}

TEST(ParamEQModel, LabelsAndSmoothing)
{
    struct Label { double v; const char* text; };
    for (const Label l : {Label{12.0, "12"}, Label{489.9f, "489.8"} /* a float axis value: 489.89999 */, Label{1500.0, "1.5K"}, Label{20000.0, "20K"},
                          Label{7.5, "7.5"}, Label{-15.0, "-15"}, Label{13.333, "13.3"}, Label{-13.333, "-13.4"}})
        EXPECT_EQ(EQ::FormatEQAxisValue(l.v), l.text) << l.v;
    EXPECT_TRUE(EQ::SmoothCurvePoints({}).empty());
    EXPECT_EQ(EQ::SmoothCurvePoints({3.0f}), std::vector<float>({3.0f}));
    EXPECT_EQ(EQ::SmoothCurvePoints({1.0f, 2.0f}), std::vector<float>({1.0f, 2.0f}));
    const std::vector<float> out = EQ::SmoothCurvePoints({0.0f, 3.0f, 10.0f, 0.0f, 0.0f, 6.0f});
    EXPECT_FLOAT_EQ(out[0], 0.0f);
    EXPECT_FLOAT_EQ(out[1], 13.0f / 3.0f);
    EXPECT_FLOAT_EQ(out[2], 13.0f / 5.0f);
    EXPECT_FLOAT_EQ(out[3], 19.0f / 5.0f);
    EXPECT_FLOAT_EQ(out[4], 6.0f / 3.0f);
    EXPECT_FLOAT_EQ(out[5], 6.0f);
}

} // namespace
