// The on/off button: state, looks, signals, slots, and the icon glyph beside its text.

#include "jucekestovalib/src/widgets/Button.h"

#include "basictools/Exception.h"
#include "basictools/log/LogForms.h"
#include "basictools/expr/ArithmeticExpression.h"
#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/graphics/KColour.h"
#include "jucekestovalib/src/graphics/KestovaImageManager.h"
#include "jucekestovalib/src/graphics/KFont.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"

#include <algorithm>
#include <cmath>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

namespace {

std::string ButtonTextOf(const XmlAttribute* attribute)
{
    return std::string(attribute->value(), attribute->value_size());
}

bool ButtonIsSet(juce::Colour colour)
{
    return colour.getARGB() != Button::kNoColour;
}

template <typename Signature, typename... Args>
void EmitIfAny(const std::unique_ptr<Signal<Signature>>& signal, Args... args)
{
    if (signal != nullptr)
        (*signal)(args...);
}

// Attribute reading against the element and then its predefined style.
struct Reader
{
    Reader(const XmlNode* element, BuilderContext& context)
        : mElement(element), mContext(context), mNodeName(xml_tools::NodeName(element)),
          mStyle(GetStyleNode(FindAttribute("predefined-style", element, nullptr), context.mStyles,
                              context.mStringConstants))
    {
    }
    const XmlAttribute* Find(std::string_view name) const { return FindAttribute(name, mElement, mStyle); }
    bool Flag(const XmlAttribute* attribute) const { return xml_tools::GetBoolAttribute(attribute, mNodeName); }
    bool FlagOrConstant(const XmlAttribute* attribute) const
    {
        return xml_tools::GetBoolAttribute(attribute, mNodeName, mContext.mConstants);
    }
    double Number(const XmlAttribute* attribute) const
    {
        return ArithmeticExpression::evaluate(ButtonTextOf(attribute), mContext.mConstants);
    }
    std::string Substituted(const XmlAttribute* attribute) const
    {
        return ReplaceAliases(ButtonTextOf(attribute), mContext.mStringConstants);
    }
    const XmlNode* mElement;
    BuilderContext& mContext;
    std::string mNodeName;
    const XmlNode* mStyle;
};

} // namespace

juce::Colour ColourFromSlotText(const std::string& text)
{
    try {
        std::size_t used = 0;
        const unsigned long value = std::stoul(text, &used, 16);
        if (value > 0xFFFFFFFFul)
            return juce::Colour(Button::kNoColour);
        return juce::Colour(static_cast<std::uint32_t>(value));
    } catch (const std::exception&) {
        return juce::Colour(Button::kNoColour);
    }
}

Button::Button(const std::string& name, bool latching) : SmartComponent(name), mLatching(latching) {}

Button::~Button()
{
    ExpireSlotConnections();
}

// ---- Creation ---------------------------------------------------------------------------------

std::unique_ptr<Button> Button::Create(XmlNode* element, const std::string& name, BuilderContext& context)
{
    const ToggleAttributes record = GetToggleAttribute(element, context);
    auto button = std::make_unique<Button>(name, record.mLatching);
    SetToggleAttributes(*button, record);
    if (WantsIcon(element, context))
        SetTextAttributes(*button, GetIconAttribute(element, context));
    return button;
}

bool Button::WantsIcon(const XmlNode* element, BuilderContext& context)
{
    const Reader read(element, context);
    if (read.mNodeName == "icon-button" || read.mNodeName == "icon-buttoncontrolled")
        return true;
    const XmlAttribute* isIcon = read.Find("is-icon");
    return isIcon != nullptr && read.FlagOrConstant(isIcon);
}

