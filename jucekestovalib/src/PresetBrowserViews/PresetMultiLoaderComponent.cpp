// The multi preset loader widget, its voices' components and its preset side over the manager.

#include "jucekestovalib/src/PresetBrowserViews/PresetMultiLoaderComponent.h"

#include "basictools/Exception.h"
#include "basictools/log/Log.h"
#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucekestovalib/src/PresetBrowserViews/PresetLoaderComponent.h"
#include "jucekestovalib/src/dialogs/MessagePopup.h"
#include "jucekestovalib/src/widgets/Button.h"
#include "jucekestovalib/src/Preset/IPresetParamWrapper.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

namespace {

// Ties the numbered loaders and buttons found among the widget's children to a PresetMultiLoader,
// which holds the group logic. UpdateAfterChildrenLoading must run first: it wraps each voice in a
// LoaderVoice, then creates the host and the logic. InitAfterAllGUILoaded follows, finds the
// popups and makes the first refresh. From then on clicks, slots and manager notifications are
// forwarded to mMulti, which reaches the components through the voice wrappers and the presets
// through the host. Forwarding is skipped while mMulti is null. Voices count from 0 in the code
// but from 1 in component names.
PresetMultiLoaderComponent::MenuRunner& MultiLoaderMenuRunner()
{
    static PresetMultiLoaderComponent::MenuRunner runner;
    return runner;
}

void Notice(const std::string& text)
{
    CLog::LogMessage("gui", LOG_NOTICE, "PresetMultiLoaderComponent : " + text);
}

// Aliases are replaced only in a value that was found on the element or its style; the fallback is
// returned as given.
std::string TextAttribute(const char* name, XmlNode* element, const XmlNode* style, const BuilderContext& context,
                          std::string fallback)
{
    if (const XmlAttribute* a = FindAttribute(name, element, style))
        return ReplaceAliases(std::string(a->value(), a->value_size()), context.mStringConstants);
    return fallback;
}

} // namespace

PresetMultiLoaderAttributes ReadPresetMultiLoaderAttributes(XmlNode* element, const std::string& name,
                                                            BuilderContext& context)
{
    const XmlNode* style =
        GetStyleNode(FindAttribute("predefined-style", element, nullptr), context.mStyles, context.mStringConstants);
    PresetMultiLoaderAttributes attributes;
    // The child count is the one attribute without a fallback here. It later decides how many
    // numbered loaders must exist.
    attributes.mNbChild = GetRequiredIntAttribute("nb-child", element, style, context.mConstants, name);
    attributes.mSingleType = TextAttribute("single-type", element, style, context, "single");
    attributes.mResetPresetName = TextAttribute("reset-preset-name", element, style, context, "");
    return attributes;
}

// ---- The preset side ------------------------------------------------------------------------------

PresetManagerPartsHost::PresetManagerPartsHost(WrapperLib::IPresetManager& manager, std::int32_t slot)
    : mManager(manager), mSlot(slot)
{
}

// Slots count from 1, so slot 2 of four parts gives parts[1]. Slot 0, a negative slot or one past
// the end stands for the whole edited preset and gives its identity.
PresetDataId PresetManagerPartsHost::GetViewIdentity() const
{
    const std::vector<PresetDataId>& parts = mManager.GetEditedParts();
    if (mSlot >= 1 && static_cast<std::size_t>(mSlot) <= parts.size())
        return parts[static_cast<std::size_t>(mSlot - 1)];
    return mManager.GetEditedPresetId();
}

// Follows the slot rule of GetViewIdentity. Outside the range the parts of the edited preset are
// themselves the children. The result is a copy, so changing it does not reach the manager.
std::vector<PresetDataId> PresetManagerPartsHost::GetViewChildren() const
{
    const auto& children = mManager.GetEditedPartChildren();
    if (mSlot >= 1 && static_cast<std::size_t>(mSlot) <= children.size())
        return children[static_cast<std::size_t>(mSlot - 1)];
    return mManager.GetEditedParts();
}

// Unlike GetViewChildren, this hands out a mutable reference obtained from the manager, and it
// does not depend on mSlot.
std::vector<PresetDataId>& PresetManagerPartsHost::GetEditedChildren() { return mManager.GetEditedChildren(); }

