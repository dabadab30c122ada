// The sample viewer: a multi-sample memory slot as filled outlines.

#include "jucekestovalib/src/widgets/SampleViewer.h"

#include "basictools/Exception.h"
#include "basictools/expr/ArithmeticExpression.h"
#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucekestovalib/src/graphics/KColour.h"
#include "jucekestovalib/src/graphics/OpenGLHelpers.h"
#include "jucekestovalib/src/widgets/SampleDrawing.h"

#include <juce_opengl/juce_opengl.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

namespace {

// Returns 0 outside the data, so Interpolate can reach one sample before and two after its
// position at either end.
float SampleAt(const std::vector<float>& s, std::int64_t i)
{
    return i >= 0 && static_cast<std::size_t>(i) < s.size() ? s[static_cast<std::size_t>(i)] : 0.0f;
}

// 5th-order interpolation between the samples around pos.
float Interpolate(const std::vector<float>& s, float pos)
{
    const auto i = static_cast<std::int64_t>(std::floor(pos));
    const float f = pos - static_cast<float>(i);
    const float ym1 = SampleAt(s, i - 1), y0 = SampleAt(s, i), y1 = SampleAt(s, i + 1), y2 = SampleAt(s, i + 2);
    const float c1 = (y1 - ym1) * 0.5f;
    const float c2 = (ym1 + y1) * 0.5f - y0;
    const float c3 = 4.5f * (y1 - y0) - 1.5f * (y2 - ym1);
    const float c4 = 2.5f * (y2 - ym1) - 7.5f * (y1 - y0);
    const float c5 = 3.0f * (y1 - y0) + ym1 - y2;
    // The curve passes through the samples: f = 0 leaves y0, and at f = 1 c1 + c2 give y1 - y0
    // while c3 + c4 + c5 cancel, so neighbouring segments meet without a jump.
    return y0 + f * (c1 + f * (c2 + f * (c3 + f * (c4 + f * c5))));
}

} // namespace

// A null memory is accepted and leaves the viewer empty. Otherwise mSlotIndex must match the slot
// registered here, because the destructor and ListenSlot unregister with it.
SampleViewer::SampleViewer(const std::string& name, MultiSampleMemory* memory, std::int64_t slot, juce::Colour fill)
    : SmartComponent(name), mFill(fill)
{
    mSlotIndex = slot;
    RegisterSignal<void(double, double)>("ZoomChanged", &mZoomChanged);
    RegisterSignal<void(double)>("LengthChanged", &mLengthChanged);
    RegisterSignal<void(int)>("SampleLength", &mSampleLength);
    RegisterSignal<void()>("ClickOnEmptyWaveform", &mClickOnEmpty);
    RegisterSlot<void(double, double)>("NewZoom", [this](double length, double start) { NewZoom(length, start); });
    RegisterSlot<void(int)>("ListenSlot", [this](int index) { ListenSlot(index); });
    SetOpenGLRendered(true);
    mOutlines.store(std::make_shared<const Outlines>());
    if (memory != nullptr) {
        mMemory = memory;
        memory->AddListener(this, slot);
    }
}

SampleViewer::~SampleViewer()
{
    ExpireSlotConnections();
    if (mMemory != nullptr)
        mMemory->RemoveListener(this, mSlotIndex);
    mMemory = nullptr;
}

// The text "all" becomes slot -1, for which CurrentData returns no data; other text is evaluated
// as an arithmetic expression.
std::unique_ptr<SampleViewer> SampleViewer::Create(XmlNode* node, const std::string& name, BuilderContext& context)
{
    MultiSampleMemory* memory = MultiSampleMemory::Find(node, context);
    const XmlNode* style = GetStyleNode(node->first_attribute("predefined-style"), context.mStyles, context.mStringConstants);
    const std::string listen = GetRequiredStringAttribute("listen-slot", node, style, context.mStringConstants, name);
    std::int64_t slot = -1;
    if (listen != "all") {
        const double value = ArithmeticExpression::evaluate(listen, context.mConstants);
        // Checked before the cast, which is undefined for NaN or a value the integer cannot hold.
        // A fraction is cut: 2.9 selects slot 2.
        if (!std::isfinite(value) || value < 0.0 || value > 2147483647.0)
            throw CException(name + ": listen-slot out of range: " + listen, "jucekestovalib/src/widgets/SampleViewer",
                             __LINE__);
        slot = static_cast<std::int64_t>(value);
    }
    juce::Colour fill(0xFFFFFFFFu);
    if (const XmlAttribute* a = FindAttribute("curve-color", node, style))
        fill = KColour::GetColourFromAttribute(a, context);
    return std::make_unique<SampleViewer>(name, memory, slot, fill);
}

// ListenSlot accepts any int, so the index is checked at each use; null means there is nothing to
// draw.
MultiSampleMemory::SampleDataPtr SampleViewer::CurrentData() const
{
    if (mMemory == nullptr || mSlotIndex < 0 || static_cast<std::size_t>(mSlotIndex) >= mMemory->GetSlotCount())
        return nullptr;
    return mMemory->GetSampleData(static_cast<std::size_t>(mSlotIndex));
}

