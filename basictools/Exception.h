#pragma once

#include <cstdint>
#include <exception>
#include <string>

namespace Kestova {

// The one exception type of every module. Its text is "message(location:line)", built once.
class CException : public std::exception
{
public:
    CException(const std::string& message, const std::string& location, std::int32_t line);

    const char* what() const noexcept override { return mText.c_str(); }

private:
    std::string mText;
};

} // namespace Kestova

// Throws a CException located at the calling source line.
#define KESTOVA_THROW(message) throw ::Kestova::CException((message), __FILE__, __LINE__)
