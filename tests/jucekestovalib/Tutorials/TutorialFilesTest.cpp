// The tutorial reader on small fixture files: which files are found, how the children of
// "rootnode" make steps, what a screen and a set element carry, each reading error, the
// refusal of a bad file among good ones, and the display-name rule.

#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/Tutorials/TutorialFiles.h"

#include "support/LogCapture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace Kestova::JuceKestovaLib;
using DeclarativeUI::BuilderContext;

// A context whose parameter lookup knows three names.
BuilderContext MakeContext()
{
    BuilderContext context;
    // The map is static because the lookup below uses it without a capture and runs after this
    // function has returned.
    static const std::map<std::string, std::uint32_t> kIds = {{"Cutoff", 10}, {"Osc 1 Wave", 11}, {"Resonance", 12}};
    // A name outside the map gives kNoParamId, and the bool that the reader passes is left as it
    // came.
    context.mParamIdLookup = [](const std::string&, const std::string& name, bool&) {
        const auto found = kIds.find(name);
        return found != kIds.end() ? found->second : DeclarativeUI::kNoParamId;
    };
    // The fixtures use both constants: "PANEL_X * 2" must come out as 80, and "About OSC_NAME" as
    // "About Oscillator".
    context.mConstants["PANEL_X"] = 40.0;
    context.mStringConstants["OSC_NAME"] = "Oscillator";
    return context;
}

// What one reading left behind. An empty error means that nothing was thrown. The two lists are
// kept even after a throw, so a test can check what a failed reading put in them.
struct Read
{
    std::vector<Tutorial> tutorials;
    std::vector<std::int32_t> ids;
    std::string error;
};

// Writes the body as the only file of a new folder and reads it with a new context, so no reading
// sees another's results. The name serves both as file name and as tutorial name, which is why an
// error text can speak of "tuto T". An exception ends up in the error text instead of leaving the
// function.
Read ReadOne(const std::string& name, const std::string& body)
{
    ZephTest::ScratchFolder folder;
    const auto path = folder.Path() / (name + ".xml");
    ZephTest::WriteFile(path, body);
    BuilderContext context = MakeContext();
    Read read;
    try {
        TutorialFiles::GetTutosAndParams({{name, path.string()}}, read.tutorials, read.ids, context);
    } catch (const std::exception& error) {
        read.error = error.what();
    }
    return read;
}

// Files are found at the top of the folder as well as below it. Of the four files written,
// "notes.txt" is passed over for its extension and "UPPER.XML" because the match on ".xml" minds
// the case.
TEST(TutorialFiles, FindsXmlFilesInSubfoldersOnly)
{
    ZephTest::ScratchFolder folder;
    ZephTest::WriteFile(folder.Path() / "03_Filter.xml", "<rootnode/>");
    std::filesystem::create_directories(folder.Path() / "sub");
    ZephTest::WriteFile(folder.Path() / "sub" / "01_Intro.xml", "<rootnode/>");
    ZephTest::WriteFile(folder.Path() / "notes.txt", "x");
    ZephTest::WriteFile(folder.Path() / "UPPER.XML", "<rootnode/>");
    std::vector<TutorialFileEntry> entries;
    TutorialFiles::FindTutorialFiles(entries, folder.Path().string());
    TutorialFiles::FindTutorialFiles(entries, folder.Path().string()); // a second walk adds nothing
    // A folder that does not exist is no error: the call returns and the entries stay as they
    // were.
    TutorialFiles::FindTutorialFiles(entries, (folder.Path() / "missing").string());
    std::vector<std::string> names;
    for (const TutorialFileEntry& entry : entries)
        names.push_back(entry.mName);
    // Sorted first, so that the test does not depend on the order in which the folder is walked.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"01_Intro", "03_Filter"}));
    for (const TutorialFileEntry& entry : entries)
        EXPECT_TRUE(std::filesystem::exists(entry.mPath)) << entry.mPath;
}

