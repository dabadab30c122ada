/*
 * Draws filter response curves on a logarithmic frequency axis and lets a mouse drag change
 * parameters. A parameter change goes through UpdateViewFromModel, which stores the value and,
 * only if it differs, calls Rebuild; there the subclass's ComputeResponse gives decibels, which
 * become points. The message thread keeps its own points and publishes a copy under mCurveLock for
 * RenderOpenGL, which runs on the frame's thread. PaintContent decides which of the two draws the
 * screen and tells the frame through mPaintedHere. The curve stays empty until UpdateLayout has
 * filled the frequencies.
 */
#include "zeph/src/controller/FilterScreens.h"

#include "basictools/Exception.h"
#include "engine/fx/MultiModeFilterResponse.h"
#include "engine/voice/filter/CutoffLaw.h"
#include "engine/voice/filter/SmallSignalResponse.h"
#include "jucekestovalib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucekestovalib/src/DeclarativeUI/RootViewState.h"
#include "jucekestovalib/src/graphics/KDrawable.h"
#include "jucekestovalib/src/graphics/OpenGLHelpers.h"
#include "jucekestovalib/src/graphics/ShaderPrograms.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace Kestova::Zeph {

using namespace JuceKestovaLib::DeclarativeUI;
namespace Response = dsp::FilterResponse;

namespace {

// ReadRoleIds picks ids by position, so this order must stay in step with its indexes: "Type" is
// roles[4] and "Wet" is roles[7]. The first four match the comb list because the base class reads
// them for both.
const std::vector<std::string> kMultiModeRoles = {"Cutoff", "Cutoff_Cont", "Resonance", "Resonance_Cont",
                                                  "Type",   "Family",      "Slope",     "Wet"};
const std::vector<std::string> kCombRoles = {"Cutoff",   "Cutoff_Cont", "Resonance", "Resonance_Cont", "Freq",
                                             "Freq_Cont", "Gain",       "Gain_Cont", "FeedFwd"};

constexpr float kLog10Min = 1.30103f; // log10(20)
constexpr float kDecades = 3.0f;

// The component's background colour is used for the 0 dB line; the backdrop itself comes from the
// parents in PaintContent.
juce::Colour BackgroundOf(const SmartComponent& component)
{
    return component.GetBackgroundColour();
}

} // namespace

// ---- IFilterScreen ----------------------------------------------------------------------------

IFilterScreen::IFilterScreen(const std::string& name, IParameterControllerGenerator* generator,
                             const std::vector<std::string>& roles, const std::vector<std::uint32_t>& ids,
                             const std::vector<std::string>& titles)
    : SmartComponent(name), IViewControlledWithParamList(generator, this, roles.size(), roles, ids, titles)
{
    // The roles are read by the subclasses, whose role lists these are.
    SetOpenGLRendered(true);
}

IFilterScreen::~IFilterScreen() = default;

// The "_Cont" parameter is preferred where it is assigned; a negative id means that the role is
// not. Without a mapped range the result is reset to a default one, whatever the call left in it.
MappingTools::MappedRange IFilterScreen::RangeOf(std::int32_t preferred, std::int32_t fallback)
{
    MappingTools::MappedRange range;
    const std::int32_t id = preferred >= 0 ? preferred : fallback;
    if (!GetParameterController(id).GetMappedRange(range))
        range = MappingTools::MappedRange();
    return range;
}

float IFilterScreen::NormalizedOf(std::int32_t paramId)
{
    return GetParameterController(paramId).GetValue();
}

std::int32_t IFilterScreen::DiscreteOf(std::int32_t paramId)
{
    return GetParameterController(paramId).GetDiscreteValue();
}

// Maps 0 to 1 onto 20 to 20000 Hz with equal steps for equal ratios: x = 0.5 gives 10^2.80103,
// about 632 Hz. The outer clamp takes off the rounding error of pow at the ends.
float IFilterScreen::AxisFrequency(float x)
{
    const float clamped = std::clamp(x, 0.0f, 1.0f);
    return std::clamp(std::pow(10.0f, kLog10Min + kDecades * clamped), 20.0f, 20000.0f);
}

// The result counts up from the bottom edge, so code that draws downwards subtracts it from the
// height. The midpoint between kMinDb and kMaxDb lands at half the height.
float IFilterScreen::LevelToY(float db, float height)
{
    // Written as a negated comparison so that NaN takes this branch too and is put 10 units below
    // the edge, together with the levels that are too low.
    if (!(db >= kMinDb))
        return -10.0f;
    if (db > kMaxDb)
        return height + 10.0f;
    return (db - kMinDb) / (kMaxDb - kMinDb) * height;
}