bool PresetManagerPartsHost::LoadPresetOnPart(const PresetDataId& identity, std::int32_t child, std::int32_t voice)
{
    return mManager.LoadPresetOnPart(identity, child, voice);
}

bool PresetManagerPartsHost::CopyPart(std::int32_t from, std::int32_t to) { return mManager.CopyPart(from, to); }

void PresetManagerPartsHost::SetChildName(const std::string& name, std::int32_t child)
{
    mManager.SetChildName(name, mSlot, child);
}

void PresetManagerPartsHost::MarkModified()
{
    // The modified flag is set even when nobody listens; only the notification below is optional.
    mManager.SetModified(true);
    if (!mManager.HasListeners())
        return;
    // The message carries nothing but its kind, so the identity and the part have to be stored in
    // the manager before it is posted.
    mManager.SetCurrentPresetIdentity(mManager.GetEditedPresetId());
    mManager.SetCurrentPart(mManager.GetEditedSlot());
    mManager.PostMessageToListeners(WrapperLib::IPresetManager::kMessageCurrentPresetIdChanged);
}

std::string PresetManagerPartsHost::GetModifiedMark() const { return mManager.GetModifiedMark(); }

IUndoSystem* PresetManagerPartsHost::GetUndoSystem() const { return mManager.GetUndoSystem(); }

// Resets in one of two ways: a given preset name loads that factory preset onto the voice, while
// an empty name applies default values parameter by parameter. A negative voice is ignored.
void PresetManagerPartsHost::ResetVoice(std::int32_t voice, const std::string& presetName)
{
    if (voice < 0)
        return;
    if (!presetName.empty()) {
        const std::vector<PresetDataId> children = GetViewChildren();
        PresetDataId preset;
        preset.mName = presetName;
        preset.mPackName = "Factory";
        preset.mIsFactory = true;
        // The voice keeps its instrument: with four children, voice 2 takes the id of children[2].
        // A voice past the end of the list takes the instrument of the view's identity instead.
        preset.mInstrumentId = static_cast<std::size_t>(voice) < children.size()
                                   ? children[static_cast<std::size_t>(voice)].mInstrumentId
                                   : GetViewIdentity().mInstrumentId;
        mManager.LoadPresetOnPart(preset, 0, voice);
        return;
    }
    // Every value of the voice's part from an empty preset: each takes its default.
    WrapperLib::IPresetParamWrapper* wrapper = mManager.GetPresetParamWrapper();
    // The wrapper is tested before the loading flag is raised, so this throw leaves the flag as it
    // was.
    if (wrapper == nullptr)
        KESTOVA_THROW("You need to define a mPresetParamWrapper to use this function ");
    const std::int32_t slot = mManager.GetEditedSlot();
    // The slot is flagged as loading while the values are applied, so the flag has to be lowered
    // again once the loop is done.
    mManager.SetPresetLoading(slot, true);
    wrapper->SelectParamsForPart();
    const PresetData empty;
    for (const std::uint32_t id : wrapper->GetPartParamIds(voice, slot))
        wrapper->ApplyParamValue(empty, id);
    mManager.SetPresetLoading(slot, false);
}

// ---- One voice's components -------------------------------------------------------------------------

class PresetMultiLoaderComponent::LoaderVoice : public IMultiLoaderVoice
{
public:
    // Keeps plain pointers and owns none of the components. The loader is used without a test
    // because setup throws when it is missing; the buttons and the group component may be null, at
    // setup or later when one is deleted.
    explicit LoaderVoice(const VoiceParts& parts) : mParts(parts) {}

