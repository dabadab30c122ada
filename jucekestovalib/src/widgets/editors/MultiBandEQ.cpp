// The multi-band EQ view and its bands.

#include "jucekestovalib/src/widgets/editors/MultiBandEQ.h"

#include "basictools/Exception.h"
#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucekestovalib/src/DeclarativeUI/XmlTemplating.h"
#include "jucekestovalib/src/graphics/KColour.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

namespace {

// Draws the combined response of a set of EQ bands and lets the user edit each band through a
// draggable point. XML declarations become bands and points that share one index, which also
// selects the ringed point. Each band caches a magnitude per pixel column, and the widget
// multiplies those of the bands that are on into one row per column for painting. A parameter
// change or a drag ends in the band's recompute, which calls back into the widget to rebuild the
// curve, move the point and repaint. Layout has to run before anything shows, because it creates
// the column frequencies that the magnitudes, the grid and dragging depend on.
constexpr const char* kMultiBandFile = "jucekestovalib/src/widgets/editors/MultiBandEQ";
// The order must match Band::Role, since a name's position here is used directly as the role's
// index.
constexpr std::array<std::string_view, 4> kRoleNames{"Freq", "Gain", "Q", "Active"};

// A Q of 0 would divide by nothing: the analogue forms take a small floor instead.
constexpr float kSmallestQ = 1e-3f;

// A band as read from XML, held until the widget exists. ids and roles are parallel: roles[i]
// names the use of ids[i].
struct BandDeclaration
{
    Band::BandType type = Band::Peak;
    std::vector<std::uint32_t> ids;
    std::vector<std::string> roles;
};

// The match is exact and case-sensitive; any other text throws, so a misspelt type stops the build
// of the widget instead of falling back to a peak.
Band::BandType TypeOf(const std::string& text)
{
    if (text == "LowShelf")
        return Band::LowShelf;
    if (text == "HiShelf")
        return Band::HiShelf;
    if (text == "Peak")
        return Band::Peak;
    throw CException("[MultiBandEQ] Unknown band type : " + text + ".", kMultiBandFile, __LINE__);
}

std::vector<BandDeclaration> ReadBands(XmlNode* element, const std::string& name, BuilderContext& context)
{
    std::vector<BandDeclaration> bands;
    ForEachChildNode(
        element, context, "band",
        [&](XmlNode* child) {
            const ParametersAttributes parameters = GetParametersAttributes(child, name, context, "param");
            BandDeclaration band;
            band.type = TypeOf(GetRequiredStringAttribute("type", child, nullptr, context.mStringConstants, name));
            band.ids = parameters.mIds;
            band.roles = parameters.mTitles;
            bands.push_back(std::move(band));
        },
        kTemplatingNone);
    return bands;
}

} // namespace

// ---- Band -----------------------------------------------------------------------------------------

namespace {

// The first id of a band's binding; the checks of the band's list come before its controllers.
std::uint32_t FirstBandId(const std::vector<std::uint32_t>& ids, const std::vector<std::string>& roles)
{
    // This runs in Band's initialiser list, so a bad list throws before the base class receives
    // any id.
    if (ids.size() > 4)
        throw CException("[MultiBandEQ] Too many parameters for a band.", kMultiBandFile, __LINE__);
    // Only roles that have an id at the same position count: with two ids and the roles Freq, Q,
    // Gain, the Gain is treated as missing. Finding both names also proves that ids holds at least
    // two elements, which makes the front() below valid.
    for (const char* required : {"Freq", "Gain"})
        if (std::find(roles.begin(), roles.begin() + static_cast<std::ptrdiff_t>(std::min(roles.size(), ids.size())),
                      required)
            == roles.begin() + static_cast<std::ptrdiff_t>(std::min(roles.size(), ids.size())))
            throw CException(std::string("[MultiBandEQ] Unable to find mandatory parameter(s) : ") + required + ".",
                             kMultiBandFile, __LINE__);
    return ids.front();
}

} // namespace