// A parameter id refreshes that one parameter, a negative id all that UpdateFilterParam lists. The
// paramId >= 0 tests matter because unassigned roles are negative as well: without them -1 would
// match an unassigned cutoff and not reach the full refresh.
void IFilterScreen::UpdateViewFromModel(std::int32_t paramId)
{
    bool rebuild = false;
    if (paramId >= 0 && paramId == mCutoffId) {
        const float c = mCutoffRange.NormalizedToValue(NormalizedOf(paramId));
        if (c != mCutoff) {
            mCutoff = c;
            rebuild = true;
        }
    } else if (paramId >= 0 && paramId == mResonanceId) {
        const float r = mResonanceRange.NormalizedToValue(NormalizedOf(paramId));
        if (r != mResonance) {
            mResonance = r;
            rebuild = true;
        }
    } else if (paramId < 0 || (paramId != mCutoffCont && paramId != mResonanceCont)) {
        // Changes of the two "_Cont" ids stop before this call: the curve takes only their ranges
        // and reads its values from the plain ids.
        UpdateFilterParam(paramId, rebuild);
    }
    if (rebuild) {
        Rebuild();
        repaint();
    }
}

void IFilterScreen::ReadRoleIds()
{
    const auto& roles = GetRoleIds();
    mCutoffId = roles[0];
    mCutoffCont = roles[1];
    mResonanceId = roles[2];
    mResonanceCont = roles[3];
}

void IFilterScreen::OnParamIdChanged(std::int32_t entryIndex, std::int32_t newParamId)
{
    // The base class updates its role table first; reading the ids before that would copy the old
    // ones, and later changes of the new parameter would go unmatched.
    IViewControlledWithParamList::OnParamIdChanged(entryIndex, newParamId);
    ReadRoleIds();
}

void IFilterScreen::UpdateLayout()
{
    // The glow's frame buffers go with the old size (released by the next frame, on its thread).
    mGlowStale = true;
    // Two points per pixel column: a width of 200 gives 400 frequencies, and point 200 sits at
    // 0.5, about 632 Hz. The last point stays one step short of 20000 Hz. With a width of 0 the
    // loop does not run, so nothing is divided by zero.
    const int n = 2 * getWidth();
    mFrequencies.resize(static_cast<std::size_t>(std::max(n, 0)));
    for (int i = 0; i < n; ++i)
        mFrequencies[static_cast<std::size_t>(i)] = AxisFrequency(static_cast<float>(i) / static_cast<float>(n));
    Rebuild();
    repaint();
}

// Recomputes the curve from the stored values, then publishes it. The response is computed before
// the lock is taken, so a frame waits only for the copying. Colours, height and scale travel with
// the points so that the frame need not ask the component for them.
void IFilterScreen::Rebuild()
{
    std::vector<float> db(mFrequencies.size(), 0.0f);
    if (!mFrequencies.empty())
        ComputeResponse(mFrequencies, db);
    const auto h = static_cast<float>(getHeight());
    mPoints.resize(db.size());
    for (std::size_t i = 0; i < db.size(); ++i)
        mPoints[i] = {static_cast<float>(i), LevelToY(db[i], h)};
    const float scale = GetRootViewState() != nullptr ? GetScale() : 1.0f;
    const juce::SpinLock::ScopedLockType lock(mCurveLock);
    mLineColour = GetForegroundColour();
    mZeroColour = BackgroundOf(*this);
    mPublished = mPoints;
    mPublishedHeight = h;
    mPublishedScale = scale;
}

std::vector<juce::Point<float>> IFilterScreen::GetCurve() const
{
    return mPoints;
}

// Column x is point 2 * x, and the level is flipped to count down from the top as component
// coordinates do. Negative columns read the first point; columns past the end, or a curve not laid
// out yet, answer NaN.
float IFilterScreen::CurveYAtColumn(int x) const
{
    const std::size_t i = static_cast<std::size_t>(std::max(0, 2 * x));
    if (i >= mPoints.size())
        return std::numeric_limits<float>::quiet_NaN();
    return static_cast<float>(getHeight()) - mPoints[i].y;
}

