#pragma once

// The GUI XML "presetmultiloader": the editor widget of a multi preset made of several voices
// (the parts of an instrument with parts). Each voice is a set of child components: a preset
// loader ("PresetMultiLoader_Preset_Single<i>", required) and optionally previous, next, save,
// reset and single buttons and a group component. The widget finds them after its children are
// built, hands them to a PresetMultiLoader (the grouping, loading onto a group, moves between
// groups, stepping, renames, resets) and answers their clicks; the preset side is the one the
// preset manager makes for the builder's slot, or else goes through the manager's part
// operations. Message thread only.

#include "jucekestovalib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"
#include "jucekestovalib/src/Preset/PresetMultiLoader.h"
#include "jucekestovalib/src/PresetBrowserViews/PresetSavePopup.h"
#include "jucekestovalib/src/Preset/IPresetManager.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib {

namespace DeclarativeUI {
struct BuilderContext;
}

class Button;
class MessagePopup;
class PresetLoaderComponent;

// What GUI XML tells the widget.
struct PresetMultiLoaderAttributes
{
    std::int32_t mNbChild = 0;             // "nb-child", required; 0 or less: no voices
    std::string mSingleType = "single";    // "single-type": one voice's word in the reset question
    std::string mResetPresetName;          // "reset-preset-name": factory preset a reset loads; empty: defaults
};

// "nb-child" missing throws the required-integer reader's CException naming the component.
PresetMultiLoaderAttributes ReadPresetMultiLoaderAttributes(XmlNode* element, const std::string& name,
                                                            DeclarativeUI::BuilderContext& context);

// The preset side of the widget over the preset manager for one view slot: the view's identity
// and children, and the manager's part operations.
class PresetManagerPartsHost : public IMultiLoaderHost
{
public:
    PresetManagerPartsHost(WrapperLib::IPresetManager& manager, std::int32_t slot);

    PresetDataId GetViewIdentity() const override;
    std::vector<PresetDataId> GetViewChildren() const override;
    std::vector<PresetDataId>& GetEditedChildren() override;
    bool LoadPresetOnPart(const PresetDataId& identity, std::int32_t child, std::int32_t voice) override;
    bool CopyPart(std::int32_t from, std::int32_t to) override;
    void SetChildName(const std::string& name, std::int32_t child) override;
    void MarkModified() override;
    std::string GetModifiedMark() const override;
    IUndoSystem* GetUndoSystem() const override;
    void ResetVoice(std::int32_t voice, const std::string& presetName) override;

private:
    WrapperLib::IPresetManager& mManager;
    std::int32_t mSlot;
};

class PresetMultiLoaderComponent : public DeclarativeUI::SmartComponent,
                                   public DeclarativeUI::ISmartComponentListener,
                                   public WrapperLib::IPresetManager::IListener,
                                   public SavePopupListener
{
public:
    // Shows the group menu of a voice and answers the chosen item (0: dismissed). The default
    // shows it modally at the group component; tests answer themselves.
    using MenuRunner = std::function<int(juce::PopupMenu& menu, PresetMultiLoaderComponent& owner)>;
    static void SetMenuRunner(MenuRunner runner);

    static std::unique_ptr<DeclarativeUI::SmartComponent> Create(XmlNode* element, const std::string& name,
                                                                 DeclarativeUI::BuilderContext& context,
                                                                 WrapperLib::IPresetManager* manager);

    // `manager` must not be null; `slot` is the builder's slot index.
    PresetMultiLoaderComponent(const std::string& name, WrapperLib::IPresetManager& manager,
                               PresetMultiLoaderAttributes attributes, std::int32_t slot);
    ~PresetMultiLoaderComponent() override;

    // Finds every voice's components (CException without a voice's loader, or when its signal
    // cannot be connected).
    void UpdateAfterChildrenLoading() override;
    // Finds the save popup (and the message popup when a voice has a reset button): a
    // std::runtime_error without them. Then shows the edited preset.
    void InitAfterAllGUILoaded() override;

    void OnPresetManagerChanged() override;
    void OnCurrentPresetChanged() override;
    void OnCurrentPresetIdChanged(const PresetDataId& identity, std::int32_t part, std::int32_t variation) override;

    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;

    // The save popup's answer for the voice whose save button was clicked last.
    void PopupSaveOk(const PresetDataId& identity) override;
    void PopupSaveCancel() override {}

    // What the group menu of voice `voice` offers, as it would be shown.
    juce::PopupMenu BuildGroupMenu(std::int32_t& freeIndex) const;
    // The reset question's confirmed action.
    bool ResetVoice(std::int32_t voice);

    PresetMultiLoader* GetMultiLoader() const { return mMulti.get(); }
    const PresetMultiLoaderAttributes& GetLoaderAttributes() const { return mAttributes; }
    std::int32_t GetSlot() const { return mSlot; }
    std::int32_t GetSaveVoice() const { return mSaveVoice; }
    std::size_t GetVoiceCount() const { return mVoices.size(); }

    // One voice's components (buttons and group component may be null).
    struct VoiceParts
    {
        PresetLoaderComponent* loader = nullptr;
        Button* single = nullptr;
        Button* previous = nullptr;
        Button* next = nullptr;
        Button* save = nullptr;
        Button* reset = nullptr;
        DeclarativeUI::SmartComponent* group = nullptr;
    };
    const VoiceParts& GetVoiceParts(std::size_t voice) const;

private:
    class LoaderVoice;

    void OpenGroupMenu(std::int32_t voice);
    void AskReset(std::int32_t voice);
    void OnVoiceModified(std::int32_t voice);

    WrapperLib::IPresetManager& mManager;
    PresetMultiLoaderAttributes mAttributes;
    std::int32_t mSlot;
    // The manager's own preset side for the view, else the part operations.
    std::unique_ptr<IMultiLoaderHost> mHost;
    PresetSavePopup* mSavePopup = nullptr;
    MessagePopup* mMessagePopup = nullptr;
    std::int32_t mSaveVoice = -1;
    std::vector<std::unique_ptr<LoaderVoice>> mVoices;
    std::unique_ptr<PresetMultiLoader> mMulti;

    DeclarativeUI::Signal<void(int, int)> mChildrenStateChanged;
    DeclarativeUI::Signal<void(const std::string&)> mGroupPresetName;
    DeclarativeUI::Signal<void(const std::string&)> mGroupId;
    DeclarativeUI::Signal<void(int)> mSingleWasReset;
};

} // namespace Kestova::JuceKestovaLib