    std::string GetLoaderName() const override { return mParts.loader->getName().toStdString(); }
    PresetDataId GetSelectedIdentity() const override { return mParts.loader->GetMenu().mSelectedIdentity; }
    // Changes the identity in the menu but neither the shown text nor any listener; SetPreset is
    // the way to do those too.
    void SetSelectedIdentity(const PresetDataId& identity) override
    {
        mParts.loader->GetMenu().mSelectedIdentity = identity;
        mParts.loader->repaint();
    }
    std::int32_t GetSelectedPart() const override { return mParts.loader->GetMenu().mSelectedPart; }
    void SetSelectedPart(std::int32_t part) override { mParts.loader->GetMenu().mSelectedPart = part; }
    void SetPreset(const PresetDataId& identity, bool notify) override { mParts.loader->SetPreset(identity, notify); }
    bool DisplaysNames() const override { return mParts.loader->GetDisplayPresetName(); }
    std::string GetText() const override { return mParts.loader->GetText(); }
    void SetText(const std::string& text) override
    {
        mParts.loader->SetText(text);
        mParts.loader->repaint();
    }
    void UpdateDisplayedName() override { mParts.loader->UpdateDisplayedName(); }
    bool IsLoaderEnabled() const override { return mParts.loader->isEnabled(); }
    void SetLoaderEnabled(bool enabled) override { mParts.loader->setEnabled(enabled); }
    std::vector<MultiLoaderEntry> GetEntries() override
    {
        PresetPopupMenu& menu = mParts.loader->GetMenu();
        // Filled without being shown the first time (and again after the manager changed).
        if (menu.GetEntries().empty())
            menu.ShowPopupMenu(PresetPopupMenu::kByPack, false);
        // Entries are copied into the logic's own type in menu order, so the result stays usable
        // when the menu is filled again.
        std::vector<MultiLoaderEntry> entries;
        entries.reserve(menu.GetEntries().size());
        for (const PresetMenuEntry& entry : menu.GetEntries())
            entries.push_back({entry.mIdentity, entry.mPart});
        return entries;
    }
    bool IsSingleMode() const override { return mParts.loader->GetMenu().GetMode() == PresetPopupMenu::kSingle; }
    std::int32_t GetInstrumentFilter() const override { return mParts.loader->GetMenu().GetInstrumentFilter(); }

    bool HasSingleButton() const override { return mParts.single != nullptr; }
    // A voice without a single button counts as on. HasSingleButton tells that case from a button
    // that is really switched on.
    bool IsSingleOn() const override { return mParts.single == nullptr || mParts.single->GetToggleState(); }
    bool HasGroupComponent() const override { return mParts.group != nullptr; }
    void SetGroupText(const std::string& text) override
    {
        if (mParts.group == nullptr)
            return;
        mParts.group->SetText(text);
        mParts.group->repaint();
    }
    void ShowControls(bool shown) override
    {
        // The casts give the list one common pointer type. The single button and the loader are
        // not in it, so they keep their visibility.
        for (SmartComponent* control : {static_cast<SmartComponent*>(mParts.next), static_cast<SmartComponent*>(mParts.previous),
                                        static_cast<SmartComponent*>(mParts.save), static_cast<SmartComponent*>(mParts.reset),
                                        mParts.group})
            if (control != nullptr)
                control->ShowIfPositive(shown ? 1 : 0);
    }

    VoiceParts mParts;
};

// ---- The widget ---------------------------------------------------------------------------------------

void PresetMultiLoaderComponent::SetMenuRunner(MenuRunner runner) { MultiLoaderMenuRunner() = std::move(runner); }

std::unique_ptr<SmartComponent> PresetMultiLoaderComponent::Create(XmlNode* element, const std::string& name,
                                                                   BuilderContext& context,
                                                                   WrapperLib::IPresetManager* manager)
{
    // The attributes are read before the manager is tested, so the XML is evaluated the same way
    // with and without a manager.
    PresetMultiLoaderAttributes attributes = ReadPresetMultiLoaderAttributes(element, name, context);
    // A builder without a preset manager (the screen viewer) shows the widget's frame.
    if (manager == nullptr)
        return std::make_unique<SmartComponent>(name);
    return std::make_unique<PresetMultiLoaderComponent>(name, *manager, std::move(attributes), context.mSlotIndex);
}

