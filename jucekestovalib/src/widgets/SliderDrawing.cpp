// How the older slider paints each style, hit-tests and takes its size from its image, its return
// to the default after release, and its hoverable and two-parameter kinds.

#include "basictools/Exception.h"
#include "jucekestovalib/src/graphics/KestovaImageManager.h"
#include "jucekestovalib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucekestovalib/src/widgets/Slider.h"

#include <algorithm>
#include <cmath>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

namespace {

// An alpha of 0 stands for "nothing to paint" throughout this drawing code, so overlays with such
// a colour are skipped.
bool HasAlphaChannelColour(juce::Colour c) { return c.getAlpha() != 0; }

// The colour at alpha 127, set apart from what lies under it by a tenth of black or white.
juce::Colour GhostColour(juce::Colour c)
{
    const juce::Colour half = c.withAlpha(static_cast<juce::uint8>(127));
    // The contrast colour flips at a perceived brightness of 0.5: a white bar gets a ghost
    // darkened by a tenth of black, a dark one gets a ghost lightened by a tenth of white.
    const juce::Colour against = half.getPerceivedBrightness() >= 0.5f ? juce::Colours::black : juce::Colours::white;
    return half.overlaidWith(against.withAlpha(0.1f));
}

} // namespace

// Takes the overlay colour from the first parameter entry, even while another entry is selected
// for editing. A slider without entries has no assignable to ask, so it gets the unset colour.
juce::Colour Slider::LearnColour()
{
    const auto& entries = GetEntries();
    return entries.empty() ? UnsetColour() : entries.front().mAssignable->GetOverlayColour();
}

// Below two frames the role holds a plain image and `frame` is ignored. From two frames on, the
// picture is fetched from the image manager by file name, with frames counted from 1. The result
// is a null image when the role has no file, so callers test isValid() before drawing.
juce::Image Slider::CurrentImage(const std::string& role, std::int32_t frame)
{
    if (mImageCount < 2)
        return GetImage(role);
    const std::string& file = GetImageFileName(role);
    if (file.empty())
        return {};
    return KestovaImageManager::GetInstance()->GetImageFromStrip(file, static_cast<std::uint32_t>(frame));
}

void Slider::DrawTinted(juce::Graphics& g, const juce::Image& image, juce::Rectangle<int> area, juce::Colour tint)
{
    if (!image.isValid() || !HasAlphaChannelColour(tint))
        return;
    g.setColour(tint);
    // The last argument makes the image's alpha a mask for the current colour, so only the visible
    // shape is tinted, not its rectangle. The tint remains the current colour of `g` afterwards.
    g.drawImage(image, area.getX(), area.getY(), area.getWidth(), area.getHeight(), 0, 0, image.getWidth(),
                image.getHeight(), true);
}

