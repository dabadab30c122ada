#include "wrapperlib/src/VST3/HostDetection.h"

#include "wrapperlib/src/KestovaProcessor/HostTypeNames.h"

#include "basictools/resources/Paths.h"

#include <array>

namespace Kestova::WrapperLib {

namespace {

enum class Subject
{
    Name, // the executable's file name
    Path, // the executable's full path
};

struct HostRule
{
    const char* text; // sought case-insensitively
    Subject in;
    std::int32_t kind;
};

// Tested in this order; the first row whose text occurs in its subject decides. Broad rows
// ("Live ", "Cubase", "Wavelab") come after the narrow ones they contain.
constexpr HostRule kHostRules[] = {
    {"Live 6.", Subject::Name, kHostAbletonLive6},
    {"Live 7.", Subject::Name, kHostAbletonLive7},
    {"Live 8.", Subject::Name, kHostAbletonLive8},
    {"Live ", Subject::Name, kHostAbletonLive},
    {"Audition", Subject::Name, kHostAdobeAudition},
    {"Adobe Premiere", Subject::Name, kHostAdobePremiere},
    {"ProTools", Subject::Name, kHostProTools},
    {"SONAR 8", Subject::Path, kHostSonar8},
    {"SONAR", Subject::Name, kHostSonar},
    {"Cakewalk", Subject::Name, kHostSonar},
    {"Logic", Subject::Name, kHostAppleLogic},
    {"Tracktion 3", Subject::Path, kHostTracktion3},
    {"Tracktion", Subject::Name, kHostTracktion},
    {"reaper", Subject::Name, kHostReaper},
    {"Cubase4", Subject::Name, kHostCubase4},
    {"Cubase5", Subject::Name, kHostCubase5},
    {"Cubase6", Subject::Name, kHostCubase6},
    {"Cubase7", Subject::Name, kHostCubase7},
    {"Cubase", Subject::Name, kHostCubase},
    {"VSTBridgeApp", Subject::Name, kHostCubase5Bridged},
    {"Wavelab 5", Subject::Path, kHostWavelab5},
    {"Wavelab 6", Subject::Path, kHostWavelab6},
    {"Wavelab 7", Subject::Path, kHostWavelab7},
    {"Wavelab 8", Subject::Path, kHostWavelab8},
    {"Nuendo", Subject::Path, kHostNuendo},
    {"Wavelab", Subject::Name, kHostWavelab},
    {"TestHost", Subject::Name, kHostTestHost},
    {"rm-host", Subject::Name, kHostMuseReceptor},
    {"FL", Subject::Name, kHostFruityLoops},
    {"Studio One", Subject::Path, kHostStudioOne},
    {"Digital Performer", Subject::Path, kHostDigitalPerformer},
    {"VST_Scanner", Subject::Name, kHostVstScanner},
    {"Merging Technologies", Subject::Path, kHostPyramix},
    {"Sam", Subject::Name, kHostSamplitude},
    {"Bitwig", Subject::Name, kHostBitwigStudio},
    {"Mixbus", Subject::Name, kHostMixbus},
    {"Reason", Subject::Name, kHostReason},
    {"Komplete Kontrol", Subject::Name, kHostKompleteKontrol},
    {"Maschine", Subject::Name, kHostMaschine},
    {"Zeph V", Subject::Name, kHostKestovaStandalone}, // the product's own stand-alone application
};

static_assert(kHostTypeNames.size() == static_cast<std::size_t>(kHostKindCount));

// ASCII letters only: other bytes (UTF-8 sequences included) must match exactly.
constexpr char FoldCase(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool ContainsIgnoringCase(std::string_view haystack, std::string_view needle)
{
    if (needle.size() > haystack.size())
        return false;
    for (std::size_t start = 0; start + needle.size() <= haystack.size(); ++start) {
        std::size_t i = 0;
        while (i < needle.size() && FoldCase(haystack[start + i]) == FoldCase(needle[i]))
            ++i;
        if (i == needle.size())
            return true;
    }
    return false;
}

std::string_view FileNameOf(std::string_view path)
{
    const auto last = path.rfind('/');
    return last == std::string_view::npos ? path : path.substr(last + 1);
}

} // namespace

std::int32_t DetectHostTypeFromPath(std::string_view fullPath)
{
    const std::string_view name = FileNameOf(fullPath);
    for (const HostRule& rule : kHostRules) {
        if (ContainsIgnoringCase(rule.in == Subject::Name ? name : fullPath, rule.text))
            return rule.kind;
    }
    return kHostUnknown;
}

std::int32_t DetectHostType()
{
    // GetHostFullPath writes "GetHostFullPath failed" to standard error and answers an empty
    // path when /proc/self/exe cannot be read; the empty path matches no row.
    return DetectHostTypeFromPath(GetHostFullPath());
}

const char* GetHostTypeDisplayName(std::int32_t kind)
{
    if (kind < 0 || kind >= kHostKindCount)
        return kHostTypeNames[kHostUnknown];
    return kHostTypeNames[static_cast<std::size_t>(kind)];
}

float HostKindToNormalized(std::int32_t kind)
{
    if (kind < 0 || kind >= kHostKindCount)
        return 0.0f;
    return static_cast<float>(kind) / static_cast<float>(kHostKindCount - 1);
}

std::string GetHostDescription(std::int32_t kind, std::string_view hostFullPath)
{
    if (kind > kHostUnknown && kind < kHostKindCount)
        return GetHostTypeDisplayName(kind);
    return std::string(FileNameOf(hostFullPath));
}

} // namespace Kestova::WrapperLib