PresetMultiLoaderComponent::PresetMultiLoaderComponent(const std::string& name, WrapperLib::IPresetManager& manager,
                                                       PresetMultiLoaderAttributes attributes, std::int32_t slot)
    : SmartComponent(name), ISmartComponentListener(name + "_Listener"), mManager(manager),
      mAttributes(std::move(attributes)), mSlot(slot)
{
    // Notifications may arrive from here on, before the children exist; OnCurrentPresetChanged and
    // OnVoiceModified drop them while mMulti is null.
    mManager.AddListener(this);
    RegisterSignal("Children_State_Changed", &mChildrenStateChanged);
    RegisterSignal("CurrentGroupChanged_PresetName", &mGroupPresetName);
    RegisterSignal("CurrentGroupChanged_Id", &mGroupId);
    RegisterSignal("SingleWasReset", &mSingleWasReset);
    // The argument is the name of the loader that changed, as sent by its "ComponentChanged"
    // signal, and not a preset name.
    RegisterSlot<void(const std::string&)>("presetchanged", [this](const std::string& loader) {
        if (mMulti != nullptr)
            mMulti->LoadOntoGroup(loader);
    });
    // Reports the given voice as the current part, where MarkModified reports the edited slot. The
    // voice itself is updated after the listener test, so that happens without listeners as well.
    RegisterSlot<void(int)>("presetmodified", [this](int voice) {
        mManager.SetModified(true);
        if (mManager.HasListeners()) {
            mManager.SetCurrentPresetIdentity(mManager.GetEditedPresetId());
            mManager.SetCurrentPart(voice);
            mManager.PostMessageToListeners(WrapperLib::IPresetManager::kMessageCurrentPresetIdChanged);
        }
        OnVoiceModified(voice);
    });
    // The text argument is unused. EditGroup gets -1 here, 1 from the next slot and 0 from a click
    // on a single button.
    RegisterSlot<void(const std::string&)>("EditPreviousGroup", [this](const std::string&) {
        if (mMulti != nullptr)
            mMulti->EditGroup(-1);
    });
    RegisterSlot<void(const std::string&)>("EditNextGroup", [this](const std::string&) {
        if (mMulti != nullptr)
            mMulti->EditGroup(1);
    });
    RegisterSlot<void(const std::string&, int)>("SetSingleName", [this](const std::string& text, int voice) {
        if (mMulti != nullptr)
            mMulti->SetSingleName(text, voice);
    });
}

PresetMultiLoaderComponent::~PresetMultiLoaderComponent()
{
    // The slot lambdas capture this, so their connections are expired before anything else is
    // taken apart.
    ExpireSlotConnections();
    // Controls deleted earlier were set to null by onSmartComponentDeleted, so RemoveListener is
    // called only on those still present.
    for (const auto& voice : mVoices)
        for (SmartComponent* control :
             {static_cast<SmartComponent*>(voice->mParts.single), static_cast<SmartComponent*>(voice->mParts.previous),
              static_cast<SmartComponent*>(voice->mParts.next), static_cast<SmartComponent*>(voice->mParts.save),
              static_cast<SmartComponent*>(voice->mParts.reset), voice->mParts.group})
            if (control != nullptr)
                control->RemoveListener(this);
    mManager.RemoveListener(this);
    mChildrenStateChanged.disconnect_all_slots();
    mGroupPresetName.disconnect_all_slots();
    mGroupId.disconnect_all_slots();
    mSingleWasReset.disconnect_all_slots();
}

const PresetMultiLoaderComponent::VoiceParts& PresetMultiLoaderComponent::GetVoiceParts(std::size_t voice) const
{
    // The at() call throws std::out_of_range for an index that is not a voice, which includes
    // every index before the children are loaded.
    return mVoices.at(voice)->mParts;
}

