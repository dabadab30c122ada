/*
 * Moves whole blocks of parameter values through one buffer. The bound entries have a fixed layout
 * that all index arithmetic relies on: first the selectors, then the blocks one after another,
 * last the destination. Copying packs the chosen blocks at the front of the buffer and counts the
 * values stored; pasting derives the number of blocks from that count and leaves it unchanged, so
 * one copy can be pasted repeatedly. Slots registered in the constructor drive both directions,
 * and signals report each block and the end of the operation.
 */
#include "jucekestovalib/src/actions/ParamCopier.h"

#include "basictools/Exception.h"
#include "basictools/log/Log.h"
#include "jucekestovalib/src/Preset/IUndoSystem.h"

namespace Kestova::JuceKestovaLib::Actions {

using namespace DeclarativeUI;

ParamCopier::ParamCopier(const std::string& name, IParameterControllerGenerator* generator,
                         const std::vector<std::uint32_t>& ids, std::int32_t selectors, std::int32_t blockSize,
                         Options options, IUndoSystem* undo)
    : ActionBinding(generator, ids)
    , ISmartComponentListener(name)
    , mSelectors(selectors)
    , mBlockSize(blockSize)
    , mOptions(std::move(options))
    , mUndo(undo)
{
    // Only the buffer for the chosen kind is allocated, with room for every block being selected
    // at once. The other stays empty, so mIsData must not change after construction.
    const auto entries = static_cast<std::size_t>(selectors) * static_cast<std::size_t>(blockSize);
    if (mOptions.mIsData)
        mData.assign(entries, {});
    else
        mValues.assign(entries, 0.0f);
    RegisterSignal<void(int)>("CopySignal", &mCopySignal);
    RegisterSignal<void(int)>("PasteSignal", &mPasteSignal);
    RegisterSignal<void()>("CopySignalVoid", &mCopySignalVoid);
    RegisterSignal<void()>("PasteSignalVoid", &mPasteSignalVoid);
    RegisterSlot<void()>("Copy", [this] { Copy(mOptions.mReset); });
    RegisterSlot<void()>("CopyAsReset", [this] { Copy(true); });
    // CopyAtIndex appends at mCount, so the slot resets the count first; without that the block
    // would land behind the previous copy.
    RegisterSlot<void(int)>("CopyAtIndex", [this](int b) {
        mCount = 0;
        CopyAtIndex(b, mOptions.mReset, true);
    });
    RegisterSlot<void(int)>("CopyAtIndexAsReset", [this](int b) {
        mCount = 0;
        CopyAtIndex(b, true, true);
    });
    RegisterSlot<void()>("Paste", [this] { Paste(); });
    RegisterSlot<void()>("PasteFirst", [this] { PasteInTransaction(); });
    // Closes the transaction that PasteFirst leaves open, so the two slots belong together, with
    // any number of plain Paste calls between them.
    RegisterSlot<void()>("PasteLast", [this] {
        Paste();
        if (mUndo != nullptr)
            mUndo->EndTransaction(false);
    });
    RegisterSlot<void(int)>("PasteAtIndex", [this](int b) { PasteAtIndex(b, true); });
}

// With 4 selectors and a block size of 3, member 1 of block 2 is entry 4 + 2 * 3 + 1 = 11.
IParameterController* ParamCopier::Member(std::int32_t block, std::int32_t member) const
{
    return EntryController(static_cast<std::size_t>(mSelectors + block * mBlockSize + member));
}

IParameterController* ParamCopier::Destination() const
{
    return EntryController(EntryCount() - 1);
}

// Appends one block to the buffer and advances mCount by one for each member. It returns false,
// and emits no signal, when the block index is out of range, a controller is missing, the buffer
// is full or a member is of the wrong kind.
bool ParamCopier::CopyAtIndex(std::int32_t block, bool asReset, bool emitVoid)
{
    if (block < 0 || block >= mSelectors)
        return false;
    for (std::int32_t j = 0; j < mBlockSize; ++j) {
        IParameterController* p = Member(block, j);
        if (p == nullptr || mCount >= mSelectors * mBlockSize)
            return false;
        const auto slot = static_cast<std::size_t>(mCount);
        if (mOptions.mIsData) {
            if (!p->IsData())
                return false;
            std::vector<std::uint8_t> data = p->GetData();
            if (data.size() > kMaxDataSize) {
                CLog::LogMessage("parameters", LOG_ERROR,
                                 "[Param Copier] : param data is bigger than max allowed : " + std::to_string(data.size()));
                return false;
            }
            mData[slot] = std::move(data);
        } else {
            if (p->IsData())
                return false;
            // A reset copy stores the default value, but a parameter that cannot be reset still
            // contributes its current value. Data blocks ignore the reset flag.
            mValues[slot] = asReset && p->IsResetable() ? p->GetDefaultValue() : p->GetValue();
        }
        ++mCount;
    }
    mCopySignal(block);
    if (emitVoid)
        mCopySignalVoid();
    return true;
}

void ParamCopier::Copy(bool asReset)
{
    mCount = 0;
    for (std::int32_t i = 0; i < mSelectors; ++i) {
        IParameterController* selector = EntryController(static_cast<std::size_t>(i));
        // Selected blocks are packed without gaps: with blocks 1 and 3 selected, block 1 fills the
        // first part of the buffer and block 3 the second.
        if (selector != nullptr && selector->GetValue() == 1.0f)
            CopyAtIndex(i, asReset, false);
    }
    // Sent once for the whole copy, which is why the calls above pass false for emitVoid; it goes
    // out even when no block was selected.
    mCopySignalVoid();
}

void ParamCopier::Paste()
{
    if (mCount < mBlockSize)
        return;
    IParameterController* destination = Destination();
    const std::int32_t d = destination != nullptr ? destination->GetDiscreteValue() : 0;
    // With mNotEmpty the destination's item is the block index itself, so item 3 pastes from block
    // 3 on. Without it the blocks count from item 1, so item 3 pastes from block 2 on.
    PasteAtIndex(mOptions.mNotEmpty ? d : d - 1, false);
    mPasteSignalVoid();
}

void ParamCopier::PasteAtIndex(std::int32_t start, bool emitVoid)
{
    // Nothing copied yet: the buffer holds no block to paste (it would write zeros).
    if (mBlockSize <= 0 || mCount < mBlockSize) {
        // The signal goes out although nothing is written, so a listener cannot take it as proof
        // of a change.
        if (emitVoid)
            mPasteSignalVoid();
        return;
    }
    const std::int32_t blocks = mCount / mBlockSize;
    for (std::int32_t i = 0; i < mSelectors; ++i) {
        // When pasting into selected blocks the source stays 0: each selected block receives the
        // first copied block, and `start` plays no part.
        std::int32_t source = 0;
        if (mOptions.mPasteInSelected) {
            IParameterController* selector = EntryController(static_cast<std::size_t>(i));
            if (selector == nullptr || selector->GetValue() == 0.0f)
                continue;
        } else {
            // With 2 copied blocks and start 1, targets 1 and 2 take sources 0 and 1. Targets past
            // the last selector are never reached, so a surplus is dropped.
            if (i < start || i >= start + blocks)
                continue;
            source = i - start;
        }
        for (std::int32_t j = 0; j < mBlockSize; ++j) {
            IParameterController* target = Member(i, j);
            if (target == nullptr)
                continue;
            const auto from = static_cast<std::size_t>(source * mBlockSize + j);
            if (mOptions.mIsData)
                target->SetData(mData[from], true);
            else
                target->SetValue(mValues[from], true);
        }
        mPasteSignal(i);
    }
    if (emitVoid)
        mPasteSignalVoid();
}

void ParamCopier::PasteInTransaction()
{
    if (mUndo != nullptr) {
        std::string name = mOptions.mTransactionName.empty() ? GetListenerName() : mOptions.mTransactionName;
        if (const std::size_t at = name.find('@'); at != std::string::npos) {
            IParameterController* destination = Destination();
            const std::int32_t d = destination != nullptr ? destination->GetDiscreteValue() : 0;
            // Replaces only the first '@', with the target block counted from 1. For destination
            // item 2 this gives 3 with mNotEmpty (block index 2) and 2 without it (block index 1).
            name.replace(at, 1, std::to_string(d + (mOptions.mNotEmpty ? 1 : 0)));
        }
        mUndo->BeginTransaction(name, true);
    }
    Paste();
}

std::unique_ptr<ParamCopier> ParamCopier::Create(XmlNode* node, const std::string& name, BuilderContext& context,
                                                 IUndoSystem* undo)
{
    const std::vector<std::uint32_t> list = ParameterList(node, name, context);
    // A missing attribute reads as 0, which leaves the flags below off and the jump at none.
    const auto number = [&](const char* attribute) {
        const std::optional<std::string> text = RawAttribute(node, attribute);
        return text ? LeadingInt(*text) : 0;
    };
    const std::int32_t selectors = number("selectors_count");
    const std::int32_t jump = number("jump");
    // The three extra entries are, in order, the first block's first parameter, its last parameter
    // and the destination. The sum is done in 64 bits so that a huge count cannot overflow.
    if (selectors < 0 || static_cast<std::int64_t>(list.size()) != static_cast<std::int64_t>(selectors) + 3)
        KESTOVA_THROW("[ParamCopier] invalid number of parameters :" + std::to_string(list.size()));
    Options options;
    options.mIsData = number("is_data") == 1;
    options.mReset = number("reset") == 1;
    options.mPasteInSelected = number("paste-in-selected") == 1;
    options.mNotEmpty = number("not-empty") == 1;
    if (const std::optional<std::string> text = ConstAttribute(node, "transaction_name", context))
        options.mTransactionName = *text;
    const auto s = static_cast<std::size_t>(selectors);
    const std::uint32_t first = list[s];
    const std::uint32_t last = list[s + 1];
    if (last < first || jump < 0)
        KESTOVA_THROW("[ParamCopier] " + name + ": the last parameter of a block comes before its first");
    const std::int64_t n = static_cast<std::int64_t>(last) - first + 1;
    if (n * selectors > (1 << 16))
        KESTOVA_THROW("[ParamCopier] " + name + ": " + std::to_string(n * selectors) + " block parameters is too many");
    std::vector<std::uint32_t> ids(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(s));
    // `jump` is the number of parameters skipped between two blocks. First 100, last 103 and jump
    // 2 give n = 4, so block 0 is 100 to 103 and block 1 is 106 to 109.
    for (std::int64_t i = 0; i < selectors; ++i)
        for (std::int64_t j = 0; j < n; ++j)
            ids.push_back(static_cast<std::uint32_t>(i * (jump + n) + first + j));
    ids.push_back(list[s + 2]);
    return std::make_unique<ParamCopier>(name, context.mGenerator, ids, selectors, static_cast<std::int32_t>(n),
                                         std::move(options), undo);
}

} // namespace Kestova::JuceKestovaLib::Actions
