// The parametric EQ view.

#include "jucekestovalib/src/widgets/editors/ParamEQEditor.h"

#include "basictools/Exception.h"
#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucekestovalib/src/graphics/KColour.h"
#include "jucekestovalib/src/graphics/KLookAndFeel.h"
#include "jucekestovalib/src/graphics/KestovaImageManager.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

namespace {

// Shows a five-band EQ as draggable points over a response curve, with the parameters as the
// source of truth. UpdateBandPoint copies a band's parameters into mModel and places its point,
// and UpdateCurve then samples the whole model into the paths that PaintContent draws. Mouse edits
// do not move the model directly: they write parameters and call UpdateViewFromModel, which reads
// everything back. All bands must therefore be updated before the curve. An optional extra
// parameter holds the selected band and drives only the ring around a point.
constexpr const char* kParamEQEditorSource = "jucekestovalib/src/widgets/editors/ParamEQEditor";
constexpr int L = EQ::kMarginLeft;
constexpr int Rm = EQ::kMarginRight;
constexpr int T = EQ::kMarginTop;
constexpr int B = EQ::kMarginBottom;


// Level (dB) of the response at hz, with a dead band (a zero, NaN) at the bottom of any range.
double LevelDb(const EQ::Model& model, double hz)
{
    // The floor meets the formula, as 20 * log10(1e-15) is -300. NaN fails the comparison and
    // takes the floor too.
    const double m = model.TotalMagnitude(hz);
    return m > 1e-15 && std::isfinite(m) ? 20.0 * std::log10(m) : -300.0;
}

} // namespace

ParamEQ::Attributes ParamEQ::GetParamEQAttribute(XmlNode* node, BuilderContext& context)
{
    // Starts from the struct's defaults, and each default is handed to the reader of its
    // attribute.
    Attributes a;
    const XmlNode* style = GetStyleNode(node->first_attribute("predefined-style"), context.mStyles,
                                        context.mStringConstants);
    const auto find = [&](std::string_view name) { return FindAttribute(name, node, style); };
    if (const XmlAttribute* c = find("color"))
        a.colour = KColour::GetColourFromAttribute(c, context);
    a.pointSize = RawLeadingInt(find("point-size"), a.pointSize);
    a.dbLines = RawLeadingInt(find("dB-lines"), a.dbLines);
    a.freqLines = RawLeadingInt(find("freq-lines"), a.freqLines);
    a.drawGrid = RawFlag(find("draw-grid"), a.drawGrid);
    a.drawGlow = RawFlag(find("draw-glow"), a.drawGlow);
    a.invertedQ = RawFlag(find("inverted-q"), a.invertedQ);
    if (const XmlAttribute* pin = find("pin-image")) {
        // Aliases are replaced before the lookup, so the check sees the final name. An empty name
        // means no pin image, while a name that is not found stops the build.
        a.pinImage = ReplaceAliases(RawAttributeText(*pin), context.mStringConstants);
        std::string fullName;
        if (!a.pinImage.empty()
            && !KestovaImageManager::GetInstance()->CheckImageExists(a.pinImage, fullName, false, false))
            throw CException("Can't find image " + a.pinImage + " for param-eq ",
                             "Kestova::JuceKestovaLib::ParamEQ::GetParamEQAttribute", __LINE__);
    }
    return a;
}

std::unique_ptr<ParamEQ> ParamEQ::Create(XmlNode* node, const std::string& name, BuilderContext& context)
{
    const ParametersAttributes parameters = GetParametersAttributes(node, name, context, "param");
    // The order of ids carries their meaning: the 18 band values as laid out by FrequencyIndex,
    // then the selected band. The single id, when present, goes first.
    std::vector<std::uint32_t> ids;
    if (node->first_attribute("param") != nullptr && parameters.mId != kNoParamId)
        ids.push_back(parameters.mId);
    for (const std::uint32_t id : parameters.mIds)
        if (id != kNoParamId)
            ids.push_back(id);
    // The bands read 18 values unconditionally: a shorter list is refused here.
    if (ids.size() < kParameterCount)
        throw CException("param-eq " + name + " needs 18 parameters (19 with the selected band), not "
                             + std::to_string(ids.size()),
                         kParamEQEditorSource, __LINE__);
    // Ids after the 19th are dropped, so that index 18 can only be the selected band.
    ids.resize(std::min<std::size_t>(ids.size(), kParameterCount + 1));
    const Attributes attributes = GetParamEQAttribute(node, context);
    return std::make_unique<ParamEQ>(name, attributes, context.mGenerator, ids);
}

