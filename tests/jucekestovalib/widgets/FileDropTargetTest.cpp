// The file drop target built from GUI XML: wildcards turned into expressions, the drags it takes
// (kinds of items on disk, several items, the name filter), the hover colour and text, and the
// signals of a drop, delivered through JUCE's drag-and-drop target callbacks.

#include "jucekestovalib/src/widgets/FileDropTarget.h"
#include "jucekestovalib/DeclarativeUI/BuilderTestSupport.h"
#include "support/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace Kestova::JuceKestovaLib;
using namespace Kestova::JuceKestovaLib::DeclarativeUI;
namespace fs = std::filesystem;

namespace {

// Builds one drop target from GUI XML and keeps alive what the build used. Members are destroyed
// in reverse order, so the builder goes before the root component and the parameter table its
// constructor was given. Tests check target before using it: it stays null when the build is
// refused, and error then holds the builder's message.
struct Target
{
    BuilderTest::GuiFiles files;
    ParameterTable table;
    SmartComponent root{"root"};
    std::unique_ptr<BuilderTest::TestBuilder> builder;
    FileDropTarget* target = nullptr;
    std::string error;

    // The attributes go as raw text into the element's start tag, after the fixed title, bounds,
    // background and text, so a case states only what it changes. Values need their own quotes.
    explicit Target(const std::string& attributes)
    {
        BuilderTest::FillParameters(table);
        root.setSize(200, 100);
        builder = std::make_unique<BuilderTest::TestBuilder>(table, &root);
        const std::string xml = R"(<rootnode><components x="0" y="0" w="200" h="100" bg-color="FF000000">
  <filedroptarget title="Drop" x="0" y="0" w="200" h="100" bg-color="FF202020" text="Presets" )" +
                                attributes + R"(/></components></rootnode>)";
        // The cast also gives null when "Drop" is absent or of another type. In that case the
        // build itself succeeded and error stays empty.
        if (builder->BuildUI(files.Write("drop.xml", xml), "zeph", false))
            target = dynamic_cast<FileDropTarget*>(builder->FindComponent("Drop"));
        else
            error = builder->GetLastError();
    }
};

// Returns null for an unknown signal name. The signature must be the exact type stored in the
// holder, references included, because any_cast throws on a mismatch instead of converting.
template <typename Signature>
Signal<Signature>* DropSignalOf(SmartComponent& component, const std::string& name)
{
    SignalSlotEntry entry;
    if (!component.GetSignal(name, entry))
        return nullptr;
    return boost::any_cast<Signal<Signature>*>(entry.mHolder);
}

// Builds the list JUCE hands to a drag target. The paths are decoded as UTF-8 and not looked up on
// disk, so a missing file can be listed too.
juce::StringArray Paths(std::initializer_list<fs::path> paths)
{
    juce::StringArray list;
    for (const fs::path& path : paths)
        list.add(juce::String::fromUTF8(path.string().c_str()));
    return list;
}

// The temporary stream closes at the end of the statement, so the file is on disk before the next
// line runs.
void Touch(const fs::path& path)
{
    std::ofstream(path) << "x";
}

} // namespace

