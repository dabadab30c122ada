#pragma once

// "groupvoicemanager": voices shown as rows of a group combobox and an edit button; tracks the
// edited group, lights the edit buttons of its voices, moves a voice to another group (or a new
// one) through a menu on its combobox. Message thread only.

#include "jucekestovalib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucekestovalib/src/DeclarativeUI/Signals.h"
#include "jucekestovalib/src/actions/ActionSupport.h"

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace juce {
class PopupMenu;
}

namespace Kestova::JuceKestovaLib {
class Button;
class Combobox;
} // namespace Kestova::JuceKestovaLib

namespace Kestova::WrapperLib {
class IPresetManager;
}

namespace Kestova::JuceKestovaLib::Actions {

class GroupVoiceManager : public DeclarativeUI::ISmartComponentListener,
                          public DeclarativeUI::Signals,
                          public DeclarativeUI::Slots,
                          public ActionBinding
{
public:
    struct Voice
    {
        std::int32_t mIndex = 0;
        Button* mEdit = nullptr;
        Combobox* mGroup = nullptr;
    };

    GroupVoiceManager(const std::string& name, std::int32_t maxVoices,
                      DeclarativeUI::IParameterControllerGenerator* generator, std::uint32_t paramId);
    ~GroupVoiceManager() override;

    // `presets` (not owned, may be null) copies the edited group's settings onto a new group.
    static std::unique_ptr<GroupVoiceManager> Create(XmlNode* node, const std::string& name,
                                                     WrapperLib::IPresetManager* presets, BuilderContext& context);

    void AddVoice(Combobox* group, Button* edit);
    std::int32_t GetVoiceGroupIdx(std::int32_t voice);
    std::set<std::int32_t> GetUsedGroups();
    void GroupChanged();
    void EditGroupOfFirstVoice();

    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;
    void onGuiLoaded() override { EditGroupOfFirstVoice(); }
    void UpdateViewFromModel(std::int32_t paramId) override;

    std::int32_t GetEditedGroup() const { return mEditedGroup; }
    std::string mGroupPrefix = "G";
    // Runs the assignment menu and answers the chosen id (0: dismissed); tests replace it.
    std::function<int(juce::PopupMenu&, Combobox&)> mMenuRunner;
    // Copies the settings of one group onto another (the preset's children); none: not copied.
    // Create makes it the preset manager's CopyChildToChild.
    std::function<void(std::int32_t from, std::int32_t to)> mCopyGroup;

private:
    std::string mListenerName;
    std::int32_t mMaxVoices;
    std::vector<Voice> mVoices;
    std::int32_t mEditedGroup = -1;
    DeclarativeUI::Signal<void(int)> mEditedGroupChanged;
};

} // namespace Kestova::JuceKestovaLib::Actions