Band::Band(BandType type, Owner* owner, int index, IParameterControllerGenerator* generator,
           const std::vector<std::uint32_t>& ids, const std::vector<std::string>& roles)
    : IViewControlled(generator, FirstBandId(ids, roles), nullptr), mType(type), mOwner(owner), mIndex(index)
{
    // The base constructor has already taken the first id, so only the rest are added. This keeps
    // the entries in the order of ids, which mRoleEntries relies on.
    if (ids.size() > 1)
        InitControllers(std::vector<std::uint32_t>(ids.begin() + 1, ids.end()));
    // Ids without a role, or with an unknown one, get a controller but no role. If a role is named
    // twice, the last one wins.
    for (std::size_t i = 0; i < ids.size() && i < roles.size(); ++i) {
        const auto found = std::find(kRoleNames.begin(), kRoleNames.end(), roles[i]);
        if (found == kRoleNames.end())
            continue;
        const auto role = static_cast<std::size_t>(found - kRoleNames.begin());
        mRoleIds[role] = static_cast<std::int32_t>(ids[i]);
        mRoleEntries[role] = i;
        mRoleBound[role] = true;
    }
    // The ranges must be read before the values below, which are converted through them. A role
    // whose controller reports no mapped range keeps the default-constructed one.
    for (std::size_t role = Freq; role <= Q; ++role) {
        if (IParameterController* c = RoleController(static_cast<Role>(role))) {
            MappingTools::MappedRange range;
            if (c->GetMappedRange(range))
                mRanges[role] = range;
        }
    }
    // The bound values as they stand when the view is built.
    for (std::size_t role = Freq; role <= Q; ++role)
        if (IParameterController* c = RoleController(static_cast<Role>(role)))
            mValues[role] = mRanges[role].NormalizedToValue(c->GetValue());
    // Without an Active parameter the band keeps its initial state, which is on.
    if (IParameterController* c = RoleController(Active))
        mOn = c->GetValue() > 0.5f;
}

// Returns null for an unbound role. The pointer still belongs to the binding's entry, so callers
// must not delete it.
IParameterController* Band::RoleController(Role role) const
{
    if (!mRoleBound[role])
        return nullptr;
    return GetEntries()[mRoleEntries[role]].mController.get();
}

void Band::UpdateViewFromModel(std::int32_t paramId)
{
    // Internal parameters' ids have their top bit set: they read as negative here.
    for (std::size_t role = Freq; role <= Active; ++role) {
        if (!mRoleBound[role] || mRoleIds[role] != paramId)
            continue;
        const float v = RoleController(static_cast<Role>(role))->GetValue();
        bool changed = false;
        // A switch does not alter the band's own magnitudes, but the notification is still needed:
        // it makes the owner take the band in or out of the product and show or hide its point.
        if (role == Active) {
            changed = mOn != (v > 0.5f);
            mOn = v > 0.5f;
        } else {
            const float value = mRanges[role].NormalizedToValue(v);
            changed = value != mValues[role];
            mValues[role] = value;
        }
        // Recomputing only on a real difference avoids rebuilding the whole curve when a value is
        // reported again unchanged.
        if (changed)
            ComputeMagnitudes(true);
        return;
    }
}

void Band::SetFrequencyAndGain(float hz, float db)
{
    // The bounds are sorted first because a mapped range may run downwards, and std::clamp
    // requires low <= high. NaN and infinity become the lower bound.
    const auto clampInto = [](float value, const MappingTools::MappedRange& range) {
        const float lo = std::min(range.minimum, range.maximum);
        const float hi = std::max(range.minimum, range.maximum);
        return std::isfinite(value) ? std::clamp(value, lo, hi) : lo;
    };
    mValues[Freq] = clampInto(hz, mRanges[Freq]);
    mValues[Gain] = clampInto(db, mRanges[Gain]);
    // No null check is needed for these two controllers: the constructor refuses a band without
    // Freq and Gain. Q is optional, hence the test in SetNormalisedQ.
    RoleController(Freq)->SetValue(mRanges[Freq].ValueToNormalized(mValues[Freq]), false);
    RoleController(Gain)->SetValue(mRanges[Gain].ValueToNormalized(mValues[Gain]), false);
    ComputeMagnitudes(true);
}

