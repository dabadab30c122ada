#pragma once

#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

namespace Kestova::stlutils {

// The strings of [first, last) with `separator` between them. A random-access `last` before
// `first` throws std::invalid_argument.
template <typename Iterator>
std::string join(Iterator first, Iterator last, std::string_view separator = " ")
{
    using Category = typename std::iterator_traits<Iterator>::iterator_category;
    if constexpr (std::is_base_of_v<std::random_access_iterator_tag, Category>) {
        if (last < first)
            throw std::invalid_argument("stlutils::join : end must be reachable from begin");
    }
    if (first == last)
        return {};

    std::size_t length = 0;
    std::size_t count = 0;
    for (Iterator it = first; it != last; ++it, ++count)
        length += std::string_view(*it).size();
    std::string result;
    result.reserve(length + (count - 1) * separator.size());

    result.append(std::string_view(*first));
    for (Iterator it = std::next(first); it != last; ++it) {
        result.append(separator);
        result.append(std::string_view(*it));
    }
    return result;
}

} // namespace Kestova::stlutils
