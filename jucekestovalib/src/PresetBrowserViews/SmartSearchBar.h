#pragma once

// The search field that reports its text only once the user has stopped typing for a moment
// ("refresh-delay", 400 ms by default): every change restarts the delay, its expiry emits
// "SearchChanged" and "SearchChangedString" (text). The preset browser's variant also opens its
// typeahead popup ("SearchResultDialog") under itself when the delay runs out, moves the popup's
// highlight with the arrow keys, applies the chosen result, and hands the keyboard to the result
// list (Tab, Escape). Message thread only.

#include "jucekestovalib/src/DeclarativeUI/ITextFocus.h"
#include "jucekestovalib/src/widgets/TextBox.h"

#include <functional>
#include <memory>
#include <string>

namespace Kestova::WrapperLib {
class IPresetManager;
class PluginBrowserController;
} // namespace Kestova::WrapperLib

namespace Kestova::JuceKestovaLib {

// The one-shot delay behind the search bar; the default runs a JUCE timer. Tests put their own
// clock in its place through SmartSearchBar::SetDelayFactory.
class ISearchDelay
{
public:
    virtual ~ISearchDelay() = default;
    virtual void Start(int milliseconds) = 0;
    virtual void Stop() = 0;
    virtual bool IsRunning() const = 0;
};

class SmartSearchBar : public TextBox, public juce::KeyListener
{
public:
    // Makes the delay of a new bar; `expired` is what the delay calls when it runs out.
    using DelayFactory = std::function<std::unique_ptr<ISearchDelay>(std::function<void()> expired)>;
    static void SetDelayFactory(DelayFactory factory);

    static std::unique_ptr<DeclarativeUI::SmartComponent> Create(XmlNode* element, const std::string& name,
                                                                 DeclarativeUI::BuilderContext& context);

    SmartSearchBar(const std::string& name, const TextBoxAttributes& attributes);
    ~SmartSearchBar() override;

    void SetRefreshDelay(int milliseconds) { mRefreshDelay = milliseconds; }
    int GetRefreshDelay() const { return mRefreshDelay; }
    void RestartSearchTimer();
    bool IsSearchPending() const { return mDelay->IsRunning(); }
    // The delay ran out: the text is reported.
    void OnDelayExpired();

    bool keyPressed(const juce::KeyPress& key, juce::Component*) override { return keyPressed(key); }
    bool keyStateChanged(bool, juce::Component*) override { return false; }
    using TextBox::keyPressed;

    static const char* const kAllowedCharacters;

protected:
    void OnTextChanged() override;
    virtual void OnSearchDelayElapsed() {}
    static void ReadRefreshDelay(SmartSearchBar& bar, XmlNode* element, DeclarativeUI::BuilderContext& context);

private:
    int mRefreshDelay = 400;
    std::unique_ptr<ISearchDelay> mDelay;
    DeclarativeUI::Signal<void()> mSearchChanged;
    DeclarativeUI::Signal<void(const std::string&)> mSearchChangedString;
};

class SearchResultComponent;
class SearchResultDialog;

class SmartSearchBarPresetBrowser : public SmartSearchBar, public DeclarativeUI::ITextFocus
{
public:
    static std::unique_ptr<DeclarativeUI::SmartComponent> Create(XmlNode* element, const std::string& name,
                                                                 DeclarativeUI::BuilderContext& context,
                                                                 WrapperLib::IPresetManager* presetManager);

    // `root`: the component the GUI was built under, where the popup is moved to.
    SmartSearchBarPresetBrowser(const std::string& name, const TextBoxAttributes& attributes,
                                WrapperLib::PluginBrowserController& controller,
                                DeclarativeUI::SmartComponent* root);

    bool keyPressed(const juce::KeyPress& key) override;
    void mouseDown(const juce::MouseEvent& e) override;
    // Finds the popup below the root (std::runtime_error "Mandatory component SearchResultDialog
    // not found." without it) and moves it to the root, in front of everything.
    void InitAfterAllGUILoaded() override;
    // The component that takes the keyboard on Tab and Escape (the browser's result list); the
    // browser view hands it over once it has found its children.
    void SetResultList(juce::Component* list) { mResultList = list; }
    void textEditorEscapeKeyPressed(juce::TextEditor& editor) override;
    void textEditorFocusLost(juce::TextEditor& editor) override;

    // Hides the popup for an empty text, else looks the text up and shows the popup under the bar.
    void ShowTypeahead();
    // Runs the result's action, empties the text and reports the empty search at once.
    void ApplySearchResult(const SearchResultComponent& result);
    // Editing colours on, the caret at the end of the text, the keyboard on the editor.
    void FocusText() override;
    SearchResultDialog* GetResultDialog() const { return mDialog; }

protected:
    void OnSearchDelayElapsed() override { ShowTypeahead(); }

private:
    SearchResultDialog* mDialog = nullptr;
    DeclarativeUI::SmartComponent* mRoot = nullptr;
    WrapperLib::PluginBrowserController& mController;
    juce::Component* mResultList = nullptr;
};

} // namespace Kestova::JuceKestovaLib
