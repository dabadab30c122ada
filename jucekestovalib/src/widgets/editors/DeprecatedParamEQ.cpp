// The older four-band EQ editor.

#include "jucekestovalib/src/widgets/editors/DeprecatedParamEQ.h"

#include "basictools/Exception.h"
#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucekestovalib/src/graphics/KColour.h"
#include "jucekestovalib/src/graphics/KLookAndFeel.h"
#include "jucekestovalib/src/graphics/KestovaImageManager.h"
#include "jucekestovalib/src/widgets/editors/ParamEQModel.h"

#include <algorithm>
#include <cstdlib>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

namespace {

constexpr const char* kDeprecatedEqFile = "jucekestovalib/src/widgets/editors/DeprecatedParamEQ";
constexpr double kPi = 3.14159265358979323846;
constexpr double kRate = 44100.0;
const double kSqrt2 = std::sqrt(2.0);


// Index of the last table entry at or below hz (-1 when none).
int LastAtOrBelow(double hz)
{
    // The scan runs over the whole table without stopping, so the last match wins. This relies on
    // the table rising from entry to entry. The -1 for "none" is usable as it is, because callers
    // add 1 and then start at entry 0.
    int index = -1;
    for (int i = 0; i < static_cast<int>(EQ::kFrequencyTable.size()); ++i)
        if (static_cast<double>(EQ::kFrequencyTable[static_cast<std::size_t>(i)]) <= hz)
            index = i;
    return index;
}

// Limits the index to 0..10, so the interpolating callers may ask for entry j + 1 at the end of
// the table. There the two ends of the segment are equal and the interpolation adds nothing.
double Table(int i)
{
    return EQ::kFrequencyTable[static_cast<std::size_t>(std::clamp(i, 0, 10))];
}

} // namespace

DeprecatedParamEQ::ParamEQAttribute DeprecatedParamEQ::GetParamEQAttribute(XmlNode* node, BuilderContext& context)
{
    ParamEQAttribute a;
    const XmlNode* style = GetStyleNode(node->first_attribute("predefined-style"), context.mStyles,
                                        context.mStringConstants);
    const auto find = [&](std::string_view name) { return FindAttribute(name, node, style); };
    if (const XmlAttribute* c = find("color"))
        a.colour = KColour::GetColourFromAttribute(c, context);
    a.pointSize = RawLeadingInt(find("point-size"), a.pointSize);
    const XmlAttribute* minFreq = find("min-freq");
    const XmlAttribute* maxFreq = find("max-freq");
    // Giving one limit alone would silently pair it with the default of the other, so exactly one
    // of the two is refused.
    if ((minFreq == nullptr) != (maxFreq == nullptr))
        throw CException("deprecated-param-eq: \"min-freq\" and \"max-freq\" are given together or not at all",
                         kDeprecatedEqFile, __LINE__);
    a.minFreq = RawLeadingInt(minFreq, a.minFreq);
    a.maxFreq = RawLeadingInt(maxFreq, a.maxFreq);
    // The axis is logarithmic over max / min (an integer quotient): it needs 1 <= min and a span of two.
    if (a.minFreq < 1 || a.maxFreq / a.minFreq < 2)
        throw CException("deprecated-param-eq: the frequency range " + std::to_string(a.minFreq) + ".."
                             + std::to_string(a.maxFreq) + " Hz is not a range of the axis",
                         kDeprecatedEqFile, __LINE__);
    a.dbLines = RawLeadingInt(find("dB-lines"), a.dbLines);
    a.freqLines = RawLeadingInt(find("freq-lines"), a.freqLines);
    // One array holds both limits of the four bands: slots 0..3 take "min1".."min4" and slots 4..7
    // take "max1".."max4". For k = 1, "min2" goes to slot 1 and "max2" to slot 5. BandFrequency
    // and XToBandNormalized read them as band and band + 4.
    for (int k = 0; k < 4; ++k) {
        a.bandRanges[static_cast<std::size_t>(k)] =
            RawLeadingInt(find("min" + std::to_string(k + 1)), a.bandRanges[static_cast<std::size_t>(k)]);
        a.bandRanges[static_cast<std::size_t>(k + 4)] =
            RawLeadingInt(find("max" + std::to_string(k + 1)), a.bandRanges[static_cast<std::size_t>(k + 4)]);
    }
    a.drawGrid = RawFlag(find("draw-grid"), a.drawGrid);
    a.drawGlow = RawFlag(find("draw-glow"), a.drawGlow);
    if (const XmlAttribute* pin = find("pin-image")) {
        a.pinImage = ReplaceAliases(RawAttributeText(*pin), context.mStringConstants);
        // A name that is still empty once its aliases are replaced means no pin, and numbered
        // discs are painted instead. Any other name must resolve here, so a missing image stops
        // the build of the editor with a clear message.
        std::string fullName;
        if (!a.pinImage.empty()
            && !KestovaImageManager::GetInstance()->CheckImageExists(a.pinImage, fullName, false, false))
            throw CException("Can't find image " + a.pinImage + " for param-eq ",
                             "Kestova::JuceKestovaLib::DeprecatedParamEQ::GetParamEQAttribute", __LINE__);
    }
    return a;
}

