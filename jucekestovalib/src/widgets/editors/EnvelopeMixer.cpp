/*
 * Shows five parameter pairs as draggable handles on a diamond. mPointXY caches the parameter
 * values: painting and hit testing read the cache, and UpdatePoint refills it, so a parameter has
 * to be written before its point is refreshed. A press is converted to model space, picks the
 * nearest point, opens gestures on its pair and stores the start values. Each drag event computes
 * a position from those stored values, writes it through WritePoint and reads it back, and the
 * release closes the gestures. Image roles are plain positions in the file list that
 * ReadAttributes builds, so the order of that list matters.
 */
#include "jucekestovalib/src/widgets/editors/EnvelopeMixer.h"

#include "basictools/Exception.h"
#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/graphics/KColour.h"
#include "jucekestovalib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <tuple>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

namespace {

constexpr const char* kEnvelopeMixerSource = "widgets/EnvelopeMixer";
// Ordered by parameter slot, and its length is the smallest number of ids the constructor accepts.
constexpr std::array<const char*, 10> kSlotNames = {"X0", "Y0", "X1", "Y1", "X2", "Y2", "X3", "Y3", "X4", "Y4"};
// Not exactly a quarter turn: the diamond is drawn with this angle and read back with its opposite.
constexpr float kAngle = -0.785379f;
// Turning a unit square by 45 degrees makes it 1.414 wide, so this factor brings the diamond back
// to a width of 1. kInverseScale is its reciprocal and has to change with it.
constexpr float kScale = 0.70710677f;
constexpr float kInverseScale = 1.4142135f;
// Squared model units, compared without a square root: a press 0.1 away hits (0.01), one 0.12 away
// misses (0.0144).
constexpr float kEnvelopeMixerHitDistanceSquared = 0.013f;

// Takes the length from the attribute, so the value need not be null-terminated.
std::string EnvelopeMixerText(const XmlAttribute* a) { return std::string(a->value(), a->value_size()); }

// The finite test comes first because NaN would pass through std::clamp. An infinite value
// therefore becomes 0, even a positive one.
float EnvelopeMixerUnit(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; }

// A zero precision would divide by zero: it reads as the default direction, one to one.
int EnvelopeMixerUsablePrecision(int precision) { return precision != 0 ? precision : -1; }

} // namespace

// Expects x and y in 0 to 1; outside that range some weights turn negative. For (0.25, 0.5) the
// result is 0.375, 0.125, 0.125, 0.375.
std::array<float, 4> EnvelopeMixer::CornerWeights(float x, float y)
{
    return {(1.0f - x) * (1.0f - y), x * (1.0f - y), x * y, (1.0f - x) * y};
}

EnvelopeMixer::Attributes EnvelopeMixer::ReadAttributes(const XmlNode* node, const BuilderContext& context)
{
    Attributes record;
    record.mPrecision = -1;
    record.mPrecisionFine = -5;
    // The style has to be resolved first, since the lookups below take it as their second source.
    // Its own name is therefore looked up without one.
    const XmlNode* style =
        GetStyleNode(FindAttribute("predefined-style", node, nullptr), context.mStyles, context.mStringConstants);
    if (const XmlAttribute* a = FindAttribute("img-path", node, style)) {
        const std::string path = ReplaceAliases(EnvelopeMixerText(a), context.mStringConstants);
        // File numbers start at 0 although points are numbered from 1. Point n owns list positions
        // 2(n-1) and 2(n-1)+1, so point 3 owns 4 and 5, built from the number 2.
        for (int n = 0; n < kPoints; ++n) {
            record.mImageFiles.push_back(path + std::to_string(n) + "Off.png");
            record.mImageFiles.push_back(path + std::to_string(n) + "On.png");
        }
    }
    if (const XmlAttribute* a = FindAttribute("mouse-precision", node, style))
        record.mPrecision = static_cast<int>(std::strtol(EnvelopeMixerText(a).c_str(), nullptr, 10));
    if (const XmlAttribute* a = FindAttribute("mouse-precision-finetune", node, style))
        record.mPrecisionFine = static_cast<int>(std::strtol(EnvelopeMixerText(a).c_str(), nullptr, 10));
    if (const XmlAttribute* a = FindAttribute("compute-coeff", node, style))
        record.mComputeCoefficients = xml_tools::ParseBool(EnvelopeMixerText(a), "compute-coeff", xml_tools::NodeName(node));
    if (const XmlAttribute* a = FindAttribute("line-color", node, style))
        record.mLineColour = KColour::GetColourFromAttribute(a, context);
    if (const XmlAttribute* a = FindAttribute("hl-line-color", node, style))
        record.mHighlightLineColour = KColour::GetColourFromAttribute(a, context);
    return record;
}

