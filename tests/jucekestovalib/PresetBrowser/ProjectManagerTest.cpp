// Concerts on disk: save and load round trips, the archive's shape, the index file, the modified
// flag across managers, hostile imports, import naming, the question before an export and the
// demo concert's park and restore.

#include "jucekestovalib/src/Project/ProjectManager.h"

#include "support/HandMadeZip.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <regex>
#include <stdexcept>

namespace {

namespace fs = std::filesystem;
using Kestova::JuceKestovaLib::IProjectModule;
using Kestova::JuceKestovaLib::IProjectListView;
using Kestova::JuceKestovaLib::IProjectView;
using Kestova::JuceKestovaLib::ProjectManager;

// Relative path -> content of every file below `root` ("/" after folders, which have none).
std::map<std::string, std::string> Snapshot(const fs::path& root)
{
    // A sorted map makes two snapshots comparable whatever order the file system lists entries in.
    // Folders are entries too, so a lost empty folder makes the comparison fail.
    std::map<std::string, std::string> files;
    // A missing root gives the same empty map as an empty folder; without this check the directory
    // iterator would throw.
    if (!fs::exists(root))
        return files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        // generic_string writes forward slashes, which the "tmp/" prefix test in the import cases
        // depends on.
        const std::string name = entry.path().lexically_relative(root).generic_string();
        if (entry.is_directory())
            files[name + "/"] = "";
        else
            files[name] = ZephTest::ReadFile(entry.path());
    }
    return files;
}

// Collects the standard output of a shell command. The exit status is not looked at, so a failing
// command shows up as missing text.
std::string RunCommand(const std::string& command)
{
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return output;
    char buffer[4096];
    // fread returns 0 at the end of the output, which ends the loop; the byte count is passed on,
    // so the text need not end in a zero.
    while (std::size_t got = fread(buffer, 1, sizeof buffer, pipe))
        output.append(buffer, got);
    pclose(pipe);
    return output;
}

// The entry names `unzip -l` lists, in order.
std::vector<std::string> UnzipNames(const fs::path& archive)
{
    std::vector<std::string> names;
    // The quotes keep names such as "SHOW (1).kplst" in one piece; bare spaces and brackets would
    // be read by the shell.
    const std::string listing = RunCommand("unzip -l '" + archive.string() + "'");
    // Matches length, date, time and name. The name group takes the rest of the line, so spaces in
    // it survive. The heading and the rule do not start with a digit, and the total line has too
    // few columns.
    const std::regex row(R"(^\s*\d+\s+\S+\s+\S+\s+(.+)$)");
    std::size_t start = 0;
    while (start < listing.size()) {
        // The last line may lack a newline; it then runs to the end of the listing and the step
        // below ends the loop.
        std::size_t end = listing.find('\n', start);
        if (end == std::string::npos)
            end = listing.size();
        const std::string line = listing.substr(start, end - start);
        std::smatch match;
        if (std::regex_match(line, match, row))
            names.push_back(match[1]);
        start = end + 1;
    }
    return names;
}

// A module whose data is one folder of files; "new" leaves one untitled song file in it.
class FolderModule : public IProjectModule
{
public:
    // The base class is initialised first, so parent_path() is read before folder is moved from.
    // The call list is held by reference and has to outlive the module.
    FolderModule(fs::path folder, std::vector<std::string>& calls)
        : IProjectModule(folder.parent_path()), mFolder(std::move(folder)), mCalls(calls)
    {
    }
    void OnProjectLoaded() override { mCalls.push_back("loaded"); }
    void OnNewProject(bool) override
    {
        mCalls.push_back("new");
        // The old folder goes first, otherwise songs of the previous concert would stay in the new
        // one.
        fs::remove_all(mFolder);
        fs::create_directories(mFolder);
        ZephTest::WriteFile(mFolder / "plugin.concert.xml", "<rootnode><playlist name=\"Untitled Song\"/></rootnode>");
    }
    // The data is already on disk as files, so there is nothing to write here; the call is
    // recorded for the order check.
    bool OnBeforeSave(const fs::path&) override
    {
        mCalls.push_back("save");
        return true;
    }
    fs::path GetDataPath() const override { return mFolder; }
    // Empty because the data is a whole folder; BreakableModule, with a single file, gives its
    // name here.
    std::string GetDataFileName() const override { return {}; }
    // Records the name of the folder it is handed, which lets a test see that the archive's own
    // top folder arrives here and not the concert's new name.
    void PrepareForImport(const fs::path& folder) override { mCalls.push_back("import " + folder.filename().string()); }
    void PrepareForExport(const fs::path& folder) override
    {
        // The mark is written into the folder being exported, not into the live songs. Finding it
        // in the finished archive proves that this call came before the packing.
        mCalls.push_back("export " + folder.filename().string());
        ZephTest::WriteFile(folder / "Playlist" / "exported-mark", "prepared");
    }

private:
    fs::path mFolder;
    std::vector<std::string>& mCalls;
};

