// The level meter and the LED.

#include "jucekestovalib/src/widgets/VuMeter.h"

#include "basictools/Exception.h"
#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/graphics/KestovaImageManager.h"
#include "jucekestovalib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

namespace {

// Draws a parameter's value as a level with an optional peak marker, or as the opacity of an image
// or disc. For the meter, Create turns XML attributes into fields and loads the images, then model
// changes and timer ticks both run UpdateMeter. That moves the level and the peak and asks for a
// repaint when the visible state changes, while painting only reads the result. Level, peak, step
// and the two counters are shared by UpdateMeter, UpdateLevel and UpdatePeak, so the order of the
// steps in a tick matters.
std::string VuMeterTextOf(const XmlAttribute* attribute)
{
    return std::string(attribute->value(), attribute->value_size());
}

// "vu.png" and 10 give "vu10.png".
std::string StripFrameName(const std::string& file, std::int32_t frame)
{
    // The number goes before the last dot, so "a.b.png" and 4 give "a.b4.png"; a name without a
    // dot gets it at the end.
    const std::size_t dot = file.find_last_of('.');
    const std::string stem = dot == std::string::npos ? file : file.substr(0, dot);
    const std::string extension = dot == std::string::npos ? std::string() : file.substr(dot);
    return stem + std::to_string(frame) + extension;
}

// The same rectangle of an image scaled to the component.
void DrawPart(juce::Graphics& g, const juce::Image& image, juce::Rectangle<int> area, int w, int h)
{
    // The divisions below need a non-zero component size.
    if (w <= 0 || h <= 0 || area.isEmpty())
        return;
    // Integer scaling from component to image pixels: in a component 100 wide with an image 200
    // wide, an area at 25 of width 50 reads from 50, 100 pixels wide.
    const int sx = area.getX() * image.getWidth() / w;
    const int sy = area.getY() * image.getHeight() / h;
    // A thin area over a small image could round to no source pixels, so at least one is taken.
    const int sw = std::max(1, area.getWidth() * image.getWidth() / w);
    const int sh = std::max(1, area.getHeight() * image.getHeight() / h);
    g.drawImage(image, area.getX(), area.getY(), area.getWidth(), area.getHeight(), sx, sy, sw, sh);
}

} // namespace

VuMeter::VuMeter(const std::string& name, IParameterControllerGenerator* generator, std::uint32_t paramId)
    : SmartComponent(name), IViewControlled(generator, paramId, this)
{
}

VuMeter::~VuMeter()
{
    ExpireSlotConnections();
    // Ends the ticks while the fields UpdateMeter works on still exist.
    stopTimer();
}