ParamEQ::ParamEQ(const std::string& name, const Attributes& attributes, IParameterControllerGenerator* generator,
                 const std::vector<std::uint32_t>& ids)
    : SmartComponent(name), IViewControlled(generator, ids.front(), this), mAttributes(attributes)
{
    // The base class took the first id and the rest are added here. Controller's indices depend on
    // the entries keeping the order of ids, which must not be empty.
    InitControllers(std::vector<std::uint32_t>(ids.begin() + 1, ids.end()));
    if (mAttributes.freqLines < 1)
        throw std::runtime_error("mNumGridLines must be greater than 0. widgets/ParamEQEditor");
    if (GetEntries().size() < kParameterCount)
        throw CException("param-eq " + name + " needs 18 parameters", kParamEQEditorSource, __LINE__);
    // Set before UpdateBandPoint first computes the coefficients below.
    mModel.SetInvertedQ(mAttributes.invertedQ);
    for (int b = 0; b < EQ::kBands; ++b) {
        MappingTools::MappedRange range;
        // A plain 0..1 range is no frequency range: the band keeps its own.
        if (Controller(FrequencyIndex(b)).GetMappedRange(range) && (range.minimum != 0.0f || range.maximum != 1.0f)) {
            EQ::Band& band = mModel.Bands()[static_cast<std::size_t>(b)];
            band.rangeMin = range.minimum;
            band.rangeMax = range.maximum;
        }
    }
    for (int b = 0; b < EQ::kBands; ++b) {
        auto point = std::make_unique<DraggablePoint>("Point " + std::to_string(b), this, b, juce::Point<int>(100, 100));
        const int size = GetScaledPointSize();
        point->setSize(size, size);
        point->SetColour(mAttributes.colour);
        addAndMakeVisible(*point);
        // A provisional place; UpdateBandPoint moves each point to its band's values before the
        // constructor ends.
        point->SetCentre(100, 100);
        mPoints[static_cast<std::size_t>(b)] = std::move(point);
    }
    // Without a 19th parameter the selection id stays unset and SelectBand does nothing.
    if (GetEntries().size() > kParameterCount)
        mSelectionId = GetEntries()[kParameterCount].mParamId;
    if (!mAttributes.pinImage.empty())
        AddImage("pin-image", mAttributes.pinImage, false);
    // 0x33 is 51 of 255, a grid at 20% opacity. The cast picks the 8-bit overload of withAlpha.
    mGridColour = mAttributes.colour.withAlpha(static_cast<std::uint8_t>(0x33));
    SetClickOnMouseDown(true);
    // Each band must be in the model before UpdateCurve, which sums up the response of them all.
    for (int b = 0; b < EQ::kBands; ++b)
        UpdateBandPoint(b);
    UpdateCurve();
    repaint();
}

ParamEQ::~ParamEQ() = default;

int ParamEQ::FrequencyIndex(int band)
{
    // The first and last bands take 3 values (frequency, gain, on) and the middle ones 4, with Q
    // before on: 3 + 4 + 4 + 4 + 3 = 18. A band out of range is clamped to the nearest one.
    static constexpr std::array<int, EQ::kBands> kFirst{0, 3, 7, 11, 15};
    return kFirst[static_cast<std::size_t>(std::clamp(band, 0, EQ::kBands - 1))];
}

int ParamEQ::QIndex(int band)
{
    // -1 marks a band without Q. Callers must test for it before passing the index to Controller.
    return band > 0 && band < EQ::kBands - 1 ? FrequencyIndex(band) + 2 : -1;
}

int ParamEQ::OnIndex(int band)
{
    // On is the last value of each band: band 2 gives 7 + 3 = 10 and band 4 gives 15 + 2 = 17, the
    // last of the 18.
    return band > 0 && band < EQ::kBands - 1 ? FrequencyIndex(band) + 3 : FrequencyIndex(band) + 2;
}

int ParamEQ::GainToY(float gain, int height)
{
    // Gain 1 lies on the top margin and gain 0 on the bottom one; with 200 usable pixels, 0.5 is
    // 100 below the top margin.
    return T - static_cast<int>((gain - 1.0f) * static_cast<float>(height - B - T));
}

float ParamEQ::YToGain(int y, int height)
{
    // The inverse of GainToY, clamped so that a drag beyond the margins stops at 0 or 1. A view
    // with no usable height gives the middle value instead of dividing by zero.
    const int usable = height - B - T;
    if (usable <= 0)
        return 0.5f;
    return std::clamp(1.0f - static_cast<float>(y - T) / static_cast<float>(usable), 0.0f, 1.0f);
}

