#include "zeph/src/controller/ZephEditorScreen.h"

#include "basictools/log/Log.h"
#include "jucekestovalib/src/DeclarativeUI/IViewControlled.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace Kestova::Zeph {

class ZephEditorScreen::ValueBubble : public juce::Component
{
public:
    static constexpr int kHeight = 22;
    static constexpr int kMinWidth = 150;

    ValueBubble()
    {
        setInterceptsMouseClicks(false, false);
        setAlwaysOnTop(true);
        setOpaque(true);
        setVisible(false);
    }

    void Show(const std::string& text, juce::Rectangle<int> below, juce::Rectangle<int> area)
    {
        mText = text;
        const juce::Font font = Font();
        // At least a fixed width, so that a changing value does not resize it at every step.
        const int width = std::max(kMinWidth,
                                   juce::roundToInt(font.getStringWidthFloat(juce::String::fromUTF8(text.c_str()))) + 20);
        juce::Rectangle<int> bounds(below.getCentreX() - width / 2, below.getBottom() + 4, width, kHeight);
        // Kept inside the editor: above the widget when there is no room under it.
        if (bounds.getBottom() > area.getBottom())
            bounds.setY(below.getY() - 4 - kHeight);
        bounds = bounds.constrainedWithin(area);
        if (bounds != getBounds())
            setBounds(bounds);
        if (!isVisible()) {
            setVisible(true);
            toFront(false);
        }
        repaint();
    }

    void Hide()
    {
        mText.clear();
        setVisible(false);
    }

    const std::string& GetText() const { return mText; }

    void paint(juce::Graphics& g) override
    {
        g.fillAll(juce::Colour(0xFF0B0D10u));
        g.setColour(juce::Colour(0xFF3FD0C8u));
        g.drawRect(getLocalBounds(), 1);
        g.setColour(juce::Colour(0xFFE6E9ECu));
        g.setFont(Font());
        g.drawText(juce::String::fromUTF8(mText.c_str()), getLocalBounds(), juce::Justification::centred, false);
    }

private:
    static juce::Font Font() { return juce::Font("DejaVu Sans", 13.0f, juce::Font::plain); }

    std::string mText;
};

ZephEditorScreen::ZephEditorScreen() : SmartComponent("View Component")
{
    setOpaque(true);
}

ZephEditorScreen::~ZephEditorScreen()
{
    removeMouseListener(this);
    if (mBubble != nullptr)
        removeChildComponent(mBubble.get());
    // The builder's actions and tooltip manager reach into the tree: they go first.
    mBuilder.reset();
}

bool ZephEditorScreen::Build(WrapperLib::IParamManager& manager, WrapperLib::JucedUIBuilder::NameResolver resolve,
                             WrapperLib::IPresetManager* presetManager, const std::string& guiPath, std::int32_t slot)
{
    mError.clear();
    try {
        mBuilder = std::make_unique<ZephUIBuilder>(manager, std::move(resolve), presetManager, nullptr, this, slot);
        // A widget naming a parameter the description lacks is an error, not a dead control.
        mBuilder->SetBuildFlags(JuceKestovaLib::DeclarativeUI::UIBuilder::kFlagStrictParamLookup);
        if (guiPath.empty())
            mError = "the editor's GUI XML file was not found";
        else if (!mBuilder->BuildUI(guiPath, "", true))
            mError = mBuilder->GetLastError();
        else if (!mBuilder->GetResolutions().empty())
            mBuilder->SelectResolutionFromSizeParameter();
    } catch (const std::exception& error) {
        mError = error.what();
    } catch (...) {
        mError = "unknown exception";
    }
    if (mError.empty() && (getWidth() <= 0 || getHeight() <= 0))
        mError = "the GUI XML gives the editor no size";
    if (!mError.empty()) {
        CLog::LogMessage("gui", LOG_ERROR, "the editor could not be built: " + mError);
        // (A failed build has taken down whatever it made.)
        mBuilder.reset();
        setSize(kErrorWidth, kErrorHeight);
        return false;
    }
    mBubble = std::make_unique<ValueBubble>();
    addChildComponent(*mBubble);
    // Every widget's mouse events reach the screen too, after the widget has handled them.
    addMouseListener(this, true);
    return true;
}

std::string ZephEditorScreen::GetValueBubbleText() const
{
    return mBubble != nullptr ? mBubble->GetText() : std::string();
}

void ZephEditorScreen::ShowValueOf(juce::Component* component)
{
    if (mBubble == nullptr)
        return;
    for (juce::Component* c = component; c != nullptr && c != this; c = c->getParentComponent()) {
        auto* bound = dynamic_cast<JuceKestovaLib::DeclarativeUI::IViewControlled*>(c);
        if (bound == nullptr)
            continue;
        JuceKestovaLib::DeclarativeUI::IParameterController& controller = bound->GetParameterController(-1);
        if (!controller.IsValid())
            break;
        std::string value;
        bound->GetParamValueText(value, -1);
        const std::string text = controller.GetDisplayName() + "  " + value;
        mBubble->Show(text, getLocalArea(c->getParentComponent(), c->getBounds()), getLocalBounds());
        return;
    }
    mBubble->Hide();
}

void ZephEditorScreen::mouseEnter(const juce::MouseEvent& event)
{
    ShowValueOf(event.eventComponent);
}

void ZephEditorScreen::mouseExit(const juce::MouseEvent& event)
{
    // A drag keeps its bubble until the button is up.
    if (mBubble != nullptr && !event.mods.isAnyMouseButtonDown())
        mBubble->Hide();
}

void ZephEditorScreen::mouseDrag(const juce::MouseEvent& event)
{
    ShowValueOf(event.eventComponent);
}

void ZephEditorScreen::mouseUp(const juce::MouseEvent& event)
{
    juce::Component* under = getComponentAt(event.getEventRelativeTo(this).getPosition());
    if (under != nullptr && under != this)
        ShowValueOf(under);
    else if (mBubble != nullptr)
        mBubble->Hide();
}

void ZephEditorScreen::mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails&)
{
    ShowValueOf(event.eventComponent);
}

void ZephEditorScreen::paint(juce::Graphics& g)
{
    if (mError.empty()) {
        SmartComponent::paint(g);
        return;
    }
    g.fillAll(juce::Colour(0xFF101215u));
    g.setColour(juce::Colour(0xFFE6E9ECu));
    g.setFont(juce::Font(18.0f, juce::Font::bold));
    g.drawText("Zeph V", 20, 16, getWidth() - 40, 28, juce::Justification::centredLeft);
    g.setFont(14.0f);
    g.setColour(juce::Colour(0xFFFF9F43u));
    g.drawFittedText(juce::String::fromUTF8(("The editor could not be built:\n" + mError).c_str()), 20, 56,
                     getWidth() - 40, getHeight() - 76, juce::Justification::topLeft, 12);
}

} // namespace Kestova::Zeph
