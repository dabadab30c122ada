#pragma once

#include "basictools/xml/XmlTools.h"

#include <string>

namespace Kestova {

// A parsed document together with the text its nodes point into. Holds the parser's 64 KiB
// pool inline, so keep it on the heap.
class XmlTextDocument
{
public:
    // Parses `text` in the chosen mode; a parse error throws CException naming "<string>".
    XmlTextDocument(std::string text, bool full);

    XmlTextDocument(const XmlTextDocument&) = delete;
    XmlTextDocument& operator=(const XmlTextDocument&) = delete;

    XmlDocument& Document() { return mDocument; }
    const std::string& Text() const { return mText; }
    // The first top-level node, skipping a leading XML declaration; null when empty.
    XmlNode* Root() const { return mRoot; }

private:
    XmlDocument mDocument;
    std::string mText;
    XmlNode* mRoot = nullptr;
};

} // namespace Kestova
