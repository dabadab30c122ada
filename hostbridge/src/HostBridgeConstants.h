#pragma once

// What the bridge is built for and tells the host about itself.

#include "hostbridge/src/aax/AAX_Types.h"

#include <cstdint>

#ifndef ZEPH_BRIDGE_REVISION
#define ZEPH_BRIDGE_REVISION "unknown"
#endif
#ifndef ZEPH_BRIDGE_EXPECTED_VENDOR
#define ZEPH_BRIDGE_EXPECTED_VENDOR "kestova"
#endif

namespace Kestova::HostBridge {

constexpr const char* kPluginName = "Zeph V";            // effect, package and MIDI node names
constexpr const char* kPluginFileBase = "zeph_vst3";     // the plug-in bundle's base name on disk
constexpr const char* kBundleIdentifier = "com.kestova.aax.Zeph-V";
constexpr const char* kBridgeVersion = "1.3.3";
constexpr const char* kSourceRevision = ZEPH_BRIDGE_REVISION;
constexpr const char* kMakerName = "Kestova";
constexpr AAX_CTypeID kManufacturerID = AAX_FourChar('K', 's', 't', 'v');
constexpr AAX_CTypeID kProductID = AAX_FourChar('Z', 'e', 'p', 'h');
constexpr std::int32_t kExpectedUniqueID = static_cast<std::int32_t>(kProductID);
// The vendor a loaded plug-in must report, in lower case.
constexpr const char* kExpectedVendor = ZEPH_BRIDGE_EXPECTED_VENDOR;
// The test override: a bundle or module path tried before every other place.
constexpr const char* kPluginPathVariable = "ZEPH_HOSTBRIDGE_PLUGIN";

constexpr int kOutputStemCount = 16;
// The main output pair and sixteen stereo stems: the channels the host gives the algorithm.
constexpr int kOutputChannelCount = 2 + 2 * kOutputStemCount;
constexpr int kInputChannelCount = 2;
// The longest block the plug-in is set up for; longer host blocks are split.
constexpr int kMaxBlockFrames = 256;

constexpr const char* kMasterBypassID = "MasterBypassID";

// "vst3" or "vst": which host object loads the plug-in (the module's build decides).
const char* PluginFormat();

} // namespace Kestova::HostBridge
