#pragma once

// The modulation routing of the editor: a set of sources and destinations where every pair owns
// a block of matrix parameters (amount; optionally activated, sidechain and sidechain amount;
// id = first + destination x sources + source). Choosing a source (a source button bound to
// "current-mod-src") rebinds every destination slider's amount entry to that source's amount and
// switches its modulation display on; choosing none switches the displays off. Choosing a
// destination colours the source buttons by whether they modulate it. Hovering previews either
// after a 50 ms pause. GUI XML element "modulationmanager". Message thread only.

#include "jucekestovalib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucekestovalib/src/graphics/KColour.h"
#include "jucekestovalib/src/DeclarativeUI/Signals.h"
#include "jucekestovalib/src/actions/ActionSupport.h"
#include "jucekestovalib/src/actions/SignalDispatcher.h"

#include <juce_events/juce_events.h>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib {
class ButtonControlled;
}

namespace Kestova::JuceKestovaLib::DeclarativeUI {
class SmartComponent;
class ModulationManagerDest;
}

namespace Kestova::JuceKestovaLib::Actions {

struct ModulationSource
{
    std::uint64_t mIndex = 0;
    ButtonControlled* mButton = nullptr;
    DeclarativeUI::IViewControlled* mAmount = nullptr;
    DeclarativeUI::IViewControlled* mSidechain = nullptr;
    DeclarativeUI::IViewControlled* mSidechainAmount = nullptr;
    DeclarativeUI::IViewControlled* mActivated = nullptr;
    std::int32_t mGroup = 0;
    std::int32_t mSidechainAmountIndex = 0;
};

struct ModulationDestination
{
    std::uint64_t mIndex = 0;
    DeclarativeUI::SmartComponent* mWidget = nullptr;
    DeclarativeUI::IViewControlled* mView = nullptr;
    DeclarativeUI::SmartComponent* mSelect = nullptr;
    DeclarativeUI::ModulationManagerDest* mDest = nullptr;
    bool mOnlyOneSource = false;
    std::array<std::int32_t, 3> mGroups{};
};

// A widget that the group relays reach besides the sources and destinations ("misc").
struct ModulationGroupMember
{
    std::int32_t mGroup = 0;
    DeclarativeUI::SmartComponent* mComponent = nullptr;
};

struct ModulationManagerAttributes
{
    bool mHoverOnSource = false;
    bool mSignalAssignedToDest = false;
    std::vector<ModulationDestination> mDestinations;
    std::vector<ModulationSource> mSources;
    std::vector<ModulationGroupMember> mGroupMembers;
    std::uint64_t mDestinationCount = 0;
    std::uint64_t mSourceCount = 0;
    juce::Colour mAssignedColour = juce::Colour(0x00FFFFFFu);
    juce::Colour mUnassignedColour = juce::Colour(0x00FFFFFFu);
    bool mUseColours = false;
    bool mAllowRemovePopup = false;
};

class ModulationManager : public ModulationManagerAttributes,
                          public DeclarativeUI::ISmartComponentListener,
                          public ActionBinding,
                          public DeclarativeUI::Signals,
                          public DeclarativeUI::Slots,
                          public juce::MultiTimer
{
public:
    // The seven named parameters, in their binding order.
    enum Named : std::size_t
    {
        kFirstAmount = 0,
        kCurrentSource,
        kCurrentDestination,
        kFirstActivated,
        kFirstDestAssigned,
        kFirstSidechain,
        kFirstSidechainAmount,
        kNamedCount,
    };
    static const std::array<const char*, kNamedCount> kNamedParams;

    ModulationManager(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                      const std::array<std::int32_t, kNamedCount>& named, ModulationManagerAttributes attributes);
    ~ModulationManager() override;

    static std::unique_ptr<ModulationManager> Create(XmlNode* node, const std::string& name, BuilderContext& context);

    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentMouseEnter(DeclarativeUI::SmartComponent* component, const juce::MouseEvent&) override;
    void onSmartComponentMouseExit(DeclarativeUI::SmartComponent* component, const juce::MouseEvent&) override;
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;
    void UpdateViewFromModel(std::int32_t paramId) override;
    void timerCallback(int timerId) override;

    // first + d x S + s of a block; -1 for an unbound block or an index out of range (logged).
    std::int32_t GetModulationParamId(std::int32_t first, std::int64_t source, std::int64_t destination) const;
    void ShowSourceOnDestinations(std::int64_t source);
    void ShowDestinationOnSources(std::int64_t destination);
    void UpdateSourcesAssignedToDest(std::int64_t destination, float neutral);
    void OnSrcAmountChanged(std::int32_t paramId, float value);
    // The menu of a destination's select button that removes the sources assigned to it.
    void ShowRemoveModulationMenu(const ModulationDestination& destination);

    // Runs a menu and answers the chosen item's id (0: dismissed); tests replace the modal loop.
    using MenuRunner = std::function<int(juce::PopupMenu& menu, DeclarativeUI::SmartComponent& at)>;
    static void SetMenuRunner(MenuRunner runner);

    // Group relays: a named slot of the manager that calls a slot of every member of some groups
    // ("slot" child), and a named int signal that combines a signal of every member ("signal").
    void AddGroupSlot(const XmlNode* node, BuilderContext& context);
    void AddGroupSignal(const XmlNode* node, BuilderContext& context);
    // The members of the groups, sources first, then destinations, then the other members.
    std::vector<DeclarativeUI::SmartComponent*> GroupMembers(const std::set<std::int32_t>& groups) const;

    std::int64_t GetCurrentSource() const { return mCurrentSource; }
    std::int64_t GetCurrentDestination() const { return mCurrentDestination; }
    std::int32_t GetNamedId(Named which) const { return mNamed[which]; }

private:
    // The value of a matrix parameter read through the probe of its block.
    float ReadMatrix(Named probe, std::int32_t paramId);
    void WriteMatrix(Named probe, std::int32_t paramId, float value, bool notify);
    void WriteNamed(Named which, float value, bool notify);
    std::int64_t SelectionOf(Named which);
    float NeutralOf(std::int64_t destination) const;
    void ColourSource(ButtonControlled& button, bool assigned);
    static void Repoint(DeclarativeUI::IViewControlled& view, std::int32_t index, std::int32_t paramId);
    void RemoveSource(std::int64_t source, std::int64_t destination, float neutral);

    std::string mName;
    std::array<std::int32_t, kNamedCount> mNamed{};
    std::array<std::int32_t, kNamedCount> mEntryOf{};
    std::int64_t mHoveredSource = -1;
    std::int64_t mHoveredDestination = -1;
    std::int64_t mCurrentSource = -1;
    std::int64_t mCurrentDestination = -1;
    DeclarativeUI::Signal<void(int)> mFocusedSrc;
    DeclarativeUI::Signal<void(int)> mHoveredDest;
    DeclarativeUI::Signal<void(int, int)> mSrcAssignedToCurrentDst;
    std::vector<std::unique_ptr<SignalDispatcher>> mDispatchers;
    std::map<std::string, std::unique_ptr<DeclarativeUI::Signal<void(int)>>> mGroupSignals;
    // The amount widgets' change signals; undone before the manager goes.
    std::vector<boost::signals2::scoped_connection> mConnections;
};

} // namespace Kestova::JuceKestovaLib::Actions