void Slider::PaintContent(juce::Graphics& g)
{
    // The -1 stands for the parameter currently being edited. `p` is a position, already mirrored
    // on a reversed slider, so nothing below may mirror it again.
    const float p = GetDisplayPosition(GetParameterController(-1).GetValue());
    const int width = getWidth();
    const int height = getHeight();
    const juce::Colour learn = LearnColour();
    const juce::Colour fg = GetForegroundColour();
    switch (mStyle) {
    case kRotaryKnob: DrawImageRole(g, learn); break;
    case kVerticalFader:
    case kHorizontalFader: DrawFaderCursor(g, learn); break;
    case kVerticalBar:
    case kVerticalFaderAndBar: {
        // Rounding up keeps a bar of at least one pixel for any positive mInnerWidth on a slider
        // that has a width. A width of 21 with 0.5 gives b = 11 and x0 = 5.
        const int b = static_cast<int>(std::ceil(static_cast<float>(width) * mInnerWidth));
        const int x0 = (width - b) / 2;
        g.setColour(GetBackgroundColour());
        g.fillRect(x0, 0, b, height);
        // The bar grows up from the bottom edge: with a height of 100 and p = 0.25, v is 25 and
        // top is 75.
        const int v = static_cast<int>(static_cast<float>(height) * p);
        const int top = height - v;
        const juce::Image image = GetImage("image");
        // A single image replaces the plain fill only in the pure bar style. In the fader-and-bar
        // style the same image is the cursor, so the bar must stay a colour fill.
        if (image.isValid() && mImageCount < 2 && mStyle == kVerticalBar) {
            g.drawImage(image, x0, top, b, v, 0, 0, image.getWidth(), image.getHeight());
            DrawTinted(g, image, {x0, top, width, height}, learn);
        } else {
            g.setColour(fg);
            g.fillRect(x0, top, b, v);
            if (HasAlphaChannelColour(learn)) {
                g.setColour(learn);
                g.fillRect(x0, top, b, v);
            }
            // A negative ghost value means there is none. A ghost equal to the value is skipped
            // because it would only discolour the bar.
            if (mStyle == kVerticalBar && mShowGhost && mGhostValue >= 0.0f && mGhostValue != p) {
                const int gh = static_cast<int>(static_cast<float>(height) * mGhostValue);
                g.setColour(GhostColour(fg));
                // A ghost below the value is painted over the lower part of the bar; a higher one
                // only fills the gap above it. With a height of 100, v = 40 and gh = 60, the strip
                // runs from y = 40 to y = 60, where the bar begins.
                if (v > gh)
                    g.fillRect(x0, height - gh, b, gh);
                else
                    g.fillRect(x0, height - gh, b, gh - v);
            }
        }
        // The cursor comes after the bar so that it lies on top of it.
        if (mStyle == kVerticalFaderAndBar)
            DrawFaderCursor(g, learn);
        break;
    }
    case kHorizontalBar:
    case kHorizontalFaderAndBar: {
        const int b = static_cast<int>(std::ceil(static_cast<float>(height) * mInnerWidth));
        const int y0 = (height - b) / 2;
        g.setColour(GetBackgroundColour());
        g.fillRect(0, y0, width, b);
        const int w = static_cast<int>(static_cast<float>(width) * p);
        const int o = static_cast<int>(static_cast<float>(width) * mOrigin);
        // The plain bar spans from the origin to the value, whichever side the value is on. With a
        // width of 200, mOrigin = 0.5 and p = 0.25, w is 50, o is 100, and the fill starts at 50
        // and is 50 long. The image variant below starts at the left edge and leaves the origin
        // out.
        const int length = std::abs(w - o);
        const juce::Image image = GetImage("image");
        if (image.isValid() && mImageCount < 2 && mStyle == kHorizontalBar) {
            g.drawImage(image, 0, y0, w, b, 0, 0, image.getWidth(), image.getHeight());
            DrawTinted(g, image, {0, y0, width, height}, learn);
        } else {
            g.setColour(fg);
            g.fillRect(std::min(w, o), y0, length, b);
            if (HasAlphaChannelColour(learn)) {
                g.setColour(learn);
                g.fillRect(std::min(w, o), y0, length, b);
            }
            if (mStyle == kHorizontalBar && mShowGhost && mGhostValue >= 0.0f && mGhostValue != p) {
                const int f = static_cast<int>(static_cast<float>(width) * mGhostValue);
                g.setColour(GhostColour(fg));
                if (f < length)
                    g.fillRect(0, y0, f, b);
                else
                    g.fillRect(length, y0, f - length, b);
            }
        }
        if (mStyle == kHorizontalFaderAndBar)
            DrawFaderCursor(g, learn);
        break;
    }
    case kDraggableText: {
        PaintBackground(g, false, false, UnsetColour(), GetBackgroundGradient());
        // A discrete parameter shows the component's text, a continuous one a text formatted from
        // its value. mItemCount is positive only for the discrete case.
        const std::string text = mItemCount > 0 ? GetText() : GetValueText();
        g.setColour(GetTextColour());
        g.setFont(GetEffectiveFont());
        g.drawFittedText(juce::String(text), getLocalBounds(), juce::Justification(GetJustification()), 1);
        if (HasAlphaChannelColour(learn)) {
            g.setColour(learn);
            g.fillRect(getLocalBounds());
        }
        // Painted last, so the disabled veil also covers the text and the learn overlay.
        if (!isEnabled() && HasAlphaChannelColour(GetDisableColour())) {
            g.setColour(GetDisableColour());
            g.fillRect(getLocalBounds());
        }
        break;
    }
    case kDraggableIcon: {
        g.setColour(GetBackgroundColour());
        g.fillRect(getLocalBounds());
        // `a` is a y coordinate, so p is turned round: with a height of 80 and p = 0.75 it is 20.
        // `o` is measured from the top edge without that turn.
        const int a = static_cast<int>((1.0f - p) * static_cast<float>(height));
        const int o = static_cast<int>(static_cast<float>(height) * mOrigin);
        int x = 0;
        int barWidth = width;
        if (mInnerWidth < 1.0f) {
            barWidth = static_cast<int>(std::ceil(static_cast<float>(width) * mInnerWidth));
            x = barWidth / 2;
        }
        if (!IsUnsetColour(fg)) {
            g.setColour(fg);
            // The minimum of one pixel keeps a line visible when the value sits exactly on the
            // origin.
            g.fillRect(x, std::min(a, o), barWidth, std::max(1, std::abs(a - o)));
        }
        const juce::Font font = GetEffectiveFont();
        g.setColour(GetTextColour());
        g.setFont(font);
        // The text box is one font height tall and starts half of that above `a`, so the text
        // rides centred on the value line.
        g.drawText(juce::String(GetText()), 0, a - static_cast<int>(font.getHeight() / 2.0f), std::min(width, height),
                   static_cast<int>(font.getHeight()), juce::Justification::centred, false);
        break;
    }
    default: break;
    }
}