// A module whose data is one file; once broken, asking for its data path raises out_of_range.
class BreakableModule : public IProjectModule
{
public:
    // Holds a reference to the flag, so the test can make the module fail after the manager has
    // taken ownership of it.
    BreakableModule(fs::path file, const bool& broken)
        : IProjectModule(file.parent_path()), mFile(std::move(file)), mBroken(broken)
    {
    }
    void OnProjectLoaded() override {}
    void OnNewProject(bool) override {}
    bool OnBeforeSave(const fs::path&) override { return true; }
    fs::path GetDataPath() const override
    {
        // The exception leaves through the manager's own call, which is the path the last test
        // follows.
        if (mBroken)
            throw std::out_of_range("module index");
        return mFile;
    }
    std::string GetDataFileName() const override { return "settings.xml"; }

private:
    fs::path mFile;
    const bool& mBroken;
};

// Stands in for the user interface: it keeps the question and the continuation instead of
// answering, so a test can check the state before the answer and then run the continuation itself.
struct FakeView : IProjectView
{
    void SetCurrentProjectName(const std::string& name) override { names.push_back(name); }
    void AskSaveBeforeContinuing(const std::string& q, std::function<void()> c) override
    {
        question = q;
        continuation = std::move(c);
    }
    std::vector<std::string> names;
    std::string question;
    std::function<void()> continuation;
};

// Counts or records the calls it gets, so a test can check how often and with which value the
// manager told the list something.
struct FakeList : IProjectListView
{
    void RefreshList() override { ++refreshes; }
    void HighlightProject(const std::string&) override {}
    void EnableList() override { ++enabled; }
    void OnProjectOpened() override { ++opened; }
    void SelectProject(const std::string& name) override { selected.push_back(name); }
    void ShouldClosePlaylistView() override { ++closed; }
    void DeliverWaitingPresets(bool loaded) override { deliveries.push_back(loaded); }
    int refreshes = 0, enabled = 0, opened = 0, closed = 0;
    std::vector<std::string> selected;
    std::vector<bool> deliveries;
};

// Everything lives below one scratch folder: the product tree with the live songs and the saved
// concerts, and beside it the archives a test makes. Those outlast a removal of the product tree.
class ProjectManagerTest : public ::testing::Test
{
protected:
    fs::path Product() const { return work.Path() / "product"; }
    fs::path Songs() const { return Product() / "User" / "Playlist"; }
    fs::path Projects() const { return Product() / "projects"; }

    // The module is added before Init. State comes from the product folder, so calling this twice
    // in a test acts like a restart of the program.
    std::unique_ptr<ProjectManager> MakeManager()
    {
        auto manager = std::make_unique<ProjectManager>("Playlist", Product());
        manager->AddModule(std::make_unique<FolderModule>(Songs(), calls));
        manager->Init();
        return manager;
    }
    // Replaces the live songs completely. The mark appears in the XML, in a folder name and in the
    // preset's content, so two sets of songs differ in all three.
    void WriteSongs(const std::string& mark)
    {
        fs::remove_all(Songs());
        fs::create_directories(Songs() / mark / "0123456789" / "User");
        ZephTest::WriteFile(Songs() / "plugin.concert.xml", "<rootnode><playlist name=\"" + mark + "\"/></rootnode>\n");
        // The length 9 is given because the text starts with a zero byte; without it the string
        // would end before its first character. The file thus checks that binary content survives.
        ZephTest::WriteFile(Songs() / mark / "0123456789" / "User" / "p.zeph", std::string("\0\x01preset ", 9) + mark);
        // A folder without files has to be stored as an entry of its own or a round trip would
        // lose it.
        fs::create_directories(Songs() / mark / "empty folder");
    }
    // An exchange archive: the tree `top`/Playlist/... with the given songs' files.
    fs::path MakeExchangeArchive(const std::string& file, const std::string& top, const std::string& mark)
    {
        const fs::path stage = work.Path() / ("stage-" + file);
        fs::create_directories(stage / "Playlist");
        ZephTest::WriteFile(stage / "Playlist" / "plugin.concert.xml", "<rootnode><playlist name=\"" + mark + "\"/></rootnode>\n");
        // The top folder's name is passed separately from the archive's file name, which is how a
        // test gets an archive whose two names differ.
        ProjectManager::WriteFolderArchive(top, stage, work.Path() / file);
        fs::remove_all(stage);
        return work.Path() / file;
    }

