#pragma once

#include "basictools/xml/XmlTools.h"

#include <memory>
#include <string>

namespace Kestova {

// Opens one XML file whose content sits under a top-level "rootnode" element and keeps it.
// A missing file or one without "rootnode" is logged and leaves the reader unloaded; a parse
// error throws from the constructor.
class XMLReader
{
public:
    explicit XMLReader(const std::string& path);
    virtual ~XMLReader();

    XMLReader(const XMLReader&) = delete;
    XMLReader& operator=(const XMLReader&) = delete;

    bool IsLoaded() const { return mLoaded; }
    XmlNode* RootNode() const { return mRootNode; }

private:
    bool mLoaded = false;
    std::unique_ptr<XmlDocument> mDocument;
    std::string mText;
    XmlNode* mRootNode = nullptr;
};

} // namespace Kestova
