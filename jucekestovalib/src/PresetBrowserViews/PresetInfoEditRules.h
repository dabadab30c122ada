#pragma once

// The refusals of the preset info viewer's edits, before anything is written: a bank or preset
// name that cannot be a file name (or a user bank named "Factory"), and a move of several
// presets into a bank that already holds one of them. Each answers the message the viewer shows
// (title and text), or nothing when the edit may go ahead. Message thread only (they read the
// browser's database and the disk).

#include <optional>
#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib {

class PresetBrowserController;

struct EditRefusal
{
    std::string mTitle;
    std::string mMessage;
};

// The bank and name of a single edit; outside sound-design mode a user bank may not be called
// "Factory".
std::optional<EditRefusal> CheckSingleEditNames(const std::string& bankName, const std::string& presetName,
                                                bool soundDesignMode);

// Moving the presets of `keys` into `bankName`: refused when the database already holds a
// visible preset of the same name, instrument and bank, or a file lies where one of them would
// go. A preset that cannot be read is not moved by the edit either, so it never conflicts.
std::optional<EditRefusal> FindMoveConflict(PresetBrowserController& controller, const std::vector<std::string>& keys,
                                            const std::string& bankName, bool soundDesignMode);

} // namespace Kestova::JuceKestovaLib