// Both values are fractions of the whole sample. The start is limited first, then the length to
// what remains: length 0.5 with start 0.75 shows 0.75 to 1.0. A length that is not finite shows
// the rest, and a length of 0 leaves no outline.
void SampleViewer::NewZoom(double length, double start)
{
    const double s = std::isfinite(start) ? std::clamp(start, 0.0, 1.0) : 0.0;
    const double l = std::isfinite(length) ? std::clamp(length, 0.0, 1.0 - s) : 1.0 - s;
    mZoomStart = s;
    mZoomEnd = s + l;
    Recompute();
}

void SampleViewer::ListenSlot(int index)
{
    if (mMemory == nullptr)
        return;
    // Unregistering needs the index the viewer was added under, so it comes before mSlotIndex
    // changes.
    mMemory->RemoveListener(this, mSlotIndex);
    mSlotIndex = index;
    mMemory->AddListener(this, mSlotIndex);
    OnSampleChanged(index);
}

// Ignores its argument and reads the slot in mSlotIndex. The zoom returns to the full sample;
// because mZoomPending is set, Recompute sends ZoomChanged again once the new outline is stored,
// unless a receiver's NewZoom has already used up the flag.
void SampleViewer::OnSampleChanged(std::int64_t)
{
    mZoomPending = true;
    mZoomStart = 0.0;
    mZoomEnd = 1.0;
    mZoomChanged(1.0, 0.0);
    const MultiSampleMemory::SampleDataPtr d = CurrentData();
    // The length is in seconds, 22050 frames at 44100 Hz giving 0.5, and the test keeps the
    // division defined.
    if (d != nullptr && d->mChannels > 0 && d->mSampleRate > 0.0f)
        mLengthChanged(static_cast<double>(d->mFrames) / static_cast<double>(d->mSampleRate));
    mSampleLength(d != nullptr ? static_cast<int>(d->mFrames) : 0);
    Recompute();
}

void SampleViewer::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    Recompute();
}

void SampleViewer::UpdateLayout()
{
    SmartComponent::UpdateLayout();
    // Five percent stays free above and below: a height of 200 gives a margin of 10 and a drawing
    // height of 180. The fields must be set before Recompute, since ComputeOutline takes its
    // column count and scale from them.
    const float h = static_cast<float>(getHeight());
    mHorizontalMargin = 0.0f;
    mVerticalMargin = 0.05f * h;
    mDrawHeight = h - 2.0f * mVerticalMargin;
    mDrawWidth = static_cast<float>(getWidth()) - 2.0f * mHorizontalMargin;
    Recompute();
}

void SampleViewer::Recompute()
{
    ComputeOutline();
    if (mZoomPending) {
        // Cleared before the signal, so a receiver that calls NewZoom comes back through here
        // without sending ZoomChanged again.
        mZoomPending = false;
        if (mZoomEnd != mZoomStart)
            mZoomChanged(mZoomEnd - mZoomStart, mZoomStart);
    }
    repaint();
}

// Fills a new record and stores it as the last step, so a reader gets either the old outlines or
// the complete new ones. With nothing to show the channel vectors stay empty, which PaintContent
// and mouseDown take as the sign of an empty viewer.
void SampleViewer::ComputeOutline()
{
    auto out = std::make_shared<Outlines>();
    out->mWidth = static_cast<float>(getWidth());
    out->mHeight = static_cast<float>(getHeight());
    const juce::Colour bg = GetBackgroundColour();
    out->mBackground = bg.getARGB() == 0x00FFFFFFu ? 0u : bg.getARGB();
    const MultiSampleMemory::SampleDataPtr d = CurrentData();
    const auto n = static_cast<int>(mDrawWidth);
    const double frames = d != nullptr ? static_cast<double>(d->mFrames) : 0.0;
    const double view = (mZoomEnd - mZoomStart) * frames;
    if (d != nullptr && d->mChannels > 0 && n > 0 && view > 0.0) {
        const float mid = out->mHeight * 0.5f;
        const float half = mDrawHeight * 0.5f;
        const float spc = static_cast<float>(view / static_cast<double>(mDrawWidth));
        const float thick = 4.0f * GetScale();
        const std::int64_t count = d->mFrames;
        for (int c = 0; c < (d->mChannels == 2 ? 2 : 1); ++c) {
            const std::vector<float>& s = c == 0 ? d->mChannel1 : d->mChannel2;
            std::vector<juce::Point<float>>& outline = out->mChannels[c];
            outline.assign(static_cast<std::size_t>(2 * n), {});
            float pos = static_cast<float>(frames * mZoomStart);
            auto a = static_cast<std::int64_t>(pos);
            for (int j = 0; j < n; ++j) {
                const float next = pos + spc;
                // Each column starts where the previous one ended, so no sample is counted twice.
                // At 2.5 samples per column from 0, the columns take samples 0-1, 2-4, 5-6 and
                // 7-9.
                const std::int64_t b = std::min(static_cast<std::int64_t>(next), count);
                float hi = -std::numeric_limits<float>::max();
                float lo = std::numeric_limits<float>::max();
                if (spc >= 1.0f) {
                    for (std::int64_t k = a; k < b; ++k) {
                        const float v = SampleAt(s, k);
                        hi = std::max(hi, v);
                        lo = std::min(lo, v);
                    }
                    if (a >= b)
                        hi = lo = 0.0f; // an empty range draws on the centre line
                } else {
                    hi = lo = Interpolate(s, pos);
                }
                hi = std::isfinite(hi) ? std::clamp(hi, -1.0f, 1.0f) : 0.0f;
                lo = std::isfinite(lo) ? std::clamp(lo, -1.0f, 1.0f) : 0.0f;
                const float top = hi * half + mid;
                // y grows upward here, so the minimum thickness is added downward. With height
                // 200, drawing height 180 and scale 1, hi = lo = 0.5 gives top 145 and bottom 141.
                const float bottom = std::min(top - thick, lo * half + mid);
                const float x = static_cast<float>(j) + mHorizontalMargin;
                outline[static_cast<std::size_t>(j)] = {x, top};
                // Tops run left to right and bottoms return right to left, so the points form one
                // closed ring: with n = 3, column 0 uses entries 0 and 5, column 2 entries 2 and
                // 3.
                outline[static_cast<std::size_t>(2 * n - 1 - j)] = {x, bottom};
                pos = next;
                a = b;
            }
        }
    }
    mOutlines.store(std::move(out));
}