IParameterController& ParamEQ::Controller(int index) const
{
    // The index is not checked; it must come from the index methods or be kParameterCount when a
    // selection parameter exists.
    return *GetEntries()[static_cast<std::size_t>(index)].mController;
}

void ParamEQ::Write(int index, float value)
{
    // NaN (a zero-sized view) never reaches a parameter.
    Controller(index).SetValue(std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : 0.0f, true);
}

float ParamEQ::Ratio() const
{
    // Scales strokes and dashes with the view: a height of 300 against a reference of 200 gives
    // 1.5. It stays 1 until a reference height has been recorded.
    return mReferenceHeight > 0 ? static_cast<float>(getHeight()) / static_cast<float>(mReferenceHeight) : 1.0f;
}

int ParamEQ::GetScaledPointSize()
{
    return static_cast<int>(static_cast<float>(mAttributes.pointSize) * GetScale());
}

void ParamEQ::UpdateAfterChildrenLoading()
{
    // The height at this moment becomes the reference that Ratio compares later heights with.
    mReferenceHeight = getHeight();
}

void ParamEQ::UpdateLayout()
{
    SmartComponent::UpdateLayout();
    const int size = GetScaledPointSize();
    for (auto& point : mPoints) {
        // The centre is saved first, because setSize keeps the top-left corner and would shift it.
        const juce::Point<int> centre = point->GetCentre();
        point->setSize(size, size);
        point->SetCentre(centre);
    }
    UpdateViewFromModel(-1);
}

void ParamEQ::UpdateViewFromModel(std::int32_t paramId)
{
    // A change of selection moves only the ring, so the curve is not recomputed. Other ids, and
    // the -1 used for a full refresh, fall through to a complete update.
    if (mSelectionId != kNone && static_cast<std::uint32_t>(paramId) == mSelectionId) {
        for (const ViewControlledEntry& entry : GetEntries())
            if (entry.mParamId == mSelectionId)
                SelectBand(entry.mController->GetDiscreteValue());
        return;
    }
    for (int b = 0; b < EQ::kBands; ++b)
        UpdateBandPoint(b);
    UpdateCurve();
    repaint();
}

void ParamEQ::SelectBand(int band)
{
    if (mSelectionId == kNone || band < 0 || band >= EQ::kBands)
        return;
    // The old ring goes off before the new one comes on, so selecting the same band again leaves
    // it lit.
    mPoints[static_cast<std::size_t>(mSelected)]->SetRing(false);
    mPoints[static_cast<std::size_t>(band)]->SetRing(true);
    mSelected = band;
    // Bands 0 to 4 are spread over 0..1, so band 3 is written as 0.75.
    Controller(static_cast<int>(kParameterCount)).SetValue(static_cast<float>(band) * 0.25f, false);
}

void ParamEQ::UpdateBandPoint(int band)
{
    EQ::Band& b = mModel.Bands()[static_cast<std::size_t>(band)];
    b.frequency = Controller(FrequencyIndex(band)).GetValue();
    b.gain = Controller(GainIndex(band)).GetValue();
    if (QIndex(band) >= 0)
        b.q = Controller(QIndex(band)).GetValue();
    // Rounded up, so a value above 0 counts as on: 0.1 becomes 1.
    b.on = static_cast<int>(std::ceil(Controller(OnIndex(band)).GetValue()));
    DraggablePoint& point = *mPoints[static_cast<std::size_t>(band)];
    const double x = mModel.BandFrequencyToX(b.frequency, band, getWidth());
    // Converting NaN or infinity to int is undefined, so such a position falls back to 0.
    point.SetCentre(std::isfinite(x) ? static_cast<int>(x) : 0, GainToY(b.gain, getHeight()));
    point.setVisible(b.on != 0);
    // The curve is not rebuilt here; callers run UpdateCurve once after the last band.
    mModel.ComputeCoefficients();
}

