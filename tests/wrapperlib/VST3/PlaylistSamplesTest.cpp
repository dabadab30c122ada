// Samples in playlist archives, through the real preset manager's hooks: a song's preset whose
// layered part uses samples carries the sample in the archive, with its reference pointed at the
// archive place; an import on another machine puts it under that machine's samples folder of the
// part's instrument. Hostile references and entries land nowhere outside it, a damaged pack
// refuses the whole archive, and a file that cannot be written takes back what was written.

#include "ControllerParamsSupport.h"

#include "basictools/resources/Resources.h"
#include "jucekestovalib/src/Preset/InstrumentTable.h"
#include "jucekestovalib/src/Preset/PresetData.h"
#include "jucekestovalib/src/PresetBrowser/Playlists/PlaylistController.h"
#include "support/TestSupport.h"
#include "wrapperlib/src/actions/SamplesManager/SamplesManager.h"

#include <juce_core/juce_core.h>

#include <filesystem>
#include <sstream>

namespace {

using namespace ControllerParamsTest;
using Kestova::JuceKestovaLib::FileToImport;
using Kestova::JuceKestovaLib::PresetData;
using Kestova::JuceKestovaLib::PresetDataId;
using SampleRecord = Kestova::JuceKestovaLib::ISamplesManager::AudioSample;
namespace fs = std::filesystem;

// An instrument that may use samples, as a layered part of the product's sounds.
constexpr std::int32_t kSamplingPart = 15;

// WriteFile after making the folders above the file.
void WriteFileIn(const fs::path& path, const std::string& content)
{
    fs::create_directories(path.parent_path());
    ZephTest::WriteFile(path, content);
}

std::string Reference(const std::string& path)
{
    SampleRecord sample;
    sample.SetPath(path);
    sample.mIndexerId = 0;
    sample.mNodeIndex = 0;
    return sample.Save();
}

std::string ReferencePath(const PresetData& preset, const std::string& key)
{
    const auto value = preset.mStringValues.find(key);
    return value == preset.mStringValues.end() ? std::string("<none>") : SampleRecord::Load(value->second).PathText();
}

std::string SavedPresetBytes(PresetData preset)
{
    std::ostringstream out;
    preset.SaveToStream(out);
    return out.str();
}

std::string PackBytes(const std::vector<FileToImport>& files)
{
    std::ostringstream out;
    Kestova::JuceKestovaLib::SaveFilesToStream(out, files);
    return out.str();
}

void WriteZipFile(const fs::path& target, const std::vector<std::pair<std::string, std::string>>& members)
{
    juce::ZipFile::Builder builder;
    for (const auto& [name, content] : members)
        builder.addEntry(new juce::MemoryInputStream(content.data(), content.size(), true), 9,
                         juce::String::fromUTF8(name.c_str()), juce::Time::getCurrentTime());
    std::error_code ignored;
    fs::remove(target, ignored); // JUCE's file stream would append to what is there
    juce::FileOutputStream out(juce::File(target.string()));
    ASSERT_TRUE(out.openedOk());
    ASSERT_TRUE(builder.writeToStream(out, nullptr));
}

std::string ZipMember(const fs::path& archive, const std::string& name)
{
    juce::ZipFile zip{juce::File(archive.string())};
    const int index = zip.getIndexOfFileName(juce::String::fromUTF8(name.c_str()));
    if (index < 0)
        return "<missing>";
    std::unique_ptr<juce::InputStream> stream(zip.createStreamForEntry(index));
    juce::MemoryBlock block;
    stream->readIntoMemoryBlock(block);
    return std::string(static_cast<const char*>(block.getData()), block.getSize());
}

class PlaylistSamples : public Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        previousResources = Kestova::Resources::GetInstance()->GetResourcesFolder();
        Kestova::Resources::GetInstance()->SetResourcesFolder(resources.Path().string() + "/");
        WriteFileIn(resources.Path() / (PartName() + "_actions.xml"),
                            "<rootnode><samplesmanager><indexer param=\"Index\"/>"
                            "<sample param=\"SampleA\" processor_param=\"PathA\" export-subfolder=\"Drums\"/>"
                            "</samplesmanager></rootnode>");
        root = fs::weakly_canonical(machines.Path());
        controller->Start(true);
        OnMessageThread([&] { Browser().CreatePlaylistController(); });
        ASSERT_NE(Browser().FindPlaylistController(), nullptr);
    }
    void TearDown() override
    {
        Kestova::Resources::GetInstance()->SetResourcesFolder(previousResources);
        Fixture::TearDown();
    }

    static std::string PartName() { return Kestova::JuceKestovaLib::GetInstrumentFullName(kSamplingPart); }
    PluginBrowserController& Browser() { return *controller->mPresetManager->GetBrowserController(); }
    PlaylistController& P() { return *Browser().GetPlaylistController(); }
    fs::path Library() const { return controller->mBrowserFolder.Path(); }
    // The samples folder of the part's instrument on machine `machine`.
    fs::path Samples(const std::string& machine) const { return root / machine / "Kestova" / "Samples" / PartName(); }

    // A product sound of bank "Mine" whose part 1 holds the sampling instrument.
    PresetData Layered(const std::string& name, const std::string& sample)
    {
        PresetData preset;
        preset.mId.mName = name;
        preset.mId.mPackName = "Mine";
        preset.mId.mInstrumentId = BaseController::kProductInstrumentIndex;
        preset.mValues["Cutoff"] = 0.5f;
        PresetDataId part;
        part.mName = "Kit";
        part.mPackName = "Mine";
        part.mInstrumentId = kSamplingPart;
        preset.mParts = {part};
        preset.mStringValues["_Slot1_SampleA"] = Reference(sample);
        return preset;
    }
    std::string WriteLibraryPreset(PresetData preset)
    {
        const fs::path path = Library() / "Zeph V" / "User" / preset.mId.mPackName / preset.mId.mName;
        fs::create_directories(path.parent_path());
        EXPECT_TRUE(PresetData::WritePresetFile(path, preset));
        return path.string();
    }
    std::vector<std::string> Songs()
    {
        std::vector<std::string> names;
        for (const auto& song : P().GetPlaylists())
            names.push_back(song.mName);
        return names;
    }
    bool Import(const fs::path& archive)
    {
        bool imported = false;
        OnMessageThread([&] { imported = P().ImportPlaylists(archive.string()); });
        return imported;
    }
    // A hand-made archive "<name>.ovplaylist" of one song holding `preset` (in a folder named
    // after its bank) marked with samples and, when given, its pack.
    fs::path HandMade(const std::string& name, const PresetData& preset, const std::string* pack)
    {
        const fs::path archive = root / (name + ".ovplaylist");
        const std::string top = name + ".ovplaylist/";
        const std::string entry = "abcdef0123/User/" + preset.mId.mPackName + "/" + preset.mId.mName;
        std::vector<std::pair<std::string, std::string>> members{
            {top + "plugin.concert.xml", "<rootnode><playlist name=\"" + name + "\"><preset name=\"" + preset.mId.mName +
                                              "\" path=\"" + entry + "\" samples=\"1\"/></playlist></rootnode>"},
            {top + name + "/" + entry, SavedPresetBytes(preset)}};
        if (pack != nullptr)
            members.emplace_back(top + name + "/" + entry + ".SampleExport", *pack);
        WriteZipFile(archive, members);
        return archive;
    }
    // Every regular file below `folder`, relative to it.
    static std::vector<std::string> FilesBelow(const fs::path& folder)
    {
        std::vector<std::string> found;
        std::error_code error;
        for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::recursive_directory_iterator();
             it.increment(error))
            if (it->is_regular_file())
                found.push_back(it->path().lexically_relative(folder).generic_string());
        std::sort(found.begin(), found.end());
        return found;
    }

    ZephTest::ScratchFolder resources;
    ZephTest::ScratchFolder machines;
    fs::path root;
    std::string previousResources;
};

} // namespace

