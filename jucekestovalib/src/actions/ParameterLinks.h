#pragma once

// Parameters that follow each other.
// - LinkedComponentParamDispatcher ("linkedcompparamdispatcher"): a numbered family of
//   parameters, one the leader, some linked to it at run time; linked ones follow the leader's
//   moves by the same amount, keep their distance, or take its value.
// - ViewLinkedGroup ("view_linked_group"): parameters put into numbered groups at run time; a
//   change of one member is copied to the others of its group, or moves them by the same amount;
//   a slot or a held modifier key suspends the following.
// Message thread only.

#include "jucekestovalib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucekestovalib/src/DeclarativeUI/Signals.h"
#include "jucekestovalib/src/actions/ActionSupport.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace Kestova::JuceKestovaLib::Actions {

class LinkedComponentParamDispatcher : public DeclarativeUI::ISmartComponentListener,
                                       public ActionBinding,
                                       public DeclarativeUI::Signals,
                                       public DeclarativeUI::Slots
{
public:
    LinkedComponentParamDispatcher(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                                   const std::vector<std::uint32_t>& ids);

    static std::unique_ptr<LinkedComponentParamDispatcher> Create(XmlNode* node, const std::string& name,
                                                                  BuilderContext& context);

    void onSmartComponentClicked(DeclarativeUI::SmartComponent*, const juce::MouseEvent&) override {}
    void UpdateViewFromModel(std::int32_t paramId) override;

    // Status 0 unlinks the parameter at that list index, 1 links it, 3 makes it the leader.
    void SetStatus(std::int32_t index, std::int32_t status);
    void OnLeaderChanged(std::int32_t paramId, float value);

    bool mKeepDiff = false;
    bool mAbsoluteLink = false;
    bool mSignalMode = false;

private:
    float ValueOf(std::int32_t paramId) const;

    std::int32_t mLeader = -1;
    bool mHasLeader = false;
    float mReference = -1.0f;
    std::map<std::int32_t, float> mLinks;
    DeclarativeUI::Signal<void(int, float)> mUpdateParam;
};

class ViewLinkedGroup : public DeclarativeUI::ISmartComponentListener,
                        public ActionBinding,
                        public DeclarativeUI::Slots
{
public:
    enum Mode : std::int32_t
    {
        eCopy = 0,
        eOffset = 1,
    };
    enum SuspendModifier : std::int32_t
    {
        eNone = 0,
        eAlt = 1,
        eCtrlCmd = 2,
        eShift = 3,
    };

    ViewLinkedGroup(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                    const std::vector<std::uint32_t>& ids);

    static std::unique_ptr<ViewLinkedGroup> Create(XmlNode* node, const std::string& name, BuilderContext& context);

    void onSmartComponentClicked(DeclarativeUI::SmartComponent*, const juce::MouseEvent&) override {}
    void UpdateViewFromModel(std::int32_t paramId) override;

    void ChangeGroupValue(std::int32_t index, std::int32_t group);
    void TakeOffsetSnapshot();
    void SetSuspendModifier(SuspendModifier modifier) { mSuspendModifier = modifier; }
    void SetSuspended(bool suspended) { mSuspended = suspended; }
    // The modifier keys held now (tests replace JUCE's current ones).
    std::function<juce::ModifierKeys()> mCurrentModifiers;

private:
    std::vector<std::int32_t> mGroups;
    std::vector<float> mStored;
    Mode mMode = eCopy;
    SuspendModifier mSuspendModifier = eNone;
    bool mSuspended = false;
    bool mUpdating = false;
};

} // namespace Kestova::JuceKestovaLib::Actions
