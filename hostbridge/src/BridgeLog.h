#pragma once

// The bridge's log forms and the lifetime of the process-wide log among instances.
//
// LocationLine: "<file>:<line> [ <function> ] <message>". AssertCheck logs a failed condition on
// its category at level error ("assert fail  => ...") and throws std::logic_error when that
// category is enabled at level except; every entry point the host calls catches it.

#include "basictools/log/Log.h"

#include <string>

namespace Kestova::HostBridge {

std::string LocationLine(const char* file, int line, const char* function, const std::string& message = {});

void AssertCheck(bool condition, const char* expression, const char* file, int line, const char* category,
                 const std::string& detail = {});

// Reads "log.conf" from the resource search list when it is found, unless another instance of
// the module already uses the log (the log is configured once, before threads log).
void ConfigureLogFromResources(const char* category, bool firstUser);

// Every instance holds one for its lifetime: the process-wide log is destroyed when the last one
// goes, never while another instance may still log.
class BridgeLogUser
{
public:
    BridgeLogUser();
    ~BridgeLogUser();
    BridgeLogUser(const BridgeLogUser&) = delete;
    BridgeLogUser& operator=(const BridgeLogUser&) = delete;
    bool IsFirst() const { return mFirst; }
    static bool AnyAlive();

private:
    bool mFirst = false;
};

} // namespace Kestova::HostBridge

#define BRIDGE_LOCATION(function, message) ::Kestova::HostBridge::LocationLine(__FILE__, __LINE__, function, message)
