#pragma once

// The editor's JUCE look-and-feel, one per process: JUCE's own widgets (popup menus, scroll bars,
// combo boxes, buttons, tick boxes, text editors, bubbles, window title bars) drawn in the skin's
// colours, the "lookandfeel" section of GUI XML (colours, settings, skins, toggle style), the three
// standard fonts and the glow strokes of knobs and curves. Message thread; creation and
// destruction of the instance are serialised, and its destruction takes the colour table and the
// font cache with it (lock order: look-and-feel, colour table, font cache).

#include "basictools/Singleton.h"
#include "basictools/xml/XmlTools.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <memory>
#include <string>

namespace Kestova::JuceKestovaLib {

namespace DeclarativeUI {
struct BuilderContext;
}

class KLookAndFeel : public juce::LookAndFeel_V3, public CSingleton<KLookAndFeel>
{
public:
    KLookAndFeel();
    ~KLookAndFeel() override;

    // Reads the section (null: nothing) and applies the colours; always true. Throws CException
    // for a malformed child; what earlier children changed stays.
    virtual bool InitFromXML(const XmlNode* node, const DeclarativeUI::BuilderContext& context);
    virtual juce::Font GetAwesomeFont();
    virtual juce::Font GetMenuFont();
    virtual juce::Font GetProductFont();
    virtual void SetPopupMenuFont(const juce::Font& font) { mPopupMenuFont = font; }
    virtual void StrokePathWithGlow(juce::Graphics& g, const juce::Path& path, float lineThickness, float glowWidth,
                                    juce::Colour colour);
    virtual void FillPathWithGlow(juce::Graphics& g, const juce::Path& path, float glowWidth, juce::Colour colour);
    virtual void DrawGlow(juce::Graphics& g, const juce::Path& path, float glowWidth, juce::Colour colour);
    // Copies the colour table's colours into JUCE's colour ids.
    virtual void ApplyColours();

    // The settings the constructor creates; GUI XML may change their values, never add names.
    float GetSetting(const std::string& name) const;
    const std::map<std::string, float>& GetSettings() const { return mSettings; }
    bool UsesDefaultToggleStyle() const { return mDefaultToggleStyle; }

    // When the last editor goes: the look-and-feel (no longer JUCE's default), the colour table,
    // the font cache and the image cache are deleted; the next editor starts from the built-in
    // colours and reloads fonts and images.
    static void ReleaseEditorResources();

    // ---- JUCE look-and-feel ---------------------------------------------------------------------
    void drawScrollbar(juce::Graphics& g, juce::ScrollBar& bar, int x, int y, int width, int height, bool vertical,
                       int thumbStart, int thumbSize, bool mouseOver, bool mouseDown) override;
    int getMinimumScrollbarThumbSize(juce::ScrollBar& bar) override;
    int getDefaultScrollbarWidth() override { return 5; }

    void drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour& background, bool mouseOver,
                              bool down) override;
    void drawButtonText(juce::Graphics& g, juce::TextButton& button, bool mouseOver, bool down) override;
    void drawToggleButton(juce::Graphics& g, juce::ToggleButton& button, bool mouseOver, bool down) override;
    void drawTickBox(juce::Graphics& g, juce::Component& component, float x, float y, float w, float h, bool ticked,
                     bool enabled, bool mouseOver, bool down) override;

    void drawTextEditorOutline(juce::Graphics& g, int width, int height, juce::TextEditor& editor) override;
    // A caret that blinks only while its field has the keyboard focus (FocusCaret).
    juce::CaretComponent* createCaretComponent(juce::Component* keyFocusOwner) override;
    void drawTreeviewPlusMinusBox(juce::Graphics& g, const juce::Rectangle<float>& area, juce::Colour background,
                                  bool isOpen, bool mouseOver) override;
    void drawBubble(juce::Graphics& g, juce::BubbleComponent& bubble, const juce::Point<float>& tip,
                    const juce::Rectangle<float>& body) override;
    int getAlertBoxWindowFlags() override { return juce::ComponentPeer::windowIsSemiTransparent; }
    int getAlertWindowButtonHeight() override { return 20; }

    // A click that starts on an open menu chooses its item, however soon after the menu opened.
    void preparePopupMenuWindow(juce::Component& window) override;
    void drawPopupMenuBackground(juce::Graphics& g, int width, int height) override;
    juce::Font getPopupMenuFont() override { return mPopupMenuFont; }
    void drawMenuBarBackground(juce::Graphics& g, int width, int height, bool mouseOver,
                               juce::MenuBarComponent& bar) override;
    void drawPopupMenuItem(juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                           bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                           const juce::String& shortcutText, const juce::Drawable* icon,
                           const juce::Colour* textColour) override;

    void drawComboBox(juce::Graphics& g, int width, int height, bool down, int buttonX, int buttonY, int buttonW,
                      int buttonH, juce::ComboBox& box) override;
    juce::Font getComboBoxFont(juce::ComboBox& box) override;
    void positionComboBoxText(juce::ComboBox& box, juce::Label& label) override;

    void drawCornerResizer(juce::Graphics& g, int w, int h, bool mouseOver, bool dragging) override;
    void drawDocumentWindowTitleBar(juce::DocumentWindow& window, juce::Graphics& g, int w, int h, int titleSpaceX,
                                    int titleSpaceW, const juce::Image* icon, bool titleOnLeft) override;
    juce::Button* createDocumentWindowButton(int buttonType) override;

    void drawTooltip(juce::Graphics& g, const juce::String& text, int width, int height) override;
    void drawLinearSlider(juce::Graphics& g, int x, int y, int width, int height, float position, float minPosition,
                          float maxPosition, juce::Slider::SliderStyle style, juce::Slider& slider) override;

private:
    bool mDefaultToggleStyle = true;
    std::map<std::string, float> mSettings;
    juce::Font mPopupMenuFont;
    juce::Colour mPopupBorderColour{0u};
    std::unique_ptr<juce::DrawableText> mCloseNormal;
    std::unique_ptr<juce::DrawableText> mCloseOver;
    std::unique_ptr<juce::DrawableText> mClosePressed;
};

} // namespace Kestova::JuceKestovaLib
