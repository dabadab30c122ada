#pragma once

// The small popup in which the user names a concert (new, Save As, Rename): a title, a one-line
// name editor taking the preset-name characters (at most 40) and OK / Cancel. Half a second after
// it opens the editor takes the keys with its whole text selected, so typing replaces it. OK or
// Return hands the typed name to the callback of this opening; Cancel or Escape only close. The
// popup checks no name: its callers do. Found by its name "ProjectSavePopup". Message thread only.

#include "jucekestovalib/src/dialogs/TopLevelComponent.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>
#include <string>

namespace Kestova::JuceKestovaLib {

namespace DeclarativeUI {
struct BuilderContext;
}

class Button;
class ProjectComponent;
class TextBox;

class ProjectSavePopup : public KTopLevelComponent, private juce::Timer
{
public:
    static constexpr int kNameLength = 40;
    static constexpr int kFocusDelayMs = 500;
    using NameCallback = std::function<void(const std::string& name)>;

    static std::unique_ptr<DeclarativeUI::SmartComponent> Create(XmlNode* element, const std::string& name,
                                                                 DeclarativeUI::BuilderContext& context);

    explicit ProjectSavePopup(const std::string& name);
    ~ProjectSavePopup() override;

    // Throws CException "Missing mandatory button in ProjectSavePopup" without its name editor,
    // title, OK or Cancel button.
    void UpdateAfterChildrenLoading() override;
    // Throws std::runtime_error without the concert panel.
    void InitAfterAllGUILoaded() override;

    // The name editor shows `name` (caret at its end); the title `title`, or the one the GUI XML
    // gave it when `title` is empty.
    void SetNameAndTitle(const std::string& name, const std::string& title);
    // Shows the popup; `callback` receives the name confirmed during this opening.
    virtual void ShowWithCallback(NameCallback callback, const std::string& text);
    void Hide(const std::string& text) override;

    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentTextEditFinished(DeclarativeUI::SmartComponent* component, bool accepted) override;

    JuceKestovaLib::TextBox* GetNameEditor() const { return mNameEditor; }
    Button* GetOkButton() const { return mOkButton; }
    Button* GetCancelButton() const { return mCancelButton; }
    Button* GetTitle() const { return mTitle; }
    const std::string& GetDefaultTitle() const { return mDefaultTitle; }
    bool IsFocusPending() const { return isTimerRunning(); }

private:
    void timerCallback() override;
    void Confirm();

    JuceKestovaLib::TextBox* mNameEditor = nullptr;
    Button* mCancelButton = nullptr;
    Button* mOkButton = nullptr;
    Button* mTitle = nullptr;
    ProjectComponent* mPanel = nullptr;
    NameCallback mCallback;
    std::string mDefaultTitle;
};

} // namespace Kestova::JuceKestovaLib
