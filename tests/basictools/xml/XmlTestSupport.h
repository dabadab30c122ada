#pragma once

#include "basictools/Exception.h"
#include "basictools/xml/XmlTextDocument.h"
#include "support/TestSupport.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

namespace ZephTest {

inline std::string XmlDataPath(const std::string& name)
{
    const char* root = std::getenv("ZEPH_TEST_DATA");
    return std::string(root != nullptr ? root : "tests/data") + "/xml/" + name;
}

inline std::unique_ptr<Kestova::XmlTextDocument> ParseXml(std::string text, bool full = false)
{
    return std::make_unique<Kestova::XmlTextDocument>(std::move(text), full);
}

// The CException text up to its "(file:line)" location, or "no exception".
template <typename Function>
std::string MessageOf(Function&& function)
{
    try {
        function();
    } catch (const std::exception& e) {
        std::string text = e.what();
        const std::size_t location = text.rfind('(');
        return location == std::string::npos ? text : text.substr(0, location);
    }
    return "no exception";
}

inline std::string_view NameOf(const Kestova::XmlNode* node)
{
    return node == nullptr ? std::string_view("<null>") : std::string_view(node->name(), node->name_size());
}

inline std::string_view ValueOf(const Kestova::XmlNode* node)
{
    return node == nullptr ? std::string_view("<null>") : std::string_view(node->value(), node->value_size());
}

} // namespace ZephTest
