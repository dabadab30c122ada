// Playlist archives: a zip holding one folder named like the archive file, with a playlist file
// and one folder per song of preset copies. Import adds the songs under unused names; every
// member's path is checked before anything is unpacked, and unpacking goes to a folder of its
// own beside the playlist folder (never into it, where a song may bear the same name).

#include "jucekestovalib/src/PresetBrowser/Playlists/PlaylistController.h"

#include "jucekestovalib/src/Project/IProjectModule.h"

#include "basictools/log/Log.h"
#include "basictools/xml/XmlTools.h"
#include "jucekestovalib/src/Preset/InstrumentTable.h"
#include "jucekestovalib/src/PresetBrowser/PresetBrowserController.h"
#include "jucekestovalib/src/Preset/IPresetManager.h"
#include "jucekestovalib/src/Preset/PresetFiles.h"
#include "jucekestovalib/src/PresetBrowser/Playlists/PluginBrowserController.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <fstream>
#include <sstream>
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
    // Refuses an empty name, an absolute one, a backslash, an embedded NUL (which would cut the
    // name short wherever it is used as a C string) and a colon as second character, the form of a
    // drive prefix such as "C:". The size test comes before name[1], so a one-letter name is not
    // read past its end.
    if (name.empty() || name.front() == '/' || name.find('\\') != std::string::npos
        || name.find('\0') != std::string::npos || (name.size() > 1 && name[1] == ':'))
        return false;
    // Walks the components between slashes; min turns "not found" into the end of the name.
    // "Live/a/" (7 characters) gives "Live", "a" and then an empty part with end 7, which is
    // accepted as the mark of a folder entry. "Live//a" gives an empty part with end 5, which is
    // refused.
    std::size_t start = 0;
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

namespace {

// Writes `bytes` beside `path` and renames it over `path`.
bool WriteFileThroughRename(const fs::path& path, const std::string& bytes)
{
    // The temporary name extends the target's own name, so both lie in the same folder and the
    // rename stays within one file system. The random suffix keeps two writers of the same target
    // apart.
    const fs::path temporary = path.string() + ".tmp-" + GenerateRandomHexId("%%%%%%");
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Buffered bytes reach the file here, so that the test below also sees a write that failed
        // late, as on a full disk. The enclosing block then closes the stream before the rename.
        out.flush();
        if (!out) {
            std::error_code ignored;
            fs::remove(temporary, ignored);
            return false;
        }
    }
    std::error_code error;
    fs::rename(temporary, path, error);
    if (error)
        fs::remove(temporary, error);
    return !error;
}

// An unpacked file may only go to an absolute place reached without "..".
bool IsSafeTarget(const fs::path& path)
{
    // A relative path would depend on the process's current folder. The loop compares whole
    // components, so a file called "a..b" passes while "/x/../y" does not.
    if (!path.is_absolute())
        return false;
    for (const fs::path& part : path)
        if (part == "..")
            return false;
    return true;
}

} // namespace