void PresetMultiLoaderComponent::UpdateAfterChildrenLoading()
{
    // A second call changes nothing, which keeps the voice objects that mMulti points to alive.
    if (!mVoices.empty())
        return;
    // Voices are collected in a local list. If a loader is missing and the method throws, mVoices
    // stays empty and mMulti stays null.
    std::vector<std::unique_ptr<LoaderVoice>> voices;
    // With a child count of 2 the loaders sought are "PresetMultiLoader_Preset_Single1" and
    // "PresetMultiLoader_Preset_Single2", which become voices 0 and 1. A count of zero or less
    // gives no voices.
    for (std::int32_t i = 1; i <= mAttributes.mNbChild; ++i) {
        const std::string n = std::to_string(i);
        VoiceParts parts;
        // A component found under a button's name that is no button counts as absent.
        const auto button = [&](const std::string& name) { return dynamic_cast<Button*>(GetChild(name + n, true)); };
        parts.single = button("PresetMultiLoader_Button_Single");
        parts.previous = button("PresetMultiLoader_Button_previous");
        parts.next = button("PresetMultiLoader_Button_next");
        parts.save = button("PresetMultiLoader_Button_save");
        parts.reset = button("PresetMultiLoader_Button_reset");
        // Any SmartComponent will do as the group display, and like the buttons it may be absent;
        // only the loader is mandatory.
        parts.group = GetChild("PresetMultiLoader_SC_Group" + n, true);
        parts.loader = dynamic_cast<PresetLoaderComponent*>(GetChild("PresetMultiLoader_Preset_Single" + n, true));
        if (parts.loader == nullptr)
            KESTOVA_THROW("The PresetLoaderComponent has not been defined - PresetMultiLoader_Preset_Single" + n);
        parts.loader->GetMenu().mShowFilterSubmenu = false;
        // This connection is how a choice in a loader's menu reaches LoadOntoGroup. A loader that
        // could not report its choices would be useless here, so a failed connection stops the
        // setup.
        if (!SignalConnector(parts.loader, this).Connect("ComponentChanged", "presetchanged"))
            KESTOVA_THROW(std::string("Cannot connect signal ") + "ComponentChanged" +
                          " from PresetLoaderComponent to slot " + "presetchanged" + " from PresetMultiLoaderComponent");
        voices.push_back(std::make_unique<LoaderVoice>(parts));
    }
    mVoices = std::move(voices);
    // Listening starts once every voice has been found. The loader is left out, as its presses
    // arrive through the signal connected above.
    for (const auto& voice : mVoices)
        for (SmartComponent* control :
             {static_cast<SmartComponent*>(voice->mParts.single), static_cast<SmartComponent*>(voice->mParts.previous),
              static_cast<SmartComponent*>(voice->mParts.next), static_cast<SmartComponent*>(voice->mParts.save),
              static_cast<SmartComponent*>(voice->mParts.reset), voice->mParts.group})
            if (control != nullptr)
                control->AddListener(this);

    // The logic gets plain pointers to the voice wrappers. They stay valid because each wrapper is
    // a separate heap object that mVoices owns.
    std::vector<IMultiLoaderVoice*> pointers;
    for (const auto& voice : mVoices)
        pointers.push_back(voice.get());
    // The manager may supply a host of its own; the general one over the manager is used when it
    // returns null. The host must exist before mMulti, which is given a reference to it.
    mHost = mManager.CreateMultiLoaderHost(mSlot, static_cast<std::int32_t>(mVoices.size()));
    if (mHost == nullptr)
        mHost = std::make_unique<PresetManagerPartsHost>(mManager, mSlot);
    PresetMultiLoader::Signals signals;
    signals.childrenStateChanged = [this](std::int32_t voice, std::int32_t state) { mChildrenStateChanged(voice, state); };
    signals.currentGroupPresetName = [this](const std::string& text) { mGroupPresetName(text); };
    signals.currentGroupId = [this](const std::string& text) { mGroupId(text); };
    signals.singleWasReset = [this](std::int32_t voice) { mSingleWasReset(voice); };
    mMulti = std::make_unique<PresetMultiLoader>(*mHost, std::move(pointers), std::move(signals));
}

void PresetMultiLoaderComponent::InitAfterAllGUILoaded()
{
    SmartComponent* root = GetTreeRoot();
    // The popups are searched for from the root of the tree because they need not lie inside this
    // widget, which is why this step waits until the whole GUI is loaded.
    mSavePopup = dynamic_cast<PresetSavePopup*>(root->GetChild("PresetSavePopup", true));
    if (mSavePopup == nullptr)
        throw std::runtime_error("Mandatory component preset save popup not found in PresetMultiLoaderComponent");
    // The message popup serves only to confirm a reset, so it is required as soon as one voice has
    // a reset button and is not looked for otherwise.
    const bool resets = std::any_of(mVoices.begin(), mVoices.end(),
                                    [](const auto& voice) { return voice->mParts.reset != nullptr; });
    if (resets) {
        mMessagePopup = dynamic_cast<MessagePopup*>(root->GetChild("MessagePopup", true));
        if (mMessagePopup == nullptr)
            throw std::runtime_error(std::string("PresetMultiLoaderComponent: Mandatory component ") + "MessagePopup" +
                                     " not found. (Required if you have Reset buttons)");
    }
    OnCurrentPresetChanged();
}

void PresetMultiLoaderComponent::OnPresetManagerChanged()
{
    Notice("the preset manager has changed ");
    OnCurrentPresetChanged();
}