std::unique_ptr<EnvelopeMixer> EnvelopeMixer::Create(XmlNode* node, const std::string& name, BuilderContext& context)
{
    const ParametersAttributes parameters = GetParametersAttributes(node, name, context, "param");
    const Attributes attributes = ReadAttributes(node, context);
    auto mixer = std::make_unique<EnvelopeMixer>(name, attributes, context.mGenerator, parameters.mIds);
    // The role name carries the list position, which is how UpdateAfterChildrenLoading and
    // PaintContent find the image again. Without "img-path" the list is empty and nothing is
    // loaded.
    for (std::size_t i = 0; i < attributes.mImageFiles.size(); ++i) {
        if (!mixer->AddImage("img-path" + std::to_string(i), attributes.mImageFiles[i], true))
            throw CException("Can't find image " + attributes.mImageFiles[i] + " for envelopemixer " + name,
                             kEnvelopeMixerSource, __LINE__);
    }
    RegisterParamComponent(*mixer, *mixer, nullptr, parameters);
    return mixer;
}

EnvelopeMixer::EnvelopeMixer(const std::string& name, const Attributes& attributes,
                             IParameterControllerGenerator* generator, const std::vector<std::uint32_t>& paramIds)
    : SmartComponent(name)
    , IViewControlled(generator, this, paramIds)
    , mImageFiles(attributes.mImageFiles)
    , mParamIds(paramIds)
    , mPrecision(EnvelopeMixerUsablePrecision(attributes.mPrecision))
    , mPrecisionNormal(EnvelopeMixerUsablePrecision(attributes.mPrecision))
    , mPrecisionFine(EnvelopeMixerUsablePrecision(attributes.mPrecisionFine))
    , mLineColour(attributes.mLineColour)
    , mHighlightLineColour(attributes.mHighlightLineColour)
    , mComputeCoefficients(attributes.mComputeCoefficients)
{
    SetClickOnMouseDown(true);
    // Must run before the UpdatePoint calls below, because ValueOfSlot indexes mParamIds without a
    // check. The message names the first slot that has no id: with seven ids it is slot 7, "Y3".
    for (std::size_t slot = 0; slot < kSlotNames.size(); ++slot) {
        if (slot >= mParamIds.size())
            throw CException(std::string("EnvelopeMixer::Create : unable to find parameter attached to ") +
                                 kSlotNames[slot],
                             kEnvelopeMixerSource, __LINE__);
    }
    // The weights need four more slots; without them the mixer edits the points only.
    if (mComputeCoefficients && mParamIds.size() < 14)
        throw CException("EnvelopeMixer::Create : compute-coeff needs 14 parameters, " +
                             std::to_string(mParamIds.size()) + " bound",
                         kEnvelopeMixerSource, __LINE__);
    // Segment names count from 1 and the flags from 0. The index is captured by value, so each
    // slot keeps its own segment after the loop ends.
    for (int k = 1; k <= kSegments; ++k) {
        const auto index = static_cast<std::size_t>(k - 1);
        RegisterSlot<void()>("segment-" + std::to_string(k) + "-hl", [this, index] {
            mSegmentHighlighted[index] = true;
            repaint();
        });
        RegisterSlot<void()>("segment-" + std::to_string(k) + "-no-hl", [this, index] {
            mSegmentHighlighted[index] = false;
            repaint();
        });
    }
    for (int n = 1; n <= kPoints; ++n)
        UpdatePoint(n);
    repaint();
}

// The segment slots capture this, so their connections are expired here, while the flags they
// write still exist.
EnvelopeMixer::~EnvelopeMixer() { ExpireSlotConnections(); }

float EnvelopeMixer::ValueOfSlot(std::size_t slot)
{
    return EnvelopeMixerUnit(GetParameterController(static_cast<std::int32_t>(mParamIds[slot])).GetValue());
}

void EnvelopeMixer::SetSlot(std::size_t slot, float value)
{
    SetValueForParam(static_cast<std::int32_t>(mParamIds[slot]), value, false);
}

// Point n lives in slots 2(n-1) and 2(n-1)+1, so point 3 reads slots 4 and 5.
void EnvelopeMixer::UpdatePoint(int n)
{
    const auto slot = static_cast<std::size_t>(2 * (n - 1));
    mPointXY[static_cast<std::size_t>(n - 1)] = {ValueOfSlot(slot), ValueOfSlot(slot + 1)};
}