// Works on a folder laid out as WriteSongsFolder leaves it: the playlist file plus a folder per
// song. For a preset with additional files it rewrites the preset in place, puts a ".SampleExport"
// pack beside it and marks its entry with a "samples" attribute, which PrepareForImport looks for.
// Because presets are overwritten, hand it a copy and not the live playlist folder. Failures are
// only logged; the caller gets no result.
void PlaylistController::PrepareForExport(const fs::path& folder)
{
    const fs::path xml = folder / kPlaylistFileName;
    std::error_code error;
    if (!fs::exists(xml, error)) {
        LogError("gui", "[PlaylistController::PrepareForExport] File not found : " + xml.string() + "\n");
        return;
    }
    try {
        XmlDocument document;
        std::string text;
        XmlNode* root = xml_tools::ReadXMLFileRoot(xml.string(), document, text, false);
        if (root == nullptr) {
            LogError("gui", "[PlaylistController::PrepareForExport] Error on opening playlist XML file : " + xml.string() + "\n");
            return;
        }
        bool changed = false;
        for (auto song = xml_tools::FindFirstChildNamed(root, "playlist"); song; song.Next()) {
            const std::string name = xml_tools::GetRequiredAttribute(song.node, "name");
            for (auto entry = xml_tools::FindFirstChildNamed(song.node, "preset"); entry; entry.Next()) {
                const fs::path preset = folder / fs::u8path(name) / fs::u8path(xml_tools::GetRequiredAttribute(entry.node, "path"));
                PresetData data;
                if (!PresetData::ReadPresetFile(preset, data, true, true)) {
                    LogError("internal", "Preset " + preset.string() + " could not be read\n");
                    continue;
                }
                std::vector<std::pair<std::string, std::string>> files;
                // Fills files with pairs of the path on disk and the path to store in the pack. It
                // may also change data, whose references then name the pack's paths. Without a
                // preset manager the list stays empty and the preset is left as it is.
                if (mPresetManager != nullptr)
                    mPresetManager->CollectAdditionalFiles(data, files, 0);
                std::vector<JuceKestovaLib::FileToImport> records;
                for (const auto& [onDisk, stored] : files) {
                    if (!fs::exists(fs::u8path(onDisk), error)) {
                        LogError("preset", "Couldn't find file to export: " + onDisk + "\n");
                        continue;
                    }
                    std::ifstream in(fs::u8path(onDisk), std::ios::binary);
                    std::ostringstream content;
                    content << in.rdbuf();
                    // Copying through rdbuf does not itself set the state of in, so this mainly
                    // catches a file that could not be opened. An empty file passes and is packed
                    // with no content.
                    if (!in.good() && !in.eof()) {
                        LogError("preset", "Failed to read file for export: " + onDisk + "\n");
                        continue;
                    }
                    records.push_back({fs::u8path(stored), content.str()});
                }
                // With nothing to pack, the preset on disk keeps its own references: the changed
                // data is dropped before the write below, and the entry gets no mark.
                if (records.empty())
                    continue;
                if (!PresetData::WritePresetFile(preset, data))
                    LogError("internal", "Preset " + preset.string() + " could not be written\n");
                std::ostringstream pack;
                JuceKestovaLib::SaveFilesToStream(pack, records);
                if (!WriteFileThroughRename(preset.string() + ".SampleExport", pack.str()))
                    continue;
                // A folder prepared a second time already carries the mark, and a second attribute
                // of the same name would make the XML malformed.
                if (xml_tools::FindAttribute(entry.node, "samples") == nullptr)
                    xml_tools::AddAttribute(document, entry.node, "samples", "1");
                changed = true;
            }
        }
        if (changed && !xml_tools::WriteDocumentToFile(xml.string(), &document))
            LogError("gui", " Failed to save playlist on file " + xml.string() + "\n");
    } catch (const std::exception& exception) {
        LogError("gui", "[PlaylistController::PrepareForExport] Error on parse playlist file '" + xml.string() + "' : "
                            + exception.what() + "\n");
    }
}

