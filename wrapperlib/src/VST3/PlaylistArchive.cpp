// Playlist archives: a zip holding one folder named like the archive file, with a playlist file
// and one folder per song of preset copies. Import adds the songs under unused names; every
// member's path is checked before anything is unpacked, and unpacking goes to a folder of its
// own beside the playlist folder (never into it, where a song may bear the same name).

#include "wrapperlib/src/VST3/PlaylistController.h"

#include "basictools/log/Log.h"
#include "basictools/xml/XmlTools.h"
#include "jucekestovalib/src/Preset/InstrumentTable.h"
#include "jucekestovalib/src/PresetBrowser/PresetBrowserController.h"
#include "wrapperlib/src/VST3/PresetBrowserController.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <set>

namespace Kestova::WrapperLib {

namespace fs = std::filesystem;
using JuceKestovaLib::PresetData;

namespace {

// Unpacked archives are small (presets and a playlist file); anything claiming more is refused.
constexpr std::int64_t kMaxUnpackedBytes = std::int64_t{1} << 30;

// A member path that stays below the unpack folder: relative, no "." or ".." component, no
// backslash (which would be a separator to the archive's maker).
bool IsSafeMemberPath(const std::string& name)
{
    // The colon test refuses drive paths such as "C:x", which have no leading slash. An empty name
    // is refused too, so ImportPlaylists can call name.back() on what passes.
    if (name.empty() || name.front() == '/' || name.find('\\') != std::string::npos
        || name.find('\0') != std::string::npos || (name.size() > 1 && name[1] == ':'))
        return false;
    std::size_t start = 0;
    // The `<=` lets the loop see the empty part after a trailing slash: for "a/" the second round
    // has start 2 and end 2, equal to the size, so a folder entry passes. In "a//b" the empty part
    // ends at 2 of 4 and the name is refused.
    while (start <= name.size()) {
        const std::size_t end = std::min(name.find('/', start), name.size());
        const std::string part = name.substr(start, end - start);
        if (part == "." || part == ".." || (part.empty() && end != name.size()))
            return false;
        start = end + 1;
    }
    return true;
}

} // namespace

// Judges every member first, then unpacks the accepted ones, and lets ImportUnpackedArchive turn
// them into songs. False does not mean that nothing was imported: a refused member or an
// unreadable preset only lowers the result while the rest goes on.
bool PlaylistController::ImportPlaylists(const std::string& archivePath)
{
    std::error_code error;
    const fs::path archive = fs::u8path(archivePath);
    if (!fs::is_regular_file(archive, error))
        return false;

    juce::ZipFile zip{juce::File(juce::String::fromUTF8(archivePath.c_str()))};
    bool result = true;
    std::vector<int> accepted;
    std::int64_t total = 0;
    for (int i = 0; i < zip.getNumEntries(); ++i) {
        const juce::ZipFile::ZipEntry* entry = zip.getEntry(i);
        const std::string name = entry->filename.toStdString();
        if (!IsSafeMemberPath(name) || entry->isSymbolicLink) {
            LogError("playlist", "Archive member " + name + " of " + archivePath + " refused: it leads outside the archive's folder\n");
            result = false;
            continue;
        }
        // Adds up the sizes the entries declare, so the limit is judged before a byte is written.
        total += entry->uncompressedSize;
        accepted.push_back(i);
    }
    if (total > kMaxUnpackedBytes) {
        LogError("playlist", "Archive " + archivePath + " refused: it unpacks to more than 1 GiB\n");
        return false;
    }

    const fs::path unpack = mPlaylistFolder.parent_path() / ("playlist-import-" + GenerateRandomHexId("%%%%%%%%%%"));
    // create_directory also answers false when the folder already exists, so an import never
    // unpacks into another one's leftovers.
    if (!fs::create_directory(unpack, error) || error) {
        LogError("playlist", "Cannot create the folder " + unpack.string() + " to unpack " + archivePath + "\n");
        return false;
    }
    try {
        for (const int index : accepted) {
            const juce::ZipFile::ZipEntry* entry = zip.getEntry(index);
            const std::string name = entry->filename.toStdString();
            const fs::path target = unpack / fs::u8path(name);
            if (name.back() == '/') {
                fs::create_directories(target);
                continue;
            }
            // A zip need not list a folder ahead of its files, so the parents are made here as
            // well. This overload throws on failure, which ends the unpacking in the catch below.
            fs::create_directories(target.parent_path());
            std::unique_ptr<juce::InputStream> stream(zip.createStreamForEntry(index));
            juce::FileOutputStream out{juce::File(juce::String::fromUTF8(target.string().c_str()))};
            if (stream == nullptr || !out.openedOk() || out.writeFromInputStream(*stream, -1) < 0 || !out.getStatus().wasOk()) {
                LogError("playlist", "Archive member " + name + " of " + archivePath + " could not be unpacked\n");
                result = false;
            }
        }
        // The inner folder carries the archive's full file name, extension included: for
        // "Live.zip" the playlist file is looked for in "Live.zip/" below the unpack folder, which
        // is how ExportPlaylists lays it out.
        const fs::path root = unpack / archive.filename();
        ImportUnpackedArchive(root, archivePath, result);
    } catch (const std::exception& exception) {
        LogError("playlist", "Failed to import " + archivePath + ": " + exception.what() + "\n");
        result = false;
    }
    // Reached after an exception too, since the catch only records the failure; a return from
    // inside the try would skip this removal.
    RemoveTreeInside(mPlaylistFolder.parent_path(), unpack);
    QueryPlaylists();
    return result;
}

// Only ever lowers `result`, so failures recorded while unpacking survive. Exceptions are left to
// ImportPlaylists to catch.
void PlaylistController::ImportUnpackedArchive(const fs::path& root, const std::string& archivePath, bool& result)
{
    std::vector<Playlist> parsed;
    if (!ParseFromFile((root / kPlaylistFileName).string(), parsed)) {
        result = false;
        return;
    }
    std::set<std::int32_t> instruments;
    for (const std::string& name : mBrowser->GetInstrumentNames())
        instruments.insert(JuceKestovaLib::GetInstrumentIndexFromName(name));
    // With no names from the browser, mInstrumentId is the only instrument accepted. stoi throws
    // if that text does not start with a number, which ends the import before a song is created.
    if (mBrowser->GetInstrumentNames().empty())
        instruments.insert(std::stoi(mInstrumentId));
    for (Playlist& song : parsed) {
        if (!CreatePlaylist(song.mName, static_cast<std::int32_t>(mPlaylists.size()), true)) {
            LogError("internal", "Failed to create playlist " + song.mName + " while importing " + archivePath + "\n");
            result = false;
            continue;
        }
        // Counts on CreatePlaylist having appended the song: with 3 playlists before, it was asked
        // for index 3 and the size is now 4.
        const auto created = static_cast<std::int32_t>(mPlaylists.size()) - 1;
        // The sort is stable, so entries sharing a position keep their order from the playlist
        // file.
        std::stable_sort(song.mEntries.begin(), song.mEntries.end(),
                         [](const PlaylistEntry& a, const PlaylistEntry& b) { return a.mPosition < b.mPosition; });
        std::vector<PresetData> kept;
        for (const PlaylistEntry& entry : song.mEntries) {
            const fs::path path = root / fs::u8path(song.mName) / fs::u8path(entry.mFilePath);
            PresetData preset;
            // The entry's path comes from the playlist file's text, which the member check never
            // saw. For song "Set" an entry "../../a" normalises to a path beside root, becomes
            // "../a" relative to it and is refused before ReadPresetFile is reached.
            const fs::path relative = path.lexically_normal().lexically_relative(root);
            if (relative.empty() || *relative.begin() == ".." || !PresetData::ReadPresetFile(path, preset, true, true)) {
                LogError("internal", "Failed to import playlist " + song.mName + ": reading preset file " + path.string()
                                         + " failed.\n");
                result = false;
                continue;
            }
            if (instruments.count(preset.mId.mInstrumentId) == 0) {
                LogError("internal", "Failed to import playlist " + song.mName + ": preset " + preset.mId.mName + " made with "
                                         + JuceKestovaLib::GetInstrumentName(static_cast<unsigned>(preset.mId.mInstrumentId))
                                         + " cannot be imported into Zeph\n");
                result = false;
                continue;
            }
            kept.push_back(std::move(preset));
        }
        AddPresetsToPlaylist(kept, created, -1);
    }
}

// An empty `songs` means all of them. The zip is first only described in memory, and the target is
// not touched until the finished temporary file replaces it.
bool PlaylistController::ExportPlaylists(const std::vector<std::int32_t>& songs, const std::string& archivePath)
{
    const fs::path archive = fs::u8path(archivePath);
    const std::string folder = archive.filename().string();
    std::vector<std::int32_t> chosen = songs;
    if (chosen.empty())
        for (std::size_t i = 0; i < mPlaylists.size(); ++i)
            chosen.push_back(static_cast<std::int32_t>(i));

    juce::ZipFile::Builder builder;
    XmlDocument document;
    XmlNode* rootNode = xml_tools::AddDeclarationAndRoot(&document);
    for (const std::int32_t index : chosen) {
        if (index < 0 || index >= static_cast<std::int32_t>(mPlaylists.size()))
            return false;
        const Playlist& song = mPlaylists[static_cast<std::size_t>(index)];
        XmlNode* node =
            xml_tools::AppendChildNodeWithAttributes(document, "playlist", rootNode, "name", song.mName, "notes", song.mNotes);
        const fs::path songFolder = SongFolder(song.mName);
        for (const PlaylistEntry& entry : song.mEntries) {
            const fs::path file = fs::u8path(entry.mFilePath);
            // Entries outside the song's folder are left out of both the playlist file and the
            // zip. A file "a.x" directly in the folder of song "Set" is listed as "a.x" and stored
            // as "Live.zip/Set/a.x", the path import builds again from root, song name and entry.
            const fs::path relative = file.lexically_relative(songFolder);
            if (relative.empty() || *relative.begin() == "..")
                continue;
            xml_tools::AppendChildNodeWithAttributes(document, "preset", node, "name", entry.mName, "path",
                                                     relative.generic_string());
            // generic_string gives forward slashes on Windows too; IsSafeMemberPath would refuse a
            // backslash on import.
            builder.addFile(juce::File(juce::String::fromUTF8(file.string().c_str())), 9,
                            juce::String::fromUTF8((folder + "/" + song.mName + "/" + relative.generic_string()).c_str()));
        }
    }
    std::string xml;
    xml_tools::PrintNode(xml, &document, 0, 0);
    // The stream keeps its own copy of the text (the `true`), and the builder takes ownership of
    // the stream, hence the bare new.
    builder.addEntry(new juce::MemoryInputStream(xml.data(), xml.size(), true), 9,
                     juce::String::fromUTF8((folder + "/" + kPlaylistFileName).c_str()), juce::Time::getCurrentTime());

    const juce::File target(juce::String::fromUTF8(archivePath.c_str()));
    juce::TemporaryFile temporary(target);
    {
        std::unique_ptr<juce::FileOutputStream> out(temporary.getFile().createOutputStream());
        if (out == nullptr || !builder.writeToStream(*out, nullptr)) {
            LogError("playlist", "Failed to write playlist archive " + archivePath + "\n");
            return false;
        }
        // Buffered bytes can still fail to reach the disk, so the status is read after the flush.
        // The enclosing block then closes the stream before the file replaces the target.
        out->flush();
        if (!out->getStatus().wasOk()) {
            LogError("playlist", "Failed to write playlist archive " + archivePath + "\n");
            return false;
        }
    }
    if (!temporary.overwriteTargetFileWithTemporary()) {
        LogError("playlist", "Failed to write playlist archive " + archivePath + "\n");
        return false;
    }
    return true;
}

} // namespace Kestova::WrapperLib
