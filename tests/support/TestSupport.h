#pragma once

#include <filesystem>
#include <string>

namespace ZephTest {

// A fresh folder under the system's temporary folder, removed with everything in it when the
// object goes.
class ScratchFolder
{
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& Path() const { return mPath; }
    std::string operator/(const std::string& name) const { return (mPath / name).string(); }

private:
    std::filesystem::path mPath;
};

// Sets an environment variable for the life of the object, then restores the previous value.
class ScopedEnv
{
public:
    ScopedEnv(std::string name, const char* value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string mName;
    bool mHadValue = false;
    std::string mOldValue;
};

std::string ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, const std::string& content);

// Copies a built plug-in bundle to `to` without its user files ("Contents/tmp"): other tests load
// the built bundle in place and may write or remove them while the copy runs.
void CopyBundle(const std::filesystem::path& from, const std::filesystem::path& to);

} // namespace ZephTest
