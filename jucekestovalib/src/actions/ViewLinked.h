#pragma once

// Links a list of parameters so that a change of one of them is carried to the others: the value
// is copied (notified mode), or the list is kept in increasing order of values (increasing) or of
// item indexes (discrete-increasing). A slot ("view_linked") or a control parameter
// ("view_linked_controlled") switches the link; an affinity says which value the parameters start
// from when it is switched on. Message thread only.

#include "jucekestovalib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucekestovalib/src/DeclarativeUI/Signals.h"
#include "jucekestovalib/src/actions/ActionSupport.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Kestova::WrapperLib {
class IPresetManager;
}

namespace Kestova::JuceKestovaLib::Actions {

class ViewLinked : public DeclarativeUI::ISmartComponentListener,
                   public ActionBinding,
                   public DeclarativeUI::Slots,
                   public DeclarativeUI::Signals
{
public:
    enum SynchronousMode : std::int32_t
    {
        eNotified = 0,
        eIncreasing = 1,
        eDiscreteIncreasing = 2,
    };
    enum LinkAffinity : std::int32_t
    {
        eMin = 0,
        eMax = 1,
        eReset = 2,
        eNone = 3,
    };

    ViewLinked(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
               const std::vector<std::uint32_t>& ids, SynchronousMode mode);

    // Both elements; `controlled` reads the main parameter as the switch.
    static std::unique_ptr<ViewLinked> CreateVL(XmlNode* node, const std::string& name, BuilderContext& context,
                                                WrapperLib::IPresetManager* presets, bool controlled);
    static SynchronousMode GetSynchronousModeFromXml(const std::string& text);

    void onSmartComponentClicked(DeclarativeUI::SmartComponent*, const juce::MouseEvent&) override {}
    void UpdateViewFromModel(std::int32_t paramId) override;

    void SetLinkActive(std::int32_t v);
    bool IsActive() const { return mActive; }
    void SetAffinity(LinkAffinity affinity) { mAffinity = affinity; }
    void SetResetOnUnlink(std::size_t index) { mResetOnUnlink.at(index) = true; }
    void SetIgnoreCondition(bool enabled, std::int32_t index)
    {
        mConditionEnabled = enabled;
        mConditionIndex = index;
    }
    // Answers whether a preset is being loaded (the preset manager's answer in the editor).
    std::function<bool()> mIsLoadingPreset = [] { return false; };
    // Told when the control parameter switches the link (the undo system's last-change flag).
    std::function<void()> mOnControlChange;

protected:
    void SetControlParam(std::uint32_t id);
    bool IsLinked(std::size_t entry) const;

    std::vector<std::uint32_t> mLinkedIds;
    std::int64_t mControlParamId = -1;
    SynchronousMode mMode;
    LinkAffinity mAffinity = eNone;
    std::vector<bool> mResetOnUnlink;
    bool mActive = true;
    bool mUpdating = false;
    bool mConditionEnabled = false;
    bool mConditionState = false;
    std::int32_t mConditionIndex = 0;
    DeclarativeUI::Signal<void(int)> mIsLinkedAlready;
};

} // namespace Kestova::JuceKestovaLib::Actions