TEST_F(PlaylistSamples, ASongCarriesItsPartsSampleAndAnotherMachinePlacesIt)
{
    WriteFileIn(Samples("A") / "Kits" / "Kick.wav", "RIFF the kick of A");
    const fs::path archive = root / "Set.ovplaylist";
    {
        const ZephTest::ScopedEnv machineA("ZEPH_PROGRAMDATA", (root / "A").c_str());
        const std::string file = WriteLibraryPreset(Layered("Groove", "Kits/Kick.wav"));
        OnMessageThread([&] {
            ASSERT_TRUE(P().CreatePlaylist("Verse", -1, false));
            P().DropInConcert({file}, 0, -1);
        });
        ASSERT_EQ(P().GetPlaylists().size(), 1u);
        ASSERT_EQ(P().GetPlaylists()[0].mEntries.size(), 1u);
        bool exported = false;
        OnMessageThread([&] { exported = P().ExportPlaylists({0}, archive.string()); });
        ASSERT_TRUE(exported);
    }
    const fs::path copy = fs::path(P().GetPlaylists()[0].mEntries[0].mFilePath);
    const std::string member =
        "Set.ovplaylist/Verse/" + copy.lexically_relative(fs::weakly_canonical(P().GetPlaylistFolder() / "Verse")).generic_string();

    // Inside the archive: the preset points at the sample's archive place, and the pack holds it.
    PresetData packed;
    std::istringstream presetStream(ZipMember(archive, member));
    std::string error;
    ASSERT_TRUE(PresetData::TryLoadFromStream(presetStream, packed, error)) << error;
    EXPECT_EQ(ReferencePath(packed, "_Slot1_SampleA"), "User/Drums/Mine/Kick.wav");
    std::vector<FileToImport> pack;
    std::istringstream packStream(ZipMember(archive, member + ".SampleExport"));
    Kestova::JuceKestovaLib::LoadFilesFromStream(packStream, pack);
    ASSERT_EQ(pack.size(), 1u);
    EXPECT_EQ(pack[0].mPath.generic_string(), "User/Drums/Mine/Kick.wav");
    EXPECT_EQ(pack[0].mData, "RIFF the kick of A");
    // The library's own copy is left as it was.
    PresetData kept;
    ASSERT_TRUE(PresetData::ReadPresetFile(copy, kept, false, false));
    EXPECT_EQ(ReferencePath(kept, "_Slot1_SampleA"), "Kits/Kick.wav");

    // Machine B has its samples folder, with a file that must stay as it is.
    WriteFileIn(Samples("B") / "sentinel.wav", "sentinel");
    const ZephTest::ScopedEnv machineB("ZEPH_PROGRAMDATA", (root / "B").c_str());
    ASSERT_TRUE(Import(archive));
    ASSERT_EQ(Songs(), (std::vector<std::string>{"Verse", "Verse (1)"}));
    EXPECT_EQ(FilesBelow(Samples("B")), (std::vector<std::string>{"User/Drums/Mine/Kick.wav", "sentinel.wav"}));
    EXPECT_EQ(ZephTest::ReadFile(Samples("B") / "User/Drums/Mine/Kick.wav"), "RIFF the kick of A");
    const auto& arrived = P().GetPlaylists()[1].mEntries;
    ASSERT_EQ(arrived.size(), 1u);
    PresetData placed;
    ASSERT_TRUE(PresetData::ReadPresetFile(arrived[0].mFilePath, placed, false, false));
    EXPECT_EQ(ReferencePath(placed, "_Slot1_SampleA"), "User/Drums/Mine/Kick.wav");
    EXPECT_FALSE(fs::exists(arrived[0].mFilePath + ".SampleExport"));

    // The same archive again: the identical file is used, nothing new is written.
    ASSERT_TRUE(Import(archive));
    EXPECT_EQ(FilesBelow(Samples("B")), (std::vector<std::string>{"User/Drums/Mine/Kick.wav", "sentinel.wav"}));
}

