/*
 * Draws two displays that follow parameters: a soft-clipping curve and a wire-frame room. In both,
 * Create reads the parameter ids from the XML element and throws when too few are bound, and the
 * constructor fetches the first values. Later changes arrive through UpdateViewFromModel, which
 * stores the values in members and asks for a repaint, so painting reads only those members and no
 * controller. The shapes come from static functions without state, which take sizes and values as
 * arguments.
 */
#include "jucekestovalib/src/widgets/instrument/EffectScreens.h"

#include "basictools/Exception.h"
#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucekestovalib/src/graphics/KColour.h"

#include <array>
#include <cmath>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

namespace {

constexpr std::array<float, 11> kDriveTable{1.0f, 1.2f, 1.5f, 1.8f, 2.1f, 2.6f, 3.0f, 3.7f, 4.5f, 5.45f, 6.0f};

juce::Colour BackgroundOf(const SmartComponent& component)
{
    return component.GetBackgroundColour();
}

} // namespace

// ---- DistortionScreen ---------------------------------------------------------------------------

DistortionScreen::DistortionScreen(const std::string& name, IParameterControllerGenerator* generator,
                                   std::uint32_t paramId)
    : SmartComponent(name), IViewControlled(generator, paramId, this)
{
    setRepaintsOnMouseActivity(false);
    mValue = GetParameterController(-1).GetValue();
    repaint();
}

std::unique_ptr<DistortionScreen> DistortionScreen::Create(XmlNode* element, const std::string& name,
                                                           BuilderContext& context)
{
    const ParametersAttributes parameters = GetParametersAttributes(element, name, context, "param");
    if (parameters.mId == kNoParamId)
        throw CException("distortion-screen " + name + " needs a drive parameter", "jucekestovalib/src/widgets/instrument/EffectScreens", __LINE__);
    return std::make_unique<DistortionScreen>(name, context.mGenerator, parameters.mId);
}

// Interpolates linearly between neighbouring entries: 0.25 gives i = 2 and f = 0.5, so 0.5 x 1.5 +
// 0.5 x 1.8 = 1.65. Values from 1 up have returned by then, which keeps i at 9 or less and i + 1
// inside the table.
float DistortionScreen::Drive(float v)
{
    if (v >= 1.0f)
        return kDriveTable.back();
    // Written as a negated comparison so that NaN, which fails both tests, also gets the first
    // entry instead of reaching the index conversion.
    if (!(v >= 0.0f))
        return kDriveTable.front();
    const auto i = static_cast<std::size_t>(10.0f * v);
    const float f = 10.0f * v - static_cast<float>(i);
    return (1.0f - f) * kDriveTable[i] + f * kDriveTable[i + 1];
}

// The input runs from +1 at x = 0 to -1 at x = w, and y counts downwards, so the curve climbs from
// bottom left to top right. With h = 103 and t = 3 the middle column gives tanh(0) = 0 and y = 1 x
// 100 x 0.5 + 3 = 53. w must not be 0.
float DistortionScreen::CurveY(float x, float w, float h, float drive, float t)
{
    const float shape = std::tanh(drive * (1.0f - 2.0f * x / w));
    return (shape + 1.0f) * (h - std::trunc(t)) * 0.5f + t;
}

void DistortionScreen::UpdateLayout()
{
    // Without a root view state the thickness keeps its earlier value, 3 at first.
    if (GetRootViewState() != nullptr)
        mThickness = 3.0f * GetScale();
}

void DistortionScreen::UpdateViewFromModel(std::int32_t)
{
    mValue = GetParameterController(-1).GetValue();
    repaint();
}