Button::ToggleAttributes Button::GetToggleAttribute(const XmlNode* element, BuilderContext& context)
{
    const Reader read(element, context);
    ToggleAttributes record;
    if (const XmlAttribute* path = read.Find("img-path")) {
        const std::string prefix = read.Substituted(path);
        const XmlAttribute* noHover = read.Find("no-hover-img");
        const std::string hover = (noHover != nullptr && read.Flag(noHover)) ? "" : "Hover";
        record.mOnImage = prefix + "On.png";
        record.mOffImage = prefix + "Off.png";
        record.mHoverOnImage = prefix + hover + "On.png";
        record.mHoverOffImage = prefix + hover + "Off.png";
    }
    if (const XmlAttribute* a = read.Find("img-on"))
        record.mOnImage = record.mHoverOnImage = read.Substituted(a);
    if (const XmlAttribute* a = read.Find("img-off"))
        record.mOffImage = record.mHoverOffImage = read.Substituted(a);
    if (const XmlAttribute* a = read.Find("img-disable"))
        record.mDisableImage = read.Substituted(a);
    if (const XmlAttribute* a = read.Find("img-hover-off"))
        record.mHoverOffImage = read.Substituted(a);
    if (const XmlAttribute* a = read.Find("img-hover-on"))
        record.mHoverOnImage = read.Substituted(a);
    if (const XmlAttribute* a = read.Find("monostable")) {
        record.mLatching = !read.FlagOrConstant(a);
        if (!record.mLatching)
            record.mPressTrigger = true;
    }
    if (const XmlAttribute* a = read.Find("right-click-only"))
        record.mRightClickOnly = read.Flag(a);
    if (const XmlAttribute* a = read.Find("left-click-only"))
        record.mLeftClickOnly = read.Flag(a);
    if (record.mLeftClickOnly && record.mRightClickOnly)
        KESTOVA_THROW("Does not support both left-click-only and right-click-only used together.");
    if (const XmlAttribute* a = read.Find("istrigonmousedown"))
        record.mPressTrigger = read.Flag(a);
    if (const XmlAttribute* a = read.Find("text-active"))
        record.mTextOn = ButtonTextOf(a);
    if (const XmlAttribute* a = read.Find("icon-text-active"))
        record.mIconTextOn = ButtonTextOf(a);
    if (const XmlAttribute* a = read.Find("text-glow-active"))
        record.mTextGlowFollowsState = read.Flag(a);
    if (const XmlAttribute* a = read.Find("inner-shadow-active")) {
        const std::string mode = ButtonTextOf(a);
        record.mInnerShadowModeOn = mode == "backlight" ? 1 : mode == "linear-backlight" ? 2 : 0;
    }
    const auto colour = [&](const char* name, juce::Colour& field) {
        const XmlAttribute* a = read.Find(name);
        if (a == nullptr)
            return;
        field = KColour::GetColourFromAttribute(a, context);
        if (!ButtonIsSet(field))
            KESTOVA_THROW(std::string("Cannot use transparentwhite colour for attribute ") + name + " on component " +
                          read.mNodeName + "as it is the default value");
    };
    colour("text-color-active", record.mTextColourOn);
    colour("text-color-hover", record.mTextColourHover);
    colour("bg-active-color", record.mBackgroundColourOn);
    colour("border-active-color", record.mBorderColourOn);
    colour("border-hover-color", record.mBorderColourHover);
    colour("hover-active-color", record.mHoverColourOn);
    return record;
}

void Button::SetToggleAttributes(Button& button, const ToggleAttributes& record)
{
    const std::pair<const char*, const std::string*> images[] = {{"img-on", &record.mOnImage},
                                                                 {"img-off", &record.mOffImage},
                                                                 {"img-hover-on", &record.mHoverOnImage},
                                                                 {"img-hover-off", &record.mHoverOffImage},
                                                                 {"img-disable", &record.mDisableImage}};
    for (const auto& [role, file] : images) {
        if (file->empty())
            continue;
        if (!button.AddImage(role, *file, true))
            KESTOVA_THROW("Can't find image for button " + button.getName().toStdString());
    }
    button.SetSizeFromImage("img-on");
    button.SetClickOnMouseDown(record.mPressTrigger);
    button.mToggleColoursApplied = true;
    button.mTextColourOn = record.mTextColourOn;
    if (button.mState)
        button.SetTextColour(record.mTextColourOn);
    button.mTextColourHover = record.mTextColourHover;
    button.mBackgroundSwitch = true;
    button.mBackgroundColourOn = record.mBackgroundColourOn;
    if (button.mState)
        button.SetBackgroundColour(record.mBackgroundColourOn);
    button.mBorderSwitch = true;
    button.mBorderColourOn = record.mBorderColourOn;
    if (button.mState)
        button.SetBorderColour(record.mBorderColourOn);
    button.mBorderColourHover = record.mBorderColourHover;
    button.mTextOn = record.mTextOn;
    if (button.mState)
        button.KDrawable::SetText(record.mTextOn);
    button.mIconTextOn = record.mIconTextOn;
    button.mRightClickOnly = record.mRightClickOnly;
    button.mLeftClickOnly = record.mLeftClickOnly;
    button.mHoverColourOn = record.mHoverColourOn;
    button.mTextGlowFollowsState = record.mTextGlowFollowsState;
    button.mTextGlow = button.mState;
    button.mInnerShadowModeOn = record.mInnerShadowModeOn;
}