void ParamEQ::UpdateCurve()
{
    // Cleared before the size test, so a view too small for a curve draws none rather than the
    // previous one.
    mCurve.clear();
    mFill.clear();
    mCurvePoints.clear();
    const int w = getWidth();
    const int h = getHeight();
    const float usable = static_cast<float>(h - B - T);
    if (w - L - Rm <= 0 || h <= 0)
        return;
    mCurve.startNewSubPath(static_cast<float>(L), EQ::Model::LevelToY(LevelDb(mModel, EQ::kAxisMin), h));
    mFill.startNewSubPath(0.0f, usable / 2.0f);
    const double end = EQ::Model::FrequencyToX(20000.0, w) - 0.5;
    const double decades = std::log10(static_cast<double>(EQ::kAxisSpan));
    std::vector<float> ys;
    std::vector<int> columns;
    for (int j = L + 1; j < end; ++j) {
        // Columns are spaced logarithmically: the left margin is kAxisMin, the right one kAxisMin
        // * kAxisSpan, and the column halfway is kAxisMin times the square root of kAxisSpan.
        const double f = EQ::kAxisMin * std::pow(10.0, (j - L) * decades / (w - L - Rm));
        ys.push_back(EQ::Model::LevelToY(LevelDb(mModel, f), h));
        columns.push_back(j);
    }
    // Smoothing needs the whole row of levels, hence two passes. The loop below pairs ys with
    // columns by index, so the result must not be longer than the input.
    ys = EQ::SmoothCurvePoints(ys);
    // A very narrow view may have no column to sample, and front() and back() need at least one.
    if (ys.empty()) {
        mFill.closeSubPath();
        return;
    }
    // The fill reaches from edge to edge of the view, holding the first and last levels across the
    // margins, while the curve stays between them.
    mFill.lineTo(0.0f, ys.front());
    for (std::size_t i = 0; i < ys.size(); ++i) {
        const auto x = static_cast<float>(columns[i]);
        mCurve.lineTo(x, ys[i]);
        mFill.lineTo(x, ys[i]);
        mCurvePoints.emplace_back(x, ys[i]);
    }
    mFill.lineTo(static_cast<float>(w), ys.back());
    mFill.lineTo(static_cast<float>(w), usable / 2.0f);
    mFill.closeSubPath();
}

std::vector<int> ParamEQ::GainLineRows() const
{
    std::vector<int> rows;
    const int n = mAttributes.dbLines;
    // 0 would divide by nothing: no gain lines, as for a negative count.
    if (n <= 0)
        return rows;
    const int h = getHeight();
    // Rows divide the usable height into 60 steps with row 0 at 30, the middle. The spacing 30 / n
    // is an integer division: 3 lines give steps of 10, and 4 give 7.
    const auto row = [&](int i) {
        return static_cast<int>(std::floor(static_cast<double>(h - B)
                                           - (i * (30 / n) + 30) * static_cast<double>(h - B - T) / 60.0));
    };
    // The middle row comes first because PaintContent draws the first entry solid and the others
    // dashed.
    rows.push_back(row(0));
    // The outermost rows at -n and n are left out; with n = 3 this adds -2, -1, 1 and 2.
    for (int i = -n + 1; i <= n - 1; ++i)
        if (i != 0)
            rows.push_back(row(i));
    return rows;
}

std::vector<ParamEQ::FrequencyLabel> ParamEQ::FrequencyLabels(const juce::Font& font) const
{
    std::vector<FrequencyLabel> labels;
    const int n = std::max(mAttributes.freqLines, 1);
    const int w = getWidth();
    const auto fh = static_cast<int>(font.getHeight());
    const int top = static_cast<int>(static_cast<float>(getHeight()) - font.getHeight());
    for (int i = 0; i <= n; ++i) {
        // Equal steps in the exponent give equal distances on the logarithmic axis; n = 3 uses the
        // powers 0, 1/3, 2/3 and 1 of kAxisSpan.
        const double f = EQ::kAxisMin * std::pow(static_cast<double>(EQ::kAxisSpan), static_cast<double>(i) / n);
        const auto x = static_cast<float>(EQ::Model::FrequencyToX(f, w));
        FrequencyLabel label;
        label.x = x;
        if (i == n) {
            // The last text comes from the constant, so rounding in pow cannot show up in it.
            label.text = EQ::FormatEQAxisValue(20000.0);
            const float tw = font.getStringWidthFloat(label.text);
            label.box = {static_cast<int>(x - tw / 2.0f - 12.0f), top, static_cast<int>(tw) + Rm, fh};
        } else if (i == 0) {
            label.text = EQ::FormatEQAxisValue(f) + "Hz";
            const float tw = font.getStringWidthFloat(label.text);
            label.box = {static_cast<int>(x - tw / 2.0f), top, static_cast<int>(tw), fh};
        } else {
            // Only inner labels get a grid line; the two ends carry text alone.
            label.line = true;
            label.text = EQ::FormatEQAxisValue(f);
            const float tw = font.getStringWidthFloat(label.text);
            label.box = {static_cast<int>(x - 3.0f - tw / 2.0f), top, static_cast<int>(tw), fh};
        }
        labels.push_back(label);
    }
    return labels;
}

