/*
 * Turns parameter names written with a digit macro into numeric ranges: a name is resolved once
 * for the start digit and once for the next, and the distance between the two identifiers is the
 * block size. The macro sits in the builder's shared constants only while a name is expanded. A
 * read therefore refuses a constant that already has that name, sets its own, and removes it on
 * leaving the scope. A failed check throws, so a caller gets the complete list of ranges or none.
 */
#include "jucekestovalib/src/actions/ParamBlocks.h"

#include "basictools/Exception.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"

namespace Kestova::JuceKestovaLib::Actions {

using namespace DeclarativeUI;

namespace {

// Works for 0 to 9 only: 10 would give the character that follows '9', not two digits. Callers
// keep the number in range.
std::string DigitText(std::int32_t number)
{
    return std::string(1, static_cast<char>('0' + number));
}

// Leaves the macro behind in the context's constants, so the caller must hold a MacroScope around
// it. A second call overwrites the digit of the first.
std::string ExpandWithDigit(const std::string& text, std::int32_t number, BuilderContext& context)
{
    context.mStringConstants[kBlockIndexMacro] = DigitText(number);
    return ReplaceAliases(text, context.mStringConstants);
}

std::uint32_t Resolve(const std::string& owner, const std::string& name, BuilderContext& context)
{
    bool internal = false;
    return context.mParamIdLookup ? context.mParamIdLookup(owner, name, internal) : kNoParamId;
}

// Removes the macro constant on every way out of a read.
struct MacroScope
{
    BuilderContext& mContext;
    ~MacroScope() { mContext.mStringConstants.erase(kBlockIndexMacro); }
};

} // namespace

void CheckStartValue(const std::string& owner, std::int32_t startValue)
{
    // The limit is 8 and not 9 because the next digit is needed as well: a start of 8 compares the
    // names with 8 and 9.
    if (startValue < 0 || startValue > 8)
        KESTOVA_THROW(owner + ": start-value " + std::to_string(startValue) +
                      " is out of range: BLOCK_IDX stands for one digit, so the start value must lie between 0 and 8.");
}

// Returns kNoParamId, without throwing, when the name is unknown, so the caller has to test for
// it. `number` is not checked here and must be a single digit.
std::uint32_t ResolveWithBlockIndex(const std::string& text, const std::string& owner, std::int32_t number,
                                    BuilderContext& context)
{
    // The scope below erases the constant when it ends, so one defined earlier under this name
    // would be lost.
    if (context.mStringConstants.count(kBlockIndexMacro) != 0)
        KESTOVA_THROW(owner + ": macro BLOCK_IDX is already defined. Can't use param_block_selector :(");
    MacroScope scope{context};
    return Resolve(owner, ExpandWithDigit(text, number, context), context);
}

std::vector<BlockRange> ReadBlockRanges(const XmlNode* node, const std::string& owner, std::int32_t startValue,
                                        BuilderContext& context)
{
    CheckStartValue(owner, startValue);
    std::vector<BlockRange> ranges;
    for (const XmlAttribute* attribute = node->first_attribute("block-start-param"); attribute != nullptr;
         attribute = attribute->next_attribute("block-start-param")) {
        const std::string text(attribute->value(), attribute->value_size());
        const std::size_t at = text.find(kBlockIndexMacro);
        if (at == std::string::npos)
            KESTOVA_THROW(owner + ": block-start-param attribute MUST contain the BLOCK_IDX macro. It's required to "
                                  "compute the block size.");
        if (text.find(kBlockIndexMacro, at + 1) != std::string::npos)
            KESTOVA_THROW(owner + ": block-start-param attribute must contain the BLOCK_IDX macro ONLY ONCE.");
        if (context.mStringConstants.count(kBlockIndexMacro) != 0)
            KESTOVA_THROW(owner + ": macro BLOCK_IDX is already defined. Can't use param_block_selector :(");
        std::string firstName;
        std::string nextName;
        {
            MacroScope scope{context};
            firstName = ExpandWithDigit(text, startValue, context);
            nextName = ExpandWithDigit(text, startValue + 1, context);
        }
        const std::uint32_t a = Resolve(owner, firstName, context);
        const std::uint32_t b = Resolve(owner, nextName, context);
        // The comparison is strict because equal identifiers would give a block of size 0, which
        // holds nothing.
        if (a == kNoParamId || b == kNoParamId || !(a < b))
            KESTOVA_THROW(owner + ": bad parameter. '" + firstName + "' is greater than '" + nextName + "'");
        // A second name that does not resolve would otherwise give a block of about 2^32
        // parameters; a block larger than any section is refused the same way.
        if (b - a > kMaxBlockSize)
            KESTOVA_THROW(owner + ": bad parameter. '" + firstName + "' and '" + nextName + "' are " +
                          std::to_string(b - a) + " parameters apart, more than a block can hold (" +
                          std::to_string(kMaxBlockSize) + ")");
        // Identifiers 100 and 112 give first 100 and size 12, which holds 100 to 111; 112 already
        // belongs to the next section.
        ranges.push_back(BlockRange{a, b - a, text});
    }
    if (ranges.empty())
        KESTOVA_THROW(owner + ": param_block_selector needs at least one block-start-param attribute.");
    return ranges;
}

} // namespace Kestova::JuceKestovaLib::Actions
