/*
 * Draws the editor's JUCE widgets and holds the colours, fonts and numeric settings they are drawn
 * with. The constructor fills the settings and copies KColour's table into JUCE's colour ids;
 * InitFromXML changes settings and table from the GUI description and then copies the colours
 * again. The draw methods read colour ids and GetSetting at paint time, so a change shows at the
 * next repaint. Fonts come from KFont, with a plain JUCE font as fallback when loading throws.
 * KColour and KFont are shared singletons whose lifetime ends with this object.
 */
#include "jucekestovalib/src/graphics/KLookAndFeel.h"

#include "basictools/Exception.h"
#include "basictools/log/LogForms.h"
#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/DeclarativeUI/FocusCaret.h"
#include "jucekestovalib/src/DeclarativeUI/HeldXEvents.h"
#include "jucekestovalib/src/graphics/KColour.h"
#include "jucekestovalib/src/graphics/KFont.h"
#include "jucekestovalib/src/graphics/KestovaImageManager.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

namespace Kestova::JuceKestovaLib {

namespace {

constexpr const char* kLocation = "Kestova::JuceKestovaLib::KLookAndFeel::InitFromXML";

// A darkening by a: each channel times 1 / (1 + a), truncated.
juce::Colour Darkened(juce::Colour colour, float amount)
{
    // With amount 0.3 the factor is about 0.769, so 255 becomes 196; with 0.6 it is 0.625 and 255
    // becomes 159. Alpha is passed through unchanged.
    const float f = 1.0f / (1.0f + amount);
    return juce::Colour(static_cast<std::uint8_t>(static_cast<float>(colour.getRed()) * f),
                        static_cast<std::uint8_t>(static_cast<float>(colour.getGreen()) * f),
                        static_cast<std::uint8_t>(static_cast<float>(colour.getBlue()) * f), colour.getAlpha());
}

// A leading decimal number (sign, digits, fraction, exponent); 0 when the text does not begin
// with one.
float LeadingNumber(const std::string& text)
{
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    // std::from_chars accepts a leading minus but rejects a plus, so the plus is stepped over
    // here.
    if (begin != end && *begin == '+')
        ++begin;
    // This test also keeps out a bare "inf" or "nan", which from_chars would read as numbers.
    // Leading blanks are not skipped, so " 5" gives 0.
    if (begin == end || !(std::isdigit(static_cast<unsigned char>(*begin)) || *begin == '-' || *begin == '.'))
        return 0.0f;
    float value = 0.0f;
    const auto result = std::from_chars(begin, end, value, std::chars_format::general);
    // Text after the number is ignored, so "32px" gives 32. A number too large for a float reports
    // an error and gives 0.
    return result.ec == std::errc() ? value : 0.0f;
}

std::string RequiredAttribute(const XmlNode* node, const char* name)
{
    // Just the absence of the attribute throws; its text is returned unchecked. InitFromXML also
    // calls this for the check alone and drops the result.
    const XmlAttribute* attribute = xml_tools::FindAttribute(node, name);
    if (attribute == nullptr)
        throw CException(std::string("Attribute (") + name + ") required not defined", kLocation, __LINE__);
    return xml_tools::AttributeText(attribute);
}

bool IsDisabledInTree(const juce::Component& component)
{
    // Walks up to the top-level component, so disabling a panel also changes how the buttons, text
    // editors and combo boxes inside it are drawn.
    for (const juce::Component* c = &component; c != nullptr; c = c->getParentComponent()) {
        if (!c->isEnabled())
            return true;
    }
    return false;
}

std::unique_ptr<juce::DrawableText> MakeCloseImage(const juce::Font& font, juce::Colour colour)
{
    auto text = std::make_unique<juce::DrawableText>();
    // The picture is a single private-use character, so it shows as intended just with a font that
    // defines it.
    text->setText(juce::String::charToString(static_cast<juce::juce_wchar>(0xE905)));
    text->setFont(font.withHeight(60.0f), true);
    text->setColour(colour);
    // The three points are the top-left, top-right and bottom-left corners of a 60 by 60 square,
    // matching the font height. The button scales the drawable to fit, so 60 is a drawing unit and
    // not a size on screen.
    text->setBoundingBox(juce::Parallelogram<float>({0.0f, 0.0f}, {60.0f, 0.0f}, {0.0f, 60.0f}));
    text->setFontHeight(60.0f);
    text->setJustification(juce::Justification::centred);
    return text;
}

// A menu takes no mouse release in its first quarter of a second (so that the release of the press
// that opened it chooses nothing). A click that starts on the menu after it opened is the user's
// choice however fast it comes: its release chooses the item under it as the menu's Return would.
// One per menu window; it goes with the window.
class QuickClickWatch final : public juce::MouseListener, private juce::ComponentListener
{
public:
    // What the menu itself takes no release before (after its window was made).
    static constexpr juce::uint32 kMenuDeafMs = 250;