Button::IconAttributes Button::GetIconAttribute(const XmlNode* element, BuilderContext& context)
{
    const Reader read(element, context);
    IconAttributes record;
    record.mIconOn = true;
    if (const XmlAttribute* a = read.Find("icon-font"))
        record.mIconFontName = read.Substituted(a);
    if (const XmlAttribute* a = read.Find("icon-fontsize"))
        record.mIconFontRatio = record.mIconFontSizeAtLoad = static_cast<float>(read.Number(a));
    if (const XmlAttribute* a = read.Find("icon-text"))
        record.mIconText = ButtonTextOf(a);
    const XmlAttribute* margin = read.Find("icon-margin");
    const XmlAttribute* before = read.Find("icon-margin-before");
    const XmlAttribute* after = read.Find("icon-margin-after");
    const XmlAttribute* vertical = read.Find("vertical-icon");
    const XmlAttribute* textBefore = read.Find("text-before-icon");
    const XmlAttribute* box[] = {read.Find("icon-x"), read.Find("icon-y"), read.Find("icon-w"), read.Find("icon-h")};
    if (box[0] != nullptr || box[1] != nullptr || box[2] != nullptr || box[3] != nullptr) {
        if (margin != nullptr || before != nullptr || after != nullptr || vertical != nullptr || textBefore != nullptr)
            KESTOVA_THROW(read.mNodeName +
                          ": icon-[x/y/w/h] incompatible with icon-margin, vertical-icon and text-before-icon.");
        record.mAutomaticLayout = false;
        float* fields[] = {&record.mIconX, &record.mIconY, &record.mIconWidth, &record.mIconHeight};
        for (int i = 0; i < 4; ++i)
            *fields[i] = box[i] != nullptr ? static_cast<float>(read.Number(box[i])) : 0.0f;
    } else {
        if (margin != nullptr) {
            if (before != nullptr || after != nullptr)
                KESTOVA_THROW(read.mNodeName +
                              ": Can't set icon-margin if icon-margin-before or icon-margin-after is set.");
            record.mMarginsRelative = false;
            record.mMarginBefore = record.mMarginAfter = static_cast<float>(read.Number(margin));
        } else {
            if (before != nullptr) {
                record.mMarginBefore = static_cast<float>(read.Number(before));
                record.mMarginsRelative = false;
            }
            if (after != nullptr) {
                record.mMarginAfter = static_cast<float>(read.Number(after));
                record.mMarginsRelative = false;
            }
        }
        if (vertical != nullptr)
            record.mVertical = read.Flag(vertical);
        if (textBefore != nullptr)
            record.mTextBeforeIcon = read.Flag(textBefore);
    }
    const float degrees = GetFloatAttribute("icon-rotation", element, read.mStyle, 0.0f, context.mConstants, 360.0f);
    record.mRotation = degrees * 3.1415927f * 0.0055555557f;
    return record;
}

void Button::SetTextAttributes(Button& button, const IconAttributes& record)
{
    button.mIcon = record;
    button.SetIconFont(record.mIconFontName);
    button.mCornerFlags = 15;
    button.SetHoverColour(juce::Colour(0x44FFFFFFu));
    button.SetBackgroundColour(juce::Colour(0xFF000000u));
    button.SetDisableColour(juce::Colour(0x7FFFFFFFu));
}

void Button::SetIconFont(const std::string& fontName)
{
    mIcon.mIconFontName = fontName;
    juce::Font font = KFont::GetInstance()->GetFont(fontName);
    const float height = mIcon.mIconFontRatio > 0.0f && getWidth() <= 0 ? mIcon.mIconFontRatio : GetFont().getHeight();
    font.setHeight(std::max(0.1f, height));
    mIcon.mIconFont = font;
    UpdateTextLayout();
}

void Button::SetIconText(const std::string& text)
{
    mIcon.mIconText = text;
    mIcon.mIconOn = !text.empty();
    UpdateTextLayout();
    repaint();
}

float Button::GetIconFontSize() const
{
    const float width = static_cast<float>(getWidth());
    return width > 0.0f ? mIcon.mIconFontRatio * width : mIcon.mIconFontRatio;
}

void Button::SetIconFontSize(float pixels)
{
    const float width = static_cast<float>(getWidth());
    mIcon.mIconFontRatio = width > 0.0f ? pixels / width : pixels;
    UpdateTextLayout();
}

// ---- Layout -----------------------------------------------------------------------------------

