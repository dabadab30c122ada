#pragma once

// Where the console's sockets live: $XDG_RUNTIME_DIR/Kestova when XDG_RUNTIME_DIR names an
// absolute folder, else /tmp/kestova-<uid>. The folder is made with mode 0700; one that exists
// must be a real folder (no symbolic link) of the effective user that no one else may enter.

#include <string>

namespace Kestova::IPC {

std::string DefaultSocketFolder();

// Makes the folder when missing; empty when it may be used, else why not.
std::string PrepareSocketFolder(const std::string& folder);

// The socket's path for a server name; empty (with `error`) for a name that is no single file
// name (empty, ".", "..", a '/', a NUL) or that makes the path too long for a socket address.
std::string SocketPath(const std::string& folder, const std::string& serverName, std::string& error);

} // namespace Kestova::IPC