void DistortionScreen::PaintContent(juce::Graphics& g)
{
    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());
    const float t = mThickness;
    // The quadrants leave a band of width t free in both directions: for w = 103 and t = 3 they
    // are 50 wide and the right one starts at 53. The band itself is not painted here.
    const float qw = (w - t) / 2.0f;
    const float qh = (h - t) / 2.0f;
    g.setColour(BackgroundOf(*this));
    g.fillRect(0.0f, 0.0f, qw, qh);
    g.fillRect(t / 2.0f + w / 2.0f, 0.0f, qw, qh);
    g.fillRect(t / 2.0f + w / 2.0f, h / 2.0f + t / 2.0f, qw, qh);
    g.fillRect(0.0f, t / 2.0f + h / 2.0f, qw, qh);
    const int columns = getWidth();
    if (columns <= 0)
        return;
    const float drive = Drive(mValue);
    juce::Path curve;
    for (int x = 0; x < columns; ++x) {
        const auto fx = static_cast<float>(x);
        const float y = CurveY(fx, w, h, drive, t);
        if (x == 0)
            curve.startNewSubPath(fx, y);
        else
            curve.lineTo(fx, y);
    }
    g.setColour(GetForegroundColour());
    g.strokePath(curve, juce::PathStrokeType(t, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

// ---- ReverbScreen -------------------------------------------------------------------------------

ReverbScreen::ReverbScreen(const std::string& name, juce::Colour colour, IParameterControllerGenerator* generator,
                           const std::vector<std::uint32_t>& ids)
    : SmartComponent(name), IViewControlled(generator, ids.front(), this), mColour(colour)
{
    // The base class has already taken the first id, so only the rest are added. ids must not be
    // empty, and its order matters: UpdateViewFromModel reads entry 0 as the size and entry 1 as
    // the fill.
    if (ids.size() > 1)
        InitControllers(std::vector<std::uint32_t>(ids.begin() + 1, ids.end()));
    SetClickOnMouseDown(true);
    UpdateViewFromModel(-1);
}

// The colour may come from the element or from the style its "predefined-style" names; with
// neither, it is an opaque mid grey.
juce::Colour ReverbScreen::GetReverbScreenAttribute(const XmlNode* element, BuilderContext& context)
{
    const XmlNode* style = GetStyleNode(element->first_attribute("predefined-style"), context.mStyles,
                                        context.mStringConstants);
    if (const XmlAttribute* colour = FindAttribute("color", element, style))
        return KColour::ResolveColour(context, std::string(colour->value(), colour->value_size()));
    return juce::Colour(0xFF808080u);
}

std::unique_ptr<ReverbScreen> ReverbScreen::Create(XmlNode* element, const std::string& name, BuilderContext& context)
{
    const ParametersAttributes parameters = GetParametersAttributes(element, name, context, "param");
    std::vector<std::uint32_t> ids;
    for (const std::uint32_t id : parameters.mIds)
        if (id != kNoParamId)
            ids.push_back(id);
    if (ids.empty() && parameters.mId != kNoParamId)
        ids.push_back(parameters.mId);
    // Size and fill both shape the room: one parameter alone is refused, not drawn half bound.
    if (ids.size() < 2)
        throw CException("reverb-screen " + name + " needs a size and a fill parameter",
                         "jucekestovalib/src/widgets/instrument/EffectScreens", __LINE__);
    const juce::Colour colour = GetReverbScreenAttribute(element, context);
    auto screen = std::make_unique<ReverbScreen>(name, colour, context.mGenerator, ids);
    RegisterParamComponent(*screen, *screen, nullptr, parameters);
    return screen;
}

// The room scales from half the screen at u = 0 to all of it at u = 1, centred. For u = 1 on 200 x
// 100, dx = 20 and dy = 10, the back face is (0, 10, 180 x 90) and the front face (38, 0, 162 x
// 81), so the two together reach all four screen edges. Each step truncates to whole pixels, so
// reordering the arithmetic can move a face by one pixel.
ReverbScreen::Box ReverbScreen::Geometry(float u, int w, int h)
{
    const double s = (static_cast<double>(u) + 1.0) * 0.5;
    const int bw = static_cast<int>(w * s);
    const int bh = static_cast<int>(h * s);
    const int dx = static_cast<int>(bw * 0.1);
    const int dy = static_cast<int>(bh * 0.1);
    const int x0 = (w - bw) / 2;
    const int y0 = (h - bh) / 2;
    const int bw2 = bw - dx;
    const int bh2 = bh - dy;
    Box box;
    box.back = {x0, y0 + dy, bw2, bh2};
    const int fw = static_cast<int>(0.9f * static_cast<float>(bw2));
    const int fh = static_cast<int>(0.9f * static_cast<float>(bh2));
    const int fx = static_cast<int>(static_cast<float>(bw2) * 0.100000024f + static_cast<float>(dx) + static_cast<float>(x0));
    box.front = {fx, y0, fw, fh};
    return box;
}

// Halves the value first, so a full fill of 1 gives 127 and the room stays see-through. The
// negated test sends NaN to 0 along with negative values.
std::uint8_t ReverbScreen::FillAlpha(float q)
{
    const float a = q * 0.5f;
    if (!(a > 0.0f))
        return 0;
    if (a >= 1.0f)
        return 255;
    return static_cast<std::uint8_t>(static_cast<int>(a * 255.996f));
}

// Both values are read again whichever parameter changed. A missing entry counts as 0.
void ReverbScreen::UpdateViewFromModel(std::int32_t)
{
    const auto& entries = GetEntries();
    mSize = entries.size() > 0 ? entries[0].mController->GetValue() : 0.0f;
    mFill = entries.size() > 1 ? entries[1].mController->GetValue() : 0.0f;
    repaint();
}

void ReverbScreen::PaintContent(juce::Graphics& g)
{
    const Box box = Geometry(mSize, getWidth(), getHeight());
    juce::Path path;
    path.addRectangle(box.back);
    path.addRectangle(box.front);
    // A bare line has no area to fill, so each joining edge is turned into a thin outline 0.5 wide
    // before it goes into the path.
    const auto edge = [&path](int x1, int y1, int x2, int y2) {
        juce::Path line;
        line.startNewSubPath(static_cast<float>(x1), static_cast<float>(y1));
        line.lineTo(static_cast<float>(x2), static_cast<float>(y2));
        juce::Path stroked;
        juce::PathStrokeType(0.5f).createStrokedPath(stroked, line);
        path.addPath(stroked);
    };
    const juce::Rectangle<int>& a = box.back;
    const juce::Rectangle<int>& b = box.front;
    edge(a.getX(), a.getY(), b.getX(), b.getY());
    edge(a.getRight(), a.getY(), b.getRight(), b.getY());
    edge(a.getX(), a.getBottom(), b.getX(), b.getBottom());
    edge(a.getRight(), a.getBottom(), b.getRight(), b.getBottom());
    // Both faces and the edges are filled as one path, so the colour is not laid on twice where
    // the faces overlap. At fill 0 this draws nothing visible, and the stroke below still shows
    // the frame.
    g.setColour(mColour.withAlpha(FillAlpha(mFill)));
    g.fillPath(path);
    g.setColour(mColour);
    g.strokePath(path, juce::PathStrokeType(1.0f));
}

} // namespace Kestova::JuceKestovaLib