std::unique_ptr<VuMeter> VuMeter::Create(XmlNode* element, const std::string& name, BuilderContext& context)
{
    const XmlNode* style =
        GetStyleNode(FindAttribute("predefined-style", element, nullptr), context.mStyles, context.mStringConstants);
    const ParametersAttributes parameters = GetParametersAttributes(element, name, context, "param");
    const std::string nodeName = xml_tools::NodeName(element);
    const auto find = [&](std::string_view attribute) { return FindAttribute(attribute, element, style); };
    const auto boolOf = [&](std::string_view attribute, bool fallback) {
        const XmlAttribute* a = find(attribute);
        return a != nullptr ? xml_tools::GetBoolAttribute(a, nodeName, context.mConstants) : fallback;
    };
    const auto intOf = [&](std::string_view attribute, std::int32_t fallback) {
        return GetIntAttribute(attribute, element, style, fallback, context.mConstants);
    };
    auto meter = std::make_unique<VuMeter>(name, context.mGenerator, parameters.mId);
    meter->mVertical = !boolOf("horizontal", false);
    meter->mInvert = boolOf("invert", false);
    meter->mGoBackToZero = boolOf("go-back-to-zero", true);
    // Milliseconds become whole ticks, the remainder dropped: 400 gives 10 and 430 gives 10 as
    // well.
    meter->mTimeToZeroTicks = intOf("time-to-zero", 400) / kTickMs;
    // Without a show-peak attribute the cursor size and hold time are not read and keep their
    // defaults.
    if (find("show-peak") != nullptr) {
        meter->mShowPeak = boolOf("show-peak", false);
        meter->mPeakCursorSize = intOf("peak-cursor-size", 3);
        meter->mTimeShowPeakTicks = intOf("time-show-peak", 400) / kTickMs;
    }
    meter->mUseParamMapping = boolOf("use-param-mapping", false);
    const XmlAttribute* fg = find("fg-image");
    const std::string fgImage = fg != nullptr ? ReplaceAliases(VuMeterTextOf(fg), context.mStringConstants) : std::string();
    // With no count given, an image means one picture cut to the level, and no image means 0, a
    // plain colour fill.
    const std::int32_t frames = intOf("image-nb", fgImage.empty() ? 0 : 1);
    const XmlAttribute* peak = find("peak-image");
    const std::string peakImage = peak != nullptr ? ReplaceAliases(VuMeterTextOf(peak), context.mStringConstants) : std::string();
    if (meter->NeedsTicks())
        meter->startTimer(kTickMs);
    // SetImages throws on an image it cannot find; the meter is then destroyed on the way out,
    // which also stops the timer started above.
    meter->SetImages(fgImage, frames, peakImage, intOf("peak-image-overlap", 0));
    return meter;
}

// Here l is the decibel value divided by 20, and each branch is a straight line in l that meets
// the next one at the threshold: 0.1 gives 0.5 from both sides, 0.01 gives 0.15 and 0.001 gives
// 0.05. A slope changed without its offset would make the meter jump there.
float VuMeter::DefaultLevelCurve(float x)
{
    // Zero and negative input must not reach the logarithm; they fail every test below and end at
    // 0.
    const double l = x > 0.0f ? std::log10(static_cast<double>(x)) : 0.0;
    // Not limited to 1: an amplitude of 2 gives about 1.15, and FrameIndexOf and PaintContent do
    // the clamping.
    if (x > 0.1f)
        return static_cast<float>(0.5 * l + 1.0);
    if (x > 0.031622775f)
        return static_cast<float>(0.4 * l + 0.9);
    if (x > 0.01f)
        return static_cast<float>(0.3 * l + 0.75);
    if (x > 0.0031622776f)
        return static_cast<float>(0.15 * l + 0.45);
    if (x > 0.001f)
        return static_cast<float>(0.05 * l + 0.2);
    if (x > 0.00031622776f)
        return static_cast<float>(0.1 * l + 0.35);
    return 0.0f;
}

float VuMeter::MappedLevel(float value)
{
    if (!mUseParamMapping)
        return DefaultLevelCurve(value);
    // The parameter's plain value over the width of its range (the minimum is not subtracted):
    // a 0..max range gives the level as a fraction of its maximum.
    MappingTools::MappedRange range;
    GetParameterController(-1).GetMappedRange(range);
    const float span = range.maximum - range.minimum;
    // An empty or unbounded range would turn the division into infinity or NaN.
    if (span == 0.0f || !std::isfinite(span))
        return 0.0f;
    return range.NormalizedToValue(value) / span;
}

std::int32_t VuMeter::FrameIndexOf(float level) const
{
    if (mFrameCount <= 0)
        return 0;
    // Zero-based index: with 10 frames a level of 0.55 gives 5, and 1.0 would give 10 but is held
    // at 9. Strip frames count from 1, so callers add one.
    return std::clamp(static_cast<std::int32_t>(static_cast<float>(mFrameCount) * level), 0, mFrameCount - 1);
}