// A screen closes a step, and a set element before it belongs to that same step. In the first
// fixture the set and "Hello" therefore make step 0 and "Bye" alone makes step 1, while the preset
// directly under the root goes to the tutorial and makes no step.
TEST(TutorialFiles, ChildrenOfTheRootMakeSteps)
{
    ZephTest::LogCapture log({"Tutorials"});
    const Read a = ReadOne("01_Intro", R"(<rootnode><loadpreset path="Init.kpreset"/>
      <set><multiple_params param="Cutoff" title="Set:0.25"/><signal dest="Panel" slot="Show" value="1|2"/>
        <loadpreset path="Step.kpreset"/></set>
      <screen title="Hello" cond="next"/><screen title="Bye"/></rootnode>)");
    ASSERT_EQ(a.error, "");
    ASSERT_EQ(a.tutorials.size(), 1u);
    const Tutorial& t = a.tutorials[0];
    // The fixture has no category element, so this is the default category.
    EXPECT_EQ(t.mCategory, "Learn The Instrument");
    EXPECT_EQ(t.mPreset, "Init.kpreset");
    ASSERT_EQ(t.mSteps.size(), 2u);
    // The preset inside the set element belongs to the step and leaves the tutorial's own
    // "Init.kpreset" alone.
    EXPECT_EQ(t.mSteps[0].mPreset, "Step.kpreset");
    ASSERT_EQ(t.mSteps[0].mParamSettings.size(), 1u);
    // "Cutoff" went through the context's lookup and became 10, and "Set:0.25" was split at the
    // colon into the kind of setting and its value.
    EXPECT_EQ(t.mSteps[0].mParamSettings[0].mParamId, 10);
    EXPECT_FLOAT_EQ(t.mSteps[0].mParamSettings[0].mValue, 0.25f);
    ASSERT_EQ(t.mSteps[0].mSignalSends.size(), 1u);
    // The value of a signal stays one text here, with the bar still in it.
    EXPECT_EQ(t.mSteps[0].mSignalSends[0].mValue, "1|2");
    EXPECT_EQ(t.mSteps[0].mScreen.mCondition, TutorialCondition::next);
    EXPECT_EQ(t.mSteps[1].mScreen.mTitle, "Bye");
    // Settings are not carried from one step to the next.
    EXPECT_TRUE(t.mSteps[1].mParamSettings.empty());
    // The log capture covers the whole test, so the counts add up: none after this file, and still
    // just one after the bare root further down.
    EXPECT_EQ(log.Count(" Tutorials - A preset must be specified"), 0u);

    // A trailing element after the last screen leaves one more step; the category still counts.
    const Read b = ReadOne("02_Osc", R"(<rootnode><loadpreset path="p"/><screen title="One"/>
      <category title="Basics"/></rootnode>)");
    ASSERT_EQ(b.tutorials.size(), 1u);
    EXPECT_EQ(b.tutorials[0].mCategory, "Basics");
    ASSERT_EQ(b.tutorials[0].mSteps.size(), 2u);
    EXPECT_EQ(b.tutorials[0].mSteps[1].mScreen.mCondition, TutorialCondition::none);
    EXPECT_EQ(b.tutorials[0].mSteps[1].mScreen.mTitle, "");

    // A bare root: no steps, the default category, and the missing preset logged.
    const Read c = ReadOne("Empty", "<rootnode/>");
    ASSERT_EQ(c.tutorials.size(), 1u);
    EXPECT_TRUE(c.tutorials[0].mSteps.empty());
    EXPECT_EQ(log.Count(" Tutorials - A preset must be specified"), 1u);

    // A skipped element counts for nothing.
    const Read d = ReadOne("Skip", R"(<rootnode><loadpreset path="p"/><screen skip="1" title="No"/><screen title="Yes"/></rootnode>)");
    ASSERT_EQ(d.tutorials.size(), 1u);
    ASSERT_EQ(d.tutorials[0].mSteps.size(), 1u);
    EXPECT_EQ(d.tutorials[0].mSteps[0].mScreen.mTitle, "Yes");
}