    // The opening time is taken at construction, so the watch has to be created while the menu
    // window is being set up.
    explicit QuickClickWatch(juce::Component& window)
        : mWindow(&window), mOpened(juce::Time::getMillisecondCounter())
    {
        // The true asks for the events of nested children as well; the menu's items are child
        // components, and their clicks would otherwise go unseen.
        window.addMouseListener(this, true);
        window.addComponentListener(this);
    }

    void mouseDown(const juce::MouseEvent&) override { mPressedOnMenu = true; }

    void mouseUp(const juce::MouseEvent& event) override
    {
        // The flag is cleared on every release, including those that return early below, so an old
        // press cannot pair with a later release.
        const bool pressed = std::exchange(mPressedOnMenu, false);
        juce::Component* window = mWindow.getComponent();
        // The menu took it itself (it has closed), or it was not a click on the menu.
        if (window == nullptr || !pressed || !window->isVisible())
            return;
        // The unsigned subtraction stays right when the millisecond counter wraps: opened at
        // 0xFFFFFFF0 and released at 0x10 gives 32 ms. Past the limit the menu handles the release
        // itself, and a Return on top could choose twice.
        if (juce::Time::getMillisecondCounter() - mOpened > kMenuDeafMs)
            return;
        // The event's position is relative to the child that was clicked, so it is converted to
        // the window first. A press dragged off the menu chooses nothing.
        if (!window->getLocalBounds().contains(event.getEventRelativeTo(window).getPosition()))
            return;
        // Keep this as the last statement: choosing an item can close the menu, and deleting the
        // window deletes this watch too.
        window->keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
    }

private:
    void componentBeingDeleted(juce::Component& component) override
    {
        // The watch leaves both listener lists before it deletes itself, so the dying window holds
        // no pointer to freed memory. Nothing may touch a member after the delete.
        component.removeMouseListener(this);
        component.removeComponentListener(this);
        delete this;
    }