void VuMeter::SetImages(const std::string& fgImage, std::int32_t frameCount, std::string peakImage,
                        std::int32_t overlap)
{
    const std::string name = getName().toStdString();
    mFrameCount = frameCount;
    if (!fgImage.empty()) {
        const bool found = frameCount > 1 ? AddImageStrip("fg-image", fgImage) : AddImage("fg-image", fgImage, true);
        if (!found)
            KESTOVA_THROW((frameCount > 1 ? "Can't find image strip " : "Can't find image ") + fgImage +
                          " for vumeter " + name);
    }
    // Without a peak image of its own, a strip uses its last frame ("vu.png" with 10 frames gives
    // "vu10.png") and a single picture uses itself.
    if (peakImage.empty())
        peakImage = frameCount > 1 ? StripFrameName(fgImage, frameCount) : fgImage;
    if (peakImage.empty())
        return;
    // A plain image is tried before a strip. The empty segment list is what tells PaintContent to
    // draw a cursor from that one image.
    if (AddImage("peak-image", peakImage, false)) {
        mPeakSegments.clear();
        return;
    }
    if (frameCount > 1 && AddImageStrip("peak-image", peakImage)) {
        // One segment fewer than frames, since the lowest frame has no marker; entry i holds strip
        // frame i + 1, and mPeakFrame indexes this list.
        mPeakSegments.assign(static_cast<std::size_t>(frameCount - 1), {});
        float total = 0.0f;
        // Runs from the highest level down because offsets are measured from the top or left edge,
        // where the highest segment lies.
        for (std::int32_t i = frameCount - 2; i >= 0; --i) {
            PeakSegment& segment = mPeakSegments[static_cast<std::size_t>(i)];
            segment.mImage = KestovaImageManager::GetInstance()->GetImageFromStrip(peakImage, i + 1);
            const auto length = static_cast<float>(mVertical ? segment.mImage.getHeight() : segment.mImage.getWidth());
            segment.mOffset = total;
            segment.mSize = length;
            // Neighbours share the overlap, but the last one counts in full so that total is the
            // real end of the stack. Three segments of 20 with overlap 5 start at 0, 15 and 30 and
            // total 50.
            total += i > 0 ? length - static_cast<float>(overlap) : length;
        }
        if (total > 0.0f)
            for (PeakSegment& segment : mPeakSegments) {
                // Kept as fractions so painting can scale them to any component size; the example
                // above becomes offsets 0, 0.3 and 0.6 with size 0.4.
                segment.mOffset /= total;
                segment.mSize /= total;
            }
        return;
    }
    KESTOVA_THROW("Can't find image " + peakImage + " for vumeter " + name);
}

void VuMeter::UpdateAfterChildrenLoading()
{
    // The cursor size in pixels becomes a share of the length, so 3 on a length of 150 gives 0.02.
    // With no length yet the default ratio stays.
    const int length = mVertical ? getHeight() : getWidth();
    if (length > 0)
        mPeakCursorRatio = static_cast<float>(mPeakCursorSize) / static_cast<float>(length);
    // The first frame shows the current level rather than waiting for the first tick.
    UpdateMeter();
}

void VuMeter::UpdateViewFromModel(std::int32_t)
{
    // The target is used only with a peak display, where UpdateMeter lets the level glide down to
    // it.
    if (mShowPeak)
        mTarget = MappedLevel(GetParameterController(-1).GetValue());
    UpdateMeter();
    // Checked after UpdateMeter, because IsAtRest looks at the levels just computed. A meter with
    // neither fall nor peak needs no timer and moves with the model alone.
    if (NeedsTicks() && !isTimerRunning() && !IsAtRest())
        startTimer(kTickMs);
}

bool VuMeter::IsAtRest()
{
    // Levels under the repaint threshold: a parameter's own mapping may never reach exact zero.
    constexpr float kRest = 0.00001f;
    // A steady input above the threshold keeps the timer running: with go-back-to-zero the level
    // falls away from it and is raised to it again.
    if (MappedLevel(GetParameterController(-1).GetValue()) > kRest || mLevel > kRest)
        return false;
    return !mShowPeak || (mTarget <= kRest && mPeak <= kRest);
}