    ZephTest::ScratchFolder work;
    // The modules write here by reference. Managers are local to the test bodies, so they are gone
    // before this list is.
    std::vector<std::string> calls;
};

TEST_F(ProjectManagerTest, SaveThenEmptyTheSongsThenLoadBringsEveryFileBackByteIdentical)
{
    auto manager = MakeManager();
    WriteSongs("Set 1");
    const auto before = Snapshot(Songs());
    manager->SaveProjectAs("Live");
    EXPECT_EQ(manager->GetCurrentProjectName(), "Live");
    EXPECT_FALSE(manager->IsModified());

    const std::vector<std::string> names = UnzipNames(Projects() / "Live.kplst");
    ASSERT_FALSE(names.empty()) << RunCommand("unzip -l '" + (Projects() / "Live.kplst").string() + "'");
    // The top folder carries the archive's full file name, extension included, and is the first
    // entry.
    EXPECT_EQ(names.front(), "Live.kplst/");
    // rfind with position 0 is a prefix test: apart from the top folder itself, entries have to
    // lie below its Playlist folder.
    for (const std::string& name : names)
        EXPECT_TRUE(name == "Live.kplst/" || name.rfind("Live.kplst/Playlist/", 0) == 0) << name;
    EXPECT_NE(std::find(names.begin(), names.end(), "Live.kplst/Playlist/Set 1/empty folder/"), names.end());

    // Empties the songs folder but keeps the folder; the second half of the test removes the
    // folder as well.
    for (const auto& entry : fs::directory_iterator(Songs()))
        fs::remove_all(entry.path());
    // Without this guard the comparison after the load could pass on files that were never
    // removed.
    ASSERT_TRUE(Snapshot(Songs()).empty());
    // "Live" is already the current concert. With false as the second argument such a load is
    // refused, so true is needed to bring the files back.
    EXPECT_TRUE(manager->LoadProject("Live", true, true, true));
    EXPECT_EQ(Snapshot(Songs()), before);
    // The scratch folders are gone; only the archive and the index stay.
    EXPECT_EQ(Snapshot(Projects()).size(), 2u);
    // The same after the user playlist folder itself was removed.
    fs::remove_all(Songs());
    EXPECT_TRUE(manager->ReloadCurrentProject());
    EXPECT_EQ(Snapshot(Songs()), before);
}

TEST_F(ProjectManagerTest, TheIndexAfterNewSaveLoadAndDeleteIsAsWritten)
{
    auto manager = MakeManager();
    FakeList list;
    manager->SetProjectList(&list);
    EXPECT_EQ(list.enabled, 1) << "registered after Init: shown at once";
    // Creating a concert also saves it, which is why the call list further down starts with "new"
    // and "save".
    ASSERT_TRUE(manager->NewProject("Alpha"));
    WriteSongs("Beta songs");
    manager->SaveProjectAs("Beta");
    ASSERT_TRUE(manager->LoadProject("Alpha", false, true, true));
    // The untitled song is what FolderModule wrote for the new concert, so Beta's songs were
    // replaced by the load.
    EXPECT_EQ(ZephTest::ReadFile(Songs() / "plugin.concert.xml"), "<rootnode><playlist name=\"Untitled Song\"/></rootnode>");
    // Ends up in the index as set-as-changed="1" beside the current name.
    manager->SetModified(true);
    ASSERT_TRUE(manager->DeleteProject("Beta"));
    // The second deletion finds no such concert and answers false.
    EXPECT_FALSE(manager->DeleteProject("Beta"));
    // The date changes from run to run, so it is replaced by a fixed letter before the text is
    // compared as a whole.
    const std::string index =
        std::regex_replace(ZephTest::ReadFile(Projects() / "project_info.xml"), std::regex("date=\"[0-9]+\""), "date=\"T\"");
    EXPECT_EQ(index, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                     "<rootnode>\n"
                     "\t<project name=\"Alpha\" date=\"T\"/>\n"
                     "\t<current name=\"Alpha\" set-as-changed=\"1\"/>\n"
                     "</rootnode>\n\n");
    // NewProject gives "new" and "save", SaveProjectAs the second "save", LoadProject "loaded".
    // Deleting a concert and setting the flag call no module.
    EXPECT_EQ(calls, (std::vector<std::string>{"new", "save", "save", "loaded"}));
    EXPECT_EQ(list.deliveries, std::vector<bool>{true});
    EXPECT_EQ(manager->GetProjectList(), std::vector<std::string>{"Alpha"});
    // The list is declared after the manager and so is destroyed before it; the pointer has to be
    // taken back first.
    manager->SetProjectList(nullptr);
}