// The id is ignored and all five points are read again, so one call is enough whichever parameter
// changed. The corner weights are not recomputed here.
void EnvelopeMixer::UpdateViewFromModel(std::int32_t)
{
    for (int n = 1; n <= kPoints; ++n)
        UpdatePoint(n);
    repaint();
}

// Rotates and shrinks around the centre (0.5, 0.5), then maps the view range -0.08 to 1.08 onto
// the pixels, which leaves a margin around the corners. Model (0,0) lands on the left corner,
// (1,0) on top, (1,1) on the right and (0,1) at the bottom. In a 117 by 117 component (0,0) gives
// u = 0 and v = 0.5, hence pixel (8, 58).
juce::Point<int> EnvelopeMixer::ModelToPixel(float x, float y) const
{
    const float c = std::cos(kAngle);
    const float s = std::sin(kAngle);
    const float u = 0.5f + kScale * (c * (x - 0.5f) - s * (y - 0.5f));
    const float v = 0.5f + kScale * (s * (x - 0.5f) + c * (y - 0.5f));
    const float w = static_cast<float>(getWidth() - 1);
    const float h = static_cast<float>(getHeight() - 1);
    return {static_cast<int>((u - kViewMin) / kViewSpan * w + 0.5f), static_cast<int>((v - kViewMin) / kViewSpan * h + 0.5f)};
}

juce::Point<float> EnvelopeMixer::PixelToModel(float mouseX, float mouseY) const
{
    // At least 1, so that a component without a size does not divide by zero.
    const float w = std::max(1, getWidth());
    const float h = std::max(1, getHeight());
    const float u = mouseX / w * kViewSpan + kViewMin;
    const float v = mouseY / h * kViewSpan + kViewMin;
    const float c = std::cos(-kAngle);
    const float s = std::sin(-kAngle);
    // Not clamped: the top left pixel gives about (0.5, -0.66). Callers that need a parameter
    // value clamp it themselves, as mouseDrag does.
    return {0.5f + kInverseScale * (c * (u - 0.5f) - s * (v - 0.5f)),
            0.5f + kInverseScale * (s * (u - 0.5f) + c * (v - 0.5f))};
}

// Measures in model space against the cached points. On equal distances the lower point number
// wins, because the comparison is strict.
bool EnvelopeMixer::SelectPointAt(float x, float y)
{
    int nearest = 0;
    float best = 0.0f;
    for (int n = 1; n <= kPoints; ++n) {
        const auto [px, py] = mPointXY[static_cast<std::size_t>(n - 1)];
        const float d = (px - x) * (px - x) + (py - y) * (py - y);
        if (nearest == 0 || d < best) {
            nearest = n;
            best = d;
        }
    }
    if (best > kEnvelopeMixerHitDistanceSquared) {
        mSelectedPoint = -1;
        return false;
    }
    mSelectedPoint = nearest;
    const auto slot = static_cast<std::size_t>(2 * (nearest - 1));
    // Both gestures belong to mSelectedPoint, and mouseUp uses that number to end the same two.
    GetParameterController(static_cast<std::int32_t>(mParamIds[slot])).BeginGesture();
    GetParameterController(static_cast<std::int32_t>(mParamIds[slot + 1])).BeginGesture();
    std::tie(mStartX, mStartY) = mPointXY[static_cast<std::size_t>(nearest - 1)];
    return true;
}

bool EnvelopeMixer::EnabledWithParents() const
{
    for (const juce::Component* c = this; c != nullptr; c = c->getParentComponent()) {
        if (!c->isEnabled())
            return false;
    }
    return true;
}

void EnvelopeMixer::mouseDown(const juce::MouseEvent& e)
{
    if (!EnabledWithParents())
        return;
    const juce::Point<float> model = PixelToModel(e.position.x, e.position.y);
    if (SelectPointAt(model.x, model.y)) {
        const bool fine = (e.mods.getRawFlags() & 0x22) != 0;
        // Chosen at the press and kept for the whole drag, so changing a modifier midway has no
        // effect.
        mPrecision = fine ? mPrecisionFine : mPrecisionNormal;
        mPressX = model.x;
        mPressY = model.y;
        mPressed = true;
        repaint();
    }
    SmartComponent::mouseDown(e);
}

