#pragma once

// Per-class tables of named, typed attributes. Every object that GUI XML can declare is an
// AttributesHolder: its class's table lets anyone read and write its attributes by name, and
// lets a clone copy all copyable attributes of a template. Tables are built once per class (a
// function-local static), hold no pointer to any instance and are read-only afterwards.

#include "jucekestovalib/src/DeclarativeUI/AttributeValue.h"

#include <cstdint>
#include <functional>
#include <string>
#include <typeinfo>
#include <unordered_map>

namespace Kestova::JuceKestovaLib {

class AttributesHolder;

enum class AttributeKind : std::int32_t
{
    Bool = 0,
    Int = 1,
    UInt64 = 2,
    Float = 3,
    String = 4,
    Colour = 5,
};

AttributeKind KindOf(const AttributeValue& value);

// Flag bits of an entry.
inline constexpr std::uint32_t kAttributeNotCopied = 2;
inline constexpr std::uint32_t kConstantAttributeFlags = 3;
inline constexpr std::uint32_t kImageAttributeFlags = 4;

struct AttributeEntry
{
    using Getter = std::function<AttributeValue(const AttributesHolder&)>;
    using Setter = std::function<void(AttributesHolder&, const AttributeValue&)>;
    // (attribute text, owner's name) -> value; only some drawable entries have one.
    using Parser = std::function<AttributeValue(const std::string&, const std::string&)>;

    AttributeKind kind;
    AttributeValue defaultValue;
    Getter getter;
    Setter setter;
    Parser parser;
    std::uint32_t flags = 0;
};

// The holder seen as its concrete class. A table's accessors only ever receive holders of that
// class; anything else is a programming error and throws std::invalid_argument.
template <typename Holder>
const Holder& HolderAs(const AttributesHolder& holder);
template <typename Holder>
Holder& HolderAs(AttributesHolder& holder);

class AttributeTable
{
public:
    explicit AttributeTable(std::string name) : mName(std::move(name)) {}
    // A derived class's table: the base class's entries under the derived class's name.
    AttributeTable(std::string name, const AttributeTable& base) : mName(std::move(name)), mEntries(base.mEntries) {}

    const std::string& GetName() const { return mName; }
    const std::unordered_map<std::string, AttributeEntry>& GetEntries() const { return mEntries; }
    // Null when the table has no entry of that name.
    const AttributeEntry* Find(const std::string& name) const;

    // Adds or replaces one entry. Every builder returns the table so that calls chain.
    AttributeTable& Add(const std::string& name, AttributeEntry entry);

    // A read-only attribute publishing `value`; setting it does nothing.
    AttributeTable& MakeAttribute(const std::string& name, AttributeValue value);

    // An image role of the holder: the getter answers the role's file name (empty when none), the
    // setter adds the image. Holder provides GetImageFileName(role) and AddImage(role, file, bool).
    template <typename Holder>
    AttributeTable& MakeStringAttribute(const std::string& name);

    template <typename Holder>
    AttributeTable& MakeColourMemberAttribute(const std::string& name, juce::Colour Holder::*member,
                                              juce::Colour defaultColour = juce::Colour(0x00FFFFFFu));
    template <typename Holder>
    AttributeTable& MakeStringMemberAttribute(const std::string& name, std::string Holder::*member);
    template <typename Holder>
    AttributeTable& MakeFlagMemberAttribute(const std::string& name, bool Holder::*member, bool defaultValue);
    template <typename Holder>
    AttributeTable& MakeFloatMemberAttribute(const std::string& name, float Holder::*member, float defaultValue);

private:
    std::string mName;
    std::unordered_map<std::string, AttributeEntry> mEntries;
};

class AttributesHolder
{
public:
    virtual ~AttributesHolder() = default;
    virtual const AttributeTable& GetAttributes() const = 0;

    // Copies every copyable attribute of `source` onto this holder, calling a setter only where the
    // values differ. Between different classes only names present in both tables with the same
    // kind are copied. Exceptions of getters, setters and conversions pass through; entries handled
    // before keep their new values.
    void CopyAttributesFrom(const AttributesHolder& source);