TEST_F(ProjectManagerTest, TheModifiedFlagAndTheCurrentConcertSurviveANewManager)
{
    {
        // The block destroys this manager before the next one is made, so what the next one knows
        // can only come from disk.
        auto manager = MakeManager();
        WriteSongs("a");
        manager->SaveProjectAs("Show");
        manager->SetModified(true);
    }
    {
        auto manager = MakeManager();
        EXPECT_EQ(manager->GetCurrentProjectName(), "Show");
        EXPECT_TRUE(manager->IsModified());
        // Clearing the flag has to reach the index as well; the third manager checks that.
        manager->SetModified(false);
    }
    auto manager = MakeManager();
    EXPECT_FALSE(manager->IsModified());
    // Reads the name from the index file, where GetCurrentProjectName above answers from the
    // manager.
    EXPECT_EQ(manager->ReadCurrentProjectName(), "Show");
}

TEST_F(ProjectManagerTest, AMalformedIndexIsLoggedAndNeverWrittenOver)
{
    // Cut off in the middle of an attribute, so the text is not well-formed XML although its first
    // entry is complete.
    const std::string broken = "<rootnode><project name=\"Old\" date=\"1\"/><current name=";
    fs::create_directories(Projects());
    ZephTest::WriteFile(Projects() / "project_info.xml", broken);
    ZephTest::LogCapture capture({"internal"});
    auto manager = MakeManager();
    WriteSongs("a");
    manager->SaveProjectAs("New");
    manager->SetModified(true);
    // The saved concert is listed although the index could not take it in, and "Old" from the
    // unreadable index is not.
    EXPECT_EQ(manager->GetProjectList(), std::vector<std::string>{"New"});
    EXPECT_TRUE(manager->DeleteProject("New"));
    // Saving, setting the flag and deleting have all run by now; the user's damaged file must
    // still hold the same bytes.
    EXPECT_EQ(ZephTest::ReadFile(Projects() / "project_info.xml"), broken);
    EXPECT_GT(capture.Count("Cannot parse project_info.xml file. File is corupted."), 0u);
}