void ParamEQ::PaintContent(juce::Graphics& g)
{
    SmartComponent::PaintContent(g);
    const float r = Ratio();
    const auto h = static_cast<float>(getHeight());
    if (mAttributes.drawGrid) {
        const float dashes[] = {5.0f * r, 2.0f * r};
        const juce::PathStrokeType thin(r);
        const auto dashed = [&](juce::Line<float> line) {
            juce::Path p;
            p.startNewSubPath(line.getStart());
            p.lineTo(line.getEnd());
            juce::Path d;
            // The two lengths are one dash and one gap, 5 on and 2 off before scaling.
            thin.createDashedStroke(d, p, dashes, 2);
            g.fillPath(d);
        };
        const juce::Font font = GetEffectiveFont();
        g.setFont(font);
        g.setColour(mGridColour);
        for (const FrequencyLabel& label : FrequencyLabels(font)) {
            if (label.line)
                dashed({label.x, static_cast<float>(T), label.x, h - static_cast<float>(B)});
            g.drawText(label.text, label.box, juce::Justification::centred, false);
        }
        // The gain lines stop where the sampled curve does, half a pixel short of the 20 kHz
        // position.
        const auto right = static_cast<float>(static_cast<int>(EQ::Model::FrequencyToX(20000.0, getWidth()) - 0.5));
        const std::vector<int> rows = GainLineRows();
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const auto y = static_cast<float>(rows[i]);
            if (i == 0)
                g.fillRect(juce::Rectangle<float>(static_cast<float>(L), y, right - static_cast<float>(L), 1.0f));
            else
                dashed({static_cast<float>(L), y, right, y});
        }
    }
    if (mAttributes.drawGlow) {
        KLookAndFeel::GetInstance()->StrokePathWithGlow(g, mCurve, 3.0f * r, 30.0f * r, mAttributes.colour);
    } else {
        g.setColour(mAttributes.colour);
        g.strokePath(mCurve, juce::PathStrokeType(3.0f * r, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }
    // A fifth of the colour's own opacity, so 255 becomes 51.
    const int alpha = std::min(255, static_cast<int>(std::lround(mAttributes.colour.getAlpha() * 0.2)));
    g.setColour(mAttributes.colour.withAlpha(static_cast<std::uint8_t>(alpha)));
    g.fillPath(mFill);
}

void ParamEQ::PointPressed(DraggablePoint&, int index, juce::Point<int>, const juce::MouseEvent&)
{
    SelectBand(index);
    if (QIndex(index) >= 0)
        mQAtPress = Controller(QIndex(index)).GetValue();
}

void ParamEQ::PointDragged(DraggablePoint&, int index, juce::Point<int> position, const juce::MouseEvent& e)
{
    if (index < 0 || index >= EQ::kBands)
        return;
    const int usable = getHeight() - B - T;
    if (e.mods.isRightButtonDown()) {
        // Q of a peak from the vertical distance since the press; a shelf has none.
        if (QIndex(index) >= 0 && usable > 0) {
            // Dragging down is positive and lowers the value: 50 pixels of 200 usable give 0.25,
            // taking a Q of 0.6 at the press to 0.35.
            const float dq = std::clamp(static_cast<float>(std::lround(e.getDistanceFromDragStartY()))
                                            / static_cast<float>(usable),
                                        -1.0f, 1.0f);
            Write(QIndex(index), mQAtPress - dq);
        }
    } else {
        Write(FrequencyIndex(index),
              static_cast<float>(mModel.XToNormFrequency(position.x, index, getWidth())));
        Write(GainIndex(index), YToGain(position.y, getHeight()));
    }
    // Reads the parameters back, so the point lands on the clamped values rather than under the
    // mouse.
    UpdateViewFromModel(-1);
}

void ParamEQ::PointDoubleClicked(DraggablePoint&, int index, const juce::MouseEvent& e)
{
    // The right button belongs to the Q drag, so a double click with it does not reset anything.
    if (e.mods.isRightButtonDown() || index < 0 || index >= EQ::kBands)
        return;
    // 0.5 is the middle of the gain range; frequency and Q stay as they are.
    Write(GainIndex(index), 0.5f);
    UpdateViewFromModel(-1);
}

} // namespace Kestova::JuceKestovaLib