// Draws either a strip frame over the whole component or, without a valid image or with a frame
// count of 0, a plain bar between value and origin. DrawFaderCursor also ends up here when it has
// no single cursor image. The overlays are stacked in a fixed order: learn, ghost, hover,
// foreground, then the disabled colour on top.
void Slider::DrawImageRole(juce::Graphics& g, juce::Colour learn)
{
    const juce::Image frame = CurrentImage("image", mCurrentFrame);
    const juce::Rectangle<int> all = getLocalBounds();
    if (frame.isValid() && mImageCount > 0) {
        // JUCE draws images with the opacity of the current fill, so a translucent colour set
        // earlier would fade the frame without this reset.
        g.setOpacity(1.0f);
        g.drawImage(frame, all.toFloat());
        DrawTinted(g, frame, all, learn);
        if (mShowGhost && mGhostValue >= 0.0f) {
            // The ghost is a second frame of the same strip at about half opacity; its frame
            // number is kept apart from the one for the value.
            const juce::Image ghost = CurrentImage("image", mGhostFrame);
            if (ghost.isValid()) {
                g.setOpacity(127.0f / 255.0f);
                g.drawImage(ghost, all.toFloat());
                g.setOpacity(1.0f);
            }
        }
        if (isEnabled() && isMouseOver(true) && IsHoverDisplayOn() && HasAlphaChannelColour(GetHoverColour()))
            DrawTinted(g, frame, all, GetHoverColour());
        DrawTinted(g, frame, all, GetForegroundColour());
        if (!isEnabled())
            DrawTinted(g, frame, all, GetDisableColour());
        return;
    }
    const float p = GetDisplayPosition(GetParameterController(-1).GetValue());
    const int height = getHeight();
    const int a = static_cast<int>((1.0f - p) * static_cast<float>(height));
    const int o = static_cast<int>(static_cast<float>(height) * mOrigin);
    const juce::Rectangle<int> bar(0, std::min(a, o), getWidth(), std::max(1, std::abs(a - o)));
    g.setColour(GetBackgroundColour());
    g.fillRect(bar);
    const juce::Colour fg = GetForegroundColour();
    if (!IsUnsetColour(fg)) {
        // With the gradient on, the foreground colour fades over the height of the bar itself, not
        // of the component, so the fade is squeezed as the bar gets shorter.
        if (GetBackgroundGradient())
            g.setGradientFill(juce::ColourGradient(fg, 0.0f, static_cast<float>(bar.getY()), UnsetColour(), 0.0f,
                                                   static_cast<float>(bar.getBottom()), false));
        else
            g.setColour(fg);
        g.fillRect(bar);
    }
    PaintBorder(g);
}

