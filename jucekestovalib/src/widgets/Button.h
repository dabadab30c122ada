#pragma once

// The editor's on/off button: a smart component with a toggle state, one image per look, texts
// and colours that follow the state, an optional icon glyph drawn in its own font beside the
// text, latching or momentary behaviour, and named signals and slots. It writes no parameter
// itself (ButtonControlled does). Message thread only.

#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"

#include <memory>
#include <optional>
#include <string>

namespace Kestova::JuceKestovaLib::DeclarativeUI {
struct BuilderContext;
}

namespace Kestova::JuceKestovaLib {

class Button : public DeclarativeUI::SmartComponent
{
public:
    // A colour field holding this value counts as unset.
    static constexpr std::uint32_t kNoColour = 0x00FFFFFFu;
    static constexpr const char* kDefaultIconFont = "fontawesome-webfont.ttf";

    struct ToggleAttributes
    {
        std::string mOnImage, mHoverOnImage, mOffImage, mDisableImage, mHoverOffImage;
        bool mLatching = true;
        bool mPressTrigger = false;
        bool mRightClickOnly = false;
        bool mLeftClickOnly = false;
        juce::Colour mTextColourOn{kNoColour}, mTextColourHover{kNoColour}, mBackgroundColourOn{kNoColour},
            mBorderColourOn{kNoColour}, mBorderColourHover{kNoColour}, mHoverColourOn{kNoColour};
        std::string mTextOn;
        std::string mIconTextOn;
        bool mTextGlowFollowsState = false;
        std::int32_t mInnerShadowModeOn = 0;
    };

    struct IconAttributes
    {
        bool mIconOn = false;
        std::string mIconText;
        std::string mIconFontName = kDefaultIconFont;
        juce::Font mIconFont;
        float mIconFontSizeAtLoad = 0.0f;
        float mIconFontRatio = 0.0f; // pixels as read; a fraction of the width once laid out
        float mIconX = 0.0f, mIconY = 0.0f, mIconWidth = 0.0f, mIconHeight = 0.0f;
        float mMarginBefore = -1.0f, mMarginAfter = -1.0f;
        bool mVertical = false;
        bool mTextBeforeIcon = false;
        bool mMarginsRelative = true;
        bool mAutomaticLayout = true;
        float mRotation = 0.0f; // radians
    };

    Button(const std::string& name, bool latching);
    ~Button() override;

    // Widget factory entry of "button" and "icon-button".
    static std::unique_ptr<Button> Create(XmlNode* element, const std::string& name,
                                          DeclarativeUI::BuilderContext& context);
    static ToggleAttributes GetToggleAttribute(const XmlNode* element, DeclarativeUI::BuilderContext& context);
    static void SetToggleAttributes(Button& button, const ToggleAttributes& record);
    static IconAttributes GetIconAttribute(const XmlNode* element, DeclarativeUI::BuilderContext& context);
    static void SetTextAttributes(Button& button, const IconAttributes& record);
    // Takes the icon record alone (its font as given, text, size and placement), leaving the
    // colours; the icon and text boxes are placed at the next layout.
    void SetIconAttributes(const IconAttributes& record) { mIcon = record; }
    // "icon-button" or "is-icon" true: the icon attributes are read and applied.
    static bool WantsIcon(const XmlNode* element, DeclarativeUI::BuilderContext& context);

    virtual void SetToggleState(bool on);
    bool GetToggleState() const { return mState; }
    bool IsLatching() const { return mLatching; }
    // The text colours of the off and on looks (the one of the current look applies at once).
    void SetStateTextColours(juce::Colour off, juce::Colour on)
    {
        mTextColourOff = off;
        mTextColourOn = on;
        SetTextColour(mState ? on : off);
        repaint();
    }
    // The three state text colours at once (hover applies to the off look under the pointer);
    // from then on they follow the toggle state.
    void SetStateTextColours(juce::Colour off, juce::Colour on, juce::Colour hover)
    {
        mToggleColoursApplied = true;
        mTextColourHover = hover;
        SetStateTextColours(off, on);
    }
    // The background colours of the off and on looks (the one of the current look applies at
    // once); from then on the background follows the state.
    void SetStateBackgroundColours(juce::Colour off, juce::Colour on)
    {
        mBackgroundSwitch = true;
        mBackgroundColourOff = off;
        mBackgroundColourOn = on;
        SetBackgroundColour(mState ? on : off);
        repaint();
    }
    // The border colours of the off and on looks; from then on the border follows the state.
    void SetStateBorderColours(juce::Colour off, juce::Colour on)
    {
        mBorderSwitch = true;
        mBorderColourOff = off;
        mBorderColourOn = on;
        SetBorderColour(mState ? on : off);
        repaint();
    }
    // The off-look, on-look and hover text colours (kNoColour while unset).
    juce::Colour GetOffTextColour() const { return mTextColourOff; }
    juce::Colour GetOnTextColour() const { return mTextColourOn; }
    juce::Colour GetHoverTextColour() const { return mTextColourHover; }
    void SetLatching(bool on) { mLatching = on; }