// The counterpart of PrepareForExport, in three passes: read and check each marked preset with its
// pack, write the packed files, then rewrite the presets and the playlist file. A false return in
// the first pass needs no undo, since nothing has been written yet. A folder without marked
// presets returns true and is left unchanged.
bool PlaylistController::PrepareForImport(const fs::path& folder)
{
    const fs::path xml = folder / kPlaylistFileName;
    // One preset with its pack, read before anything is written.
    struct Pending
    {
        fs::path preset;
        fs::path pack;
        // Read in the first pass, given new file references when the records are placed, and
        // written back in the last pass.
        PresetData data;
        std::vector<JuceKestovaLib::FileToImport> records;
        // Both pointers refer to nodes owned by the XmlDocument, which is declared before the
        // pending list in the same block and so outlives it.
        XmlNode* entry = nullptr;
        XmlAttribute* mark = nullptr;
    };
    // Declared outside the try block so that the catch can still undo. The list is filled by
    // WriteImportedFiles and does not include the rewritten presets, which lie in the folder being
    // prepared.
    std::vector<fs::path> created; // files and folders this import made that were not there before
    const auto undo = [&created] { JuceKestovaLib::RemoveCreatedFiles(created); };
    try {
        XmlDocument document;
        std::string text;
        XmlNode* root = xml_tools::ReadXMLFileRoot(xml.string(), document, text, false);
        if (root == nullptr) {
            LogError("gui", "[PlaylistController::PrepareForImport] Error on opening playlist XML file : " + xml.string() + "\n");
            return false;
        }
        std::vector<Pending> pending;
        for (auto song = xml_tools::FindFirstChildNamed(root, "playlist"); song; song.Next()) {
            const std::string name = xml_tools::GetRequiredAttribute(song.node, "name");
            for (auto entry = xml_tools::FindFirstChildNamed(song.node, "preset"); entry; entry.Next()) {
                XmlAttribute* mark = entry.node->first_attribute("samples");
                if (mark == nullptr)
                    continue;
                const std::string relative = xml_tools::GetRequiredAttribute(entry.node, "path");
                Pending item;
                // Joining with an absolute right-hand path discards the left side, so the joined
                // path alone does not show that it stays below folder. The check below therefore
                // looks at the text name + "/" + relative: "/x" under the song "Set" becomes
                // "Set//x" and is refused for its empty component, and "../x" for its "..".
                item.preset = folder / fs::u8path(name) / fs::u8path(relative);
                item.pack = item.preset.string() + ".SampleExport";
                item.entry = entry.node;
                item.mark = mark;
                // The order matters: both path checks run before ReadPresetFile opens anything.
                // One refused preset ends the whole import, not just its own entry.
                if (!IsSafeTarget(fs::absolute(item.preset)) || !IsSafeMemberPath(name + "/" + relative)
                    || !PresetData::ReadPresetFile(item.preset, item.data, true, true)) {
                    LogError("internal", "Preset " + item.preset.string() + " could not be read\n");
                    return false;
                }
                // A preset marked with samples whose pack is missing or damaged would arrive
                // pointing at files that are not there: the archive is refused whole.
                std::ifstream in(item.pack, std::ios::binary);
                if (!in) {
                    LogError("preset", "Couldn't import additional file: " + item.pack.string() + " is missing\n");
                    return false;
                }
                // A try of its own lets the message name the damaged pack; the outer catch knows
                // only the playlist file.
                try {
                    JuceKestovaLib::LoadFilesFromStream(in, item.records);
                } catch (const std::exception& exception) {
                    LogError("preset", "Couldn't import additional file: " + item.pack.string() + " (" + exception.what() + ")\n");
                    return false;
                }
                pending.push_back(std::move(item));
            }
        }
        // Each preset's files are placed and written before the next preset's are placed, so
        // that a placement sees the files written before it (a different file of the same name
        // arrives under a numbered name instead of replacing the first).
        for (Pending& item : pending) {
            // Chooses where each record goes by changing its mPath, and may change the references
            // in item.data to match. The preset must therefore be written after this call, as the
            // last loop does.
            if (mPresetManager != nullptr)
                mPresetManager->PlaceImportedAdditionalFiles(item.data, item.records, 0);
            std::vector<JuceKestovaLib::FileToImport> placed;
            for (JuceKestovaLib::FileToImport& record : item.records) {
                // Where the manager placed it, and only there: a place it left relative, or one
                // reached through "..", is never written.
                if (!IsSafeTarget(record.mPath)) {
                    LogError("preset", "Couldn't import additional file: " + record.mPath.string() + "\n");
                    continue;
                }
                placed.push_back(std::move(record));
            }
            if (!JuceKestovaLib::WriteImportedFiles(placed, created)) {
                undo();
                return false;
            }
        }
        // Presets are rewritten only after the files of all of them are on disk, so a failure
        // among the files leaves each preset and its pack as they were unpacked.
        for (Pending& item : pending) {
            if (!PresetData::WritePresetFile(item.preset, item.data)) {
                LogError("internal", "Preset " + item.preset.string() + " could not be written\n");
                undo();
                return false;
            }
            // The pack has served its purpose, and a failed removal does not matter to the result.
            // Taking the mark off the entry keeps a later reading of this playlist file from
            // asking for the pack again.
            std::error_code ignored;
            fs::remove(item.pack, ignored);
            item.entry->remove_attribute(item.mark);
        }
        if (!pending.empty() && !xml_tools::WriteDocumentToFile(xml.string(), &document)) {
            LogError("gui", " Failed to save playlist on file " + xml.string() + "\n");
            undo();
            return false;
        }
    } catch (const std::exception& exception) {
        LogError("gui", "[PlaylistController::PrepareForImport] Error on parse playlist file '" + xml.string() + "' : "
                            + exception.what() + "\n");
        undo();
        return false;
    }
    return true;
}

