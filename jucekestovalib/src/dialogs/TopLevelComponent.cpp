// Top-level components: the covering panel, darkening, Escape and click-beside closing.

#include "jucekestovalib/src/dialogs/TopLevelComponent.h"

#include "basictools/Exception.h"
#include "basictools/log/LogForms.h"
#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/graphics/KColour.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

// Listening to the panel is what brings clicks beside the component into onSmartComponentClicked.
// The panel is a member and not a child of this component, so it can cover the whole parent once
// UpdateAfterChildrenLoading has put it there.
KTopLevelComponent::KTopLevelComponent(const std::string& name, std::uint8_t style)
    : SmartComponent(name), ISmartComponentListener(name), mPanel(name + "_TransparentPanel"), mStyle(style)
{
    mPanel.SetClickOnMouseDown(true);
    mPanel.AddListener(this);
}

KTopLevelComponent::~KTopLevelComponent()
{
    mPanel.RemoveListener(this);
    // The parent's child list holds a plain pointer to the panel, a member that dies with this
    // object, so it is taken out here. There is no parent if UpdateAfterChildrenLoading never ran.
    if (auto* parent = mPanel.getParentComponent())
        parent->removeChildComponent(&mPanel);
}

void KTopLevelComponent::ReadTopLevelAttributes(const XmlNode* element, const std::string&, BuilderContext& context)
{
    const XmlNode* style =
        GetStyleNode(FindAttribute("predefined-style", element, nullptr), context.mStyles, context.mStringConstants);
    const std::string nodeName = xml_tools::NodeName(element);
    const std::pair<const char*, std::uint8_t> flags[] = {{"close-on-click", kCloseOnClick},
                                                          {"close-on-escape", kCloseOnEscape},
                                                          {"darkening-parent", kDarkeningParent},
                                                          {"center-on-opening", kCenterOnOpening}};
    // An attribute that is present sets or clears its own bit; an absent one leaves what the
    // constructor was given. Starting from 16, close-on-escape="true" gives 18, and
    // center-on-opening="false" then leaves 2.
    for (const auto& [attribute, bit] : flags) {
        if (const XmlAttribute* a = FindAttribute(attribute, element, style)) {
            if (xml_tools::GetBoolAttribute(a, nodeName, context.mConstants))
                mStyle = static_cast<std::uint8_t>(mStyle | bit);
            else
                mStyle = static_cast<std::uint8_t>(mStyle & ~bit);
        }
    }
    // Read after the loop because it depends on the final darkening bit. Without the attribute the
    // half-transparent black default stays.
    if ((mStyle & kDarkeningParent) != 0)
        if (const XmlAttribute* a = FindAttribute("darkening-color", element, style))
            mDarkeningColour = KColour::GetColourFromAttribute(a, context);
}

// Needs the component to be in its parent already and throws otherwise. Until mParent is set here,
// Show and CenterInParent return without doing anything.
void KTopLevelComponent::UpdateAfterChildrenLoading()
{
    auto* parent = dynamic_cast<SmartComponent*>(getParentComponent());
    if (parent == nullptr)
        KESTOVA_THROW("The parent component of toplevel " + getName().toStdString() + " should be a smartcomponent");
    mParent = parent;
    mPanel.setVisible(false);
    parent->addChildComponent(&mPanel, -1);
    mPanel.AttachToRootView();
}

void KTopLevelComponent::UpdateLayout()
{
    SmartComponent::UpdateLayout();
    // Running Show again while visible fits the panel to the parent's new size and restores the
    // stacking; a hidden component only needs its position.
    if (isShowing())
        Show("");
    else
        CenterInParent();
}

void KTopLevelComponent::CenterInParent()
{
    if ((mStyle & kCenterOnOpening) == 0 || mParent == nullptr)
        return;
    // Both halves are integer divisions: a width of 300 in a parent of 801 gives 400 - 150 = 250.
    setTopLeftPosition(mParent->getWidth() / 2 - getWidth() / 2, mParent->getHeight() / 2 - getHeight() / 2);
}

void KTopLevelComponent::Show(const std::string& text)
{
    if (mParent == nullptr)
        return;
    mPanel.setBounds(mPanel.getX(), mPanel.getY(), mParent->getWidth(), mParent->getHeight());
    mPanel.SetBackgroundColour((mStyle & kDarkeningParent) != 0 ? mDarkeningColour : juce::Colour(0x00FFFFFFu));
    mPanel.setVisible(true);
    CenterInParent();
    SmartComponent::Show(text);
    // The order matters: the panel is raised first and this component after it, so the panel ends
    // up just beneath.
    mPanel.toFront(false);
    setAlwaysOnTop(true);
    toFront(false);
    setWantsKeyboardFocus(true);
    // Noted before the focus is grabbed below. A holder inside this component is skipped, so a
    // repeated Show does not replace the outside component that Hide must return the keys to.
    if (juce::Component* focused = juce::Component::getCurrentlyFocusedComponent();
        focused != this && !isParentOf(focused))
        mFocusBefore = focused;
    if (isShowing())
        grabKeyboardFocus();
}

void KTopLevelComponent::Hide(const std::string& text)
{
    // The keys go back before the component hides (hidden, JUCE would hand them to the first
    // component of the parent that takes keys).
    const bool hadKeys = hasKeyboardFocus(true);
    setWantsKeyboardFocus(false);
    juce::Component* before = mFocusBefore.getComponent();
    mFocusBefore = nullptr;
    if (hadKeys) {
        if (before != nullptr && before->isShowing() && !isParentOf(before))
            before->grabKeyboardFocus();
        else
            giveAwayKeyboardFocus();
    }
    mPanel.setVisible(false);
    setAlwaysOnTop(false);
    SmartComponent::Hide(text);
}

bool KTopLevelComponent::keyPressed(const juce::KeyPress& key)
{
    const juce::ModifierKeys mods = key.getModifiers();
    // Escape with Shift, Ctrl or Alt is left alone. Returning false lets JUCE offer the key to the
    // parent components.
    if (key.getKeyCode() == juce::KeyPress::escapeKey && !mods.isShiftDown() && !mods.isCtrlDown() &&
        !mods.isAltDown() && (mStyle & kCloseOnEscape) != 0) {
        Hide("");
        return true;
    }
    return false;
}

void KTopLevelComponent::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    // Derived classes listen to other components too and pass their clicks on to here, so anything
    // but the panel is ignored.
    if (component != &mPanel)
        return;
    CLog::LogMessage("gui", LOG_INFO, "Click on transparent panel ", getName().toStdString());
    if ((mStyle & kCloseOnClick) != 0)
        Hide("");
}

} // namespace Kestova::JuceKestovaLib
