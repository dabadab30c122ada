// The missing-sample popup built by the real builder from GUI XML, fed by a samples manager
// stand-in that reports statuses: its rows and their geometry, the relinking of every row with
// one path, Reimport's copy (through a temporary name, only with the manager's extensions, never
// outside a plain sample path), the refusals; and on the test display, driven by the X server's
// test pointer: Locate clicked, OK clicked, pixels read back from the screen.

#include "../DeclarativeUI/BuilderTestSupport.h"
#include "SampleTestFiles.h"
#include "ScreenWindow.h"

#include "jucekestovalib/src/dialogs/SampleMissingPopup.h"
#include "jucekestovalib/src/widgets/Button.h"
#include "jucekestovalib/src/widgets/TextBox.h"
#include "support/LogCapture.h"
#include "support/gui/GuiTestSupport.h"
#include "tools/vst3host/XWindowAccess.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <filesystem>
#include <fstream>
#include <map>

namespace sample_missing_popup_test {

using namespace Kestova::JuceKestovaLib;
using namespace Kestova::JuceKestovaLib::DeclarativeUI;
namespace fs = std::filesystem;
namespace XWindow = Zeph::HostTool::XWindow;

// A manager that reports what the test tells it to, records each relink and answers with a
// status chosen per path (Success unless told otherwise).
class ReportingManager : public ISamplesManager
{
public:
    // The defaults give two extensions. A test that passes an empty list gets a manager without
    // any, which is how the "*" chooser pattern is reached.
    explicit ReportingManager(std::vector<std::uint32_t> ids, std::vector<std::string> extensions = {".wav", ".aif"})
        : mIds(std::move(ids)), mExtensions(std::move(extensions))
    {
    }
    // Plays the manager's side of a status change. Tests call it directly, and SetSample calls it
    // when reportsDuringSet is on.
    void Report(std::uint32_t id, SampleLoadResult status, const std::string& path)
    {
        // Iterates over a copy, because a listener may attach or detach while it handles the
        // report, and that would change mListeners in the middle of the loop.
        const std::set<IListener*> listeners = mListeners;
        for (IListener* listener : listeners)
            listener->OnSampleChanged(id, status, path);
    }
    // The overrides that just return a fixed value are inert: they satisfy the interface and leave
    // no trace. SetSample is the one that records.
    bool AddIndexedPath(std::int32_t, const std::string&, std::int32_t&, std::int32_t) override { return false; }
    bool SplitByIndexedFolder(const std::string&, std::string&, std::string&, std::int32_t&) override { return false; }
    SampleLoadResult ResolveSample(const AudioSample&, std::string&) override { return Success; }
    bool SetIndexedPath(std::int32_t, std::int32_t, const std::string&, std::int32_t) override { return false; }
    SampleLoadResult ApplySample(const AudioSample&, std::uint32_t, bool, std::string&) override { return Success; }
    // The relink is recorded first, then the status is looked up by path. A path without an entry
    // in answers counts as Success, so a test sets an answer only for the files it wants rejected.
    SampleLoadResult SetSample(const std::string& path, std::uint32_t id, bool apply) override
    {
        relinks.push_back({id, path});
        EXPECT_TRUE(apply);
        const auto found = answers.find(path);
        const SampleLoadResult status = found != answers.end() ? found->second : Success;
        // With the flag on, the listener hears of the change before this call returns. The popup
        // is then re-entered from inside its own relink and afterwards gets the same status as the
        // return value.
        if (reportsDuringSet)
            Report(id, status, path);
        return status;
    }
    SampleLoadResult SetPathParam(const std::string&, std::uint32_t) override { return Success; }
    std::string GetFactorySamplesFolder() const override { return {}; }
    AudioSample GetSample(std::uint32_t) override { return {}; }
    // The popup matches a sample id to a manager through this list; an id that no attached manager
    // lists gets an error instead of a chooser.
    const std::vector<std::uint32_t>& GetSampleParamIds() const override { return mIds; }
    const std::vector<std::string>& GetExtensions() const override { return mExtensions; }
    std::size_t ListenerCount() const { return mListeners.size(); }