void EnvelopeMixer::mouseDrag(const juce::MouseEvent& e)
{
    if (!EnabledWithParents() || mSelectedPoint < 1)
        return;
    const juce::Point<float> model = PixelToModel(e.position.x, e.position.y);
    const float precision = static_cast<float>(mPrecision);
    const float x = EnvelopeMixerUnit(mStartX - (model.x - mPressX) / precision);
    const float y = EnvelopeMixerUnit(mStartY - (model.y - mPressY) / precision);
    WritePoint(mSelectedPoint, x, y);
    // Reads the parameters back instead of caching x and y, so the drawing shows what they now
    // hold.
    UpdatePoint(mSelectedPoint);
    repaint();
    SmartComponent::mouseDrag(e);
}

void EnvelopeMixer::WritePoint(int n, float x, float y)
{
    const auto slot = static_cast<std::size_t>(2 * (n - 1));
    SetSlot(slot, x);
    SetSlot(slot + 1, y);
    // Slots 10 to 13 are shared by the five points, so they hold the weights of whichever point
    // was written last.
    if (mComputeCoefficients) {
        const std::array<float, 4> weights = CornerWeights(x, y);
        for (std::size_t k = 0; k < weights.size(); ++k)
            SetSlot(10 + k, weights[k]);
    }
}

void EnvelopeMixer::mouseUp(const juce::MouseEvent& e)
{
    if (!EnabledWithParents())
        return;
    mPressed = false;
    if (mSelectedPoint >= 1) {
        const auto slot = static_cast<std::size_t>(2 * (mSelectedPoint - 1));
        GetParameterController(static_cast<std::int32_t>(mParamIds[slot])).EndGesture();
        GetParameterController(static_cast<std::int32_t>(mParamIds[slot + 1])).EndGesture();
        // Cleared after the gestures are ended, since the slot is derived from it.
        mSelectedPoint = -1;
        repaint();
    }
    SmartComponent::mouseUp(e);
}

// Stores the size of the first image relative to the component, and every handle is drawn at that
// size. An image 25 pixels wide in a 200 pixel component gives 0.125, so at a width of 400 it is
// drawn 50 wide. A missing image or an empty component gives 0.
void EnvelopeMixer::UpdateAfterChildrenLoading()
{
    const juce::Image image = GetImage("img-path0");
    mImageWidthRatio = image.isValid() && getWidth() > 0 ? static_cast<float>(image.getWidth()) / getWidth() : 0.0f;
    mImageHeightRatio = image.isValid() && getHeight() > 0 ? static_cast<float>(image.getHeight()) / getHeight() : 0.0f;
}

int EnvelopeMixer::DrawnHighlightedSegment() const
{
    for (int k = 1; k <= kSegments; ++k) {
        if (mSegmentHighlighted[static_cast<std::size_t>(k - 1)])
            return k;
    }
    return 0;
}

std::string EnvelopeMixer::ImageRoleOf(int n) const
{
    const int file = n == mSelectedPoint ? 2 * (n - 1) : 2 * (n - 1) + 1;
    return "img-path" + std::to_string(file);
}

void EnvelopeMixer::PaintContent(juce::Graphics& g)
{
    // The background and border the element declares.
    SmartComponent::PaintContent(g);
    const float thickness = 0.007f * static_cast<float>(getHeight());
    const int highlighted = DrawnHighlightedSegment();
    // Lines are painted before the handles so that the handles cover their ends. Segment k joins
    // points k and k+1, and a highlighted value of 0 matches no segment.
    for (int k = 1; k <= kSegments; ++k) {
        const auto [x0, y0] = mPointXY[static_cast<std::size_t>(k - 1)];
        const auto [x1, y1] = mPointXY[static_cast<std::size_t>(k)];
        const juce::Point<int> a = ModelToPixel(x0, y0);
        const juce::Point<int> b = ModelToPixel(x1, y1);
        g.setColour(k == highlighted ? mHighlightLineColour : mLineColour);
        g.drawLine(juce::Line<int>(a, b).toFloat(), thickness);
    }
    const int iw = static_cast<int>(static_cast<float>(getWidth()) * mImageWidthRatio);
    const int ih = static_cast<int>(static_cast<float>(getHeight()) * mImageHeightRatio);
    for (int n = 1; n <= kPoints; ++n) {
        const juce::Image image = GetImage(ImageRoleOf(n));
        if (!image.isValid())
            continue;
        const auto [x, y] = mPointXY[static_cast<std::size_t>(n - 1)];
        const juce::Point<int> p = ModelToPixel(x, y);
        // Stretches the whole image into a box centred on the point.
        g.drawImage(image, p.x - iw / 2, p.y - ih / 2, iw, ih, 0, 0, image.getWidth(), image.getHeight());
    }
}

} // namespace Kestova::JuceKestovaLib
