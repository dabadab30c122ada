#pragma once

// Keeps one set of widgets on the selected section of several identical ones: a stepped selection
// parameter says which block the widgets edit, and a change of it moves every bound parameter of
// the target views from the old block to the new one (identifier + (new - old) x block size).
// GUI XML element "param_block_selector". Message thread only.

#include "jucekestovalib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucekestovalib/src/DeclarativeUI/Signals.h"
#include "jucekestovalib/src/actions/ActionSupport.h"
#include "jucekestovalib/src/actions/ParamBlocks.h"

#include <memory>
#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib::DeclarativeUI {
class SmartComponent;
}

namespace Kestova::JuceKestovaLib::Actions {

class ParamBlockSelector : public DeclarativeUI::ISmartComponentListener,
                           public ActionBinding,
                           public DeclarativeUI::Signals
{
public:
    ParamBlockSelector(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                       std::uint32_t selectionParamId, std::vector<BlockRange> ranges, bool firstItemMeansNone);

    static std::unique_ptr<ParamBlockSelector> Create(XmlNode* node, const std::string& name,
                                                      BuilderContext& context);

    void onSmartComponentClicked(DeclarativeUI::SmartComponent*, const juce::MouseEvent&) override {}
    // The targets follow the selection's value when the editor opens on another block than the
    // one they are declared on (a reopened editor, a restored state).
    void onGuiLoaded() override { UpdateViewFromModel(static_cast<std::int32_t>(mSelectionParamId)); }
    void UpdateViewFromModel(std::int32_t paramId) override;

    void AddTarget(const std::string& targetName, DeclarativeUI::IViewControlled& target);
    void AddChildTargets(DeclarativeUI::SmartComponent& component, const std::vector<std::string>& excluded);
    void SelectBlock(std::int32_t index);

    void SetMaxBlockIndex(std::int32_t index) { mMaxBlockIndex = index; }
    std::int32_t GetCurrentBlockIndex() const { return mCurrentBlock; }
    std::size_t GetTargetCount() const { return mTargets.size(); }

private:
    struct Target
    {
        DeclarativeUI::IViewControlled* mView = nullptr;
        std::vector<std::size_t> mRangeOfEntry;
    };
    std::string RangeDescription(const BlockRange& range);

    std::string mName;
    std::uint32_t mSelectionParamId;
    std::vector<BlockRange> mRanges;
    bool mFirstItemMeansNone;
    std::int32_t mCurrentBlock = 0;
    std::int32_t mMaxBlockIndex = -1;
    std::vector<Target> mTargets;
    DeclarativeUI::Signal<void(int)> mBlockUpdating;
    DeclarativeUI::Signal<void()> mBlockUpdated;
    DeclarativeUI::IParameterControllerGenerator* mGenerator;
};

} // namespace Kestova::JuceKestovaLib::Actions