// Collects the ids in order, the single "param" id first and then the list, skipping the
// kNoParamId entries. Position decides meaning: FreqIndex, QIndex and OnIndex address the result
// by slot, so a skipped entry moves the later ids down by one.
std::unique_ptr<DeprecatedParamEQ> DeprecatedParamEQ::Create(XmlNode* node, const std::string& name,
                                                             BuilderContext& context)
{
    const ParametersAttributes parameters = GetParametersAttributes(node, name, context, "param");
    std::vector<std::uint32_t> ids;
    if (node->first_attribute("param") != nullptr && parameters.mId != kNoParamId)
        ids.push_back(parameters.mId);
    for (const std::uint32_t id : parameters.mIds)
        if (id != kNoParamId)
            ids.push_back(id);
    if (ids.size() < kParameterCount)
        throw CException("deprecated-param-eq " + name + " needs 14 parameters, not " + std::to_string(ids.size()),
                         kDeprecatedEqFile, __LINE__);
    // Surplus ids are dropped: of 16 usable ones the first 14 are kept.
    ids.resize(kParameterCount);
    return std::make_unique<DeprecatedParamEQ>(name, GetParamEQAttribute(node, context), context.mGenerator, ids);
}

// The first id goes to the IViewControlled base and the other 13 to InitControllers, and
// Controller() then relies on the entries standing in id order. The base is initialised before the
// body can check the count, hence the test for an empty list ahead of ids.front().
DeprecatedParamEQ::DeprecatedParamEQ(const std::string& name, const ParamEQAttribute& attributes,
                                     IParameterControllerGenerator* generator, const std::vector<std::uint32_t>& ids)
    : SmartComponent(name), IViewControlled(generator, ids.empty() ? 0u : ids.front(), this), mAttributes(attributes)
{
    if (ids.size() < kParameterCount)
        throw CException("deprecated-param-eq " + name + " needs 14 parameters", kDeprecatedEqFile, __LINE__);
    InitControllers(std::vector<std::uint32_t>(ids.begin() + 1, ids.begin() + kParameterCount));
    mGridColour = mAttributes.colour.withAlpha(static_cast<juce::uint8>(0x7F));
    // The margins around the plot. With the grid, the left one holds the level labels and the
    // bottom one the frequency labels, while the right and top ones depend on the point size.
    // Without it the plot takes nearly the whole component.
    if (mAttributes.drawGrid) {
        mLeft = 35;
        mBottom = 14;
        mRight = mAttributes.pointSize;
        mTop = mAttributes.pointSize / 2;
    } else {
        mLeft = 0;
        mBottom = 0;
        mRight = 1;
        mTop = 1;
    }
    if (!mAttributes.pinImage.empty())
        AddImage("pin-image", mAttributes.pinImage, false);
    SetClickOnMouseDown(true);
    ReadBands();
    BuildCurves();
    repaint();
}

DeprecatedParamEQ::~DeprecatedParamEQ() = default;

// ---- Parameters -----------------------------------------------------------------------------------

int DeprecatedParamEQ::FreqIndex(int band)
{
    // First slot of each band. The outer bands take three slots (0..2 and 11..13), the inner ones
    // four (3..6 and 7..10), as only those have a Q. For band 1 the Q is slot 5 and the on switch
    // slot 6; for band 0 the switch is slot 2.
    static constexpr std::array<int, 4> kFirst{0, 3, 7, 11};
    return kFirst[static_cast<std::size_t>(std::clamp(band, 0, 3))];
}

// Returns -1 for the two outer bands. Callers test for that before they use the result, since it
// must not reach Controller().
int DeprecatedParamEQ::QIndex(int band)
{
    return band == 1 || band == 2 ? FreqIndex(band) + 2 : -1;
}

int DeprecatedParamEQ::OnIndex(int band)
{
    return band == 1 || band == 2 ? FreqIndex(band) + 3 : FreqIndex(band) + 2;
}

IParameterController& DeprecatedParamEQ::Controller(int index) const
{
    return *GetEntries()[static_cast<std::size_t>(index)].mController;
}

