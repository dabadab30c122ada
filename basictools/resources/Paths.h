#pragma once

// Path and module-location functions on byte strings. Separator is '/'; paths are UTF-8.
// All of them are pure apart from the ones that ask the system where things are.

#include <string>

namespace Kestova {

// Full path of the module that contains this code (the plug-in, not the host). Empty, with a
// line on standard error, when the system cannot tell.
std::string GetDyLibFullPath();

// Full path of the host executable; empty, with a line on standard error, on failure.
std::string GetHostFullPath();

enum class KnownFolder
{
    ProgramData, // the per-user data root the product keeps its folder in
    Desktop,
};

// Fills `path` (no trailing '/') and answers true; leaves it untouched and answers false when
// the folder is unknown.
bool GetKnownFolderPath(KnownFolder folder, std::string& path);

// Trailing '/' removed, then everything before the last '/'; empty when there is none.
// "/a/b/" gives "/a".
std::string GetParentDirectory(const std::string& path);

// Everything after the last '/'; the whole path when there is none.
std::string GetFileName(const std::string& path);

// The path cut before its last '.', unless a '/' follows that dot (then, and without a dot,
// the path unchanged).
std::string RemoveExtension(const std::string& path);

// From the last '.' (dot included) when no '/' follows it; otherwise the WHOLE path, not an
// empty text (callers compare it against known extensions).
std::string GetFileExtension(const std::string& path);

// `folder` = GetParentDirectory(path); when that folder's last component is exactly "data",
// `folder` becomes its parent and the answer is true.
bool GetFolderAboveData(const std::string& path, std::string& folder);

// True when this module is one of the project's own library test programs, which skip work
// the plug-in needs. The overloads take the module path explicitly.
bool IsUILibTestModule();
bool IsWrapperLibTestModule();
bool IsUILibTestModule(const std::string& modulePath);
bool IsWrapperLibTestModule(const std::string& modulePath);

} // namespace Kestova
