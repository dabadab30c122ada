/*
 * Backs GUI controls with an in-memory table of parameters. The builder turns parameter text into
 * an id and makes controllers that look the entry up by that id on each access, and each
 * controller keeps its binding registered with the table while it lives. A write through a
 * controller can update its own binding first, then the table tells the others watching the same
 * id; a write from outside tells them all. Builder and controllers hold references to the table,
 * so it has to outlive them.
 */
#include "jucekestovalib/src/DeclarativeUI/StandaloneUIBuilder.h"

#include <algorithm>
#include <cmath>

namespace Kestova::JuceKestovaLib::DeclarativeUI {

namespace {

// Keeps an id, not a pointer to the entry, so it can be rebound and can exist for an id the table
// doesn't hold. In that case reads give 0, false or empty results and writes do nothing.
class TableController : public IParameterController
{
public:
    TableController(ParameterTable& table, std::uint32_t id, IViewControlled* binding)
        : mTable(table), mId(id), mBinding(binding)
    {
        // The table gets the address of mId, not its value, so a later Rebind is seen without
        // registering again. That address and the key are tied to this object, which is why
        // copying is deleted.
        mTable.Watch(this, &mId, mBinding);
    }
    // Must happen before mId goes away, because NotifyBindings reads the id through the stored
    // pointer.
    ~TableController() override { mTable.Unwatch(this); }
    TableController(const TableController&) = delete;
    TableController& operator=(const TableController&) = delete;