void IFilterScreen::PaintContent(juce::Graphics& g)
{
    // Painting runs on the message thread: the colours seen here are what the next frame uses.
    // With a context the frame draws the screen over the parents' background, unless the editor
    // is shown at another scale than its own (a host's content scale), where this layer paints it.
    const RootViewState* root = GetRootViewState();
    const bool withFrame = root != nullptr && root->mOpenGLContext != nullptr;
    const bool scaled = std::abs(juce::Component::getApproximateScaleFactorForComponent(this) - 1.0f) > 0.001f;
    // A sibling under the screen that this layer paints would cover the frame's drawing.
    bool covered = false;
    if (const juce::Component* parent = getParentComponent())
        for (int i = 0; i < parent->getNumChildComponents() && parent->getChildComponent(i) != this; ++i) {
            const juce::Component* below = parent->getChildComponent(i);
            const auto* smart = dynamic_cast<const SmartComponent*>(below);
            if (below->isVisible() && below->getBounds().intersects(getBounds()) &&
                (smart == nullptr || !smart->DrawsItsAreaWithOpenGL()))
                covered = true;
        }
    const bool here = !withFrame || scaled || covered;
    juce::Colour backdrop(0u);
    // The nearest ancestor with a fully opaque background wins; translucent ones are passed over.
    // With none, the backdrop keeps alpha 0 and neither way of drawing paints it.
    for (juce::Component* parent = getParentComponent(); parent != nullptr && backdrop.getAlpha() == 0;
         parent = parent->getParentComponent())
        if (const auto* drawable = dynamic_cast<const JuceKestovaLib::KDrawable*>(parent))
            if (drawable->GetBackgroundColour().getAlpha() == 255)
                backdrop = drawable->GetBackgroundColour();
    bool handedToFrame = false;
    {
        const juce::SpinLock::ScopedLockType lock(mCurveLock);
        mLineColour = GetForegroundColour();
        mZeroColour = BackgroundOf(*this);
        mBackdrop = backdrop;
        // Read before the flag is overwritten: it marks the change from this layer to the frame.
        // It also implies a context, since here is true without one, so root can be used below
        // unchecked.
        handedToFrame = mPaintedHere && !here;
        mPaintedHere = here;
    }
    // The frame that came before this paint left the screen to this layer: one more draws it.
    if (handedToFrame)
        root->mOpenGLContext->triggerRepaint();
    if (!here)
        return;
    // Left out when covered, as the fill would hide the sibling underneath.
    if (withFrame && !covered && backdrop.getAlpha() != 0)
        g.fillAll(backdrop);
    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());
    if (mPoints.empty() || w <= 0.0f || h <= 0.0f)
        return;
    const juce::Colour line = GetForegroundColour();
    const float y0 = h - LevelToY(0.0f, h);
    g.setColour(BackgroundOf(*this));
    g.fillRect(0.0f, y0, w, 1.0f);
    juce::Path curve;
    juce::Path fill;
    fill.startNewSubPath(0.0f, h);
    for (std::size_t i = 0; i < mPoints.size(); ++i) {
        // Points lie half a pixel apart and count upwards, hence the halving and the flip: point
        // 101 at level 30 in a height of 100 is drawn at (50.5, 70).
        const float x = mPoints[i].x * 0.5f;
        const float y = h - mPoints[i].y;
        if (i == 0)
            curve.startNewSubPath(x, y);
        else
            curve.lineTo(x, y);
        fill.lineTo(x, y);
    }
    fill.lineTo(w, h);
    fill.closeSubPath();
    g.setGradientFill(juce::ColourGradient(line.withAlpha(static_cast<std::uint8_t>(0x66)), 0.0f, 0.0f,
                                           line.withAlpha(static_cast<std::uint8_t>(0)), 0.0f, 0.85f * h, false));
    g.fillPath(fill);
    g.setColour(line);
    g.strokePath(curve, juce::PathStrokeType(2.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    const float side = std::min(30.0f, 0.25f * w);
    const float band = std::min(15.0f, 0.25f * h);
    const juce::Colour edge = juce::Colours::black.withAlpha(0.6f);
    const juce::Colour clear = juce::Colours::black.withAlpha(0.0f);
    g.setGradientFill(juce::ColourGradient(edge, 0.0f, 0.0f, clear, side, 0.0f, false));
    g.fillRect(0.0f, 0.0f, side, h);
    g.setGradientFill(juce::ColourGradient(edge, w, 0.0f, clear, w - side, 0.0f, false));
    g.fillRect(w - side, 0.0f, side, h);
    g.setGradientFill(juce::ColourGradient(edge, 0.0f, 0.0f, clear, 0.0f, band, false));
    g.fillRect(0.0f, 0.0f, w, band);
    g.setGradientFill(juce::ColourGradient(edge, 0.0f, h, clear, 0.0f, h - band, false));
    g.fillRect(0.0f, h - band, w, band);
}

namespace {

// One pass of a Gaussian blur program (sigma 8 x scale) over a texture drawn on the quad
// (0, 0)-(w, h) of the current drawing space; false when the program is not usable.
bool BlurQuad(JuceKestovaLib::DeclarativeUI::RootViewState& root, std::int32_t program, const char* sizeUniform,
              unsigned int texture, float w, float h, float size, float scale)
{
    using namespace juce::gl;
    // Uniforms go to the program in use, so it is activated before they are set; on failure it is
    // switched off again and nothing has been drawn.
    root.UseShaderProgram(program);
    juce::OpenGLShaderProgram* shader = root.GetShaderProgram(program);
    if (shader == nullptr || !root.IsShaderProgramUsable(program)) {
        root.UseShaderProgram(JuceKestovaLib::DeclarativeUI::kNoShader);
        return false;
    }
    shader->setUniform(sizeUniform, size);
    shader->setUniform("sourceTexture", 0);
    shader->setUniform("sigma", 8.0f * scale);
    shader->setUniform("glowMultiplier", 1.0f);
    glActiveTexture(GL_TEXTURE0);
    const GLboolean texturing = glIsEnabled(GL_TEXTURE_2D);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
    // White is left as the current colour, so a caller must set its own before drawing further.
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 0.0f);
    glVertex2f(0.0f, 0.0f);
    glTexCoord2f(1.0f, 0.0f);
    glVertex2f(w, 0.0f);
    glTexCoord2f(1.0f, 1.0f);
    glVertex2f(w, h);
    glTexCoord2f(0.0f, 1.0f);
    glVertex2f(0.0f, h);
    glEnd();
    glBindTexture(GL_TEXTURE_2D, 0);
    if (!texturing)
        glDisable(GL_TEXTURE_2D);
    root.UseShaderProgram(JuceKestovaLib::DeclarativeUI::kNoShader);
    return true;
}

} // namespace

