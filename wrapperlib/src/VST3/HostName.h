#pragma once

// The name the host reports for itself, and the host tests that compare it. Names compare whole
// and case-sensitively: "VST2 Wrapper " is not the VST 2 wrapper. QueryHostApplicationName
// talks to the host (message thread); the tests are pure.

#include <cstdint>
#include <string>
#include <string_view>

namespace Steinberg {
class FUnknown;
}

namespace Kestova::WrapperLib {

inline constexpr std::string_view kVST2WrapperHostName = "VST2 Wrapper";
inline constexpr std::string_view kStandaloneHostName = "Standalone Kestova";
inline constexpr std::string_view kHostBridgeHostName = "Kestova Host Bridge";
inline constexpr std::string_view kAUWrapperHostName = "VST3-AU Wrapper";

// The host application's name (at most 128 UTF-16 units) as UTF-8; empty when the context is
// null, has no IHostApplication or reports no name. Every reference taken is released.
std::string QueryHostApplicationName(Steinberg::FUnknown* hostContext);

inline bool IsVST2WrapperHostName(std::string_view hostName)
{
    return hostName == kVST2WrapperHostName;
}
inline bool IsStandaloneHostName(std::string_view hostName)
{
    return hostName == kStandaloneHostName;
}
inline bool IsHostBridgeHostName(std::string_view hostName)
{
    return hostName == kHostBridgeHostName;
}

// setComponentState reads the stream only inside the AU wrapper running in that one host
// (kind 15); everywhere else the component state comes through setState.
bool ReadsComponentState(std::string_view hostName, std::int32_t hostKind);

// When the host refuses to resize the editor's view: Cubase-family hosts under the VST 2
// wrapper get the host window resized directly.
bool ResizesHostWindowItself(std::string_view hostName, std::int32_t hostKind);

} // namespace Kestova::WrapperLib