// Each reader of a malformed index says so with its own error line on "internal": the start-up
// read spells "corrupted", the name reader and the flag writer keep "corupted".
TEST_F(ProjectManagerTest, EachReaderOfAMalformedIndexLogsItsOwnLine)
{
    // One reader, the line it has to log and the other spelling, which must not appear.
    struct ReaderCase
    {
        const char* reader;
        std::function<void(ProjectManager&)> read;
        const char* line;
        const char* notLogged;
    };
    const char* const kCorupted = "Cannot parse project_info.xml file. File is corupted.";
    const char* const kCorrupted = "Cannot parse project_info.xml file. File is corrupted.";
    // The flag case passes the opposite of the present value, so the call is a real change and not
    // a repeat.
    const std::vector<ReaderCase> cases = {
        {"the start-up read", [](ProjectManager& m) { EXPECT_FALSE(m.ReadIndexState()); }, kCorrupted, kCorupted},
        {"the current name", [](ProjectManager& m) { EXPECT_EQ(m.ReadCurrentProjectName(), ""); }, kCorupted,
         kCorrupted},
        {"the modified flag", [](ProjectManager& m) { m.SetModified(!m.IsModified()); }, kCorupted, kCorrupted},
    };
    const std::string broken = "<rootnode><project name=\"Old\" date=\"1\"/><current name=";
    for (const ReaderCase& c : cases) {
        SCOPED_TRACE(c.reader);
        fs::remove_all(Projects());
        // The manager starts before the broken index is written and the capture begins after both.
        // Start-up messages therefore stay out, and the single error belongs to the reader under
        // test.
        auto manager = MakeManager();
        fs::create_directories(Projects());
        ZephTest::WriteFile(Projects() / "project_info.xml", broken);
        ZephTest::LogCapture capture({"internal"});
        c.read(*manager);
        const std::vector<std::string> errors = capture.Messages("internal", "error");
        ASSERT_EQ(errors.size(), 1u) << capture.All();
        // A prefix comparison, so details that follow the fixed text do not matter.
        EXPECT_EQ(errors[0].rfind(c.line, 0), 0u) << errors[0];
        EXPECT_EQ(capture.Count(c.notLogged), 0u) << capture.All();
        EXPECT_EQ(ZephTest::ReadFile(Projects() / "project_info.xml"), broken) << "never written over";
    }
}

TEST_F(ProjectManagerTest, HostileImportsAreRefusedWithTheirMessageAndLeaveNoConcert)
{
    auto manager = MakeManager();
    WriteSongs("mine");
    manager->SaveProjectAs("Mine");
    // 10001 small entries with distinct names and a valid layout, so their number is the one thing
    // to object to.
    std::vector<ZephTest::HandMadeEntry> many;
    for (int i = 0; i < 10001; ++i)
        many.push_back({"Big.kplst/Playlist/f" + std::to_string(i), "x"});
    const fs::path outside = work.Path() / "outside";
    // Each case carries the message it must be refused with. In the "2 GiB" case the content is
    // the four letters "tiny" while the declared size is 2 << 30 = 2147483648, so the refusal goes
    // by the declared size and not by the data.
    const struct
    {
        const char* label;
        std::vector<ZephTest::HandMadeEntry> entries;
        const char* message;
    } cases[] = {
        {"climbs", {{"Show.kplst/", ""}, {"../../outside", "escaped"}}, "entry climbs out of the folder"},
        {"absolute", {{(outside / "abs").string(), "escaped"}}, "absolute entry name"},
        {"drive", {{"C:\\x", "escaped"}}, "drive letter in entry name"},
        {"backslash", {{"Show.kplst\\..\\..\\..\\outside", "escaped"}}, "backslash in entry name"},
        {"link", {{"Show.kplst/", ""}, {"Show.kplst/Playlist", "/", 0120777}}, "symbolic link entry"},
        {"two tops", {{"A.kplst/Playlist/x", "1"}, {"B.kplst/Playlist/x", "2"}}, "2 top-level entries"},
        {"file on top", {{"Show.kplst", "just a file"}}, "Path doesn't exsists or is not a directory"},
        {"not a concert", {{"Show/Playlist/x", "1"}}, "The top folder is not a concert"},
        {"empty", {}, "Directory is empty !"},
        {"10001 entries", many, "too many entries: 10001"},
        {"2 GiB", {{"Show.kplst/Playlist/huge", "tiny", 0100644, std::int64_t(2) << 30}}, "entry declares 2147483648 bytes"},
    };
    // Taken once before the loop, so a file left behind by one case would also show in the cases
    // after it.
    const auto projects = Snapshot(Projects());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The extension is one that imports accept, so the refusal has to come from the archive's
        // content.
        const fs::path archive = work.Path() / (std::string(c.label) + ".ovconcert");
        ZephTest::WriteHandMadeZip(archive, c.entries);
        ZephTest::LogCapture capture({"internal"});
        EXPECT_FALSE(manager->ImportProject(archive));
        const auto warnings = capture.Messages("internal", "warning");
        // Both texts must be in the same warning and exactly one warning may match. An archive
        // refused for another reason fails here even though ImportProject returned false.
        EXPECT_EQ(std::count_if(warnings.begin(), warnings.end(),
                                [&](const std::string& line) {
                                    return line.find("Cannot prepare and import project") != std::string::npos &&
                                           line.find(c.message) != std::string::npos;
                                }),
                  1)
            << "refused for its own reason";
        EXPECT_EQ(manager->GetProjectList(), std::vector<std::string>{"Mine"});
        // The absolute entry points below this folder, so its absence shows that nothing was
        // written there before the refusal.
        EXPECT_FALSE(fs::exists(outside));
        // Nothing but the scratch folder (kept for the next operation to clean) was added.
        auto now = Snapshot(Projects());
        // erase returns the entry after the removed one, which keeps the iterator valid while the
        // map shrinks.
        for (auto it = now.begin(); it != now.end();)
            it = it->first.rfind("tmp/", 0) == 0 ? now.erase(it) : std::next(it);
        EXPECT_EQ(now, projects);
    }
}