// Draws the line into one buffer, blurs it along y into a second and returns that texture for the
// caller's pass along x, or 0 when there is no glow to draw. It must run with the context active.
unsigned int IFilterScreen::RenderGlow(JuceKestovaLib::DeclarativeUI::RootViewState& root, juce::Colour line, float w,
                                       float h, float scale, const std::function<void()>& drawLine)
{
    using namespace juce::gl;
    namespace GL = JuceKestovaLib::OpenGLHelpers;
    juce::OpenGLContext* context = root.mOpenGLContext;
    if (context == nullptr || !(w >= 2.0f) || !(h >= 1.0f))
        return 0;
    // w is twice the component's width, so a screen of 200 by 100 draws the line in 200 by 100 and
    // blurs it in 400 by 100.
    const int lineW = static_cast<int>(w * 0.5f), lineH = static_cast<int>(h);
    const int blurW = static_cast<int>(w), blurH = static_cast<int>(h);
    // exchange comes first so that the flag is cleared even when the sizes differ too. Both
    // buffers go together, and here rather than in UpdateLayout because GL objects need the
    // frame's context.
    if (mGlowStale.exchange(false)
        || (mGlowLine != nullptr && (mGlowLine->getWidth() != lineW || mGlowLine->getHeight() != lineH))) {
        mGlowLine.reset();
        mGlowBlurred.reset();
    }
    const auto make = [context](std::unique_ptr<juce::OpenGLFrameBuffer>& buffer, int bw, int bh) {
        if (buffer == nullptr) {
            buffer = std::make_unique<juce::OpenGLFrameBuffer>();
            // A failed buffer is dropped, so the next frame tries again instead of drawing into an
            // unusable one.
            if (!buffer->initialise(*context, bw, bh))
                buffer.reset();
        }
        return buffer != nullptr;
    };
    if (!make(mGlowLine, lineW, lineH) || !make(mGlowBlurred, blurW, blurH))
        return 0;
    // The passes draw into their own buffers; the frame's target, viewport, scissor and matrices
    // come back after them.
    GLint target = 0;
    GLint viewport[4] = {0, 0, 0, 0};
    GLint scissor[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &target);
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetIntegerv(GL_SCISSOR_BOX, scissor);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    const GLboolean texturing = glIsEnabled(GL_TEXTURE_2D);
    // Transparent, but with the line's own red, green and blue, so empty texels beside the line do
    // not bring in another hue when the blur reads them.
    const juce::Colour clear = line.withAlpha(static_cast<std::uint8_t>(0));
    const int lineTexture = GL::RenderToViewport(mGlowLine.get(), clear, [&] {
        GL::SetColour(line);
        // Untextured: the buffer's own texture is bound while it is the target.
        glDisable(GL_TEXTURE_2D);
        drawLine();
    }, {blurW, blurH});
    int blurred = -1;
    bool programmed = false;
    if (lineTexture > 0)
        blurred = GL::RenderToViewport(mGlowBlurred.get(), clear, [&] {
            // Written as the program answers: blending onto the cleared buffer would square its alpha.
            glDisable(GL_BLEND);
            programmed = BlurQuad(root, JuceKestovaLib::DeclarativeUI::kConvoBlurY, "height",
                                  static_cast<unsigned int>(lineTexture), w, h, h, scale);
            glEnable(GL_BLEND);
        }, {});
    context->extensions.glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target));
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    glEnable(GL_SCISSOR_TEST);
    glScissor(scissor[0], scissor[1], scissor[2], scissor[3]);
    if (texturing)
        glEnable(GL_TEXTURE_2D);
    // Without the blur program the line is drawn without its glow.
    return programmed && blurred > 0 ? static_cast<unsigned int>(blurred) : 0u;
}

