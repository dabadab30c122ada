// Windows drawn inside the editor: settings reader, title bar painting and the close button.

#include "jucekestovalib/src/dialogs/Window.h"

#include "basictools/xml/XmlTools.h"
#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/DeclarativeUI/EditorNames.h"
#include "jucekestovalib/src/graphics/KColour.h"
#include "jucekestovalib/src/graphics/KLookAndFeel.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucekestovalib/src/widgets/Button.h"

#include <algorithm>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

namespace {
constexpr juce::juce_wchar kCloseGlyph = 0xE905; // the cross of the product's icon font
}

// Fields not set here keep the initial values of the struct, such as a title height of 26 and an
// automatic close button size.
KWindowSettings KWindow::DefaultSettings()
{
    KWindowSettings settings;
    settings.mTitleBackgroundColour = KColour::GetColour(std::string(Names::kWindowTitleBg));
    settings.mTitleTextColour = KColour::GetColour(std::string(Names::kWindowTitleText));
    settings.mTitleSeparatorColour = KColour::GetColour(std::string(Names::kWindowTitleTextInactive));
    return settings;
}

void KWindow::ReadWindowSettings(const XmlNode* element, BuilderContext& context, KWindowSettings& settings)
{
    const XmlNode* style =
        GetStyleNode(FindAttribute("predefined-style", element, nullptr), context.mStyles, context.mStringConstants);
    const XmlAttribute* title = element->first_attribute("title");
    // The title with its aliases replaced, or the node's name without one, goes to the required
    // read below as the owner. The text shown in the bar is window-title, not title.
    const std::string owner =
        title != nullptr ? ReplaceAliases(std::string(title->value(), title->value_size()), context.mStringConstants)
                         : xml_tools::NodeName(element);
    settings.mTitle = GetRequiredStringAttribute("window-title", element, style, context.mStringConstants, owner);
    settings.mTitleHeight = GetIntAttribute("title-height", element, style, settings.mTitleHeight, context.mConstants);
    if (const XmlAttribute* a = FindAttribute("show-close-button", element, style))
        settings.mShowCloseButton = xml_tools::GetBoolAttribute(a, xml_tools::NodeName(element), context.mConstants);
    // Each attribute name is paired with the field it fills, so one loop serves them all and a
    // field whose attribute is absent is not touched.
    const std::pair<const char*, juce::Colour*> colours[] = {
        {"title-bg-color", &settings.mTitleBackgroundColour},
        {"title-text-color", &settings.mTitleTextColour},
        {"close-button-hover-color", &settings.mCloseButtonHoverColour},
        {"title-separator-color", &settings.mTitleSeparatorColour},
    };
    for (const auto& [attribute, target] : colours)
        if (const XmlAttribute* a = FindAttribute(attribute, element, style))
            *target = KColour::GetColourFromAttribute(a, context);
    settings.mTitleTextX = GetFloatAttribute("title-text-x", element, style, settings.mTitleTextX, context.mConstants);
    settings.mCloseButtonSize =
        GetIntAttribute("close-button-size", element, style, settings.mCloseButtonSize, context.mConstants);
}

std::unique_ptr<KWindow> KWindow::Create(const XmlNode* element, const std::string& name, BuilderContext& context)
{
    // The defaults must come first, because the reader overwrites only what the node or its style
    // gives, apart from the required window title.
    KWindowSettings settings = DefaultSettings();
    ReadWindowSettings(element, context, settings);
    auto window = std::make_unique<KWindow>(name, settings);
    // Runs after construction since the flags change the style the constructor sets: a window
    // centres on opening unless its node turns that off.
    window->ReadTopLevelAttributes(element, name, context);
    return window;
}

// Builds the close button completely but adds it only as a plain child. Ownership stays in
// mPendingCloseButton until UpdateAfterChildrenLoading, while mCloseButton is the pointer used
// throughout.
KWindow::KWindow(const std::string& name, const KWindowSettings& settings)
    : KTopLevelComponent(name, kCenterOnOpening), mSettings(settings)
{
    mPendingCloseButton = std::make_unique<Button>(name + "_Close", true);
    mCloseButton = mPendingCloseButton.get();
    // A given size wins; otherwise it is the title height less 10, but at least 40. A title height
    // of 60 gives 50.
    const int side = mSettings.mCloseButtonSize != 0 ? mSettings.mCloseButtonSize
                                                     : std::max(mSettings.mTitleHeight - 10, 40);
    mCloseButton->setBounds(mCloseButton->getX(), mCloseButton->getY(), side, side);

    Button::ToggleAttributes look;
    look.mTextColourOn = mSettings.mTitleTextColour;
    // With a fully transparent title text colour, the hover colour keeps the default of the toggle
    // attributes.
    if (mSettings.mTitleTextColour.getAlpha() != 0)
        look.mTextColourHover = mSettings.mCloseButtonHoverColour;
    look.mBackgroundColourOn = mSettings.mTitleBackgroundColour;
    Button::SetToggleAttributes(*mCloseButton, look);
    mCloseButton->SetTextColour(mSettings.mTitleTextColour);
    mCloseButton->SetBackgroundColour(mSettings.mTitleBackgroundColour);
    // The glyph lies in Unicode's private use area, so it shows as a cross only in a font that
    // defines it there; the font and the text belong together.
    mCloseButton->SetFont(KLookAndFeel::GetInstance()->GetProductFont());
    mCloseButton->SetText(juce::String::charToString(kCloseGlyph).toStdString());
    mCloseButton->setVisible(mSettings.mShowCloseButton);

    addChildComponent(mCloseButton, -1);
    mCloseButton->AddListener(this);
    SetBackgroundColour(KColour::GetColour("window-bg"));
    // Zero shows the button and any other value hides it. The lambda captures this, which is why
    // the destructor expires the slot connections.
    RegisterSlot<void(int)>("CloseOrOpenCloseButton", [this](int value) {
        if (mCloseButton != nullptr)
            mCloseButton->setVisible(value == 0);
    });
}