    // Kept in call order, so a test can check which row was relinked first. It grows until a test
    // clears it.
    std::vector<std::pair<std::uint32_t, std::string>> relinks;
    std::map<std::string, SampleLoadResult> answers;
    bool reportsDuringSet = false;

private:
    // Both lists are handed out by reference, so they have to live as long as the manager and stay
    // unchanged while a popup uses it.
    std::vector<std::uint32_t> mIds;
    std::vector<std::string> mExtensions;
};

// The popup declared 2400 wide: its top part 200 high, its bottom part 160 with the OK button.
std::string PopupXml(int width, const std::string& extra = "", int rootHeight = 1400)
{
    const int scale = width;
    // Scales a length given for a 2400 wide popup, in integer arithmetic: at width 1200, px(200)
    // is 200 * 1200 / 2400 = 100 and px(160) is 80. The popup's own h="400" is not scaled; the
    // tests expect the height to come from the rows and the two parts instead.
    const auto px = [scale](int at2400) { return std::to_string(at2400 * scale / 2400); };
    // The extra text lands inside the popup's opening tag, so it must be written as attributes,
    // such as copy-no-relocate="1". The surrounding components element is 100 wider than the
    // popup, which leaves a strip of bare background at its right.
    return R"(<rootnode><components x="0" y="0" w=")" + std::to_string(width + 100) + R"(" h=")" + std::to_string(rootHeight) + R"(" bg-color="FF808080">
  <sample-missing-popup title="SampleMissingPopup" x="0" y="0" w=")" + std::to_string(width) +
           R"(" h="400" bg-color="FF1C1F24" sample-bg-color="FF2E343C" sample-text-color="FFE0E4E8" sample-button-hover="FF3A4250" )" +
           extra + R"(>
    <label title="SampleMissingPopup Top" x="0" y="0" w=")" + std::to_string(width) + R"(" h=")" + px(200) +
           R"(" text="Missing samples" text-color="FFE0E4E8"/>
    <smartcomponent title="SampleMissingPopup Bottom" x="0" y=")" + px(240) + R"(" w=")" + std::to_string(width) +
           R"(" h=")" + px(160) + R"(">
      <button title="SampleMissingPopup Ok Button" x=")" + px(2000) + R"(" y=")" + px(40) + R"(" w=")" + px(300) +
           R"(" h=")" + px(80) + R"(" text="OK" text-color="FFE0E4E8" bg-color="FF2FA09A"/>
    </smartcomponent>
  </sample-missing-popup>
</components></rootnode>)";
}

struct PopupBuild
{
    // Builds once, in the constructor. A constructor cannot return a failure, so each test has to
    // check built and popup before it uses them.
    explicit PopupBuild(int width = 2400, const std::string& extra = "", ISamplesManager* manager = nullptr)
    {
        BuilderTest::FillParameters(table);
        root.setSize(width + 100, 1400);
        // Has to be set before BuildUI, since the popup is attached to this manager during the
        // build. With the default nullptr there is none to attach.
        builder.GetContext().mSamplesManager = manager;
        built = builder.BuildUI(files.Write("popup.xml", PopupXml(width, extra)), "zeph", false);
        // Stays null when the component is absent or of another type, so a wrong build shows up as
        // a null pointer rather than a bad cast.
        if (built)
            popup = dynamic_cast<SampleMissingPopup*>(builder.FindComponent("SampleMissingPopup"));
    }
    // The order of these members matters: the builder takes the table and the address of root, so
    // both are declared before it and are destroyed after it.
    BuilderTest::GuiFiles files;
    ParameterTable table;
    SmartComponent root{"root"};
    BuilderTest::TestBuilder builder{table, &root};
    bool built = false;
    SampleMissingPopup* popup = nullptr;
};

// Answers the popup's chooser with `answer` and records what it was asked.
struct ChooserStub
{
    // The chooser is set on the class, not on one popup, so one stub may live at a time. A second
    // stub would replace the first, and its destructor would leave neither. The tests keep each
    // stub in its own scope for that reason.
    explicit ChooserStub(std::optional<std::string> answer)
    {
        // The lambda holds this stub's address, so the stub must stay where it was created until
        // its destructor clears the chooser. An answer of nullopt stands for a cancelled dialog.
        SampleMissingPopup::SetChooser([this, answer](const SampleMissingPopup::ChooserRequest& request) {
            requests.push_back(request);
            return answer;
        });
    }
    ~ChooserStub() { SampleMissingPopup::SetChooser(nullptr); }
    std::vector<SampleMissingPopup::ChooserRequest> requests;
};