// Unpacks into a temporary folder, lets PrepareForImport place the samples, and adds the songs
// through ImportUnpackedArchive. False means that something was refused or failed, not that
// nothing was imported: a skipped member or preset sets it while the rest still goes in.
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
        // A refused member is skipped and the others are still considered. Symbolic links are
        // refused whatever their name, because a link could lead later writes out of the unpack
        // folder.
        if (!IsSafeMemberPath(name) || entry->isSymbolicLink) {
            LogError("playlist", "Archive member " + name + " of " + archivePath + " refused: it leads outside the archive's folder\n");
            result = false;
            continue;
        }
        // Adds up the sizes the archive's directory declares, which are known before any data is
        // read. The sum is 64-bit, so many large entries do not wrap it at 32 bits. A total of
        // exactly 1 GiB is still accepted.
        total += entry->uncompressedSize;
        accepted.push_back(i);
    }
    if (total > kMaxUnpackedBytes) {
        LogError("playlist", "Archive " + archivePath + " refused: it unpacks to more than 1 GiB\n");
        return false;
    }

    const fs::path unpack = mPlaylistFolder.parent_path() / ("playlist-import-" + GenerateRandomHexId("%%%%%%%%%%"));
    // create_directory returns false without an error when the folder already exists. Requiring
    // true ensures that the folder is this import's own, which matters because the whole tree is
    // removed at the end.
    if (!fs::create_directory(unpack, error) || error) {
        LogError("playlist", "Cannot create the folder " + unpack.string() + " to unpack " + archivePath + "\n");
        return false;
    }
    try {
        for (const int index : accepted) {
            const juce::ZipFile::ZipEntry* entry = zip.getEntry(index);
            const std::string name = entry->filename.toStdString();
            const fs::path target = unpack / fs::u8path(name);
            // A name ending in a slash stands for a folder and has no content to unpack. The name
            // cannot be empty here, since IsSafeMemberPath refused that, so back() is valid.
            if (name.back() == '/') {
                fs::create_directories(target);
                continue;
            }
            // A zip need not list a folder before the files in it, or at all, so the parents are
            // made for each file.
            fs::create_directories(target.parent_path());
            std::unique_ptr<juce::InputStream> stream(zip.createStreamForEntry(index));
            juce::FileOutputStream out{juce::File(juce::String::fromUTF8(target.string().c_str()))};
            // The null test must come first, since the copy dereferences the stream. The length -1
            // copies until the stream ends. A member that fails is logged and the loop goes on
            // with the next one.
            if (stream == nullptr || !out.openedOk() || out.writeFromInputStream(*stream, -1) < 0 || !out.getStatus().wasOk()) {
                LogError("playlist", "Archive member " + name + " of " + archivePath + " could not be unpacked\n");
                result = false;
            }
        }
        // ExportPlaylists names the inner folder after the whole file name, extension included:
        // "Live.zip" holds "Live.zip/". The archive's present file name must match that folder for
        // the playlist file to be found.
        const fs::path root = unpack / archive.filename();
        // Samples that cannot all be placed take the whole archive with them.
        if (PrepareForImport(root))
            ImportUnpackedArchive(root, archivePath, result);
        else
            result = false;
    } catch (const std::exception& exception) {
        LogError("playlist", "Failed to import " + archivePath + ": " + exception.what() + "\n");
        result = false;
    }
    // Reached after success, after a refusal by PrepareForImport and after a caught exception,
    // because the catch does not return. The imported presets have been handed on by then, so the
    // unpacked copies can go.
    RemoveTreeInside(mPlaylistFolder.parent_path(), unpack);
    QueryPlaylists();
    return result;
}

