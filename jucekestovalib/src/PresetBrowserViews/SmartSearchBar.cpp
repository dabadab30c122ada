// The search field with a typing delay.

#include "jucekestovalib/src/PresetBrowserViews/SmartSearchBar.h"

#include "basictools/log/Log.h"
#include "basictools/strings/NumberParse.h"
#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucekestovalib/src/PresetBrowserViews/PresetBrowserResultList.h"
#include "jucekestovalib/src/PresetBrowserViews/SearchResultDialog.h"
#include "jucekestovalib/src/PresetBrowser/Playlists/PluginBrowserController.h"

#include <stdexcept>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

namespace {

class JuceSearchDelay : public ISearchDelay, private juce::Timer
{
public:
    explicit JuceSearchDelay(std::function<void()> expired) : mExpired(std::move(expired)) {}
    ~JuceSearchDelay() override { stopTimer(); }
    void Start(int milliseconds) override { startTimer(std::max(1, milliseconds)); }
    void Stop() override { stopTimer(); }
    bool IsRunning() const override { return isTimerRunning(); }

private:
    void timerCallback() override
    {
        stopTimer();
        mExpired();
    }
    std::function<void()> mExpired;
};

SmartSearchBar::DelayFactory& Factory()
{
    static SmartSearchBar::DelayFactory factory;
    return factory;
}

} // namespace

const char* const SmartSearchBar::kAllowedCharacters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._- (){}[]&'";

void SmartSearchBar::SetDelayFactory(DelayFactory factory)
{
    Factory() = std::move(factory);
}

void SmartSearchBar::ReadRefreshDelay(SmartSearchBar& bar, XmlNode* element, BuilderContext& /*context*/)
{
    // The element's own attribute (no style, no constants), read as the decimal integer it starts
    // with: "250ms" is 250, a text without digits 0 (the search follows every key at once).
    if (const XmlAttribute* a = element->first_attribute("refresh-delay"))
        bar.SetRefreshDelay(LenientInt(std::string_view(a->value(), a->value_size())));
}

std::unique_ptr<SmartComponent> SmartSearchBar::Create(XmlNode* element, const std::string& name,
                                                       BuilderContext& context)
{
    TextBoxAttributes attributes = TextBox::GetTextBoxAttribute(element, context);
    attributes.mEditable = true;
    auto bar = std::make_unique<SmartSearchBar>(name, attributes);
    ReadRefreshDelay(*bar, element, context);
    return bar;
}

SmartSearchBar::SmartSearchBar(const std::string& name, const TextBoxAttributes& attributes)
    : TextBox(name, attributes)
{
    auto expired = [this] { OnDelayExpired(); };
    mDelay = Factory() ? Factory()(expired) : std::make_unique<JuceSearchDelay>(expired);
    SetInputRestriction(32, kAllowedCharacters);
    GetEditor().addKeyListener(this);
    RegisterSignal("SearchChanged", &mSearchChanged);
    RegisterSignal("SearchChangedString", &mSearchChangedString);
    RegisterSlot<void()>("ClearSearchBar", [this] {
        SetText("");
        RestartSearchTimer();
    });
}

SmartSearchBar::~SmartSearchBar()
{
    ExpireSlotConnections();
    GetEditor().removeKeyListener(this);
    mDelay->Stop();
}

void SmartSearchBar::RestartSearchTimer()
{
    mDelay->Stop();
    mDelay->Start(mRefreshDelay);
}

void SmartSearchBar::OnTextChanged()
{
    TextBox::OnTextChanged();
    RestartSearchTimer();
}

void SmartSearchBar::OnDelayExpired()
{
    mDelay->Stop();
    juce::Component::SafePointer<SmartSearchBar> self(this);
    OnSearchDelayElapsed();
    if (self == nullptr)
        return;
    mSearchChanged();
    if (self != nullptr)
        mSearchChangedString(GetText());
}

// ---- The preset browser's bar ---------------------------------------------------------------------

std::unique_ptr<SmartComponent> SmartSearchBarPresetBrowser::Create(XmlNode* element, const std::string& name,
                                                                    BuilderContext& context,
                                                                    WrapperLib::IPresetManager* presetManager)
{
    WrapperLib::PluginBrowserController& controller = RequireBrowserController(presetManager);
    TextBoxAttributes attributes = TextBox::GetTextBoxAttribute(element, context);
    attributes.mEditable = true;
    const auto root = context.mComponents.find("View Component");
    auto bar = std::make_unique<SmartSearchBarPresetBrowser>(
        name, attributes, controller, root != context.mComponents.end() ? root->second : nullptr);
    ReadRefreshDelay(*bar, element, context);
    return bar;
}

SmartSearchBarPresetBrowser::SmartSearchBarPresetBrowser(const std::string& name, const TextBoxAttributes& attributes,
                                                         WrapperLib::PluginBrowserController& controller,
                                                         SmartComponent* root)
    : SmartSearchBar(name, attributes), mRoot(root), mController(controller)
{
}

