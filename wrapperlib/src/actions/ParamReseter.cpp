#include "wrapperlib/src/actions/ParamReseter.h"

#include "basictools/strings/NumberParse.h"
#include "jucekestovalib/src/DeclarativeUI/XmlTemplating.h"
#include "wrapperlib/src/actions/ActionForms.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Kestova::WrapperLib {

using namespace ActionForms;
namespace DeclarativeUI = JuceKestovaLib::DeclarativeUI;

namespace {

constexpr const char* kParamReseterSource = "wrapperlib/src/actions/ParamReseter";
constexpr const char* kParamReseterCreate = "Kestova::WrapperLib::ParamReseter::Create";
constexpr const char* kReadChild = "Kestova::WrapperLib::ParamReseter::ReadChildElement";

float ComputeResetValue(const ParamDescriptor& descriptor, const XmlNode* element, const ConstantTables& constants)
{
    const XmlAttribute* normalized = Attr(element, "defaultvalnorm");
    const XmlAttribute* mapped = Attr(element, "defaultvalmapped");
    const XmlAttribute* item = Attr(element, "default_item");
    if ((normalized != nullptr) + (mapped != nullptr) + (item != nullptr) > 1)
        throw CException("[ParamReseter] param " + descriptor.mName
                             + ": \"defaultvalnorm\", \"defaultvalmapped\", and \"default_item\" are exclusive.",
                         kParamReseterSource, __LINE__);
    if (normalized != nullptr)
        return static_cast<float>(Expression(Text(normalized), constants));
    if (mapped != nullptr)
        return descriptor.mValueMapping.ValueToNormalized(static_cast<float>(Expression(Text(mapped), constants)));
    if (item != nullptr) {
        const double value = Expression(Text(item), constants);
        const std::size_t count = descriptor.GetItemCount();
        const double d = std::trunc(value);
        if (!(d >= 0.0 && d < static_cast<double>(count))) {
            const std::string shown = std::isfinite(d) && std::fabs(d) < 1e15 ? std::to_string(static_cast<std::int64_t>(d))
                                                                              : Text(item);
            throw CException("[ParamReseter] " + descriptor.mName + ": default_item " + shown
                                 + " invalid. Parameter has " + std::to_string(count) + " discrete values.",
                             kParamReseterSource, __LINE__);
        }
        return count > 1 ? static_cast<float>(d) / static_cast<float>(count - 1) : 0.0f;
    }
    return descriptor.mDefaultValue.HoldsData() ? 0.0f : descriptor.mDefaultValue.GetFloat();
}

std::vector<std::uint8_t> ComputeResetData(const ParamDescriptor& descriptor, const XmlNode* element)
{
    const XmlAttribute* initValue = Attr(element, "datainitval");
    if (initValue == nullptr)
        throw CException("[ParamReseter] When using data, you must provide a data reset value.", kParamReseterSource, __LINE__);
    const XmlAttribute* typeAttribute = Attr(element, "datainitype");
    const std::string type = typeAttribute != nullptr ? Text(typeAttribute) : "float";
    std::vector<std::uint8_t> block(descriptor.mDefaultValue.GetByteCount(), 0);
    if (type == "float") {
        if (block.size() % 4 != 0)
            throw CException("When using datainitval, the datasize should be a multiple of 4", kParamReseterSource, __LINE__);
        const auto value = static_cast<float>(LenientDouble(Text(initValue)));
        for (std::size_t i = 0; i < block.size(); i += 4)
            std::memcpy(block.data() + i, &value, 4);
    } else if (type == "byte") {
        const std::int32_t value = LenientInt(Text(initValue));
        if (value < 0 || value > 255)
            throw CException("byte datainitval must be between 0 and 255.", kParamReseterSource, __LINE__);
        std::fill(block.begin(), block.end(), static_cast<std::uint8_t>(value));
    }
    return block;
}

void ReadParamElement(const XmlNode* element, const ParamNameResolver& resolve, IParamActionController& controller,
                      const ConstantTables& constants, ParamReseter::ItemResets& resets)
{
    const XmlAttribute* name = Attr(element, "name");
    const XmlAttribute* first = Attr(element, "first");
    const XmlAttribute* nb = Attr(element, "nb");
    if (name != nullptr ? (first != nullptr || nb != nullptr) : (first == nullptr || nb == nullptr))
        throw CException("[ParamReseter] param must either have a \"name\" attribute, or have the \"first\" and \"nb\" "
                         "attributes.",
                         kParamReseterSource, __LINE__);
    std::vector<std::uint32_t> ids;
    if (name != nullptr) {
        ids.push_back(resolve(WithConstants(Text(name), constants)));
    } else {
        const std::uint32_t firstId = resolve(WithConstants(Text(first), constants));
        const std::int32_t count = LenientInt(Text(nb));
        for (std::int32_t i = 0; i < count; ++i)
            ids.push_back(firstId + static_cast<std::uint32_t>(i));
    }
    for (const std::uint32_t id : ids) {
        controller.GetParam(id); // an unknown name fails the file here
        const ParamDescriptor& descriptor = controller.GetParamDescProxy().GetDescriptor(id);
        if (descriptor.mDefaultValue.HoldsData())
            resets.dataResets.push_back({id, ComputeResetData(descriptor, element)});
        else
            resets.floatResets.push_back({id, ComputeResetValue(descriptor, element, constants)});
    }
}

} // namespace

