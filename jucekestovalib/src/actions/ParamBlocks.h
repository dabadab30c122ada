#pragma once

// Parameter blocks: the runs of parameter identifiers of identical sections (several envelopes,
// several function generators), the same parameter of the next section a fixed block size further
// on. A GUI XML element names the first parameter of a block with the macro "BLOCK_IDX" in place
// of the section number; the block size is the distance to the same name with the next number.
// Shared by the block selector and the block modifier. Message thread only.

#include "jucekestovalib/src/actions/ActionSupport.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib::Actions {

struct BlockRange
{
    std::uint32_t mFirst = 0;
    std::uint32_t mSize = 1;
    // The attribute's text as written (the ignore lists of the modifier name a range by it).
    std::string mText;

    bool Holds(std::uint32_t id) const { return id >= mFirst && id - mFirst < mSize; }
};

inline constexpr const char* kBlockIndexMacro = "BLOCK_IDX";
// A block is one section's parameters: no section of a plug-in has more. Anything larger comes
// from a name that did not resolve (its identifier is all bits set).
inline constexpr std::uint32_t kMaxBlockSize = 1u << 16;

// The macro stands for one decimal digit: the start value and the next number must both be one.
void CheckStartValue(const std::string& owner, std::int32_t startValue);

// Every "block-start-param" attribute of `node`, in document order, as a range. Throws CException
// with the owner's name for a missing or repeated macro, a macro already defined as a constant,
// names that do not resolve or are not in increasing order, and for no attribute at all.
std::vector<BlockRange> ReadBlockRanges(const XmlNode* node, const std::string& owner, std::int32_t startValue,
                                        BuilderContext& context);

// The identifier of a parameter name written with the macro, the macro standing for `number`.
std::uint32_t ResolveWithBlockIndex(const std::string& text, const std::string& owner, std::int32_t number,
                                    BuilderContext& context);

} // namespace Kestova::JuceKestovaLib::Actions
