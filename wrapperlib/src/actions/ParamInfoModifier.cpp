#include "wrapperlib/src/actions/ParamInfoModifier.h"

#include "basictools/strings/NumberParse.h"
#include "wrapperlib/src/KestovaProcessor/ContentLoader.h"
#include "wrapperlib/src/actions/ActionForms.h"

namespace Kestova::WrapperLib {

using namespace ActionForms;

namespace {

constexpr const char* kParamInfoModifierSource = "wrapperlib/src/actions/ParamInfoModifier";

ParamInfoModifier::InfoEntry ReadEntry(const XmlNode* child, const ConstantTables& constants)
{
    ParamInfoModifier::InfoEntry entry;
    entry.title = WithConstants(Required(child, "name", kParamInfoModifierSource, __LINE__), constants);
    entry.reset = Attr(child, "reset_on_change") != nullptr;
    if (const auto mapping = ContentLoader::ReadMappingAttributes(child, entry.title))
        entry.range = mapping->range;
    const XmlAttribute* normalized = Attr(child, "defaultvalnorm");
    const XmlAttribute* mapped = Attr(child, "defaultvalmapped");
    if (normalized != nullptr && mapped != nullptr)
        throw CException("Param " + entry.title + ": can't have both defaultvalnorm and defaultvalmapped.", kParamInfoModifierSource,
                         __LINE__);
    if (normalized != nullptr)
        entry.defaultValue = static_cast<float>(LenientDouble(Text(normalized)));
    else if (mapped != nullptr)
        entry.defaultValue = entry.range.ValueToNormalized(static_cast<float>(LenientDouble(Text(mapped))));
    if (const XmlAttribute* unit = Attr(child, "unit"))
        entry.unit = Text(unit);
    return entry;
}

} // namespace

std::unique_ptr<ParamInfoModifier> ParamInfoModifier::Create(const XmlNode* element, const ParamNameResolver& resolve,
                                                             IParamActionController& controller,
                                                             ConstantTables& constants)
{
    const std::uint32_t sourceId = resolve(WithConstants(Required(element, "src", kParamInfoModifierSource, __LINE__), constants));
    const std::uint32_t destinationId = resolve(WithConstants(Required(element, "dest", kParamInfoModifierSource, __LINE__), constants));

    std::vector<InfoEntry> entries;
    ForEachElement(element, [&](const XmlNode* child) {
        if (NodeName(child) != "child")
            throw CException("[ParamInfoModifier] Unknown node " + NodeName(child), kParamInfoModifierSource, __LINE__);
        entries.push_back(ReadEntry(child, constants));
    });

    // Every item of the source must select an entry: a shorter list would be read past its end.
    controller.GetParam(sourceId);
    const std::size_t items = controller.GetParamDescProxy().GetDescriptor(sourceId).GetItemCount();
    if (items == 0)
        throw CException("[ParamInfoModifier] Source parameter must be discrete", kParamInfoModifierSource, __LINE__);
    if (entries.size() != items)
        throw CException("[ParamInfoModifier] Number of child: " + std::to_string(entries.size())
                             + " != Numbers of param values: " + std::to_string(items),
                         kParamInfoModifierSource, __LINE__);
    controller.GetParam(destinationId);
    return std::make_unique<ParamInfoModifier>(std::move(entries), controller, sourceId, destinationId);
}

ParamInfoModifier::ParamInfoModifier(std::vector<InfoEntry> entries, IParamActionController& controller,
                                     std::uint32_t sourceId, std::uint32_t destinationId)
    : mEntries(std::move(entries))
    , mController(controller)
    , mSourceId(sourceId)
    , mDestinationId(destinationId)
    , mSourceRegistration(controller, sourceId, this)
{
}

void ParamInfoModifier::ParamChangedNotification(std::uint32_t paramId, const ParamValue& value, std::int32_t)
{
    if (paramId != mSourceId || mEntries.empty() || value.HoldsData())
        return;
    const std::size_t items = mController.GetParamDescProxy().GetDescriptor(mSourceId).GetItemCount();
    const InfoEntry& entry = mEntries[std::min(ItemIndex(value.GetFloat(), items), mEntries.size() - 1)];
    mController.SetParamTitle(mDestinationId, entry.title);
    mController.SetParamDefault(mDestinationId, entry.defaultValue);
    mController.SetParamValueMapping(mDestinationId, entry.range);
    mController.SetParamUnit(mDestinationId, entry.unit);
    if (entry.reset)
        mController.SetParamValue(kOriginAction, mDestinationId, ParamValue(entry.defaultValue));
}

} // namespace Kestova::WrapperLib
