// The OpenGL-drawn knob.

#include "jucekestovalib/src/widgets/instrument/OpenGLKnob.h"

#include "basictools/Exception.h"
#include "basictools/expr/ArithmeticExpression.h"
#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucekestovalib/src/DeclarativeUI/RootViewState.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucekestovalib/src/graphics/KColour.h"
#include "jucekestovalib/src/graphics/OpenGLHelpers.h"

#include <juce_opengl/juce_opengl.h>

#include <algorithm>
#include <cmath>

namespace Kestova {

using namespace JuceKestovaLib;
using namespace JuceKestovaLib::DeclarativeUI;

namespace {

constexpr float kOpenGLKnobPi = 3.14159265f;
// With y running down, the range starts at 120 degrees, lower left, and its 300 degrees end at 60
// degrees, lower right.
constexpr float kStart = 2.0943952f;  // 2pi/3
constexpr float kSweep = 5.2359877f;  // 5pi/3
// The pointer's width as an angle, 7.2 degrees.
constexpr float kPointer = 0.12566371f; // pi/25

std::string OpenGLKnobTextOf(const XmlAttribute* attribute)
{
    // The length is passed along, so the value need not end in a zero.
    return std::string(attribute->value(), attribute->value_size());
}

juce::Colour Towards(juce::Colour colour, juce::Colour target, float proportion)
{
    return colour.interpolatedWith(target, proportion);
}

} // namespace

OpenGLSlider::OpenGLSlider(const std::string& name, const SSliderAttribute& record,
                           IParameterControllerGenerator* generator, std::uint32_t paramId)
    : Slider(name, record, generator, paramId)
{
}

std::unique_ptr<OpenGLSlider> OpenGLSlider::Create(XmlNode* node, const std::string& name, BuilderContext& context)
{
    const ParametersAttributes parameters = GetParametersAttributes(node, name, context, "param");
    SSliderAttribute record;
    GetSliderAttribute(node, context, record);
    const XmlNode* style = GetStyleNode(node->first_attribute("predefined-style"), context.mStyles, context.mStringConstants);
    // Transparent unless the node or its style names a colour.
    juce::Colour disc(0u);
    if (const XmlAttribute* a = FindAttribute("disc_color", node, style))
        disc = KColour::GetColourFromAttribute(a, context);
    bool bipolar = false;
    // The text may be an expression with aliases; a result other than 0 means bipolar.
    if (const XmlAttribute* a = FindAttribute("bipolar", node, style))
        bipolar = ArithmeticExpression::evaluate(ReplaceAliases(OpenGLKnobTextOf(a), context.mStringConstants), context.mConstants) != 0.0;
    auto knob = std::make_unique<OpenGLSlider>(name, record, context.mGenerator, parameters.mId);
    // These two are plain fields that ReadSnapshot also reads for a frame, so they are set here,
    // before the knob is handed out, and not changed later.
    knob->mDisc = disc;
    knob->mBipolar = bipolar;
    knob->SetOpenGLRendered(true);
    ApplyParametersAttributes(node, name, context, parameters, *knob, true);
    RegisterParamComponent(*knob, *knob, nullptr, parameters);
    // Taken last, so the snapshot starts from the bound parameter's value.
    knob->TakeSnapshot();
    return knob;
}

float OpenGLSlider::ValueAngle(float position)
{
    return kStart + position * kSweep;
}

// A function of the snapshot alone, shared by PaintPieces and RenderOpenGL so that both draw the
// same knob. The order matters: later pieces cover earlier ones.
std::vector<OpenGLSlider::RingPiece> OpenGLSlider::Pieces(const Snapshot& s)
{
    // A NaN or an outside position never reaches the geometry.
    const float v = s.position > 0.0f ? std::min(s.position, 1.0f) : 0.0f;
    // Every measure is a fraction of the width. At 256 pixels the centre is (128, 137), the ring
    // runs from radius 50 to 94 and the dots have radius 8.
    const float w = s.width;
    juce::Colour c1(kRing);
    juce::Colour c2(kGap);
    juce::Colour d = s.disc;
    if (s.highlight.getAlpha() != 0) {
        // Alpha is made full so that the overlay's own transparency does not thin the ring; the
        // colours then move half way toward it.
        const juce::Colour h = s.highlight.withAlpha(static_cast<juce::uint8>(255));
        c1 = Towards(c1, h, 0.5f);
        c2 = Towards(c2, h, 0.5f);
        d = Towards(d, h, 0.5f);
    }
    const float a = ValueAngle(v);
    const float cx = 0.5f * w;
    const float cy = 0.53515625f * w;
    std::vector<RingPiece> pieces;
    const auto add = [&](int segments, float x, float y, float ra, juce::Colour ca, float rb, juce::Colour cb,
                         float start, float end) {
        // At position 0 the value arc of a knob that is not bipolar has start equal to end and is
        // left out here.
        if (start < end)
            pieces.push_back({segments, x, y, ra, ca, rb, cb, start, end});
    };
    add(40, cx, cy, 0.1953125f * w, c1, 0.3671875f * w, c1, 0.0f, 2.0f * kOpenGLKnobPi);
    // Painted over the full ring, between 60 and 120 degrees, the part the value range leaves
    // free.
    add(40, cx, cy, 0.1953125f * w, c2, 0.3671875f * w, c2, kOpenGLKnobPi / 3.0f, 2.0f * kOpenGLKnobPi / 3.0f);
    for (const float x : {0.24609375f, 0.75390625f})
        add(15, x * w, 0.91796875f * w, 0.03125f * w, d, 0.0f, d, 0.0f, 2.0f * kOpenGLKnobPi);
    const juce::Colour x = Towards(d, c1, 0.7f);
    float start = kStart;
    float end = a;
    if (s.bipolar) {
        // The middle of the range is 270 degrees, straight up. At 0.75 the arc runs from 270 to
        // 345 degrees, at 0.25 from 195 to 270, and at exactly 0.5 both ends are equal, so no arc
        // is added.
        start = v > 0.5f ? 1.5f * kOpenGLKnobPi : a;
        end = v > 0.5f ? a : v < 0.5f ? 1.5f * kOpenGLKnobPi : start;
    }
    // A narrow shade along the arc's inner side, fading from the ring's colour into a dimmed disc
    // colour.
    add(40, cx, cy, 0.29296875f * w, c1, 0.3203125f * w, x, start, end);
    add(40, cx, cy, 0.3203125f * w, d, 0.3671875f * w, d, start, end);
    if (s.bipolar)
        add(15, cx, 0.0390625f * w, 0.03125f * w, d, 0.0f, d, 0.0f, 2.0f * kOpenGLKnobPi);
    // The pointer slides across the value angle as the position grows: at 0 it lies wholly after
    // it, at 1 wholly before it. It keeps its width and does not stick out of the range at either
    // end.
    add(2, cx, cy, 0.25390625f * w, d, 0.3671875f * w, d, a - v * kPointer, a + (1.0f - v) * kPointer);
    return pieces;
}

// Each value is stored on its own, so a reader must not count on two of them coming from the same
// call.
void OpenGLSlider::TakeSnapshot()
{
    const float value = GetParameterController(-1).GetValue();
    mPosition.store(GetDisplayPosition(value));
    mWidth.store(static_cast<float>(getWidth()));
    mHeight.store(static_cast<float>(getHeight()));
    const auto& entries = GetEntries();
    // Zero alpha tells Pieces to leave the colours untinted.
    juce::Colour highlight(0x00FFFFFFu);
    bool outline = false;
    // Only the first entry decides the learn look, even when there are more.
    if (!entries.empty() && entries.front().mAssignable != nullptr) {
        const MidiAssignable& learn = *entries.front().mAssignable;
        highlight = learn.GetOverlayColour();
        outline = learn.IsAssignable() && learn.IsOverlayVisible();
    }
    mHighlight.store(highlight.getARGB());
    mOutline.store(outline);
    // The component layer leaves the knob's whole area open: the frame paints what is behind it.
    std::uint32_t backdrop = 0u;
    // The walk ends at the nearest opaque background. Zero can stand for "none found" because an
    // opaque colour has alpha 255 and so is never 0.
    for (juce::Component* parent = getParentComponent(); parent != nullptr && backdrop == 0u;
         parent = parent->getParentComponent())
        if (const auto* drawable = dynamic_cast<const KDrawable*>(parent))
            if (drawable->GetBackgroundColour().getAlpha() == 255)
                backdrop = drawable->GetBackgroundColour().getARGB();
    mBackdrop.store(backdrop);
}

OpenGLSlider::Snapshot OpenGLSlider::ReadSnapshot() const
{
    Snapshot s;
    s.position = mPosition.load();
    s.width = mWidth.load();
    s.height = mHeight.load();
    s.disc = mDisc;
    s.highlight = juce::Colour(mHighlight.load());
    s.bipolar = mBipolar;
    s.outline = mOutline.load();
    s.backdrop = juce::Colour(mBackdrop.load());
    return s;
}

void OpenGLSlider::UpdateViewFromModel(std::int32_t paramId)
{
    Slider::UpdateViewFromModel(paramId);
    // Written before the repaint is asked for, so that the picture it leads to shows the new
    // value.
    TakeSnapshot();
    repaint();
}

void OpenGLSlider::PaintPieces(juce::Graphics& g, const Snapshot& s)
{
    for (const RingPiece& p : Pieces(s)) {
        // The band between the two arcs, as the frame's quads make it (y runs down here too).
        juce::Path band;
        // The maximum keeps a piece without segments from dividing by zero.
        const float step = (p.end - p.start) / static_cast<float>(std::max(p.segments, 1));
        // Out along arc B and back along arc A gives one closed outline. For a dot, radius B is 0
        // and that arc shrinks to the centre point.
        for (int i = 0; i <= p.segments; ++i) {
            const float angle = p.start + step * static_cast<float>(i);
            const juce::Point<float> at(p.cx + p.radiusB * std::cos(angle), p.cy + p.radiusB * std::sin(angle));
            i == 0 ? band.startNewSubPath(at) : band.lineTo(at);
        }
        for (int i = p.segments; i >= 0; --i) {
            const float angle = p.start + step * static_cast<float>(i);
            band.lineTo(p.cx + p.radiusA * std::cos(angle), p.cy + p.radiusA * std::sin(angle));
        }
        band.closeSubPath();
        const float outer = std::max(p.radiusA, p.radiusB);
        // One flat colour needs no gradient, and an outer radius of 0 would make the division
        // below invalid.
        if (p.colourA == p.colourB || !(outer > 0.0f)) {
            g.setColour(p.colourA);
        } else {
            juce::ColourGradient gradient(p.colourA, p.cx, p.cy, p.colourB, p.cx + outer, p.cy, true);
            // A radial gradient starts at the centre, not at the band's inner edge, so the inner
            // colour is held up to this share of the radius. For the shade with radii 75 and 82
            // that is 0.915, and the whole change happens in the rest.
            const float inner = std::min(p.radiusA, p.radiusB) / outer;
            const bool aInside = p.radiusA < p.radiusB;
            gradient.clearColours();
            gradient.addColour(0.0, aInside ? p.colourA : p.colourB);
            gradient.addColour(inner, aInside ? p.colourA : p.colourB);
            gradient.addColour(1.0, aInside ? p.colourB : p.colourA);
            g.setGradientFill(gradient);
        }
        g.fillPath(band);
    }
    if (s.outline) {
        g.setColour(juce::Colours::black);
        g.drawRect(juce::Rectangle<float>(0.0f, 0.0f, s.width, s.height), 2.0f);
    }
}

void OpenGLSlider::PaintContent(juce::Graphics& g)
{
    // Painting runs on the message thread: the learn state seen here is what the next frame shows.
    TakeSnapshot();
    // Without an OpenGL context (a machine or build without OpenGL, a snapshot) the same knob is
    // painted here, over the parents' own background; with one the frame draws it, at any scale.
    const RootViewState* root = GetRootViewState();
    const bool here = root == nullptr || root->mOpenGLContext == nullptr;
    // RenderOpenGL leaves the knob alone while mPaintedHere is set, so it is not drawn twice. The
    // flag starts as true, so the frame does not draw before this has been settled.
    RecordWherePainted(root, mPaintedHere, here);
    Snapshot s = ReadSnapshot();
    // The Slider's own painting comes first, under the pieces.
    Slider::PaintContent(g);
    s.width = static_cast<float>(getWidth());
    s.height = static_cast<float>(getHeight());
    if (here && s.width > 0.0f && s.height > 0.0f)
        PaintPieces(g, s);
}

void OpenGLSlider::RenderOpenGL()
{
    using namespace juce::gl;
    const Snapshot s = ReadSnapshot();
    // Written as negations so that a NaN size is refused too; an empty size would also make the
    // projection below invalid.
    if (!(s.width > 0.0f) || !(s.height > 0.0f) || mPaintedHere.load())
        return;
    // The knob's frame is its own pixels, the first row at the top: the viewport is the
    // component's, the projection is left as identity by the tree walk. The geometry's y then runs
    // down the screen, which puts the range's gap and end dots at the bottom.
    glOrtho(0.0, static_cast<double>(s.width), static_cast<double>(s.height), 0.0, -10.0, 10.0);
    // Covers the whole area before the pieces, which do not reach the corners.
    if (s.backdrop.getAlpha() != 0) {
        OpenGLHelpers::SetColour(s.backdrop);
        glBegin(GL_QUADS);
        glVertex2f(0.0f, 0.0f);
        glVertex2f(0.0f, s.height);
        glVertex2f(s.width, s.height);
        glVertex2f(s.width, 0.0f);
        glEnd();
    }
    for (const RingPiece& p : Pieces(s))
        OpenGLHelpers::DrawGradientQuads(p.segments, {p.cx, p.cy}, p.radiusA, p.colourA, p.radiusB, p.colourB, p.start,
                                         p.end);
    if (s.outline) {
        OpenGLHelpers::SetColour(juce::Colours::black);
        glLineWidth(4.0f);
        glBegin(GL_LINE_LOOP);
        glVertex2f(0.0f, 0.0f);
        glVertex2f(0.0f, s.height);
        glVertex2f(s.width, s.height);
        glVertex2f(s.width, 0.0f);
        glEnd();
    }
}

} // namespace Kestova