void Button::UpdateAfterChildrenLoading()
{
    mTextColourOff = GetTextColour();
    if (!ButtonIsSet(mTextColourOn))
        mTextColourOn = mTextColourOff;
    mBackgroundColourOff = GetBackgroundColour();
    if (!ButtonIsSet(mBackgroundColourOn))
        mBackgroundColourOn = mBackgroundColourOff;
    mBorderColourOff = GetBorderColour();
    if (!ButtonIsSet(mBorderColourOn))
        mBorderColourOn = mBorderColourOff;
    if (ButtonIsSet(mSavedForegroundColour) || mSavedForegroundColour.getARGB() == 0u)
        mSavedForegroundColour = GetForegroundColour();
    const float W = static_cast<float>(getWidth());
    const float H = static_cast<float>(getHeight());
    if (mIcon.mIconOn && W > 0.0f) {
        mIcon.mIconFontRatio = (mIcon.mIconFontRatio > 0.0f ? mIcon.mIconFontRatio : GetFont().getHeight()) / W;
        if (!mIcon.mAutomaticLayout && H > 0.0f) {
            mIcon.mIconX /= W;
            mIcon.mIconWidth = mIcon.mIconWidth > 0.0f ? mIcon.mIconWidth / W : 1.0f - mIcon.mIconX;
            mIcon.mIconY /= H;
            mIcon.mIconHeight = mIcon.mIconHeight > 0.0f ? mIcon.mIconHeight / H : 1.0f - mIcon.mIconY;
        }
    }
    if (HasBorder() && BorderThicknessPixels() * mInnerShadowDepth > 0.0f) {
        mInnerShadowModeOff = mInnerShadowMode;
        if (mState)
            mInnerShadowMode = mInnerShadowModeOn;
    }
    UpdateTextLayout();
}

void Button::UpdateLayout()
{
    SmartComponent::UpdateLayout();
    UpdateTextLayout();
}

void Button::UpdateTextLayout()
{
    const float W = static_cast<float>(getWidth());
    if (!mIcon.mIconOn || W == 0.0f)
        return;
    if (mIconFontFollowsWidth) {
        const float target = std::clamp(W * mIcon.mIconFontRatio, 0.1f, 10000.0f);
        if (mIcon.mIconFont.getHeight() != target)
            mIcon.mIconFont.setHeight(target);
    }
    if (!mIcon.mMarginsRelative) {
        if (mIcon.mMarginBefore != -1.0f)
            mIcon.mMarginBefore /= W;
        if (mIcon.mMarginAfter != -1.0f)
            mIcon.mMarginAfter /= W;
        mIcon.mMarginsRelative = true;
    }
    if (!mIcon.mAutomaticLayout)
        return;
    mIcon.mIconX = 0.0f;
    mIcon.mIconY = 0.0f;
    mIcon.mIconHeight = 1.0f;
    mTextBoxHeight = 1.0f;
    const float G = std::ceil(mIcon.mIconFont.getStringWidthFloat(juce::String::fromUTF8(mIcon.mIconText.c_str())));
    const float g = G / W;
    if (mIcon.mIconText.empty()) {
        mIcon.mIconWidth = 0.0f;
        mTextBoxWidth = 1.0f - mTextBoxX;
        return;
    }
    if (GetText().empty()) {
        mIcon.mIconWidth = g;
        mIcon.mIconX = mIcon.mMarginBefore == -1.0f ? (1.0f - g) * 0.5f : mIcon.mMarginBefore;
        return;
    }
    if (mIcon.mVertical) {
        mIcon.mIconWidth = g;
        mIcon.mIconHeight = 0.5f;
        mIcon.mIconX = (1.0f - g) * 0.5f;
        mTextBoxX = 0.0f;
        mTextBoxWidth = 1.0f;
        mTextBoxHeight = 0.5f;
        mIcon.mIconY = mIcon.mTextBeforeIcon ? 0.45f : 0.1f;
        mTextBoxY = mIcon.mTextBeforeIcon ? 0.1f : 0.45f;
        return;
    }
    const float b = mIcon.mMarginBefore == -1.0f ? 8.0f / W : mIcon.mMarginBefore;
    const float a = mIcon.mMarginAfter == -1.0f ? 8.0f / W : mIcon.mMarginAfter;
    if (mIcon.mTextBeforeIcon) {
        mTextBoxX = 0.0f;
        mTextBoxWidth = 1.0f - g - a - b;
        mIcon.mIconX = 1.0f - g - a;
        mIcon.mIconWidth = g;
    } else {
        const float t = std::min((1.0f - g) * 0.5f, b);
        mIcon.mIconWidth = t + g;
        mTextBoxX = t + g + a;
        mTextBoxWidth = 1.0f - (t + g + a);
    }
}

