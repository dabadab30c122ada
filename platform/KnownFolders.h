#pragma once

#include <string>
#include <vector>

namespace Kestova::Platform {

// Environment variables that name a folder are used only when they hold an absolute path: a
// relative one would resolve against whatever folder the host runs in. A set but empty or
// relative value is passed over; `ignored`, when given, receives one line for each.

// The machine-wide data folder the product keeps its presets, database and logs in.
// $ZEPH_PROGRAMDATA when set (tests point it at a scratch folder), else $XDG_DATA_HOME,
// else ~/.local/share. No trailing '/'; empty when no absolute folder is known.
std::string ProgramDataFolder(std::vector<std::string>* ignored = nullptr);

// Where a log file named without a folder goes: $XDG_DESKTOP_DIR, ~/Desktop when it exists,
// else the home folder.
std::string DesktopFolder(std::vector<std::string>* ignored = nullptr);

// $HOME, or the password database's entry when HOME is unset or not usable; empty when neither
// is an absolute path.
std::string HomeFolder(std::vector<std::string>* ignored = nullptr);

} // namespace Kestova::Platform