// Creates the parent folders and replaces a file that already exists. The stream is a temporary,
// so the text is flushed and the file closed before the function returns.
void WriteText(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A file that cannot be opened reads as an empty string, so a comparison with the expected text
// fails without a separate check.
std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(SampleMissingPopup, RowsFollowTheWidthAtTwoThousandFourHundredAndTwelveHundredPixels)
{
    struct Case
    {
        int width;
        int side, boxWidth, pitch, elementHeight, topHeight, bottomHeight;
    };
    // Rows are 100 high at the declared width: they scale with the width, as do the parts.
    const Case cases[] = {{2400, 70, 1920, 100, 80, 200, 160}, {1200, 35, 960, 50, 40, 100, 80}};
    // Declared before the build, and so destroyed after it: the popup is registered as a listener
    // with this manager. The other tests keep the same order.
    ReportingManager manager({1, 2});
    PopupBuild b(2400, "", &manager);
    ASSERT_TRUE(b.built) << b.builder.GetLastError();
    ASSERT_NE(b.popup, nullptr);
    EXPECT_FALSE(b.popup->isVisible()) << "hidden while nothing is missing";
    manager.Report(1, FileNotFound, "/lib/Basics/kick.wav");
    manager.Report(2, FileNotFound, "/lib/Basics/snare.wav");
    ASSERT_EQ(b.popup->GetEntries().size(), 2u);
    EXPECT_TRUE(b.popup->isVisible());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        // Only the width is changed here; UpdateLayout derives the height from it. At 1200 that is
        // 2 * 50 + 100 + 80 = 280, at 2400 it is 2 * 100 + 200 + 160 = 560.
        b.popup->setSize(c.width, b.popup->getHeight());
        b.popup->UpdateLayout();
        EXPECT_EQ(b.popup->getHeight(), 2 * c.pitch + c.topHeight + c.bottomHeight);
        // A tenth of the row's pitch is left above and below its elements: a pitch of 100 gives a
        // margin of 10 and elements 80 high, a pitch of 50 gives 5 and 40.
        const int margin = c.pitch / 10;
        for (std::size_t row = 0; row < 2; ++row) {
            const juce::Rectangle<int> box = b.popup->GetRowTextBox(row)->getBounds();
            const juce::Rectangle<int> button = b.popup->GetRowButton(row)->getBounds();
            // The second row at 2400 starts at 200 + 100 + 10 = 310.
            const int y = c.topHeight + static_cast<int>(row) * c.pitch + margin;
            EXPECT_EQ(box, juce::Rectangle<int>(c.side, y, c.boxWidth, c.elementHeight));
            // The button takes what the box and three side gaps leave. At 2400 it starts at 70 +
            // 1920 + 70 = 2060 and is 2400 - 2060 - 70 = 270 wide, so it ends 70 before the
            // popup's right edge.
            EXPECT_EQ(button, juce::Rectangle<int>(c.side + c.boxWidth + c.side, y,
                                                   c.width - (2 * c.side + c.boxWidth) - c.side, c.elementHeight));
        }
        // The bottom part is declared at y 240 but must follow the rows: with two rows at 2400 it
        // sits at 560 - 160 = 400.
        EXPECT_EQ(b.popup->getHeight() - b.builder.FindComponent("SampleMissingPopup Bottom")->getY(), c.bottomHeight);
    }
}

