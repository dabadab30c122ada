// The search field with a typing delay.

#include "jucekestovalib/src/PresetBrowserViews/SmartSearchBar.h"

#include "basictools/log/Log.h"
#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucekestovalib/src/PresetBrowserViews/PresetBrowserResultList.h"
#include "wrapperlib/src/VST3/PresetBrowserController.h"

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

void SmartSearchBar::ReadRefreshDelay(SmartSearchBar& bar, XmlNode* element, BuilderContext& context)
{
    const XmlNode* style =
        GetStyleNode(FindAttribute("predefined-style", element, nullptr), context.mStyles, context.mStringConstants);
    if (const XmlAttribute* a = FindAttribute("refresh-delay", element, style)) {
        const std::string text(a->value(), a->value_size());
        // A decimal number of milliseconds; anything else keeps the default.
        try {
            std::size_t used = 0;
            const int value = std::stoi(text, &used, 10);
            if (used == text.size() && value >= 0)
                bar.SetRefreshDelay(value);
            else
                CLog::LogMessage("gui", LOG_ERROR, "refresh-delay is not a number of milliseconds: " + text);
        } catch (const std::exception&) {
            CLog::LogMessage("gui", LOG_ERROR, "refresh-delay is not a number of milliseconds: " + text);
        }
    }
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
    WrapperLib::PresetBrowserController& controller = RequireBrowserController(presetManager);
    TextBoxAttributes attributes = TextBox::GetTextBoxAttribute(element, context);
    attributes.mEditable = true;
    auto bar = std::make_unique<SmartSearchBarPresetBrowser>(name, attributes, controller);
    ReadRefreshDelay(*bar, element, context);
    return bar;
}

SmartSearchBarPresetBrowser::SmartSearchBarPresetBrowser(const std::string& name, const TextBoxAttributes& attributes,
                                                         WrapperLib::PresetBrowserController& controller)
    : SmartSearchBar(name, attributes), mController(controller)
{
}

void SmartSearchBarPresetBrowser::InitAfterAllGUILoaded()
{
    // The typeahead popup is not part of this editor yet: the bar works without it.
    UpdateLayout();
}

void SmartSearchBarPresetBrowser::FocusText()
{
    OnFocusChange(true);
    GetEditor().moveCaretToEnd();
    GetEditor().grabKeyboardFocus();
}

void SmartSearchBarPresetBrowser::textEditorEscapeKeyPressed(juce::TextEditor& editor)
{
    SmartSearchBar::textEditorEscapeKeyPressed(editor);
}

bool SmartSearchBarPresetBrowser::keyPressed(const juce::KeyPress& key)
{
    if (mResultList == nullptr) {
        CLog::LogMessage("gui", LOG_ERROR, "Missing components in SmartSearchBarPresetBrowser::keyPressed.");
        return false;
    }
    const juce::ModifierKeys mods = key.getModifiers();
    const bool modifier = mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown();
    const int code = key.getKeyCode();
    if (code == juce::KeyPress::tabKey) {
        if (mods.isCtrlDown() || mods.isAltDown() || mods.isCommandDown())
            return false;
        mResultList->grabKeyboardFocus();
        return true;
    }
    if (code == juce::KeyPress::returnKey) {
        if (modifier)
            return false;
        if (!mController.GetModel().mResults.empty())
            mController.LoadSelectedPreset();
        return false;
    }
    if (code == juce::KeyPress::escapeKey) {
        if (modifier)
            return false;
        mResultList->grabKeyboardFocus();
        mResultList->keyPressed(key);
        return true;
    }
    return false;
}

} // namespace Kestova::JuceKestovaLib
