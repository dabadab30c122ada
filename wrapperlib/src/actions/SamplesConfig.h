#pragma once

// The samples declaration of an instrument: the "samplesmanager" element of its actions XML,
// with parameters named as they stand. The preset archive export and import work from it.

#include "basictools/xml/XmlTools.h"

#include <string>
#include <vector>

namespace Kestova::WrapperLib {

struct SamplesConfig
{
    SamplesConfig() = default;
    // Moved, never copied by accident: the source is left empty; moving into itself does nothing.
    SamplesConfig(SamplesConfig&& other) noexcept;
    SamplesConfig& operator=(SamplesConfig&& other) noexcept;
    SamplesConfig(const SamplesConfig&) = delete;
    SamplesConfig& operator=(const SamplesConfig&) = delete;
    // An explicit copy, for a caller that keeps the original (a slot's live declaration).
    SamplesConfig Clone() const;
    bool IsEmpty() const;

    std::vector<std::string> mIndexerParams;    // "indexer" "param", in order: the indexer ids
    std::vector<std::string> mExtensions;       // pooled "indexer" "extension" lists (".wav")
    std::vector<std::string> mSampleParams;     // "sample" "param"
    std::vector<std::string> mProcessorParams;  // "sample" "processor_param"
    std::vector<std::string> mIgnoreExportExtensions;
    std::vector<std::string> mIgnoreExportFolders;
    std::vector<std::string> mExportSubfolders; // "sample" "export-subfolder", one per sample
    bool mFullInAppExport = false;
};

// Appends what a "samplesmanager" element declares to `config` (names as written). Lists split on
// ';' only, untrimmed, empty trailing piece dropped. A child other than "indexer" or "sample", or
// one without its required parameter names, throws CException.
void GetAllParametersAndExtensions(const XmlNode* element, SamplesConfig& config);

} // namespace Kestova::WrapperLib
