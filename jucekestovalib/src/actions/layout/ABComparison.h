#pragma once

// Two settings of the whole sound, A and B: the live one (which follows every change of the
// parameters) and the other one. "SwitchStates" makes the other live and keeps the live one as
// the other; "DuplicateState" copies the live setting over the other. Each is one undo step
// ("Switch A / B", "Duplicate A / B"). A view parameter ("ABView") says which one is shown; the
// action flips it only when a switch is undone or redone. GUI XML element "abcomparison".
// Message thread only.

#include "jucekestovalib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucekestovalib/src/DeclarativeUI/Signals.h"
#include "jucekestovalib/src/actions/ActionSupport.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib {
class IUndoSystem;
}

namespace Kestova::JuceKestovaLib::Actions {

class ABComparison : public ActionBinding,
                     public DeclarativeUI::ISmartComponentListener,
                     public DeclarativeUI::Signals,
                     public DeclarativeUI::Slots
{
public:
    // Internal parameters first, then the host-visible ones (ids read as signed numbers).
    struct SignedOrder
    {
        bool operator()(std::uint32_t a, std::uint32_t b) const
        {
            return static_cast<std::int32_t>(a) < static_cast<std::int32_t>(b);
        }
    };

    // `ids`: the compared parameters, then the view parameter last.
    ABComparison(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                 const std::vector<std::uint32_t>& ids, IUndoSystem* undo);

    static std::unique_ptr<ABComparison> Create(XmlNode* node, const std::string& name, BuilderContext& context,
                                                IUndoSystem* undo);

    void onSmartComponentClicked(DeclarativeUI::SmartComponent*, const juce::MouseEvent&) override {}
    void onGuiLoaded() override { InitAfterAllGUILoaded(); }
    void UpdateViewFromModel(std::int32_t paramId) override;

    void InitAfterAllGUILoaded();
    void SwitchAB();
    // `record`: one undo step when an undo system is there and not replaying.
    void DuplicateAB(bool record = true);

    std::size_t GetComparedCount() const { return mCurrent.size() + mCurrentData.size(); }
    std::uint32_t GetViewParam() const { return mViewParam; }
    bool IsSwitching() const { return mSwitching; }

private:
    using Values = std::map<std::uint32_t, float, SignedOrder>;
    using Blocks = std::map<std::uint32_t, std::vector<std::uint8_t>, SignedOrder>;

    IUndoSystem* mUndo;
    std::uint32_t mViewParam = 0;
    Values mCurrent;
    Values mOther;
    // Each block as large as its parameter's data (no fixed block size, so no parameter overflows).
    Blocks mOtherData;
    Blocks mCurrentData;
    bool mSwitching = false;
    DeclarativeUI::Signal<void(int)> mStartSwitching;
};

} // namespace Kestova::JuceKestovaLib::Actions