    juce::Image GetStateImage(bool on);
    void DrawStateImage(juce::Graphics& g, const juce::Image& image);
    void UpdateTextLayout();
    void SetIconFont(const std::string& fontName);
    void SetIconText(const std::string& text);
    // The icon text the on look shows instead.
    void SetIconTextOn(const std::string& text) { mIconTextOn = text; }
    // The icon glyph's height in pixels; kept as a fraction of the width once the width is known,
    // as pixels before.
    float GetIconFontSize() const;
    void SetIconFontSize(float pixels);
    void PaintIconText(juce::Graphics& g);
    const IconAttributes& GetIcon() const { return mIcon; }
    // The icon glyph's box in pixels (empty while the icon is off).
    juce::Rectangle<float> GetIconPixelBounds() const;
    void SetIconFontFollowsWidth(bool on) { mIconFontFollowsWidth = on; }

    // ---- Overrides ----------------------------------------------------------------------------
    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    bool hitTest(int x, int y) override;
    void enablementChanged() override;
    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded() override;
    void PaintContent(juce::Graphics& g) override;
    void PaintDisabledOverlay(juce::Graphics& g) override;
    void UpdateLayout() override;
    bool CreateSignal(const std::string& name) override;
    bool CreateSlot(const std::string& name) override;
    // Named, typed access to the button's attributes ("button": the smart component's entries
    // followed by the images, toggle colours and texts, and the icon block).
    const AttributeTable& GetAttributes() const override;

protected:
    bool IsPressAccepted(const juce::MouseEvent& e) const;
    // Button::SetToggleState without the subclass's parameter write.
    void SetButtonState(bool on) { Button::SetToggleState(on); }
    // The "bg-active-color" when one was given.
    std::optional<juce::Colour> GetActiveBackgroundColour() const;

private:
    // The icon glow's rings around the glyph outline (the outline itself is filled afterwards).
    void PaintIconGlow(juce::Graphics& g, const juce::Path& outline, juce::Colour colour) const;
    void ApplyStateColours(bool on);
    void SwapStateTexts(bool on);
    std::string RoleOfCurrentLook();

    bool mLatching;
    bool mState = false;
    bool mRightClickOnly = false;
    bool mLeftClickOnly = false;
    bool mToggleColoursApplied = false;
    juce::Colour mTextColourOff{kNoColour}, mTextColourOn{kNoColour}, mTextColourHover{kNoColour};
    bool mBackgroundSwitch = false;
    bool mBorderSwitch = false;
    juce::Colour mBackgroundColourOn{kNoColour}, mBackgroundColourOff{0u};
    juce::Colour mSavedForegroundColour{0u};
    juce::Colour mBorderColourOn{kNoColour}, mBorderColourOff{0u}, mBorderColourHover{kNoColour};
    juce::Colour mHoverColourOff{kNoColour};
    bool mHoverColourOffSaved = false;
    juce::Colour mHoverColourOn{kNoColour};
    std::string mTextOn, mTextOff, mIconTextOn, mIconTextOff;
    bool mTextGlowFollowsState = false;
    std::int32_t mInnerShadowModeOff = 1;
    std::int32_t mInnerShadowModeOn = 0;
    IconAttributes mIcon;
    bool mIconFontFollowsWidth = true;

    std::unique_ptr<DeclarativeUI::Signal<void(int)>> mToggleStateChanged;
    std::unique_ptr<DeclarativeUI::Signal<void(int)>> mToggleStateChangedInverted;
    std::unique_ptr<DeclarativeUI::Signal<void()>> mToggleOn;
    std::unique_ptr<DeclarativeUI::Signal<void()>> mToggleOff;
    std::unique_ptr<DeclarativeUI::Signal<void(int)>> mToggleStatus;
};

// Colour text of a slot argument read as hexadecimal ARGB; anything else is the no-colour value.
juce::Colour ColourFromSlotText(const std::string& text);

} // namespace Kestova::JuceKestovaLib
