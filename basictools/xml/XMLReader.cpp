#include "basictools/xml/XMLReader.h"

#include "basictools/log/Log.h"

#include <fstream>

namespace Kestova {

namespace {

void LogLocated(int line, const char* message, const std::string& path)
{
    CLog::LogMessage("gui", LOG_ERROR, __FILE__, ":", line, " [ ", "Kestova::XMLReader::XMLReader", " ] ", message, path);
}

} // namespace

XMLReader::XMLReader(const std::string& path)
{
    if (!std::ifstream(path).is_open()) {
        LogLocated(__LINE__, " File not found : ", path);
        return;
    }
    mDocument = std::make_unique<XmlDocument>();
    mRootNode = xml_tools::ReadXMLFileRoot(path, *mDocument, mText, false);
    if (mRootNode == nullptr) {
        LogLocated(__LINE__, " Error on opening XML file : ", path);
        return;
    }
    mLoaded = true;
}

XMLReader::~XMLReader() = default;

} // namespace Kestova
