// The circular bands viewer: shape, OpenGL frame, software painting and band editing.

#include "jucekestovalib/src/widgets/instrument/CircularBandsViewer.h"

#include "basictools/Exception.h"
#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucekestovalib/src/DeclarativeUI/RootViewState.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucekestovalib/src/graphics/KColour.h"
#include "jucekestovalib/src/graphics/KDrawable.h"
#include "jucekestovalib/src/widgets/SampleDrawing.h"

#include <juce_opengl/juce_opengl.h>

#include <algorithm>
#include <cmath>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

namespace {

constexpr const char* kCircularBandsViewerSource = "jucekestovalib/src/widgets/CircularBandsViewer";
constexpr double kCircularBandsViewerPi = 3.14159265358979323846;
constexpr int kSamplesPerSegment = 20;
constexpr int kGradientSegments = 40;

// The titles are zero based, "Band0" to "Band" + (n - 1). The constructor hands them to the
// parameter list as the names of the roles, so GetRoleIds()[i] answers for band i.
std::vector<std::string> BandTitles(std::size_t n)
{
    std::vector<std::string> titles;
    titles.reserve(n);
    for (std::size_t i = 0; i < n; ++i)
        titles.push_back("Band" + std::to_string(i));
    return titles;
}

// The comparison is written so that NaN fails it and falls to 0; std::min and std::max alone would
// not promise that.
float Clamp01(float v)
{
    return v > 0.0f ? std::min(v, 1.0f) : 0.0f; // NaN reads 0
}

// Geometry in the OpenGL frame's coordinates (y upward): r0, the span, the centre.
struct Frame
{
    float r0, span, cx, cy;
};

// Every length scales with the shorter side, so the shape stays round in an oblong widget. At 200
// x 200, r0 is 7, the span 85 and the centre (100, 100): value 0 lies 7 from the centre and value
// 1 lies 92, which leaves 8 to the edge. RebuildShape and BandAt must both use it, or the pointer
// would no longer match the curve.
Frame FrameOf(float w, float h)
{
    const float m = std::min(w, h);
    return {0.035f * m, 0.46f * m - 0.035f * m, 0.5f * w, 0.5f * h};
}

} // namespace

CircularBandsViewer::CircularBandsViewer(const std::string& name, IParameterControllerGenerator* generator,
                                         const std::vector<std::uint32_t>& ids, const std::vector<std::string>& titles,
                                         juce::Colour curveColour, std::size_t bandCount)
    : SmartComponent(name),
      IViewControlledWithParamList(generator, this, bandCount, BandTitles(bandCount), ids, titles),
      mBandCount(bandCount), mCurveColour(curveColour)
{
    SetOpenGLRendered(true);
    mAngles.resize(bandCount);
    // Each sector is 2 pi / n wide and the added pi / n puts the band at its middle. With 4 bands
    // the angles are 45, 135, 225 and 315 degrees.
    for (std::size_t i = 0; i < bandCount; ++i)
        mAngles[i] = static_cast<float>(static_cast<double>(i) * 2.0 * kCircularBandsViewerPi / static_cast<double>(bandCount)
                                        + kCircularBandsViewerPi / static_cast<double>(bandCount));
    // The first shape needs no flag: CurrentShape also rebuilds while none has been published.
    mDirty = false;
}

std::unique_ptr<CircularBandsViewer> CircularBandsViewer::Create(XmlNode* element, const std::string& name,
                                                                 BuilderContext& context)
{
    const ParametersAttributes parameters = GetParametersAttributes(element, name, context, "param");
    const XmlNode* style =
        GetStyleNode(element->first_attribute("predefined-style"), context.mStyles, context.mStringConstants);
    // A missing "nb-bands" reads 0 and so is refused below.
    const float bands = GetFloatAttribute("nb-bands", element, style, 0.0f, context.mConstants);
    // The count is meant whole: a fraction counts its integer part; NaN and below 4 are refused.
    if (!(bands >= 4.0f) || bands > 4096.0f)
        throw CException(name + ": You must have at least 4 bands", kCircularBandsViewerSource, __LINE__);
    juce::Colour colour(0xFFFF0000u);
    if (const XmlAttribute* a = element->first_attribute("curve-color"))
        colour = KColour::GetColourFromAttribute(a, context);
    // The cast drops the fraction, so 4.9 gives 4 bands. The range check above has to come first,
    // since converting NaN or a negative number to an unsigned type is undefined.
    const auto n = static_cast<std::size_t>(bands);
    auto viewer =
        std::make_unique<CircularBandsViewer>(name, context.mGenerator, parameters.mIds, parameters.mTitles, colour, n);
    RegisterParamComponent(*viewer, *viewer, nullptr, parameters);
    return viewer;
}

