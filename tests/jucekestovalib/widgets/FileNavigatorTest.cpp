// The file navigator built from GUI XML, its chooser answered through the seam: a click on the
// selector opens the single-file chooser, the choice is signalled and its folder kept in the
// 256-byte parameter (where the next chooser starts), "default-path" order and "UseDefaultPath",
// the multiple-file and folder choosers, and a navigator without "param" binding nothing.

#include "jucekestovalib/src/widgets/FileNavigator.h"
#include "jucekestovalib/DeclarativeUI/BuilderTestSupport.h"
#include "support/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace Kestova::JuceKestovaLib;
using namespace Kestova::JuceKestovaLib::DeclarativeUI;
namespace fs = std::filesystem;

namespace {

// The fixture registers the folder parameter under this id and reads it back by it, while the XML
// binds it by the name "Import Folder".
constexpr std::uint32_t kFolderId = 0x80000020u;

// Stands in for the file dialogs: it records each request and returns the prepared answer, where
// an empty answer is a cancel. The installed function keeps a pointer to this object, so the
// object must stay in place while choosers can open. Tests declare it before the navigator, which
// is therefore destroyed first.
struct ChooserScript
{
    std::vector<FileNavigator::ChooserRequest> requests;
    std::vector<std::string> answer;
    ChooserScript()
    {
        // The answer stays in force until a test changes it, so every later chooser gets the same
        // paths. The request is stored before answering, which lets cancelled choosers be
        // inspected too.
        FileNavigator::SetChooser([this](const FileNavigator::ChooserRequest& request) {
            requests.push_back(request);
            return answer;
        });
    }
    // The chooser is static and outlives the test, so leaving the function in place would give
    // later tests a dangling pointer.
    ~ChooserScript() { FileNavigator::SetChooser({}); }
};

// Builds a file navigator with a nested button as its selector. As in the drop target tests, a
// refused build leaves navigator null and the message in error, so tests check the pointer first.
struct Navigator
{
    BuilderTest::GuiFiles files;
    ParameterTable table;
    SmartComponent root{"root"};
    std::unique_ptr<BuilderTest::TestBuilder> builder;
    FileNavigator* navigator = nullptr;
    std::string error;

    explicit Navigator(const std::string& attributes)
    {
        BuilderTest::FillParameters(table);
        // Added before the build so that param="Import Folder" has something to bind to. The last
        // value is the size of its data in bytes.
        table.Add(kFolderId, {"Import Folder", {}, 0.0f, 0.0f, 256});
        root.setSize(200, 100);
        builder = std::make_unique<BuilderTest::TestBuilder>(table, &root);
        // The selector is found by title: selector-name="Pick" refers to the button nested in the
        // navigator.
        const std::string xml = R"(<rootnode><components x="0" y="0" w="200" h="100" bg-color="FF000000">
  <file_navigator title="Nav" x="0" y="0" w="200" h="100" selector-name="Pick" )" +
                                attributes + R"(>
    <button title="Pick" x="10" y="10" w="80" h="24" text="IMPORT" bg-color="FF404040"/>
  </file_navigator></components></rootnode>)";
        if (builder->BuildUI(files.Write("nav.xml", xml), "zeph", false))
            navigator = dynamic_cast<FileNavigator*>(builder->FindComponent("Nav"));
        else
            error = builder->GetLastError();
    }
    // Reads the parameter's bytes directly, not through the navigator, so it shows what was really
    // stored. The text ends at the first zero byte, or at the end of the data when a folder fills
    // all of it and leaves no room for a zero.
    std::string StoredFolder() const
    {
        const auto* parameter = table.Find(kFolderId);
        const auto end = std::find(parameter->mData.begin(), parameter->mData.end(), std::uint8_t{0});
        return std::string(parameter->mData.begin(), end);
    }
};

// Returns null for an unknown name; the signature has to equal the stored type exactly or any_cast
// throws.
template <typename Signature>
Signal<Signature>* NavigatorSignal(SmartComponent& component, const std::string& name)
{
    SignalSlotEntry entry;
    if (!component.GetSignal(name, entry))
        return nullptr;
    return boost::any_cast<Signal<Signature>*>(entry.mHolder);
}

} // namespace

