/*
 * Maintains one edited group and keeps the edit buttons and the signal's receivers in step with
 * it. The bound parameter, a click on an edit button, a choice in the assignment menu and the
 * first voice's group can each set mEditedGroup, and all of them go on to GroupChanged. Which
 * voice is in which group is not stored here but read from the comboboxes whenever it is needed.
 * Groups count from 0 in the code and from 1 in the menu. The widgets are not owned, and the
 * deletion of any one of them empties the voice list.
 */
#include "jucekestovalib/src/actions/GroupVoiceManager.h"

#include "basictools/Exception.h"
#include "basictools/log/Log.h"
#include "jucekestovalib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucekestovalib/src/Preset/IPresetManager.h"
#include "jucekestovalib/src/widgets/Button.h"
#include "jucekestovalib/src/widgets/Combobox.h"

namespace Kestova::JuceKestovaLib::Actions {

using namespace DeclarativeUI;

GroupVoiceManager::GroupVoiceManager(const std::string& name, std::int32_t maxVoices,
                                     IParameterControllerGenerator* generator, std::uint32_t paramId)
    : ISmartComponentListener(name + "_Listener")
    , ActionBinding(generator, {paramId})
    , mListenerName(name + "_Listener")
    , mMaxVoices(maxVoices)
{
    mMenuRunner = [](juce::PopupMenu& menu, Combobox& at) {
        return menu.showMenu(juce::PopupMenu::Options().withTargetComponent(&at));
    };
    RegisterSignal<void(int)>("CurrentEditedGroupChanged", &mEditedGroupChanged);
    RegisterSlot<void()>("EditGroup1", [this] { EditGroupOfFirstVoice(); });
}

GroupVoiceManager::~GroupVoiceManager()
{
    for (const Voice& voice : mVoices) {
        if (voice.mEdit != nullptr)
            voice.mEdit->RemoveListener(this);
        if (voice.mGroup != nullptr)
            voice.mGroup->RemoveListener(this);
    }
}

void GroupVoiceManager::AddVoice(Combobox* group, Button* edit)
{
    edit->AddListener(this);
    group->AddListener(this);
    // The size is read before the push, so a voice's index equals its position in the list.
    mVoices.push_back(Voice{static_cast<std::int32_t>(mVoices.size()), edit, group});
    // Checked after the voice is registered and stored, so when this throws the destructor still
    // finds the voice and removes the listeners.
    if (static_cast<std::int32_t>(mVoices.size()) > mMaxVoices)
        KESTOVA_THROW("Too many children [" + std::to_string(mVoices.size()) + "] for component " + mListenerName +
                      "[Max=" + std::to_string(mMaxVoices) + "]");
}

// Answers a usable group in every case: a bad voice index or a combobox value outside 0 to
// mMaxVoices - 1 is logged and read as group 0.
std::int32_t GroupVoiceManager::GetVoiceGroupIdx(std::int32_t voice)
{
    if (voice < 0 || voice >= mMaxVoices || static_cast<std::size_t>(voice) >= mVoices.size()) {
        CLog::LogMessage("parameters", LOG_ERROR, "GroupVoiceManager : Invalid Voice Idx : " + std::to_string(voice));
        return 0;
    }
    Combobox* combobox = mVoices[static_cast<std::size_t>(voice)].mGroup;
    const std::int32_t g = combobox->GetParamIdxDisplayed();
    if (g >= 0 && g < mMaxVoices)
        return g;
    CLog::LogMessage("parameters", LOG_ERROR,
                     "GroupVoiceManager : Invalid Value for GroupID recorded for combobox " +
                         combobox->getName().toStdString() + " : " + std::to_string(g));
    return 0;
}

// Several voices in one group give one entry, and the set is sorted, which gives the menu its
// order: voices in 2, 0 and 2 give 0 and 2.
std::set<std::int32_t> GroupVoiceManager::GetUsedGroups()
{
    std::set<std::int32_t> used;
    for (const Voice& voice : mVoices)
        used.insert(GetVoiceGroupIdx(voice.mIndex));
    return used;
}

void GroupVoiceManager::GroupChanged()
{
    CLog::LogMessage("gui", LOG_NOTICE, "GroupVoiceManager : GroupChanged ");
    for (const Voice& voice : mVoices)
        if (voice.mEdit != nullptr)
            voice.mEdit->SetToggleState(GetVoiceGroupIdx(voice.mIndex) == mEditedGroup);
    // Sent on every call, even when the group is the same as before.
    mEditedGroupChanged(mEditedGroup);
}

void GroupVoiceManager::UpdateViewFromModel(std::int32_t)
{
    const std::int32_t g = EntryController(0)->GetDiscreteValue();
    // Repeated notifications of the same group stop here. The initial -1 differs from every valid
    // item, so the first one passes.
    if (g != mEditedGroup) {
        mEditedGroup = g;
        GroupChanged();
    }
}

void GroupVoiceManager::EditGroupOfFirstVoice()
{
    // Without voices the edited group is kept, but the signal still goes out.
    if (!mVoices.empty())
        mEditedGroup = GetVoiceGroupIdx(0);
    GroupChanged();
}

void GroupVoiceManager::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    for (const Voice& voice : mVoices) {
        if (component == voice.mEdit) {
            mEditedGroup = GetVoiceGroupIdx(voice.mIndex);
            GroupChanged();
            return;
        }
        if (component != voice.mGroup)
            continue;
        const std::set<std::int32_t> used = GetUsedGroups();
        juce::PopupMenu menu;
        menu.addSectionHeader("Assign To");
        for (const std::int32_t g : used)
            menu.addItem(g + 1, mGroupPrefix + std::to_string(g + 1));
        // A new group is offered only while one is free. All used groups lie below mMaxVoices, so
        // a smaller set leaves a gap for the search further down.
        if (static_cast<std::int32_t>(used.size()) != mMaxVoices) {
            menu.addSeparator();
            menu.addItem(mMaxVoices + 1, "Create New group");
        }
        // The combobox may go while the menu runs (the editor closes): look it up again after.
        juce::Component::SafePointer<Combobox> safe(voice.mGroup);
        // Copied because voice refers into mVoices, which onSmartComponentDeleted may clear while
        // the menu is open.
        const std::int32_t index = voice.mIndex;
        // With mMaxVoices 4, G1 to G4 have ids 1 to 4 and become 0 to 3, the new-group entry has
        // id 5 and becomes 4, and a dismissed menu becomes -1.
        std::int32_t n = mMenuRunner(menu, *voice.mGroup) - 1;
        // The second test covers a different widget having been deleted: the combobox still exists
        // then, but the list is empty.
        if (safe == nullptr || static_cast<std::size_t>(index) >= mVoices.size())
            return;
        if (n == mMaxVoices) {
            n = 0;
            // Takes the lowest free number: used groups 0, 1 and 3 give 2.
            while (used.count(n) != 0)
                ++n;
            CLog::LogMessage("gui", LOG_NOTICE,
                             "Assign Voice " + std::to_string(index) + " to NEW group " + std::to_string(n));
            // The source is the group being edited, not the one the clicked voice was in, so this
            // must run before mEditedGroup is overwritten below.
            if (mCopyGroup)
                mCopyGroup(mEditedGroup, n);
        } else {
            CLog::LogMessage("gui", LOG_NOTICE, "Assign Voice " + std::to_string(index) + " to group " + std::to_string(n));
        }
        // A dismissed menu changes nothing. Otherwise editing follows the voice into its group.
        if (n >= 0) {
            safe->SetValueIndex(n);
            mEditedGroup = n;
            GroupChanged();
        }
        return;
    }
}

