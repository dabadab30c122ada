/*
 * Gives tests a scratch folder, a temporary environment variable, whole-file reading and writing,
 * and a copy of a built bundle. The two classes make their change in the constructor and undo it
 * in the destructor, so the object's scope sets how long it lasts. The functions keep no state
 * between calls.
 */
#include "support/TestSupport.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace ZephTest {

ScratchFolder::ScratchFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "zeph-test-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in place, so it needs a mutable string, and
    // mPath can be taken only afterwards.
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot create a scratch folder " + pattern + ": " + std::strerror(errno));
    mPath = pattern;
}

ScratchFolder::~ScratchFolder()
{
    // With an error code remove_all does not throw on a file system error; an exception leaving a
    // destructor would end the program.
    std::error_code ignored;
    std::filesystem::remove_all(mPath, ignored);
}

ScopedEnv::ScopedEnv(std::string name, const char* value) : mName(std::move(name))
{
    // A variable set to an empty text still counts as set. The text is copied because a later
    // setenv may overwrite what getenv points to.
    if (const char* old = std::getenv(mName.c_str())) {
        mHadValue = true;
        mOldValue = old;
    }
    if (value != nullptr)
        setenv(mName.c_str(), value, 1);
    else
        unsetenv(mName.c_str());
}

ScopedEnv::~ScopedEnv()
{
    if (mHadValue)
        setenv(mName.c_str(), mOldValue.c_str(), 1);
    else
        unsetenv(mName.c_str());
}

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

void WriteFile(const std::filesystem::path& path, const std::string& content)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

void CopyBundle(const std::filesystem::path& from, const std::filesystem::path& to)
{
    namespace fs = std::filesystem;
    // The user's files in the bundle (preferences, MIDI learn, the preset database, the songs)
    // are written by the instances other tests run meanwhile: a copy starts without them.
    const fs::path userFiles = fs::path("Contents") / "tmp";
    const fs::path songs = fs::path("Contents") / "User";
    const fs::path presets = fs::path("Contents") / "preset";
    fs::create_directories(to);
    for (auto entry = fs::recursive_directory_iterator(from); entry != fs::recursive_directory_iterator(); ++entry) {
        const fs::path relative = entry->path().lexically_relative(from);
        if (relative == userFiles || relative == songs) {
            entry.disable_recursion_pending();
            continue;
        }
        // rfind from position 0 is a prefix test: db.db3-journal is left out as well as db.db3.
        if (relative.parent_path() == presets && relative.filename().string().rfind("db.db3", 0) == 0)
            continue;
        // An entry another test program removed meanwhile is skipped.
        std::error_code gone;
        // symlink_status does not follow links, so a link to a folder is copied as a link. Folders
        // come before their contents in the walk, so the target folder exists when its files are
        // copied.
        if (fs::is_directory(entry->symlink_status(gone)))
            fs::create_directories(to / relative);
        else if (fs::exists(fs::symlink_status(entry->path(), gone)))
            fs::copy(entry->path(), to / relative, fs::copy_options::copy_symlinks);
    }
}

} // namespace ZephTest