TEST(FileNavigator, AClickOnTheSelectorChoosesAFileAndTheNextChooserStartsInItsFolder)
{
    ZephTest::ScratchFolder scratch;
    const fs::path folder = scratch.Path() / "Exports";
    fs::create_directories(folder);
    const fs::path archive = folder / "bank.zephpreset";
    std::ofstream(archive) << "x";
    ChooserScript chooser;
    Navigator n(R"(param="Import Folder" wildcard="*.zephpreset;*.ovplaylist" file-navigator-title="Import")");
    ASSERT_NE(n.navigator, nullptr) << n.error;
    ASSERT_NE(n.navigator->GetSelector(), nullptr);
    std::vector<std::string> events;
    NavigatorSignal<void(const std::string&)>(*n.navigator, "FileChanged")->connect([&](const std::string& p) {
        events.push_back("file " + p);
    });
    NavigatorSignal<void()>(*n.navigator, "FileChangedVoid")->connect([&] { events.push_back("void"); });

    // Must be set before the click: the chooser opens and is answered inside the click, and the
    // results are checked straight after it.
    chooser.answer = {archive.string()};
    // A button takes a click with the pointer over it.
    n.navigator->GetSelector()->SetForcedHighlight(true);
    ZephGuiTest::MouseEventBuilder(*n.navigator->GetSelector()).Click(20, 10);
    n.navigator->GetSelector()->SetForcedHighlight(false);
    ASSERT_EQ(chooser.requests.size(), 1u) << "the selector's click opens the chooser";
    EXPECT_EQ(chooser.requests[0].mMode, FileNavigator::Mode::kFile);
    EXPECT_EQ(chooser.requests[0].mTitle, "Import");
    EXPECT_EQ(chooser.requests[0].mWildcard, "*.zephpreset;*.ovplaylist");
    EXPECT_EQ(events, (std::vector<std::string>{"file " + archive.string(), "void"}));
    EXPECT_EQ(n.StoredFolder(), folder.string()) << "the folder, no trailing separator";
    // The data keeps its full size whatever the length of the folder; the rest is not trimmed
    // away.
    EXPECT_EQ(n.table.Find(kFolderId)->mData.size(), FileNavigator::kFolderBytes);
    EXPECT_EQ(n.navigator->GetLastFolder(), folder.string());

    chooser.answer.clear(); // cancelled
    EXPECT_FALSE(n.navigator->OpenFileBrowser(true));
    EXPECT_EQ(chooser.requests.back().mStartFolder, folder.string()) << "the next chooser opens there";
    // The two entries are still those of the first choice.
    EXPECT_EQ(events.size(), 2u) << "a cancel emits nothing";

    // The folder comes back from the parameter as the host's state would bring it.
    const fs::path other = scratch.Path() / "Elsewhere";
    // Changes the parameter without going through the navigator. GetLastFolder must follow, so the
    // folder has to be read from the parameter and not from a copy remembered at the last choice.
    n.table.SetDataFromOutside(kFolderId, other.string());
    EXPECT_EQ(n.navigator->GetLastFolder(), other.string());
}