void Band::SetNormalisedQ(float q)
{
    if (!HasRole(Q))
        return;
    q = std::isfinite(q) ? std::clamp(q, 0.0f, 1.0f) : 0.0f;
    mValues[Q] = mRanges[Q].NormalizedToValue(q);
    RoleController(Q)->SetValue(q, false);
    ComputeMagnitudes(true);
}

// This only stores the columns. The cached magnitudes stay those of the old columns until
// ComputeMagnitudes runs, so callers must follow with it.
void Band::SetColumns(const std::vector<float>& frequencies)
{
    mColumns = frequencies;
}

float Band::MagnitudeAt(float hz) const
{
    // The factor is ln(10)/40, so a is the square root of the linear gain: +12 dB gives a of about
    // 2 and a full gain of a * a, about 4. At 0 dB a is 1 and all three shapes give exactly 1.
    const float a = std::exp(mValues[Gain] * 0.057564627f);
    const float q = std::max(mValues[Q], kSmallestQ);
    const float f0 = std::max(mValues[Freq], 1e-3f);
    // x is the squared ratio to the band's frequency, so x = 1 at that frequency.
    const float x = (hz / f0) * (hz / f0);
    const float axq = a * x / (q * q);
    switch (mType) {
    // Far below the band's frequency this tends to a * a, the full gain, and far above it to 1. At
    // the frequency itself the root is 1 and a remains, half the gain in dB: a +12 dB shelf passes
    // through +6 dB there. The high shelf is its mirror image.
    case LowShelf:
        return a * std::sqrt(((a - x) * (a - x) + axq) / ((1.0f - a * x) * (1.0f - a * x) + axq));
    case HiShelf:
        return a * std::sqrt(((1.0f - a * x) * (1.0f - a * x) + axq) / ((a - x) * (a - x) + axq));
    case Peak:
    default: {
        // At the band's frequency d is 0 and the result is a * a, the full gain. Away from it d
        // dominates and the result tends to 1; a larger Q shrinks h and so narrows the peak.
        const float h = x / (q * q);
        const float d = (1.0f - x) * (1.0f - x);
        return std::sqrt((a * a * h + d) / (h / (a * a) + d));
    }
    }
}

void Band::ComputeMagnitudes(bool notify)
{
    mMagnitudes.resize(mColumns.size());
    for (std::size_t i = 0; i < mColumns.size(); ++i)
        mMagnitudes[i] = MagnitudeAt(mColumns[i]);
    // Callers that handle several bands, or refresh the curve themselves, pass false so that the
    // owner does not rebuild its response for each band.
    if (notify && mOwner != nullptr)
        mOwner->OnBandChanged(*this, mIndex);
}

// ---- MultiBandEQ ----------------------------------------------------------------------------------

namespace {

// The widget's own binding; a view bound to nothing watches its first band's frequency (as an
// entry without a role) so that its binding is never empty.
std::vector<std::uint32_t> OwnIds(const std::vector<std::uint32_t>& ids, const std::vector<BandDeclaration>& bands,
                                  const std::string& name)
{
    if (!ids.empty())
        return ids;
    if (bands.empty() || bands.front().ids.empty())
        throw CException("multibandeq " + name + ": neither bands nor an EditedBand parameter are bound",
                         kMultiBandFile, __LINE__);
    return {bands.front().ids.front()};
}

} // namespace