// Gives the cursor's place for a drawn position. The image is scaled to fill the slider's cross
// dimension with its proportions kept, and it travels over what remains, so without cropping it
// stays inside the bounds at both ends. The value and its ghost go through the same calculation
// and therefore line up.
juce::Rectangle<int> Slider::GetCursorRect(std::int32_t iw, std::int32_t ih, float p)
{
    const int width = getWidth();
    const int height = getHeight();
    if (IsHorizontal()) {
        // An image of 20 by 40 on a slider 20 high gives a cursor 10 wide; with a slider width of
        // 110 and p = 0.5 it starts at x = 50. A zero image height yields width 0 instead of a
        // division by zero.
        const int cw = ih > 0 ? static_cast<int>(static_cast<float>(iw) * static_cast<float>(height) / static_cast<float>(ih)) : 0;
        return {static_cast<int>(static_cast<float>(width - cw) * p), 0, cw, height};
    }
    const int ch = iw > 0 ? static_cast<int>(static_cast<float>(ih) * static_cast<float>(width) / static_cast<float>(iw)) : 0;
    // Position 1 is at the top: with a height of 110, a cursor height of 10 and p = 0.25, y is 75.
    int y = static_cast<int>((1.0f - p) * static_cast<float>(height - ch));
    int x = 0;
    int w = width;
    // Shift and cropping are pixel amounts that belong to the reference height and are scaled with
    // the current height. Without a reference height the factor is 1 and they apply as given.
    const float reference = mReferenceHeight > 0 ? static_cast<float>(mReferenceHeight) : static_cast<float>(height);
    // The shift makes the cursor drift sideways as it travels, and the cursor is narrowed by the
    // same amount to stay within the width. With mShift = 10, a height of 200 and a reference of
    // 100, s is 20: x goes from 0 at p = 0 to 20 at p = 1. A negative shift drifts the other way.
    if (mShift != 0) {
        const int s = std::abs(static_cast<int>(static_cast<float>(mShift) * static_cast<float>(height) / reference));
        w -= s;
        x = mShift > 0 ? static_cast<int>(static_cast<float>(s) * p) : static_cast<int>(static_cast<float>(s) * (1.0f - p));
    }
    // Stretches the travel past its ends: the top end moves up by mCroppingMin and the bottom end
    // down by mCroppingMax, both scaled. With a travel of 100, a minimum of 5, a maximum of 10 and
    // k = 1, y = 0 becomes -5 and y = 100 becomes 110. A cursor as tall as the slider has no
    // travel and would divide by zero, hence the test on the height.
    if ((mCroppingMin != 0 || mCroppingMax != 0) && height != ch) {
        const float k = static_cast<float>(height) / reference;
        y = static_cast<int>(static_cast<float>(y) *
                                 (1.0f + static_cast<float>(mCroppingMin + mCroppingMax) * k / static_cast<float>(height - ch)) -
                             static_cast<float>(mCroppingMin) * k);
    }
    return {x, y, w, ch};
}

void Slider::DrawFaderCursor(juce::Graphics& g, juce::Colour learn)
{
    const juce::Image image = GetImage("image");
    // Only a single image with no frame count can act as a moving cursor; a strip already contains
    // the cursor in its frames.
    if (mImageCount > 0 || !image.isValid()) {
        DrawImageRole(g, learn);
        return;
    }
    const float p = GetDisplayPosition(GetParameterController(-1).GetValue());
    const juce::Rectangle<int> cursor = GetCursorRect(image.getWidth(), image.getHeight(), p);
    g.drawImage(image, cursor.toFloat());
    DrawTinted(g, image, cursor, learn);
    if (mShowGhost && mGhostValue >= 0.0f && mGhostValue != p) {
        g.setOpacity(127.0f / 255.0f);
        // The ghost value is used directly as a drawn position, without passing through
        // GetDisplayPosition again.
        const juce::Rectangle<int> ghost = GetCursorRect(image.getWidth(), image.getHeight(), mGhostValue);
        g.drawImage(image, ghost.toFloat());
        g.setOpacity(1.0f);
    }
    if (isEnabled() && isMouseOver(true) && IsHoverDisplayOn() && HasAlphaChannelColour(GetHoverColour()))
        DrawTinted(g, image, cursor, GetHoverColour());
}

