// Built once per variant of the bridge module: the format it hosts its plug-in in.
#include "hostbridge/src/HostBridgeConstants.h"

#ifndef ZEPH_BRIDGE_FORMAT
#error "ZEPH_BRIDGE_FORMAT must name the plug-in format this bridge module hosts"
#endif

namespace Kestova::HostBridge {

const char* PluginFormat()
{
    return ZEPH_BRIDGE_FORMAT;
}

} // namespace Kestova::HostBridge