juce::Rectangle<float> Button::GetIconPixelBounds() const
{
    if (!mIcon.mIconOn)
        return {};
    const float W = static_cast<float>(getWidth());
    const float H = static_cast<float>(getHeight());
    return {mIcon.mIconX * W, mIcon.mIconY * H, mIcon.mIconWidth * W, mIcon.mIconHeight * H};
}

// ---- State ------------------------------------------------------------------------------------

void Button::SwapStateTexts(bool on)
{
    const auto swapIcon = [&](std::string& offStore, const std::string& onText) {
        if (on) {
            offStore = mIcon.mIconText;
            mIcon.mIconText = onText;
        } else {
            mIcon.mIconText = offStore;
        }
        mIcon.mIconOn = !mIcon.mIconText.empty();
        UpdateTextLayout();
    };
    const auto swapText = [&] {
        if (on) {
            mTextOff = GetText();
            KDrawable::SetText(mTextOn);
        } else {
            KDrawable::SetText(mTextOff);
        }
    };
    if (!mIconTextOn.empty()) {
        if (!mTextOn.empty())
            swapText();
        if (mIcon.mIconOn || !mIcon.mIconText.empty() || !mIconTextOff.empty())
            swapIcon(mIconTextOff, mIconTextOn);
    } else if (!mTextOn.empty()) {
        if (mIcon.mIconOn)
            swapIcon(mTextOff, mTextOn);
        else
            swapText();
    }
}

void Button::ApplyStateColours(bool on)
{
    if (mToggleColoursApplied) {
        juce::Colour colour = on ? mTextColourOn : mTextColourOff;
        if (ButtonIsSet(mTextColourHover) && IsHighlighted() && !isMouseButtonDown() && !on)
            colour = mTextColourHover;
        SetTextColour(colour);
    }
    if (mBackgroundSwitch) {
        SetBackgroundColour(on ? mBackgroundColourOn : mBackgroundColourOff);
        if (!mHoverColourOffSaved) {
            mHoverColourOff = GetHoverColour();
            mHoverColourOffSaved = true;
        }
        SetHoverColour(on ? (ButtonIsSet(mHoverColourOn) ? mHoverColourOn : mBackgroundColourOn) : mHoverColourOff);
    }
    if (mBorderSwitch)
        SetBorderColour(on ? mBorderColourOn : mBorderColourOff);
    if (mTextGlowFollowsState)
        mTextGlow = on;
    if (HasBorder() && BorderThicknessPixels() * mInnerShadowDepth > 0.0f)
        mInnerShadowMode = on ? mInnerShadowModeOn : mInnerShadowModeOff;
}

void Button::SetToggleState(bool on)
{
    const bool changed = on != mState;
    if (changed)
        SwapStateTexts(on);
    ApplyStateColours(on);
    if (changed) {
        mState = on;
        EmitIfAny(mToggleStateChanged, on ? 1 : 0);
        EmitIfAny(mToggleStateChangedInverted, on ? 0 : 1);
        if (on)
            EmitIfAny(mToggleOn);
        else
            EmitIfAny(mToggleOff);
        // A listener may take the button down: iterate over a copy and stop once it is gone.
        juce::Component::SafePointer<Button> self(this);
        const auto listeners = GetListeners();
        for (ISmartComponentListener* listener : listeners) {
            if (self == nullptr)
                return;
            if (GetListeners().count(listener) != 0)
                listener->onSmartComponentToggled(this);
        }
        if (self == nullptr)
            return;
        repaint();
    }
    EmitIfAny(mToggleStatus, mState ? 1 : 0);
}

void Button::InitAfterAllGUILoaded()
{
    EmitIfAny(mToggleStatus, mState ? 1 : 0);
}

// ---- Mouse ------------------------------------------------------------------------------------

bool Button::IsPressAccepted(const juce::MouseEvent& e) const
{
    const bool right = e.mods.isRightButtonDown();
    return (!mRightClickOnly || right) && (!mLeftClickOnly || !right);
}

void Button::mouseDown(const juce::MouseEvent& e)
{
    if (!isEnabled())
        return;
    juce::Component::SafePointer<Button> self(this);
    if (GetClickOnMouseDown() && IsPressAccepted(e))
        SetToggleState(!mState);
    if (self != nullptr)
        SmartComponent::mouseDown(e);
}

void Button::mouseUp(const juce::MouseEvent& e)
{
    if (!isEnabled())
        return;
    juce::Component::SafePointer<Button> self(this);
    if (!mLatching)
        SetToggleState(false);
    if (self == nullptr)
        return;
    // A release outside the button is ignored (touch and pen have no hover and still count).
    if (!IsHighlighted() && e.source.canHover())
        return;
    if (mLatching && !GetClickOnMouseDown() && IsPressAccepted(e))
        SetToggleState(!mState);
    if (self != nullptr)
        SmartComponent::mouseUp(e);
}