    std::uint32_t GetParamId() const override { return mId; }
    float GetValue() const override
    {
        const ParameterTable::Parameter* p = mTable.Find(mId);
        return p != nullptr ? p->mValue : 0.0f;
    }
    float GetDefaultValue() const override
    {
        const ParameterTable::Parameter* p = mTable.Find(mId);
        return p != nullptr ? p->mDefault : 0.0f;
    }
    void SetValue(float value, bool notify) override
    {
        ParameterTable::Parameter* p = mTable.Find(mId);
        // std::clamp would let a NaN through, so non-finite values are refused before it.
        if (p == nullptr || !std::isfinite(value))
            return;
        // Compared below with the clamped result, not the requested value: with 1.0 stored, a
        // write of 1.5 ends at 1.0 and the other views are not told.
        const float before = p->mValue;
        p->mValue = std::clamp(value, 0.0f, 1.0f);
        // notify governs only this controller's own binding; whether the others hear of it depends
        // on the value having changed.
        if (notify && mBinding != nullptr)
            mBinding->UpdateViewFromModel(static_cast<std::int32_t>(mId));
        // The parameter's other views follow a widget's change, as a plug-in's views follow it
        // (a write of the same value tells nobody, so two views never echo each other).
        if (p->mValue != before)
            mTable.NotifyBindings(mId, mBinding);
    }
    void SetData(const std::vector<std::uint8_t>& bytes, bool notify) override
    {
        ParameterTable::Parameter* p = mTable.Find(mId);
        if (p == nullptr || !p->IsData())
            return;
        p->mData = bytes;
        // A fixed size wins over the length given: with size 4, six bytes keep the first four and
        // two bytes gain two zeros. Size 0 means variable data, which keeps the length written.
        if (p->mDataSize > 0)
            p->mData.resize(p->mDataSize, 0);
        // Unlike in SetValue, this silences the other views too. Bytes are not compared with the
        // old ones, so writing the same data with notify set tells everyone again.
        if (!notify)
            return;
        // The writing view first, then the other views of the parameter, as a host's controller
        // tells every view of an edited data parameter.
        if (mBinding != nullptr)
            mBinding->UpdateViewFromModel(static_cast<std::int32_t>(mId));
        mTable.NotifyBindings(mId, mBinding);
    }
    bool IsData() const override
    {
        const ParameterTable::Parameter* p = mTable.Find(mId);
        return p != nullptr && p->IsData();
    }
    std::size_t GetDataSize() const override
    {
        const ParameterTable::Parameter* p = mTable.Find(mId);
        return p != nullptr ? p->mData.size() : 0;
    }
    std::vector<std::uint8_t> GetData() const override
    {
        const ParameterTable::Parameter* p = mTable.Find(mId);
        return p != nullptr ? p->mData : std::vector<std::uint8_t>{};
    }
    bool SelectForMidiAssignment(bool, bool) override { return false; }
    const std::string& GetUnit() const override
    {
        // The return is a reference, so the fallback needs an object that outlives the call.
        static const std::string none;
        const ParameterTable::Parameter* p = mTable.Find(mId);
        return p != nullptr ? p->mUnit : none;
    }
    bool NotifyTouched(bool rightButton, bool) override
    {
        ParameterTable::Parameter* p = mTable.Find(mId);
        if (p == nullptr)
            return false;
        // The press is recorded even when the answer is false.
        p->mTouches.push_back(rightButton);
        return p->mLearnTakesPresses;
    }
    bool BeginGesture() override
    {
        // An unknown id counts nothing but still answers true, as EndGesture does.
        if (ParameterTable::Parameter* parameter = mTable.Find(mId))
            ++parameter->mGestureBegins;
        return true;
    }
    bool EndGesture() override
    {
        if (ParameterTable::Parameter* parameter = mTable.Find(mId))
            ++parameter->mGestureEnds;
        return true;
    }
    std::int32_t GetNbValues() const override
    {
        const ParameterTable::Parameter* p = mTable.Find(mId);
        return p != nullptr ? static_cast<std::int32_t>(p->mItems.size()) : 0;
    }
    const std::string& GetName() const override
    {
        static const std::string none;
        const ParameterTable::Parameter* p = mTable.Find(mId);
        return p != nullptr ? p->mName : none;
    }
    std::vector<std::string> GetTextArray() const override
    {
        const ParameterTable::Parameter* p = mTable.Find(mId);
        return p != nullptr ? p->mItems : std::vector<std::string>{};
    }
    void GetValueText(std::string& text) const override
    {
        const ParameterTable::Parameter* p = mTable.Find(mId);
        if (p == nullptr) {
            text.clear();
        } else if (!p->mItems.empty()) {
            // The index is not checked here, so GetDiscreteValue has to stay between 0 and
            // mItems.size() - 1.
            text = p->mItems[static_cast<std::size_t>(GetDiscreteValue())];
        } else {
            // The normalised value with six decimals, without range or unit: 0.5 gives "0.500000".
            text = std::to_string(p->mValue);
        }
    }
    bool GetMappedRange(MappingTools::MappedRange& range) const override
    {
        const ParameterTable::Parameter* p = mTable.Find(mId);
        // On false the caller's range is left as it was.
        if (p == nullptr || !p->mRange.has_value())
            return false;
        range = *p->mRange;
        return true;
    }
    // Moves the watch along with the id, but tells no view; a binding shows the new parameter only
    // once it is updated.
    void Rebind(std::uint32_t id) { mId = id; }

private:
    ParameterTable& mTable;
    std::uint32_t mId;
    IViewControlled* mBinding;
};

} // namespace

std::uint32_t ParameterTable::Add(std::uint32_t id, Parameter parameter)
{
    // The name has to be read before the move on the next line empties it. A name used twice
    // resolves to the id added last.
    mIds[parameter.mName] = id;
    mParameters[id] = std::move(parameter);
    // Bit 31 is masked off so that an internal id doesn't push the automatic ones into the
    // internal range: adding 0x80000005 makes the next id 6, and adding 2 afterwards leaves it at
    // 6.
    mNextId = std::max(mNextId, (id & 0x7FFFFFFFu) + 1);
    return id;
}

ParameterTable::Parameter* ParameterTable::Find(std::uint32_t id)
{
    const auto found = mParameters.find(id);
    // std::map doesn't move its entries, so the pointer stays good when other parameters are
    // added.
    return found == mParameters.end() ? nullptr : &found->second;
}

const ParameterTable::Parameter* ParameterTable::Find(std::uint32_t id) const
{
    const auto found = mParameters.find(id);
    return found == mParameters.end() ? nullptr : &found->second;
}

bool ParameterTable::SetFromOutside(std::uint32_t id, float value)
{
    Parameter* p = Find(id);
    if (p == nullptr || !std::isfinite(value))
        return false;
    // No comparison with the old value: an outside write of the same value still reaches the
    // bindings, and none is skipped.
    p->mValue = std::clamp(value, 0.0f, 1.0f);
    NotifyBindings(id);
    return true;
}

bool ParameterTable::SetDataFromOutside(std::uint32_t id, const std::string& text)
{
    Parameter* p = Find(id);
    if (p == nullptr)
        return false;
    p->mData.assign(text.begin(), text.end());
    if (p->mDataSize > 0)
        p->mData.resize(p->mDataSize, 0);
    NotifyBindings(id);
    return true;
}

void ParameterTable::NotifyBindings(std::uint32_t id, const IViewControlled* skip)
{
    // A copy: a binding told may make or drop controllers.
    std::vector<IViewControlled*> bindings;
    // A binding served by several controllers on this id is collected once, so it gets one update
    // per change.
    for (const auto& [key, watcher] : mWatches) {
        if (*watcher.mId == id && watcher.mBinding != nullptr && watcher.mBinding != skip &&
            std::find(bindings.begin(), bindings.end(), watcher.mBinding) == bindings.end())
            bindings.push_back(watcher.mBinding);
    }
    // A controller made during this loop is not told in this round.
    for (IViewControlled* binding : bindings)
        binding->UpdateViewFromModel(static_cast<std::int32_t>(id));
}

std::uint32_t ParameterTable::FindId(const std::string& name) const
{
    const auto found = mIds.find(name);
    return found == mIds.end() ? kNoParamId : found->second;
}

// The base gets a null first argument, since the values come from the table.
StandaloneUIBuilder::StandaloneUIBuilder(ParameterTable& parameters, SmartComponent* root, std::int32_t slotIndex,
                                         IMidiAssignmentManager* midi)
    : UIBuilder(nullptr, midi, root, slotIndex), mParameters(parameters)
{
}

// The id is not checked and binding may be null: the controller handles both.
std::unique_ptr<IParameterController> StandaloneUIBuilder::CreateParameterController(std::uint32_t paramId,
                                                                                     SmartComponent*,
                                                                                     IViewControlled* binding)
{
    return std::make_unique<TableController>(mParameters, paramId, binding);
}

void StandaloneUIBuilder::ChangeControllerParam(IParameterController& controller, std::uint32_t newParamId)
{
    // Controllers of another type are left alone.
    if (auto* table = dynamic_cast<TableController*>(&controller))
        table->Rebind(newParamId);
}

std::uint32_t StandaloneUIBuilder::ResolveParamId(const std::string&, const std::string& parameterText, bool& internal)
{
    // The component name plays no part, so a parameter name means the same across the whole table.
    const std::uint32_t id = mParameters.FindId(parameterText);
    // Written only for a name that was found: 0x80000005 gives true and 5 gives false, while an
    // unknown name leaves the caller's flag untouched.
    if (id != kNoParamId)
        internal = (id & 0x80000000u) != 0;
    return id;
}

} // namespace Kestova::JuceKestovaLib::DeclarativeUI
