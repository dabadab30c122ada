#pragma once

// Edits whole parameter blocks: resets a block to its defaults, copies one block onto another,
// moves one (copy, then reset the source) and swaps two. Each range may name parameters that a
// copy or a swap leaves alone. The edits are slots called with block indices. With an undo
// system and a transaction name, each edit is one step of the edit history. GUI XML element
// "param_block_modifier". Message thread only.

#include "jucekestovalib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucekestovalib/src/DeclarativeUI/Signals.h"
#include "jucekestovalib/src/actions/ActionSupport.h"
#include "jucekestovalib/src/actions/ParamBlocks.h"

#include <memory>
#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib {
class IUndoSystem;
}

namespace Kestova::JuceKestovaLib::Actions {

struct ModifierBlock
{
    BlockRange mRange;
    // Identifiers of the block at the start index, ascending.
    std::vector<std::uint32_t> mCopyIgnore;
    std::vector<std::uint32_t> mSwapIgnore;
};

class ParamBlockModifier : public DeclarativeUI::ISmartComponentListener,
                           public ActionBinding,
                           public DeclarativeUI::Slots
{
public:
    // Every parameter of the `maxBlock` blocks of every record is bound, record after record.
    ParamBlockModifier(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                       std::vector<ModifierBlock> blocks, std::int32_t maxBlock);

    static std::unique_ptr<ParamBlockModifier> Create(XmlNode* node, const std::string& name, BuilderContext& context,
                                                      IUndoSystem* undo);

    void onSmartComponentClicked(DeclarativeUI::SmartComponent*, const juce::MouseEvent&) override {}
    void UpdateViewFromModel(std::int32_t) override {}

    void ResetBlock(std::int32_t index);
    void CopyPasteBlock(std::int32_t source, std::int32_t destination);
    void CutPasteBlock(std::int32_t source, std::int32_t destination);
    void SwapBlock(std::int32_t left, std::int32_t right);

    // "@" in the name stands for the destination block's number (counted from 1).
    void SetTransaction(IUndoSystem* undo, std::string name)
    {
        mUndo = undo;
        mTransactionName = std::move(name);
    }
    std::int32_t GetMaxBlockIndex() const { return mMaxBlockIndex; }

private:
    bool IndexValid(std::int32_t index) const;
    bool DistinctIndexes(std::int32_t a, std::int32_t b, const char* left, const char* right) const;
    DeclarativeUI::IParameterController* At(std::size_t record, std::int32_t block, std::uint32_t offset) const;
    void ResetParameter(DeclarativeUI::IParameterController& parameter);
    void CopyOffset(std::size_t record, std::int32_t source, std::int32_t destination, std::uint32_t offset);
    bool Ignored(const std::vector<std::uint32_t>& list, std::size_t record, std::uint32_t offset) const;
    // Runs `edit` as one step of the edit history when there is one.
    template <typename Edit>
    void AsOneStep(std::int32_t destination, Edit edit);

    std::string mName;
    std::vector<ModifierBlock> mBlocks;
    // Entry of the first parameter of each record's block 0 in the binding.
    std::vector<std::size_t> mRecordEntry;
    std::int32_t mMaxBlockIndex = -1;
    std::int32_t mBlockCount = 0;
    IUndoSystem* mUndo = nullptr;
    std::string mTransactionName;
};

} // namespace Kestova::JuceKestovaLib::Actions