KWindow::~KWindow()
{
    // Comes first so that no slot call can reach the lambda, which uses mCloseButton, while the
    // window is being taken apart.
    ExpireSlotConnections();
    if (mCloseButton != nullptr)
        mCloseButton->RemoveListener(this);
}

void KWindow::UpdateAfterChildrenLoading()
{
    KTopLevelComponent::UpdateAfterChildrenLoading();
    // Puts the visibility back to the setting, whatever the slot did to it before loading.
    mCloseButton->setVisible(mSettings.mShowCloseButton);
    // The button's own colours (off state) are captured from what was set above.
    mCloseButton->UpdateAfterChildrenLoading();

    // The cross takes the same point size as the window's own text.
    const juce::Font windowFont = GetEffectiveFont();
    const juce::Font closeFont = mCloseButton->GetEffectiveFont();
    // Only the point height changes; the typeface set in the constructor stays, as the glyph
    // depends on it.
    mCloseButton->SetFont(closeFont.withPointHeight(windowFont.getHeightInPoints()));

    mCloseButton->SetAlphaHitTestOff(true);
    if (mCloseButton->getParentComponent() != this)
        addChildComponent(mCloseButton, -1);
    // The gap above the button is also used at its right. With a title height of 60, a side of 50
    // and a window 400 wide, the margin is 5 and the button goes to x = 345, y = 5.
    const int margin = (mSettings.mTitleHeight - mCloseButton->getHeight()) / 2;
    mCloseButton->setTopLeftPosition(getWidth() - mCloseButton->getWidth() - margin, margin);
    // The first run hands ownership to the child list; the button itself does not move in memory,
    // so mCloseButton stays valid. On later runs nothing is pending and only the stored relative
    // bounds are renewed, which must follow the positioning above.
    if (mPendingCloseButton != nullptr)
        AddSmartChild(std::move(mPendingCloseButton));
    else
        SetChildRelativeBounds(mCloseButton, mCloseButton->getX(), mCloseButton->getY(), mCloseButton->getWidth(),
                               mCloseButton->getHeight());
    // Kept as a fraction so that the bar grows with the window: 26 in a height of 260 is 0.1, and
    // at a height of 520 the bar is painted 52 high. A height of zero would divide by zero, hence
    // the check.
    mTitleFraction = getHeight() != 0 ? static_cast<float>(mSettings.mTitleHeight) / static_cast<float>(getHeight())
                                      : 0.0f;
}

void KWindow::PaintContent(juce::Graphics& g)
{
    // The base content is painted first, so the title bar lies over it.
    SmartComponent::PaintContent(g);
    const int width = getWidth();
    const float height = static_cast<float>(getHeight());
    const int bar = static_cast<int>(height * mTitleFraction);
    g.setColour(mSettings.mTitleBackgroundColour);
    g.fillRect(0, 0, width, bar);
    if (mSettings.mTitleSeparatorColour.getAlpha() != 0) {
        g.setColour(mSettings.mTitleSeparatorColour);
        // The line is one unit high, starts at the bar's lower edge and leaves 16 free at both
        // ends: 368 long in a window 400 wide.
        g.fillRect(juce::Rectangle<float>(16.0f, height * mTitleFraction, static_cast<float>(width - 32), 1.0f));
    }
    g.setColour(mSettings.mTitleTextColour);
    g.setFont(GetEffectiveFont());
    const juce::String title = juce::String::fromUTF8(mSettings.mTitle.c_str());
    if (mSettings.mTitleTextX < 0.0f) {
        g.drawText(title, juce::Rectangle<float>(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(bar)),
                   juce::Justification::centred, false);
    } else {
        // The offset is given unscaled: 10 at a scale of 2 starts the text at 20, and the width
        // left for it shrinks by the same amount.
        const int x = static_cast<int>(GetScale() * mSettings.mTitleTextX);
        g.drawText(title, x, 0, width - x, bar, juce::Justification::centredLeft, false);
    }
}

void KWindow::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& e)
{
    // The close button hides the window whatever the style flags say; other clicks go to the base
    // class, which handles the panel.
    if (component != nullptr && component == mCloseButton) {
        Hide("");
        return;
    }
    KTopLevelComponent::onSmartComponentClicked(component, e);
}

} // namespace Kestova::JuceKestovaLib