// Adds each parsed song as a new playlist. It must run after PrepareForImport, so that the presets
// read here already refer to the placed sample files. A failure sets result to false and skips
// just that song or preset; result is never set back to true.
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
    // When the browser names no instruments, presets are accepted for this plug-in's own
    // instrument alone. stoi throws on text that is not a number, which ends in the catch of
    // ImportPlaylists.
    if (mBrowser->GetInstrumentNames().empty())
        instruments.insert(std::stoi(mInstrumentId));
    for (Playlist& song : parsed) {
        // The current size as position asks for a place behind the existing songs, and the index
        // below relies on that: with 3 playlists the position is 3, the size becomes 4 and created
        // is 3.
        if (!CreatePlaylist(song.mName, static_cast<std::int32_t>(mPlaylists.size()), true)) {
            LogError("internal", "Failed to create playlist " + song.mName + " while importing " + archivePath + "\n");
            result = false;
            continue;
        }
        const auto created = static_cast<std::int32_t>(mPlaylists.size()) - 1;
        // AddPresetsToPlaylist receives the presets in the order of this sort. Being stable, it
        // keeps entries with equal positions in the order of the file.
        std::stable_sort(song.mEntries.begin(), song.mEntries.end(),
                         [](const PlaylistEntry& a, const PlaylistEntry& b) { return a.mPosition < b.mPosition; });
        std::vector<PresetData> kept;
        for (const PlaylistEntry& entry : song.mEntries) {
            // Uses the song's name from the archive, since that is what its unpacked folder is
            // called; the playlist just created may bear another name.
            const fs::path path = root / fs::u8path(song.mName) / fs::u8path(entry.mFilePath);
            PresetData preset;
            // Resolves ".." by text alone and asks whether the result is still below root. With
            // root "/u/A" and song "S", the entry "../../x" becomes "/u/x", which is "../x"
            // relative to root and is refused before the file is read.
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
        // One call for the whole song. Skipped presets leave no gap, and if none was kept the new
        // playlist stays, with an empty list passed here.
        AddPresetsToPlaylist(kept, created, -1);
    }
}