TEST(SampleMissingPopup, StatusReportsAddUpdateAndRemoveRows)
{
    ReportingManager manager({1, 2, 3});
    PopupBuild b(2400, "", &manager);
    ASSERT_TRUE(b.built) << b.builder.GetLastError();
    EXPECT_EQ(manager.ListenerCount(), 1u) << "the build's manager is attached";
    struct Step
    {
        const char* name;
        std::uint32_t id;
        SampleLoadResult status;
        const char* path;
        std::vector<std::string> rows; // the paths shown, in order
        bool visible;
    };
    // The steps share one popup, and each starts from the rows the step before left behind.
    // Adding, removing or reordering a step changes what the later ones must expect.
    const Step steps[] = {
        {"a missing sample shows the popup", 1, FileNotFound, "/a/kick.wav", {"/a/kick.wav"}, true},
        {"another one adds a row", 2, PathDoesNotExist, "/a/snare.wav", {"/a/kick.wav", "/a/snare.wav"}, true},
        {"the same id again updates its row", 1, FileNotFound, "/b/kick.wav", {"/b/kick.wav", "/a/snare.wav"}, true},
        {"no sample for an unlisted id changes nothing", 3, EmptySample, "", {"/b/kick.wav", "/a/snare.wav"}, true},
        {"a found sample removes its row", 1, Success, "/b/kick.wav", {"/a/snare.wav"}, true},
        {"no sample assigned removes the last row and hides", 2, EmptySample, "", {}, false},
        {"a later report shows it again", 3, InvalidFilenameFormat, "/c/hat.wav", {"/c/hat.wav"}, true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        manager.Report(s.id, s.status, s.path);
        std::vector<std::string> shown;
        // Row widgets and entries are read by the same index, so a removal that drops an entry but
        // leaves its widget, or the reverse, fails here.
        for (std::size_t i = 0; i < b.popup->GetEntries().size(); ++i) {
            EXPECT_EQ(b.popup->GetRowTextBox(i)->GetText(), b.popup->GetEntries()[i].mPath);
            EXPECT_EQ(b.popup->GetRowButton(i)->GetText(), "Locate");
            shown.push_back(b.popup->GetEntries()[i].mPath);
        }
        EXPECT_EQ(shown, s.rows);
        EXPECT_EQ(b.popup->isVisible(), s.visible);
        // Checked for the hidden popup too: with no rows the height is the two parts alone, 200 +
        // 160 = 360.
        EXPECT_EQ(b.popup->getHeight(), static_cast<int>(100 * s.rows.size()) + 200 + 160);
    }
    b.popup->RemoveEntry(99); // not listed: nothing
    EXPECT_EQ(b.popup->GetEntries().size(), 1u);
}

TEST(SampleMissingPopup, OneLocateRelinksEveryRowWithThatPathAndOffersTheManagersExtensions)
{
    ReportingManager manager({1, 2, 3});
    // Its id 7 does not occur in the first manager, so a Locate can be traced to exactly one of
    // the two. The empty extension list tests the chooser without a filter.
    ReportingManager bare({7}, {});
    PopupBuild b(2400, "", &manager);
    ASSERT_TRUE(b.built) << b.builder.GetLastError();
    b.popup->AttachSamplesManager(&bare);
    b.popup->AttachSamplesManager(&bare); // once only
    EXPECT_EQ(bare.ListenerCount(), 1u);
    manager.Report(1, FileNotFound, "/old/Basics/kick.wav");
    manager.Report(2, FileNotFound, "/old/Basics/kick.wav");
    manager.Report(3, FileNotFound, "/old/Basics/snare.wav");
    bare.Report(7, FileNotFound, "C:\\Samples\\pad.wav");
    ASSERT_EQ(b.popup->GetEntries().size(), 4u);

    {
        // Each chooser stub sits in its own block, so it is cleared before the next one is set.
        ChooserStub cancelled(std::nullopt);
        b.popup->Locate(1, "/old/Basics/kick.wav");
        ASSERT_EQ(cancelled.requests.size(), 1u);
        // The title carries the file name alone, while the start path is the full old path.
        EXPECT_EQ(cancelled.requests[0].mTitle, "Locate Sample kick.wav");
        EXPECT_EQ(cancelled.requests[0].mStartPath, "/old/Basics/kick.wav");
        // Each extension gets a "*" in front and they are joined with ";": ".wav" and ".aif"
        // become "*.wav;*.aif".
        EXPECT_EQ(cancelled.requests[0].mPatterns, "*.wav;*.aif");
        EXPECT_TRUE(manager.relinks.empty()) << "a cancelled chooser changes nothing";
        EXPECT_EQ(b.popup->GetEntries().size(), 4u);
    }
    {
        ChooserStub chooser(std::string("/new/kick.wav"));
        // The manager says the new file is no better for one of them: that row stays, with it.
        manager.answers["/new/kick.wav"] = Success;
        // The rows are matched by path and not by the id passed in: Locate is called for sample 2,
        // yet sample 1 with the same path is relinked as well, and first, as its row comes first.
        b.popup->Locate(2, "/old/Basics/kick.wav");
        ASSERT_EQ(manager.relinks.size(), 2u) << "both rows with the path are relinked";
        EXPECT_EQ(manager.relinks[0], std::make_pair(1u, std::string("/new/kick.wav")));
        EXPECT_EQ(manager.relinks[1], std::make_pair(2u, std::string("/new/kick.wav")));
        // The manager sends no report in this block, so the rows go because of the status
        // SetSample returned. Samples 3 and 7 are left.
        ASSERT_EQ(b.popup->GetEntries().size(), 2u);
        EXPECT_EQ(b.popup->GetEntries()[0].mSampleId, 3u);
    }
    {
        ChooserStub chooser(std::string("/new/pad.wav"));
        bare.answers["/new/pad.wav"] = FileNotFound;
        bare.reportsDuringSet = true; // the manager's own report during the call counts once
        b.popup->Locate(7, "C:\\Samples\\pad.wav");
        ASSERT_EQ(chooser.requests.size(), 1u);
        EXPECT_EQ(chooser.requests[0].mPatterns, "*") << "no extensions: every file";
        // The old path uses backslashes, and the title must still come down to the bare file name,
        // so both kinds of separator have to be understood.
        EXPECT_EQ(chooser.requests[0].mTitle, "Locate Sample pad.wav");
        ASSERT_EQ(b.popup->GetEntries().size(), 2u) << "still unusable: the row stays with its new path";
        EXPECT_EQ(b.popup->GetEntries()[1].mPath, "/new/pad.wav");
        EXPECT_EQ(b.popup->GetRowTextBox(1)->GetText(), "/new/pad.wav");
    }
    // Detaching also drops the rows of that manager's samples: sample 7 goes and sample 3 of the
    // other manager stays.
    b.popup->DetachSamplesManager(&bare);
    EXPECT_EQ(bare.ListenerCount(), 0u);
    EXPECT_EQ(b.popup->GetEntries().size(), 1u);
}

TEST(SampleMissingPopup, ReimportCopiesThroughATemporaryNameAndRefusesWhatItMustNotWrite)
{
    ZephTest::ScratchFolder scratch;
    const fs::path expected = scratch.Path() / "Samples" / "Basics";
    const fs::path elsewhere = scratch.Path() / "Downloads";
    // The texts differ from file to file, so the contents read back at the end tell which file was
    // written over which.
    WriteText(elsewhere / "kick.wav", "new kick");
    WriteText(elsewhere / "notes.txt", "not a sample");
    WriteText(expected / "kick.wav", "old kick");
    WriteText(expected / "snare.wav", "snare in place");
    ReportingManager manager({1, 2, 3, 4});
    // The copy-no-relocate attribute switches the popup from plain Locate to Reimport, where the
    // chosen file is copied to the expected place and the sample is linked there.
    PopupBuild b(2400, R"(copy-no-relocate="1")", &manager);
    ASSERT_TRUE(b.built) << b.builder.GetLastError();
    ASSERT_TRUE(b.popup->IsReimportMode());
    // Starts after the build, so it captures only what the Locate calls below log.
    ZephTest::LogCapture log({"gui"});

    struct Case
    {
        const char* name;
        std::string oldPath;  // where the sample is expected
        std::string chosen;   // what the chooser answers
        std::string relinkTo; // "" when nothing may be relinked
    };
    // The last old path climbs out of its folder: Samples/Basics/../../Escape/x.wav comes out as
    // Escape/x.wav beside Samples. No copy is made, and the sample is linked to the chosen file
    // where it lies.
    const Case cases[] = {
        {"copied into the expected folder over the old file", (expected / "kick.wav").string(),
         (elsewhere / "kick.wav").string(), (expected / "kick.wav").string()},
        {"the file already in place: no copy, relinked there", (expected / "snare.wav").string(),
         (expected / "snare.wav").string(), (expected / "snare.wav").string()},
        {"a chosen file of another type is refused", (expected / "hat.wav").string(),
         (elsewhere / "notes.txt").string(), ""},
        {"an expected place with .. writes nothing and links the chosen file",
         (expected / ".." / ".." / "Escape" / "x.wav").string(), (elsewhere / "kick.wav").string(),
         (elsewhere / "kick.wav").string()},
    };
    std::uint32_t id = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, so the comparison below sees this case's relinks alone.
        manager.relinks.clear();
        manager.Report(id, FileNotFound, c.oldPath);
        ChooserStub chooser(c.chosen);
        b.popup->Locate(id, c.oldPath);
        if (c.relinkTo.empty())
            EXPECT_TRUE(manager.relinks.empty());
        else
            EXPECT_EQ(manager.relinks, (std::vector<std::pair<std::uint32_t, std::string>>{{id, c.relinkTo}}));
        // Every case has its own id, so a row that a refused case may leave behind cannot be
        // mistaken for the next one.
        ++id;
    }
    EXPECT_EQ(ReadText(expected / "kick.wav"), "new kick");
    // Copying a file onto itself could truncate it, so the file already in place must keep its
    // text.
    EXPECT_EQ(ReadText(expected / "snare.wav"), "snare in place");
    EXPECT_EQ(ReadText(elsewhere / "kick.wav"), "new kick") << "the chosen file stays";
    EXPECT_FALSE(fs::exists(scratch.Path() / "Escape")) << "nothing written outside the sample's folder";
    // Looks for the temporary name's marker anywhere in the file names of the target folder, after
    // copies and refusals alike.
    for (const auto& item : fs::directory_iterator(expected))
        EXPECT_EQ(item.path().filename().string().find(".reimport"), std::string::npos) << "no temporary left";
    // Both refusals have to reach the log as errors: the first message belongs to the chosen
    // notes.txt, the second to the expected path with "..".
    EXPECT_EQ(log.LevelOf("is not a sample file of this instrument"), "error");
    EXPECT_EQ(log.LevelOf("not an absolute sample file path"), "error");

    // A Locate for an id that no attached manager lists never reaches a chooser.
    ChooserStub unused(std::string("/x.wav"));
    b.popup->Locate(42, "/x.wav");
    EXPECT_TRUE(unused.requests.empty());
    EXPECT_EQ(log.LevelOf("no attached samples manager lists sample 42"), "error");
}

