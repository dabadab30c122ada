#pragma once

// The walk of an element's children that expands the templating elements: <for> loops and
// <with> blocks that define scoped constants, <if> blocks walked or skipped, and <array>
// duplication driven by <replace>, <group> and <item>, which overwrites existing string
// constants for each duplicate. The callback receives the XML elements themselves, unchanged:
// templating acts only through the two constant tables, so attributes read inside the callback
// see the constants as they stand at that moment. Every failure throws CException; no JUCE here.

#include "jucekestovalib/src/DeclarativeUI/ConstantTables.h"

#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

namespace Kestova::JuceKestovaLib::DeclarativeUI {

// Walk flags, passed down to every nested walk.
enum TemplatingFlags : int
{
    kTemplatingNone = 0,
    kNumericConstants = 1, // <for> numbers and numeric aliases are also written as numeric constants
    kTimeArrays = 2,       // <for> and <array> elements with a "title" are timed
    kNoArrays = 4,         // <array>, <replace> and <group> are refused
};

using ChildCallback = std::function<void(XmlNode*)>;

// An <array> series expanded: one alias map per duplicate, with the template node (the array
// node itself or one of its <group> children) whose children it applies to.
using ArrayDuplicates = std::vector<std::pair<AliasMap, XmlNode*>>;

// Hands every element that the expansion of `node`'s children yields to `callback`, depth-first
// in document order. A non-empty `filter` passes only ordinary elements of that name (templating
// elements are expanded whatever the filter).
void ForEachChildNode(XmlNode* node, ConstantTables& tables, std::string_view filter, const ChildCallback& callback,
                      int flags);
void ForEachChildNodeWithConstants(XmlNode* node, ConstantTables& tables, const ChildCallback& callback, int flags);

ArrayDuplicates ReplaceNodeGetListOfAliasMap(XmlNode* node, const NumericConstants& constants);

// Loop variables that a "for" among the predefined styles left in the string constants of
// `tables` with their last values: a later loop or block of the same name takes such a name over
// instead of refusing it as an existing constant. The owner of the tables forgets its marks when
// the tables go.
void MarkLoopLeftover(const ConstantTables& tables, const std::string& name);
void ForgetLoopLeftovers(const ConstantTables& tables);

// No <replace> series may produce more duplicates than this: a typo in a bound must not exhaust
// memory.
inline constexpr std::size_t kMaxArrayDuplicates = 1u << 16;
// Nor may a <for> make more passes than this (a bound that is a typo, or a series that never ends).
inline constexpr std::int64_t kMaxLoopPasses = 1 << 16;

} // namespace Kestova::JuceKestovaLib::DeclarativeUI