TEST_F(ProjectManagerTest, ImportsTakeFreeNamesAndAForeignTopFolderIsRenamedOnLoad)
{
    auto manager = MakeManager();
    FakeList list;
    manager->SetProjectList(&list);
    WriteSongs("mine");
    manager->SaveProjectAs("Show");
    // The file is called SHOW while its top folder is "Their Show.ovconcert"; the checks below
    // tell which of the two names is used where.
    const fs::path archive = MakeExchangeArchive("SHOW.ovconcert", "Their Show.ovconcert", "theirs");
    ASSERT_TRUE(manager->ImportProject(archive));
    ASSERT_TRUE(manager->ImportProject(archive));
    // The new name comes from the archive's file name. "SHOW" counts as taken by "Show" despite
    // the case, so the first import gets (1) and the second (2).
    EXPECT_EQ(manager->GetProjectList(), (std::vector<std::string>{"Show", "SHOW (1)", "SHOW (2)"}));
    EXPECT_EQ(list.selected, (std::vector<std::string>{"SHOW (1)", "SHOW (2)"}));
    EXPECT_EQ(manager->GetCurrentProjectName(), "Show") << "an import loads nothing";
    EXPECT_EQ(calls.back(), "import Their Show.ovconcert");
    // The stored archive keeps the foreign top folder, so the name inside need not match the file
    // name.
    EXPECT_EQ(UnzipNames(Projects() / "SHOW (1).kplst").front(), "Their Show.ovconcert/");
    EXPECT_FALSE(manager->ImportProject(work.Path() / "show.zip")) << "only concert files";
    // Loading has to find the Playlist folder below that foreign top folder and still restore the
    // songs.
    ASSERT_TRUE(manager->LoadProject("SHOW (1)", false, true, true));
    EXPECT_EQ(ZephTest::ReadFile(Songs() / "plugin.concert.xml"), "<rootnode><playlist name=\"theirs\"/></rootnode>\n");
    manager->SetProjectList(nullptr);
}

TEST_F(ProjectManagerTest, ExportingTheModifiedCurrentConcertAsksFirstAndGoesOnAfterEitherAnswer)
{
    auto manager = MakeManager();
    FakeView view;
    manager->SetProjectView(&view);
    WriteSongs("a");
    manager->SaveProjectAs("Other");
    WriteSongs("b");
    manager->SaveProjectAs("Show");
    // The order of the answers matters: the Yes round saves "edited", and the No round then
    // changes the songs to "edited again". The archive must hold "edited" in both rounds.
    for (const bool yes : {true, false}) {
        SCOPED_TRACE(yes ? "Yes" : "No");
        WriteSongs(yes ? "edited" : "edited again");
        manager->SetModified(true);
        const fs::path destination = work.Path() / (yes ? "yes.ovconcert" : "no.ovconcert");
        // Cleared so that a continuation from the previous round cannot satisfy the check below.
        view.continuation = nullptr;
        // True means the request was taken up, not that the file exists: at this point only the
        // question has been asked.
        EXPECT_TRUE(manager->ExportProject("Show", destination.string()));
        EXPECT_EQ(view.question, "Do you want to save the current Playlist before exporting ?");
        EXPECT_FALSE(fs::exists(destination)) << "nothing before the answer";
        ASSERT_TRUE(view.continuation);
        // Saving belongs to the answer and is done here by the test; the continuation just carries
        // on with the export.
        if (yes)
            manager->SaveProject();
        view.continuation();
        ASSERT_TRUE(fs::exists(destination));
        EXPECT_EQ(UnzipNames(destination).front(), "Show.kplst/");
        const fs::path back = work.Path() / (yes ? "back-yes" : "back-no");
        ASSERT_TRUE(Kestova::zip::UnpackArchiveSafely(destination, back).mOk);
        EXPECT_EQ(ZephTest::ReadFile(back / "Show.kplst" / "Playlist" / "exported-mark"), "prepared");
        // "Yes" saved the edit first; "No" exported the concert as it was last saved.
        EXPECT_TRUE(fs::exists(back / "Show.kplst" / "Playlist" / "edited")) << "the saved state";
        // Saving cleared the flag in the Yes round. Exporting alone does not clear it, so it is
        // still set after No.
        EXPECT_EQ(manager->IsModified(), !yes);
    }
    view.question.clear();
    // The flag is still set from the No round, but it concerns "Show" and not this concert.
    EXPECT_TRUE(manager->ExportProject("Other", (work.Path() / "other.kplst").string()));
    EXPECT_EQ(view.question, "") << "another concert goes at once";
    EXPECT_TRUE(fs::exists(work.Path() / "other.kplst"));
    // The parent folder of the destination does not exist, and the export answers false.
    EXPECT_FALSE(manager->ExportProject("Other", (work.Path() / "no such folder" / "x.kplst").string()));
    manager->SetProjectView(nullptr);
}