// Copies the parameter values into the members that drawing and hit testing use, then redesigns
// the filters from them. BuildCurves and PointCentre see only these copies, so this must run first
// after any parameter change.
void DeprecatedParamEQ::ReadBands()
{
    for (int k = 0; k < 4; ++k) {
        const auto i = static_cast<std::size_t>(k);
        mFreq[i] = Controller(FreqIndex(k)).GetValue();
        mGain[i] = Controller(GainIndex(k)).GetValue();
        // mQ has entries for bands 1 and 2 only, stored at 0 and 1, hence the i - 1 here and
        // wherever mQ is read.
        if (QIndex(k) >= 0)
            mQ[i - 1] = Controller(QIndex(k)).GetValue();
    }
    for (int k = 0; k < 4; ++k)
        mOn[static_cast<std::size_t>(k)] = Controller(OnIndex(k)).GetValue() == 0.0f ? 0 : 1;
    DesignFilters();
}

// ---- Knob laws and axes ---------------------------------------------------------------------------

double DeprecatedParamEQ::GainDb(float g)
{
    // Starting value for a negative g or NaN, which fail both tests below: 0.1, or -20 dB. From 1
    // up the result is +20 dB. Between them the table is interpolated as an amplitude and only
    // then turned into dB: g = 0.25 gives 4.5, halfway between entries 4 and 5.
    double a = 0.1;
    if (g >= 1.0f) {
        a = 10.0;
    } else if (g >= 0.0f) {
        const int n = static_cast<int>(18.0f * g);
        const double t = 18.0 * static_cast<double>(g) - n;
        a = EQ::kGainTable[static_cast<std::size_t>(n)]
            + t * (EQ::kGainTable[static_cast<std::size_t>(n + 1)] - EQ::kGainTable[static_cast<std::size_t>(n)]);
    }
    return 20.0 * std::log10(a);
}

double DeprecatedParamEQ::Quality(float x)
{
    if (x >= 1.0f)
        return 20.0;
    // Written as a negated comparison so that NaN also lands here and never reaches the conversion
    // to an index.
    if (!(x >= 0.0f))
        return 1.0;
    const int n = static_cast<int>(5.0f * x);
    const double t = 5.0 * static_cast<double>(x) - n;
    return EQ::kQTable[static_cast<std::size_t>(n)]
           + t * (EQ::kQTable[static_cast<std::size_t>(n + 1)] - EQ::kQTable[static_cast<std::size_t>(n)]);
}

// The division is done on integers, so 30..20000 Hz gives 666 and not 666.67. Both directions of
// the axis use this same value and so stay consistent. GetParamEQAttribute refuses a quotient
// below 2, because the logarithm of 1 is 0 and FreqToX divides by it.
double DeprecatedParamEQ::Ratio() const
{
    return static_cast<double>(mAttributes.maxFreq / mAttributes.minFreq);
}

// Logarithmic axis: for 20..20000 Hz over a span of 300 pixels, 200 Hz is one decade of three and
// falls about 100 pixels right of mLeft. A frequency of 0 gives minus infinity, which must not be
// converted to an int, so mLeft stands in for it.
int DeprecatedParamEQ::FreqToX(double hz) const
{
    const double span = getWidth() - mRight - mLeft;
    const double x = std::log(hz / mAttributes.minFreq) / std::log(Ratio()) * span + mLeft;
    return std::isfinite(x) ? static_cast<int>(std::floor(x)) : mLeft;
}

// Walks the frequency table at an even pace per entry and interpolates linearly inside a segment.
// It starts at the first entry above min-freq (i + 1). With i = 0 and c = 10 there are nine steps,
// so x = 0.5 gives s = 4.5, halfway between entries 5 and 6. At 1 the result is max-freq itself,
// not a table entry.
double DeprecatedParamEQ::NormalizedToFreq(float x) const
{
    const int i = LastAtOrBelow(mAttributes.minFreq);
    const int c = LastAtOrBelow(mAttributes.maxFreq);
    if (x >= 1.0f)
        return mAttributes.maxFreq;
    if (!(x >= 0.0f))
        return Table(i + 1);
    const double s = std::max(c - i - 1, 0) * static_cast<double>(x);
    const int j = i + 1 + static_cast<int>(s);
    return Table(j) + (s - static_cast<int>(s)) * (Table(j + 1) - Table(j));
}

double DeprecatedParamEQ::BandFrequency(float x, int band) const
{
    const int lo = mAttributes.bandRanges[static_cast<std::size_t>(band)];
    const int hi = mAttributes.bandRanges[static_cast<std::size_t>(band + 4)];
    const double f = NormalizedToFreq(x);
    if (lo < 0 || lo >= hi)
        return f;
    // Stretches 20..20000 Hz linearly onto the range of the band. With limits 100 and 500, 10010
    // Hz is the midpoint and becomes 300 Hz. A negative lower limit or an empty range leaves the
    // frequency as it is.
    const double e = std::clamp((f - 20.0) / (20000.0 - 20.0), 0.0, 1.0);
    return (1.0 - e) * lo + e * hi;
}