void PresetMultiLoaderComponent::OnCurrentPresetChanged()
{
    if (mMulti != nullptr)
        mMulti->OnCurrentPresetChanged();
}

void PresetMultiLoaderComponent::OnCurrentPresetIdChanged(const PresetDataId&, std::int32_t part,
                                                          std::int32_t variation)
{
    // The part must be this widget's slot, and the variation is then the voice index, with -1 for
    // none. In slot 2, part 2 with variation 0 updates voice 0, while part 1 is ignored.
    if (part == mSlot && variation != -1)
        OnVoiceModified(variation);
}

void PresetMultiLoaderComponent::OnVoiceModified(std::int32_t voice)
{
    if (mMulti != nullptr)
        mMulti->OnVoiceModified(voice);
}

void PresetMultiLoaderComponent::onSmartComponentDeleted(SmartComponent* component)
{
    // A voice's control that goes before the widget is forgotten (the loader is never one).
    for (const auto& voice : mVoices) {
        // Taken by reference so that the nulls land in the stored parts, which the click handler,
        // the voice wrapper and the destructor read.
        VoiceParts& parts = voice->mParts;
        for (Button** button : {&parts.single, &parts.previous, &parts.next, &parts.save, &parts.reset})
            if (static_cast<SmartComponent*>(*button) == component)
                *button = nullptr;
        if (parts.group == component)
            parts.group = nullptr;
    }
}

void PresetMultiLoaderComponent::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    // A null component would compare equal to the null pointer of an absent button, so it is
    // turned away before the search.
    if (mMulti == nullptr || component == nullptr)
        return;
    for (std::size_t v = 0; v < mVoices.size(); ++v) {
        const VoiceParts& parts = mVoices[v]->mParts;
        const auto i = static_cast<std::int32_t>(v);
        if (component == parts.single)
            return mMulti->EditGroup(0);
        if (component == parts.group)
            return OpenGroupMenu(i);
        if (component == parts.previous)
            return mMulti->StepVoice(i, -1);
        if (component == parts.next)
            return mMulti->StepVoice(i, 1);
        if (component == parts.save) {
            // The popup's answer in PopupSaveOk names only the target, so the voice has to be
            // remembered here. The popup is given the number counted from 1: voice 0 is passed as
            // 1.
            mSaveVoice = i;
            if (mSavePopup != nullptr) {
                mSavePopup->ShowSaveAs(mMulti->GetVoiceIdentity(i), this, i + 1);
                mSavePopup->Show("");
            }
            return;
        }
        if (component == parts.reset)
            return AskReset(i);
    }
}

juce::PopupMenu PresetMultiLoaderComponent::BuildGroupMenu(std::int32_t& freeIndex) const
{
    juce::PopupMenu menu;
    menu.addSectionHeader("Assign To");
    // Set before the early return, so a caller without group logic gets -1, meaning no free group.
    freeIndex = -1;
    if (mMulti == nullptr)
        return menu;
    // The logic returns the item ids and texts and also fills freeIndex, which the "Create New
    // group" entry below depends on.
    for (const auto& [id, text] : mMulti->GetGroupMenuItems(freeIndex))
        menu.addItem(id, juce::String::fromUTF8(text.c_str()));
    menu.addSeparator();
    // Listed even when every index is taken; it then stands for a group index past the last,
    // which moves nothing.
    const int createId = freeIndex >= 0 ? freeIndex + 1 : static_cast<int>(mVoices.size()) + 1;
    menu.addItem(createId, "Create New group", freeIndex >= 0);
    return menu;
}

void PresetMultiLoaderComponent::OpenGroupMenu(std::int32_t voice)
{
    std::int32_t freeIndex = -1;
    juce::PopupMenu menu = BuildGroupMenu(freeIndex);
    // The widget can be deleted while the menu runs its own message loop, so its members are used
    // afterwards only if this pointer is still set.
    juce::Component::SafePointer<PresetMultiLoaderComponent> self(this);
    int chosen = 0;
    // A runner installed through SetMenuRunner takes the place of the real menu. Without one, and
    // where modal loops are not permitted, chosen stays 0.
    if (MultiLoaderMenuRunner()) {
        chosen = MultiLoaderMenuRunner()(menu, *this);
    } else {
#if JUCE_MODAL_LOOPS_PERMITTED
        SmartComponent* target = mVoices[static_cast<std::size_t>(voice)]->mParts.group;
        chosen = menu.showMenu(juce::PopupMenu::Options().withTargetComponent(target));
#endif
    }
    // Turns the item id back into a group index: item 3 assigns the voice to group 2. A dismissed
    // menu passes -1 on.
    if (self != nullptr && mMulti != nullptr)
        mMulti->AssignVoiceToGroup(voice, chosen - 1);
}