TEST_F(ProjectManagerTest, TheDemoConcertTakesThePlaceOfTheUsersOwnAndGivesItBack)
{
    // Built outside the product folder, so it survives the removal at the start of each round.
    const fs::path factory = MakeExchangeArchive("factory.kplst", "Demo Playlist.kplst", "factory demo");
    for (const bool failCopy : {false, true}) {
        SCOPED_TRACE(failCopy ? "copy fails after the park" : "plain");
        fs::remove_all(Product());
        auto manager = MakeManager();
        manager->SetFactoryDemoArchive(factory);
        int demoActions = 0;
        // Counts how often the action runs; one successful demo load must trigger it exactly once.
        manager->SetDemoLoadedAction([&] { ++demoActions; });
        WriteSongs("my demo");
        manager->SaveProjectAs("Demo Playlist");
        WriteSongs("mine");
        manager->SaveProjectAs("Mine");
        // The user's own demo concert is kept as bytes, so the later comparison shows that the
        // same file came back and not a concert saved anew.
        const std::string own = ZephTest::ReadFile(Projects() / "Demo Playlist.kplst");
        const auto mySongs = Snapshot(Songs());
        if (failCopy) {
            // A folder where the factory copy is read from: the copy after the park fails.
            fs::create_directories(Projects() / "reserved" / "Demo Playlist.kplst");
            EXPECT_FALSE(manager->LoadDemoProject());
        } else {
            ASSERT_TRUE(manager->LoadDemoProject());
            EXPECT_EQ(manager->GetCurrentProjectName(), "Demo Playlist");
            EXPECT_EQ(ZephTest::ReadFile(Songs() / "plugin.concert.xml"), "<rootnode><playlist name=\"factory demo\"/></rootnode>\n");
            // While the demo is in place, the user's concert waits under this name in the reserved
            // folder.
            EXPECT_TRUE(fs::exists(Projects() / "reserved" / "Demo Playlist_tmp.kplst"));
            EXPECT_EQ(demoActions, 1);
            manager->RestoreUserDemoProject();
        }
        // These checks serve both rounds. After the failed copy nobody called
        // RestoreUserDemoProject, so LoadDemoProject itself has to put the parked concert back.
        EXPECT_EQ(ZephTest::ReadFile(Projects() / "Demo Playlist.kplst"), own);
        EXPECT_FALSE(fs::exists(Projects() / "reserved" / "Demo Playlist_tmp.kplst"));
        // Giving the demo back also returns to the concert that was current before it, with its
        // songs.
        EXPECT_EQ(manager->GetCurrentProjectName(), "Mine");
        EXPECT_EQ(Snapshot(Songs()), mySongs);
        // Restoring again (no demo in place) leaves the user's own concert alone.
        manager->RestoreUserDemoProject();
        EXPECT_EQ(ZephTest::ReadFile(Projects() / "Demo Playlist.kplst"), own);
    }
    // Without a factory copy nothing moves.
    fs::remove_all(Product());
    // This manager gets no factory archive, so the demo load must fail before the user's concert
    // is touched.
    auto manager = MakeManager();
    WriteSongs("x");
    manager->SaveProjectAs("Demo Playlist");
    EXPECT_FALSE(manager->LoadDemoProject());
    EXPECT_TRUE(fs::exists(Projects() / "Demo Playlist.kplst"));
}

