/*
 * Resets, copies, moves and swaps whole blocks of parameters through controllers bound once, at
 * construction. Create reads the ranges, ignore lists and block count from the XML, and the
 * constructor flattens every block of every range into one list of bindings. Each slot checks its
 * indices, then passes its edit to AsOneStep, which wraps it in an undo transaction when it can.
 * The order in which AllParameters lists the identifiers, the start positions kept in mRecordEntry
 * and the arithmetic in At must agree, or edits land on the wrong parameters.
 */
#include "jucekestovalib/src/actions/ParamBlockModifier.h"

#include "basictools/Exception.h"
#include "basictools/log/Log.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucekestovalib/src/Preset/IUndoSystem.h"

#include <algorithm>

namespace Kestova::JuceKestovaLib::Actions {

using namespace DeclarativeUI;

namespace {

// No modifier binds more than this: a block count typed wrong must not bind millions.
constexpr std::int64_t kMaxModifierParameters = 1 << 16;

// Lists identifiers range by range, then block by block, then offset by offset. With maxBlock 2, a
// range starting at 100 with size 3 gives 100 to 105, and the next range's identifiers follow
// directly.
std::vector<std::uint32_t> AllParameters(const std::vector<ModifierBlock>& blocks, std::int32_t maxBlock,
                                         const std::string& name)
{
    // The total is summed in 64 bits and compared before anything is stored, so a refused count
    // allocates no list. A total of exactly 65536 still passes.
    std::int64_t total = 0;
    for (const ModifierBlock& block : blocks)
        total += static_cast<std::int64_t>(std::max(maxBlock, 0)) * block.mRange.mSize;
    if (total > kMaxModifierParameters)
        KESTOVA_THROW(name + ": max-block x block size binds " + std::to_string(total) + " parameters, more than " +
                      std::to_string(kMaxModifierParameters));
    std::vector<std::uint32_t> ids;
    for (const ModifierBlock& block : blocks) {
        const std::uint64_t count = static_cast<std::uint64_t>(std::max(maxBlock, 0)) * block.mRange.mSize;
        for (std::uint64_t i = 0; i < count; ++i)
            ids.push_back(static_cast<std::uint32_t>(block.mRange.mFirst + i));
    }
    // No block at all: the binding still needs one entry; no slot call reaches it.
    if (ids.empty() && !blocks.empty())
        ids.push_back(blocks.front().mRange.mFirst);
    return ids;
}

} // namespace

// Base classes are initialised before members, so AllParameters reads the blocks before mBlocks
// moves them away. A maxBlock of zero or less leaves mMaxBlockIndex at -1, which makes IndexValid
// refuse every index.
ParamBlockModifier::ParamBlockModifier(const std::string& name, IParameterControllerGenerator* generator,
                                       std::vector<ModifierBlock> blocks, std::int32_t maxBlock)
    : ISmartComponentListener(name)
    , ActionBinding(generator, AllParameters(blocks, maxBlock, name))
    , mName(name)
    , mBlocks(std::move(blocks))
    , mMaxBlockIndex(maxBlock > 0 ? maxBlock - 1 : -1)
    , mBlockCount(std::max(maxBlock, 0))
{
    std::size_t entry = 0;
    // Each range takes block count times size entries. With 4 blocks and ranges of size 3 and 5,
    // mRecordEntry becomes 0 and 12.
    for (const ModifierBlock& block : mBlocks) {
        mRecordEntry.push_back(entry);
        entry += static_cast<std::size_t>(mBlockCount) * block.mRange.mSize;
    }
    RegisterSlot<void(int)>("ResetBlock", [this](int i) { ResetBlock(i); });
    RegisterSlot<void(int, int)>("CopyPasteBlock", [this](int s, int d) { CopyPasteBlock(s, d); });
    RegisterSlot<void(int, int)>("CutPasteBlock", [this](int s, int d) { CutPasteBlock(s, d); });
    RegisterSlot<void(int, int)>("SwapBlock", [this](int a, int b) { SwapBlock(a, b); });
}

// Accepts 0 to mMaxBlockIndex inclusive. The slots rely on this test because At does no bounds
// check of its own; a refused index is logged and the edit is dropped without an exception.
bool ParamBlockModifier::IndexValid(std::int32_t index) const
{
    if (index < 0 || index > mMaxBlockIndex) {
        CLog::LogMessage("gui", LOG_ERROR, "Trying to reset slot: " + std::to_string(index) +
                                               " whereas mMaxIndex=" + std::to_string(mMaxBlockIndex));
        return false;
    }
    return true;
}

bool ParamBlockModifier::DistinctIndexes(std::int32_t a, std::int32_t b, const char* left, const char* right) const
{
    if (!IndexValid(a) || !IndexValid(b))
        return false;
    // Equal indices are refused because a move onto itself would copy the block in place and then
    // reset it, losing its values.
    if (a == b) {
        CLog::LogMessage("gui", LOG_ERROR, std::string(left) + ": " + std::to_string(a) + "must be different than " +
                                               right + ":" + std::to_string(b));
        return false;
    }
    return true;
}

// With 4 blocks and ranges of size 3 and 5, range 1, block 2, offset 1 is entry 12 + 2 x 5 + 1 =
// 23. Both indices must already be checked; callers test the result for null.
IParameterController* ParamBlockModifier::At(std::size_t record, std::int32_t block, std::uint32_t offset) const
{
    const std::size_t size = mBlocks[record].mRange.mSize;
    return EntryController(mRecordEntry[record] + static_cast<std::size_t>(block) * size + offset);
}

// The lists name parameters of the start block, so the offset is added to mFirst whichever block
// is being edited: with mFirst 100, a listed 102 exempts offset 2 in every block. The binary
// search needs the ascending order that Create establishes.
bool ParamBlockModifier::Ignored(const std::vector<std::uint32_t>& list, std::size_t record,
                                 std::uint32_t offset) const
{
    return std::binary_search(list.begin(), list.end(), mBlocks[record].mRange.mFirst + offset);
}

// Parameters that are not resetable keep their content. A data parameter is reset by storing an
// empty byte sequence, any other by storing its default value.
void ParamBlockModifier::ResetParameter(IParameterController& parameter)
{
    if (!parameter.IsResetable())
        return;
    if (parameter.IsData())
        parameter.SetData({}, true);
    else
        parameter.SetValue(parameter.GetDefaultValue(), true);
}

void ParamBlockModifier::CopyOffset(std::size_t record, std::int32_t source, std::int32_t destination,
                                    std::uint32_t offset)
{
    IParameterController* from = At(record, source, offset);
    IParameterController* to = At(record, destination, offset);
    if (from == nullptr || to == nullptr)
        return;
    // The source alone decides between bytes and value, so one offset must be of the same kind in
    // every block of a range.
    if (from->IsData())
        to->SetData(from->GetData(), true);
    else
        to->SetValue(from->GetValue(), true);
}

template <typename Edit>
void ParamBlockModifier::AsOneStep(std::int32_t destination, Edit edit)
{
    // The decision is taken once and kept, so begin and end stay paired even if the undo system's
    // state changes during the edit. While it is navigating its history, the edit still runs but
    // opens no transaction.
    const bool transaction = mUndo != nullptr && !mUndo->IsNavigating();
    if (transaction) {
        // An empty transaction name falls back to the modifier's own name. Only the first "@" is
        // replaced: "Paste to @" with destination 2 becomes "Paste to 3".
        std::string name = mTransactionName.empty() ? mName : mTransactionName;
        if (const std::size_t at = name.find('@'); at != std::string::npos)
            name.replace(at, 1, std::to_string(destination + 1));
        mUndo->BeginTransaction(name, true);
    }
    edit();
    if (transaction)
        mUndo->EndTransaction(false);
}

void ParamBlockModifier::ResetBlock(std::int32_t index)
{
    if (!IndexValid(index))
        return;
    // Neither ignore list is consulted here, so parameters exempt from copy or swap are reset too.
    AsOneStep(index, [&] {
        for (std::size_t r = 0; r < mBlocks.size(); ++r) {
            for (std::uint32_t j = 0; j < mBlocks[r].mRange.mSize; ++j) {
                if (IParameterController* p = At(r, index, j))
                    ResetParameter(*p);
            }
        }
    });
}

void ParamBlockModifier::CopyPasteBlock(std::int32_t source, std::int32_t destination)
{
    if (!DistinctIndexes(source, destination, "inSrcIdx", "inDestIdx"))
        return;
    AsOneStep(destination, [&] {
        for (std::size_t r = 0; r < mBlocks.size(); ++r) {
            for (std::uint32_t j = 0; j < mBlocks[r].mRange.mSize; ++j) {
                // An ignored offset leaves the destination's own value in place.
                if (!Ignored(mBlocks[r].mCopyIgnore, r, j))
                    CopyOffset(r, source, destination, j);
            }
        }
    });
}

void ParamBlockModifier::CutPasteBlock(std::int32_t source, std::int32_t destination)
{
    if (!DistinctIndexes(source, destination, "inSrcIdx", "inDestIdx"))
        return;
    AsOneStep(destination, [&] {
        for (std::size_t r = 0; r < mBlocks.size(); ++r) {
            for (std::uint32_t j = 0; j < mBlocks[r].mRange.mSize; ++j) {
                // The copy must come before the reset below, which would otherwise put the default
                // into the destination. An offset in mCopyIgnore is not copied, yet it is still
                // reset in the source.
                if (!Ignored(mBlocks[r].mCopyIgnore, r, j))
                    CopyOffset(r, source, destination, j);
                if (IParameterController* p = At(r, source, j))
                    ResetParameter(*p);
            }
        }
    });
}

void ParamBlockModifier::SwapBlock(std::int32_t left, std::int32_t right)
{
    if (!DistinctIndexes(left, right, "inLIdx", "inRIdx"))
        return;
    AsOneStep(right, [&] {
        for (std::size_t r = 0; r < mBlocks.size(); ++r) {
            // Both sides are read into these lists before anything is written; writing straight
            // away would overwrite a value still needed. With 0.2 on the left and 0.7 on the
            // right, the list holds 0.2 for the right controller and 0.7 for the left.
            std::vector<std::pair<IParameterController*, float>> values;
            std::vector<std::pair<IParameterController*, std::vector<std::uint8_t>>> data;
            for (std::uint32_t j = 0; j < mBlocks[r].mRange.mSize; ++j) {
                if (Ignored(mBlocks[r].mSwapIgnore, r, j))
                    continue;
                IParameterController* p = At(r, left, j);
                IParameterController* q = At(r, right, j);
                // If either controller is missing, the pair is skipped whole, so no value is moved
                // in one direction only.
                if (p == nullptr || q == nullptr)
                    continue;
                if (p->IsData()) {
                    data.emplace_back(q, p->GetData());
                    data.emplace_back(p, q->GetData());
                } else {
                    values.emplace_back(q, p->GetValue());
                    values.emplace_back(p, q->GetValue());
                }
            }
            // Within each range, plain values are written first and data afterwards.
            for (auto& [target, value] : values)
                target->SetValue(value, false);
            for (auto& [target, bytes] : data)
                target->SetData(bytes, false);
        }
    });
}

std::unique_ptr<ParamBlockModifier> ParamBlockModifier::Create(XmlNode* node, const std::string& name,
                                                               BuilderContext& context, IUndoSystem* undo)
{
    // The same start value goes to the ranges and to the ignored parameters below, so that both
    // resolve to identifiers of the same block, as Ignored expects.
    const std::int32_t startValue = GetIntAttribute("start-value", node, nullptr, 1, context.mConstants);
    std::vector<BlockRange> ranges = ReadBlockRanges(node, name, startValue, context);
    std::vector<ModifierBlock> blocks;
    for (BlockRange& range : ranges)
        blocks.push_back(ModifierBlock{std::move(range), {}, {}});

    for (XmlNode* child = node->first_node(); child != nullptr; child = child->next_sibling()) {
        if (child->type() != rapidxml::node_element)
            continue;
        const std::string element(child->name(), child->name_size());
        const bool copy = element == "copy_ignore";
        if (!copy && element != "swap_ignore")
            continue;
        const std::string rangeText = RequiredConstAttribute(child, "block-start-param", context);
        // An ignore element finds its range by the range's start text, either as written or with
        // its aliases replaced. The first match wins, and text that fits no range stops the build.
        auto record = std::find_if(blocks.begin(), blocks.end(), [&](const ModifierBlock& block) {
            return ReplaceAliases(block.mRange.mText, context.mStringConstants) == rangeText ||
                   block.mRange.mText == rangeText;
        });
        if (record == blocks.end())
            KESTOVA_THROW(rangeText + " is not a valid param name");
        std::vector<std::uint32_t>& list = copy ? record->mCopyIgnore : record->mSwapIgnore;
        bool any = false;
        for (XmlNode* entry = child->first_node("multiple_params"); entry != nullptr;
             entry = entry->next_sibling("multiple_params")) {
            const std::string param = RequiredConstAttribute(entry, "param", context);
            list.push_back(ResolveWithBlockIndex(param, name, startValue, context));
            any = true;
        }
        if (!any)
            KESTOVA_THROW("No parameters found to add to the list of parameters to ignore");
        // Several elements may add to the same list, so it is sorted again after each one.
        std::sort(list.begin(), list.end());
    }
    const XmlAttribute* maxAttribute = node->first_attribute("max-block");
    if (maxAttribute == nullptr)
        ThrowRequiredAttribute("max-block", {});
    const std::int32_t maxBlock = GetIntAttribute("max-block", node, nullptr, 0, context.mConstants);
    auto modifier = std::make_unique<ParamBlockModifier>(name, context.mGenerator, std::move(blocks), maxBlock);
    // Without this attribute the undo system is never handed over, and edits run outside any
    // transaction.
    if (const std::optional<std::string> transaction = ConstAttribute(node, "transaction_name", context))
        modifier->SetTransaction(undo, *transaction);
    return modifier;
}

} // namespace Kestova::JuceKestovaLib::Actions