TEST_F(PlaylistSamples, HostileSamplesLandNowhereAndADamagedPackRefusesTheArchive)
{
    WriteFileIn(Samples("B") / "sentinel.wav", "sentinel");
    WriteFileIn(root / "B" / "Kestova" / "Samples" / "outside.wav", "outside");
    const ZephTest::ScopedEnv machineB("ZEPH_PROGRAMDATA", (root / "B").c_str());
    ZephTest::LogCapture log{"preset", "internal", "playlist"};

    // References and entries that climb out, are absolute, or come through a bank named "..".
    struct Case
    {
        const char* what;
        std::string reference;
        std::string entry;
        std::string bank;
    };
    const Case cases[] = {
        {"a reference that climbs out", "../outside.wav", "../outside.wav", "Mine"},
        {"a deeper climb", "../../../evil.wav", "../../../evil.wav", "Mine"},
        {"an absolute reference", (root / "B" / "evil.wav").string(), (root / "B" / "evil.wav").string(), "Mine"},
        {"a bank that climbs", "Kick.wav", "Kick.wav", ".."},
        {"a bank of two steps", "Kick.wav", "Kick.wav", "../.."},
    };
    // First a plain one, which does arrive: the hostile ones below are refused, not ignored.
    const std::string plainPack = PackBytes({{fs::path("Kick.wav"), "PLAIN"}});
    EXPECT_TRUE(Import(HandMade("Plain", Layered("Plain", "Kick.wav"), &plainPack)));
    EXPECT_EQ(ZephTest::ReadFile(Samples("B") / "User/Drums/Mine/Kick.wav"), "PLAIN");
    int n = 0;
    for (const Case& c : cases) {
        PresetData preset = Layered("Hostile" + std::to_string(n), c.reference);
        preset.mId.mPackName = c.bank;
        preset.mParts[0].mPackName = c.bank;
        const std::string pack = PackBytes({{fs::path(c.entry), "EVIL"}});
        Import(HandMade("Hostile" + std::to_string(n++), preset, &pack));
        EXPECT_EQ(FilesBelow(root / "B"), (std::vector<std::string>{"Kestova/Samples/" + PartName() + "/User/Drums/Mine/Kick.wav",
                                                                  "Kestova/Samples/" + PartName() + "/sentinel.wav",
                                                                  "Kestova/Samples/outside.wav"}))
            << c.what;
        EXPECT_EQ(ZephTest::ReadFile(root / "B" / "Kestova" / "Samples" / "outside.wav"), "outside") << c.what;
        EXPECT_FALSE(fs::exists(root / "evil.wav")) << c.what;
    }

    // A damaged pack, and a marked preset without its pack: the archive is refused whole, no song
    // arrives and nothing is written.
    const std::size_t songs = Songs().size();
    const std::string damaged = "not a pack at all";
    for (const std::string* pack : {&damaged, static_cast<const std::string*>(nullptr)}) {
        const std::size_t errors = log.Count("Couldn't import additional file");
        EXPECT_FALSE(Import(HandMade("Damaged", Layered("Broken", "User/Drums/Mine/Kick.wav"), pack)));
        EXPECT_EQ(Songs().size(), songs);
        EXPECT_EQ(log.Count("Couldn't import additional file"), errors + 1) << log.All();
        EXPECT_EQ(FilesBelow(Samples("B")), (std::vector<std::string>{"User/Drums/Mine/Kick.wav", "sentinel.wav"}));
        EXPECT_EQ(ZephTest::ReadFile(Samples("B") / "User/Drums/Mine/Kick.wav"), "PLAIN");
    }
}

