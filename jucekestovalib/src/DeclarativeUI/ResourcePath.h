#pragma once

// The one place where the editor builds and classifies file paths. Paths are UTF-8 byte strings
// with '/' as the separator; a path is absolute when it starts with '/'.

#include <string>

namespace Kestova::JuceKestovaLib::ResourcePath {

bool IsAbsolute(const std::string& path);
// `folder` and `name` with exactly one '/' between them (none added to an empty folder).
std::string Join(const std::string& folder, const std::string& name);
// An absolute path unchanged; a relative one under the current working directory.
std::string MakeAbsolute(const std::string& path);
// Frame `number` of an image strip: the path cut before its extension, the number in decimal,
// then the extension ("a/knob.png", 12 -> "a/knob12.png"). A dot inside a folder name is not an
// extension.
std::string NumberedFileName(const std::string& path, unsigned number);

} // namespace Kestova::JuceKestovaLib::ResourcePath
