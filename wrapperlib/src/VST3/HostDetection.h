#pragma once

// Which host application runs the plug-in, told from the host executable's file name and full
// path. Kinds are 0..46; 0 is "Unknown Host". Every kind has a display name, including kinds
// that detection never answers. Pure functions apart from DetectHostType, which asks the system
// for the executable path each time (nothing is cached). Any thread.

#include <cstdint>
#include <string>
#include <string_view>

namespace Kestova::WrapperLib {

enum HostKind : std::int32_t
{
    kHostUnknown = 0,
    kHostAbletonLive6 = 1,
    kHostAbletonLive7 = 2,
    kHostAbletonLive8 = 3,
    kHostAbletonLive = 4,
    kHostAdobeAudition = 5,
    kHostAdobePremiere = 6,
    kHostAppleLogic = 7,
    kHostArdour = 8,
    kHostKestovaStandalone = 9,
    kHostBitwigStudio = 10,
    kHostSonar8 = 11,
    kHostSonar = 12,
    kHostProTools = 13,
    kHostDigitalPerformer = 14,
    kHostFruityLoops = 15,
    kHostGarageBand = 16,
    kHostSamplitude = 17,
    kHostMainStage = 18,
    kHostPyramix = 19,
    kHostMuseReceptor = 20,
    kHostReaper = 21,
    kHostCubase4 = 22,
    kHostCubase5 = 23,
    kHostCubase5Bridged = 24,
    kHostCubase6 = 25,
    kHostCubase7 = 26,
    kHostCubase = 27,
    kHostNuendo3 = 28,
    kHostNuendo4 = 29,
    kHostNuendo5 = 30,
    kHostNuendo = 31,
    kHostWavelab5 = 32,
    kHostWavelab6 = 33,
    kHostWavelab7 = 34,
    kHostWavelab8 = 35,
    kHostWavelab = 36,
    kHostTestHost = 37,
    kHostStudioOne = 38,
    kHostTracktion3 = 39,
    kHostTracktion = 40,
    kHostWaveBurner = 41,
    kHostVstScanner = 42,
    kHostMixbus = 43,
    kHostReason = 44,
    kHostKompleteKontrol = 45,
    kHostMaschine = 46,
};

constexpr std::int32_t kHostKindCount = 47;

// The kind of the host whose executable has this full path ('/' separates folders). An empty
// path gives kHostUnknown.
std::int32_t DetectHostTypeFromPath(std::string_view fullPath);

// The kind of the running process's executable (/proc/self/exe). When the path cannot be read
// a line goes to standard error and the answer is kHostUnknown.
std::int32_t DetectHostType();

// The display name of a kind; "Unknown Host" for a kind outside 0..46.
const char* GetHostTypeDisplayName(std::int32_t kind);

// What the controller publishes as its host-kind parameter: kind / 46, so 0..1.
float HostKindToNormalized(std::int32_t kind);

// The session's host description: the display name of a known kind; for kHostUnknown the file
// name of the host executable (which may be empty).
std::string GetHostDescription(std::int32_t kind, std::string_view hostFullPath);

// The host tests that shape the controller's behaviour.
constexpr bool IsCubaseFamilyHost(std::int32_t kind)
{
    return kind >= kHostCubase4 && kind <= kHostCubase;
}
constexpr bool IsWavelabFamilyHost(std::int32_t kind)
{
    return kind >= kHostWavelab5 && kind <= kHostWavelab;
}

} // namespace Kestova::WrapperLib