std::unique_ptr<MultiBandEQ> MultiBandEQ::Create(XmlNode* element, const std::string& name, BuilderContext& context)
{
    const ParametersAttributes parameters = GetParametersAttributes(element, name, context, "param");
    std::vector<std::uint32_t> ids = parameters.mIds;
    std::vector<std::string> roles = parameters.mTitles;
    // The element's own parameter goes to the front with an empty role, so that ids and roles stay
    // aligned by position.
    if (element->first_attribute("param") != nullptr && parameters.mId != kNoParamId) {
        ids.insert(ids.begin(), parameters.mId);
        roles.insert(roles.begin(), std::string());
    }
    // The bands are read before the widget is made, because the widget's own binding may have to
    // borrow the first band's frequency id.
    const std::vector<BandDeclaration> bands = ReadBands(element, name, context);
    const std::vector<std::uint32_t> own = OwnIds(ids, bands, name);
    // With a borrowed id no role may remain, or that frequency could be taken for the EditedBand
    // parameter.
    if (ids.empty())
        roles.clear();
    auto widget = std::make_unique<MultiBandEQ>(name, context.mGenerator, own, roles);
    if (const XmlAttribute* grid = element->first_attribute("grid-color"))
        widget->SetGridColour(KColour::GetColourFromAttribute(grid, context));
    DraggablePoint::GetDraggablePointAttribute(*widget, element, context);
    for (const BandDeclaration& band : bands)
        widget->AddBand(band.type, band.ids, band.roles);
    // Item k of EditedBand stands for band k, so the counts must agree: four bands need a
    // parameter with four values. The check comes after the bands are added, since it counts them.
    if (IParameterController* edited = widget->EditedBandController()) {
        const std::int32_t items = edited->GetNbValues();
        if (items != static_cast<std::int32_t>(widget->mBands.size()))
            throw CException("multibandeq " + name + ": the number of bands (" + std::to_string(widget->mBands.size())
                                 + ") must match the number of values in the EditedBand param ("
                                 + std::to_string(items) + ").",
                             kMultiBandFile, __LINE__);
    }
    widget->UpdateSelection();
    return widget;
}

void MultiBandEQ::GetMultiBandEQAttribute(MultiBandEQ& widget, XmlNode* element, const std::string& name,
                                          BuilderContext& context)
{
    for (const BandDeclaration& band : ReadBands(element, name, context))
        widget.AddBand(band.type, band.ids, band.roles);
}

// The generator is kept because bands are added after construction and each needs it to make its
// controllers; it must therefore stay valid while bands can still be added.
MultiBandEQ::MultiBandEQ(const std::string& name, IParameterControllerGenerator* generator,
                         const std::vector<std::uint32_t>& ids, const std::vector<std::string>& roles)
    : SmartComponent(name), IViewControlledWithParamList(generator, this, 1, {"EditedBand"}, ids, roles),
      mGenerator(generator)
{
    RegisterSlot<void(const std::string&)>("SetPointsColor", [this](const std::string& text) { SetPointsColour(text); });
}

MultiBandEQ::~MultiBandEQ()
{
    // The points go before the bands they report to.
    for (auto& point : mPoints)
        removeChildComponent(point.get());
    mPoints.clear();
    mBands.clear();
}

void MultiBandEQ::AddBand(Band::BandType type, const std::vector<std::uint32_t>& ids,
                          const std::vector<std::string>& roles)
{
    if (ids.empty())
        throw CException("[MultiBandEQ] Unable to find mandatory parameter(s) : Freq.", kMultiBandFile, __LINE__);
    // The band and its point take the same index, their position in both vectors. Bands are never
    // removed one by one, so the index stays valid for the callbacks. If the Band constructor
    // throws, neither vector has grown.
    const int index = static_cast<int>(mBands.size());
    mBands.push_back(std::make_unique<Band>(type, this, index, mGenerator, ids, roles));
    auto point = std::make_unique<DraggablePoint>(getName().toStdString() + std::to_string(index), this, index,
                                                  juce::Point<int>(0, 0));
    addAndMakeVisible(*point);
    mPoints.push_back(std::move(point));
    // Before the first layout there are no columns: the magnitudes stay empty and the response has
    // nothing to fill until UpdateLayout runs.
    mBands.back()->SetColumns(mColumnFrequencies);
    mBands.back()->ComputeMagnitudes(false);
    UpdateResponse();
    UpdateBandPoint(static_cast<std::size_t>(index));
}

void MultiBandEQ::SetPointsColour(const std::string& hexText)
{
    // std::stoul's own errors (no hexadecimal number, past 32 bits) leave the slot untouched.
    const unsigned long value = std::stoul(hexText, nullptr, 16);
    // Where unsigned long has 64 bits, std::stoul accepts more than eight hexadecimal digits, so
    // the 32-bit limit is checked here as well.
    if (value > 0xFFFFFFFFul)
        throw std::out_of_range("SetPointsColor: " + hexText);
    // The value is read as ARGB, so the text needs its alpha digits: "FFFF8000" is an opaque
    // orange, while "FF8000" has alpha 0 and is invisible.
    const juce::Colour colour(static_cast<juce::uint32>(value));
    mPointStyle.mColour = colour;
    for (auto& point : mPoints)
        if (point->GetColour() != colour)
            point->SetColour(colour);
}