// Builds the archive from the live playlists without changing their files: a preset with
// additional files is rewritten in memory. An empty list of songs means all of them. The target is
// replaced only at the very end, so an earlier false return leaves an existing archive as it was.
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
            // The stored path is relative to the song's folder: "/p/Set/a" under "/p/Set" becomes
            // "a". A file elsewhere gives a path starting with ".." and is left out of both the
            // XML and the archive, since an import would refuse it.
            const fs::path relative = file.lexically_relative(songFolder);
            if (relative.empty() || *relative.begin() == "..")
                continue;
            XmlNode* presetNode = xml_tools::AppendChildNodeWithAttributes(document, "preset", node, "name", entry.mName,
                                                                           "path", relative.generic_string());
            const std::string member = folder + "/" + song.mName + "/" + relative.generic_string();
            // The preset's additional files travel in a pack beside it, and the preset goes as
            // the hook left it (its references pointed at the pack's paths).
            PresetData data;
            std::vector<std::pair<std::string, std::string>> files;
            // Without a manager, or when the preset cannot be read, files stays empty and the
            // preset goes in unchanged from disk.
            if (mPresetManager != nullptr && PresetData::ReadPresetFile(file, data, false, false))
                mPresetManager->CollectAdditionalFiles(data, files, 0);
            if (files.empty()) {
                builder.addFile(juce::File(juce::String::fromUTF8(file.string().c_str())), 9, juce::String::fromUTF8(member.c_str()));
            } else {
                std::ostringstream rewritten;
                data.SaveToStream(rewritten);
                const std::string bytes = rewritten.str();
                // The builder owns the stream and reads it only in writeToStream, long after bytes
                // has gone out of scope. The last constructor argument makes the stream keep its
                // own copy.
                builder.addEntry(new juce::MemoryInputStream(bytes.data(), bytes.size(), true), 9,
                                 juce::String::fromUTF8(member.c_str()), juce::Time::getCurrentTime());
            }
            std::vector<JuceKestovaLib::FileToImport> records;
            for (const auto& [onDisk, stored] : files) {
                std::ifstream in(fs::u8path(onDisk), std::ios::binary);
                std::ostringstream content;
                content << in.rdbuf();
                if (!in) {
                    LogError("preset", "Couldn't find file to export: " + onDisk + "\n");
                    continue;
                }
                records.push_back({fs::u8path(stored), content.str()});
            }
            if (!records.empty()) {
                std::ostringstream pack;
                JuceKestovaLib::SaveFilesToStream(pack, records);
                const std::string bytes = pack.str();
                builder.addEntry(new juce::MemoryInputStream(bytes.data(), bytes.size(), true), 9,
                                 juce::String::fromUTF8((member + ".SampleExport").c_str()), juce::Time::getCurrentTime());
                // Set only together with a pack, because PrepareForImport refuses an archive in
                // which a marked preset has none.
                xml_tools::AddAttribute(document, presetNode, "samples", "1");
            }
        }
    }
    // Printed after the loop, when all songs, presets and "samples" marks are in the document.
    std::string xml;
    xml_tools::PrintNode(xml, &document, 0, 0);
    builder.addEntry(new juce::MemoryInputStream(xml.data(), xml.size(), true), 9,
                     juce::String::fromUTF8((folder + "/" + kPlaylistFileName).c_str()), juce::Time::getCurrentTime());

    const juce::File target(juce::String::fromUTF8(archivePath.c_str()));
    // The archive is written to a temporary file beside the target, which is deleted with this
    // object if it has not replaced the target by then.
    juce::TemporaryFile temporary(target);
    {
        std::unique_ptr<juce::FileOutputStream> out(temporary.getFile().createOutputStream());
        if (out == nullptr || !builder.writeToStream(*out, nullptr)) {
            LogError("playlist", "Failed to write playlist archive " + archivePath + "\n");
            return false;
        }
        // Forces out what is still buffered, so that the status covers the last bytes too. The
        // block ends before the replacement because Windows does not let an open file be moved.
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

namespace Kestova::WrapperLib {

// Writes the chosen songs as a plain folder: the playlist file and a copy of each song's folder.
// It reports in two ways: false for an index out of range, and an exception for a failure of the
// file system, so callers must be ready for both. Unlike in ExportPlaylists, an empty list means
// no songs and gives a playlist file without entries.
bool PlaylistController::WriteSongsFolder(const std::vector<std::int32_t>& songs, const fs::path& folder)
{
    // All indices are checked before the folder is made, so a false return leaves nothing on disk.
    for (const std::int32_t index : songs)
        if (index < 0 || index >= static_cast<std::int32_t>(mPlaylists.size()))
            return false;
    // Makes one level only, so the parent must exist; if it does not, this overload throws.
    fs::create_directory(folder);
    XmlDocument document;
    XmlNode* rootNode = xml_tools::AddDeclarationAndRoot(&document);
    for (const std::int32_t index : songs) {
        const Playlist& song = mPlaylists[static_cast<std::size_t>(index)];
        XmlNode* node =
            xml_tools::AppendChildNodeWithAttributes(document, "playlist", rootNode, "name", song.mName, "notes", song.mNotes);
        const fs::path songFolder = SongFolder(song.mName);
        for (const PlaylistEntry& entry : song.mEntries) {
            const fs::path relative = fs::u8path(entry.mFilePath).lexically_relative(songFolder);
            if (relative.empty() || *relative.begin() == "..")
                continue;
            xml_tools::AppendChildNodeWithAttributes(document, "preset", node, "name", entry.mName, "path",
                                                     relative.generic_string());
        }
        // symlink_status looks at the link itself, so a song folder that is a symbolic link is not
        // followed or copied. A song without a folder is still listed in the XML. The copy takes
        // the folder as a whole, not just the presets listed above.
        if (fs::is_directory(fs::symlink_status(songFolder)))
            JuceKestovaLib::CopyProjectTree(songFolder, folder / songFolder.filename());
    }
    // Turned into an exception so that the caller meets this failure the same way as one from
    // create_directory.
    if (!xml_tools::WriteDocumentToFile((folder / kPlaylistFileName).string(), &document))
        throw fs::filesystem_error("cannot write the playlist file", folder / kPlaylistFileName,
                                   std::make_error_code(std::errc::io_error));
    return true;
}

} // namespace Kestova::WrapperLib