// Rises steeply for low means: 0 gives 0, 0.5 gives 0.875 and 1 gives 1, so a few raised bands
// already make the curve clearly visible.
float CircularBandsViewer::LevelOfMean(float mean)
{
    const float d = mean - 1.0f;
    return d * d * d + 1.0f;
}

// The two cubic halves meet at 0.5, where both give 0.5. The fill follows this value while the
// stroke follows the level itself: a level of 0.25 strokes at 0.25 but fills from only 0.0625.
float CircularBandsViewer::Ease(float level)
{
    if (level < 0.5f)
        return 4.0f * level * level * level;
    const float d = level - 1.0f;
    return 4.0f * d * d * d + 1.0f;
}

// The factor just under 256 gives the 256 results nearly equal shares of the range without
// reaching 256; 0.5 gives 127. The negated test sends NaN to 0 before the cast, which would be
// undefined for it.
int CircularBandsViewer::Alpha(float x)
{
    if (!(x > 0.0f))
        return 0;
    if (x >= 1.0f)
        return 255;
    return static_cast<int>(x * 255.996f);
}

// Looks up the band's parameter id first, then the first entry with a live controller for that id.
// The result is clamped, so RebuildShape can rely on 0 to 1.
float CircularBandsViewer::GetBandValue(std::size_t band) const
{
    if (band >= mBandCount)
        return 0.0f;
    const std::int32_t id = GetRoleIds()[band];
    if (id == -1)
        return 0.0f;
    for (const ViewControlledEntry& entry : GetEntries())
        if (entry.mController != nullptr && static_cast<std::int32_t>(entry.mController->GetParamId()) == id)
            return Clamp01(entry.mController->GetValue());
    return 0.0f;
}

// Only marks the shape and asks for a repaint; the rebuild waits for CurrentShape. Several
// parameter changes before the next paint therefore cost one rebuild.
void CircularBandsViewer::UpdateViewFromModel(std::int32_t /*paramId*/)
{
    mDirty = true;
    repaint();
}

void CircularBandsViewer::UpdateLayout()
{
    // The common layout of smart components does not apply: the shape follows the size alone.
    UpdateViewFromModel(-1);
}

// Works in two passes, because each segment needs the point and handle of its right-hand neighbour
// as well as its own. It reads component state and so belongs to the message thread.
void CircularBandsViewer::RebuildShape()
{
    auto shape = std::make_shared<Shape>();
    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());
    shape->width = w;
    shape->height = h;
    const Frame f = FrameOf(w, h);
    const auto n = static_cast<double>(mBandCount);
    // The usual handle length for a circular arc, 4/3 tan(arc / 4), with an arc of 2 pi / n. For 4
    // bands it is about 0.552 of the radius, so equal band values draw very nearly a circle.
    const float k = 1.3333334f * static_cast<float>(std::tan(kCircularBandsViewerPi / (2.0 * n)));
    std::vector<OpenGLHelpers::Point> points(mBandCount);
    std::vector<float> handles(mBandCount);
    float sum = 0.0f;
    for (std::size_t i = 0; i < mBandCount; ++i) {
        const float v = GetBandValue(i);
        sum += v;
        const float r = f.r0 + v * f.span;
        // Angle 0 points down the screen, as y goes upward here, and angles grow toward the right.
        // Band 0 of 4, at 45 degrees, is therefore at the lower right. BandAt undoes exactly this
        // mapping.
        points[i] = {f.cx + r * std::sin(mAngles[i]), f.cy - r * std::cos(mAngles[i])};
        handles[i] = r * k;
    }
    constexpr float kQuarter = 1.5707964f;
    shape->segments.reserve(mBandCount);
    for (std::size_t i = 0; i < mBandCount; ++i) {
        // The wrap joins the last band back to band 0, which closes the curve.
        const std::size_t j = (i + 1) % mBandCount;
        // A quarter turn either way makes both handles perpendicular to their radius. The incoming
        // and outgoing tangents at a band then lie on one line, so the curve has no corner there.
        const float ai = mAngles[i] + kQuarter;
        const float aj = mAngles[j] - kQuarter;
        const OpenGLHelpers::Point c1{points[i].x + handles[i] * std::sin(ai), points[i].y - handles[i] * std::cos(ai)};
        const OpenGLHelpers::Point c2{points[j].x + handles[j] * std::sin(aj), points[j].y - handles[j] * std::cos(aj)};
        shape->segments.push_back({points[i], c1, c2, points[j]});
    }
    shape->level = LevelOfMean(sum / static_cast<float>(mBandCount));
    // The strip is made from the outline, so the outline must be built first. The line width and
    // backdrop are fixed here as well; a later change of either shows with the next rebuild.
    OpenGLHelpers::BuildBezierVertices(shape->segments, shape->outline);
    OpenGLHelpers::BuildCurveVertices(shape->outline, shape->strip, 2.0f * GetScale());
    shape->backdrop = Backdrop();
    mLevel = shape->level;
    // The store comes last: it gives the pointer away, and from then on the OpenGL frame may be
    // reading the shape, so nothing may alter it any more.
    mShape.store(std::move(shape));
}