    // Becomes null when the window is deleted, which mouseUp tests before using it.
    juce::Component::SafePointer<juce::Component> mWindow;
    juce::uint32 mOpened;
    bool mPressedOnMenu = false;
};

} // namespace

KLookAndFeel::KLookAndFeel()
{
    setUsingNativeAlertWindows(true);
    ApplyColours();
    // These keys are the full set that a "constants" element may change; InitFromXML throws for a
    // name not listed here. A new setting therefore needs its default added in this table first.
    mSettings = {{"combo-roundedcorner", 5.0f},     {"combo-two-triangles", 0.0f},    {"combo-txt-padding", 2.0f},
                 {"scrollbar-roundedcorner", 0.0f}, {"scrollbar-thumbindent", 2.0f}, {"popupmenu-item-height", 32.0f}};
    const juce::Font product = GetProductFont();
    // The three close pictures get fixed colours here, so later colour changes from XML do not
    // reach them.
    const juce::Colour white(0xFFFFFFFFu);
    mCloseNormal = MakeCloseImage(product, white);
    mCloseOver = MakeCloseImage(product, Darkened(white, 0.3f));
    mClosePressed = MakeCloseImage(product, Darkened(white, 0.6f));
}

KLookAndFeel::~KLookAndFeel()
{
    // A later editor starts again from the built-in colours and reloads its fonts.
    KColour::DestroyInstance();
    KFont::DestroyInstance();
}

void KLookAndFeel::ReleaseEditorResources()
{
    if (KLookAndFeel::HasInstance()) {
        // JUCE does not own the default look and feel, so the built-in one is put back before this
        // object is destroyed. In the other order, components without a look and feel of their own
        // would be left relying on a deleted one.
        if (&juce::LookAndFeel::getDefaultLookAndFeel() == KLookAndFeel::GetInstance())
            juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
        KLookAndFeel::DestroyInstance();
    }
    // The destructor above does these two as well; repeating them covers the case where colours or
    // fonts were used but no KLookAndFeel existed.
    KColour::DestroyInstance();
    KFont::DestroyInstance();
    KestovaImageManager::DestroyInstance();
}

float KLookAndFeel::GetSetting(const std::string& name) const
{
    // An unknown name reads as 0 instead of failing, so a misspelt name in a draw method shows up
    // as a missing indent or rounding. Using find also avoids adding a key, which InitFromXML
    // would then accept as a valid constant.
    const auto found = mSettings.find(name);
    return found != mSettings.end() ? found->second : 0.0f;
}

// ---- GUI XML ---------------------------------------------------------------------------------------

bool KLookAndFeel::InitFromXML(const XmlNode* node, const DeclarativeUI::BuilderContext& context)
{
    // A null node skips the loop, and the call still refreshes the colours and returns true.
    // Errors are reported by exception, and elements handled before the faulty one keep their
    // effect on the settings and the colour table.
    for (const XmlNode* child = node != nullptr ? node->first_node() : nullptr; child != nullptr;
         child = child->next_sibling()) {
        // Comments and text between the elements are passed over, so they do not end in the
        // invalid node error.
        if (child->type() != rapidxml::node_element)
            continue;
        const std::string element = xml_tools::NodeName(child);
        if (element == "user_togglebutton") {
            // The element's presence alone switches the style, and nothing in this method switches
            // it back.
            mDefaultToggleStyle = false;
        } else if (element == "colour") {
            const std::string name = RequiredAttribute(child, "name");
            // Called for its exception alone: the colour is resolved from the attribute itself,
            // together with the context, on the next line.
            RequiredAttribute(child, "value");
            const juce::Colour colour = KColour::GetColourFromAttribute(xml_tools::FindAttribute(child, "value"), context);
            KColour::GetInstance()->SetColour(name, colour);
        } else if (element == "constants") {
            const std::string name = RequiredAttribute(child, "name");
            const std::string value = RequiredAttribute(child, "value");
            const auto setting = mSettings.find(name);
            if (setting == mSettings.end())
                throw CException("Attribute " + name + " not initialized on lookandfeel CTOR", kLocation, __LINE__);
            // Text that does not start with a number stores 0: "5px" sets 5, while "auto" sets 0.
            setting->second = LeadingNumber(value);
        } else if (element == "skin") {
            RequiredAttribute(child, "name");
            KColour::GetInstance()->AddSkin(child, context);
        } else {
            throw CException("[XML] Invalid Node in LookAndFeel: " + element, kLocation, __LINE__);
        }
    }
    // The colour ids hold copies, so new table entries reach the widgets through this call.
    // Running it after the loop applies all elements at once, whatever their order.
    ApplyColours();
    return true;
}

void KLookAndFeel::ApplyColours()
{
    // Each value is copied at the time of the call. A later change in KColour stays invisible to
    // the colour ids until this method runs again.
    const auto table = [](const char* id) { return KColour::GetColour(id); };
    setColour(juce::PopupMenu::backgroundColourId, table("popupmenu-bg"));
    setColour(juce::PopupMenu::headerTextColourId, table("popupmenu-text"));
    setColour(juce::PopupMenu::textColourId, table("popupmenu-text"));
    setColour(juce::PopupMenu::highlightedBackgroundColourId, table("popupmenu-active-bg"));
    setColour(juce::PopupMenu::highlightedTextColourId, table("popupmenu-active-text"));
    // Kept in a member and not under a colour id, so a component's own setColour cannot override
    // it. drawPopupMenuBackground reads it and draws no frame when its alpha is 0.
    mPopupBorderColour = table("popupmenu-border");
    setColour(juce::ScrollBar::backgroundColourId, table("scrollbar-bg"));
    setColour(juce::ScrollBar::thumbColourId, table("scrollbar-thumb"));
    setColour(juce::TextButton::buttonColourId, juce::Colour(0xFF111111u));
    setColour(juce::TextButton::textColourOffId, juce::Colours::white);
    setColour(juce::TextButton::textColourOnId, juce::Colour(0xFF99B9E7u));
    setColour(juce::ComboBox::outlineColourId, juce::Colour(0x00000000u));
    setColour(juce::ComboBox::backgroundColourId, table("combobox-bg"));
    setColour(juce::ComboBox::textColourId, table("combobox-text"));
    setColour(juce::ComboBox::buttonColourId, table("combobox-text"));
    setColour(juce::ComboBox::arrowColourId, table("combobox-text"));
    setColour(juce::Label::textColourId, juce::Colour(0xFFD3D3D3u));
    setColour(juce::TextEditor::backgroundColourId, juce::Colours::black);
    setColour(juce::TextEditor::outlineColourId, juce::Colour(0xFF808080u));
    setColour(juce::TextEditor::focusedOutlineColourId, juce::Colour(0xFFD3D3D3u));
    setColour(juce::TextEditor::shadowColourId, juce::Colour(0xFF555555u));
    setColour(juce::TextEditor::highlightColourId, juce::Colours::white);
    setColour(juce::TextEditor::highlightedTextColourId, juce::Colours::black);
    setColour(juce::TextEditor::textColourId, juce::Colours::white);
    setColour(juce::CaretComponent::caretColourId, juce::Colours::white);
    setColour(juce::TooltipWindow::backgroundColourId, juce::Colour(0xFF103D6Au));
    setColour(juce::TooltipWindow::textColourId, juce::Colour(0xFFD3D3D3u));
    setColour(juce::TooltipWindow::outlineColourId, juce::Colour(0xFF9AE6FFu));
    // Alpha 0 keeps the frame around a slider's number box from showing.
    setColour(juce::Slider::textBoxOutlineColourId, juce::Colour(0x00000000u));
}

// ---- Fonts and glow -------------------------------------------------------------------------------

juce::Font KLookAndFeel::GetAwesomeFont()
{
    try {
        // The name is a file name, so KFont finds it under fonts/ unless a typeface of exactly
        // that name is installed. KFont does not remember failures, so while the file is missing
        // each call searches and logs again.
        return KFont::GetInstance()->GetFont("fontawesome-webfont.ttf");
    } catch (const CException& e) {
        KLOG_WHEN_ENABLED("description", LOG_ERROR, e.what());
        return juce::Font(15.0f);
    }
}

juce::Font KLookAndFeel::GetMenuFont()
{
    const float height = GetSetting("popupmenu-item-height");
    try {
        // withPointHeight returns a copy, so the cached font keeps its own height. The setting
        // counts as points here, not pixels; the title bar replaces it with a pixel height of its
        // own.
        return KFont::GetInstance()->GetFont("Inter-Regular.ttf").withPointHeight(height);
    } catch (const CException& e) {
        KLOG_WHEN_ENABLED("description", LOG_ERROR, e.what());
        return juce::Font().withPointHeight(height);
    }
}

juce::Font KLookAndFeel::GetProductFont()
{
    // The constructor depends on this not throwing for a missing font. Unlike the two methods
    // above, the fallback is taken without a log entry.
    try {
        return KFont::GetInstance()->GetFont("Kestova.ttf");
    } catch (const CException&) {
        return juce::Font(15.0f);
    }
}

void KLookAndFeel::DrawGlow(juce::Graphics& g, const juce::Path& path, float glowWidth, juce::Colour colour)
{
    // The passes run from wide and faint to narrow and stronger, and they overlap, so the glow
    // builds up towards the path. An opaque colour with a glow width of 10 gives alphas 5, 10, 15
    // and 26 at widths 10, 8, 6.5 and 4.
    static constexpr float kAlpha[] = {0.02f, 0.04f, 0.06f, 0.1f};
    static constexpr float kWidth[] = {1.0f, 0.8f, 0.65f, 0.4f};
    for (int pass = 0; pass < 4; ++pass) {
        const int alpha = std::min(255, static_cast<int>(std::lround(colour.getAlpha() * kAlpha[pass])));
        g.setColour(colour.withAlpha(static_cast<std::uint8_t>(alpha)));
        g.strokePath(path, juce::PathStrokeType(glowWidth * kWidth[pass], juce::PathStrokeType::curved,
                                                juce::PathStrokeType::rounded));
    }
}

void KLookAndFeel::StrokePathWithGlow(juce::Graphics& g, const juce::Path& path, float lineThickness, float glowWidth,
                                      juce::Colour colour)
{
    // The glow goes first so that the sharp line lies on top of it.
    DrawGlow(g, path, glowWidth, colour);
    g.setColour(colour);
    g.strokePath(path, juce::PathStrokeType(lineThickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

void KLookAndFeel::FillPathWithGlow(juce::Graphics& g, const juce::Path& path, float glowWidth, juce::Colour colour)
{
    // The glow strokes straddle the outline. Filling afterwards lets an opaque colour cover the
    // inner half, which leaves the glow outside the shape.
    DrawGlow(g, path, glowWidth, colour);
    g.setColour(colour);
    g.fillPath(path);
}

// ---- Scroll bars ----------------------------------------------------------------------------------

void KLookAndFeel::drawScrollbar(juce::Graphics& g, juce::ScrollBar& bar, int x, int y, int width, int height,
                                 bool vertical, int thumbStart, int thumbSize, bool, bool)
{
    // Without a thumb the track is not drawn either, so the bar stays blank.
    if (thumbSize <= 0)
        return;
    // The settings count in tenths of the bar's thickness. A bar 12 px thick with thumbindent 2
    // gets an indent of 2.4 on each side and a thumb 7.2 wide; a roundedcorner of 5 would be half
    // the thickness, which makes the ends fully round.
    const float t = static_cast<float>(vertical ? width : height);
    const float indent = t * GetSetting("scrollbar-thumbindent") * 0.1f;
    const float corner = t * GetSetting("scrollbar-roundedcorner") * 0.1f;
    const float thumbCorner = (t - 2.0f * indent) * GetSetting("scrollbar-roundedcorner") * 0.1f;
    const juce::Colour track = bar.findColour(juce::ScrollBar::backgroundColourId);
    if (track.getAlpha() != 0) {
        g.setColour(track);
        g.fillRoundedRectangle(juce::Rectangle<int>(x, y, width, height).toFloat(), corner);
    }
    // thumbStart and thumbSize run along the bar, so they take the place of y and height when it
    // is vertical, and of x and width when it is horizontal. The indent applies at the thumb's
    // ends as well as its sides.
    const juce::Rectangle<float> thumb =
        vertical ? juce::Rectangle<float>(x + indent, thumbStart + indent, width - 2 * indent, thumbSize - 2 * indent)
                 : juce::Rectangle<float>(thumbStart + indent, y + indent, thumbSize - 2 * indent, height - 2 * indent);
    g.setColour(bar.findColour(juce::ScrollBar::thumbColourId));
    g.fillRoundedRectangle(thumb, thumbCorner);
}

int KLookAndFeel::getMinimumScrollbarThumbSize(juce::ScrollBar& bar)
{
    // A vertical bar 12 wide and 100 high gets at least 24, twice its width; at a height of 15 the
    // limit drops to 15, so the thumb still fits. For a horizontal bar longer than it is thick,
    // the result is its thickness.
    return std::min(bar.getHeight(), 2 * bar.getWidth());
}

// ---- Buttons --------------------------------------------------------------------------------------

void KLookAndFeel::drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour&, bool mouseOver,
                                        bool)
{
    // The fill stays one pixel inside the button, which leaves room for the hover frame along the
    // edge. The colour passed in and the pressed state are not used, so the button's own
    // background colour has no effect here.
    const auto bounds = juce::Rectangle<int>(1, 1, button.getWidth() - 2, button.getHeight() - 2).toFloat();
    g.setColour(juce::Colour(mouseOver ? 0xFF111116u : 0xFF1B1B20u));
    g.fillRoundedRectangle(bounds, 2.0f);
    if (mouseOver) {
        g.setColour(juce::Colour(0xFF00BCFAu));
        g.drawRoundedRectangle(button.getLocalBounds().toFloat(), 1.0f, 1.0f);
    }
    g.setColour(juce::Colours::black);
}

void KLookAndFeel::drawButtonText(juce::Graphics& g, juce::TextButton& button, bool, bool down)
{
    // The disabled grey wins over the pressed colour. The "on" text colour marks a press in this
    // method, not the toggle state.
    if (IsDisabledInTree(button))
        g.setColour(juce::Colour(0xFF808080u));
    else
        g.setColour(button.findColour(down ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId));
    g.setFont(getTextButtonFont(button, button.getHeight()));
    // The text stays on one line inside a 4 px margin, and the final 0 leaves the limit for
    // squeezing it at JUCE's default.
    g.drawFittedText(button.getButtonText(), 4, 4, button.getWidth() - 8, button.getHeight() - 8,
                     juce::Justification::centred, 1, 0.0f);
}

void KLookAndFeel::drawToggleButton(juce::Graphics& g, juce::ToggleButton& button, bool mouseOver, bool down)
{
    // JUCE's version calls back into drawTickBox, which therefore tests the same flag; both have
    // to agree or the two styles would mix.
    if (mDefaultToggleStyle) {
        juce::LookAndFeel_V2::drawToggleButton(g, button, mouseOver, down);
        return;
    }
    // The box is as high as the button, up to 20. In a button 100 wide and 30 high the box is 20,
    // the text starts at 28 and is 70 wide, so it ends 2 px before the right edge.
    const float w = static_cast<float>(std::min(button.getHeight(), 20));
    drawTickBox(g, button, 0.0f, 0.0f, w, w, button.getToggleState(), button.isEnabled(), mouseOver, down);
    g.setColour(juce::Colours::white);
    if (!button.isEnabled())
        g.setOpacity(0.5f);
    const int iw = static_cast<int>(w);
    g.drawFittedText(button.getButtonText(), iw + 8, 0, button.getWidth() - iw - 10, button.getHeight(),
                     juce::Justification::centredLeft, 1, 0.0f);
}

void KLookAndFeel::drawTickBox(juce::Graphics& g, juce::Component& component, float x, float y, float w, float h,
                               bool ticked, bool enabled, bool mouseOver, bool down)
{
    if (mDefaultToggleStyle) {
        juce::LookAndFeel_V2::drawTickBox(g, component, x, y, w, h, ticked, enabled, mouseOver, down);
        return;
    }
    // In this style the box looks the same whether enabled, hovered or pressed; drawToggleButton
    // shows a disabled button through its paler text.
    g.setColour(juce::Colour(0xFF2A2A2Au));
    g.fillRoundedRectangle(x, y, w, h, 5.0f);
    if (ticked) {
        const juce::Path tick = getTickShape(1.0f);
        g.setColour(KColour::GetColour("vorel-blue"));
        // The tick keeps its proportions inside a 13 by 11 area near the middle: in a 20 px box at
        // the origin that area runs from (3, 5) to (16, 16).
        g.fillPath(tick, tick.getTransformToScaleToFit(x + w / 2 - 7, y + h / 2 - 5, 13, 11, true));
    }
}

// ---- Text editors, trees, bubbles -----------------------------------------------------------------

void KLookAndFeel::drawTextEditorOutline(juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    if (IsDisabledInTree(editor))
        return;
    juce::Colour shadow = editor.findColour(juce::TextEditor::shadowColourId);
    // The true counts focus held by a child component as well. A read-only editor keeps the plain
    // outline even when it has the focus.
    if (editor.hasKeyboardFocus(true) && !editor.isReadOnly()) {
        g.setColour(editor.findColour(juce::TextEditor::focusedOutlineColourId));
        // The shadow drops to three quarters of its alpha while typing is possible, so 255 becomes
        // 191.
        shadow = shadow.withAlpha(static_cast<std::uint8_t>(std::min(255L, std::lround(shadow.getAlpha() * 0.75f))));
    } else {
        g.setColour(editor.findColour(juce::TextEditor::outlineColourId));
    }
    g.drawRect(0, 0, width, height, 1);
    g.setOpacity(1.0f);
    // The bevel is three pixels thick, and the two extra pixels of height push two of its bottom
    // rows past the editor's edge. The shadow is thus three rows deep at the top and one at the
    // bottom.
    juce::LookAndFeel_V2::drawBevel(g, 0, 0, width, height + 2, 3, shadow, shadow);
}

juce::CaretComponent* KLookAndFeel::createCaretComponent(juce::Component* keyFocusOwner)
{
    // The text editor that asks for the caret takes ownership of it.
    return new FocusCaret(keyFocusOwner);
}

void KLookAndFeel::drawTreeviewPlusMinusBox(juce::Graphics& g, const juce::Rectangle<float>& area,
                                            juce::Colour background, bool isOpen, bool)
{
    // Whole pixels keep the bars sharp. For an area 16 wide and 20 high at the origin, the square
    // box starts at y 2, the horizontal bar covers x 4 to 12 and y 9 to 11, and the vertical one x
    // 7 to 9 and y 6 to 14.
    const int x = static_cast<int>(area.getX());
    const int y = static_cast<int>(area.getY());
    const int w = static_cast<int>(area.getWidth());
    const int h = static_cast<int>(area.getHeight());
    g.setColour(background);
    g.drawRoundedRectangle(area.getX(), static_cast<float>(y + (h - w) / 2), static_cast<float>(w),
                           static_cast<float>(w), 5.0f, 1.0f);
    g.fillRect(x + w / 2 - 4, y + h / 2 - 1, 8, 2);
    // The second bar turns the minus of an open node into the plus of a closed one.
    if (!isOpen)
        g.fillRect(x + w / 2 - 1, y + h / 2 - 4, 2, 8);
}

void KLookAndFeel::drawBubble(juce::Graphics& g, juce::BubbleComponent&, const juce::Point<float>& tip,
                              const juce::Rectangle<float>& body)
{
    juce::Path path;
    // The arrow's base is 15 wide, but at most 30 percent of either side, so it still fits a small
    // bubble: a body of 40 by 20 gives 6.
    const float arrow = std::min({15.0f, body.getWidth() * 0.3f, body.getHeight() * 0.3f});
    path.addBubble(body.reduced(2.0f), body, tip, 5.0f, arrow);
    g.setColour(juce::Colours::white);
    g.fillPath(path);
    g.setColour(Darkened(juce::Colours::lightgrey, 0.4f));
    g.strokePath(path, juce::PathStrokeType(1.33f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

// ---- Popup menus ----------------------------------------------------------------------------------

void KLookAndFeel::preparePopupMenuWindow(juce::Component& window)
{
    LookAndFeel_V3::preparePopupMenuWindow(window);
    // The 250 ms are counted from this construction, so it belongs here, where JUCE sets the
    // window up, and not at the first click.
    new QuickClickWatch(window); // deletes itself with the window
    // The menu runs its own loop: a release Xlib took off the socket must still choose.
    DeclarativeUI::DispatchHeldXEventsWhileAlive(window);
}

void KLookAndFeel::drawPopupMenuBackground(juce::Graphics& g, int width, int height)
{
    g.fillAll(isColourSpecified(juce::PopupMenu::backgroundColourId) ? findColour(juce::PopupMenu::backgroundColourId)
                                                                      : juce::Colours::black);
    // A one-pixel frame inside the menu's border inset, which the items never cover.
    if (mPopupBorderColour.getAlpha() != 0) {
        g.setColour(mPopupBorderColour);
        g.drawRect(0, 0, width, height, 1);
    }
}

void KLookAndFeel::drawMenuBarBackground(juce::Graphics& g, int, int, bool, juce::MenuBarComponent&)
{
    g.fillAll(juce::Colour(0xFF1C1C1Cu));
}

void KLookAndFeel::drawPopupMenuItem(juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                     bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                     const juce::String& text, const juce::String& shortcutText,
                                     const juce::Drawable* icon, const juce::Colour* textColour)
{
    if (isSeparator) {
        const int hp = std::max(area.getHeight(), 0);
        const int offset = std::min(hp, hp / 2 - 1);
        g.setColour(findColour(juce::PopupMenu::headerTextColourId));
        g.fillRect(area.getX() + 5, area.getY() + offset, std::max(area.getWidth() - 10, 0), std::min(1, hp - offset));
        return;
    }
    const juce::Colour baseText = textColour != nullptr ? *textColour : findColour(juce::PopupMenu::textColourId);
    juce::Rectangle<int> r = area.reduced(1);
    juce::Colour drawColour = baseText;
    if (isHighlighted) {
        g.setColour(findColour(juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRect(r);
        // The highlight colour replaces even a text colour given for this single item.
        drawColour = findColour(juce::PopupMenu::highlightedTextColourId);
    }
    g.setColour(drawColour);
    // The tick, submenu arrow and item text below inherit this opacity. An icon is drawn with an
    // opacity of its own, so it does not fade with them.
    if (!isActive)
        g.setOpacity(0.3f);
    // The menu font supplies the typeface, while the size follows the row: a row 32 high gives
    // about 22.9. The limits keep an extreme row height from producing an unusable font size.
    const juce::Font font =
        getPopupMenuFont().withHeight(juce::jlimit(0.1f, 10000.0f, static_cast<float>(area.getHeight()) / 1.4f));
    g.setFont(font);

    // Reserves a column at the left whether or not there is an icon or a tick, so the texts of all
    // rows line up. A row 32 high leaves r 30 high, so m is 37, q is 7 and the icon area is 23 by
    // 16.
    const int m = std::min(r.getWidth(), r.getHeight() * 5 / 4);
    const int q = r.getHeight() / 4;
    const juce::Rectangle<float> iconArea(static_cast<float>(r.getX() + q), static_cast<float>(r.getY() + q),
                                          static_cast<float>(std::max(m - 2 * q, 0)),
                                          static_cast<float>(std::max(r.getHeight() - 2 * q, 0)));
    r.removeFromLeft(m);
    if (icon != nullptr) {
        // The drawable belongs to the menu item and is const. Recolouring a copy leaves the
        // original as it was for the next paint, which may need the other colour.
        std::unique_ptr<juce::Drawable> copy = icon->createCopy();
        if (auto* textIcon = dynamic_cast<juce::DrawableText*>(copy.get())) {
            const float side = iconArea.getWidth();
            // A text icon gets a square as wide as the icon area and centred on it. With the sizes
            // above it is 23 high, reaching 3.5 px beyond the area at top and bottom.
            const juce::Rectangle<float> square(iconArea.getX(), iconArea.getCentreY() - side / 2, side, side);
            textIcon->setColour(drawColour);
            textIcon->setBoundingBox(juce::Parallelogram<float>(square));
            textIcon->setFontHeight(side);
            textIcon->drawWithin(g, square, juce::RectanglePlacement::centred, 1.0f);
        } else {
            // Just the parts drawn in black follow the text colour, so a multicoloured icon keeps
            // its other colours. Small icons are not enlarged, because the placement may only
            // reduce them.
            copy->replaceColour(juce::Colours::black, drawColour);
            copy->drawWithin(g, iconArea,
                             juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
        }
    } else if (isTicked) {
        // The tick shares the icon's place, so an item that has an icon shows no tick.
        const juce::Path tick = getTickShape(1.0f);
        g.fillPath(tick, tick.getTransformToScaleToFit(iconArea, true));
    }
    if (hasSubMenu) {
        const float a = 0.6f * getPopupMenuFont().getAscent();
        // The arrow's strip is cut off before the text is laid out, so the text cannot run under
        // the arrow. Its size comes from the menu font itself, not from the copy scaled to the
        // row.
        const auto strip = r.removeFromRight(static_cast<int>(a));
        const float x = static_cast<float>(strip.getX());
        const float cy = static_cast<float>(r.getY()) + static_cast<float>(r.getHeight()) / 2.0f;
        juce::Path arrow;
        arrow.addTriangle(x, cy - a / 2, x, cy + a / 2, x + 0.6f * a, cy);
        g.fillPath(arrow);
    }
    r.removeFromRight(3);
    g.drawFittedText(text, r, juce::Justification::centredLeft, 1);
    if (shortcutText.isNotEmpty()) {
        // With a row 32 high the shortcut is about 17 high, and it is narrowed slightly. It uses
        // the same rectangle as the item text, but from the right.
        juce::Font small = font.withHeight(font.getHeight() * 0.75f);
        small.setHorizontalScale(0.95f);
        g.setFont(small);
        g.drawText(shortcutText, r, juce::Justification::centredRight, true);
    }
}

// ---- Combo boxes ----------------------------------------------------------------------------------

void KLookAndFeel::drawComboBox(juce::Graphics& g, int width, int height, bool, int, int buttonY, int, int buttonH,
                                juce::ComboBox& box)
{
    // Despite its name, this setting insets the coloured box from the component's edges; the text
    // position is fixed in positionComboBoxText.
    const float p = GetSetting("combo-txt-padding");
    g.setColour(box.findColour(juce::ComboBox::backgroundColourId));
    g.fillRoundedRectangle(p, p, static_cast<float>(width) - 2 * p, static_cast<float>(height) - 2 * p,
                           GetSetting("combo-roundedcorner"));
    // A disabled box keeps its background but loses its arrows.
    if (IsDisabledInTree(box))
        return;
    const float by = static_cast<float>(buttonY);
    const float bh = static_cast<float>(buttonH);
    juce::Path arrows;
    if (GetSetting("combo-two-triangles") != 0.0f)
        arrows.addTriangle(0.5f * bh, by + 0.25f * bh, 0.7f * bh, by + 0.45f * bh, 0.3f * bh, by + 0.45f * bh);
    // The arrows are placed from the button's top and height alone, which puts them at the left
    // edge of the box. With a button 20 high at the top, this one has its tip at (10, 15) and its
    // base from x 6 to 14 at y 11.
    arrows.addTriangle(0.5f * bh, by + 0.75f * bh, 0.7f * bh, by + 0.55f * bh, 0.3f * bh, by + 0.55f * bh);
    g.setColour(box.findColour(juce::ComboBox::arrowColourId));
    g.fillPath(arrows);
}

juce::Font KLookAndFeel::getComboBoxFont(juce::ComboBox& box)
{
    // The cap is reached at a height of 20, since 20 times 0.85 is 17; taller boxes keep that
    // size.
    return juce::Font(std::min(17.0f, static_cast<float>(box.getHeight()) * 0.85f));
}

void KLookAndFeel::positionComboBoxText(juce::ComboBox& box, juce::Label& label)
{
    // The text starts at 15 to clear the arrows drawn at the left, and runs to the right edge.
    label.setBounds(15, 1, box.getWidth() - 15, box.getHeight() - 2);
    label.setFont(getComboBoxFont(box));
}

// ---- Windows --------------------------------------------------------------------------------------

void KLookAndFeel::drawCornerResizer(juce::Graphics& g, int w, int h, bool, bool)
{
    // Draws three diagonals, 4 px apart, each a dark line with a light one beside it. For a 16 by
    // 16 corner the first dark line runs from (12, 14) to (14, 12) and the third from (4, 14) to
    // (14, 4).
    for (int k = 1; k <= 3; ++k) {
        g.setColour(juce::Colour(0xFF555555u));
        g.drawLine(static_cast<float>(w - 4 * k), static_cast<float>(h - 2), static_cast<float>(w - 2),
                   static_cast<float>(h - 4 * k), 1.0f);
        g.setColour(juce::Colour(0xFFD3D3D3u));
        g.drawLine(static_cast<float>(w - 4 * k - 1), static_cast<float>(h - 2), static_cast<float>(w - 2),
                   static_cast<float>(h - 4 * k - 1), 1.0f);
    }
}

void KLookAndFeel::drawDocumentWindowTitleBar(juce::DocumentWindow& window, juce::Graphics& g, int w, int h,
                                              int titleSpaceX, int titleSpaceW, const juce::Image* icon, bool)
{
    g.setColour(juce::Colour(0xFF111015u));
    g.fillRect(0, 0, w, h);
    int textX = titleSpaceX;
    int textW = titleSpaceW;
    // The height test guards the division below against an image without rows.
    if (icon != nullptr && icon->isValid() && icon->getHeight() > 0) {
        // The icon is scaled to 20 high plus 4 px of width, so a 32 by 16 image takes 44. With a
        // title space at 6 and 200 wide, the text starts at 56 and is 150 wide, ending at 206 just
        // as the space itself does.
        const int iw = 20 * icon->getWidth() / icon->getHeight() + 4;
        g.setOpacity(window.isActiveWindow() ? 1.0f : 0.6f);
        g.drawImageWithin(*icon, titleSpaceX, (h - 20) / 2, iw, 20, juce::RectanglePlacement::centred, false);
        textX = iw + 2 * titleSpaceX;
        textW = titleSpaceW - titleSpaceX - iw;
    }
    // Undoes the dimming for an inactive window, which is meant for the icon alone.
    g.setOpacity(1.0f);
    g.setColour(juce::Colours::white);
    g.setFont(GetMenuFont().boldened().withHeight(15.0f));
    g.drawText(window.getName(), textX, (h - 20) / 2, textW, 20, juce::Justification::centredLeft, true);
}

juce::Button* KLookAndFeel::createDocumentWindowButton(int buttonType)
{
    if (buttonType == juce::DocumentWindow::closeButton) {
        auto* button = new juce::DrawableButton("Close", juce::DrawableButton::ImageFitted);
        // DrawableButton makes its own copies, so the three pictures stay owned here and serve any
        // number of windows. The window that asked owns the button.
        button->setImages(mCloseNormal.get(), mCloseOver.get(), mClosePressed.get());
        return button;
    }
    return juce::LookAndFeel_V3::createDocumentWindowButton(buttonType);
}

// ---- Tooltips and sliders -------------------------------------------------------------------------

void KLookAndFeel::drawTooltip(juce::Graphics&, const juce::String&, int, int)
{
    // The editor's own tooltip manager shows tooltips; JUCE's tooltip windows stay blank.
    KLOG_WHEN_ENABLED("gui", LOG_ERROR,
                      LogForms::Location{LogForms::SourceFileName(__FILE__), __LINE__,
                                         "Kestova::JuceKestovaLib::KLookAndFeel::drawTooltip"},
                      "A reactiver si c'est necessaire");
}

void KLookAndFeel::drawLinearSlider(juce::Graphics& g, int x, int y, int width, int height, float position,
                                    float minPosition, float maxPosition, juce::Slider::SliderStyle style,
                                    juce::Slider& slider)
{
    if (style == juce::Slider::LinearBar) {
        g.setColour(slider.findColour(juce::Slider::thumbColourId));
        // A bar fills from its left edge to the value: with x 10 and position 60 it is 50 wide.
        // Its colour id is not set in ApplyColours, so it comes from the slider or from JUCE's
        // defaults.
        g.fillRect(x, y, static_cast<int>(position - static_cast<float>(x)), height);
        return;
    }
    juce::LookAndFeel_V2::drawLinearSlider(g, x, y, width, height, position, minPosition, maxPosition, style, slider);
}

} // namespace Kestova::JuceKestovaLib