// A machine without any samples folder yet: the import makes the part's instrument's in the data
// folder and places the samples there; two presets carrying different files of the same name get
// one file each; hostile places still land nowhere, not even in a folder made for them.
TEST_F(PlaylistSamples, AFreshMachineGetsItsSamplesFolderAndEachPresetItsOwnFile)
{
    const ZephTest::ScopedEnv machineC("ZEPH_PROGRAMDATA", (root / "C").c_str());
    ASSERT_FALSE(fs::exists(root / "C"));
    const std::string top = "Pair.ovplaylist/";
    std::string concert = "<rootnode><playlist name=\"Pair\">";
    std::vector<std::pair<std::string, std::string>> members;
    for (const std::string name : {"One", "Two"}) {
        const std::string entry = "abcdef0123/User/Mine/" + name;
        concert += "<preset name=\"" + name + "\" path=\"" + entry + "\" samples=\"1\"/>";
        members.emplace_back(top + "Pair/" + entry, SavedPresetBytes(Layered(name, "Kick.wav")));
        members.emplace_back(top + "Pair/" + entry + ".SampleExport", PackBytes({{fs::path("Kick.wav"), "the kick of " + name}}));
    }
    members.emplace_back(top + "plugin.concert.xml", concert + "</playlist></rootnode>");
    const fs::path archive = root / "Pair.ovplaylist";
    WriteZipFile(archive, members);
    ASSERT_TRUE(Import(archive));
    EXPECT_EQ(FilesBelow(root / "C"), (std::vector<std::string>{"Kestova/Samples/" + PartName() + "/User/Drums/Mine/Kick.wav",
                                                              "Kestova/Samples/" + PartName() + "/User/Drums/Mine/Kick_1.wav"}));
    ASSERT_EQ(Songs(), (std::vector<std::string>{"Pair"}));
    const auto& arrived = P().GetPlaylists()[0].mEntries;
    ASSERT_EQ(arrived.size(), 2u);
    for (const auto& entry : arrived) {
        PresetData placed;
        ASSERT_TRUE(PresetData::ReadPresetFile(entry.mFilePath, placed, false, false));
        EXPECT_EQ(ZephTest::ReadFile(Samples("C") / ReferencePath(placed, "_Slot1_SampleA")), "the kick of " + placed.mId.mName)
            << "each preset points at its own file";
    }

    // Machine D, fresh too, and archives whose places climb out: nothing is made anywhere.
    const ZephTest::ScopedEnv machineD("ZEPH_PROGRAMDATA", (root / "D").c_str());
    int n = 0;
    for (const std::string& bank : {std::string(".."), std::string("Mine")}) {
        PresetData preset = Layered("Climb" + std::to_string(n), bank == ".." ? "Kick.wav" : "../../../evil.wav");
        preset.mId.mPackName = bank;
        preset.mParts[0].mPackName = bank;
        const std::string pack = PackBytes({{fs::path(bank == ".." ? "Kick.wav" : "../../../evil.wav"), "EVIL"}});
        Import(HandMade("Climb" + std::to_string(n++), preset, &pack));
        EXPECT_FALSE(fs::exists(root / "D")) << bank;
        EXPECT_FALSE(fs::exists(root / "evil.wav")) << bank;
        EXPECT_FALSE(fs::exists(root.parent_path() / "evil.wav")) << bank;
    }
}

