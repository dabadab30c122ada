#pragma once

// Actions over comboboxes.
// - ExclusiveComboboxValue ("exclusive_combobox"): a value that one of several stepped parameters
//   holds is shown disabled in the popups of the target comboboxes, so that no two of them pick it
//   (values listed as non-exclusive may be shared).
// - GroupVoiceManager ("groupvoicemanager"): voices shown as rows of a group combobox and an edit
//   button; tracks the edited group, lights the edit buttons of its voices, moves a voice to
//   another group (or a new one) through a menu on its combobox.
// Message thread only.

#include "jucekestovalib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucekestovalib/src/DeclarativeUI/Signals.h"
#include "jucekestovalib/src/actions/ActionSupport.h"

#include <functional>
#include <map>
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

namespace Kestova::JuceKestovaLib::Actions {

class ExclusiveComboboxValue : public ActionBinding, public DeclarativeUI::ISmartComponentListener
{
public:
    // Throws CException when the parameters do not all have as many values as the first.
    ExclusiveComboboxValue(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                           const std::vector<std::uint32_t>& ids);
    ~ExclusiveComboboxValue() override;

    static std::unique_ptr<ExclusiveComboboxValue> Create(XmlNode* node, const std::string& name,
                                                          BuilderContext& context);

    void AddTarget(Combobox* combobox);
    void SetNonExclusive(std::set<std::uint32_t> values) { mNonExclusive = std::move(values); }

    void onSmartComponentClicked(DeclarativeUI::SmartComponent*, const juce::MouseEvent&) override {}
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;
    void UpdateViewFromModel(std::int32_t paramId) override;

private:
    std::map<std::uint32_t, std::int32_t> mHeld;
    std::vector<Combobox*> mTargets;
    std::set<std::uint32_t> mNonExclusive;
};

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

    static std::unique_ptr<GroupVoiceManager> Create(XmlNode* node, const std::string& name, BuilderContext& context);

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
    std::function<void(std::int32_t from, std::int32_t to)> mCopyGroup;

private:
    std::string mListenerName;
    std::int32_t mMaxVoices;
    std::vector<Voice> mVoices;
    std::int32_t mEditedGroup = -1;
    DeclarativeUI::Signal<void(int)> mEditedGroupChanged;
};

} // namespace Kestova::JuceKestovaLib::Actions