// The way back from a pixel to a parameter value, undoing FreqToX, BandFrequency and
// NormalizedToFreq in that order. A change to one of those laws must be mirrored here, or a
// dragged point will not stay under the pointer.
double DeprecatedParamEQ::XToBandNormalized(double x, int band) const
{
    const double span = getWidth() - mRight - mLeft;
    if (span <= 0.0)
        return 0.0;
    double f = mAttributes.minFreq * std::pow(10.0, std::log10(Ratio()) * (static_cast<int>(x) - mLeft) / span);
    const int lo = mAttributes.bandRanges[static_cast<std::size_t>(band)];
    const int hi = mAttributes.bandRanges[static_cast<std::size_t>(band + 4)];
    // Undoes the stretch of BandFrequency: 300 Hz in a band of 100..500 goes back to 10010 Hz.
    // Frequencies outside the band are held at its nearer limit.
    if (lo >= 0 && lo < hi) {
        const double l = std::clamp((f - lo) / (hi - lo), 0.0, 1.0);
        f = 20.0 + l * (20000.0 - 20.0);
    }
    const int i = LastAtOrBelow(mAttributes.minFreq);
    const int c = LastAtOrBelow(mAttributes.maxFreq);
    const int g = i + 1;
    // h becomes the last table entry at or below f within g..c. If none is found, f lies before
    // the first step and the value is 0. At the last entry no segment follows to interpolate in,
    // so the value is 1.
    int h = -1;
    for (int k = g; k <= c; ++k)
        if (Table(k) <= f)
            h = k;
    if (h < 0)
        return 0.0;
    if (h == c || c - i - 1 <= 0)
        return 1.0;
    // Position inside the segment plus whole segments passed, over the number of steps. With i =
    // 0, c = 10 and f halfway between entries 5 and 6 this is (0.5 + 4) / 9 = 0.5, the value that
    // NormalizedToFreq started from.
    return ((f - Table(h)) / (Table(h + 1) - Table(h)) + (h - g)) / (c - i - 1);
}

// Maps -kDbRange..kDbRange from the bottom to the top of the plot, with 0 dB in the middle. Levels
// beyond the range stick to the edge. An infinite positive level goes to the top, minus infinity
// and NaN to the bottom, so the path never receives a coordinate that is not finite.
float DeprecatedParamEQ::LevelToY(double level) const
{
    const double h = PlotHeight();
    const double y = getHeight() - mBottom - (kDbRange + level) * h / (2.0 * kDbRange);
    const double clamped = std::isfinite(y) ? std::clamp(y, static_cast<double>(mTop), mTop + h)
                                            : (level > 0.0 ? static_cast<double>(mTop) : mTop + h);
    return static_cast<float>(clamped);
}

// ---- Filters ----------------------------------------------------------------------------------------

void DeprecatedParamEQ::DesignFilters()
{
    // Width of the axis relative to three decades: 1 for a ratio of 1000, 2/3 for a ratio of 100.
    // It only affects the Q of the inner bands.
    const double r = std::log10(Ratio()) / std::log10(static_cast<double>(20000 / 20));
    for (int k = 0; k < 4; ++k) {
        const auto i = static_cast<std::size_t>(k);
        const double f = BandFrequency(mFreq[i], k);
        // The tangent carries the analogue corner frequency over to the digital filter, bilinear
        // transform style: at 11025 Hz, a quarter of the rate, K is 1.
        const double K = std::tan(kPi * f / kRate);
        const double G = GainDb(mGain[i]);
        // V uses the absolute gain, so it is at least 1, and the sign of G picks the formula. A
        // positive G puts V in the denominator, a negative one in the numerator. For about +6 dB V
        // is 2 and band 0 has magnitude 0.5 at 0 Hz; for -6 dB it has 2. At 0 dB V is 1, numerator
        // and denominator match and the band is flat.
        const double V = std::pow(10.0, std::abs(G) / 20.0);
        const double K2 = K * K;
        const double s2V = std::sqrt(2.0 * V);
        // The coefficients are divided by the leading denominator term, so a0 is 1 and is not
        // stored. BandMagnitude depends on that.
        std::array<double, 5>& c = mCoeffs[i]; // b0 b1 b2 a1 a2
        if (k == 0) {
            if (G > 0.0) {
                const double n = 1.0 + s2V * K + V * K2;
                c = {(1.0 + kSqrt2 * K + K2) / n, 2.0 * (K2 - 1.0) / n, (1.0 - kSqrt2 * K + K2) / n,
                     2.0 * (V * K2 - 1.0) / n, (1.0 - s2V * K + V * K2) / n};
            } else {
                const double d = 1.0 + kSqrt2 * K + K2;
                c = {(1.0 + s2V * K + V * K2) / d, 2.0 * (V * K2 - 1.0) / d, (1.0 - s2V * K + V * K2) / d,
                     2.0 * (K2 - 1.0) / d, (1.0 - kSqrt2 * K + K2) / d};
            }
        } else if (k == 3) {
            if (G >= 0.0) {
                const double n = V + s2V * K + K2;
                const double s2overV = std::sqrt(2.0 / V);
                // m is n / V. The denominator terms are divided by m to make their leading one 1,
                // while the numerator is divided by n and so keeps the factor 1 / V.
                const double m = 1.0 + s2overV * K + K2 / V;
                c = {(1.0 + kSqrt2 * K + K2) / n, 2.0 * (K2 - 1.0) / n, (1.0 - kSqrt2 * K + K2) / n,
                     2.0 * (K2 / V - 1.0) / m, (1.0 - s2overV * K + K2 / V) / m};
            } else {
                const double d = 1.0 + kSqrt2 * K + K2;
                c = {(V + s2V * K + K2) / d, 2.0 * (K2 - V) / d, (V - s2V * K + K2) / d, 2.0 * (K2 - 1.0) / d,
                     (1.0 - kSqrt2 * K + K2) / d};
            }
        } else {
            const double q = Quality(mQ[i - 1]);
            // P is the bandwidth term, the inverse of Q. A narrower axis lowers it: at a ratio of
            // 1000 the power of two is 1 and q counts unchanged, at 100 it is about 1.26.
            const double P = 1.0 / (q * std::pow(2.0, 1.0 - r));
            if (G > 0.0) {
                const double n = 1.0 + V * P * K + K2;
                c = {(1.0 + P * K + K2) / n, 2.0 * (K2 - 1.0) / n, (1.0 - P * K + K2) / n, 2.0 * (K2 - 1.0) / n,
                     (1.0 - V * P * K + K2) / n};
            } else {
                const double d = 1.0 + P * K + K2;
                c = {(1.0 + V * P * K + K2) / d, 2.0 * (K2 - 1.0) / d, (1.0 - V * P * K + K2) / d,
                     2.0 * (K2 - 1.0) / d, (1.0 - P * K + K2) / d};
            }
        }
    }
}