std::unique_ptr<ParamReseter> ParamReseter::Create(XmlNode* element, const std::string& elementName,
                                                   const ParamNameResolver& resolve,
                                                   IParamActionController& controller, ConstantTables& constants)
{
    const std::string sourceName = WithConstants(Required(element, "src", kParamReseterSource, __LINE__), constants);
    const std::uint32_t sourceId = resolve(sourceName);
    controller.GetParam(sourceId);
    const ParamDescriptor source = controller.GetParamDescProxy().GetDescriptor(sourceId);
    if (source.mItemList == nullptr)
        throw CException("[ParamReseter] SrcParam must be discrete: " + sourceName + " [" + elementName + "]", kParamReseterCreate,
                         __LINE__);
    const std::vector<std::string>& itemNames = source.GetItemTexts();

    ItemResets allItems;
    std::vector<ItemResets> itemResets;
    const auto readParams = [&](XmlNode* holder, ItemResets& resets) {
        DeclarativeUI::ForEachChildNode(holder, constants, "", [&](XmlNode* param) {
            ReadParamElement(param, resolve, controller, constants, resets);
        }, DeclarativeUI::kTemplatingNone);
    };
    DeclarativeUI::ForEachChildNodeWithConstants(element, constants, [&](XmlNode* child) {
        const std::string kind = NodeName(child);
        if (kind == "child") {
            ItemResets resets;
            resets.itemName = Required(child, "name", kParamReseterSource, __LINE__);
            if (std::find(itemNames.begin(), itemNames.end(), resets.itemName) == itemNames.end())
                throw CException("[ParamReseter] Child name:  " + resets.itemName + " not in params names.", kReadChild,
                                 __LINE__);
            readParams(child, resets);
            itemResets.push_back(std::move(resets));
        } else if (kind == "all") {
            readParams(child, allItems);
        } else {
            throw CException("[ParamReseter] Unknown node " + kind, kReadChild, __LINE__);
        }
    }, DeclarativeUI::kTemplatingNone);

    if (itemResets.size() != itemNames.size())
        throw CException("[ParamReseter] Number of child:  " + std::to_string(itemResets.size())
                             + " != Numbers of param values: " + std::to_string(itemNames.size()),
                         kParamReseterCreate, __LINE__);

    auto action = std::make_unique<ParamReseter>(std::move(allItems), sourceId, std::move(itemResets), controller);
    if (const XmlAttribute* bypass = Attr(element, "bypass-on-undo-redo"))
        action->SetBypassOnUndoRedo(xml_tools::GetBoolAttribute(bypass, NodeName(element), constants.mConstants));
    return action;
}

ParamReseter::ParamReseter(ItemResets allItems, std::uint32_t sourceId, std::vector<ItemResets> itemResets,
                           IParamActionController& controller)
    : mAllItems(std::move(allItems))
    , mSourceId(sourceId)
    , mItemResets(std::move(itemResets))
    , mController(controller)
    , mSourceRegistration(controller, sourceId, this)
{
}

bool ParamReseter::IsSuppressed(std::int32_t origin) const
{
    if (mController.IsPresetLoading() || origin == 1 || origin == 4)
        return true;
    for (std::int32_t slot = 0; slot < kSlotCount; ++slot) {
        if (mController.IsSlotGuiBeingBuilt(slot))
            return true;
    }
    return mBypassOnUndoRedo && mController.IsApplyingUndoRedo();
}

void ParamReseter::ParamChangedNotification(std::uint32_t paramId, const ParamValue& value, std::int32_t origin)
{
    if (paramId != mSourceId || value.HoldsData())
        return;
    const float sourceValue = value.GetFloat();
    if (IsSuppressed(origin)) {
        mLastSourceValue = sourceValue;
        return;
    }
    if (sourceValue == mLastSourceValue)
        return;
    mLastSourceValue = sourceValue;

    const std::vector<std::string>& items = mController.GetParamDescProxy().GetDescriptor(mSourceId).GetItemTexts();
    if (!items.empty()) {
        const std::string& item = items[ItemIndex(sourceValue, items.size())];
        const auto match = std::find_if(mItemResets.begin(), mItemResets.end(),
                                        [&](const ItemResets& resets) { return resets.itemName == item; });
        if (match != mItemResets.end())
            Apply(*match, origin);
    }
    Apply(mAllItems, origin);
}

void ParamReseter::Apply(const ItemResets& resets, std::int32_t origin)
{
    for (const FloatReset& reset : resets.floatResets) {
        const ParamValue value(reset.value);
        mController.RecordUndoableParamChange(origin, reset.paramId, value, false);
        mController.SetParamValue(kOriginAction, reset.paramId, value);
    }
    for (const DataReset& reset : resets.dataResets) {
        ParamValue value;
        value.SetData(reset.bytes.data(), reset.bytes.size());
        mController.RecordUndoableParamChange(origin, reset.paramId, value, false);
        mController.SetParamValue(kOriginAction, reset.paramId, value);
    }
}

} // namespace Kestova::WrapperLib
