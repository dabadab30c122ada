// The sample browser's file operations: imports copy sample files and folders into the banks
// (through a temporary name in the target folder, checked as a sound file before it takes its
// free name, so a bad or cut-short file never appears in a bank), and deletions remove user banks
// and user samples, confined to the user bank folders.

#include "jucekestovalib/src/SampleBrowser/SampleBrowser.h"

#include "basictools/log/Log.h"
#include "wrapperlib/src/actions/SamplesManager/SampleFile.h"

#include <atomic>
#include <filesystem>
#include <vector>

#include <unistd.h>

namespace Kestova::JuceKestovaLib {

namespace fs = std::filesystem;

namespace {

constexpr const char* kLog = "sample";
constexpr int kMaxFreeNameTries = 100000;

void LogError(const std::string& text) { CLog::LogMessage(kLog, LOG_ERROR, text); }

std::string Text(const fs::path& path) { return path.string(); }

bool Exists(const fs::path& path)
{
    std::error_code error;
    return fs::symlink_status(path, error).type() != fs::file_type::not_found && !error;
}

// `folder`/stem + "(n)" + extension for the first n that is free; the wanted name itself first.
fs::path FreeName(const fs::path& folder, const std::string& stem, const std::string& extension)
{
    fs::path candidate = folder / fs::path(stem + extension);
    for (int n = 1; Exists(candidate) && n <= kMaxFreeNameTries; ++n)
        candidate = folder / fs::path(stem + "(" + std::to_string(n) + ")" + extension);
    return Exists(candidate) ? fs::path() : candidate;
}

// A name of one path element: not empty, not "." or "..", no separator.
bool IsOneElement(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

// Checks that the file reads as a mono or stereo sound to its end; the reason when it does not.
// The sample memory plays nothing else, so a file it would refuse is not listed as imported.
bool CheckSoundFile(const fs::path& path, std::string& reason)
{
    WrapperLib::SampleFile reader;
    if (!reader.Open(Text(path))) {
        reason = "not a readable sound file (" + WrapperLib::SampleFile::LastError() + ")";
        return false;
    }
    const WrapperLib::SampleFile::Info info = reader.GetInfo();
    if (info.channels < 1 || info.channels > 2) {
        reason = "a sound of " + std::to_string(info.channels) + " channels (mono or stereo only)";
        return false;
    }
    if (info.frames <= 0 || info.frames > WrapperLib::SampleFile::kMaxFrames || info.sampleRate <= 0) {
        reason = "no sound, or a length it cannot hold";
        return false;
    }
    constexpr std::int64_t kBlock = 4096;
    std::vector<float> block(static_cast<std::size_t>(kBlock * info.channels));
    std::int64_t read = 0;
    while (read < info.frames) {
        const std::int64_t got = reader.ReadFloatFrames(block.data(), std::min(kBlock, info.frames - read));
        if (got <= 0)
            break;
        read += got;
    }
    if (read != info.frames) {
        reason = "cut short: " + std::to_string(read) + " of " + std::to_string(info.frames) + " frames";
        return false;
    }
    return true;
}

// A temporary name in `folder` that no other import of this process takes.
fs::path TemporaryIn(const fs::path& folder)
{
    static std::atomic<unsigned> counter{0};
    return folder / fs::path(".import-" + std::to_string(::getpid()) + "-" + std::to_string(++counter) + ".part");
}

// Copies `source` to a temporary name in `folder`, checks the copy, then gives it the first free
// name from `wanted` (or exactly `wanted` when `exact`: fails when that exists). The full target
// path, or empty with the reason.
fs::path CopyChecked(const fs::path& source, const fs::path& folder, const std::string& stem, const std::string& ext,
                     bool exact, std::string& reason)
{
    std::error_code error;
    if (!fs::is_regular_file(source, error)) {
        reason = "not a file";
        return {};
    }
    const fs::path temporary = TemporaryIn(folder);
    if (!fs::copy_file(source, temporary, fs::copy_options::none, error)) {
        reason = error.message();
        fs::remove(temporary, error);
        return {};
    }
    fs::path target;
    if (CheckSoundFile(temporary, reason)) {
        // A hard link claims the name only when it is free; a name taken meanwhile tries the next.
        for (int attempt = 0; attempt < 16; ++attempt) {
            target = exact ? folder / fs::path(stem + ext) : FreeName(folder, stem, ext);
            if (target.empty()) {
                reason = "no free name";
                break;
            }
            fs::create_hard_link(temporary, target, error);
            if (!error)
                break;
            if (error != std::errc::file_exists) {
                // A file system without hard links: rename, after the name was seen free.
                error.clear();
                if (!Exists(target))
                    fs::rename(temporary, target, error);
                else
                    error = std::make_error_code(std::errc::file_exists);
                if (!error)
                    return target;
            }
            reason = error.message();
            target.clear();
            if (exact)
                break;
        }
    }
    fs::remove(temporary, error);
    return target;
}

std::vector<std::string> SplitPaths(const std::string& text, bool keepEmpty)
{
    std::vector<std::string> parts;
    std::size_t from = 0;
    while (true) {
        const std::size_t at = text.find(';', from);
        const std::string part = text.substr(from, at == std::string::npos ? std::string::npos : at - from);
        if (keepEmpty || !part.empty())
            parts.push_back(part);
        if (at == std::string::npos)
            return parts;
        from = at + 1;
    }
}

// `path` names a directory directly inside `parent`, itself and not through a symbolic link.
bool IsDirectoryInside(const fs::path& path, const fs::path& parent)
{
    std::error_code error;
    if (fs::symlink_status(path, error).type() != fs::file_type::directory || error)
        return false;
    const fs::path real = fs::canonical(path, error);
    if (error)
        return false;
    const fs::path realParent = fs::canonical(parent, error);
    return !error && real.parent_path() == realParent;
}

} // namespace

std::string SampleBrowser::CopyIntoBank(const std::string& source, const std::string& folder)
{
    const fs::path from = fs::path(source);
    std::string reason;
    const fs::path target = CopyChecked(from, fs::path(folder), from.stem().string(), from.extension().string(), false,
                                        reason);
    if (target.empty()) {
        LogError("Cannot copy file " + source + " to " + folder + ": " + reason);
        return {};
    }
    return Text(target);
}

void SampleBrowser::ImportSample(const std::string& source, bool refresh, bool select)
{
    if ((!IsSoundDesignMode() && mViewedBankRoot == FactoryRoot()) || mViewedBankRoot.empty())
        SwitchBankList(false, mDefaultUserBank);
    if (!IsOneElement(mViewedBank) && !(mViewedBank.empty() && mViewedBankRoot == UserRoot())) {
        LogError("Cannot import " + source + ": the bank " + mViewedBank + " is not a folder name.");
        return;
    }
    const std::string folder = mViewedBank.empty() ? Join(mSampleRoot, mViewedBankRoot)
                                                   : Join(Join(mSampleRoot, mViewedBankRoot), mViewedBank);
    std::error_code error;
    fs::create_directories(fs::path(folder), error);
    if (error)
        LogError("Cannot create directory " + folder + ": " + error.message());
    const std::string target = CopyIntoBank(source, folder);
    if (!target.empty() && select)
        OnSampleSelected(target, false);
    if (refresh)
        Refresh(false, true);
}

void SampleBrowser::ImportFolder(const std::string& source, bool refresh)
{
    std::error_code error;
    fs::path from = fs::path(source);
    if (!fs::is_directory(from, error)) {
        LogError(source + " is not a valid folder path.");
        return;
    }
    while (from.has_relative_path() && from.filename().empty()) // "Drums/" names Drums
        from = from.parent_path();
    const std::string wanted = from.filename().string();
    if (!IsOneElement(wanted)) {
        LogError(source + " is not a valid folder path.");
        return;
    }
    const fs::path userRoot = fs::path(Join(mSampleRoot, UserRoot()));
    const fs::path target = FreeName(userRoot, wanted, "");
    if (target.empty()) {
        LogError("Cannot import " + source + ": no free bank name.");
        return;
    }
    const std::string bank = target.filename().string();
    fs::create_directories(target, error);
    if (error)
        LogError("Cannot create directory " + Text(target) + ": " + error.message());
    std::size_t copied = 0;
    for (fs::directory_iterator it(from, error), end; !error && it != end; it.increment(error)) {
        std::error_code entryError;
        if (!it->is_regular_file(entryError))
            continue;
        const fs::path file = it->path();
        std::string extension = file.extension().string();
        const bool accepted = mSampleList != nullptr ? mSampleList->AcceptsExtension(extension) : extension == ".wav";
        if (!accepted)
            continue;
        if (copied == kMaxFolderImport) {
            LogError("Import of " + source + " stopped after " + std::to_string(copied) + " files.");
            break;
        }
        std::string reason;
        const fs::path copy = CopyChecked(file, target, file.stem().string(), extension, true, reason);
        if (copy.empty())
            LogError("Cannot copy " + Text(file) + " to " + Text(target / file.filename()) + ": " + reason);
        else
            ++copied;
    }
    if (error)
        LogError("Cannot read the folder " + source + ": " + error.message());
    SwitchBankList(false, bank);
    if (refresh)
        Refresh(true, true);
}

void SampleBrowser::ImportSamples(const std::string& paths)
{
    const std::vector<std::string> parts = SplitPaths(paths, false);
    const bool one = parts.size() == 1;
    for (const std::string& part : parts)
        ImportSample(part, one, one);
    Refresh(false, true);
}

void SampleBrowser::ImportMultiple(const std::string& paths)
{
    const std::vector<std::string> parts = SplitPaths(paths, true);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const fs::path part = fs::path(parts[i]);
        std::error_code error;
        if (parts[i].empty())
            continue;
        if (fs::is_directory(part, error)) {
            ImportFolder(parts[i], false);
        } else if (fs::is_regular_file(part, error)) {
            const std::string extension = part.extension().string();
            const bool accepted = mSampleList != nullptr ? mSampleList->AcceptsExtension(extension) : extension == ".wav";
            if (accepted)
                ImportSample(parts[i], false, i + 1 == parts.size());
        }
    }
    Refresh(true, true);
}

void SampleBrowser::OnBankDeleteRequested(const std::string& bank)
{
    if (mCurrentBankList == nullptr || mCurrentBankList != mUserBankList)
        return;
    const fs::path userRoot = fs::path(Join(mSampleRoot, UserRoot()));
    const fs::path folder = userRoot / fs::path(bank);
    // The default user bank is where imports go: it stays, so an import always has its folder.
    if (!IsOneElement(bank) || bank == mDefaultUserBank || !IsDirectoryInside(folder, userRoot)) {
        LogError("Refused to delete the sample bank \"" + bank + "\": not a user bank folder.");
        return;
    }
    std::error_code error;
    fs::remove_all(folder, error); // links inside are removed, never followed
    if (error) {
        LogError("Cannot delete the sample bank " + Text(folder) + ": " + error.message());
        postMessage(new SampleBrowserMessage(SampleBrowserMessage::kBankDeleted));
        return;
    }
    if (bank == mViewedBank)
        SwitchBankList(true, mDefaultBank);
    if (bank == mParamBank && mParamBankRoot == UserRoot()) {
        mParamBankRoot = FactoryRoot();
        mParamBank = mDefaultBank;
        mParamSampleName.clear();
    }
    postMessage(new SampleBrowserMessage(SampleBrowserMessage::kBankDeleted));
    mRemovedFolder(Text(folder));
}

void SampleBrowser::OnSampleDeleteRequested(const std::string& path)
{
    const fs::path file = fs::path(path);
    const fs::path userRoot = fs::path(Join(mSampleRoot, UserRoot()));
    std::error_code error;
    const bool isFile = fs::symlink_status(file, error).type() == fs::file_type::regular && !error;
    // The file lies directly in a user bank: its folder is a real directory inside the user root.
    const bool inUserBank = isFile && IsDirectoryInside(file.parent_path(), userRoot);
    if (!inUserBank || mViewedBankRoot != UserRoot() || file.parent_path().filename().string() != mViewedBank) {
        LogError("Refused to delete the sample \"" + path + "\": not a file of the viewed user bank.");
        return;
    }
    if (!fs::remove(file, error) || error) {
        LogError("Cannot delete the sample " + path + ": " + (error ? error.message() : std::string("not found")));
        return;
    }
    postMessage(new SampleBrowserMessage(SampleBrowserMessage::kSampleDeleted));
    mRemovedSample(path);
}

void SampleBrowser::handleMessage(const juce::Message& message)
{
    const auto* posted = dynamic_cast<const SampleBrowserMessage*>(&message);
    if (posted == nullptr)
        return;
    if (posted->mKind == SampleBrowserMessage::kBankDeleted)
        Refresh(true, false);
    else if (posted->mKind == SampleBrowserMessage::kSampleDeleted)
        Refresh(false, true);
}

} // namespace Kestova::JuceKestovaLib