TEST(FileNavigator, DefaultPathsAndTheOtherChoosers)
{
    ZephTest::ScratchFolder scratch;
    const fs::path first = scratch.Path() / "First";
    const fs::path second = scratch.Path() / "Second";
    fs::create_directories(first);
    fs::create_directories(second);
    const fs::path a = first / "a.wav";
    const fs::path b = first / "b.wav";
    std::ofstream(a) << "x";
    std::ofstream(b) << "x";
    ChooserScript chooser;
    const std::string missing = (scratch.Path() / "Missing").string();
    // The same attribute appears three times, which standard XML forbids, so this relies on the
    // builder's parser keeping repeats in order. "Missing" is never created and is passed over;
    // "Second" then wins although "First" exists too, which shows that order decides.
    Navigator n("param=\"Import Folder\" default-path=\"" + missing + "\" default-path=\"" + second.string() +
                "\" default-path=\"" + first.string() + "\" wildcard=\"  \"");
    ASSERT_NE(n.navigator, nullptr) << n.error;
    EXPECT_EQ(n.navigator->GetDefaultFolder(), second.string()) << "the first existing default-path";

    std::vector<std::string> events;
    NavigatorSignal<void(const std::string&)>(*n.navigator, "MultiFileChanged")->connect([&](const std::string& p) {
        events.push_back("multi " + p);
    });
    NavigatorSignal<void(const std::string&)>(*n.navigator, "FolderChanged")->connect([&](const std::string& p) {
        events.push_back("folder " + p);
    });
    chooser.answer = {a.string(), b.string()};
    EXPECT_TRUE(n.navigator->OpenMultiFileBrowser(true));
    EXPECT_EQ(chooser.requests.back().mWildcard, "*") << "a blank wildcard shows all files";
    // Nothing has been stored in the parameter yet, so the chooser falls back to the default
    // folder.
    EXPECT_EQ(chooser.requests.back().mStartFolder, second.string());
    // One wrong item refuses the whole choice: the valid "a.wav" beside the folder is not
    // signalled either.
    chooser.answer = {a.string(), second.string()};
    EXPECT_FALSE(n.navigator->OpenMultiFileBrowser(true)) << "a folder among the files";
    chooser.answer = {second.string()};
    EXPECT_TRUE(n.navigator->OpenFolderBrowser(true));
    chooser.answer = {a.string()};
    EXPECT_FALSE(n.navigator->OpenFolderBrowser(true)) << "a file in the folder chooser";
    // Only the two valid choices are heard. Unlike the drop target's joined list, this one has a
    // ";" after every path, including the last.
    EXPECT_EQ(events, (std::vector<std::string>{"multi " + a.string() + ";" + b.string() + ";",
                                                "folder " + second.string()}));
    EXPECT_EQ(n.navigator->GetLastFolder(), first.string()) << "the last choice's folder, even an invalid one";

    // "UseDefaultPath" 1: every chooser starts in the default folder whatever the parameter holds.
    SignalSlotEntry slot;
    ASSERT_TRUE(n.navigator->GetSlot("UseDefaultPath", slot));
    // A slot is held as a std::function by value, whereas a signal is held as a pointer, so the
    // cast differs from the one in NavigatorSignal.
    boost::any_cast<std::function<void(int)>>(slot.mHolder)(1);
    chooser.answer.clear();
    n.navigator->OpenFileBrowser(true);
    // The stored folder is "First" at this point, so starting in "Second" can only come from the
    // switch.
    EXPECT_EQ(chooser.requests.back().mStartFolder, second.string());
}

TEST(FileNavigator, ADefaultPathMayStartWithTheDataFolder)
{
    ZephTest::ScratchFolder scratch;
    const fs::path samples = scratch.Path() / "Kestova" / "Samples";
    fs::create_directories(samples);
    // Set before the navigator is built, so that the placeholder at the start of default-path
    // resolves to the scratch folder. A placeholder path that does not exist is skipped like a
    // plain one.
    ZephTest::ScopedEnv programData("ZEPH_PROGRAMDATA", scratch.Path().c_str());
    Navigator n("param=\"Import Folder\" default-path=\"__PROGRAM_DATA__/Kestova/Missing\" "
                "default-path=\"__PROGRAM_DATA__/Kestova/Samples\"");
    ASSERT_NE(n.navigator, nullptr) << n.error;
    EXPECT_EQ(n.navigator->GetDefaultFolder(), samples.string());
}