// Lets clicks on see-through parts of a knob or vertical fader image fall through to what lies
// behind. The other styles, and a slider whose image can't be had, accept their whole rectangle so
// that they stay usable.
bool Slider::hitTest(int x, int y)
{
    if (GetAlphaHitTestOff() || (mStyle != kRotaryKnob && mStyle != kVerticalFader))
        return true;
    const juce::Image image = CurrentImage("image", mCurrentFrame);
    if (!image.isValid() || getWidth() <= 0 || getHeight() <= 0)
        return true;
    // Scales the component point to image pixels, as the two sizes may differ: x = 80 on a slider
    // 100 wide is column 40 of an image 50 wide.
    const int ix = static_cast<int>(static_cast<float>(image.getWidth()) / static_cast<float>(getWidth()) * static_cast<float>(x));
    const int iy = static_cast<int>(static_cast<float>(image.getHeight()) / static_cast<float>(getHeight()) * static_cast<float>(y));
    if (ix < 0 || iy < 0 || ix >= image.getWidth() || iy >= image.getHeight())
        return false;
    // About a quarter of full opacity is needed, so faint shadows and soft edges don't catch the
    // mouse.
    return image.getPixelAt(ix, iy).getAlpha() > 63;
}

// Fills in only the dimensions that are still zero: a slider 40 wide without a height and a 64 by
// 64 image becomes 40 by 64. The image must already be registered under `role`; if its size can't
// be read, the bounds are left alone.
void Slider::SetSizeFromImage(const std::string& role)
{
    std::int32_t w = 0;
    std::int32_t h = 0;
    if (mImageCount < 2) {
        const std::string& file = GetImageFileName(role);
        if (file.empty() ||
            !KestovaImageManager::ReadImageSize(KestovaImageManager::GetInstance()->ResolveImagePath(file), w, h))
            return;
    } else if (!GetImageStripFrameSize(role, mCurrentFrame, w, h)) {
        return;
    }
    setBounds(getX(), getY(), getWidth() > 0 ? getWidth() : w, getHeight() > 0 ? getHeight() : h);
}

// ---- Return to the default ----------------------------------------------------------------------

void TimerReset::timerCallback()
{
    // Each step is a single shot that arms the next one itself, because the intervals differ. The
    // timer is therefore stopped while SetPosition runs, and it stays stopped after the last step.
    stopTimer();
    // One step is planned per 10 ms, rounded up, so 250 ms makes 25 steps.
    const auto steps = static_cast<std::int32_t>(std::ceil(static_cast<double>(mResetTimeMs) * 0.1));
    // The default as drawn, so that a reversed slider walks to where its default is drawn.
    const float target = mSlider.GetDisplayPosition(mSlider.GetParameterController(-1).GetDefaultValue());
    // mTarget is the position the walk starts from; the local `target` is the default it ends at.
    // With mTarget = 1, a default of 0.5, 4 steps and mRemaining = 4, the positions are 0.875,
    // 0.75, 0.625 and 0.5. At mRemaining = 1 the factor is 0, so the walk lands exactly on the
    // default. Without any steps it jumps there at once.
    const float value =
        steps > 0 ? target + (mTarget - target) * static_cast<float>(mRemaining - 1) / static_cast<float>(steps) : target;
    mSlider.SetPosition(value);
    if (mRemaining > 1) {
        const std::int32_t before = mRemaining;
        --mRemaining;
        // The interval is held between 1 and 10 ms. For 40 ms and mRemaining = 4 the first wait
        // comes out as 0 and is raised to 1, and the later ones are 10.
        startTimer(std::max(1, std::min(mResetTimeMs - 10 * before, 10)));
    }
}

// ---- Hoverable slider -----------------------------------------------------------------------------

