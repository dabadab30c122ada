#include "basictools/xml/XMLReader.h"

#include "basictools/log/LogForms.h"

#include <fstream>

namespace Kestova {

namespace {
constexpr std::uintmax_t kMaxFileBytes = 64u << 20;
}

XMLReader::XMLReader(const std::string& path)
{
    if (!xml_tools::IsReadableDataFile(path, kMaxFileBytes) || !std::ifstream(path).is_open()) {
        KLOG_AT("gui", LOG_ERROR, " File not found : ", path);
        return;
    }
    mDocument = std::make_unique<XmlDocument>();
    mRootNode = xml_tools::ReadXMLFileRoot(path, *mDocument, mText, false);
    if (mRootNode == nullptr) {
        KLOG_AT("gui", LOG_ERROR, " Error on opening XML file : ", path);
        return;
    }
    mLoaded = true;
}

XMLReader::~XMLReader() = default;

} // namespace Kestova
