#pragma once

// What a parameter change does according to its origin (the 32-bit "ControllerId" every change
// carries): whether it is stored, who hears of it, whether it may mark the preset modified, goes
// to the macro engine, and is forwarded to the host or the engine. Origins from 10 up belong to
// listeners (read as unsigned, so the counter's wrap keeps them there).

#include <cstdint>

namespace Kestova::WrapperLib {

enum ParamChangeOrigin : std::uint32_t
{
    kChangeFromHost = 0,
    kChangeStoreSilently = 1,
    kChangeFromController = 2,
    kChangeFromEngine = 3,
    kChangeReset = 4,
    kChangeFromMidiController = 5,
    kChangeNotifyOnly = 6,
    kChangeNoMacroNoMark = 8,
    kChangeForwardNoMacro = 9,
    kFirstListenerOrigin = 10,
};

struct OriginRules
{
    bool stored;
    bool notified;
    bool mayMarkModified;
    bool routedToMacros;
    // Forwarded without the descriptor's forcing bit (only while the controller is running).
    bool forwarded;
};

constexpr OriginRules RulesForOrigin(std::int32_t origin)
{
    switch (static_cast<std::uint32_t>(origin)) {
    case 0: return {true, true, true, true, false};
    case 1: return {true, false, false, false, false};
    case 2: return {true, true, true, true, true};
    case 3: return {true, true, false, true, false};
    case 4: return {true, false, false, false, false};
    case 5: return {true, true, true, true, false};
    case 6: return {false, true, true, false, false};
    case 7: return {true, true, true, true, false};
    case 8: return {true, true, false, false, false};
    case 9: return {true, true, true, false, true};
    default: return {true, true, true, true, true};
    }
}

// The listener origin handed out after `current`: 10, 12, 14, ... and, after 2^32 - 11 values,
// back into the range from 11 up, never below 10.
constexpr std::uint32_t NextListenerOrigin(std::uint32_t current)
{
    return ((current - 9u) % 4294967285u) + 11u;
}

} // namespace Kestova::WrapperLib
