#pragma once

// The painted face of a component: background (colour or gradient, square, rounded or tab-shaped),
// bevelled outline, border with inner shadow, and text, inside a rectangle kept as fractions of
// the parent component's size so that it follows every resize without being read again.
// Every smart component is a KDrawable; a component may own further drawables. Message thread.

#include "basictools/xml/XmlTools.h"
#include "jucekestovalib/src/DeclarativeUI/AttributeTable.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <string>
#include <utility>

namespace Kestova::JuceKestovaLib {

namespace DeclarativeUI {
struct BuilderContext;
}

// Everything drawn inside a component with bounds relative to it.
class IDrawable
{
public:
    explicit IDrawable(std::string title) : mTitle(std::move(title)) {}
    IDrawable(const IDrawable&) = default;
    IDrawable& operator=(const IDrawable&) = default;
    virtual ~IDrawable() = default;

    // Pixels of the component drawn into; this version only stores them.
    virtual void SetParentSize(std::int32_t width, std::int32_t height);
    virtual void Draw(juce::Graphics& g) = 0;
    virtual void SetSkin(const std::string& /*skinName*/) {}

    // Throws "Parent Component WIDTH|HEIGHT of drawable <title> is null" when a size is 0
    // (negative sizes pass): attribute readers start with it.
    void CheckParentBounds() const;

    const std::string& GetTitle() const { return mTitle; }
    void SetTitle(const std::string& title) { mTitle = title; }
    std::int32_t GetParentWidth() const { return mParentWidth; }
    std::int32_t GetParentHeight() const { return mParentHeight; }

protected:
    std::string mTitle;
    std::int32_t mParentWidth = 0;
    std::int32_t mParentHeight = 0;
};

// Transparent white: a colour that is not set.
inline constexpr std::uint32_t kUnsetColourArgb = 0x00FFFFFFu;
inline juce::Colour UnsetColour() { return juce::Colour(kUnsetColourArgb); }
inline bool IsUnsetColour(juce::Colour colour) { return colour.getARGB() == kUnsetColourArgb; }

class KDrawable : public IDrawable, public AttributesHolder
{
public:
    enum InnerShadowMode : std::int32_t
    {
        kShadowDownPos = 0,
        kShadowBacklight = 1,
        kShadowLinearBacklight = 2,
    };
    enum GradientDirection : std::int32_t
    {
        kGradientUp = 0,
        kGradientDown = 1,
        kGradientLeft = 2,
        kGradientRight = 3,
    };
    // Corner flag bits; 0 means square corners.
    enum CornerFlags : std::int32_t
    {
        kCornerTop = 1,
        kCornerBottom = 2,
        kCornerLeft = 4,
        kCornerRight = 8,
        kCornerAll = 15,
    };

    explicit KDrawable(const std::string& title);
    // Copies every field; the font is shared (reference counted). Used to clone components.
    KDrawable(const KDrawable& other) = default;
    KDrawable& operator=(const KDrawable&) = delete;
    ~KDrawable() override = default;

    // ---- IDrawable ----------------------------------------------------------------------------
    // Stores the size; the first non-zero width or height converts the pixel values stored before.
    void SetParentSize(std::int32_t width, std::int32_t height) override;
    // Background, border, then text.
    void Draw(juce::Graphics& g) override;
    // Only a drawable with a text colour style reacts: its text colour follows the skin.
    void SetSkin(const std::string& skinName) override;

    // ---- Virtual operations of the drawable -----------------------------------------------------
    virtual void SetText(const std::string& text);
    virtual void SetTextColour(juce::Colour colour);
    virtual const std::string& GetText() const;
    // Replaces the font; with a parent height of at least 1 the font ratio follows it.
    virtual void SetFont(const juce::Font& font);
    // A bevelled outline lit from the top right; changes colour and fill of `g`.
    virtual void DrawGradientOutline(juce::Graphics& g, float x, float y, float width, float height, float cornerSize,
                                     juce::Colour colour1, juce::Colour colour2, bool pressed);