std::unique_ptr<HoverableSlider> HoverableSlider::Create(XmlNode* node, const std::string& name,
                                                         BuilderContext& context)
{
    const XmlNode* style =
        GetStyleNode(node->first_attribute("predefined-style"), context.mStyles, context.mStringConstants);
    // Read before the slider exists, since the constructor needs the parameter id.
    const ParametersAttributes parameters = GetParametersAttributes(node, name, context, "param");
    SSliderAttribute record;
    GetSliderAttribute(node, context, record);
    auto slider = std::make_unique<HoverableSlider>(name, record, context.mGenerator, parameters.mId);
    if (!slider->AddImageStrip("image", record.mImageName))
        KESTOVA_THROW("Can't find image strip " + record.mImageName + " for slider " + name);
    ApplyParametersAttributes(node, name, context, parameters, *slider, true);
    RegisterParamComponent(*slider, *slider, nullptr, parameters);
    const XmlAttribute* hover = FindAttribute("hover-image", node, style);
    if (hover == nullptr)
        KESTOVA_THROW(std::string("Attribute (") + "hover-image" + ") required not defined");
    slider->AddImageStrip("hover-image",
                          ReplaceAliases(std::string(hover->value(), hover->value_size()), context.mStringConstants));
    if (const XmlAttribute* radius = FindAttribute("hit-radius", node, style)) {
        const float value = static_cast<float>(std::atof(std::string(radius->value(), radius->value_size()).c_str()));
        // Text that isn't a number is read as 0, so it leaves the default of 1 in place just as
        // zero and negative values do.
        if (value > 0.0f)
            slider->mHitRadius = value;
    }
    std::int32_t iw = 0, ih = 0, hw = 0, hh = 0;
    slider->GetImageStripFrameSize("image", 1, iw, ih);
    slider->GetImageStripFrameSize("hover-image", 1, hw, hh);
    // At least two frames are forced because CurrentImage and SetSizeFromImage treat a smaller
    // count as a plain image, while both roles here are registered as strips.
    slider->mImageCount = std::max(slider->mImageCount, 2);
    // The component takes the size of the wider strip, which leaves room for the larger picture
    // without a resize when the pointer enters. At equal widths the hover strip is used.
    slider->SetSizeFromImage(hw < iw ? "image" : "hover-image");
    return slider;
}

// Only the role changes, not the bounds; PaintContent works out from it how large the picture is
// drawn.
void HoverableSlider::mouseEnter(const juce::MouseEvent&) { mShownRole = "hover-image"; }

void HoverableSlider::mouseExit(const juce::MouseEvent&) { mShownRole = "image"; }

bool HoverableSlider::hitTest(int x, int y)
{
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    const float dx = static_cast<float>(x) - w / 2.0f;
    const float dy = static_cast<float>(y) - h / 2.0f;
    // The area is a circle around the centre, sized by the width alone. mHitRadius scales the
    // squared radius: on a width of 100, a value of 1 reaches 50 pixels and 0.25 reaches 25.
    if (!(dx * dx + dy * dy < w * w * mHitRadius * 0.25f))
        return false;
    // A point inside the circle must still pass the base class's alpha test, which looks at the
    // "image" strip even while the hover strip is shown.
    return Slider::hitTest(x, y);
}

void HoverableSlider::PaintContent(juce::Graphics& g)
{
    const std::string& file = GetImageFileName(mShownRole);
    const std::string& hoverFile = GetImageFileName("hover-image");
    // Both strips are needed even at rest, because the size of the resting picture is derived from
    // the hover frame.
    if (file.empty() || hoverFile.empty())
        return;
    KestovaImageManager& images = *KestovaImageManager::GetInstance();
    const juce::Image image = images.GetImageFromStrip(file, static_cast<std::uint32_t>(mCurrentFrame));
    const juce::Image hover = images.GetImageFromStrip(hoverFile, static_cast<std::uint32_t>(mCurrentFrame));
    if (!image.isValid() || !hover.isValid() || hover.getWidth() == 0)
        return;
    juce::Rectangle<int> area = getLocalBounds();
    // The bounds fit the hover picture, so the resting one is shrunk by the ratio of the frame
    // widths and centred. Frames 60 and 80 wide in an 80 by 80 component give a 60 by 60 area at
    // (10, 10).
    if (mShownRole == "image") {
        const float ratio = static_cast<float>(image.getWidth()) / static_cast<float>(hover.getWidth());
        const auto w = static_cast<float>(getWidth());
        const auto h = static_cast<float>(getHeight());
        area = {static_cast<int>((1.0f - ratio) * w * 0.5f), static_cast<int>(h * (1.0f - ratio) * 0.5f),
                static_cast<int>(w * ratio), static_cast<int>(h * ratio)};
    }
    g.drawImage(image, area.toFloat());
    DrawTinted(g, image, area, LearnColour());
    DrawTinted(g, image, area, GetForegroundColour());
}