// Evaluates the filter on the unit circle at the angle w of hz. Numerator and denominator are both
// multiplied by z squared, which leaves the quotient alone, and sin 2w is written as 2 sin w cos w
// so that sin w can be factored out of the imaginary parts.
double DeprecatedParamEQ::BandMagnitude(int band, double hz) const
{
    const std::array<double, 5>& c = mCoeffs[static_cast<std::size_t>(band)];
    const double w = 2.0 * kPi * hz / kRate;
    const double cw = std::cos(w), c2w = std::cos(2.0 * w), sw = std::sin(w);
    const double nr = c[0] * c2w + c[1] * cw + c[2];
    const double ni = (2.0 * c[0] * cw + c[1]) * sw;
    const double dr = c2w + c[3] * cw + c[4];
    const double di = (2.0 * cw + c[3]) * sw;
    return std::sqrt(nr * nr + ni * ni) / std::sqrt(dr * dr + di * di);
}

double DeprecatedParamEQ::TotalMagnitude(double hz) const
{
    // Bands in series multiply. One that is switched off counts as factor 1, so with all four off
    // the result is 1 at every frequency.
    double m = 1.0;
    for (int k = 0; k < 4; ++k)
        if (IsOn(k))
            m *= BandMagnitude(k, hz);
    return m;
}

// ---- Curves and grid --------------------------------------------------------------------------------

void DeprecatedParamEQ::BuildCurves()
{
    // Cleared before the size check, so that an editor too small to hold a plot draws nothing
    // instead of its previous curve.
    mCurvePath.clear();
    mFillPath.clear();
    mCurvePoints.clear();
    const int width = getWidth();
    const double span = width - mRight - mLeft;
    const auto h = static_cast<float>(PlotHeight());
    if (span <= 0.0 || PlotHeight() <= 0)
        return;
    // The half pixel keeps the last column short of the max-freq position: with that at 335 and
    // mLeft at 35, the loop runs over columns 36..334.
    const double plotWidth = FreqToX(mAttributes.maxFreq) - mLeft - 0.5;
    mCurvePath.startNewSubPath(static_cast<float>(mLeft), LevelToY(Level(mAttributes.minFreq)));
    mFillPath.startNewSubPath(0.0f, h / 2.0f);
    // Shortcut for a curve taken as level: band 0 at exactly 0.5, and every other active band
    // equal to it. The first column is then computed and its value reused for the rest, which
    // spares the filter evaluation per pixel.
    bool flat = mGain[0] == 0.5f;
    for (int k = 1; k < 4; ++k)
        if (IsOn(k) && mGain[static_cast<std::size_t>(k)] != mGain[0])
            flat = false;
    const double decades = std::log10(Ratio());
    std::vector<float> values;
    std::vector<int> columns;
    for (int x = mLeft + 1; x < mLeft + plotWidth; ++x) {
        if (flat && !values.empty()) {
            values.push_back(values.front());
        } else {
            const double f = mAttributes.minFreq * std::pow(10.0, (x - mLeft) * decades / span);
            values.push_back(LevelToY(Level(f)));
        }
        columns.push_back(x);
    }
    // Values and columns are paired by index below, so the smoothing must not return more values
    // than it was given.
    values = EQ::SmoothCurvePoints(values);
    if (!values.empty())
        mFillPath.lineTo(0.0f, values.front());
    for (std::size_t i = 0; i < values.size(); ++i) {
        const auto x = static_cast<float>(columns[i]);
        mCurvePath.lineTo(x, values[i]);
        mFillPath.lineTo(x, values[i]);
        mCurvePoints.emplace_back(x, values[i]);
    }
    // The fill runs on to both edges of the component and closes along the half-height line,
    // whereas the stroked curve begins at mLeft.
    if (!values.empty())
        mFillPath.lineTo(static_cast<float>(width), values.back());
    mFillPath.lineTo(static_cast<float>(width), h / 2.0f);
    mFillPath.closeSubPath();
}

