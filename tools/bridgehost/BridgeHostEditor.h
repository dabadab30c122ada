#pragma once

// zeph-bridge-host editor: the instance's editor in an X11 window of the host's own, as a Linux
// host of the bridge's format gives it (a view container of the X11 type whose size the plug-in
// may set); the host's loop serves the editor's file descriptors and timers.

#include "BridgeHost.h"

namespace Zeph::BridgeHost {

// argv[3..] are the editor's options; answers the exit status.
int RunEditor(BridgeModule& module, int argc, char** argv);

} // namespace Zeph::BridgeHost