TEST(FileNavigator, WithoutParamNothingIsBoundAndLongFoldersAreCutOnACharacter)
{
    ChooserScript chooser;
    Navigator n("");
    ASSERT_NE(n.navigator, nullptr) << n.error;
    EXPECT_FALSE(n.navigator->IsBound());
    // Parameter 1 serves as a witness: a navigator without a binding must not write its folder to
    // some other parameter.
    const std::vector<float> before = {n.table.Find(1)->mValue};
    ZephTest::ScratchFolder scratch;
    const fs::path file = scratch.Path() / "x.zephpreset";
    std::ofstream(file) << "x";
    chooser.answer = {file.string()};
    // The choice itself still succeeds without a parameter; only remembering the folder is lost.
    EXPECT_TRUE(n.navigator->OpenFileBrowser(true));
    EXPECT_EQ(n.navigator->GetLastFolder(), n.navigator->GetDefaultFolder()) << "no parameter, no stored folder";
    EXPECT_EQ(n.table.Find(1)->mValue, before[0]) << "no parameter written";

    struct Case
    {
        std::string folder;
        std::size_t kept;
    };
    const std::string e = "\xC3\xA9"; // two bytes
    // The limit is 256 bytes, not characters. 255 letters plus the two-byte character make 257
    // bytes; a plain cut at 256 would keep half of that character, so it is dropped whole and 255
    // remain. With 254 letters the total is exactly 256 and everything fits, with no zero byte at
    // the end. The first case keeps all 11 bytes although its backslashes must go, so each is
    // replaced by a single byte.
    const Case cases[] = {
        {"C:\\Users\\me", 11},
        {std::string(300, 'a'), 256},
        {std::string(255, 'a') + e, 255}, // the two-byte character would straddle the cut
        {std::string(254, 'a') + e, 256},
    };
    for (const Case& c : cases) {
        const std::vector<std::uint8_t> bytes = FileNavigator::FolderBytes(c.folder);
        ASSERT_EQ(bytes.size(), 256u);
        // When all 256 bytes are used no zero is found, and the search returns the end, which is
        // still the right length.
        const auto end = std::find(bytes.begin(), bytes.end(), std::uint8_t{0});
        const std::string kept(bytes.begin(), end);
        EXPECT_EQ(kept.size(), c.kept) << c.folder.substr(0, 20);
        EXPECT_EQ(kept.find('\\'), std::string::npos);
        EXPECT_TRUE(juce::CharPointer_UTF8::isValidString(kept.c_str(), static_cast<int>(kept.size())));
    }
}

// A host run cannot reach the seam: the chooser is answered from the file ZEPH_CHOOSER_SCRIPT
// names, one line a request (";" between paths, an empty line a cancel, no line left a cancel),
// and every request is recorded with its start folder.
TEST(FileNavigator, AScriptFileAnswersTheChoosersInTurnAndRecordsWhereEachOpened)
{
    ZephTest::ScratchFolder scratch;
    const fs::path folder = scratch.Path() / "Exports";
    fs::create_directories(folder);
    const fs::path one = folder / "one.zephpreset";
    const fs::path two = folder / "two.zephpreset";
    std::ofstream(one) << "x";
    std::ofstream(two) << "x";
    const fs::path script = scratch.Path() / "answers.txt";
    // Three lines: one path, an empty line, then two paths joined by ";". The fourth request below
    // finds nothing left to read.
    std::ofstream(script) << one.string() << "\n\n" << one.string() << ";" << two.string() << "\n";
    ZephTest::ScopedEnv env("ZEPH_CHOOSER_SCRIPT", script.string().c_str());
    // No ChooserScript is installed here, so the answers come from the script file. Single and
    // multiple choosers have separate title attributes; both are set because every recorded line
    // is expected to end in the same title.
    Navigator n(R"(param="Import Folder" file-navigator-title="Import" multifile-navigator-title="Import")");
    ASSERT_NE(n.navigator, nullptr) << n.error;
    // Taken before any choice, since the first chooser starts in whatever folder applies without a
    // stored one.
    const std::string start = n.navigator->GetLastFolder();

    struct Case
    {
        bool multiple;
        bool chosen;
        std::string startFolder;
    };
    // The order matters: each request uses up one line, and its start folder depends on the
    // choices before it. The first choice moves the start to "Exports", and the cancel in the
    // second leaves it there for the third.
    const Case cases[] = {
        {false, true, start},             // line 1: one file
        {false, false, folder.string()},  // line 2: cancelled
        {true, true, folder.string()},    // line 3: two files
        {false, false, folder.string()},  // no line left: cancelled
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.multiple ? n.navigator->OpenMultiFileBrowser(false) : n.navigator->OpenFileBrowser(false), c.chosen);
    std::ifstream in(script.string() + ".asked");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    // Stops the test on a wrong count, because the loop below uses the line number as an index
    // into the cases.
    ASSERT_EQ(lines.size(), std::size(cases));
    // A recorded line holds the kind of chooser, the start folder and the title, separated by
    // tabs. The third request gives "files", the path of "Exports" and "Import".
    for (std::size_t k = 0; k < lines.size(); ++k)
        EXPECT_EQ(lines[k], std::string(cases[k].multiple ? "files" : "file") + "\t" + cases[k].startFolder + "\tImport")
            << "request " << k + 1;
    EXPECT_FALSE(fs::exists(script.string() + ".asked.tmp")) << "the record is replaced through a temporary file";
}
