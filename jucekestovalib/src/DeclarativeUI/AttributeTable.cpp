/*
 * Fills and searches the name-to-entry maps, and copies attribute values from one holder to
 * another through them. The copy walks the destination's table, reads both sides through getters
 * and writes through the destination's setter, so it needs no knowledge of the concrete classes.
 */
#include "jucekestovalib/src/DeclarativeUI/AttributeTable.h"

#include <stdexcept>

namespace Kestova::JuceKestovaLib {

// Owned and referenced strings share one kind, so the kind check in CopyAttributesFrom treats them
// alike.
AttributeKind KindOf(const AttributeValue& value)
{
    switch (value.GetIndex()) {
    case AttributeValue::kBool:
        return AttributeKind::Bool;
    case AttributeValue::kInt64:
        return AttributeKind::Int;
    case AttributeValue::kUInt64:
        return AttributeKind::UInt64;
    case AttributeValue::kDouble:
        return AttributeKind::Float;
    case AttributeValue::kString:
    case AttributeValue::kStringRef:
        return AttributeKind::String;
    default:
        return AttributeKind::Colour;
    }
}

const AttributeEntry* AttributeTable::Find(const std::string& name) const
{
    const auto found = mEntries.find(name);
    return found == mEntries.end() ? nullptr : &found->second;
}

// Replacing matters for a derived table: it starts with the base's entries, and adding the same
// name again overrides the inherited one.
AttributeTable& AttributeTable::Add(const std::string& name, AttributeEntry entry)
{
    mEntries.insert_or_assign(name, std::move(entry));
    return *this;
}

// The flags value 3 contains the bit kAttributeNotCopied (3 & 2 is 2), so CopyAttributesFrom
// passes over these entries before it calls their getters.
AttributeTable& AttributeTable::MakeAttribute(const std::string& name, AttributeValue value)
{
    const AttributeKind kind = KindOf(value);
    return Add(name, AttributeEntry{
                         kind,
                         value,
                         [value](const AttributesHolder&) { return value; },
                         [](AttributesHolder&, const AttributeValue&) {},
                         {},
                         kConstantAttributeFlags,
                     });
}

void AttributesHolder::CopyAttributesFrom(const AttributesHolder& source)
{
    const AttributeTable& destinationTable = GetAttributes();
    const AttributeTable& sourceTable = source.GetAttributes();
    // Comparing addresses is enough because a class shares one table; the lookup by name is then
    // needless.
    const bool sameTable = &destinationTable == &sourceTable;
    for (const auto& [name, entry] : destinationTable.GetEntries()) {
        if ((entry.flags & kAttributeNotCopied) != 0)
            continue;
        const AttributeEntry* sourceEntry = &entry;
        if (!sameTable) {
            sourceEntry = sourceTable.Find(name);
            if (sourceEntry == nullptr || sourceEntry->kind != entry.kind)
                continue;
        }
        // The source is read through its own table's getter, because a getter made for the
        // destination's class may reject a holder of another class.
        const AttributeValue value = sourceEntry->getter(source);
        const AttributeValue current = entry.getter(*this);
        // Skipping equal values spares setters that do more than assign, such as the image setter,
        // which calls AddImage.
        if (!value.IsEqual(current))
            entry.setter(*this, value);
    }
}

const AttributeEntry& AttributesHolder::GetAttributeAccessor(const AttributeTable& table, const std::string& name)
{
    if (const AttributeEntry* entry = table.Find(name))
        return *entry;
    throw std::out_of_range("attribute " + name + " not found.");
}

} // namespace Kestova::JuceKestovaLib