void GroupVoiceManager::onSmartComponentDeleted(SmartComponent* component)
{
    // The others stop telling this manager; the one going away is left alone.
    for (const Voice& voice : mVoices) {
        if (voice.mEdit != nullptr && voice.mEdit != component)
            voice.mEdit->RemoveListener(this);
        if (voice.mGroup != nullptr && voice.mGroup != component)
            voice.mGroup->RemoveListener(this);
    }
    // The whole list goes, not just one row, so later updates only send the signal and the
    // destructor has nothing left to unregister.
    mVoices.clear();
}

std::unique_ptr<GroupVoiceManager> GroupVoiceManager::Create(XmlNode* node, const std::string& name,
                                                             WrapperLib::IPresetManager* presets, BuilderContext& context)
{
    const std::optional<double> voices = GetOptionalNumberAttribute("nb-voices", node, nullptr, context.mConstants);
    if (!voices)
        ThrowRequiredAttribute("nb-voices", {});
    // Written as a negated range so that NaN is rejected too. A fraction is cut off by the cast
    // below: 4.7 allows 4 voices.
    if (!(*voices >= 0.0 && *voices <= 4096.0))
        KESTOVA_THROW("GroupVoiceManager " + name + ": nb-voices out of range 0 to 4096");
    const std::vector<std::uint32_t> ids = ParameterList(node, name, context);
    if (ids.empty())
        ThrowRequiredAttribute("param", {});
    // Only the first parameter is bound; further ids in the list are not used.
    auto manager = std::make_unique<GroupVoiceManager>(name, static_cast<std::int32_t>(*voices), context.mGenerator,
                                                       ids.front());
    // The lambda keeps the bare pointer, so the preset manager must outlive this object. Without
    // one, a new group starts with no settings copied.
    if (presets != nullptr)
        manager->mCopyGroup = [presets](std::int32_t from, std::int32_t to) { presets->CopyChildToChild(from, to); };
    if (const std::optional<std::string> prefix = ConstAttribute(node, "group-prefix", context))
        manager->mGroupPrefix = *prefix;
    for (XmlNode* child = node->first_node("children"); child != nullptr; child = child->next_sibling("children")) {
        const auto find = [&](const char* attribute) {
            const std::string title = RequiredConstAttribute(child, attribute, context);
            const auto found = context.mComponents.find(title);
            if (found == context.mComponents.end() || found->second == nullptr)
                KESTOVA_THROW("Child component " + title + " not found for GroupVoiceManager " + name);
            return std::make_pair(title, found->second);
        };
        const auto [groupName, groupComponent] = find("group_component");
        auto* combobox = dynamic_cast<Combobox*>(groupComponent);
        if (combobox == nullptr)
            KESTOVA_THROW("Child component " + groupName + " should be a combobox for GroupVoiceManager " + name);
        const auto [editName, editComponent] = find("edit_component");
        auto* button = dynamic_cast<Button*>(editComponent);
        if (button == nullptr)
            KESTOVA_THROW("Child component " + editName + " should be a button for GroupVoiceManager " + name);
        // The order of the children elements sets the voice indexes, and the first one is the
        // voice that EditGroupOfFirstVoice reads.
        manager->AddVoice(combobox, button);
    }
    return manager;
}

} // namespace Kestova::JuceKestovaLib::Actions