// One screen with nearly all its attributes, then a closing step. The expected numbers follow from
// the constants and ids in MakeContext.
TEST(TutorialFiles, ScreenAttributesAndTexts)
{
    const Read r = ReadOne("Screens", R"(<rootnode><loadpreset path="p"/>
      <screen title="About OSC_NAME" text="Plain" cond="signal" src="Panel" signal="Opened" listeners="A;B"
              force-to-next="0" waiting-time="1500ms" highlight="H" components="C" split-zones="1" param="Resonance"
              x="PANEL_X * 2" extend-top="PANEL_X + 4" append-text="1" forcefocuscompvisible="1">
        <body style="header" text="Head"/><img path="pic.png"/><body style="tips" text="Tip"/>
        <zone x="1" y="2" w="30" h="40"/></screen>
      <set_on_close><multiple_params param="Osc 1 Wave" title="SetToMapped:3"/><multiple_params param="Cutoff"/></set_on_close>
      </rootnode>)");
    ASSERT_EQ(r.error, "");
    ASSERT_EQ(r.tutorials.size(), 1u);
    const TutorialScreen& s = r.tutorials[0].mSteps.at(0).mScreen;
    EXPECT_EQ(s.mTitle, "About Oscillator");
    // The order matters as much as the slots: first the title, then the text attribute, then the
    // child elements as they stand in the file. The slot comes from the kind of text: "header"
    // gives 1, "tips" gives 7 and an image gives 8, with its path as the text.
    const std::vector<std::pair<int, std::string>> expected = {
        {0, "About Oscillator"}, {2, "Plain"}, {1, "Head"}, {8, "pic.png"}, {7, "Tip"}};
    ASSERT_EQ(s.mTexts.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(s.mTexts[i].mSlot, expected[i].first) << i;
        EXPECT_EQ(s.mTexts[i].mText, expected[i].second) << i;
    }
    EXPECT_EQ(s.mCondition, TutorialCondition::signal);
    EXPECT_EQ(s.mSignalSource, "Panel");
    EXPECT_EQ(s.mSignalName, "Opened");
    EXPECT_TRUE(s.mForceToNext) << "its presence alone sets it";
    // The letters after the number are dropped here, so "1500ms" reads as 1500. A position is
    // stricter: "4 abc" is an error in the test below.
    EXPECT_EQ(s.mWaitingTime, 1500);
    EXPECT_EQ(s.mParameter, 12);
    // An expression over a constant: 40 * 2. The extend-top below is 40 + 4 in the same way.
    EXPECT_EQ(s.mX, 80);
    // The screen gives no y, and -1 stands for a position that was not given.
    EXPECT_EQ(s.mY, -1);
    EXPECT_EQ(s.mExtendTop, 44);
    EXPECT_TRUE(s.mSplitZones);
    EXPECT_TRUE(s.mAppendText);
    EXPECT_TRUE(s.mForceFocusComponentVisible);
    ASSERT_EQ(s.mZones.size(), 1u);
    EXPECT_EQ(s.mZones[0].mW, 30);
    // Parameter ids in reading order: the screen's, then the closing step's two.
    EXPECT_EQ(r.ids, (std::vector<std::int32_t>{12, 11, 10}));
    const TutorialStep& closing = r.tutorials[0].mClosingStep;
    ASSERT_EQ(closing.mParamSettings.size(), 1u) << "a text without a colon sets nothing";
    EXPECT_EQ(closing.mParamSettings[0].mParamId, 11);
    EXPECT_FLOAT_EQ(closing.mParamSettings[0].mValue, 3.0f);
    // The 3 is stored as written, with only the flag to say that it is still to be mapped. The
    // reader does not turn it into a parameter's range.
    EXPECT_TRUE(closing.mParamSettings[0].mMapped);
}