float MultiBandEQ::ColumnFrequency(float t)
{
    // Equal steps of t are equal frequency ratios: 0 gives 10 Hz, 0.5 about 548 Hz and 1 gives 30
    // kHz. The clamp removes rounding errors at both ends.
    return std::clamp(std::pow(10.0f, kLogMin + kLogSpan * t), kMinHz, kMaxHz);
}

juce::Point<int> MultiBandEQ::PointPlace(float hz, float db, int width, int height)
{
    // The inverse of ColumnFrequency: 1000 Hz gives t = 2 / 3.477, about 0.575, so column 57 in a
    // width of 101. A frequency that is not finite goes to the left edge.
    const float f = std::clamp(std::isfinite(hz) ? hz : kMinHz, kMinHz, kMaxHz);
    const float t = std::clamp((std::log10(f) - kLogMin) / kLogSpan, 0.0f, 1.0f);
    const float x = static_cast<float>(width - 1) * t;
    // The gain is not clamped, so one beyond 15 dB puts the point outside the widget.
    const float y = (1.0f - (db + kGainRange) / (2.0f * kGainRange)) * static_cast<float>(height - 1);
    return {static_cast<int>(x), static_cast<int>(std::isfinite(y) ? y : 0.0f)};
}

float MultiBandEQ::LevelRow(float db, int height)
{
    // The same mapping as the y of PointPlace, which keeps points and curve on one scale. With a
    // height of 101, +15 dB is row 0, 0 dB row 50 and -15 dB row 100.
    return (1.0f - (db + kGainRange) / (2.0f * kGainRange)) * static_cast<float>(height - 1);
}

IParameterController* MultiBandEQ::EditedBandController() const
{
    if (!HasEditedBand())
        return nullptr;
    return GetEntries()[GetRoleEntries()[0]].mController.get();
}

void MultiBandEQ::UpdateLayout()
{
    SmartComponent::UpdateLayout();
    const int w = std::max(getWidth(), 0);
    mColumnFrequencies.assign(static_cast<std::size_t>(w), 0.0f);
    mColumnLevels.assign(static_cast<std::size_t>(w), 0.0f);
    mMinorColumns.clear();
    mDecadeColumns.clear();
    const int size = static_cast<int>(GetScale() * 64.0f);
    for (auto& point : mPoints) {
        // setSize keeps the top-left corner, so the centre is saved and restored. For a band that
        // is off this is the only placement, as UpdateBandPoint leaves its point where it is.
        const juce::Point<int> centre = point->GetCentre();
        point->setSize(size, size);
        point->SetCentre(centre);
    }
    float unit = 10.0f;
    float previous = 10.0f;
    for (int a = 0; a < w; ++a) {
        // A single column would divide by zero, so it takes the lowest frequency.
        const float t = w > 1 ? static_cast<float>(a) / static_cast<float>(w - 1) : 0.0f;
        const float f = ColumnFrequency(t);
        mColumnFrequencies[static_cast<std::size_t>(a)] = f;
        // A line falls on the first column that passes a multiple of unit. With unit 10 and
        // columns at 99 and 101 Hz, the floors are 9 and 10: the column is marked, and as 101 / 10
        // reaches 10 it is a decade too. unit then becomes 100, and the next lines come at 200,
        // 300 and so on. Column 0 is never marked, since previous starts at its frequency.
        if (std::floor(f / unit) != std::floor(previous / unit)) {
            mMinorColumns.push_back(a);
            if (f / unit >= 10.0f) {
                mDecadeColumns.push_back(a);
                unit *= 10.0f;
            }
        }
        previous = f;
    }
    // The bands recompute silently, and the response is built once after all of them have the new
    // columns.
    for (auto& band : mBands) {
        band->SetColumns(mColumnFrequencies);
        band->ComputeMagnitudes(false);
    }
    UpdateResponse();
    for (std::size_t i = 0; i < mPoints.size(); ++i)
        UpdateBandPoint(i);
}

