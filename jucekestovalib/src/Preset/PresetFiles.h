#pragma once

// Free functions of the preset file operations: export and import archives of presets with
// their additional files, and small helpers the preset database shares.

#include "jucekestovalib/src/Preset/PresetData.h"

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib {

using ImportCallback = std::function<void(PresetData&, std::vector<FileToImport>&)>;
using ExportCallback = std::function<void(PresetData&, std::vector<FileToExport>&)>;

// "[instrument] pack / name": how log lines name a preset.
std::string PresetIdentityText(const PresetDataId& identity);

// A name usable as one path component: not empty, not "." or "..", no separator, no NUL.
bool IsSafePathComponent(const std::string& name);

// The whole content of a stream; std::runtime_error "Failed to read file." on a short read.
std::string ReadWholeStream(std::istream& stream);

// Appends the archive of the additional files that exist and read whole.
void AddFilesToStream(std::ostream& stream, const std::vector<FileToExport>& files);

// Writes each file where its mPath names, through a temporary name in its folder renamed over it,
// making the folders above it. `created` gains every file and folder made that was not there
// before, so that the caller can take them back. False (logged) at the first place that is
// relative, steps up through "..", or cannot be written; the files after it are not written.
bool WriteImportedFiles(const std::vector<FileToImport>& files, std::vector<std::filesystem::path>& created);
// Removes what WriteImportedFiles made, the last made first (a folder only while it is empty),
// and empties the list.
void RemoveCreatedFiles(std::vector<std::filesystem::path>& created);

// Appends the presets of an export archive to `presets` (in byte order of the entry names) and
// writes their additional files where the callback puts them, all or nothing: every entry is
// read and checked before the first file is written, and when a file cannot be written the
// files and folders this import made are removed again. Answers false when any entry or file
// was refused or failed, and then no file of the archive stays written; entries named with ".."
// or an absolute path are refused, and no file is ever written outside the destinations the
// callback chose. Archive format errors throw.
bool Import(const std::filesystem::path& archive, std::vector<PresetData>& presets, const ImportCallback& callback);

// Writes the presets (factory ones become user presets, in the caller's list too) into a ZIP
// archive of stored entries, through a temporary file renamed over the target.
bool Export(const std::filesystem::path& target, std::vector<PresetData>& presets, const ExportCallback& callback);

} // namespace Kestova::JuceKestovaLib
