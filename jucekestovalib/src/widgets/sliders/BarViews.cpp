#include "basictools/Exception.h"
#include "jucekestovalib/src/DeclarativeUI/AttributeTable.h"
#include "jucekestovalib/src/graphics/KestovaImageManager.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucekestovalib/src/widgets/sliders/SliderReaders.h"
#include "jucekestovalib/src/widgets/sliders/SliderViews.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>

namespace Kestova::JuceKestovaLib::DeclarativeUI {

// ---- SoftBar --------------------------------------------------------------------------------------

juce::Rectangle<float> SoftBar::GetBarBounds() const
{
    const auto W = static_cast<float>(getWidth());
    const auto H = static_cast<float>(getHeight());
    float bw = W * mInnerWidth;
    float bh = H * mInnerHeight;
    float x = (W - bw) / 2.0f;
    float y = (H - bh) / 2.0f;
    if (mFeatureBarThickness > 0.0f) {
        const float s = (mFeatureBarThickness + mFeatureBarMargin) * (mHorizontal == 1 ? H : W);
        if (mHorizontal == 1) {
            const float lost = std::min(bh, s);
            bh -= lost;
            if (mIsFeatureBarFirst)
                y += lost;
        } else {
            const float lost = std::min(bw, s);
            bw -= lost;
            if (mIsFeatureBarFirst)
                x += lost;
        }
    }
    return {x, y, bw, bh};
}

juce::Rectangle<float> SoftBar::GetFeatureBarBounds() const
{
    if (mFeatureBarThickness <= 0.0f)
        return {};
    const auto W = static_cast<float>(getWidth());
    const auto H = static_cast<float>(getHeight());
    const float bw = W * mInnerWidth;
    const float bh = H * mInnerHeight;
    const float x0 = (W - bw) / 2.0f;
    const float y0 = (H - bh) / 2.0f;
    if (mHorizontal == 1) {
        const float f = std::min(bh, mFeatureBarThickness * H);
        return {x0, mIsFeatureBarFirst ? y0 : y0 + bh - f, bw, f};
    }
    const float f = std::min(bw, mFeatureBarThickness * W);
    return {mIsFeatureBarFirst ? x0 : x0 + bw - f, y0, f, bh};
}

juce::Rectangle<float> SoftBar::GetMarkerBounds(float value) const
{
    value = std::clamp(value, 0.0f, 1.0f);
    const juce::Rectangle<float> r = mFeatureBarThickness != 0.0f ? GetFeatureBarBounds() : GetBarBounds();
    if (mHorizontal == 1)
        return {r.getX() + (r.getWidth() - 1.0f) * value, r.getY(), 1.0f, r.getHeight()};
    return {r.getX(), r.getY() + (1.0f - value) * (r.getHeight() - 1.0f), r.getWidth(), 1.0f};
}

juce::Rectangle<float> SoftBar::GetThumbBounds(float value, std::int32_t size)
{
    const auto s = static_cast<float>(size);
    if (mFullPosition)
        return ISlider::GetThumbBounds(value, size);
    const juce::Rectangle<float> b = GetBarBounds();
    if (mHorizontal == 1)
        return {b.getX() + (b.getWidth() - s) * value, b.getY(), s, b.getHeight()};
    if (mHorizontal == 0)
        return {b.getX(), b.getY() + (b.getHeight() - s) * (1.0f - value), b.getWidth(), s};
    return {};
}

void SoftBar::PaintContent(juce::Graphics& g)
{
    const juce::Rectangle<float> b = GetBarBounds();
    const juce::Rectangle<float> f = GetFeatureBarBounds();
    const float v = PaintedValue();
    const juce::Colour hover = GetHoverColour();
    g.setColour(mHoverZone == 1 && HasAlpha(hover) ? hover : GetBackgroundColour());
    g.fillRect(b);
    if (!f.isEmpty()) {
        g.setColour(mHoverZone == 2 && HasAlpha(hover) ? hover : GetBackgroundColour());
        g.fillRect(f);
    }
    const juce::Colour fg = GetForegroundColour();
    const bool horizontal = mHorizontal == 1;
    if (GetForegroundGradient()) {
        juce::ColourGradient gradient =
            horizontal ? juce::ColourGradient(fg, b.getX() + b.getWidth() * v, b.getY(), UnsetColour(), b.getX(),
                                              b.getY(), false)
                       : juce::ColourGradient(fg, b.getX(), b.getBottom() - b.getHeight() * v, UnsetColour(),
                                              b.getX(), b.getBottom(), false);
        float gs = 0.0f;
        if (const AttributeEntry* entry = KDrawable::GetAttributes().Find("gradient-size"))
            gs = static_cast<float>(entry->getter(*this).ToFloat());
        if (gs > 0.0f && gs < 1.0f) {
            for (int i = 1; i <= 9; ++i) {
                const float alpha =
                    std::clamp(std::pow(0.1f * static_cast<float>(i), std::min(1.0f / gs, 8.0f)), 0.0f, 1.0f);
                gradient.addColour(1.0 - 0.1 * i, fg.withAlpha(static_cast<juce::uint8>(alpha * 255.996f)));
            }
        }
        g.setGradientFill(gradient);
    } else {
        g.setColour(fg);
    }
    if (horizontal) {
        const float c = static_cast<float>(getWidth()) * 0.5f;
        float x = b.getX();
        float w = b.getWidth() * v;
        if (mBipolar) {
            w = std::fabs(v - 0.5f) * b.getWidth();
            x = v <= 0.5f ? c - w : c;
        }
        g.fillRect(juce::Rectangle<float>(x, b.getY(), w, b.getHeight()));
        g.setColour(mCenterColor);
        g.fillRect(mInnerCenter ? juce::Rectangle<float>(c - 0.5f, b.getY(), 1.0f, b.getHeight())
                                : juce::Rectangle<float>(c - 0.5f, 0.0f, 1.0f, static_cast<float>(getHeight())));
    } else {
        const float c = static_cast<float>(getHeight()) * 0.5f;
        float h = b.getHeight() * v;
        float y = b.getBottom() - h;
        if (mBipolar) {
            h = std::fabs(v - 0.5f) * b.getHeight();
            y = v > 0.5f ? c - h : c;
        }
        g.fillRect(juce::Rectangle<float>(b.getX(), y, b.getWidth(), h));
        g.setColour(mCenterColor);
        g.fillRect(mInnerCenter ? juce::Rectangle<float>(b.getX(), c - 0.5f, b.getWidth(), 1.0f)
                                : juce::Rectangle<float>(0.0f, c - 0.5f, static_cast<float>(getWidth()), 1.0f));
    }
    const float thickness = HasBorder() ? GetBorderThickness() : 0.0f;
    if (thickness > 0.0f) {
        const juce::Colour border =
            mHoverZone == 1 && !IsUnsetColour(mBorderHoverColor) ? mBorderHoverColor : GetBorderColour();
        DrawRoundedRectangle(g, border, thickness, b);
        if (mFeatureBarThickness > 0.0f && !f.isEmpty())
            DrawRoundedRectangle(g,
                                 mHoverZone == 2 && !IsUnsetColour(mBorderHoverColor) ? mBorderHoverColor
                                                                                      : GetBorderColour(),
                                 thickness, f);
    }
    if (const juce::Colour learn = LearnColour(); HasAlpha(learn)) {
        g.setColour(learn);
        g.fillRect(b);
    }
    if (!isEnabled() && HasAlpha(GetDisableColour())) {
        g.setColour(GetDisableColour());
        g.fillRect(b);
        if (!f.isEmpty())
            g.fillRect(f);
    }
}

juce::Rectangle<float> SoftBar::RangeRectangle(float start, float span, float cross) const
{
    const juce::Rectangle<float> b = GetBarBounds();
    const float d = span >= 0.0f ? start : start + span;
    const float e = std::fabs(span);
    if (mHorizontal == 1) {
        const float L = b.getWidth();
        const float ch = b.getHeight() * cross;
        const float u = std::clamp(L * d, 0.0f, L);
        const float u2 = std::clamp(L * (d + e), 0.0f, L);
        return {b.getX() + u, b.getCentreY() - ch * 0.5f, u2 - u, ch};
    }
    const float L = b.getHeight();
    const float cw = mHorizontal == 0 ? b.getWidth() * cross : b.getWidth();
    const float p = std::clamp(L * (1.0f - d - e), 0.0f, L);
    const float p2 = std::clamp(L * (1.0f - d), 0.0f, L);
    return {b.getCentreX() - cw * 0.5f, b.getY() + p, cw, p2 - p};
}

void SoftBar::PaintValueRange(juce::Graphics& g, float start, float span, juce::Colour colour, juce::Colour overlay,
                              bool bothSides)
{
    const juce::Colour c = Overlaid(colour, overlay);
    if (span == 0.0f) {
        PaintValueMarker(g, start, colour, overlay, -1);
        return;
    }
    g.setColour(c);
    g.fillRect(RangeRectangle(start, span, mSpanThickness));
    if (bothSides)
        g.fillRect(RangeRectangle(start, -span, mSpanThickness * 0.5f));
}

void SoftBar::PaintRegion(juce::Graphics& g, float from, float to, juce::Colour colour, juce::Colour overlay,
                          const bool[2])
{
    if (from > to)
        return;
    const float c0 = std::clamp(from, 0.0f, 1.0f);
    const float c1 = std::clamp(to, 0.0f, 1.0f);
    const juce::Rectangle<float> r = mFeatureBarThickness != 0.0f ? GetFeatureBarBounds() : GetBarBounds();
    if (r.getWidth() <= 0.0f || r.getHeight() <= 0.0f)
        return;
    float thickness = GetBorderThickness();
    if (thickness == 0.0f)
        thickness = 1.0f;
    juce::Colour c = Overlaid(colour, overlay);
    if (!isEnabled())
        c = Overlaid(c, GetDisableColour());
    g.setColour(c);
    if (mHorizontal == 1)
        g.drawRect(juce::Rectangle<float>(std::min(r.getX() + r.getWidth() * c0, r.getX() + r.getWidth() * c1),
                                          r.getY(), std::fabs(r.getWidth() * (c1 - c0)), r.getHeight()),
                   thickness);
    else
        g.drawRect(juce::Rectangle<float>(r.getX(), r.getY() + r.getHeight() * (1.0f - c1), r.getWidth(),
                                          r.getHeight() * (c1 - c0)),
                   thickness);
}

void SoftBar::PaintValueMarker(juce::Graphics& g, float value, juce::Colour colour, juce::Colour overlay,
                               std::int32_t)
{
    g.setColour(Overlaid(colour, overlay));
    g.fillRect(GetMarkerBounds(value));
}

void SoftBar::RepaintValueChange(float oldValue, float newValue)
{
    repaint(GetMarkerBounds(oldValue).getSmallestIntegerContainer());
    repaint(GetMarkerBounds(newValue).getSmallestIntegerContainer());
}

void SoftBar::SetZone(std::int32_t zone)
{
    if (zone == mHoverZone)
        return;
    mHoverZone = zone;
    setMouseCursor(isEnabled() && zone == 2 ? juce::MouseCursor::UpDownResizeCursor : juce::MouseCursor::NormalCursor);
    repaint();
}

void SoftBar::mouseMove(const juce::MouseEvent& e)
{
    ISlider::mouseMove(e);
    const juce::Point<int> p = e.getPosition();
    if (GetBarBounds().toNearestInt().contains(p))
        SetZone(1);
    else if (GetFeatureBarBounds().getSmallestIntegerContainer().contains(p))
        SetZone(2);
    else
        SetZone(0);
}

void SoftBar::mouseExit(const juce::MouseEvent& e)
{
    ISlider::mouseExit(e);
    SetZone(0);
}

void SoftBar::ReadViewAttributes(XmlNode* node, BuilderContext& context)
{
    const ViewAttributeReader read(node, context);
    const std::string name = getName().toStdString();
    RegisterSlot<void(const std::string&)>("SetBorderHoverColor", [this](const std::string& text) {
        mBorderHoverColor = AttributeValue::ParseUnsigned(text);
        repaint();
    });
    const std::int32_t innerWidth = read.Integer("inner-width", 0);
    const std::int32_t marginWidth = read.Integer("margin-width", 0);
    if (innerWidth != 0 && marginWidth != 0)
        KESTOVA_THROW(std::string("Can't have both ") + "inner-width" + " and " + "margin-width" + " for slider " +
                      name);
    if (innerWidth != 0)
        mInnerWidth = static_cast<float>(innerWidth);
    else if (marginWidth != 0)
        mInnerWidth = -static_cast<float>(marginWidth);
    const std::int32_t innerHeight = read.Integer("inner-height", 0);
    const std::int32_t marginHeight = read.Integer("margin-height", 0);
    if (innerHeight != 0 && marginHeight != 0)
        KESTOVA_THROW(std::string("Can't have both ") + "inner-height" + " and " + "margin-height" + " for slider " +
                      name);
    if (innerHeight != 0)
        mInnerHeight = static_cast<float>(innerHeight);
    else if (marginHeight != 0)
        mInnerHeight = -static_cast<float>(marginHeight);
    mSpanThickness = read.Number("span-thickness", mSpanThickness);
    mBipolar = read.Flag("bipolar", false);
    mFullPosition = read.Flag("full-position", true);
    mInnerCenter = read.Flag("inner-center", false);
    mCenterColor = read.Colour("center-color", mCenterColor);
    mBorderHoverColor = read.Colour("border-hover-color", mBorderHoverColor);
    mFeatureBarThickness = read.Number("feature-bar-thickness", mFeatureBarThickness);
    mFeatureBarMargin = read.Number("feature-bar-margin", mFeatureBarMargin);
    mIsFeatureBarFirst = read.Flag("is-feature-bar-first", mIsFeatureBarFirst);
    if (mFeatureBarMargin != 0.0f && mFeatureBarThickness == 0.0f)
        KESTOVA_THROW(std::string("Can't have ") + "feature-bar-margin" + " if " + "feature-bar-thickness" +
                      " is zero (no feature bar) for slider " + name);
    if (mIsFeatureBarFirst && mFeatureBarThickness == 0.0f)
        KESTOVA_THROW(std::string("Can't have ") + "is-feature-bar-first" + " if " + "feature-bar-thickness" +
                      " is zero (no feature bar) for slider " + name);
}

void SoftBar::UpdateAfterChildrenLoading()
{
    mHeightAtLoad = getHeight();
    RegisterSlot<void(const std::string&)>("SetCenterColor", [this](const std::string& text) {
        mCenterColor = AttributeValue::ParseUnsigned(text);
        repaint();
    });
    const auto W = static_cast<float>(std::max(1, getWidth()));
    const auto H = static_cast<float>(std::max(1, getHeight()));
    if (mInnerWidth < 0.0f)
        mInnerWidth = W + mInnerWidth;
    if (mInnerWidth > 1.0f)
        mInnerWidth /= W;
    if (mInnerHeight < 0.0f)
        mInnerHeight = H + mInnerHeight;
    if (mInnerHeight > 1.0f)
        mInnerHeight /= H;
    if (mFeatureBarThickness > 1.0f)
        mFeatureBarThickness /= W;
    if (mFeatureBarMargin > 1.0f)
        mFeatureBarMargin /= W;
}

const AttributeTable& SoftBar::GetAttributes() const
{
    static const AttributeTable table = [this] {
        AttributeTable built("softbar", ISlider::GetAttributes());
        built.MakeFloatMemberAttribute<SoftBar>("inner-width", &SoftBar::mInnerWidth, 1.0f);
        built.MakeFloatMemberAttribute<SoftBar>("inner-height", &SoftBar::mInnerHeight, 1.0f);
        built.MakeFlagMemberAttribute<SoftBar>("bipolar", &SoftBar::mBipolar, false);
        built.MakeColourMemberAttribute<SoftBar>("center-color", &SoftBar::mCenterColor);
        built.MakeFlagMemberAttribute<SoftBar>("inner-center", &SoftBar::mInnerCenter, false);
        built.MakeFlagMemberAttribute<SoftBar>("full-position", &SoftBar::mFullPosition, true);
        built.MakeFloatMemberAttribute<SoftBar>("span-thickness", &SoftBar::mSpanThickness, 1.0f);
        built.MakeColourMemberAttribute<SoftBar>("border-hover-color", &SoftBar::mBorderHoverColor);
        built.MakeFloatMemberAttribute<SoftBar>("feature-bar-thickness", &SoftBar::mFeatureBarThickness, 0.0f);
        built.MakeFloatMemberAttribute<SoftBar>("feature-bar-margin", &SoftBar::mFeatureBarMargin, 0.0f);
        built.MakeFlagMemberAttribute<SoftBar>("is-feature-bar-first", &SoftBar::mIsFeatureBarFirst, false);
        return built;
    }();
    return table;
}

// ---- ImageSlider ----------------------------------------------------------------------------------

std::int32_t ImageSlider::FrameCountFromName(const std::string& fileName)
{
    const std::string stem = std::filesystem::path(fileName).stem().string();
    const std::size_t underscore = stem.rfind('_');
    const std::string tail = underscore == std::string::npos ? stem : stem.substr(underscore + 1);
    if (tail.empty() || !(std::isdigit(static_cast<unsigned char>(tail[0])) || tail[0] == '-' || tail[0] == '+'))
        return -1;
    const char* begin = tail.data() + (tail[0] == '+' ? 1 : 0);
    std::int32_t count = 0;
    const auto [end, error] = std::from_chars(begin, tail.data() + tail.size(), count);
    if (error != std::errc() || end != tail.data() + tail.size())
        return -1;
    return count;
}

juce::Image ImageSlider::StripFrame(const std::string& role, std::int32_t frame)
{
    const std::string& file = GetImageFileName(role);
    if (file.empty() || frame < 1)
        return {};
    return KestovaImageManager::GetInstance()->GetImageFromStrip(file, static_cast<std::uint32_t>(frame));
}

void ImageSlider::ReadViewAttributes(XmlNode* node, BuilderContext& context)
{
    const ViewAttributeReader read(node, context);
    const std::string name = getName().toStdString();
    const std::string image =
        GetRequiredStringAttribute("image", node, read.Style(), context.mStringConstants, name);
    mImageNb = read.Integer("image-nb", -1);
    if (mImageNb == -1) {
        mImageNb = FrameCountFromName(image);
        if (mImageNb == -1)
            ThrowRequiredAttribute("image-nb", name);
    }
    if (!AddImageStrip("image", image))
        KESTOVA_THROW("Can't find image strip " + image + " for slider " + name);
    SetSizeFromImage("image");
    const std::string hover = read.Text("hover-image", {});
    mHasHoverImage = !hover.empty();
    if (mHasHoverImage && !AddImageStrip("hover-image", hover))
        KESTOVA_THROW("Can't find (hover) image strip " + hover + " for slider " + name);
    const std::string marker = read.Text("marker-image", {});
    if (!marker.empty()) {
        mMarkerImageNb = read.Integer("marker-image-nb", -1);
        if (mMarkerImageNb == -1) {
            mMarkerImageNb = FrameCountFromName(marker);
            if (mMarkerImageNb == -1)
                ThrowRequiredAttribute("marker-image-nb", name);
        }
        if (!AddImageStrip("marker-image", marker))
            KESTOVA_THROW("Can't find marker image strip " + marker + " for slider " + name);
        mMarkerX = read.Integer("marker-x", 0);
        mMarkerY = read.Integer("marker-y", 0);
        std::int32_t w = 0;
        std::int32_t h = 0;
        GetImageStripFrameSize("marker-image", 1, w, h);
        mMarkerW = read.Integer("marker-w", w);
        mMarkerH = read.Integer("marker-h", h);
    }
}

void ImageSlider::SetSizeFromImage(const std::string& role)
{
    const juce::Image image = mImageNb < 2 ? GetImage(role) : StripFrame("image", 1);
    if (!image.isValid())
        return;
    setBounds(getX(), getY(), getWidth() > 0 ? getWidth() : image.getWidth(),
              getHeight() > 0 ? getHeight() : image.getHeight());
}

void ImageSlider::UpdateFrame(bool always)
{
    const std::int32_t n = mImageNb;
    std::int32_t frame = 1;
    if (n > 0) {
        const float v = PaintedValue();
        frame = std::clamp(static_cast<std::int32_t>(static_cast<float>(n) * v), 0, n - 1) + 1;
    }
    if (frame != mFrameIndex || always) {
        mFrameIndex = frame;
        repaint();
    }
}

void ImageSlider::SetParamIdxToPaint(std::uint64_t index)
{
    ISlider::SetParamIdxToPaint(index);
    UpdateFrame(false);
}

void ImageSlider::UpdateViewFromModel(std::int32_t paramId)
{
    ISlider::UpdateViewFromModel(paramId);
    if (paramId == PaintedParamId())
        UpdateFrame(mImageNb == 0);
}

void ImageSlider::PaintImage(juce::Graphics& g, const juce::Image& image, juce::Rectangle<int> area,
                             juce::Colour learn)
{
    const auto draw = [&](bool tint) {
        g.drawImage(image, area.getX(), area.getY(), area.getWidth(), area.getHeight(), 0, 0, image.getWidth(),
                    image.getHeight(), tint);
    };
    draw(false);
    const auto tint = [&](juce::Colour c) {
        g.setColour(c);
        draw(true);
    };
    if (HasAlpha(learn))
        tint(learn);
    if (isEnabled() && isMouseOver(false) && HasAlpha(GetHoverColour()))
        tint(GetHoverColour());
    if (HasAlpha(GetForegroundColour()))
        tint(GetForegroundColour());
    if (!isEnabled() && HasAlpha(GetDisableColour()))
        tint(GetDisableColour());
}

void ImageSlider::PaintContent(juce::Graphics& g)
{
    if (mImageNb <= 0)
        return;
    const juce::Image frame = StripFrame(mHasHoverImage && mMouseInside ? "hover-image" : "image", mFrameIndex);
    if (!frame.isValid())
        return;
    g.setColour(juce::Colours::white);
    PaintImage(g, frame, getLocalBounds(), LearnColour());
}

void ImageSlider::PaintValueMarker(juce::Graphics& g, float value, juce::Colour colour, juce::Colour overlay,
                                   std::int32_t)
{
    if (mMarkerImageNb < 1)
        return;
    const std::int32_t frame =
        std::clamp(static_cast<std::int32_t>(static_cast<float>(mMarkerImageNb) * value), 0, mMarkerImageNb - 1) + 1;
    const juce::Image image = StripFrame("marker-image", frame);
    if (!image.isValid())
        return;
    const float s = mHeightAtLoad > 0 ? static_cast<float>(getHeight()) / static_cast<float>(mHeightAtLoad) : 1.0f;
    g.setColour(colour);
    PaintImage(g, image,
               {static_cast<int>(static_cast<float>(mMarkerX) * s), static_cast<int>(static_cast<float>(mMarkerY) * s),
                static_cast<int>(static_cast<float>(mMarkerW) * s), static_cast<int>(static_cast<float>(mMarkerH) * s)},
               overlay);
}

void ImageSlider::RepaintValueChange(float, float)
{
    const float s = mHeightAtLoad > 0 ? static_cast<float>(getHeight()) / static_cast<float>(mHeightAtLoad) : 1.0f;
    repaint(static_cast<int>(static_cast<float>(mMarkerX) * s), static_cast<int>(static_cast<float>(mMarkerY) * s),
            static_cast<int>(static_cast<float>(mMarkerW) * s), static_cast<int>(static_cast<float>(mMarkerH) * s));
}

bool ImageSlider::hitTest(int x, int y)
{
    if (GetAlphaHitTestOff())
        return true;
    const juce::Image frame = StripFrame("image", mFrameIndex);
    if (!frame.isValid())
        return true;
    const int px = static_cast<int>(static_cast<double>(frame.getWidth()) / getWidth() * x);
    const int py = static_cast<int>(static_cast<double>(frame.getHeight()) / getHeight() * y);
    if (px < 0 || py < 0 || px >= frame.getWidth() || py >= frame.getHeight())
        return false;
    return frame.getPixelAt(px, py).getAlpha() > 63;
}

void ImageSlider::mouseEnter(const juce::MouseEvent& e)
{
    mMouseInside = true;
    ISlider::mouseEnter(e);
    if (mHasHoverImage)
        repaint();
}

void ImageSlider::mouseExit(const juce::MouseEvent& e)
{
    mMouseInside = false;
    ISlider::mouseExit(e);
    if (mHasHoverImage)
        repaint();
}

const AttributeTable& ImageSlider::GetAttributes() const
{
    static const AttributeTable table = [this] {
        AttributeTable built("imageslider", ISlider::GetAttributes());
        const auto intEntry = [&built](const std::string& name, std::int32_t ImageSlider::*member,
                                       std::int32_t defaultValue) {
            built.Add(name, AttributeEntry{AttributeKind::Int,
                                           AttributeValue(defaultValue),
                                           [member](const AttributesHolder& h) {
                                               return AttributeValue(HolderAs<ImageSlider>(h).*member);
                                           },
                                           [member](AttributesHolder& h, const AttributeValue& v) {
                                               HolderAs<ImageSlider>(h).*member = static_cast<std::int32_t>(v.ToInt32());
                                           },
                                           {},
                                           0});
        };
        intEntry("image-nb", &ImageSlider::mImageNb, 1);
        intEntry("marker-image-nb", &ImageSlider::mMarkerImageNb, 0);
        intEntry("marker-x", &ImageSlider::mMarkerX, 0);
        intEntry("marker-y", &ImageSlider::mMarkerY, 0);
        intEntry("marker-w", &ImageSlider::mMarkerW, 0);
        intEntry("marker-h", &ImageSlider::mMarkerH, 0);
        return built;
    }();
    return table;
}

// ---- ImageTextSlider ------------------------------------------------------------------------------

std::array<std::int32_t, 3> ImageTextSlider::GlyphFrames(const std::string& name)
{
    std::array<std::int32_t, 3> frames{-1, -1, -1};
    if (name.empty())
        return frames;
    if (name[0] == '0')
        return {11, 10, 11};
    frames[0] = name[0] == '-' ? 10 : 11;
    const std::size_t p = name[0] == '-' ? 1 : 0;
    if (name.size() > p + 1) {
        frames[1] = name[p] - '0';
        frames[2] = name[p + 1] - '0';
    } else if (name.size() > p) {
        frames[1] = 0;
        frames[2] = name[p] - '0';
    }
    return frames;
}

void ImageTextSlider::ReadViewAttributes(XmlNode* node, BuilderContext& context)
{
    const ViewAttributeReader read(node, context, StyleName::AsWritten);
    const std::string name = getName().toStdString();
    const std::string image = GetRequiredStringAttribute("image", node, read.Style(), context.mStringConstants, name);
    if (!AddImageStrip("image", image))
        KESTOVA_THROW("Can't find image strip " + image + " for slider " + name);
}

void ImageTextSlider::UpdateAfterChildrenLoading()
{
    setMouseCursor(isEnabled() ? juce::MouseCursor::UpDownResizeCursor : juce::MouseCursor::NormalCursor);
    const juce::Image glyph = StripFrame("image", 11);
    if (glyph.isValid() && getHeight() > 0)
        mGlyphHeightRatio = static_cast<float>(glyph.getHeight()) / static_cast<float>(getHeight());
}

void ImageTextSlider::enablementChanged()
{
    setMouseCursor(isEnabled() ? juce::MouseCursor::UpDownResizeCursor : juce::MouseCursor::NormalCursor);
    SmartComponent::enablementChanged();
}

void ImageTextSlider::UpdateViewFromModel(std::int32_t paramId)
{
    ISlider::UpdateViewFromModel(paramId);
    if (paramId == PaintedParamId())
        repaint();
}

void ImageTextSlider::PaintContent(juce::Graphics& g)
{
    IParameterController& controller = GetParameterController(PaintedParamId());
    const std::int32_t n = controller.GetNbValues();
    if (n <= 0)
        return;
    const std::vector<std::string> names = controller.GetTextArray();
    const std::int32_t index = controller.GetDiscreteValue();
    if (index < 0 || static_cast<std::size_t>(index) >= names.size() || names[index].empty())
        return;
    const std::array<std::int32_t, 3> frames = GlyphFrames(names[index]);
    const int w = getWidth();
    const int h = getHeight();
    const int band = static_cast<int>(w * 0.85);
    const int margin = static_cast<int>(w * 0.075);
    g.setOpacity(1.0f);
    for (int i = 0; i < 3; ++i) {
        const juce::Image glyph = StripFrame("image", frames[i]);
        if (frames[i] < 0 || !glyph.isValid())
            continue;
        const int gh = static_cast<int>(static_cast<float>(h) * mGlyphHeightRatio);
        const int gw = static_cast<int>(static_cast<float>(gh) * glyph.getWidth() / glyph.getHeight());
        const int y = (h - gh) / 2;
        const int x = i == 0 ? margin : i == 1 ? margin + (band - gw) / 2 : margin + band - gw;
        g.drawImage(glyph, x, y, gw, gh, 0, 0, glyph.getWidth(), glyph.getHeight());
    }
}

} // namespace Kestova::JuceKestovaLib::DeclarativeUI