TEST_F(ProjectManagerTest, TheSaveQuestionComesOnlyWithTwoSavedConcertsAndUnsavedChanges)
{
    auto manager = MakeManager();
    FakeView view;
    manager->SetProjectView(&view);
    WriteSongs("a");
    manager->SaveProjectAs("One");
    manager->SetModified(true);
    // One concert is saved and changed at this point, so the new concert is made at once despite
    // the flag.
    EXPECT_TRUE(manager->NewProject("Two"));
    EXPECT_EQ(view.question, "") << "one saved concert: no question";
    EXPECT_EQ(manager->GetCurrentProjectName(), "Two");
    manager->SetModified(true);
    // Two concerts exist now and the current one has changes, so the load stops at the question.
    // It still returns true, although "Two" stays current until the continuation runs.
    EXPECT_TRUE(manager->LoadProject("One", false, false, true));
    EXPECT_EQ(view.question, "Do you want to save changes on Playlist Two before closing it ?");
    EXPECT_EQ(manager->GetCurrentProjectName(), "Two") << "waits for the answer";
    // Running the continuation without saving is the answer No; the load then goes through.
    view.continuation();
    EXPECT_EQ(manager->GetCurrentProjectName(), "One");
    EXPECT_FALSE(manager->LoadProject("One", false, true, true)) << "already current";
    EXPECT_FALSE(manager->NewProject("one")) << "taken in another case";
    // CON is a reserved device name on Windows and cannot serve as a file name there.
    EXPECT_FALSE(manager->NewProject("CON"));
    manager->SetProjectView(nullptr);
}

TEST_F(ProjectManagerTest, AModuleThatFailsToRestoreIsLoggedAndTheNextModuleStillLoads)
{
    // Declared before the manager, so the module's reference to it stays valid for the manager's
    // whole life.
    bool broken = false;
    const fs::path settings = Product() / "User" / "settings.xml";
    auto manager = std::make_unique<ProjectManager>("Playlist", Product());
    // Added first, so its failure comes before the folder module's turn and would stop that module
    // if the error ended the load.
    manager->AddModule(std::make_unique<BreakableModule>(settings, broken));
    manager->AddModule(std::make_unique<FolderModule>(Songs(), calls));
    manager->Init();
    WriteSongs("Saved");
    ZephTest::WriteFile(settings, "saved settings");
    manager->SaveProjectAs("Gig");
    const auto saved = Snapshot(Songs());
    // Both modules' data differ from the saved state now. Restored data and untouched data can
    // thus be told apart after the load.
    WriteSongs("Changed");
    ZephTest::WriteFile(settings, "changed settings");

    ZephTest::LogCapture capture({"internal"});
    // Set after the save, so the archive is complete and the module fails during the load alone.
    broken = true;
    bool loaded = false;
    // The out_of_range must not leave the manager, and the load still counts as successful with
    // one module missing.
    EXPECT_NO_THROW(loaded = manager->LoadProject("Gig", true, true, true));
    EXPECT_TRUE(loaded);
    const std::vector<std::string> warnings = capture.Messages("internal", "warning");
    ASSERT_EQ(warnings.size(), 1u) << capture.All();
    // The name in the message is the module's GetDataFileName, and a raised exception is reported
    // with this same text.
    EXPECT_EQ(warnings.front().rfind("Error in project openning: settings.xml not found in archive.", 0), 0u);
    EXPECT_EQ(ZephTest::ReadFile(settings), "changed settings") << "the failed module's data is left as it was";
    EXPECT_EQ(Snapshot(Songs()), saved) << "the module after it is restored";
    EXPECT_EQ(calls.back(), "loaded");
    EXPECT_EQ(manager->GetCurrentProjectName(), "Gig");
    // The load's working folder is removed even when a module failed.
    EXPECT_FALSE(fs::exists(Projects() / "tmp_loadproject"));
    broken = false;
}

} // namespace