TEST(SampleMissingPopup, ADeclarationWithoutItsPartsFailsTheBuild)
{
    struct Case
    {
        const char* name;
        std::string xml;
        std::string error;
    };
    const std::string okButton = R"(<button title="SampleMissingPopup Ok Button" x="0" y="0" w="40" h="20"/>)";
    const auto popup = [](const std::string& title, const std::string& children) {
        return R"(<rootnode><components x="0" y="0" w="500" h="400"><sample-missing-popup title=")" + title +
               R"(" x="0" y="0" w="400" h="200">)" + children + "</sample-missing-popup></components></rootnode>";
    };
    // The Bottom element is left open on purpose: each case appends its button, or nothing, and
    // then the closing tag.
    const std::string parts = R"(<smartcomponent title="SampleMissingPopup Top" x="0" y="0" w="400" h="40"/>
      <smartcomponent title="SampleMissingPopup Bottom" x="0" y="160" w="400" h="40">)";
    // Each declaration has one fault, so the error can be tied to it. The font case writes its XML
    // out in full because the popup helper takes no further attributes.
    const Case cases[] = {
        {"another title", popup("Missing", parts + okButton + "</smartcomponent>"),
         "sample-missing-popup must have title=\"SampleMissingPopup\"."},
        {"no bottom part",
         popup("SampleMissingPopup", R"(<smartcomponent title="SampleMissingPopup Top" x="0" y="0" w="400" h="40"/>)"),
         "Missing mandatory Top and/or Bottom part in SampleMissingPopup"},
        {"no OK button", popup("SampleMissingPopup", parts + "</smartcomponent>"),
         "Missing mandatory Ok Button in SampleMissingPopup"},
        {"an OK that is no button",
         popup("SampleMissingPopup", parts +
                                         R"(<label title="SampleMissingPopup Ok Button" x="0" y="0" w="40" h="20"/>)" +
                                         "</smartcomponent>"),
         "Missing mandatory Ok Button in SampleMissingPopup"},
        {"a font without its sizes",
         R"(<rootnode><components x="0" y="0" w="500" h="400"><sample-missing-popup title="SampleMissingPopup" x="0" y="0" w="400" h="200" sample-font="Inter-Regular.ttf">)" +
             parts + okButton + "</smartcomponent></sample-missing-popup></components></rootnode>",
         "sample-textbox-fontsize"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh root and builder for each case, so components or an error from one failed build
        // cannot affect the next.
        BuilderTest::GuiFiles files;
        ParameterTable table;
        SmartComponent root{"root"};
        BuilderTest::TestBuilder builder{table, &root};
        EXPECT_FALSE(builder.BuildUI(files.Write("bad.xml", c.xml), "zeph", false));
        // Searches for a part of the message, so the builder may add context around it. For the
        // font case the name of the absent attribute is enough.
        EXPECT_NE(builder.GetLastError().find(c.error), std::string::npos) << builder.GetLastError();
    }
}

