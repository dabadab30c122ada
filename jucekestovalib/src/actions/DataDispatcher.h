#pragma once

// Keeps parameters in step with one main parameter. Block mode: the main parameter holds a byte
// block that is cut into consecutive data blocks, each sent to a parameter of its own (a byte, a
// float or a smaller byte block), and optionally rebuilt when one of those parameters changes.
// Forward mode (no blocks declared): the main parameter's value, or its step plus an offset, is
// copied to one other parameter, optionally only while that one holds a given value.
// GUI XML element "data_dispatcher". Message thread only.

#include "jucekestovalib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucekestovalib/src/actions/ActionSupport.h"

#include <memory>
#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib::Actions {

class DataDispatcher : public ActionBinding, public DeclarativeUI::ISmartComponentListener
{
public:
    struct DataBlock
    {
        // -1: a skip block, which only advances the position.
        std::int32_t mParamId = -1;
        std::int32_t mSize = 4;
    };

    DataDispatcher(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                   std::uint32_t mainParamId, std::vector<DataBlock> blocks, bool blockMode);

    static std::unique_ptr<DataDispatcher> Create(XmlNode* node, const std::string& name, BuilderContext& context);

    void onSmartComponentClicked(DeclarativeUI::SmartComponent*, const juce::MouseEvent&) override {}
    void UpdateViewFromModel(std::int32_t paramId) override;
    // Writes the blocks' parameters back into the main block, at the positions the dispatch reads
    // them from (when the rebuild is switched on).
    void UpdateViewWhenChildrenChange(std::int32_t paramId);

    void SetForwardCondition(float ifDestEquals, float destOffset)
    {
        mDestCondition = ifDestEquals;
        mDestOffset = destOffset;
    }
    void SetRebuildOnChange(bool on) { mRebuildOnChange = on; }
    const std::vector<DataBlock>& GetBlocks() const { return mBlocks; }

    // The byte value the dispatch reads as a 1-byte block's normalised value.
    static constexpr float kByteScale = 0.003921569f;

private:
    void Dispatch();
    void Forward();

    std::uint32_t mMainParamId;
    bool mBlockMode;
    std::vector<DataBlock> mBlocks;
    float mDestCondition = -1.0f;
    float mDestOffset = 0.0f;
    bool mRebuildOnChange = false;
    bool mBusy = false;
};

} // namespace Kestova::JuceKestovaLib::Actions
