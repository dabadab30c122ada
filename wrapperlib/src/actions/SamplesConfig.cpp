#include "wrapperlib/src/actions/SamplesConfig.h"

#include "wrapperlib/src/actions/ActionForms.h"

#include <algorithm>
#include <cctype>

namespace Kestova::WrapperLib {

using namespace ActionForms;

namespace {

constexpr const char* kSamplesConfigSource = "Kestova::WrapperLib::GetAllParametersAndExtensions";

// "a;b;" -> {a, b}; ";a" -> {"", a}.
void AppendList(const std::string& text, std::vector<std::string>& list)
{
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find(';', start), text.size());
        list.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

// The integer value of the leading digits (0 when there are none).
long LeadingNumber(const std::string& text)
{
    long number = 0;
    std::size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
        ++at;
    const bool negative = at < text.size() && text[at] == '-';
    if (at < text.size() && (text[at] == '-' || text[at] == '+'))
        ++at;
    for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) && number < 1000000000L; ++at)
        number = number * 10 + (text[at] - '0');
    return negative ? -number : number;
}

template <typename Vector>
void MoveVector(Vector& to, Vector& from)
{
    to = std::move(from);
    from.clear();
}

} // namespace

SamplesConfig::SamplesConfig(SamplesConfig&& other) noexcept
{
    *this = std::move(other);
}

SamplesConfig& SamplesConfig::operator=(SamplesConfig&& other) noexcept
{
    if (this == &other)
        return *this;
    MoveVector(mIndexerParams, other.mIndexerParams);
    MoveVector(mExtensions, other.mExtensions);
    MoveVector(mSampleParams, other.mSampleParams);
    MoveVector(mProcessorParams, other.mProcessorParams);
    MoveVector(mIgnoreExportExtensions, other.mIgnoreExportExtensions);
    MoveVector(mIgnoreExportFolders, other.mIgnoreExportFolders);
    MoveVector(mExportSubfolders, other.mExportSubfolders);
    mFullInAppExport = other.mFullInAppExport;
    other.mFullInAppExport = false;
    return *this;
}

SamplesConfig SamplesConfig::Clone() const
{
    SamplesConfig copy;
    copy.mIndexerParams = mIndexerParams;
    copy.mExtensions = mExtensions;
    copy.mSampleParams = mSampleParams;
    copy.mProcessorParams = mProcessorParams;
    copy.mIgnoreExportExtensions = mIgnoreExportExtensions;
    copy.mIgnoreExportFolders = mIgnoreExportFolders;
    copy.mExportSubfolders = mExportSubfolders;
    copy.mFullInAppExport = mFullInAppExport;
    return copy;
}

bool SamplesConfig::IsEmpty() const
{
    return mIndexerParams.empty() && mExtensions.empty() && mSampleParams.empty() && mProcessorParams.empty() &&
           mIgnoreExportExtensions.empty() && mIgnoreExportFolders.empty() && mExportSubfolders.empty() &&
           !mFullInAppExport;
}

void GetAllParametersAndExtensions(const XmlNode* element, SamplesConfig& config)
{
    for (const XmlAttribute* a = element->first_attribute(); a != nullptr; a = a->next_attribute()) {
        const std::string name(a->name(), a->name_size());
        if (name == "ignore-export-ext")
            AppendList(Text(a), config.mIgnoreExportExtensions);
        else if (name == "ignore-export-folders")
            AppendList(Text(a), config.mIgnoreExportFolders);
        else if (name == "full-inapp-export")
            config.mFullInAppExport = LeadingNumber(Text(a)) > 0;
    }
    ForEachElement(element, [&](const XmlNode* child) {
        const std::string name = NodeName(child);
        if (name == "indexer") {
            if (const XmlAttribute* extension = Attr(child, "extension"))
                AppendList(Text(extension), config.mExtensions);
            const XmlAttribute* param = Attr(child, "param");
            if (param == nullptr)
                throw CException("[SAMPLES MANAGER] missing param id for indexer " + name, kSamplesConfigSource, __LINE__);
            config.mIndexerParams.push_back(Text(param));
        } else if (name == "sample") {
            const XmlAttribute* param = Attr(child, "param");
            const XmlAttribute* processor = Attr(child, "processor_param");
            if (param == nullptr || processor == nullptr)
                throw CException("[SAMPLES MANAGER] missing param id for sample and/or processor path " + name, kSamplesConfigSource,
                                 __LINE__);
            config.mSampleParams.push_back(Text(param));
            config.mProcessorParams.push_back(Text(processor));
            const XmlAttribute* subfolder = Attr(child, "export-subfolder");
            config.mExportSubfolders.push_back(subfolder != nullptr ? Text(subfolder) : std::string());
        } else {
            throw CException("[SAMPLES MANAGER] unknown tag name " + name, kSamplesConfigSource, __LINE__);
        }
    });
}

} // namespace Kestova::WrapperLib