void SmartSearchBarPresetBrowser::InitAfterAllGUILoaded()
{
    SmartComponent* root = mRoot != nullptr ? mRoot : dynamic_cast<SmartComponent*>(getTopLevelComponent());
    mDialog = root != nullptr ? dynamic_cast<SearchResultDialog*>(root->GetChild("SearchResultDialog", true)) : nullptr;
    if (mDialog == nullptr)
        throw std::runtime_error(std::string("Mandatory component ") + "SearchResultDialog" + " not found.");
    // The popup floats over the whole browser: it moves from where the GUI file declared it to
    // the root, in front of its siblings.
    auto* parent = dynamic_cast<SmartComponent*>(mDialog->getParentComponent());
    if (parent != nullptr && parent != root) {
        const juce::Rectangle<int> bounds = root->getLocalArea(parent, mDialog->getBounds());
        std::unique_ptr<SmartComponent> moved = parent->ReleaseChild(mDialog->getName().toStdString());
        if (moved != nullptr) {
            root->addChildComponent(moved.get());
            moved->setBounds(bounds);
            root->AddSmartChild(std::move(moved));
        }
    }
    mDialog->toFront(false);
    mDialog->SetSearchBar(this);
    UpdateLayout();
}

void SmartSearchBarPresetBrowser::ShowTypeahead()
{
    if (mDialog == nullptr)
        return;
    const std::string text = GetText();
    if (text.empty()) {
        mDialog->Hide();
        return;
    }
    juce::Component* target = mDialog->getParentComponent();
    const juce::Point<int> corner =
        target != nullptr ? target->getLocalPoint(this, juce::Point<int>(0, getHeight())) : juce::Point<int>(0, getHeight());
    // The text goes to the lookups as typed: they bind it, so a quote needs no escaping.
    mDialog->ShowResults(text, corner.x, corner.y, getWidth());
}

void SmartSearchBarPresetBrowser::ApplySearchResult(const SearchResultComponent& result)
{
    if (mDialog != nullptr) {
        mDialog->SetHighlightedIndex(-1);
        mDialog->UpdateItemColours();
        mDialog->Hide();
    }
    // The action may refresh the browser, which may call back here; the result is copied first.
    const SearchResultItem item = result.GetItem();
    juce::Component::SafePointer<SmartSearchBarPresetBrowser> self(this);
    item.Run();
    if (self == nullptr)
        return;
    SetText("");
    OnDelayExpired();
}

void SmartSearchBarPresetBrowser::mouseDown(const juce::MouseEvent& e)
{
    if (!GetText().empty())
        ShowTypeahead();
    SmartComponent::mouseDown(e);
    if (!IsEditable() || !isEnabled())
        return;
    GetEditor().grabKeyboardFocus();
    OnFocusChange(true);
    GetEditor().mouseDown(e.getEventRelativeTo(&GetEditor()));
    repaint();
}

void SmartSearchBarPresetBrowser::FocusText()
{
    OnFocusChange(true);
    GetEditor().moveCaretToEnd();
    GetEditor().grabKeyboardFocus();
}

void SmartSearchBarPresetBrowser::textEditorEscapeKeyPressed(juce::TextEditor& editor)
{
    if (mDialog != nullptr)
        mDialog->Hide();
    SmartSearchBar::textEditorEscapeKeyPressed(editor);
}

void SmartSearchBarPresetBrowser::textEditorFocusLost(juce::TextEditor& editor)
{
    if (mDialog != nullptr)
        mDialog->Hide();
    SmartSearchBar::textEditorFocusLost(editor);
}

bool SmartSearchBarPresetBrowser::keyPressed(const juce::KeyPress& key)
{
    if (mResultList == nullptr || mDialog == nullptr) {
        CLog::LogMessage("gui", LOG_ERROR, "Missing components in SmartSearchBarPresetBrowser::keyPressed.");
        return false;
    }
    const juce::ModifierKeys mods = key.getModifiers();
    const bool modifier = mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown();
    const bool highlighted = mDialog->IsValidIndex(mDialog->GetHighlightedIndex());
    const int code = key.getKeyCode();
    if (code == juce::KeyPress::tabKey) {
        if (mods.isCtrlDown() || mods.isAltDown() || mods.isCommandDown())
            return false;
        mResultList->grabKeyboardFocus();
        mDialog->Hide();
        return true;
    }
    if (code == juce::KeyPress::returnKey) {
        if (modifier)
            return false;
        if (mDialog->IsShown()) {
            if (highlighted)
                ApplySearchResult(*mDialog->GetItems()[static_cast<std::size_t>(mDialog->GetHighlightedIndex())]);
            FocusText();
            return true;
        }
        if (!mController.GetModel().mResults.empty())
            mController.LoadSelectedPreset();
        return false;
    }
    if (code == juce::KeyPress::escapeKey) {
        if (modifier)
            return false;
        if (mDialog->IsShown()) {
            mDialog->Hide();
            FocusText();
            return true;
        }
        mResultList->grabKeyboardFocus();
        mResultList->keyPressed(key);
        return true;
    }
    if (code == juce::KeyPress::leftKey || code == juce::KeyPress::rightKey) {
        if (modifier || !highlighted)
            return false;
        if (mDialog->IsShown()) {
            if (code == juce::KeyPress::leftKey)
                mDialog->HighlightPrevious();
            else
                mDialog->HighlightNext();
        }
        return true;
    }
    if (code == juce::KeyPress::upKey) {
        if (modifier)
            return false;
        if (mDialog->IsShown())
            mDialog->HighlightPreviousZone();
        if (!mDialog->IsValidIndex(mDialog->GetHighlightedIndex()))
            FocusText();
        return true;
    }
    if (code == juce::KeyPress::downKey) {
        if (modifier)
            return false;
        mDialog->HighlightNextZone();
        return true;
    }
    return false;
}

} // namespace Kestova::JuceKestovaLib