void Button::mouseEnter(const juce::MouseEvent& e)
{
    if (ButtonIsSet(mTextColourHover)) {
        if (mToggleColoursApplied && mState)
            SetTextColour(mTextColourOn);
        else if (isEnabled())
            SetTextColour(mTextColourHover);
        repaint();
    }
    if (ButtonIsSet(mBorderColourHover)) {
        if (mBorderSwitch && mState)
            SetBorderColour(mBorderColourOn);
        else if (isEnabled())
            SetBorderColour(mBorderColourHover);
        repaint();
    }
    if (!GetImageFileName("img-hover-off").empty() && GetImageFileName("img-hover-off") != GetImageFileName("img-off"))
        repaint();
    SmartComponent::mouseEnter(e);
}

void Button::mouseExit(const juce::MouseEvent& e)
{
    const bool textHover = ButtonIsSet(mTextColourHover);
    const bool borderHover = ButtonIsSet(mBorderColourHover);
    if (textHover)
        SetTextColour((mToggleColoursApplied && mState) ? mTextColourOn : mTextColourOff);
    if (borderHover)
        SetBorderColour((mBorderSwitch && mState) ? mBorderColourOn : mBorderColourOff);
    if (textHover || borderHover || GetHoverColour().getAlpha() > 0 ||
        (!GetImageFileName("img-hover-off").empty() &&
         GetImageFileName("img-hover-off") != GetImageFileName("img-off")))
        repaint();
    SmartComponent::mouseExit(e);
}

bool Button::hitTest(int x, int y)
{
    const bool c = juce::Component::hitTest(x, y);
    if (GetAlphaHitTestOff() && c)
        return true;
    const juce::Image image = GetImage(mState ? "img-on" : "img-off");
    if (image.isValid()) {
        if (getWidth() <= 0 || getHeight() <= 0)
            return false;
        const int px = static_cast<int>(static_cast<double>(image.getWidth()) / getWidth() * x);
        const int py = static_cast<int>(static_cast<double>(image.getHeight()) / getHeight() * y);
        int alpha = 0;
        if (px >= 0 && px < image.getWidth() && py >= 0 && py < image.getHeight())
            alpha = image.getPixelAt(px, py).getAlpha();
        return static_cast<float>(alpha) / 255.0f >= GetAlphaHitTestThreshold() ? c : false;
    }
    return GetBackgroundColour().getAlpha() != 0 ? c : false;
}

std::string Button::RoleOfCurrentLook()
{
    if (!isEnabled())
        return "img-disable";
    const bool hover = IsHighlighted();
    if (mState)
        return hover ? "img-hover-on" : "img-on";
    return hover ? "img-hover-off" : "img-off";
}

void Button::enablementChanged()
{
    SmartComponent::enablementChanged();
    if (GetImageFileName(RoleOfCurrentLook()).empty()) {
        SetForegroundColour(isEnabled() ? mSavedForegroundColour : GetDisableColour());
        repaint();
    }
}

// ---- Painting ---------------------------------------------------------------------------------

namespace {

bool IsSvgFile(const std::string& file)
{
    return file.size() >= 4 && file.compare(file.size() - 4, 4, ".svg") == 0;
}

} // namespace


juce::Image Button::GetStateImage(bool on)
{
    // A vector image has no bitmap: DrawStateImage draws it from its drawable.
    const auto image = [&](const char* role) {
        return IsSvgFile(GetImageFileName(role)) ? juce::Image() : GetImage(role);
    };
    if (!isEnabled()) {
        const juce::Image disabled = image("img-disable");
        if (disabled.isValid())
            return disabled;
    }
    const bool hover = IsHighlighted();
    if (on)
        return image(hover ? "img-hover-on" : "img-on");
    return image(hover ? "img-hover-off" : "img-off");
}