TEST(FileDropTarget, WildcardsBecomeExpressions)
{
    struct Case
    {
        const char* wildcard;
        const char* expression;
    };
    // A "*" becomes ".*", a "?" becomes "." and a ";" becomes "|", while characters special in an
    // expression get a backslash. So "take?.txt" gives "take.\.txt": the first dot stands for any
    // character, the second is literal. Letter case is kept; ignoring it is left to the matching.
    const Case cases[] = {
        {"*.wav;*.aif", R"(.*\.wav|.*\.aif)"},
        {"*.WAV", R"(.*\.WAV)"},
        {"take?.txt", R"(take.\.txt)"},
        {"a(b)+c", R"(a\(b\)\+c)"},
        {"/x/[y]^$", R"(\/x\/\[y\]\^\$)"},
        {"back\\slash", R"(back\\slash)"},
        {"plain-name_1", "plain-name_1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileDropTarget::WildcardToRegex(c.wildcard), c.expression) << c.wildcard;
}

TEST(FileDropTarget, TakesOnlyTheDragsItsAttributesAllow)
{
    ZephTest::ScratchFolder scratch;
    const fs::path wav = scratch.Path() / "Kick.wav";
    const fs::path upper = scratch.Path() / "SNARE.WAV";
    const fs::path backup = scratch.Path() / "Kick.wav.bak";
    const fs::path literal = scratch.Path() / "a(b)+c.txt";
    const fs::path folder = scratch.Path() / "Drums";
    const fs::path pipe = scratch.Path() / "pipe.wav";
    const fs::path socketPath = scratch.Path() / "sock.wav";
    for (const fs::path& file : {wav, upper, backup, literal})
        Touch(file);
    fs::create_directories(folder);
    // A named pipe exists on disk and ends in ".wav", yet is neither a regular file nor a folder,
    // so a check for mere existence would let it through.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
    // Binding is what creates the socket's entry on disk. A failed bind is remembered instead of
    // failing the test, and only the socket check at the end is left out.
    const bool socketMade = ::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;

    struct Case
    {
        const char* attributes;
        juce::StringArray paths;
        bool accepted;
        const char* why;
    };
    const Case cases[] = {
        {"", Paths({wav}), true, "defaults: one regular file"},
        {"", Paths({folder}), false, "defaults refuse folders"},
        {"", Paths({wav, upper}), false, "defaults refuse several items"},
        {"", Paths({pipe}), false, "a pipe is no file"},
        {"", Paths({scratch.Path() / "missing.wav"}), false, "a missing path"},
        {"", juce::StringArray(), true, "an empty list"},
        {R"(accept-file="0" accept-folder="1")", Paths({folder}), true, "folders only"},
        {R"(accept-file="0" accept-folder="1" accept-multiple="1")", Paths({folder, wav}), false,
         "a file refuses a folders-only drag"},
        {R"(accept-folder="1" accept-multiple="1")", Paths({folder, wav}), true, "both kinds"},
        {R"(accept-folder="1" accept-multiple="1")", Paths({folder, pipe}), false, "both kinds, but a pipe"},
        {R"(accept-file="0" accept-folder="0")", Paths({wav}), false, "nothing accepted"},
        {R"(wildcard="*.WAV")", Paths({wav}), true, "case-insensitive match"},
        {R"(wildcard="*.WAV")", Paths({upper}), true, "upper case"},
        {R"(wildcard="*.WAV")", Paths({backup}), false, "a full match, not a search"},
        {R"(wildcard="*a(b)+c.txt")", Paths({literal}), true, "literal ( and +"},
        {R"(wildcard="*/Kick.wav")", Paths({wav}), true, "literal /"},
        {R"(wildcard="*.aif" accept-folder="1")", Paths({folder}), true, "folders are not filtered"},
        {R"(regex=".*kick\.wav")", Paths({wav}), true, "a regex"},
        {R"(regex=".*kick\.wav")", Paths({upper}), false, "a regex that does not match"},
    };
    for (const Case& c : cases) {
        // Names the case in each failure below, including a failed build, since the loop shares
        // the same assertion lines.
        SCOPED_TRACE(std::string(c.why) + " [" + c.attributes + "]");
        Target t(c.attributes);
        ASSERT_NE(t.target, nullptr) << t.error;
        EXPECT_EQ(t.target->isInterestedInFileDrag(c.paths), c.accepted);
    }
    if (socketMade) {
        // Files are accepted by default and folders are switched on here, so a refusal can only
        // come from the socket being neither.
        Target t(R"(accept-folder="1")");
        ASSERT_NE(t.target, nullptr) << t.error;
        EXPECT_FALSE(t.target->isInterestedInFileDrag(Paths({socketPath}))) << "a socket";
    }
    ::close(sock);
}

TEST(FileDropTarget, BadAttributesRefuseTheBuild)
{
    struct Case
    {
        const char* attributes;
        const char* error;
    };
    // In the first case "*.wav" is also malformed as an expression, since nothing precedes the
    // "*". The expected message is still the one about exclusive attributes, so that conflict must
    // be reported ahead of a bad expression.
    const Case cases[] = {
        {R"(wildcard="*.wav" regex="*.wav")", "filedroptarget: pattern and regex are mutually exclusive."},
        {R"(wildcard="*.wav" regex=".*\.wav")", "filedroptarget: pattern and regex are mutually exclusive."},
        {R"(regex="(unclosed")", "Bad regex in filedroptarget: \"(unclosed\" : "},
        {R"(accept-file="2")", "Invalid argument for attribute "},
    };
    for (const Case& c : cases) {
        Target t(c.attributes);
        EXPECT_EQ(t.target, nullptr) << c.attributes;
        // Looks for a fragment, not the whole message, because the text after the expected part,
        // such as the expression library's own explanation, may vary.
        EXPECT_NE(t.error.find(c.error), std::string::npos) << c.attributes << ": " << t.error;
    }
}

TEST(FileDropTarget, HoverShowsTheDragLookAndADropSignalsEveryPath)
{
    ZephTest::ScratchFolder scratch;
    const fs::path a = scratch.Path() / "one.zephpack";
    const fs::path b = scratch.Path() / "two.zephpack";
    const fs::path c = scratch.Path() / "three.zephpack";
    for (const fs::path& file : {a, b, c})
        Touch(file);
    Target t(R"(accept-multiple="1" wildcard="*.zephpack" fg-color-drag="804080FF" drag-text="Drop to import")");
    ASSERT_NE(t.target, nullptr) << t.error;
    FileDropTarget& target = *t.target;
    const juce::Colour before = target.GetChangedColour();
    const std::string textBefore = target.GetText();
    EXPECT_EQ(textBefore, "Presets");

    // All four signals write to one list, so their order relative to each other is checked as well
    // as their contents. Entering and leaving must add nothing: the final comparison allows only
    // the eight entries of the single drop.
    std::vector<std::string> events;
    DropSignalOf<void(const std::string&)>(target, "FileDropped")->connect([&](const std::string& p) {
        events.push_back("dropped " + fs::path(p).filename().string());
    });
    DropSignalOf<void(const std::string&, int, int)>(target, "FileDroppedCoords")
        ->connect([&](const std::string& p, int x, int y) {
            events.push_back("coords " + fs::path(p).filename().string() + " " + std::to_string(x) + "," +
                             std::to_string(y));
        });
    DropSignalOf<void()>(target, "FileDroppedVoid")->connect([&] { events.push_back("void"); });
    DropSignalOf<void(const std::string&)>(target, "MultipleFilesDropped")->connect([&](const std::string& p) {
        events.push_back("multiple " + p);
    });

    const juce::StringArray paths = Paths({a, b, c});
    ASSERT_TRUE(target.isInterestedInFileDrag(paths));
    // The callbacks are called directly, in the order JUCE uses: interest is asked first, then the
    // drag enters.
    target.fileDragEnter(paths, 10, 10);
    EXPECT_EQ(target.GetText(), "Drop to import");
    EXPECT_EQ(target.GetChangedColour(), juce::Colour(0x804080FFu));
    juce::Image image = ZephGuiTest::Snapshot(t.root);
    if (const char* keep = std::getenv("ZEPH_KEEP_SNAPSHOTS"); keep != nullptr && *keep == '1')
        ZephGuiTest::WritePng(image, ZephGuiTest::ArtifactFolder() / "FileDropTarget-hover.png");
    // The drag colour has alpha 0x80, about half, so it is blended over the background and does
    // not replace it: red 0x20 and 0x40 give about 0x30, green 0x20 and 0x80 about 0x50.
    const juce::Colour hovered = juce::Colour(0xFF202020u).overlaidWith(juce::Colour(0x804080FFu));
    EXPECT_TRUE(ZephGuiTest::ProbePixels(image, {{"drag colour over the area", 5, 5, hovered, 3}}, "hover"));
    target.fileDragExit(paths);
    EXPECT_EQ(target.GetText(), textBefore);
    EXPECT_EQ(target.GetChangedColour(), before);
    // A snapshot is a still picture, so a new one is needed to see the state after the exit.
    image = ZephGuiTest::Snapshot(t.root);
    EXPECT_TRUE(ZephGuiTest::ProbePixels(image, {{"background again", 5, 5, juce::Colour(0xFF202020u), 2}}, "exit"));

    target.fileDragEnter(paths, 10, 10);
    // No exit call comes between enter and drop, so the drop itself has to restore text and
    // colour.
    target.filesDropped(paths, 40, 30);
    EXPECT_EQ(target.GetText(), textBefore) << "a drop restores the look";
    EXPECT_EQ(target.GetChangedColour(), before);
    // Each path gives its plain signal and then its coordinates before the next path starts. The
    // two summary signals follow once, and the joined list has no ";" after the last path.
    const std::vector<std::string> expected = {
        "dropped one.zephpack",   "coords one.zephpack 40,30", "dropped two.zephpack", "coords two.zephpack 40,30",
        "dropped three.zephpack", "coords three.zephpack 40,30", "void",
        "multiple " + a.string() + ";" + b.string() + ";" + c.string(),
    };
    EXPECT_EQ(events, expected);
}