// The buffers are released here because GL objects must be freed while their context still exists.
// The null pointers make RenderGlow create new ones if another context is attached.
void IFilterScreen::OpenGLContextClosing()
{
    SmartComponent::OpenGLContextClosing();
    if (mGlowLine != nullptr)
        mGlowLine->release();
    if (mGlowBlurred != nullptr)
        mGlowBlurred->release();
    mGlowLine.reset();
    mGlowBlurred.reset();
}

void IFilterScreen::RenderOpenGL()
{
    RootViewState* root = GetRootViewState();
    if (root == nullptr || root->mOpenGLContext == nullptr)
        return;
    // The shared curve data is copied under the lock and drawn from the copies, so the message
    // thread does not wait for the GL calls.
    std::vector<juce::Point<float>> points;
    float h = 0.0f;
    float scale = 1.0f;
    juce::Colour line;
    juce::Colour zero;
    juce::Colour backdrop;
    {
        const juce::SpinLock::ScopedLockType lock(mCurveLock);
        // PaintContent has drawn the screen itself; drawing here as well would blend the
        // translucent fill twice.
        if (mPaintedHere)
            return;
        backdrop = mBackdrop;
        points = mPublished;
        h = mPublishedHeight;
        scale = mPublishedScale;
        line = mLineColour;
        zero = mZeroColour;
    }
    if (points.size() < 2 || !(h > 0.0f))
        return;
    using namespace juce::gl;
    namespace GL = JuceKestovaLib::OpenGLHelpers;
    const auto w = static_cast<float>(points.size()); // the curve's space: 2 x the width
    // y runs up from the bottom of the component, x over twice its width.
    glOrtho(0.0, static_cast<double>(w), 0.0, static_cast<double>(h), -1.0, 1.0);
    if (backdrop.getAlpha() != 0) {
        GL::SetColour(backdrop);
        glBegin(GL_QUADS);
        glVertex2f(0.0f, 0.0f);
        glVertex2f(w, 0.0f);
        glVertex2f(w, h);
        glVertex2f(0.0f, h);
        glEnd();
    }
    const float y0 = LevelToY(0.0f, h);
    GL::SetColour(zero);
    glBegin(GL_QUADS);
    glVertex2f(0.0f, y0 - 1.0f);
    glVertex2f(w, y0 - 1.0f);
    glVertex2f(w, y0);
    glVertex2f(0.0f, y0);
    glEnd();
    GL::PointList polygon(points.begin(), points.end());
    polygon.push_back({w, 0.0f});
    polygon.push_back({0.0f, 0.0f});
    polygon.push_back({0.0f, points.front().y});
    GL::FillWithStencil(polygon, [&] {
        glBegin(GL_QUADS);
        GL::SetColour(line.withAlpha(static_cast<std::uint8_t>(0x66)));
        glVertex2f(0.0f, h);
        glVertex2f(w, h);
        // 0.15 * h up from the bottom is the same place as 0.85 * h down from the top in
        // PaintContent, so the gradient ends alike in both ways of drawing.
        GL::SetColour(line.withAlpha(static_cast<std::uint8_t>(0)));
        glVertex2f(w, 0.15f * h);
        glVertex2f(0.0f, 0.15f * h);
        glEnd();
    });
    std::vector<float> strip;
    GL::BuildCurveVertices(GL::PointList(points.begin(), points.end()), strip, 4.0f * scale);
    const auto drawStrip = [&strip] {
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(2, GL_FLOAT, 0, strip.data());
        glDrawArrays(GL_TRIANGLE_STRIP, 0, static_cast<GLsizei>(strip.size() / 2));
        glDisableClientState(GL_VERTEX_ARRAY);
    };
    if (!strip.empty()) {
        // The glow: the line blurred along y, then along x here, under the line itself.
        if (const unsigned int glow = RenderGlow(*root, line, w, h, scale, drawStrip); glow != 0)
            BlurQuad(*root, JuceKestovaLib::DeclarativeUI::kConvoBlurX, "width", glow, w, h, w, scale);
        // Set again because the glow passes can leave another colour current.
        GL::SetColour(line);
        drawStrip();
    }
    GL::DrawEdgeShadow(w, h, 60.0f * scale, 30.0f * scale);
}

// Keeps the press as the start of the drag and, in screen coordinates, as the place where mouseUp
// puts the pointer back. Clearing both locks makes mouseDrag wait for a direction.
void IFilterScreen::mouseDown(const juce::MouseEvent& event)
{
    mLastX = juce::roundToInt(event.position.x);
    mLastY = juce::roundToInt(event.position.y);
    mLockH = mLockV = false;
    mPressScreen = localPointToGlobal(juce::Point<int>(mLastX, mLastY));
    event.source.enableUnboundedMouseMovement(true);
}