void VuMeter::RepaintIfShowing()
{
    if (isShowing())
        repaint();
}

void VuMeter::UpdateMeter()
{
    const float old = mLevel;
    // A rise is taken at once, while a fall closes a fifth of the gap per tick: from 1.0 towards 0
    // it gives 0.8, then 0.64. UpdateLevel then applies its own rule on top.
    if (mShowPeak)
        mLevel = mLevel > mTarget ? mLevel + (mTarget - mLevel) * 0.2f : mTarget;
    const std::int32_t d = FrameIndexOf(mLevel);
    if (mFrameCount > 1) {
        if (mCurrentFrame != d + 1) {
            mCurrentFrame = d + 1;
            RepaintIfShowing();
        }
    } else if (std::abs(old - mLevel) > 0.00001f) {
        RepaintIfShowing();
    }
    if (mShowPeak) {
        if (mLevel > mPeak) {
            mPeak = std::clamp(mLevel, 0.0f, 1.0f);
            // One below the peak's frame index, so -1 means the peak is in the lowest frame and no
            // marker is drawn.
            mPeakFrame = FrameIndexOf(mPeak) - 1;
            // Hold and fall share one countdown. With 10 ticks each it starts at 20; UpdatePeak
            // leaves the peak alone while it is above 10 and lowers it after that.
            mPeakHold = mTimeShowPeakTicks + mTimeToZeroTicks;
        }
        const std::int32_t divisor = std::clamp(mPeakHold, 0, mTimeToZeroTicks);
        // Spreads the gap between peak and level over the ticks left: peak 0.8, level 0.3 and 10
        // ticks give 0.05. An infinite step, when no ticks are left, ends a fall in one go, as the
        // tests against zero turn the result into 0. The same mStep also drives the fall in
        // UpdateLevel.
        mStep = mTimeToZeroTicks >= 1 && divisor > 0 ? (mPeak - mLevel) / static_cast<float>(divisor)
                : mTimeToZeroTicks >= 1                ? std::numeric_limits<float>::infinity()
                                                       : mPeak - mLevel;
    }
    // Both counters go down before UpdateLevel and UpdatePeak test them, also on a tick caused by
    // a model change.
    --mFallCounter;
    --mPeakHold;
    UpdateLevel();
    if (mShowPeak)
        UpdatePeak();
    // Comes last, so the timer stops only once this tick's final level and peak are known to rest.
    if (isTimerRunning() && IsAtRest())
        stopTimer();
}

void VuMeter::UpdateLevel()
{
    const float start = mLevel;
    const float v = MappedLevel(GetParameterController(-1).GetValue());
    if (!mGoBackToZero) {
        mLevel = v;
    } else {
        if (v > mLevel) {
            mLevel = v;
            mFallCounter = mTimeToZeroTicks;
            // A new high restarts the fall: 0.5 over 10 ticks gives a step of 0.05. With the peak
            // shown, UpdateMeter replaces the step on the next tick.
            mStep = v / static_cast<float>(std::max(mTimeToZeroTicks, 1));
        }
        // The fall has run out; the level stays put until a higher value comes in.
        if (mFallCounter < 0)
            return;
        mLevel -= mStep;
        // Written as a negation so that NaN ends at zero too, not only a negative level.
        if (!(mLevel >= 0.0f)) {
            mLevel = 0.0f;
            mFallCounter = -1;
        }
    }
    if (std::abs(mLevel - start) > 0.00001f)
        RepaintIfShowing();
}

