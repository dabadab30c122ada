#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Kestova::Processor {

// Every parameter name of one synthesizer kind, built once into one block of text: the host reads
// the whole list in each instance it makes (thousands of names), and a name built level by level
// through the module tree costs about a thousand instructions, a lookup here a few.
// Immutable after construction, so any number of processors on any threads may read it.
class ParameterNameTable
{
public:
    // appendName(index, text) appends the name of index (in [0, count)) to `text`.
    template <typename AppendName>
    ParameterNameTable(std::uint32_t count, AppendName&& appendName)
    {
        mEnds.reserve(count);
        mText.reserve(std::size_t{count} * kTypicalNameLength);
        for (std::uint32_t index = 0; index < count; ++index) {
            appendName(index, mText);
            mEnds.push_back(static_cast<std::uint32_t>(mText.size()));
        }
    }

    std::uint32_t Count() const { return static_cast<std::uint32_t>(mEnds.size()); }

    // Empty past the end (and for a parameter without a name).
    std::string_view Name(std::uint32_t index) const
    {
        if (index >= mEnds.size())
            return {};
        const std::uint32_t begin = index == 0 ? 0 : mEnds[index - 1];
        return std::string_view(mText).substr(begin, mEnds[index] - begin);
    }

private:
    // Generous on purpose: the reserved tail that no name reaches is never touched, and a second,
    // fitted copy would touch every page again.
    static constexpr std::size_t kTypicalNameLength = 40;

    std::string mText;
    std::vector<std::uint32_t> mEnds; // one past each name's last character in mText
};

} // namespace Kestova::Processor