// Turns pointer movement into changes of one parameter at a time. Nothing happens until the
// pointer is more than kDragLock from the press along one axis; the event that crosses it only
// picks the axis, since the last position moves to the pointer and both differences become 0.
void IFilterScreen::mouseDrag(const juce::MouseEvent& event)
{
    const int x = juce::roundToInt(event.position.x);
    const int y = juce::roundToInt(event.position.y);
    if (!mLockH && !mLockV) {
        if (std::abs(x - mLastX) > kDragLock) {
            mLockH = true;
            mLastX = x;
            mLastY = y;
        } else if (std::abs(y - mLastY) > kDragLock) {
            mLockV = true;
            mLastX = x;
            mLastY = y;
        }
        if (!mLockH && !mLockV)
            return;
    }
    const int dx = x - mLastX;
    // Reversed, so that moving up raises the value: from y = 100 to 96 gives 4.
    const int dy = mLastY - y;
    // The current axis is favoured so that a diagonal drag does not flicker between the two. While
    // horizontal, dx = 3 with dy = 4 stays so (3 >= 3), and dy = 5 changes it; while vertical, dx
    // = 5 with dy = 4 stays vertical (5 < 6), and dx = 6 changes it.
    const bool horizontal = mLockH ? std::abs(dx) >= std::abs(dy) - 1 : std::abs(dx) >= std::abs(dy) + 2;
    mLockH = horizontal;
    mLockV = !horizontal;
    const std::int32_t id = horizontal ? GetHorizontalDragParamId() : GetVerticalDragParamId();
    const int delta = horizontal ? dx : dy;
    if (delta != 0) {
        // Each event adds only its own movement to the value as it now stands, so after reaching 0
        // or 1 a move the other way takes effect at once.
        const float v = GetParameterController(id).GetValue();
        const float next = std::clamp(v + static_cast<float>(delta) * kDragScale, 0.0f, 1.0f);
        SetValueForParam(id, next, true);
    }
    mLastX = x;
    mLastY = y;
}

void IFilterScreen::mouseUp(const juce::MouseEvent& event)
{
    mLockH = mLockV = false;
    event.source.enableUnboundedMouseMovement(false);
    // The pointer comes back where the press was (it was hidden and free while dragging).
    juce::MouseInputSource source = event.source;
    source.setScreenPosition(mPressScreen.toFloat());
}

// ---- MultiModeBiquadScreen ----------------------------------------------------------------------

MultiModeBiquadScreen::MultiModeBiquadScreen(const std::string& name, IParameterControllerGenerator* generator,
                                             const std::vector<std::uint32_t>& ids,
                                             const std::vector<std::string>& titles, bool withQ, bool voiceLaw)
    : IFilterScreen(name, generator, kMultiModeRoles, ids, titles), mWithQ(withQ), mVoiceLaw(voiceLaw)
{
    // The ids must be read before the ranges, which are looked up by them. A base constructor
    // could not reach this class's ReadRoleIds.
    ReadRoleIds();
    mCutoffRange = RangeOf(mCutoffCont, mCutoffId);
    mResonanceRange = RangeOf(mResonanceCont, mResonanceId);
}

void MultiModeBiquadScreen::ReadRoleIds()
{
    IFilterScreen::ReadRoleIds();
    const auto& roles = GetRoleIds();
    mTypeId = roles[4];
    mFamilyId = roles[5];
    mSlopeId = roles[6];
    mWetId = roles[7];
}

const MappingTools::MappedRange& MultiModeBiquadScreen::QRange()
{
    static const MappingTools::MappedRange range{0.1f, 15.0f, MappingTools::GetPotardMapping(4, 5.0f), false};
    return range;
}

// Splits a combined type number into a family: 6 gives 1 and 9 gives 2. Types 0 and 4 also end in
// 3, without effect on the curve, since ComputeResponse draws them as one-pole filters.
std::int32_t MultiModeBiquadScreen::FamilyOfType(std::int32_t type)
{
    if (type >= 1 && type <= 3)
        return 0;
    if (type >= 5 && type <= 7)
        return 1;
    if (type >= 8 && type <= 10)
        return 2;
    return 3;
}

// The position within the family: types 2, 6, 9 and 12 give 1, which ComputeResponse turns into 2
// stages. For 0, 4 and unknown types, -1 tells UpdateFilterParam to keep the slope it has.
std::int32_t MultiModeBiquadScreen::SlopeOfType(std::int32_t type)
{
    switch (type) {
    case 1: case 5: case 8: case 11: return 0;
    case 2: case 6: case 9: case 12: return 1;
    case 3: case 7: case 10: case 13: return 2;
    default: return -1;
    }
}