std::shared_ptr<const CircularBandsViewer::Shape> CircularBandsViewer::CurrentShape()
{
    // The size is compared with the published shape's own, so a resize is noticed even if nothing
    // set the dirty flag.
    const bool sizeMoved = [&] {
        const std::shared_ptr<const Shape> s = mShape.load();
        return s == nullptr || s->width != static_cast<float>(getWidth()) || s->height != static_cast<float>(getHeight());
    }();
    if (mDirty || sizeMoved) {
        RebuildShape();
        mDirty = false;
    }
    return mShape.load();
}

void CircularBandsViewer::RenderOpenGL()
{
    using namespace juce::gl;
    // The local pointer keeps this shape and its vertex arrays alive for the whole frame, even if
    // the message thread publishes another meanwhile. The frame never rebuilds; it draws nothing
    // until a paint has published a shape, or while PaintContent does the drawing.
    const std::shared_ptr<const Shape> s = mShape.load();
    if (s == nullptr || GetRootViewState() == nullptr || mPaintedHere.load() || !(s->width > 0.0f)
        || !(s->height > 0.0f))
        return;
    SetOrthographicProjection(0.0f, s->width, 0.0f, s->height);
    // The component layer leaves the widget's area open: what is behind it is drawn here first.
    if (s->backdrop.getAlpha() != 0) {
        OpenGLHelpers::SetColour(s->backdrop);
        glBegin(GL_QUADS);
        glVertex2f(0.0f, 0.0f);
        glVertex2f(s->width, 0.0f);
        glVertex2f(s->width, s->height);
        glVertex2f(0.0f, s->height);
        glEnd();
    }
    const float e = Ease(s->level);
    const float radius = 0.5f * std::min(s->width, s->height);
    const juce::Colour rim = mCurveColour.withAlpha(static_cast<juce::uint8>(Alpha(0.8f * e)));
    const juce::Colour centre = mCurveColour.withAlpha(static_cast<juce::uint8>(Alpha(0.1f * e)));
    const OpenGLHelpers::Point middle{0.5f * s->width, 0.5f * s->height};
    // The outline can be concave when neighbouring bands differ much, so it is used as a stencil
    // and a full gradient disc is drawn through it. The band points reach at most 0.46 of the
    // shorter side, inside the disc's 0.5.
    OpenGLHelpers::FillWithStencil(s->outline, [=] {
        OpenGLHelpers::DrawGradientQuads(kGradientSegments, middle, 0.0f, centre, radius, rim, 0.0f,
                                         static_cast<float>(2.0 * kCircularBandsViewerPi));
    });
    // Two floats make a vertex, so six are the least that form one triangle.
    if (s->strip.size() >= 6) {
        OpenGLHelpers::SetColour(mCurveColour.withAlpha(static_cast<juce::uint8>(Alpha(s->level))));
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(2, GL_FLOAT, 0, s->strip.data());
        glDrawArrays(GL_TRIANGLE_STRIP, 0, static_cast<GLsizei>(s->strip.size() / 2));
        glDisableClientState(GL_VERTEX_ARRAY);
    }
}