std::vector<DeprecatedParamEQ::GridLabel> DeprecatedParamEQ::FrequencyGrid() const
{
    std::vector<GridLabel> grid;
    const int n = mAttributes.freqLines;
    if (n < 1)
        return grid;
    const int lw = mLeft - 2;
    const int half = lw / 2;
    const int top = static_cast<int>(getHeight() - 8);
    // Lines are spaced by equal frequency ratios: 3 steps over 20..20000 Hz give 20, 200, 2000 and
    // 20000. The two ends get a label but no line, since the frame is drawn there.
    for (int i = 0; i <= n; ++i) {
        const double f = mAttributes.minFreq * std::pow(Ratio(), static_cast<double>(i) / n);
        const int gx = FreqToX(f);
        GridLabel label;
        label.at = static_cast<float>(gx);
        if (i == 0) {
            label.text = EQ::FormatEQAxisValue(f) + "Hz";
            label.box = {gx - half, top, lw, 8};
        } else if (i < n) {
            label.line = true;
            label.text = EQ::FormatEQAxisValue(f);
            label.box = {gx - 3 - half, top, lw, 8};
        } else {
            // Prints max-freq itself, because the integer ratio can fall short of it: 30 * 666 is
            // 19980, not 20000.
            label.text = EQ::FormatEQAxisValue(mAttributes.maxFreq);
            label.box = {gx - half - 12, top, mRight + lw, 8};
        }
        grid.push_back(label);
    }
    return grid;
}

std::vector<DeprecatedParamEQ::GridLabel> DeprecatedParamEQ::DbGrid() const
{
    std::vector<GridLabel> grid;
    const int n = mAttributes.dbLines;
    // No steps (0 would divide by nothing, a negative count has none): no level grid.
    if (n < 1)
        return grid;
    const double h = PlotHeight();
    // dB-lines counts the steps on each side of 0 dB, so 2 gives five labels. Only inner levels
    // get a line, and the one at 0 dB is painted in the full colour.
    for (int i = -n; i <= n; ++i) {
        const double v = static_cast<double>(kDbRange) * i / n;
        const int gy = static_cast<int>(std::floor(getHeight() - mBottom - (v + kDbRange) * h / (2.0 * kDbRange)));
        GridLabel label;
        label.at = static_cast<float>(gy);
        label.line = i > -n && i < n;
        label.zero = i == 0;
        label.text = EQ::FormatEQAxisValue(v) + " db";
        label.box = {0, gy - 4, mLeft - 4, 8};
        grid.push_back(label);
    }
    return grid;
}

// Scales the stroke with the editor: loaded at 200 pixels high and now at 300, the 3 pixel line
// becomes 4.5. Until UpdateAfterChildrenLoading has recorded a height the factor is 1.
float DeprecatedParamEQ::HeightRatio() const
{
    return mHeightAtLoad > 0 ? static_cast<float>(getHeight()) / static_cast<float>(mHeightAtLoad) : 1.0f;
}

juce::Point<int> DeprecatedParamEQ::PointCentre(int band) const
{
    const auto i = static_cast<std::size_t>(band);
    return {BandFreqToX(mFreq[i], band), mTop + static_cast<int>((1.0f - mGain[i]) * static_cast<float>(PlotHeight()))};
}