void MultiModeBiquadScreen::UpdateFilterParam(std::int32_t paramId, bool& rebuild)
{
    const auto take = [&](std::int32_t& field, std::int32_t value) {
        if (value != field) {
            field = value;
            rebuild = true;
        }
    };
    // The order of the ids matters: the type sets family and slope, and parameters of their own
    // then overwrite them. Each call rebuilds by itself, so the outer rebuild flag stays false.
    if (paramId < 0) {
        // Everything at once (the first frame and a layout).
        for (const std::int32_t id : {mCutoffId, mResonanceId, mTypeId, mFamilyId, mSlopeId, mWetId})
            if (id >= 0)
                UpdateViewFromModel(id);
        return;
    }
    if (paramId == mTypeId) {
        const std::int32_t k = DiscreteOf(paramId);
        if (k != mType) {
            mType = k;
            mFamily = FamilyOfType(k);
            if (SlopeOfType(k) >= 0)
                mSlope = SlopeOfType(k);
            rebuild = true;
        }
    } else if (paramId == mFamilyId) {
        take(mFamily, DiscreteOf(paramId));
    } else if (paramId == mSlopeId) {
        take(mSlope, DiscreteOf(paramId));
    } else if (paramId == mWetId) {
        const float wet = NormalizedOf(paramId);
        if (wet != mWet) {
            mWet = wet;
            rebuild = true;
        }
    }
}

double MultiModeBiquadScreen::CutoffHz() const
{
    // The voice law works on the normalised position, so the stored value is mapped back first;
    // the slope test is the one that sets fourPole in ComputeResponse.
    if (mVoiceLaw)
        return Processor::CutoffLaw::CutoffHz(mSlope >= 1, mCutoffRange.ValueToNormalized(mCutoff));
    return mCutoff;
}

double MultiModeBiquadScreen::QValue() const
{
    // When mWithQ is set the parameter's value is the Q. Otherwise its normalised position is
    // spread over QRange, from 0.1 to 15.
    if (mWithQ)
        return mResonance;
    return QRange().NormalizedToValue(mResonanceRange.ValueToNormalized(mResonance));
}

void MultiModeBiquadScreen::ComputeResponse(const std::vector<float>& frequencies, std::vector<float>& db) const
{
    if (mVoiceLaw) {
        // The circuit's own small-signal response at the parameters' normalised values, run
        // through the engine's filter at the display rate; a repeat of the last settings (a
        // layout of the same width, a parameter that came back) reuses the last curve.
        const Processor::SmallSignalResponse::Settings settings{
            mCutoffRange.ValueToNormalized(mCutoff), mResonanceRange.ValueToNormalized(mResonance), mSlope >= 1, 0};
        // The fourth setting is a fixed 0 and so is not compared; if it ever varied it would have
        // to join this test. The frequencies are compared in full, so a new width recomputes.
        if (!(settings.freq == mVoiceCached.freq && settings.res == mVoiceCached.res &&
              settings.fourPole == mVoiceCached.fourPole && frequencies == mVoiceCachedFrequencies)) {
            mVoiceCachedDb.resize(frequencies.size());
            Processor::SmallSignalResponse::Magnitudes(settings, kDisplayRate, frequencies.data(), frequencies.size(),
                                                       mVoiceCachedDb.data());
            mVoiceCached = settings;
            mVoiceCachedFrequencies = frequencies;
        }
        db = mVoiceCachedDb;
        return;
    }
    const double c = CutoffHz();
    const double q = QValue();
    for (std::size_t i = 0; i < frequencies.size(); ++i) {
        const double f = frequencies[i];
        // The frequency relative to the cutoff. At twice the cutoff w * w is 4: type 0 gives 10 *
        // log10(1 / 5), about -7 dB, and type 4 gives 10 * log10(4 / 5), about -1 dB.
        const double w = f / c;
        if (mType == 0 || mType == 4) {
            // One pole: w^2 / (w^2 + 1) for the high-pass, 1 / (w^2 + 1) for the low-pass.
            const double n = mType == 0 ? 1.0 : w * w;
            db[i] = static_cast<float>(10.0 * std::log10(n / (w * w + 1.0)));
        } else {
            const auto mode = static_cast<std::uint32_t>(std::clamp(mFamily, 0, 3));
            const auto stages = static_cast<std::uint32_t>(std::clamp(mSlope, 0, 2) + 1);
            db[i] = static_cast<float>(
                Response::ToDb(Response::FilterTransfer(mode, stages, c, q, mWet, f, kDisplayRate)));
        }
    }
}

// ---- CombFilterScreen ---------------------------------------------------------------------------

