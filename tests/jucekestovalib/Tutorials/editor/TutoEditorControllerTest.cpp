// The tutorial editor's controller on a small editor with the real tutorial player: a file passes
// through a load and a save unchanged, steps are added, deleted and picked from the GUI, files
// are created, duplicated, deleted and exported only in the user's folder under plain names, a
// shipped tutorial is never written, and texts are spell-checked with the system's dictionary.

#include "jucekestovalib/Tutorials/editor/EditorTestSupport.h"

#include "jucekestovalib/src/Tutorials/editor/TutoEditorWindow.h"

#include <gtest/gtest.h>

namespace {

using namespace TutoEditorTest;
using TutoEditor::TutoEditorController;
namespace fs = std::filesystem;

// The printer's own form (tabs, escapes), with elements and attributes the editor does not know.
const char* const kFixture = "<rootnode>\n"
                             "\t<category title=\"Sound Design\" colour=\"teal\"/>\n"
                             "\t<set>\n"
                             "\t\t<multiple_params param=\"Cutoff\" title=\"Set:0.75\"/>\n"
                             "\t</set>\n"
                             "\t<screen title=\"Oscillators &amp; more\" cond=\"next\" components=\"Osc Knob\" mood=\"calm\">\n"
                             "\t\t<img path=\"osc.png\" width=\"20\"/>\n"
                             "\t\t<unknown deep=\"1\">\n"
                             "\t\t\t<inner/>\n"
                             "\t\t</unknown>\n"
                             "\t\t<body text='Caf&#xe9; \"quoted\"' style=\"header\"/>\n"
                             "\t\t<body text=\"Turn it.\" style=\"body\"/>\n"
                             "\t\t<zone x=\"10\" y=\"20\" w=\"30\" h=\"40\"/>\n"
                             "\t</screen>\n"
                             "\t<screen title=\"Filter\" cond=\"next\" listeners=\"Filter Knob\"/>\n"
                             "\t<future version=\"2\"/>\n"
                             "</rootnode>\n\n";

// The fixture goes through the controller twice, first with no edit and then with one added text.
// Both results are compared as whole files, so a lost element, a changed quote or a different
// indent fails the test.
TEST(TutoEditorController, AFileWithUnknownElementsIsByteEqualAfterALoadAndASave)
{
    Editor editor({}, {{"01_Tour", kFixture}});
    ASSERT_TRUE(editor.built) << editor.error;
    TutoEditorController& controller = *editor.controller;
    const fs::path file = editor.UserFolder() / "01_Tour.xml";
    controller.LoadTutorial(file.string());
    ASSERT_TRUE(controller.tutorialLoaded);
    // Two steps for two screen elements: category, set and future are kept in the file but make no
    // step.
    ASSERT_EQ(controller.steps.size(), 2u);
    ASSERT_EQ(editor.action->GetTutorials().size(), 1u);
    EXPECT_EQ(editor.action->GetTutorials()[0].mPath, file.string());
    EXPECT_EQ(controller.currentTutorialIndex, 0);
    // The file holds the accented letter as a numeric reference, the step as its two UTF-8 bytes
    // C3 A9; the save must turn it back into the same reference.
    EXPECT_EQ(controller.steps.front().mTexts.at(0).mText, "Caf\xC3\xA9 \"quoted\"");
    ASSERT_TRUE(controller.SaveTutorial());
    EXPECT_EQ(ReadFile(file), kFixture);
    // An edit touches only its own part.
    controller.steps.back().mTexts.push_back({"New words", 1});
    ASSERT_TRUE(controller.SaveTutorial());
    std::string expected = kFixture;
    const std::string filter = "\t<screen title=\"Filter\" cond=\"next\" listeners=\"Filter Knob\"/>\n";
    // The second screen was self-closing, so the added text has to give it an opening tag, a body
    // and a closing tag; slot 1 is written as the style header. The literal must occur in the
    // fixture, or find returns npos and replace throws.
    expected.replace(expected.find(filter), filter.size(),
                     "\t<screen title=\"Filter\" cond=\"next\" listeners=\"Filter Knob\">\n"
                     "\t\t<body text=\"New words\" style=\"header\"/>\n\t</screen>\n");
    EXPECT_EQ(ReadFile(file), expected);
}

TEST(TutoEditorController, StepsAreAddedBetweenDeletedAndTheirComponentsPickedOnTheGui)
{
    // The set element between A and B shows that steps are counted by screens and not by position
    // among the elements. A names a component, B only a listener and C neither.
    Editor editor({}, {{"Steps", "<rootnode><screen title=\"A\" cond=\"next\" components=\"Osc Knob\"/><set/>"
                                  "<screen title=\"B\" cond=\"next\" listeners=\"Filter Knob\"/><screen title=\"C\"/>"
                                  "</rootnode>"}});
    ASSERT_TRUE(editor.built) << editor.error;
    TutoEditorController& controller = *editor.controller;
    const fs::path file = editor.UserFolder() / "Steps.xml";
    controller.LoadTutorial(file.string());
    ASSERT_EQ(controller.steps.size(), 3u);
    SmartComponent* osc = editor.Component("Osc Knob");
    SmartComponent* filter = editor.Component("Filter Knob");
    EXPECT_EQ(controller.GetHighlighted(), std::vector<SmartComponent*>{osc}) << "the first step's component is marked";

    // Step 1 current: a new step numbered 3 goes between B and C, in the list and the file.
    controller.SelectStep(std::next(controller.steps.begin()));
    // B has no components attribute, so this mark comes from its listeners.
    EXPECT_EQ(controller.GetHighlighted(), std::vector<SmartComponent*>{filter});
    controller.AddStep();
    std::vector<std::int32_t> numbers;
    for (const auto& step : controller.steps)
        numbers.push_back(step.mNumber);
    // A number is a step's identity, not its place. The load gave 0, 1 and 2, the new step takes 3
    // and goes in behind the current step 1, which makes the order 0, 1, 3, 2.
    EXPECT_EQ(numbers, (std::vector<std::int32_t>{0, 1, 3, 2}));
    EXPECT_EQ(controller.GetCurrentStep()->mNumber, 3);

    // Picking: off by default; on, a click marks the knob and names it; a second click unnames it.
    const juce::MouseEvent click = ZephGuiTest::MouseEventOn(*osc, {5, 5}, {5, 5});
    controller.onSmartComponentClicked(osc, click);
    EXPECT_TRUE(controller.GetCurrentStep()->mComponents.empty());
    controller.componentPickMode = true;
    controller.onSmartComponentClicked(osc, click);
    EXPECT_EQ(controller.GetCurrentStep()->mComponents, std::vector<std::string>{"Osc Knob"});
    EXPECT_EQ(controller.GetHighlighted(), std::vector<SmartComponent*>{osc});
    controller.onSmartComponentClicked(osc, click);
    EXPECT_TRUE(controller.GetCurrentStep()->mComponents.empty());
    EXPECT_TRUE(controller.GetHighlighted().empty());
    // The third click names the knob again, so that the list is not empty when the overlay is
    // clicked and an addition or a removal would both show.
    controller.onSmartComponentClicked(osc, click);
    // The zone overlay is never picked.
    controller.onSmartComponentClicked(editor.zones, click);
    EXPECT_EQ(controller.GetCurrentStep()->mComponents, std::vector<std::string>{"Osc Knob"});

    // Deleting the current step makes the previous one current; an unknown number changes nothing.
    controller.DeleteStep(3);
    EXPECT_EQ(controller.GetCurrentStep()->mNumber, 1);
    controller.DeleteStep(42);
    EXPECT_EQ(controller.steps.size(), 3u);
    controller.SelectStep(controller.steps.begin());
    controller.DeleteStep(0);
    EXPECT_EQ(controller.GetCurrentStep()->mNumber, 1) << "the first step's follower becomes current";
    controller.AddStep();
    ASSERT_TRUE(controller.SaveTutorial());
    const std::string saved = ReadFile(file);
    EXPECT_NE(saved.find("<set/>"), std::string::npos);
    EXPECT_EQ(saved.find("title=\"A\""), std::string::npos);
    EXPECT_LT(saved.find("title=\"B\""), saved.find("title=\"No Title\""));
    EXPECT_LT(saved.find("title=\"No Title\""), saved.find("title=\"C\""));
}

TEST(TutoEditorController, FilesAreCreatedDuplicatedDeletedAndExportedOnlyInTheUsersFolder)
{
    // Just a shipped file is given, so the user's folder does not exist at first; the check after
    // the refusals depends on that.
    Editor editor(std::map<std::string, std::string>{
        {"Shipped", "<rootnode><screen title=\"Factory\" cond=\"next\"/></rootnode>"}});
    ASSERT_TRUE(editor.built) << editor.error;
    TutoEditorController& controller = *editor.controller;
    std::string message;
    // Names with either kind of slash, a device name reserved on Windows, an empty name and one
    // with dots at its ends.
    for (const char* refused : {"../x", "CON", "a/b", "", "a\\b", ".hidden."}) {
        // Cleared in each round, or the message of an earlier name would satisfy the check for
        // this one.
        message.clear();
        EXPECT_FALSE(controller.CreateTutorial(refused, false, message)) << refused;
        EXPECT_FALSE(message.empty()) << refused;
    }
    EXPECT_FALSE(fs::exists(editor.UserFolder().parent_path() / "x.xml"));
    EXPECT_FALSE(fs::exists(editor.UserFolder())) << "nothing was written";

    // New: the default text, listed by the player, loaded.
    ASSERT_TRUE(controller.CreateTutorial("Intro", false, message)) << message;
    const fs::path intro = editor.UserFolder() / "Intro.xml";
    EXPECT_EQ(ReadFile(intro), "<rootnode>\n\t<screen cond=\"next\" title=\"Empty Title\">\n\t</screen>\n</rootnode>");
    EXPECT_EQ(controller.GetCurrentFile(), intro.string());
    EXPECT_EQ(controller.GetTutorialNames(), (std::vector<std::string>{"Intro", "Shipped"}));
    EXPECT_EQ(controller.currentTutorialIndex, 0);
    EXPECT_FALSE(controller.CreateTutorial("Intro", false, message));
    EXPECT_EQ(message, "Name already exists, save under another name.");

    // Duplicate: the saved current file under the new name.
    controller.GetCurrentStep()->mTexts.push_back({"Hello", 2});
    ASSERT_TRUE(controller.CreateTutorial("Intro Copy", true, message)) << message;
    EXPECT_NE(ReadFile(editor.UserFolder() / "Intro Copy.xml").find("Hello"), std::string::npos);
    EXPECT_NE(ReadFile(intro).find("Hello"), std::string::npos) << "the duplicated file was saved first";

    // A shipped tutorial saved: its copy goes to the user's folder, the shipped file stays.
    const fs::path shipped = editor.ShippedFolder() / "Shipped.xml";
    const std::string shippedText = ReadFile(shipped);
    controller.LoadTutorial(shipped.string());
    controller.GetCurrentStep()->mTexts.push_back({"Edited", 2});
    // The save reports success although the file that was loaded stays as it was: the edit is in a
    // file of the same name in the user's folder.
    ASSERT_TRUE(controller.SaveTutorial());
    EXPECT_EQ(ReadFile(shipped), shippedText);
    EXPECT_NE(ReadFile(editor.UserFolder() / "Shipped.xml").find("Edited"), std::string::npos);
    controller.ReloadTutorials();
    // Sorting by path puts Intro Copy.xml before Intro.xml, since a space (0x20) comes before a
    // dot (0x2E). Shipped is listed once, though both folders now hold it.
    EXPECT_EQ(controller.GetTutorialNames(), (std::vector<std::string>{"Intro Copy", "Intro", "Shipped"})) << "by path";
    EXPECT_EQ(editor.action->GetTutorials().at(2).mPath, (editor.UserFolder() / "Shipped.xml").string())
        << "the user's copy takes the shipped one's place";

    // Export: the current one and all, into a chosen folder.
    ZephTest::ScratchFolder out;
    controller.LoadTutorial(intro.string());
    EXPECT_TRUE(controller.ExportTutorials(out.Path().string(), false, message)) << message;
    EXPECT_EQ(ReadFile(out.Path() / "Intro.xml"), ReadFile(intro));
    // Intro.xml is already in the folder from the first export, so this call must also succeed
    // over an existing file.
    EXPECT_TRUE(controller.ExportTutorials(out.Path().string(), true, message)) << message;
    for (const char* name : {"Intro.xml", "Intro Copy.xml", "Shipped.xml"})
        EXPECT_TRUE(fs::is_regular_file(out.Path() / name)) << name;

    // Delete: the file goes and the editor is empty; a shipped file is never removed.
    controller.DeleteTutorial();
    EXPECT_FALSE(fs::exists(intro));
    EXPECT_FALSE(controller.tutorialLoaded);
    EXPECT_TRUE(controller.steps.empty());
    controller.AddStep();
    EXPECT_TRUE(controller.steps.empty()) << "nothing to add a step to";
    controller.LoadTutorial(shipped.string());
    controller.DeleteTutorial();
    EXPECT_TRUE(fs::exists(shipped));
    // No leftover temporary files.
    for (const auto& entry : fs::directory_iterator(editor.UserFolder()))
        EXPECT_EQ(entry.path().extension(), ".xml") << entry.path();
}

TEST(TutoEditorController, AFileThatCannotBeReadLeavesTheEditorAsItWas)
{
    // Three ways to fail: Broken has an unclosed screen, BadStyle is well-formed XML with a style
    // the editor does not know, and Missing.xml is never written. Each must leave Good's step in
    // place.
    Editor editor({}, {{"Good", "<rootnode><screen title=\"One\"/></rootnode>"},
                       {"Broken", "<rootnode><screen title=\"x\"></rootnode>"},
                       {"BadStyle", "<rootnode><screen><body text=\"t\" style=\"loud\"/></screen></rootnode>"}});
    ASSERT_TRUE(editor.built) << editor.error;
    TutoEditorController& controller = *editor.controller;
    controller.LoadTutorial((editor.UserFolder() / "Good.xml").string());
    ASSERT_EQ(controller.steps.size(), 1u);
    for (const char* name : {"Broken.xml", "BadStyle.xml", "Missing.xml"}) {
        controller.LoadTutorial((editor.UserFolder() / name).string());
        EXPECT_TRUE(controller.tutorialLoaded) << name;
        ASSERT_EQ(controller.steps.size(), 1u) << name;
        EXPECT_EQ(controller.steps.front().mTitle, "One") << name;
    }
    // The last load asked for Missing.xml, and after it a save returns false although Good's step
    // is still held.
    EXPECT_FALSE(controller.SaveTutorial()) << "the missing file is not written";
}

TEST(TutoEditorController, MisspelledWordsGiveTheirSuggestionsWithTheSystemDictionary)
{
    // No controller yet: the dictionary files have to be in place before one is made.
    Editor editor({}, {}, false);
    ASSERT_TRUE(editor.built) << editor.error;
    fs::create_directories(editor.files.Path() / "dictionary");
    for (const char* file : {"en_US.aff", "en_US.dic"})
        fs::copy_file(fs::path("/usr/share/hunspell") / file, editor.files.Path() / "dictionary" / file,
                      fs::copy_options::overwrite_existing);
    // The first line of a hunspell dictionary is its word count, here 2; the words follow one to a
    // line.
    WriteFile(editor.files.Path() / "dictionary" / "en_US_kestova.dic", "2\nZeph\nwavetable\n");
    std::unique_ptr<TutoEditorController> made = editor.MakeController();
    TutoEditorController& controller = *made;
    ASSERT_TRUE(controller.HasSpellChecker());
    // Of the five words, "of" is correct and Zeph and wavetable are in the added dictionary, which
    // leaves two warnings. Punctuation is not part of a word: the second warning starts with
    // filtr, without its comma.
    controller.CheckSpelling("Teh filtr, of Zeph wavetable.");
    ASSERT_EQ(controller.spellWarnings.size(), 2u);
    EXPECT_EQ(controller.spellWarnings[0].rfind("Teh -> ", 0), 0u) << controller.spellWarnings[0];
    EXPECT_NE(controller.spellWarnings[0].find("The "), std::string::npos) << controller.spellWarnings[0];
    EXPECT_EQ(controller.spellWarnings[1].rfind("filtr -> ", 0), 0u) << controller.spellWarnings[1];
    EXPECT_NE(controller.spellWarnings[1].find("filter "), std::string::npos) << controller.spellWarnings[1];
    // The last suggestion is followed by a space too, so the searches for a word and its space
    // work wherever the word stands in the list.
    EXPECT_EQ(controller.spellWarnings[1].back(), ' ');
    controller.CheckSpelling("All fine here.");
    // Warnings pile up over calls, so a caller that wants those of one text clears the list before
    // the check.
    EXPECT_EQ(controller.spellWarnings.size(), 2u) << "nothing added, nothing cleared";
}

// The same setup as above but for the dictionary folder. Checking a text with two misspelled words
// is then a call with no effect, not an error.
TEST(TutoEditorController, WithoutDictionariesThereIsNoSpelling)
{
    Editor editor({}, {}, false);
    ASSERT_TRUE(editor.built) << editor.error;
    std::unique_ptr<TutoEditorController> made = editor.MakeController();
    TutoEditorController& controller = *made;
    EXPECT_FALSE(controller.HasSpellChecker());
    controller.CheckSpelling("Teh filtr");
    EXPECT_TRUE(controller.spellWarnings.empty());
}

} // namespace