// Takes the nearest ancestor with a fully opaque background and passes over translucent ones.
// Colour 0 is transparent, and both drawing paths then skip the ground.
juce::Colour CircularBandsViewer::Backdrop() const
{
    for (juce::Component* parent = getParentComponent(); parent != nullptr; parent = parent->getParentComponent())
        if (const auto* drawable = dynamic_cast<const KDrawable*>(parent))
            if (drawable->GetBackgroundColour().getAlpha() == 255)
                return drawable->GetBackgroundColour();
    return juce::Colour(0u);
}

void CircularBandsViewer::PaintContent(juce::Graphics& g)
{
    // Asked for even when the frame does the drawing, because this call is what rebuilds and
    // publishes the shape that RenderOpenGL reads.
    const std::shared_ptr<const Shape> s = CurrentShape();
    // With a frame at the editor's own scale the frame draws the widget; otherwise (no OpenGL, a
    // snapshot, a host's content scale, where the frame leaves this area black) it is painted here
    // over what is behind it.
    const bool withFrame = IsDrawnWithOpenGL(*this);
    const bool scaled = std::abs(juce::Component::getApproximateScaleFactorForComponent(this) - 1.0f) > 0.001f;
    const bool here = !withFrame || scaled;
    // RenderOpenGL leaves when mPaintedHere is true, which keeps the translucent fill from being
    // laid down twice.
    RecordWherePainted(GetRootViewState(), mPaintedHere, here);
    if (withFrame && here && s != nullptr && s->backdrop.getAlpha() != 0)
        g.fillAll(s->backdrop);
    SmartComponent::PaintContent(g);
    if (!here || s == nullptr || s->outline.size() < 3)
        return;
    // The frame's y turned to the component's.
    juce::Path path;
    for (std::size_t i = 0; i < s->outline.size(); ++i) {
        const juce::Point<float> p{s->outline[i].x, s->height - s->outline[i].y};
        i == 0 ? path.startNewSubPath(p) : path.lineTo(p);
    }
    path.closeSubPath();
    const float e = Ease(s->level);
    const float radius = 0.5f * std::min(s->width, s->height);
    const float cx = 0.5f * s->width;
    const float cy = 0.5f * s->height;
    // The same radius and alphas as in RenderOpenGL, to be changed together. At full level the
    // fill goes from alpha 25 at the centre to 204 at the rim.
    juce::ColourGradient gradient(mCurveColour.withAlpha(static_cast<juce::uint8>(Alpha(0.1f * e))), cx, cy,
                                  mCurveColour.withAlpha(static_cast<juce::uint8>(Alpha(0.8f * e))), cx + radius, cy,
                                  true);
    g.setGradientFill(gradient);
    g.fillPath(path);
    g.setColour(mCurveColour.withAlpha(static_cast<juce::uint8>(Alpha(s->level))));
    g.strokePath(path, juce::PathStrokeType(2.0f * GetScale(), juce::PathStrokeType::curved));
}

std::pair<int, float> CircularBandsViewer::BandAt(juce::Point<float> point) const
{
    const Frame f = FrameOf(static_cast<float>(getWidth()), static_cast<float>(getHeight()));
    // Into the frame's coordinates, then the angle from (0, -1) toward +x, as the bands are placed.
    const float dx = point.x - f.cx;
    const float dy = (static_cast<float>(getHeight()) - point.y) - f.cy;
    const float r = std::sqrt(dx * dx + dy * dy);
    // The centre has no direction, hence no band.
    if (!(r > 0.0f) || mBandCount == 0)
        return {-1, 0.0f};
    // The arguments are swapped and dy negated to match sin and -cos in RebuildShape. With 4 bands
    // a point straight right of the centre has angle pi / 2 and falls to band 1, whose sector
    // starts there.
    double angle = std::atan2(static_cast<double>(dx), static_cast<double>(-dy));
    if (angle < 0.0)
        angle += 2.0 * kCircularBandsViewerPi;
    // An angle that rounds up to a full turn would give mBandCount; the remainder brings it back
    // to band 0.
    const auto band = static_cast<int>(angle / (2.0 * kCircularBandsViewerPi / static_cast<double>(mBandCount)))
                      % static_cast<int>(mBandCount);
    // At 200 x 200 a distance of 49.5 gives (49.5 - 7) / 85 = 0.5. Inside r0 it is 0 and beyond
    // the outer radius 1.
    const float value = f.span > 0.0f ? Clamp01((r - f.r0) / f.span) : 0.0f;
    return {band, value};
}