void DeprecatedParamEQ::PaintContent(juce::Graphics& g)
{
    const int height = getHeight();
    // The background alone: the component's own painting would lay "fg-color" (the fill's
    // colour here) over the whole editor.
    g.fillAll(GetBackgroundColour());
    if (mAttributes.drawGrid) {
        g.setFont(juce::Font(8.0f));
        for (const GridLabel& label : FrequencyGrid()) {
            if (label.line) {
                g.setColour(mGridColour);
                g.drawLine(label.at, static_cast<float>(mTop), label.at, static_cast<float>(height - mBottom));
            }
            g.setColour(mAttributes.colour);
            g.drawText(label.text, label.box, juce::Justification::centred, false);
        }
        const auto right = static_cast<float>(static_cast<int>(FreqToX(mAttributes.maxFreq) - 0.5));
        for (const GridLabel& label : DbGrid()) {
            if (label.line) {
                g.setColour(label.zero ? mAttributes.colour : mGridColour);
                g.drawLine(static_cast<float>(mLeft), label.at, right, label.at);
            }
            g.setColour(mAttributes.colour);
            g.drawText(label.text, label.box, juce::Justification::centred, false);
        }
        const int plotWidth = FreqToX(mAttributes.maxFreq) - mLeft;
        g.setColour(mAttributes.colour);
        g.drawRoundedRectangle(juce::Rectangle<float>(static_cast<float>(mLeft), static_cast<float>(mTop),
                                                      static_cast<float>(plotWidth - 1),
                                                      static_cast<float>(PlotHeight() - 1)),
                               4.0f, 2.0f);
    }
    const float r = HeightRatio();
    if (mAttributes.drawGlow) {
        KLookAndFeel::GetInstance()->StrokePathWithGlow(g, mCurvePath, 3.0f * r, 30.0f * r, mAttributes.colour);
    } else {
        g.setColour(mAttributes.colour);
        g.strokePath(mCurvePath, juce::PathStrokeType(3.0f * r));
    }
    const juce::Colour fg = GetForegroundColour();
    // The fill has half the foreground's alpha at 25% and 75% of the height and fades to nothing
    // halfway between, so it grows stronger as the curve moves away from the middle.
    const auto halfAlpha = static_cast<juce::uint8>(fg.getAlpha() / 2);
    juce::ColourGradient gradient(fg.withAlpha(halfAlpha), 0.0f, 0.75f * static_cast<float>(height),
                                  fg.withAlpha(halfAlpha), 0.0f, 0.25f * static_cast<float>(height), false);
    gradient.addColour(0.5, fg.withAlpha(static_cast<juce::uint8>(0)));
    g.setGradientFill(gradient);
    g.fillPath(mFillPath);
    const juce::Image pin = mAttributes.pinImage.empty() ? juce::Image() : GetImage("pin-image");
    const int ps = mAttributes.pointSize;
    g.setFont(juce::Font(10.0f));
    for (int k = 0; k < 4; ++k) {
        if (!IsOn(k))
            continue;
        const juce::Point<int> c = PointCentre(k);
        g.setColour(mAttributes.colour);
        if (pin.isValid() && mHeightAtLoad > 0) {
            // Multiplying before dividing keeps the integer result precise: a pin 20 high, loaded
            // at 200 and shown at 300, gives 30. The image is drawn into a square of that side.
            const int t = mPinImageHeight * height / mHeightAtLoad;
            g.drawImage(pin, c.x - t / 2, c.y - t / 2, t, t, 0, 0, pin.getWidth(), pin.getHeight());
        } else {
            g.fillEllipse(static_cast<float>(c.x - ps / 2), static_cast<float>(c.y - ps / 2), static_cast<float>(ps),
                          static_cast<float>(ps));
            g.drawText(std::to_string(k + 1), juce::Rectangle<int>(c.x - ps / 2, c.y + ps / 2 + 2, ps, 10),
                       juce::Justification::centred, true);
        }
    }
}

// ---- Mouse ----------------------------------------------------------------------------------------

int DeprecatedParamEQ::HitTestBand(int x, int y)
{
    mSelectedBand = -1;
    const double h = PlotHeight();
    int candidate = -1;
    double best = 100000.0;
    for (int k = 0; k < 4; ++k) {
        if (!IsOn(k))
            continue;
        const double px = BandFreqToX(mFreq[static_cast<std::size_t>(k)], k);
        const double py = mTop + (1.0 - mGain[static_cast<std::size_t>(k)]) * h;
        const double d = (x - px) * (x - px) + (y - py) * (y - py);
        if (d < best) {
            best = d;
            candidate = k;
        }
    }
    if (candidate < 0)
        return -1;
    // Compared with a squared distance, so this is in square pixels: a point size of 12 gives 36,
    // a reach of 6 pixels. With a pin the reach is half its scaled height, so 20 pixels give 100.
    double limit = 3.0 * mAttributes.pointSize;
    if (mPinImageHeight > 0 && mHeightAtLoad > 0) {
        const double half = mPinImageHeight * 0.5 * getHeight() / mHeightAtLoad;
        limit = static_cast<double>(static_cast<long long>(half * half));
    }
    if (best > limit)
        return -1;
    mSelectedBand = candidate;
    for (const int index : GrabbedParameters(candidate))
        Controller(index).BeginGesture();
    // Drags set the Q relative to this value and not to the latest one, so repeated drag events do
    // not add up.
    if (QIndex(candidate) >= 0)
        mQAtGrab = mQ[static_cast<std::size_t>(candidate - 1)];
    return candidate;
}

