#pragma once

// The editor's message box: a top-level component declared in GUI XML with a title button, a
// message, an optional separator and check box, and up to three buttons, which code fills with
// texts and callbacks before showing it. It grows or shrinks to the height of its message.

#include "jucekestovalib/src/DeclarativeUI/IBuildErrorReporter.h"
#include "jucekestovalib/src/dialogs/TopLevelComponent.h"

#include <array>
#include <functional>
#include <vector>

namespace Kestova::JuceKestovaLib {

class Button;

class MessagePopup : public KTopLevelComponent, public DeclarativeUI::IBuildErrorReporter
{
public:
    explicit MessagePopup(const std::string& name);
    ~MessagePopup() override;

    void Reset();
    void SetTitle(const std::string& text);
    void SetMessage(const std::string& text);
    void SetButton(std::size_t index, const std::string& text, std::function<bool()> callback, bool visible);
    void SetCheckbox(const std::string& text, std::function<bool()> callback, std::vector<int> buttons);
    void AdjustSizeToMessage(const std::string& text);
    // The root view's report of a failed build: an information popup with that title and message,
    // without its first button, that only a button or code closes.
    void ReportBuildError(const std::string& title, const std::string& message) override;

    void UpdateAfterChildrenLoading() override;
    void UpdateLayout() override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;

    DeclarativeUI::SmartComponent* GetMessage() const { return mMessage; }
    Button* GetButton(std::size_t index) const { return mButtons.at(index).mButton; }

    // A click beside the buttons leaves the popup open.
    bool mKeepOpen = false;

private:
    struct Slot
    {
        Button* mButton = nullptr;
        std::function<bool()> mCallback;
        bool mClose = false;
    };
    Button* mTitle = nullptr;
    DeclarativeUI::SmartComponent* mMessage = nullptr;
    DeclarativeUI::SmartComponent* mSeparator = nullptr;
    std::array<Slot, 3> mButtons;
    bool mCheckboxPresent = false;
    Button* mCheckbox = nullptr;
    DeclarativeUI::SmartComponent* mCheckboxText = nullptr;
    std::function<bool()> mCheckboxCallback;
    std::vector<int> mCheckboxButtons;
    bool mResizing = false;
    int mFixedHeight = 0;
    std::string mPrefix;
};

} // namespace Kestova::JuceKestovaLib