void VuMeter::UpdatePeak()
{
    // Above the fall time the peak is still held, and below zero its fall is over.
    if (mPeakHold < 0 || mPeakHold > mTimeToZeroTicks)
        return;
    const float old = mPeak;
    mPeak -= mStep;
    if (!(mPeak > 0.0f)) {
        mPeak = 0.0f;
        mPeakHold = -1;
    } else if (mPeakHold == 0) {
        // The countdown ended with the peak still above zero. Setting it back to 1 brings the next
        // tick here again, so the peak keeps following the level down rather than staying behind.
        mPeakHold = 1;
        mStep = (mPeak - mLevel) / static_cast<float>(std::max(mTimeToZeroTicks, 1));
    }
    const std::int32_t f = FrameIndexOf(mPeak);
    if (mFrameCount > 1) {
        // With a strip only a change of frame is visible, so smaller moves cause no repaint.
        if (f - 1 != mPeakFrame) {
            mPeakFrame = f - 1;
            RepaintIfShowing();
        }
    } else if (std::abs(old - mPeak) > 0.00001f) {
        RepaintIfShowing();
    }
}

void VuMeter::UpdateLayout()
{
    SmartComponent::UpdateLayout();
    // Fetches the frames again in case the image manager now hands out different ones. Offsets and
    // sizes are fractions and stay valid.
    const std::string& strip = GetImageFileName("peak-image");
    for (std::size_t i = 0; i < mPeakSegments.size(); ++i) {
        const juce::Image frame =
            KestovaImageManager::GetInstance()->GetImageFromStrip(strip, static_cast<std::int32_t>(i) + 1);
        if (frame != mPeakSegments[i].mImage)
            mPeakSegments[i].mImage = frame;
    }
}

void VuMeter::PaintContent(juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();
    const float level = std::clamp(mLevel, 0.0f, 1.0f);
    const float peak = std::clamp(mPeak, 0.0f, 1.0f);
    juce::Rectangle<int> bar = getLocalBounds();
    // A strip frame already pictures the whole level, so only a single image or a fill is cut. For
    // height 200 and level 0.25 the bar is 50 high and starts at 150, or at 0 when inverted.
    if (mFrameCount <= 1) {
        if (mVertical) {
            const int height = static_cast<int>(static_cast<float>(h) * level);
            bar = {0, mInvert ? 0 : h - height, w, height};
        } else {
            const int width = static_cast<int>(static_cast<float>(w) * level);
            bar = {mInvert ? w - width : 0, 0, width, h};
        }
    }
    const juce::Image image =
        mFrameCount > 1
            ? KestovaImageManager::GetInstance()->GetImageFromStrip(GetImageFileName("fg-image"), mCurrentFrame)
            : GetImage("fg-image");
    if (image.isValid()) {
        SmartComponent::PaintContent(g);
        DrawPart(g, image, bar, w, h);
    } else {
        g.setColour(GetBackgroundColour());
        g.fillRect(bar);
    }
    // The marker shows only above the bar. The level is compared unclamped, so a level of 1 or
    // more hides it.
    if (!mShowPeak || !(peak > mLevel))
        return;
    const juce::Image peakImage = GetImage("peak-image");
    const auto drawCursor = [&](juce::Rectangle<int> area) {
        if (peakImage.isValid()) {
            DrawPart(g, peakImage, area, w, h);
        } else {
            g.setColour(GetBackgroundColour());
            g.fillRect(area);
        }
    };
    const auto fw = static_cast<float>(w);
    const auto fh = static_cast<float>(h);
    if (mPeakSegments.empty() && mFrameCount <= 1) {
        // The top edge marks the peak: at 0.75, height 200 and ratio 0.02 the cursor is at 50 and
        // 4 high.
        if (mVertical)
            drawCursor({0, static_cast<int>((1.0f - peak) * fh), w, static_cast<int>(fh * mPeakCursorRatio)});
        else
            drawCursor({static_cast<int>(fw * peak - fw * mPeakCursorRatio), 0, static_cast<int>(fw * mPeakCursorRatio), h});
    } else if (mPeakSegments.empty()) {
        // mCurrentFrame is the level's index plus one and mPeakFrame the peak's minus one, so this
        // holds once the level has reached the peak's frame.
        if (mCurrentFrame >= mPeakFrame + 2 || mPeakFrame < 0)
            return;
        // The length is split into one part per frame above the lowest. With 11 frames, peak index
        // 6 and height 200, the marker starts at 80 and is 20 high.
        const float s = 1.0f / static_cast<float>(mFrameCount - 1);
        const auto k = static_cast<float>(mPeakFrame + 1);
        if (mVertical)
            drawCursor({0, static_cast<int>(std::ceil((1.0f - k * s) * fh)), w, static_cast<int>(std::ceil(fh * s))});
        else
            drawCursor({static_cast<int>(std::ceil(k * s * fw)), 0, static_cast<int>(std::ceil(fw * s)), h});
    } else if (mPeakFrame >= 0 && static_cast<std::size_t>(mPeakFrame) < mPeakSegments.size() &&
               mCurrentFrame < mPeakFrame + 2) {
        const PeakSegment& e = mPeakSegments[static_cast<std::size_t>(mPeakFrame)];
        const juce::Rectangle<int> area =
            mVertical ? juce::Rectangle<int>(0, static_cast<int>(fh * e.mOffset), w, static_cast<int>(std::ceil(fh * e.mSize)))
                      : juce::Rectangle<int>(static_cast<int>(fw * e.mOffset), 0, static_cast<int>(std::ceil(fw * e.mSize)), h);
        g.drawImage(e.mImage, area.toFloat());
    }
}