// Keeps a screen's picture when asked (ZEPH_KEEP_SNAPSHOTS=1), to look at.
void Keep(const juce::Image& image, const std::string& name)
{
    // Only the first character is compared, so any value that starts with 1 turns this on. An
    // unset or empty variable leaves it off.
    if (const char* keep = std::getenv("ZEPH_KEEP_SNAPSHOTS"); keep != nullptr && *keep == '1')
        ZephGuiTest::WritePng(image, ZephGuiTest::ArtifactFolder() / (name + ".png"));
}

// ---- On the test display -------------------------------------------------------------------

constexpr int kWidth = 1200; // rows 100 high (the declared width), sides 35, top 100, bottom 80
// Copies of colours in PopupXml: the components' bg-color, the popup's sample-bg-color and the OK
// button's bg-color. A change there has to be repeated here, or the pixel probes fail.
const juce::Colour kGrey(0xFF808080u), kRowBg(0xFF2E343Cu), kOk(0xFF2FA09Au);

class SampleMissingPopupScreen : public ::testing::Test
{
protected:
    // The window is shown only after a successful build. A failed assertion here keeps the test
    // body from running, so the body can use popup and window without checking them.
    void SetUp() override
    {
        BuilderTest::FillParameters(table);
        root.setSize(kWidth + 100, 760);
        builder.GetContext().mSamplesManager = &manager;
        ASSERT_TRUE(builder.BuildUI(files.Write("popup.xml", PopupXml(kWidth, "", 760)), "zeph", false)) << builder.GetLastError();
        popup = dynamic_cast<SampleMissingPopup*>(builder.FindComponent("SampleMissingPopup"));
        ASSERT_NE(popup, nullptr);
        window = WidgetScreen::Show(root);
        ASSERT_NE(window, 0u) << "the screen has no window";
    }
    // googletest runs this even when SetUp failed, so it has to cope with a root that was never
    // shown. The children are deleted while the manager and the builder still exist; popup must
    // not be used afterwards.
    void TearDown() override
    {
        WidgetScreen::Hide(root);
        root.DeleteAllChildren();
    }
    // Handed to the pointer calls so that this thread's message loop keeps running while they
    // wait; the window lives on the same thread and could not react otherwise.
    static void PumpShort() { WidgetScreen::RunMessageLoop(20); }
    // Moves, presses and releases button 1 at one point, then lets the message loop handle the
    // result. A failed assertion leaves only this helper, so callers check the effect of the click
    // themselves.
    void Click(juce::Point<int> at)
    {
        ASSERT_TRUE(XWindow::Move(window, at.x, at.y, PumpShort));
        ASSERT_TRUE(XWindow::Button(window, 1, at.x, at.y, true, PumpShort));
        ASSERT_TRUE(XWindow::Button(window, 1, at.x, at.y, false, PumpShort));
        WidgetScreen::RunMessageLoop(100);
    }
    // The middle of a component, in the window.
    juce::Point<int> Middle(juce::Component& c) { return root.getLocalArea(&c, c.getLocalBounds()).getCentre(); }
    // Painting lags behind a change, so it captures again, up to 50 times, until the picture fits.
    // The last image is returned even if it never did, so the caller's pixel probe reports the
    // actual colours.
    juce::Image ScreenUntil(std::function<bool(const juce::Image&)> shows)
    {
        juce::Image image;
        for (int i = 0; i < 50; ++i) {
            image = WidgetScreen::Capture(window);
            if (image.isValid() && shows(image))
                break;
        }
        return image;
    }
    // Compares red, green and blue, each with a difference below 24, and ignores alpha.
    static bool Near(juce::Colour a, juce::Colour b)
    {
        return std::abs(a.getRed() - b.getRed()) < 24 && std::abs(a.getGreen() - b.getGreen()) < 24 &&
               std::abs(a.getBlue() - b.getBlue()) < 24;
    }