CombFilterScreen::CombFilterScreen(const std::string& name, IParameterControllerGenerator* generator,
                                   const std::vector<std::uint32_t>& ids, const std::vector<std::string>& titles,
                                   bool withQ)
    : IFilterScreen(name, generator, kCombRoles, ids, titles), mWithQ(withQ)
{
    ReadRoleIds();
    mCutoffRange = RangeOf(mCutoffCont, mCutoffId);
    mResonanceRange = RangeOf(mResonanceCont, mResonanceId);
    mFreqRange = RangeOf(mFreqCont, mFreqId);
    mGainRange = RangeOf(mGainCont, mGainId);
}

void CombFilterScreen::ReadRoleIds()
{
    IFilterScreen::ReadRoleIds();
    const auto& roles = GetRoleIds();
    mFreqId = roles[4];
    mFreqCont = roles[5];
    mGainId = roles[6];
    mGainCont = roles[7];
    mFeedFwdId = roles[8];
}

// Refreshes the three values the comb curve depends on. Cutoff and resonance are left out of the
// full refresh, as this class's ComputeResponse does not read them.
void CombFilterScreen::UpdateFilterParam(std::int32_t paramId, bool& rebuild)
{
    const auto take = [&](float& field, float value) {
        if (value != field) {
            field = value;
            rebuild = true;
        }
    };
    if (paramId < 0) {
        for (const std::int32_t id : {mFreqId, mGainId, mFeedFwdId})
            if (id >= 0)
                UpdateViewFromModel(id);
        return;
    }
    if (paramId == mFreqId) {
        take(mFreq, mFreqRange.NormalizedToValue(NormalizedOf(paramId)));
    } else if (paramId == mGainId) {
        const float v = NormalizedOf(paramId);
        // When mWithQ is set the gain is the normalised value times the comb feedback scale, and
        // the parameter's own range is not used.
        take(mGain, mWithQ ? v * Response::kCombFeedbackScale : mGainRange.NormalizedToValue(v));
    } else if (paramId == mFeedFwdId) {
        const bool ff = NormalizedOf(paramId) > 0.5f;
        if (ff != mFeedForward) {
            mFeedForward = ff;
            rebuild = true;
        }
    }
}

void CombFilterScreen::ComputeResponse(const std::vector<float>& frequencies, std::vector<float>& db) const
{
    for (std::size_t i = 0; i < frequencies.size(); ++i) {
        // Negated so that a NaN frequency is caught along with zero and negative ones, ahead of
        // the transfer function.
        if (!(mFreq > 0.0f)) {
            // No comb frequency yet: not a number, drawn below the screen.
            db[i] = std::numeric_limits<float>::quiet_NaN();
            continue;
        }
        db[i] = static_cast<float>(Response::ToDb(
            Response::CombTransfer(!mFeedForward, mFreq, mGain, 1.0, frequencies[i], kDisplayRate)));
    }
}

// ---- Builder elements ---------------------------------------------------------------------------

std::unique_ptr<SmartComponent> CreateFilterScreen(XmlNode* element, const std::string& name, BuilderContext& context)
{
    const std::string elementName(element->name(), element->name_size());
    const bool comb = elementName == std::string("filterscreen") + "_comb";
    const bool multimode = elementName == std::string("filterscreen") + "_multimode";
    if (!comb && !multimode)
        return nullptr;
    const ParametersAttributes parameters = GetParametersAttributes(element, name, context, "param");
    // "with-q" of the element itself; a constant's name reads its value rounded.
    const XmlAttribute* withQAttribute = element->first_attribute("with-q");
    const bool withQ = withQAttribute != nullptr && xml_tools::GetBoolAttribute(withQAttribute, elementName, context.mConstants);
    std::vector<std::uint32_t> ids = parameters.mIds;
    std::vector<std::string> titles = parameters.mTitles;
    // The single-parameter form becomes a list of one, with an empty title pushed beside the id.
    if (ids.empty() && parameters.mId != kNoParamId) {
        ids.push_back(parameters.mId);
        titles.emplace_back();
    }
    std::unique_ptr<IFilterScreen> screen;
    if (comb) {
        screen = std::make_unique<CombFilterScreen>(name, context.mGenerator, ids, titles, withQ);
    } else {
        const XmlAttribute* law = element->first_attribute("cutoff-law");
        const std::string lawText = law != nullptr ? std::string(law->value(), law->value_size()) : std::string();
        // A misspelt law stops the build with an exception instead of quietly drawing the wrong
        // curve.
        if (!lawText.empty() && lawText != "voice")
            throw CException("filterscreen " + name + ": unknown cutoff-law " + lawText, "zeph/src/controller/FilterScreens",
                             __LINE__);
        screen = std::make_unique<MultiModeBiquadScreen>(name, context.mGenerator, ids, titles, withQ, law != nullptr);
    }
    // Called on the finished object so that the subclass's overrides run. It loads the current
    // values; with no layout yet there are no frequencies, and the points follow from
    // UpdateLayout.
    screen->UpdateViewFromModel(-1);
    return screen;
}

} // namespace Kestova::Zeph