namespace {

// A preset manager that places the first unpacked file in a folder of the test's own and the
// second below a regular file, where it cannot be written.
class FailingPlacement : public PresetManager
{
public:
    using PresetManager::PresetManager;
    void PlaceImportedAdditionalFiles(PresetData&, std::vector<FileToImport>& files, int) override
    {
        for (std::size_t i = 0; i < files.size(); ++i)
            files[i].mPath = (i == 0 ? good : blocked) / files[i].mPath.filename();
    }
    fs::path good;
    fs::path blocked;
};

} // namespace

TEST_F(PlaylistSamples, AFileThatCannotBeWrittenTakesBackTheOnesWrittenBeforeIt)
{
    ZephTest::ScratchFolder other;
    FailingPlacement manager(*controller);
    manager.good = other.Path() / "placed";
    manager.blocked = other.Path() / "file.txt";
    WriteFileIn(other.Path() / "file.txt", "a file, not a folder");
    WriteFileIn(other.Path() / "placed" / "old.wav", "there before");
    auto browser = std::make_unique<PluginBrowserController>((other.Path() / "db.db3").string(), manager,
                                                             std::vector<std::string>{});
    OnMessageThread([&] { browser->CreatePlaylistController((other.Path() / "User" / "Playlist").string()); });
    PlaylistController& playlists = *browser->GetPlaylistController();

    const std::string pack = PackBytes({{fs::path("User/Drums/Mine/Kick.wav"), "first"}, {fs::path("User/Drums/Mine/Snare.wav"), "second"}});
    ZephTest::LogCapture log{"preset"};
    bool imported = true;
    OnMessageThread([&] { imported = playlists.ImportPlaylists(HandMade("Set", Layered("Both", "x.wav"), &pack).string()); });
    EXPECT_FALSE(imported);
    EXPECT_TRUE(playlists.GetPlaylists().empty()) << "no song arrives";
    EXPECT_EQ(log.Count("Couldn't import additional file: " + (other.Path() / "file.txt" / "Snare.wav").string()), 1u) << log.All();
    EXPECT_FALSE(fs::exists(other.Path() / "placed" / "Kick.wav")) << "the first file is taken back";
    EXPECT_EQ(ZephTest::ReadFile(other.Path() / "placed" / "old.wav"), "there before");
    OnMessageThread([&] { browser.reset(); });
}