// Each case puts one faulty screen behind a valid preset, so the fault lies in step 0 and nothing
// else can raise the error. A reading that fails must also leave no half-read tutorial in the
// list.
TEST(TutorialFiles, ReadingErrors)
{
    // The error is only a part of the expected text and is searched for, so the reader may put
    // more words around it.
    struct Case
    {
        const char* name;
        const char* screen;
        const char* error;
    };
    // Where two attributes are missing, the first one looked for is named: the zone without x and
    // w reports x.
    const Case cases[] = {
        {"click without listeners", R"(<screen force-to-next="0" cond="mouseClick"/>)",
         "Step 0 fail in tuto T.\nA condition has been specified to go to the next step but no listeners.\n"
         "Change components to listeners."},
        {"zone missing x and w", R"(<screen><zone y="1" h="2"/></screen>)",
         "[Tutorial] Mandatory Attribute x not found in zone node."},
        {"zone missing h", R"(<screen><zone x="0" y="1" w="2"/></screen>)",
         "[Tutorial] Mandatory Attribute h not found in zone node."},
        {"expression with letters after it", R"(<screen x="4 abc"/>)", "Unknown character in expression 4 abc"},
        {"unknown text style", R"(<screen><body style="huge" text="x"/></screen>)", "invalid unordered_map<K, T> key"},
        {"bad bool", R"(<screen append-text="yes"/>)", "append-text"},
        {"signal without src", R"(<screen cond="signal" signal="S"/>)", "src"},
        {"unknown condition", R"(<screen cond="mouseWiggle"/>)", "mouseWiggle"},
        {"parse error", R"(<screen title="x">)", "Failed to parse file"},
    };
    for (const Case& c : cases) {
        const Read r = ReadOne("T", std::string("<rootnode><loadpreset path=\"p\"/>") + c.screen + "</rootnode>");
        EXPECT_NE(r.error.find(c.error), std::string::npos) << c.name << ": " << r.error;
        EXPECT_TRUE(r.tutorials.empty()) << c.name;
    }
    // The same click step with cond "next" is accepted.
    EXPECT_EQ(ReadOne("T", R"(<rootnode><loadpreset path="p"/><screen force-to-next="0" cond="next"/></rootnode>)").error,
              "");
}

// Reading goes on past a file that throws. The bad file stands between two good ones, so the test
// shows both that the earlier result survives and that the later file is still read.
TEST(TutorialFiles, ABadFileIsLoggedAndLeftOutWhileTheOthersAreRead)
{
    ZephTest::LogCapture log({"Tutorials"});
    ZephTest::ScratchFolder folder;
    ZephTest::WriteFile(folder.Path() / "a.xml", R"(<rootnode><loadpreset path="p"/><screen title="A" param="Cutoff"/></rootnode>)");
    // The first screen is valid and its parameter, 12, is read before the second screen fails. The
    // id list must therefore lose what this file had already added.
    ZephTest::WriteFile(folder.Path() / "b.xml", R"(<rootnode><screen param="Resonance"/><screen x="1 q"/></rootnode>)");
    ZephTest::WriteFile(folder.Path() / "c.xml", R"(<rootnode><loadpreset path="p"/><screen title="C"/></rootnode>)");
    const std::vector<TutorialFileEntry> entries = {{"a", (folder.Path() / "a.xml").string()},
                                                    {"b", (folder.Path() / "b.xml").string()},
                                                    {"c", (folder.Path() / "c.xml").string()}};
    std::vector<Tutorial> tutorials;
    std::vector<std::int32_t> ids;
    BuilderContext context = MakeContext();
    // The return value is the number of refused files.
    EXPECT_EQ(TutorialFiles::ReadTutorialsRefusingBadFiles(entries, tutorials, ids, context), 1u);
    ASSERT_EQ(tutorials.size(), 2u);
    EXPECT_EQ(tutorials[0].mName, "a");
    EXPECT_EQ(tutorials[1].mName, "c");
    EXPECT_EQ(ids, std::vector<std::int32_t>{10}) << "the refused file's parameter is not kept";
    EXPECT_EQ(log.Count("is refused: Unknown character in expression 1 q"), 1u);
}

// The name is split at the underscores, empty parts are skipped, a leading number is dropped and
// the next part is shown.
TEST(TutorialFiles, DisplayNames)
{
    // "03_Filter_Basics" loses "03" and shows "Filter", not the rest. A name with nothing else to
    // show, such as "07" or "___", stays whole. "-2" counts as a number, but 99999999999, which is
    // beyond 32 bits, does not and is shown as the first part.
    const std::pair<const char*, const char*> cases[] = {
        {"03_Filter", "Filter"},         {"Intro", "Intro"},  {"Filter_Basics", "Filter"},
        {"03_Filter_Basics", "Filter"}, {"__03__Env", "Env"}, {"07", "07"},
        {"___", "___"},                  {"-2_Neg", "Neg"},   {"99999999999_Big", "99999999999"},
    };
    for (const auto& [name, shown] : cases)
        EXPECT_EQ(TutorialFiles::GetTutorialDisplayName(name), shown) << name;
}

} // namespace