void PresetMultiLoaderComponent::AskReset(std::int32_t voice)
{
    if (mMessagePopup == nullptr)
        throw std::runtime_error(
            "PresetMultiLoaderComponent: MessagePopup not found. (Required if you have Reset buttons)");
    // The popup is found at the root of the tree and may hold another user's texts and buttons, so
    // it is cleared before being filled.
    mMessagePopup->Reset();
    mMessagePopup->SetTitle("Reset");
    mMessagePopup->SetMessage("Are you sure you want to reset this " + mAttributes.mSingleType + " ?");
    juce::Component::SafePointer<PresetMultiLoaderComponent> self(this);
    // The callback runs after this method has returned, so it captures the voice by value and the
    // widget through a SafePointer. If the widget has gone by then, it just returns true.
    mMessagePopup->SetButton(0, "Reset", [self, voice] { return self == nullptr || self->ResetVoice(voice); }, true);
    mMessagePopup->SetButton(1, "Cancel", [] { return true; }, true);
    mMessagePopup->Show("");
}

bool PresetMultiLoaderComponent::ResetVoice(std::int32_t voice)
{
    // Without group logic there is nothing to reset, and the result is true; otherwise the logic's
    // own result is passed back to the popup button.
    return mMulti == nullptr || mMulti->ResetVoice(voice, mAttributes.mResetPresetName);
}

void PresetMultiLoaderComponent::PopupSaveOk(const PresetDataId& target)
{
    // The remembered voice is checked against the current list, because it indexes mVoices below.
    // A value that fits no voice ends the call without saving or refreshing.
    if (mMulti == nullptr || mSaveVoice < 0 || static_cast<std::size_t>(mSaveVoice) >= mVoices.size())
        return;
    const std::int32_t a = mSaveVoice;
    const PresetDataId voiceIdentity = mMulti->GetVoiceIdentity(a);
    const std::int32_t slot = mManager.GetEditedSlot();
    WrapperLib::IPresetParamWrapper* wrapper = mManager.GetPresetParamWrapper();
    if (wrapper == nullptr)
        KESTOVA_THROW("You need to define a mPresetParamWrapper to use this function ");
    // The voice's values as a single preset of its own: moved from its part to part 0.
    PresetData preset;
    wrapper->CollectPartData(preset, a, slot);
    preset.mId = voiceIdentity;
    // The values were collected under the voice's own index, while a single preset keeps them
    // under child 0. For voice 2, the values of child 2 become those of child 0.
    preset.ConvertPresetChildXToChildY(a, 0);
    preset.mId.mMode = 0;
    // The lists of parts and children describe a multi, so they are emptied for a preset that
    // holds one voice.
    preset.mParts.clear();
    preset.mPartChildren.clear();
    // The target replaces the whole identity, so the voice's own one is in place only during the
    // conversion.
    preset.mId = target;
    // A target lacking its name or its pack name is not saved, but the refresh at the end still
    // takes place.
    if (!target.mName.empty() && !target.mPackName.empty()) {
        wrapper->StampVersions(preset);
        if (mManager.SavePresetFileAndUpdatePresetList(preset, 0, false, true)) {
            PresetLoaderComponent* loader = mVoices[static_cast<std::size_t>(a)]->mParts.loader;
            // Set without notifying, because the next call loads the preset onto the group
            // directly. A notification would reach the same LoadOntoGroup through "presetchanged"
            // and load it twice.
            loader->SetPreset(preset.mId, false);
            mMulti->LoadOntoGroup(loader->getName().toStdString());
        } else {
            CLog::LogMessage("gui", LOG_ERROR, "PresetMultiLoaderComponent : the voice could not be saved as ",
                             target.ToString());
        }
    }
    // Runs after a successful save, a failed one and a skipped one alike, so the display is
    // brought back in line with the manager in each case.
    OnCurrentPresetChanged();
}

} // namespace Kestova::JuceKestovaLib
