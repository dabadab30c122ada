#pragma once

// The user's data folder a test process gives the plug-in it starts: a scratch folder named by
// ZEPH_PROGRAMDATA (and XDG_DATA_HOME) while the object lives, whose "Kestova/Presets" holds a copy
// of the bundle's shipped preset folder (factory banks and section presets, without the database).
// The plug-in then keeps its database, preferences, MIDI learn, songs and velocity curves there,
// never in the build's bundle, and tests of different processes never share them. Test programs
// that start the plug-in make one before main (ProcessPluginDataHome); a test that sets the
// variables itself keeps its own folder for its span.

#include "support/TestSupport.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

namespace ZephTest {

// The editor offers a welcome tour at its first start ("StartTutoOnLaunch"); a test's fresh
// per-user folder under `programData` says it was made already, so that the offer's popup covers
// no probe and takes no click. Other preferences in the file stay; a file that says it stays.
// `product` is the per-user folder's name: the module's ("zeph_vst3"), or the test program's own
// for a plug-in linked into it.
inline void SayTheWelcomeOfferWasMade(const std::filesystem::path& programData, const std::string& product)
{
    namespace fs = std::filesystem;
    const fs::path file = programData / "Kestova" / product / "tmp" / "plugin.pref.xml";
    const std::string entry = "  <gui name=\"StartTutoOnLaunch\" value=\"0.000000\"/>\n";
    std::string text;
    if (std::ifstream in(file, std::ios::binary); in)
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (text.find("\"StartTutoOnLaunch\"") != std::string::npos)
        return;
    const std::size_t end = text.rfind("</rootnode>");
    if (end == std::string::npos)
        text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode>\n" + entry + "</rootnode>\n";
    else
        text.insert(end, entry);
    std::error_code error;
    // What is made here belongs to the folder's owner (a host run as another user must be able to
    // write beside it).
    std::vector<fs::path> made;
    for (fs::path folder = file.parent_path(); !folder.empty() && folder != programData && !fs::exists(folder, error);
         folder = folder.parent_path())
        made.push_back(folder);
    fs::create_directories(file.parent_path(), error);
    const fs::path part = file.string() + ".part";
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out << text;
    }
    fs::rename(part, file, error);
    made.push_back(file);
    struct stat owner {};
    if (::geteuid() == 0 && ::stat(programData.c_str(), &owner) == 0 && owner.st_uid != 0)
        for (const fs::path& path : made)
            (void)::lchown(path.c_str(), owner.st_uid, owner.st_gid);
}

inline void SayTheWelcomeOfferWasMade(const std::filesystem::path& programData)
{
    SayTheWelcomeOfferWasMade(programData, "zeph_vst3");
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error && !self.stem().empty())
        SayTheWelcomeOfferWasMade(programData, self.stem().string());
}

class PluginDataHome
{
public:
    explicit PluginDataHome(const std::filesystem::path& bundle)
        : mProgramData("ZEPH_PROGRAMDATA", mScratch.Path().c_str())
        , mDataHome("XDG_DATA_HOME", (mScratch.Path() / "datahome").c_str())
    {
        namespace fs = std::filesystem;
        const fs::path shipped = bundle / "Contents" / "preset";
        fs::create_directories(Presets());
        std::error_code error;
        for (auto entry = fs::recursive_directory_iterator(shipped, error); !error && entry != fs::recursive_directory_iterator();
             entry.increment(error)) {
            const fs::path relative = entry->path().lexically_relative(shipped);
            if (relative.parent_path().empty() && relative.filename().string().rfind("db.db3", 0) == 0)
                continue;
            // Other test programs read the same bundle meanwhile; an entry that has gone is skipped.
            std::error_code gone;
            if (fs::is_directory(entry->symlink_status(gone)))
                fs::create_directories(Presets() / relative, gone);
            else if (fs::exists(entry->path(), gone))
                fs::copy(entry->path(), Presets() / relative, fs::copy_options::overwrite_existing, gone);
        }
        SayTheWelcomeOfferWasMade(ProgramData());
    }

    std::filesystem::path ProgramData() const { return mScratch.Path(); }
    std::filesystem::path Presets() const { return mScratch.Path() / "Kestova" / "Presets"; }
    // The plug-in module's per-user product folder, and in it the preferences' and MIDI learn's.
    std::filesystem::path ProductFolder() const { return mScratch.Path() / "Kestova" / "zeph_vst3"; }
    std::filesystem::path UserFolder() const { return ProductFolder() / "tmp"; }

private:
    ScratchFolder mScratch;
    ScopedEnv mProgramData;
    ScopedEnv mDataHome;
};

#ifdef ZEPH_VST3_BUNDLE
// The process's own, made before main so that the plug-in's first look at its data folders
// already sees it.
inline const PluginDataHome& ProcessPluginDataHome()
{
    static const PluginDataHome home(ZEPH_VST3_BUNDLE);
    return home;
}
inline const bool kProcessPluginDataHomeMade = (ProcessPluginDataHome(), true);
#endif

} // namespace ZephTest
