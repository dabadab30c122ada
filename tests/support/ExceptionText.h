#pragma once

// An exception's message without the "(file ...)" place its thrower appends.

#include <exception>
#include <string>

namespace ZephTest {

inline std::string MessageOf(const std::exception& error)
{
    std::string text = error.what();
    const std::size_t at = text.rfind('(');
    return at == std::string::npos ? text : text.substr(0, at);
}

} // namespace ZephTest