    BuilderTest::GuiFiles files;
    ParameterTable table;
    // Declared before root and the builder, so the manager is still there when they are destroyed.
    ReportingManager manager{{1, 2, 3}};
    SmartComponent root{"root"};
    BuilderTest::TestBuilder builder{table, &root};
    SampleMissingPopup* popup = nullptr;
    unsigned long window = 0;
};

TEST_F(SampleMissingPopupScreen, LocateClickedOnARowRelinksItsSamplesAndOkHidesThePopup)
{
    manager.Report(1, FileNotFound, "/old/Basics/kick.wav");
    manager.Report(2, FileNotFound, "/old/Basics/kick.wav");
    manager.Report(3, FileNotFound, "/old/Basics/snare.wav");
    ASSERT_TRUE(popup->isVisible());
    ASSERT_EQ(popup->getHeight(), 3 * 100 + 100 + 80);
    const juce::Point<int> locate = Middle(*popup->GetRowButton(0));
    const juce::Point<int> thirdRow = Middle(*popup->GetRowButton(2));
    // A point outside the popup: x 1250 lies in the 100 wide strip at its right, and y 740 is
    // below its height of 480. It shows whether the parent is darkened.
    const juce::Point<int> beside(kWidth + 50, 740);
    juce::Image image = ScreenUntil([&](const juce::Image& i) { return Near(i.getPixelAt(locate.x, locate.y), kRowBg); });
    // Darkening takes the grey from 80 to 40 in hex, a difference of 64 per channel, so an
    // undarkened parent falls well outside the tolerance of 24.
    EXPECT_TRUE(ZephGuiTest::ProbePixels(image,
                                         {{"the first row's button", locate.x, locate.y - 10, kRowBg, 24},
                                          {"the third row's button", thirdRow.x, thirdRow.y - 10, kRowBg, 24},
                                          {"the parent darkened beside the popup", beside.x, beside.y,
                                           juce::Colour(0xFF404040u), 24}},
                                         "sample-missing-popup-shown"));
    Keep(image, "sample-missing-popup-shown");

    // Has to be in place before the click, because the popup asks for a file on its own once its
    // message is handled.
    ChooserStub chooser(std::string("/new/kick.wav"));
    Click(locate);
    // The chooser runs from the popup's posted message, after the click's handler.
    for (int i = 0; i < 50 && chooser.requests.empty(); ++i)
        WidgetScreen::RunMessageLoop(20);
    ASSERT_EQ(chooser.requests.size(), 1u) << "the click never reached Locate";
    EXPECT_EQ(chooser.requests[0].mTitle, "Locate Sample kick.wav");
    EXPECT_EQ(manager.relinks, (std::vector<std::pair<std::uint32_t, std::string>>{{1, "/new/kick.wav"},
                                                                                    {2, "/new/kick.wav"}}));
    ASSERT_EQ(popup->GetEntries().size(), 1u);
    EXPECT_EQ(popup->getHeight(), 100 + 100 + 80);
    // Taken only now: with two rows gone, the bottom part has moved up by 200, from y 400 to y
    // 200, and a position read before the relink would miss the button.
    const juce::Point<int> ok = Middle(*popup->GetOkButton());
    image = ScreenUntil([&](const juce::Image& i) { return Near(i.getPixelAt(ok.x, ok.y), kOk); });
    EXPECT_TRUE(ZephGuiTest::ProbePixels(image, {{"the OK button under the one row left", ok.x, ok.y, kOk, 24}},
                                         "sample-missing-popup-relinked"));
    Keep(image, "sample-missing-popup-relinked");

    Click(ok);
    EXPECT_FALSE(popup->isVisible());
    image = ScreenUntil([&](const juce::Image& i) { return Near(i.getPixelAt(beside.x, beside.y), kGrey); });
    EXPECT_TRUE(ZephGuiTest::ProbePixels(image, {{"the parent no longer darkened", beside.x, beside.y, kGrey, 24}},
                                         "sample-missing-popup-closed"));
    // Sample 3 was never relinked; OK only hid the popup. The same report as at the start must
    // therefore make it visible again.
    manager.Report(3, FileNotFound, "/old/Basics/snare.wav");
    EXPECT_TRUE(popup->isVisible()) << "a later report shows it again";
}

} // namespace sample_missing_popup_test