// ---- Double slider --------------------------------------------------------------------------------

std::unique_ptr<DoubleSlider> DoubleSlider::Create(XmlNode* node, const std::string& name, BuilderContext& context)
{
    const ParametersAttributes parameters = GetParametersAttributes(node, name, context, "param");
    SSliderAttribute record;
    GetSliderAttribute(node, context, record);
    auto slider = std::make_unique<DoubleSlider>(name, record, context.mGenerator, parameters.mId);
    // Must come before SetSizeFromImage, which looks the image up under "image".
    slider->AddRecordImage(record, "double slider");
    slider->SetSizeFromImage("image");
    ApplyParametersAttributes(node, name, context, parameters, *slider, true);
    RegisterParamComponent(*slider, *slider, nullptr, parameters);
    // Checks the second parameter, which exists only when there is more than one entry. A value
    // count below 1 marks it as continuous, and a discrete offset has no meaning there.
    if (slider->GetEntries().size() > 1 && record.mDiscreteValueOffset != 0 &&
        slider->GetParameterController(slider->GetParamIdFromIdx(1)).GetNbValues() < 1)
        KESTOVA_THROW("The slider attribute discrete-value-offset can be used only for discrete parameters.");
    return slider;
}

void DoubleSlider::SelectEditedParam(std::int32_t index)
{
    // With a single parameter, a request for the second one falls back to the first, so Shift or
    // the right button then edits that one.
    if (index >= static_cast<std::int32_t>(GetEntries().size()))
        index = 0;
    // The selection has to change first, as the -1 lookups below resolve to the selected
    // parameter.
    SelectParam(index);
    const std::int32_t n = GetParameterController(-1).GetNbValues();
    // The item count belongs to the parameter, so it is refreshed at each switch; a stale one
    // would make a continuous value be handled as a discrete one or the reverse. -1 means
    // continuous.
    mItemCount = n > 0 ? n : -1;
    UpdateViewFromModel(-1);
}

// The choice is made at the press and kept until mouseUp, so letting go of Shift during a drag
// doesn't change the edited parameter.
void DoubleSlider::mouseDown(const juce::MouseEvent& e)
{
    // The right button or shift edits the second value; Slider::mouseDown reports the press for
    // the value it edits (once: MIDI learn may answer it with a menu).
    if (e.mods.isRightButtonDown() || e.mods.isShiftDown())
        SelectEditedParam(1);
    Slider::mouseDown(e);
}

void DoubleSlider::mouseUp(const juce::MouseEvent& e)
{
    // The base class must finish the gesture while the parameter chosen at the press is still
    // selected; switching back first would apply the release to the other one.
    Slider::mouseUp(e);
    SelectEditedParam(0);
}

void DoubleSlider::mouseDoubleClick(const juce::MouseEvent&) { ResetToDefault(true); }

// Outside Ctrl the whole range takes a fixed 250 pixels whatever the slider's size, so a drag of
// 25 pixels moves it by a tenth. Fine mode is cleared here because the base method, which
// otherwise sets or clears it, isn't called on this path.
float DoubleSlider::GetSensitivity(const juce::MouseEvent& e)
{
    if (e.mods.isCtrlDown())
        return Slider::GetSensitivity(e);
    mFineMode = false;
    return 250.0f;
}

} // namespace Kestova::JuceKestovaLib