void Button::DrawStateImage(juce::Graphics& g, const juce::Image& image)
{
    const int W = getWidth();
    const int H = getHeight();
    if (image.isValid()) {
        g.drawImage(image, 0, 0, W, H, 0, 0, image.getWidth(), image.getHeight());
        if (IsHighlighted() && !isMouseButtonDown() && isEnabled()) {
            if (GetHoverColour().getAlpha() > 0) {
                g.setColour(GetHoverColour());
                // An image with nothing drawn in it (a hit area) lights as a whole.
                if (IsFullyTransparent(image))
                    g.fillRect(0, 0, W, H);
                else
                    g.drawImage(image, 0, 0, W, H, 0, 0, image.getWidth(), image.getHeight(), true);
            }
        } else if (!isEnabled()) {
            g.setColour(GetDisableColour());
            g.drawImage(image, 0, 0, W, H, 0, 0, image.getWidth(), image.getHeight());
            g.drawImage(image, 0, 0, W, H, 0, 0, image.getWidth(), image.getHeight(), true);
        }
    } else if (const std::string& file = GetImageFileName(RoleOfCurrentLook()); IsSvgFile(file)) {
        // A vector image: its black is drawn in the text colour, fitted and centred.
        if (juce::Drawable* drawable = KestovaImageManager::GetInstance()->GetDrawable(file)) {
            const juce::Colour text = GetTextColour();
            const juce::Colour black(0xFF000000u);
            drawable->replaceColour(black, text);
            drawable->drawWithin(g, juce::Rectangle<float>(0.0f, 0.0f, static_cast<float>(W), static_cast<float>(H)),
                                 juce::RectanglePlacement::centred, 1.0f);
            drawable->replaceColour(text, black);
        }
    }
    SmartComponent::PaintContent(g);
    PaintIconText(g);
}

std::optional<juce::Colour> Button::GetActiveBackgroundColour() const
{
    if (!ButtonIsSet(mBackgroundColourOn))
        return std::nullopt;
    return mBackgroundColourOn;
}

void Button::PaintContent(juce::Graphics& g)
{
    DrawStateImage(g, GetStateImage(mState));
}

void Button::PaintDisabledOverlay(juce::Graphics& g)
{
    if (GetStateImage(mState).isValid() || isEnabled() || !ButtonIsSet(GetDisableColour()))
        return;
    PaintBackground(g, false, IsHighlighted(), GetDisableColour(), GetForegroundGradient());
}

void Button::PaintIconText(juce::Graphics& g)
{
    if (!mIcon.mIconOn || mIcon.mIconText.empty())
        return;
    juce::Graphics::ScopedSaveState saved(g);
    juce::Colour colour = GetTextColour();
    if (isEnabled()) {
        if (ButtonIsSet(mTextColourHover) && IsHighlighted() && !isMouseButtonDown() && (!mToggleColoursApplied || !mState))
            colour = mTextColourHover;
    } else {
        const juce::Colour base = ButtonIsSet(GetTextDisableColour()) ? GetTextDisableColour() : GetTextColour();
        colour = base.overlaidWith(GetDisableColour());
    }
    // An explicit box or a stacked layout centres the glyph; beside the text its box starts at the
    // left edge, so the glyph sits at the box's right end.
    const juce::Justification justification = !mIcon.mAutomaticLayout || mIcon.mVertical
                                                  ? juce::Justification::centred
                                                  : juce::Justification::centredRight;
    const juce::Rectangle<float> box = GetIconPixelBounds();
    if (mIcon.mRotation > 0.0f)
        g.addTransform(juce::AffineTransform::rotation(mIcon.mRotation, box.getCentreX(), box.getCentreY()));
    const juce::String text = juce::String::fromUTF8(mIcon.mIconText.c_str());
    if (mTextGlow) {
        juce::GlyphArrangement glyphs;
        glyphs.addFittedText(mIcon.mIconFont, text, box.getX(), box.getY(), box.getWidth(), box.getHeight(),
                             justification, mFittedMaxLines, 0.0f);
        juce::Path outline;
        glyphs.createPath(outline);
        PaintIconGlow(g, outline, colour);
        g.setColour(colour);
        g.fillPath(outline);
        return;
    }
    g.setColour(colour);
    g.setFont(mIcon.mIconFont);
    g.drawText(text,
               juce::Rectangle<int>(static_cast<int>(box.getX()), static_cast<int>(box.getY()),
                                    static_cast<int>(box.getWidth()), static_cast<int>(box.getHeight())),
               justification, false);
}