void MultiBandEQ::UpdateResponse()
{
    const int h = getHeight();
    for (std::size_t i = 0; i < mColumnLevels.size(); ++i) {
        // Multiplying linear magnitudes adds their levels: two bands of about +6 dB give 2 * 2 =
        // 4, about +12 dB. With no band on, the product stays 1 and the curve lies on the 0 dB
        // row.
        float product = 1.0f;
        for (const auto& band : mBands)
            if (band->IsOn() && i < band->GetMagnitudes().size())
                product *= band->GetMagnitudes()[i];
        // The floor limits the level to -120 dB and avoids log10(0). The argument order matters:
        // with product first, std::max passes a NaN through to the test below, whereas the reverse
        // order would turn it into the floor.
        const float db = 20.0f * std::log10(std::max(product, 0.000001f));
        // NaN (a band whose values cannot be drawn) falls far below the widget.
        mColumnLevels[i] = std::isfinite(db) ? LevelRow(db, h) : static_cast<float>(10 * (h + 1));
    }
}

void MultiBandEQ::UpdateBandPoint(std::size_t index)
{
    if (index >= mBands.size() || index >= mPoints.size())
        return;
    const Band& band = *mBands[index];
    DraggablePoint& point = *mPoints[index];
    // The point of a band that is off is hidden but not moved; when the band comes back on, its
    // change notification brings it here again and it is placed anew.
    point.setVisible(band.IsOn());
    if (band.IsOn())
        point.SetCentre(PointPlace(band.GetFrequency(), band.GetGain(), getWidth(), getHeight()));
}

void MultiBandEQ::UpdateSelection()
{
    IParameterController* edited = EditedBandController();
    if (edited == nullptr)
        return;
    const std::int32_t k = edited->GetDiscreteValue();
    for (std::size_t i = 0; i < mPoints.size(); ++i)
        mPoints[i]->SetRing(static_cast<std::int32_t>(i) == k);
}

void MultiBandEQ::UpdateViewFromModel(std::int32_t paramId)
{
    // Band parameters do not pass through here; they reach the widget by way of OnBandChanged. A
    // view that borrowed its first band's frequency id has no EditedBand role, so it ignores that
    // id.
    if (HasEditedBand() && paramId == GetRoleIds()[0])
        UpdateSelection();
}

void MultiBandEQ::OnBandChanged(Band&, int index)
{
    UpdateResponse();
    UpdateBandPoint(static_cast<std::size_t>(index));
    repaint();
}

void MultiBandEQ::PaintContent(juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();
    g.fillAll(GetBackgroundColour());
    g.setColour(mGridColour);
    g.fillRect(0, h / 2 - 1, w, 2);
    // Without a layout, or at zero width, there is no first level to start the path from.
    if (mColumnLevels.empty())
        return;
    // Minor lines have half the grid colour's alpha: 255 gives 127.5, rounded to 128.
    const int minorAlpha = std::min(255, static_cast<int>(std::lround(mGridColour.getAlpha() * 0.5)));
    const juce::Colour minor = mGridColour.withAlpha(static_cast<juce::uint8>(minorAlpha));
    juce::Path curve;
    curve.startNewSubPath(0.0f, mColumnLevels[0]);
    // Both lists ascend, because UpdateLayout fills them from left to right, so one forward pass
    // with two cursors finds each line. Decade columns are in the minor list too; testing decades
    // first gives them the full colour.
    std::size_t nextDecade = 0, nextMinor = 0;
    for (int k = 1; k < static_cast<int>(mColumnLevels.size()); ++k) {
        while (nextDecade < mDecadeColumns.size() && mDecadeColumns[nextDecade] < k)
            ++nextDecade;
        while (nextMinor < mMinorColumns.size() && mMinorColumns[nextMinor] < k)
            ++nextMinor;
        if (nextDecade < mDecadeColumns.size() && mDecadeColumns[nextDecade] == k) {
            g.setColour(mGridColour);
            g.fillRect(k, 0, 1, h);
        } else if (nextMinor < mMinorColumns.size() && mMinorColumns[nextMinor] == k) {
            g.setColour(minor);
            g.fillRect(k, 0, 1, h);
        }
        curve.lineTo(static_cast<float>(k), mColumnLevels[static_cast<std::size_t>(k)]);
    }
    const juce::Colour fg = GetForegroundColour();
    g.setColour(fg);
    g.strokePath(curve, juce::PathStrokeType(2.0f));
    juce::Path fill(curve);
    // Closing the path along the middle row fills the area between the curve and 0 dB, above it
    // for a boost and below it for a cut.
    fill.lineTo(static_cast<float>(w), static_cast<float>(h) / 2.0f);
    fill.lineTo(0.0f, static_cast<float>(h) / 2.0f);
    fill.closeSubPath();
    juce::ColourGradient gradient(fg.withAlpha(static_cast<juce::uint8>(0x66)), 0.0f, 0.0f,
                                  fg.withAlpha(static_cast<juce::uint8>(0x66)), 0.0f, static_cast<float>(h), false);
    // The tint is strongest at the top and bottom edges and fades to fully transparent at the 0 dB
    // row.
    gradient.addColour(0.5, fg.withAlpha(static_cast<juce::uint8>(0)));
    g.setGradientFill(gradient);
    g.fillPath(fill);
}

