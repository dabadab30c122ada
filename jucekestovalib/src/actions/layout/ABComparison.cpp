/*
 * Keeps two copies of the compared parameters, one live and one set aside, and exchanges or
 * duplicates them as undoable steps. Create turns the bound marker parameters into a list of ids,
 * and the constructor builds matching maps from it, one pair for float values and one for data
 * blocks. Parameter changes flow through UpdateViewFromModel into the live maps; SwitchAB writes
 * the set-aside maps back to the controllers. InitAfterAllGUILoaded has to run before the first
 * switch, since until then the live maps hold zeros and the others hold defaults or zeros.
 */
#include "jucekestovalib/src/actions/layout/ABComparison.h"

#include "basictools/Exception.h"
#include "jucekestovalib/src/DeclarativeUI/ParameterStorage.h"
#include "jucekestovalib/src/Preset/IUndoSystem.h"

namespace Kestova::JuceKestovaLib::Actions {

using namespace DeclarativeUI;

namespace {

// The top bit splits the ids into two runs: host-visible ones count up from 0, internal ones from
// 0x80000000.
constexpr std::uint32_t kInternalBit = 0x80000000u;

// Gives kNoParamId when the attribute or the lookup is absent. Unlike the role probe in Create, it
// lets an exception from the lookup pass to the caller.
std::uint32_t ResolveName(XmlNode* node, const char* attribute, const std::string& name, BuilderContext& context)
{
    const std::optional<std::string> text = ConstAttribute(node, attribute, context);
    if (!text || !context.mParamIdLookup)
        return kNoParamId;
    bool internal = false;
    return context.mParamIdLookup(name, *text, internal);
}

} // namespace

// The two "last" parameters act as upper bounds: all ids up to them are probed, whether bound to
// the element or not. With last ids 2 and 0x80000001, the ids 0, 1, 2, 0x80000000 and 0x80000001
// are tried.
std::unique_ptr<ABComparison> ABComparison::Create(XmlNode* node, const std::string& name, BuilderContext& context,
                                                   IUndoSystem* undo)
{
    const std::vector<std::uint32_t> bound = ParameterList(node, name, context);
    std::uint32_t lastVst = kNoParamId;
    std::uint32_t lastInternal = kNoParamId;
    std::uint32_t view = kNoParamId;
    // A role is played by the bound parameter of that name (the name resolved as the binding
    // resolves it, or the controller's own name).
    const auto role = [&](const std::string& roleName) {
        bool internal = false;
        // Only a probe: an instrument without a parameter of that name (the product) is no error,
        // though an editor's lookup refuses unknown names.
        std::uint32_t named = kNoParamId;
        try {
            named = context.mParamIdLookup ? context.mParamIdLookup(name, roleName, internal) : kNoParamId;
        } catch (const CException&) {
            named = kNoParamId;
        }
        // A name that resolves to a parameter outside the bound list plays no role, so the
        // resolved id counts only when it is found here.
        for (const std::uint32_t id : bound) {
            if (id == named)
                return id;
            if (context.mGenerator != nullptr) {
                const std::unique_ptr<IParameterController> c =
                    context.mGenerator->CreateParameterController(id, nullptr, nullptr);
                if (c != nullptr && c->GetName() == roleName)
                    return id;
            }
        }
        return kNoParamId;
    };
    lastVst = role("LastVSTParam");
    lastInternal = role("LastInternalParam");
    view = role("ABView");
    // The product names its last parameters of each list instead of keeping marker parameters.
    if (lastVst == kNoParamId)
        lastVst = ResolveName(node, "last-vst-param", name, context);
    if (lastInternal == kNoParamId)
        lastInternal = ResolveName(node, "last-internal-param", name, context);
    // The view has no attribute to fall back on, so it must be among the bound parameters. The bit
    // tests keep each bound in its own run, which the two loops below rely on.
    if (bound.empty() || lastVst == kNoParamId || lastInternal == kNoParamId || view == kNoParamId ||
        (lastVst & kInternalBit) != 0 || (lastInternal & kInternalBit) == 0)
        throw CException("[AB Comparison] last VST, last Internal, AB View, and preset loading params must be defined.",
                         "Kestova::JuceKestovaLib::ABComparison::Create", __LINE__);
    std::vector<std::uint32_t> ids;
    // Ids without a usable controller are passed over, so gaps in the numbering do no harm. The
    // view is held back here because it must appear once, at the end.
    const auto probe = [&](std::uint32_t id) {
        if (id == view)
            return;
        const std::unique_ptr<IParameterController> c = context.mGenerator->CreateParameterController(id, nullptr, nullptr);
        if (c != nullptr && c->IsValid() && IsStorableParameter(*c) && !IsBypassParameter(*c))
            ids.push_back(id);
    };
    for (std::uint32_t id = 0; id <= lastVst; ++id)
        probe(id);
    for (std::uint32_t id = kInternalBit; id <= lastInternal; ++id)
        probe(id);
    ids.push_back(view);
    return std::make_unique<ABComparison>(name, context.mGenerator, ids, undo);
}

// `ids` must not be empty: its last element becomes the view parameter.
ABComparison::ABComparison(const std::string& name, IParameterControllerGenerator* generator,
                           const std::vector<std::uint32_t>& ids, IUndoSystem* undo)
    : ActionBinding(generator, ids)
    , ISmartComponentListener(name)
    , mUndo(undo)
    , mViewParam(ids.back())
{
    RegisterSignal<void(int)>("StartSwitchingStates", &mStartSwitching);
    RegisterSlot<void()>("SwitchStates", [this] { SwitchAB(); });
    RegisterSlot<void()>("DuplicateState", [this] { DuplicateAB(true); });
    // Stops one short of the end to leave out the view; writing it as i + 1 also avoids wrapping
    // below zero when there are no entries.
    for (std::size_t i = 0; i + 1 < EntryCount(); ++i) {
        IParameterController* c = EntryController(i);
        if (c == nullptr)
            continue;
        const std::uint32_t id = c->GetParamId();
        // A parameter goes either to the value maps or to the block maps, with the same key in the
        // live and the other map. SwitchAB and UpdateViewFromModel depend on this.
        if (c->IsData()) {
            mOtherData[id].assign(c->GetDataSize(), 0);
            mCurrentData[id].assign(c->GetDataSize(), 0);
        } else {
            mCurrent[id] = 0.0f;
            mOther[id] = c->GetDefaultValue();
        }
    }
}

void ABComparison::UpdateViewFromModel(std::int32_t paramId)
{
    // SwitchAB maintains the live maps itself. If a change reported during SetData were stored
    // here, the old block would be lost before it is swapped to the other side.
    if (mSwitching)
        return;
    const auto id = static_cast<std::uint32_t>(paramId);
    if (const auto value = mCurrent.find(id); value != mCurrent.end()) {
        if (IParameterController* c = ControllerOf(id))
            value->second = c->GetValue();
    } else if (const auto block = mCurrentData.find(id); block != mCurrentData.end()) {
        if (IParameterController* c = ControllerOf(id)) {
            block->second = c->GetData();
            // Keeps the block at the parameter's data size: shorter data is filled up with zeros,
            // longer data is cut.
            block->second.resize(c->GetDataSize(), 0);
        }
    }
}

void ABComparison::InitAfterAllGUILoaded()
{
    // UpdateViewFromModel only assigns to keys that exist already, so the maps may be walked while
    // it runs.
    for (const auto& [id, value] : mCurrent)
        UpdateViewFromModel(static_cast<std::int32_t>(id));
    for (const auto& [id, block] : mCurrentData)
        UpdateViewFromModel(static_cast<std::int32_t>(id));
    // Opening the editor is no edit: the history gets no step for it.
    DuplicateAB(false);
}

// Example: with 0.5 live and 0.8 set aside, the controller is given 0.8, then the live map holds
// 0.8 and the other 0.5. A second switch restores the start, which is why one lambda serves for
// both undo and redo.
void ABComparison::SwitchAB()
{
    bool recorded = false;
    // While a step is replayed IsNavigating holds, so the SwitchAB call inside the lambda records
    // no further step.
    if (mUndo != nullptr && mUndo->IsEnabled() && !mUndo->IsNavigating()) {
        const auto step = [this] {
            SwitchAB();
            // Turns 0 into 1 and 1 into 0.
            if (IParameterController* view = ControllerOf(mViewParam))
                view->SetValue(1.0f - view->GetValue(), false);
            return true;
        };
        // A step of its own, even right after another edit.
        mUndo->BeginTransaction("Switch A / B", true);
        mUndo->AddLambdaChange(step, step, "Switch A / B");
        mUndo->EndTransaction(false);
        // Disabled only after the step is closed, so that the parameter writes below do not add
        // edits of their own to the history.
        mUndo->SetEnabled(false);
        recorded = true;
    }
    mStartSwitching(1);
    mSwitching = true;
    const Values previous = mCurrent;
    for (const auto& [id, value] : mOther) {
        const auto live = mCurrent.find(id);
        // Only values that differ are written. Two "less than" tests also treat a NaN as
        // unchanged, where != would not.
        if (live != mCurrent.end() && (value < live->second || live->second < value))
            if (IParameterController* c = ControllerOf(id))
                c->SetValue(value, false);
    }
    mCurrent = mOther;
    mOther = previous;
    // Blocks are written without comparing them first. The swap then moves the old live block to
    // the other side without copying its bytes.
    for (auto& [id, other] : mOtherData) {
        if (IParameterController* c = ControllerOf(id))
            c->SetData(other, false);
        std::swap(other, mCurrentData[id]);
    }
    // Cleared before the closing signal, so listeners told 0 already see IsSwitching() as false
    // and changes are followed again.
    mSwitching = false;
    mStartSwitching(0);
    if (recorded)
        mUndo->SetEnabled(true);
}

void ABComparison::DuplicateAB(bool record)
{
    if (record && mUndo != nullptr && !mUndo->IsNavigating()) {
        // Snapshots taken before the overwrite, since undo needs the old other setting. Undo puts
        // back just these maps; the live setting and the controllers stay as they are.
        auto values = std::make_shared<Values>(mOther);
        auto blocks = std::make_shared<Blocks>(mOtherData);
        mUndo->BeginTransaction("Duplicate A / B", true);
        // Redo copies whatever is live at that moment, not a stored copy; being a replay, it
        // records nothing.
        mUndo->AddLambdaChange([this] { DuplicateAB(true); return true; },
                               [this, values, blocks] {
                                   mOther = *values;
                                   mOtherData = *blocks;
                                   return true;
                               },
                               "Duplicate A / B");
        mUndo->EndTransaction(false);
    }
    mOther = mCurrent;
    mOtherData = mCurrentData;
}

} // namespace Kestova::JuceKestovaLib::Actions