void SampleViewer::RenderOpenGL()
{
    // One load serves the whole pass, so size, background and outlines match even if a new record
    // is stored meanwhile.
    const std::shared_ptr<const Outlines> o = mOutlines.load();
    if (o == nullptr || GetRootViewState() == nullptr)
        return;
    SetOrthographicProjection(0.0f, o->mWidth, 0.0f, o->mHeight);
    // The component layer leaves this area open under OpenGL: its background is drawn here.
    if (const juce::Colour bg(o->mBackground); bg.getAlpha() != 0) {
        using namespace juce::gl;
        OpenGLHelpers::SetColour(bg);
        glBegin(GL_QUADS);
        glVertex2f(0.0f, 0.0f);
        glVertex2f(o->mWidth, 0.0f);
        glVertex2f(o->mWidth, o->mHeight);
        glVertex2f(0.0f, o->mHeight);
        glEnd();
    }
    for (const auto& outline : o->mChannels) {
        if (outline.empty())
            continue;
        const float w = o->mWidth;
        const float h = o->mHeight;
        const juce::Colour fill = mFill;
        // An outline can be concave, which OpenGL does not fill reliably as a plain polygon. The
        // callback covers the whole component instead, and the shape comes from the outline passed
        // with it.
        OpenGLHelpers::FillWithStencil(outline, [w, h, fill] {
            using namespace juce::gl;
            OpenGLHelpers::SetColour(fill);
            glBegin(GL_QUADS);
            glVertex2f(0.0f, 0.0f);
            glVertex2f(w, 0.0f);
            glVertex2f(w, h);
            glVertex2f(0.0f, h);
            glEnd();
        });
    }
}

// The text of an empty viewer is painted in both modes; background and outlines are painted here
// only when OpenGL does not draw them.
void SampleViewer::PaintContent(juce::Graphics& g)
{
    const std::shared_ptr<const Outlines> o = mOutlines.load();
    const bool empty = o == nullptr || o->mChannels[0].empty();
    if (o != nullptr && juce::Colour(o->mBackground).getAlpha() != 0 && !IsDrawnWithOpenGL(*this))
        g.fillAll(juce::Colour(o->mBackground));
    if (empty)
        PaintText(g, false);
    if (empty || IsDrawnWithOpenGL(*this))
        return;
    // Without OpenGL: the same outlines, y flipped (they are drawn with positive samples up).
    for (const auto& outline : o->mChannels) {
        if (outline.empty())
            continue;
        juce::Path path;
        path.startNewSubPath(outline.front().x, o->mHeight - outline.front().y);
        for (std::size_t i = 1; i < outline.size(); ++i)
            path.lineTo(outline[i].x, o->mHeight - outline[i].y);
        path.closeSubPath();
        path.setUsingNonZeroWinding(false);
        g.setColour(mFill);
        g.fillPath(path);
    }
}

// The computed outline decides, not the memory, so a zero zoom length or a component without width
// also counts as empty.
void SampleViewer::mouseDown(const juce::MouseEvent&)
{
    const std::shared_ptr<const Outlines> o = mOutlines.load();
    if (o == nullptr || o->mChannels[0].empty())
        mClickOnEmpty();
}

} // namespace Kestova::JuceKestovaLib
