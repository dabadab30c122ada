#pragma once

#include <string>

namespace Kestova::Platform {

// The machine-wide data folder the product keeps its presets, database and logs in.
// $ZEPH_PROGRAMDATA when set (tests point it at a scratch folder), else $XDG_DATA_HOME,
// else ~/.local/share. No trailing '/'.
std::string ProgramDataFolder();

// Where a log file named without a folder goes: $XDG_DESKTOP_DIR, ~/Desktop when it exists,
// else the home folder.
std::string DesktopFolder();

// $HOME, or the password database's entry when HOME is unset.
std::string HomeFolder();

} // namespace Kestova::Platform
