#pragma once

#include "basictools/Exception.h"
#include "basictools/xml/XmlTextDocument.h"

#include <memory>
#include <string>
#include <string_view>

namespace DeclarativeUITest {

inline std::unique_ptr<Kestova::XmlTextDocument> ParseXml(const std::string& text)
{
    return std::make_unique<Kestova::XmlTextDocument>(text, false);
}

inline std::string NameOf(const Kestova::XmlNode* node)
{
    return {node->name(), node->name_size()};
}

// The CException text without its "(location:line)" tail, "no exception" when none was thrown,
// or the text of any other exception prefixed with "other: ".
template <typename F>
std::string MessageOf(F&& f)
{
    try {
        f();
    } catch (const Kestova::CException& e) {
        const std::string text = e.what();
        const std::size_t tail = text.rfind('(');
        return tail == std::string::npos ? text : text.substr(0, tail);
    } catch (const std::exception& e) {
        return std::string("other: ") + e.what();
    }
    return "no exception";
}

} // namespace DeclarativeUITest