void Button::PaintIconGlow(juce::Graphics& g, const juce::Path& outline, juce::Colour colour) const
{
    // Rings from the widest to the narrowest, each stroke adding the share of a Gaussian that the
    // rings already drawn have not covered: the glow fades outwards over half the button's height.
    const float half = static_cast<float>(getHeight()) * 0.5f;
    const int rings = static_cast<int>(half);
    const float k = half > 0.0f ? 2.0f / half : 0.0f;
    float covered = 0.0f;
    for (int n = rings; n >= 0; --n) {
        const float nk = static_cast<float>(n) * k;
        const float t = std::exp(-(nk * nk));
        const float d = covered < 1.0f ? (t - covered) / (1.0f - covered) : 0.0f;
        const int alpha = std::clamp(static_cast<int>(std::lround(d * 17.0f)), 0, 255);
        g.setColour(colour.withAlpha(static_cast<juce::uint8>(alpha)));
        g.strokePath(outline, juce::PathStrokeType(static_cast<float>(n + 1), juce::PathStrokeType::curved,
                                                   juce::PathStrokeType::rounded));
        covered += (1.0f - covered) * d;
    }
}

// ---- Signals and slots ------------------------------------------------------------------------

bool Button::CreateSignal(const std::string& name)
{
    const auto make = [&](auto& signal) {
        using SignalType = typename std::remove_reference_t<decltype(signal)>::element_type;
        signal = std::make_unique<SignalType>();
        RegisterSignal(name, signal.get());
        return true;
    };
    if (name == "ToggleStateChanged")
        return make(mToggleStateChanged);
    if (name == "ToggleStateChangedInverted")
        return make(mToggleStateChangedInverted);
    if (name == "ToggleOn")
        return make(mToggleOn);
    if (name == "ToggleOff")
        return make(mToggleOff);
    if (name == "ToggleStatus")
        return make(mToggleStatus);
    return SmartComponent::CreateSignal(name);
}

bool Button::CreateSlot(const std::string& name)
{
    // Each slot acts through the virtual state change, so bound buttons write their parameter.
    if (name == "SwitchOn")
        RegisterSlot<void()>(name, [this] { SetToggleState(true); });
    else if (name == "SwitchOff")
        RegisterSlot<void()>(name, [this] { SetToggleState(false); });
    else if (name == "InverseToggleState")
        RegisterSlot<void()>(name, [this] { SetToggleState(!mState); });
    else if (name == "ChangeToggleState")
        RegisterSlot<void(int)>(name, [this](int v) { SetToggleState(v != 0); });
    else if (name == "ChangeToggleStateReversed")
        RegisterSlot<void(int)>(name, [this](int v) { SetToggleState(v == 0); });
    else if (name == "ChangeToggleStateBasedOnMiddle")
        RegisterSlot<void(double)>(name, [this](double v) { SetToggleState(!(v <= 0.5)); });
    else if (name == "SetTextInactive")
        RegisterSlot<void(const std::string&)>(name, [this](const std::string& v) {
            mTextOff = v;
            if (!mState)
                KDrawable::SetText(v);
            repaint();
        });
    else if (name == "SetTextActive")
        RegisterSlot<void(const std::string&)>(name, [this](const std::string& v) {
            mTextOn = v;
            if (mState)
                KDrawable::SetText(v);
            repaint();
        });
    else if (name == "SetTextColorInactive" || name == "SetTextColorActive") {
        const bool active = name == "SetTextColorActive";
        RegisterSlot<void(const std::string&)>(name, [this, active](const std::string& v) {
            mToggleColoursApplied = true;
            (active ? mTextColourOn : mTextColourOff) = ColourFromSlotText(v);
            if (mState == active)
                SetTextColour(ColourFromSlotText(v));
            repaint();
        });
    } else if (name == "SetBackgroundColorInactive" || name == "SetBackgroundColorActive") {
        const bool active = name == "SetBackgroundColorActive";
        RegisterSlot<void(const std::string&)>(name, [this, active](const std::string& v) {
            mBackgroundSwitch = true;
            (active ? mBackgroundColourOn : mBackgroundColourOff) = ColourFromSlotText(v);
            if (mState == active)
                SetBackgroundColour(ColourFromSlotText(v));
            repaint();
        });
    } else if (name == "SetBorderColorInactive" || name == "SetBorderColorActive") {
        const bool active = name == "SetBorderColorActive";
        RegisterSlot<void(const std::string&)>(name, [this, active](const std::string& v) {
            mBorderSwitch = true;
            (active ? mBorderColourOn : mBorderColourOff) = ColourFromSlotText(v);
            if (mState == active)
                SetBorderColour(ColourFromSlotText(v));
            repaint();
        });
    } else if (name == "SetIconText")
        RegisterSlot<void(const std::string&)>(name, [this](const std::string& v) { SetIconText(v); });
    else if (name == "DisplayHoverImage")
        RegisterSlot<void(int)>(name, [this](int v) {
            SetForcedHighlight(v > 0);
            repaint();
        });
    else
        return SmartComponent::CreateSlot(name);
    return true;
}

} // namespace Kestova::JuceKestovaLib