// Shared by the press and the release, so that the gestures begun and the gestures ended are the
// same set.
std::vector<int> DeprecatedParamEQ::GrabbedParameters(int band) const
{
    std::vector<int> indices{FreqIndex(band), GainIndex(band)};
    if (QIndex(band) >= 0)
        indices.push_back(QIndex(band));
    return indices;
}

// The meaning of second depends on the mode: the new gain normally, in quality mode the drag since
// the press as a fraction of the plot height. A Q of 0.5 at the grab, dragged down by a quarter,
// becomes 0.25. Outer bands have no Q, so quality mode leaves them unchanged.
void DeprecatedParamEQ::SetBandValues(int band, float frequency, float second, bool qualityMode)
{
    if (!qualityMode) {
        Controller(FreqIndex(band)).SetValue(frequency, true);
        Controller(GainIndex(band)).SetValue(second, true);
    } else if (QIndex(band) >= 0) {
        Controller(QIndex(band)).SetValue(std::clamp(mQAtGrab - second, 0.0f, 1.0f), true);
    }
}

bool DeprecatedParamEQ::Enabled() const
{
    return isEnabled() && (getParentComponent() == nullptr || getParentComponent()->isEnabled());
}

void DeprecatedParamEQ::mouseDown(const juce::MouseEvent& e)
{
    if (!Enabled())
        return;
    const int x = juce::roundToInt(e.position.x);
    const int y = juce::roundToInt(e.position.y);
    if (HitTestBand(x, y) >= 0) {
        mQualityMode = e.mods.isRightButtonDown();
        mPressY = y;
        const auto frequency = static_cast<float>(std::clamp(XToBandNormalized(x, mSelectedBand), 0.0, 1.0));
        const float h = static_cast<float>(std::max(PlotHeight(), 1));
        // A press in quality mode passes an offset of 0 and so rewrites the Q as it was. Otherwise
        // the press alone already moves the point to the pointer.
        const float second = mQualityMode ? 0.0f : std::clamp(1.0f - static_cast<float>(y - mTop) / h, 0.0f, 1.0f);
        SetBandValues(mSelectedBand, frequency, second, mQualityMode);
        // Reads the values back from the controllers, so the picture shows what they hold rather
        // than what the mouse asked for. The argument is ignored.
        UpdateViewFromModel(-1);
    }
    SmartComponent::mouseDown(e);
}

void DeprecatedParamEQ::mouseDrag(const juce::MouseEvent& e)
{
    if (!Enabled())
        return;
    if (mSelectedBand >= 0) {
        const int x = juce::roundToInt(e.position.x);
        const int y = juce::roundToInt(e.position.y);
        const auto frequency = static_cast<float>(std::clamp(XToBandNormalized(x, mSelectedBand), 0.0, 1.0));
        const float h = static_cast<float>(std::max(PlotHeight(), 1));
        // The button is checked on each drag event, not taken from the press. Quality drags are
        // measured from mPressY, gain drags from the top of the plot.
        const bool quality = e.mods.isRightButtonDown();
        const float second = quality ? std::clamp(static_cast<float>(y - mPressY) / h, -1.0f, 1.0f)
                                     : std::clamp(1.0f - static_cast<float>(y - mTop) / h, 0.0f, 1.0f);
        SetBandValues(mSelectedBand, frequency, second, quality);
        UpdateViewFromModel(-1);
    }
    SmartComponent::mouseDrag(e);
}

void DeprecatedParamEQ::mouseUp(const juce::MouseEvent& e)
{
    if (!Enabled())
        return;
    // The gestures must end before the selection is cleared, as the list of parameters depends on
    // it.
    if (mSelectedBand >= 0)
        for (const int index : GrabbedParameters(mSelectedBand))
            Controller(index).EndGesture();
    mSelectedBand = -1;
    SmartComponent::mouseUp(e);
}

// ---- Refresh --------------------------------------------------------------------------------------

void DeprecatedParamEQ::UpdateAfterChildrenLoading()
{
    // Records the size that strokes, pin and grab reach are later scaled against. A pin height of
    // 0 tells HitTestBand to use the point size instead.
    mHeightAtLoad = getHeight();
    mPinImageHeight = mAttributes.pinImage.empty() ? 0 : GetImage("pin-image").getHeight();
}

void DeprecatedParamEQ::UpdateLayout()
{
    // The order matters: ReadBands also designs the filters, and BuildCurves evaluates them at the
    // current width and height.
    ReadBands();
    BuildCurves();
    repaint();
}

void DeprecatedParamEQ::UpdateViewFromModel(std::int32_t)
{
    ReadBands();
    BuildCurves();
    repaint();
}

} // namespace Kestova::JuceKestovaLib
