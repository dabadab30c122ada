#pragma once

// "tuto-list": the tutorial menu, one button per tutorial under category headings. Once the GUI
// exists it binds the player (the action "Tutorial") and the tutorial text box's Next and Close
// buttons and step counter, and turns clicks on all of these into player commands. Message thread
// only.

#include "jucekestovalib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"
#include "jucekestovalib/src/Tutorials/TutoTextStyle.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib::DeclarativeUI {
class UIBuilder;
}

namespace Kestova::JuceKestovaLib {

class Button;
class TutorialAction;

class TutoListComponent : public DeclarativeUI::SmartComponent, public DeclarativeUI::ISmartComponentListener
{
public:
    TutoListComponent(const std::string& name, const XmlNode* element, DeclarativeUI::UIBuilder& builder);
    ~TutoListComponent() override;

    void InitAfterAllGUILoaded() override;
    void UpdateLayout() override { LayoutGroups(); }
    void LayoutGroups();
    void AddGroup(const std::string& category, const std::vector<std::string>& names, bool rebuild);
    void SetNextButtonVisible(bool visible);
    void SetNextButtonIsLast(bool last);

    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;

    // Names with a smaller leading number first ("2_Filters" before "10_Effects").
    static bool CompareTutorialNames(const std::string& a, const std::string& b);

    DeclarativeUI::SmartComponent* GetTextBox() const { return mTextBox; }
    DeclarativeUI::SmartComponent* GetNextButton() const { return mNext; }
    DeclarativeUI::SmartComponent* GetCloseButton() const { return mClose; }
    DeclarativeUI::SmartComponent* GetStepsLabel() const { return mSteps; }
    // The tutorial buttons in shown order, headings left out.
    std::vector<Button*> GetTutorialButtons() const;
    std::vector<std::string> GetCategories() const;

private:
    struct TutorialGroup
    {
        std::unique_ptr<DeclarativeUI::SmartComponent> mHeader;
        std::vector<std::unique_ptr<Button>> mButtons;
    };
    void AddTutorialButton(TutorialGroup& group, const std::string& name);
    void RemoveButtons(TutorialGroup& group);

    DeclarativeUI::UIBuilder& mBuilder;
    std::map<std::string, TutorialGroup> mGroups;
    DeclarativeUI::SmartComponent* mTextBox = nullptr;
    DeclarativeUI::SmartComponent* mNext = nullptr;
    DeclarativeUI::SmartComponent* mClose = nullptr;
    DeclarativeUI::SmartComponent* mSteps = nullptr;
    std::string mNextText;
    TutorialAction* mAction = nullptr;
    TutoTextStyles mStyles;
};

} // namespace Kestova::JuceKestovaLib