// Takes only the value from the pointer, not its band: a drag that crosses into other sectors
// keeps writing the band it started on.
void CircularBandsViewer::WriteBandFrom(juce::Point<float> point)
{
    if (mDraggedBand < 0)
        return;
    const std::int32_t id = GetRoleIds()[static_cast<std::size_t>(mDraggedBand)];
    if (id == -1)
        return;
    const float value = BandAt(point).second;
    for (ViewControlledEntry& entry : GetEntries())
        if (entry.mController != nullptr && static_cast<std::int32_t>(entry.mController->GetParamId()) == id) {
            // An unchanged value is not sent again.
            if (entry.mController->GetValue() != value)
                entry.mController->SetValue(value, true);
            break;
        }
    UpdateViewFromModel(id);
}

// The current parameter is set by its index in the entries, not by band number, as the two orders
// can differ.
void CircularBandsViewer::FollowBand(int band)
{
    if (band < 0 || static_cast<std::size_t>(band) >= mBandCount)
        return;
    const std::int32_t id = GetRoleIds()[static_cast<std::size_t>(band)];
    const auto& entries = GetEntries();
    for (std::size_t i = 0; id != -1 && i < entries.size(); ++i)
        if (static_cast<std::int32_t>(entries[i].mParamId) == id) {
            SetCurrentParamIndex(static_cast<std::int32_t>(i));
            return;
        }
}

void CircularBandsViewer::mouseMove(const juce::MouseEvent& event)
{
    SmartComponent::mouseMove(event);
    // During a drag the pointer may pass over other sectors, but the current parameter stays with
    // the dragged band.
    if (mDraggedBand < 0)
        FollowBand(BandAt(event.position).first);
}

void CircularBandsViewer::mouseDown(const juce::MouseEvent& event)
{
    SmartComponent::mouseDown(event);
    // Cleared first, so that each early return below leaves no drag behind and the following drag
    // and release events do nothing.
    mDraggedBand = -1;
    const int band = BandAt(event.position).first;
    FollowBand(band);
    if (band < 0 || event.mods.isPopupMenu())
        return;
    const std::int32_t id = GetRoleIds()[static_cast<std::size_t>(band)];
    if (id == -1)
        return;
    for (ViewControlledEntry& entry : GetEntries())
        if (entry.mController != nullptr && static_cast<std::int32_t>(entry.mController->GetParamId()) == id) {
            // MIDI learn takes the press when it is on.
            if (entry.mController->NotifyTouched(false, false))
                return;
            // The gesture opens before the first write, so that the press itself belongs to it.
            entry.mController->BeginGesture();
            break;
        }
    // Must precede the write, which returns at once while no band is dragged.
    mDraggedBand = band;
    WriteBandFrom(event.position);
}

void CircularBandsViewer::mouseDrag(const juce::MouseEvent& event)
{
    SmartComponent::mouseDrag(event);
    WriteBandFrom(event.position);
}

void CircularBandsViewer::mouseUp(const juce::MouseEvent& event)
{
    SmartComponent::mouseUp(event);
    if (mDraggedBand < 0)
        return;
    // The id is read before the band is cleared, since it is needed to find the controller whose
    // gesture mouseDown opened.
    const std::int32_t id = GetRoleIds()[static_cast<std::size_t>(mDraggedBand)];
    mDraggedBand = -1;
    for (ViewControlledEntry& entry : GetEntries())
        if (entry.mController != nullptr && static_cast<std::int32_t>(entry.mController->GetParamId()) == id) {
            entry.mController->EndGesture();
            break;
        }
}

} // namespace Kestova::JuceKestovaLib