    // The entry of that name; std::out_of_range "attribute <name> not found." when the table lacks it.
    static const AttributeEntry& GetAttributeAccessor(const AttributeTable& table, const std::string& name);
};

// ---- Template definitions -------------------------------------------------------------------

template <typename Holder>
const Holder& HolderAs(const AttributesHolder& holder)
{
    if (const auto* concrete = dynamic_cast<const Holder*>(&holder))
        return *concrete;
    throw std::invalid_argument(std::string("attribute holder is not a ") + typeid(Holder).name());
}

template <typename Holder>
Holder& HolderAs(AttributesHolder& holder)
{
    return const_cast<Holder&>(HolderAs<Holder>(static_cast<const AttributesHolder&>(holder)));
}

template <typename Holder>
AttributeTable& AttributeTable::MakeStringAttribute(const std::string& name)
{
    return Add(name, AttributeEntry{
                         AttributeKind::String,
                         AttributeValue(std::string()),
                         [name](const AttributesHolder& holder) {
                             return AttributeValue(std::string(HolderAs<Holder>(holder).GetImageFileName(name)));
                         },
                         [name](AttributesHolder& holder, const AttributeValue& value) {
                             const std::string& file = value;
                             HolderAs<Holder>(holder).AddImage(name, file, true);
                         },
                         {},
                         kImageAttributeFlags,
                     });
}

template <typename Holder>
AttributeTable& AttributeTable::MakeColourMemberAttribute(const std::string& name, juce::Colour Holder::*member,
                                                          juce::Colour defaultColour)
{
    return Add(name, AttributeEntry{
                         AttributeKind::Colour,
                         AttributeValue(defaultColour),
                         [member](const AttributesHolder& holder) {
                             return AttributeValue(HolderAs<Holder>(holder).*member);
                         },
                         [member](AttributesHolder& holder, const AttributeValue& value) {
                             const juce::Colour colour = value;
                             HolderAs<Holder>(holder).*member = colour;
                         },
                         {},
                         0,
                     });
}

template <typename Holder>
AttributeTable& AttributeTable::MakeStringMemberAttribute(const std::string& name, std::string Holder::*member)
{
    return Add(name, AttributeEntry{
                         AttributeKind::String,
                         AttributeValue(std::string()),
                         [member](const AttributesHolder& holder) {
                             return AttributeValue(std::cref(HolderAs<Holder>(holder).*member));
                         },
                         [member](AttributesHolder& holder, const AttributeValue& value) {
                             const std::string& text = value;
                             std::string& target = HolderAs<Holder>(holder).*member;
                             if (&text != &target)
                                 target = text;
                         },
                         {},
                         0,
                     });
}

template <typename Holder>
AttributeTable& AttributeTable::MakeFlagMemberAttribute(const std::string& name, bool Holder::*member,
                                                        bool defaultValue)
{
    return Add(name, AttributeEntry{
                         AttributeKind::Bool,
                         AttributeValue(defaultValue),
                         [member](const AttributesHolder& holder) {
                             return AttributeValue(HolderAs<Holder>(holder).*member);
                         },
                         [member](AttributesHolder& holder, const AttributeValue& value) {
                             const bool flag = value;
                             HolderAs<Holder>(holder).*member = flag;
                         },
                         {},
                         0,
                     });
}

template <typename Holder>
AttributeTable& AttributeTable::MakeFloatMemberAttribute(const std::string& name, float Holder::*member,
                                                         float defaultValue)
{
    return Add(name, AttributeEntry{
                         AttributeKind::Float,
                         AttributeValue(defaultValue),
                         [member](const AttributesHolder& holder) {
                             return AttributeValue(static_cast<double>(HolderAs<Holder>(holder).*member));
                         },
                         [member](AttributesHolder& holder, const AttributeValue& value) {
                             const float number = value;
                             HolderAs<Holder>(holder).*member = number;
                         },
                         {},
                         0,
                     });
}

} // namespace Kestova::JuceKestovaLib