void MultiBandEQ::PointPressed(DraggablePoint&, int index, juce::Point<int> position, const juce::MouseEvent& e)
{
    // Kept as the reference height for a right-button drag, which measures its offset from it.
    if (e.mods.isRightButtonDown())
        mRightPress = position;
    if (IParameterController* edited = EditedBandController()) {
        const std::int32_t count = edited->GetNbValues();
        // Converts the index to the normalised value of a list parameter: band 2 of 4 gives 2 / 3.
        // A single item has no span to divide by, so it gives 0.
        edited->SetValue(count > 1 ? static_cast<float>(index) / static_cast<float>(count - 1) : 0.0f, false);
        UpdateSelection();
    }
}

void MultiBandEQ::PointDragged(DraggablePoint&, int index, juce::Point<int> position, const juce::MouseEvent& e)
{
    // The empty check also covers a layout of zero width, which has no column to look a frequency
    // up in.
    if (index < 0 || static_cast<std::size_t>(index) >= mBands.size() || mColumnFrequencies.empty())
        return;
    Band& band = *mBands[static_cast<std::size_t>(index)];
    const int w = getWidth();
    const int h = getHeight();
    if (e.mods.isLeftButtonDown()) {
        // The frequency is that of the pixel column under the pointer, so drags move in column
        // steps. Outside the widget the nearest edge column is used.
        const float hz = mColumnFrequencies[static_cast<std::size_t>(std::clamp(position.x, 0, w - 1))];
        // The inverse of LevelRow: with a height of 101, row 25 gives v = 0.75 and so +7.5 dB.
        const float v = h > 1 ? 1.0f - static_cast<float>(std::clamp(position.y, 0, h - 1)) / static_cast<float>(h - 1)
                              : 0.5f;
        band.SetFrequencyAndGain(hz, -kGainRange + 2.0f * kGainRange * v);
    } else if (e.mods.isRightButtonDown() && band.HasRole(Band::Q)) {
        const float now = band.GetRange(Band::Q).ValueToNormalized(band.GetQ());
        // The offset is added to the current Q at each drag event, not to the Q at the press, so
        // the change accumulates: 50 pixels below the press adds 0.02 per event, until
        // SetNormalisedQ stops it at 1.
        band.SetNormalisedQ(now + static_cast<float>(position.y - mRightPress.y) * kQStep);
    }
}

void MultiBandEQ::PointDoubleClicked(DraggablePoint&, int index, const juce::MouseEvent&)
{
    if (index < 0 || static_cast<std::size_t>(index) >= mBands.size())
        return;
    Band& band = *mBands[static_cast<std::size_t>(index)];
    // The 0 dB still passes through the parameter's range, so a range without 0 yields its nearest
    // bound.
    band.SetFrequencyAndGain(band.GetFrequency(), 0.0f);
}

} // namespace Kestova::JuceKestovaLib