    // ---- Geometry and fonts -----------------------------------------------------------------------
    // Pixels of the parent; throws "Parent Bounds should be defined before parsing the line" while
    // the parent size is 0.
    void SetRelBounds(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
    juce::Font GetEffectiveFont() const;
    float GetFontSize() const;
    void UpdateFontHeight(float points);
    void SetFontByName(const std::string& name);

    // Drawable pixel rectangle (W x rel x, H x rel y, Wd, Hd).
    juce::Rectangle<float> GetPixelBounds() const;
    float GetPixelWidth() const { return static_cast<float>(mParentWidth) * mRelWidth; }
    float GetPixelHeight() const { return static_cast<float>(mParentHeight) * mRelHeight; }

    // ---- Painting -------------------------------------------------------------------------------
    void PaintBackground(juce::Graphics& g, bool down, bool hovered, juce::Colour overrideColour, bool gradient);
    void PaintBorder(juce::Graphics& g);
    // An empty rectangle means the drawable's own.
    void DrawRoundedRectangle(juce::Graphics& g, juce::Colour colour, float thickness, juce::Rectangle<float> rect);
    void PaintText(juce::Graphics& g, bool ellipsis);
    // The wrapped layout of `text` from baseline 0 and the vertical offset that places it in the box.
    std::pair<juce::GlyphArrangement, float> LayoutMultilineText(const std::string& text, int x, int y, int width,
                                                                 int height, bool ellipsis) const;
    juce::Rectangle<float> GetTextBounds(int unused) const;

    // ---- Reading GUI XML ------------------------------------------------------------------------
    // `own`: the component's own face (its size already given); else an extra drawable.
    static void GetDrawableAttribute(const XmlNode* node, KDrawable& drawable,
                                     const DeclarativeUI::BuilderContext& context, bool own);
    static std::int32_t GetJustificationFromAttribute(const std::string& text, const std::string& title);
    static std::int32_t GetCornerFromAttribute(const std::string& text, const std::string& nodeName);
    // std::invalid_argument for anything but exactly "up", "down", "left", "right".
    static std::int32_t GetGradientDirectionFromAttribute(const std::string& text, const std::string& title);

    // The run-time table "drawable" (42 entries).
    const AttributeTable& GetAttributes() const override;

    // ---- Accessors (pixel values convert with the parent size of the moment) ------------------
    float GetBorderThickness() const;
    void SetBorderThickness(float pixels);
    float GetDashLength() const;
    void SetDashLength(float pixels);
    float GetCornerSize() const;
    void SetCornerSize(float pixels);
    float GetBorderOffset() const { return mBorderOffset; }
    void SetBorderOffset(float offset) { mBorderOffset = offset; }
    bool GetBorderBottom() const { return mBorderBottom; }
    void SetBorderBottom(bool on) { mBorderBottom = on; }
    std::int32_t GetTextX() const;
    void SetTextX(std::int32_t pixels);
    std::int32_t GetTextY() const;
    void SetTextY(std::int32_t pixels);
    std::int32_t GetTextW() const;
    void SetTextW(std::int32_t pixels);
    std::int32_t GetTextH() const;
    void SetTextH(std::int32_t pixels);
    void SetMultiLine(bool on);
    void SetFitted(bool on);

    juce::Colour GetBackgroundColour() const { return mBgColour; }
    void SetBackgroundColour(juce::Colour colour) { mBgColour = colour; }
    juce::Colour GetBorderColour() const { return mBorderColour; }
    void SetBorderColour(juce::Colour colour) { mBorderColour = colour; }
    juce::Colour GetTextColour() const { return mTextColour; }
    const juce::Font& GetFont() const { return mFont; }
    std::int32_t GetJustification() const { return mJustification; }
    void SetJustification(std::int32_t justification) { mJustification = justification; }
    std::int32_t GetCornerFlags() const { return mCornerFlags; }
    void SetCornerFlags(std::int32_t flags) { mCornerFlags = flags; }
    std::int32_t GetGradientDirection() const { return mGradientDirection; }
    bool HasBorder() const { return mBorder; }
    float GetFontRatio() const { return mFontRatio; }
    float GetRelX() const { return mRelX; }
    float GetRelY() const { return mRelY; }
    float GetRelWidth() const { return mRelWidth; }
    float GetRelHeight() const { return mRelHeight; }
    bool IsMultiLine() const { return mMultiLine; }
    bool IsFitted() const { return mFitted; }
    float GetTextRotation() const { return mTextRotation; }
    const std::string& GetTooltipText() const { return mTooltip; }
    void SetTooltipText(const std::string& text) { mTooltip = text; }

protected:
    // Border thickness in pixels as painting uses it.
    float BorderThicknessPixels() const;
    // Corner radius in pixels.
    float CornerRadiusPixels() const;
    // The text box in parent pixels, truncated toward zero.
    juce::Rectangle<int> TextBox() const;

    juce::Font mFont{15.0f};
    float mBorderThickness = 0.0f;
    float mInnerShadowDepth = 0.0f;
    std::int32_t mInnerShadowMode = kShadowDownPos;
    float mCornerSize = 0.0f;
    bool mBorderResize = true;
    bool mBorderBottom = true;
    float mBorderOffset = 0.0f;
    float mRelX = 0.0f;
    float mRelY = 0.0f;
    float mRelWidth = 1.0f;
    float mRelHeight = 1.0f;
    std::int32_t mCornerFlags = 0;
    juce::Colour mBgColour{kUnsetColourArgb};
    std::int32_t mGradientDirection = kGradientDown;
    bool mGradientWhenDown = false;
    juce::Colour mGradientColour{kUnsetColourArgb};
    float mGradientSize = 0.0f;
    bool mGradientInvertOnHover = false;
    juce::Colour mOutlineColour{kUnsetColourArgb};
    bool mVerticalOutline = false;
    juce::Colour mBorderColour{kUnsetColourArgb};
    bool mBorder = false;
    float mDashLength = -1.0f;
    bool mTextDisplay = true;
    std::string mTooltip;
    float mFontRatio = -1.0f;
    bool mResizeFont = true;
    std::int32_t mJustification = 36;
    std::string mText;
    float mTextRotation = 0.0f;
    std::int32_t mRotationPivot = 0;
    float mTextBoxX = 0.0f;
    float mTextBoxY = 0.0f;
    float mTextBoxWidth = 0.0f;
    float mTextBoxHeight = 0.0f;
    bool mMultiLine = false;
    bool mFitted = false;
    std::int32_t mFittedMaxLines = 1000;
    float mFittedMinHorizontalScale = 0.0f;
    juce::Colour mTextColour;
    std::string mTextColourStyle;
    std::int32_t mUpperCase = 0;
    bool mTextGlow = false;

private:
    static AttributeTable MakeAttributeTable();
};

// A shadow that fades inwards from the edge of `path` over about `depth` pixels.
void DrawInnerShadow(juce::Graphics& g, const juce::Path& path, juce::Colour colour, float depth, float thickness);

// Sets the bold style flag when the font's family offers a "bold" style; asking bold of a family
// without one throws and leaves the font as it was.
void SetBold(juce::Font& font, bool bold, const std::string& componentName);

} // namespace Kestova::JuceKestovaLib