// ---- Led ------------------------------------------------------------------------------------------------

Led::Led(const std::string& name, IParameterControllerGenerator* generator, std::uint32_t paramId)
    : SmartComponent(name), IViewControlled(generator, paramId, this)
{
}

Led::~Led()
{
    ExpireSlotConnections();
}

std::unique_ptr<Led> Led::Create(XmlNode* element, const std::string& name, BuilderContext& context)
{
    const ParametersAttributes parameters = GetParametersAttributes(element, name, context, "param");
    auto led = std::make_unique<Led>(name, context.mGenerator, parameters.mId);
    if (const XmlAttribute* a = element->first_attribute("image")) {
        const std::string image = ReplaceAliases(VuMeterTextOf(a), context.mStringConstants);
        // An empty name is accepted and leaves the coloured disc; a name that cannot be loaded
        // throws.
        if (!image.empty() && !led->AddImage("image", image, true))
            throw CException("Can't find image " + image + " for Led " + name, "Kestova::JuceKestovaLib::Led::Create",
                             __LINE__);
    }
    return led;
}

void Led::UpdateViewFromModel(std::int32_t)
{
    // Nothing is painted before the first value arrives, so no made-up state shows.
    mHasValue = true;
    repaint();
}

void Led::PaintContent(juce::Graphics& g)
{
    if (!mHasValue)
        return;
    const float v = GetParameterController(-1).GetValue();
    const juce::Image image = GetImage("image");
    if (image.isValid()) {
        SmartComponent::PaintContent(g);
        // The opacity applies to the drawing after it, so the base content painted just before
        // keeps its own.
        g.setOpacity(std::clamp(v, 0.0f, 1.0f));
        g.drawImage(image, getLocalBounds().toFloat());
        return;
    }
    const juce::Rectangle<float> bounds = getLocalBounds().toFloat();
    g.setColour(GetBackgroundColour());
    g.fillEllipse(bounds);
    // The inner disc leaves a ring of background colour: a width of 20 gives an inset of 3 on each
    // side.
    const float inset = 0.15f * bounds.getWidth();
    // The factor just under 256 gives each alpha step an almost equal share: 0.5 gives 127. The
    // ends are handled apart, so values out of range and NaN never reach the cast.
    const int alpha = !(v > 0.0f) ? 0 : v >= 1.0f ? 255 : static_cast<int>(v * 255.996f);
    g.setColour(GetForegroundColour().withAlpha(static_cast<juce::uint8>(alpha)));
    g.fillEllipse(bounds.reduced(inset));
}

} // namespace Kestova::JuceKestovaLib
