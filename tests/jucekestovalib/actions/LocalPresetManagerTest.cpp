// Section presets in a preset root of the test's own: the list ("Default" first, then sorted,
// subfolders one level deep), save and load of values and data blocks, the reset of what a file
// does not carry, one undo transaction per load, the names a save refuses (nothing is written
// outside the folder), the factory protection of delete, damaged files that change nothing, and
// the build errors.

#include "basictools/Exception.h"
#include "support/ExceptionText.h"
#include "jucekestovalib/src/actions/layout/LocalPresetManager.h"
#include "support/TestSupport.h"
#include "tests/jucekestovalib/actions/RecordingModel.h"
#include "wrapperlib/src/VST3/UndoSystem.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using namespace ActionTest;
using Kestova::JuceKestovaLib::Actions::LocalPresetManager;
namespace fs = std::filesystem;

// Signature has to match the stored std::function type exactly, since boost::any_cast throws on
// any other type. The arguments are deduced separately from it. A missing slot ends only this
// helper, because ASSERT_TRUE returns from the function it stands in, and the calling test runs
// on.
template <typename Signature, typename... Args>
void CallManagerSlot(Slots& owner, const std::string& name, Args... args)
{
    SignalSlotEntry slot;
    ASSERT_TRUE(owner.GetSlot(name, slot)) << name;
    boost::any_cast<std::function<Signature>>(slot.mHolder)(args...);
}

using ZephTest::MessageOf;

// Creates missing parent folders first, so a test can write straight into a subfolder such as
// Factory/Pads. Binary mode keeps the text byte for byte. The unnamed stream is destroyed at the
// end of its statement, so the file is flushed and closed before the function returns.
void Write(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Makes a file that carries only position 0, with a count of 1 to match. The flag is chosen apart
// from the folder the file goes into, which the delete test uses to put a "User" file under
// Factory.
std::string FactoryFile(const std::string& flag, const std::string& value)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode><protection flag=\"" + flag +
           "\"/><size nb-params=\"1\"/><param id=\"0\" value=\"" + value + "\"/></rootnode>";
}

// Three value parameters (10..12), a data parameter (13, 8 bytes) and, in a second target, one
// more value (20). Writes are undoable changes of the history, as the controller records them.
struct Section
{
    // Declared first and so destroyed last: the manager at the end of the struct goes before the
    // history, context and model it was given, and the folder outlives them all.
    ZephTest::ScratchFolder root;
    RecordingModel model;
    BuilderContext context;
    std::int64_t now = 0;
    // The clock reads the now member, so time moves only when a test changes it. The second
    // callback runs a posted call at once, so nothing stays pending between a load and the checks
    // after it.
    Kestova::WrapperLib::UndoSystem undo{[this] { return now; }, [](std::function<void()> call) { call(); }};
    std::unique_ptr<LocalPresetManager> manager;

    // The order matters: the parameters and the binding fill the context, and the preset root is
    // set, before Build hands the context to Create. Create makes its folders below that root.
    explicit Section(const std::string& attributes = {}, bool withUndo = false)
    {
        model.Add(10, {"Level", 0, 0.5f, 0.5f});
        model.Add(11, {"Tone", 0, 0.5f, 0.25f});
        model.Add(12, {"Mode", 4, 0.0f, 0.0f});
        model.Add(13, {"Shape", 0, 0.0f, 0.0f, true, std::vector<std::uint8_t>(8, 0)});
        model.Add(20, {"Other", 0, 0.1f, 0.1f});
        model.Bind(context);
        LocalPresetManager::SetDefaultPresetRoot(root.Path().string());
        Build(attributes, withUndo);
    }
    // The root is set through a static call and is therefore shared: a second Section in the same
    // test replaces the first one's root. Clearing it here keeps this test's folder from staying
    // the default for whatever runs next.
    ~Section() { LocalPresetManager::SetDefaultPresetRoot({}); }

    // Replaces the manager with one built from a fixed declaration, with the extra attributes
    // spliced into the opening tag. Each controlled-block is one target, and the place within its
    // block is the id used in the files: Level 0, Tone 1, Mode 2, Shape 3. Reordering the list
    // would change the meaning of every file the tests write.
    void Build(const std::string& attributes, bool withUndo)
    {
        manager.reset();
        Xml doc(R"(<localpresetmanager title="FX Presets" extension="fxp" path="Zeph V/Effects" )" + attributes + R"(>
              <controlled-block><controlled param="Level"/><controlled param="Tone"/><controlled param="Mode"/>
                <controlled param="Shape"/></controlled-block>
              <controlled-block><controlled param="Other"/></controlled-block></localpresetmanager>)");
        manager = LocalPresetManager::Create(doc.Root(), "FX Presets", context, nullptr);
        if (withUndo) {
            // Both sides need the same history: the manager to open the transaction of a load, the
            // model to record its writes into it.
            manager->SetUndoSystem(&undo);
            model.undo = &undo;
        }
    }
    fs::path Folder() const { return root.Path() / "Zeph V" / "Effects"; }
    // Scans first, so files a test has just written or deleted on disk are reflected. The names
    // come in list order, which makes their position the index that load and delete take.
    std::vector<std::string> Names()
    {
        manager->ScanPresets();
        std::vector<std::string> names;
        for (std::size_t i = 0; i < manager->GetPresetCount(); ++i)
            names.push_back(manager->GetPresetNameFromIdx(i));
        return names;
    }
    // Rescans through Names, so the index fits the list as it is now. An unknown name gives the
    // list's size, an index past the end, rather than that of some other preset.
    std::size_t IndexOf(const std::string& name)
    {
        const std::vector<std::string> names = Names();
        return static_cast<std::size_t>(std::find(names.begin(), names.end(), name) - names.begin());
    }
};

TEST(LocalPresetManager, BuildingMakesTheFactoryAndUserFolders)
{
    Section s;
    EXPECT_TRUE(fs::is_directory(s.Folder() / "Factory"));
    EXPECT_TRUE(fs::is_directory(s.Folder() / "User"));
    // One target for each controlled-block of the declaration: the first with four parameters, the
    // second with Other alone.
    EXPECT_EQ(s.manager->GetTargetCount(), 2u);
    EXPECT_EQ(s.manager->GetPresetCount(), 0u);
}

TEST(LocalPresetManager, DefaultComesFirstThenFactoryNamesSortedThenUserNames)
{
    Section s;
    for (const char* name : {"Bass", "Default", "Acid"})
        Write(s.Folder() / "Factory" / (std::string(name) + ".fxp"), FactoryFile("Factory", "0.1"));
    Write(s.Folder() / "Factory" / "Upper.FXP", FactoryFile("Factory", "0.1"));
    Write(s.Folder() / "Factory" / "Pads" / "Soft.fxp", FactoryFile("Factory", "0.1"));
    Write(s.Folder() / "User" / "zed.fxp", FactoryFile("User", "0.1"));
    Write(s.Folder() / "User" / "Mine.fxp", FactoryFile("User", "0.1"));
    // Plain sorting would put Default third, after Acid and Bass; it is moved to the front. Soft
    // is left out because it lies in a subfolder, and Upper because its extension is FXP while the
    // declaration says fxp.
    EXPECT_EQ(s.Names(), (std::vector<std::string>{"Default", "Acid", "Bass", "Mine", "zed"}))
        << "an extension in other case is not listed; subfolders only with show-subfolders";

    // This Section has a folder of its own, so the files are written again. Without a Default the
    // list is simply sorted. The preset in Pads appears by its bare name, while GetFactoryNames
    // keeps the subfolder in front of it.
    Section deep(R"(show-subfolders="1")");
    Write(deep.Folder() / "Factory" / "Bass.fxp", FactoryFile("Factory", "0.1"));
    Write(deep.Folder() / "Factory" / "Pads" / "Soft.fxp", FactoryFile("Factory", "0.1"));
    EXPECT_EQ(deep.Names(), (std::vector<std::string>{"Bass", "Soft"}));
    EXPECT_EQ(deep.manager->GetFactoryNames().back(), "Pads/Soft");
}

TEST(LocalPresetManager, ASavedPresetLoadsBackItsValuesAndDataAndResetsWhatItDoesNotCarry)
{
    Section s;
    s.model[10].value = 0.8f;
    s.model[11].value = 0.125f;
    s.model[12].value = 2.0f / 3.0f;
    s.model[13].bytes = {1, 2, 3, 4, 250, 251, 252, 0};
    ASSERT_TRUE(s.manager->SavePreset("Bright", 0, true)) << s.manager->GetErrorText();
    const std::string text = ZephTest::ReadFile(s.Folder() / "User" / "Bright.fxp");
    EXPECT_NE(text.find(R"(<protection flag="User"/>)"), std::string::npos) << text;
    // The count is that of target 0 only: three values and the data block. Other belongs to target
    // 1 and is not saved.
    EXPECT_NE(text.find(R"(<size nb-params="4"/>)"), std::string::npos) << text;
    // The id is the position in the block, not the parameter's number: parameter 10 is written as
    // 0. Values are written with six decimals.
    EXPECT_NE(text.find(R"(<param id="0" value="0.800000"/>)"), std::string::npos) << text;
    // Eight bytes make two groups of three and a rest of two: 1 2 3 gives AQID, 4 250 251 gives
    // BPr7, and 252 0 gives /AA with one padding sign.
    EXPECT_NE(text.find(R"(<param id="3" value="AQIDBPr7/AA="/>)"), std::string::npos) << "Base64 of the block";
    EXPECT_EQ(s.manager->GetUserNames(), std::vector<std::string>{"Bright"});
    EXPECT_FALSE(fs::exists(s.Folder() / "User" / "Bright.fxp.tmp")) << "no temporary file stays";

    // Everything saved is overwritten with other contents first, so the checks below can pass only
    // if the load brings the values back.
    for (const std::uint32_t id : {10u, 11u, 12u})
        s.model[id].value = 0.0f;
    s.model[13].bytes.assign(8, 9);
    s.model[20].value = 0.7f;
    ASSERT_TRUE(s.manager->LoadPreset(s.IndexOf("Bright"), 0));
    EXPECT_FLOAT_EQ(s.model[10].value, 0.8f);
    EXPECT_FLOAT_EQ(s.model[11].value, 0.125f);
    // With six decimals 2/3 is stored as 0.666667, about 3e-7 off. That is more than the four
    // units in the last place EXPECT_FLOAT_EQ allows, hence the wider tolerance; 0.8 and 0.125
    // need no such margin.
    EXPECT_NEAR(s.model[12].value, 2.0f / 3.0f, 1e-6f);
    EXPECT_EQ(s.model[13].bytes, (std::vector<std::uint8_t>{1, 2, 3, 4, 250, 251, 252, 0}));
    EXPECT_FLOAT_EQ(s.model[20].value, 0.7f) << "another target is left alone";
    EXPECT_EQ(s.manager->GetTargetPresetName(0), "Bright");

    // A hand-written file that carries only position 1 (position 7 lies beyond the list and is
    // skipped): the others go back to their defaults, the data block stays.
    Write(s.Folder() / "User" / "Partial.fxp",
          R"(<rootnode><size nb-params="2"/><param id="7" value="0.3"/><param id="1" value="0.9"/></rootnode>)");
    // The count of 2 matches the param elements in the file, including the one for position 7 that
    // is skipped, so an unknown position does not make the file count as corrupted.
    ASSERT_TRUE(s.manager->LoadPreset(s.IndexOf("Partial"), 0));
    EXPECT_FLOAT_EQ(s.model[11].value, 0.9f);
    EXPECT_FLOAT_EQ(s.model[10].value, 0.5f) << "not carried: its default";
    EXPECT_FLOAT_EQ(s.model[12].value, 0.0f);
    EXPECT_EQ(s.model[13].bytes, (std::vector<std::uint8_t>{1, 2, 3, 4, 250, 251, 252, 0})) << "data is not reset";
}

TEST(LocalPresetManager, ALoadIsOneUndoStepNamedAfterThePreset)
{
    Section s(R"(history-description="Effect")", true);
    s.model[10].value = 0.9f;
    s.model[11].value = 0.6f;
    ASSERT_TRUE(s.manager->SavePreset("Wide", 0, false));
    s.model[10].value = 0.1f;
    s.model[11].value = 0.2f;
    // The assignments above set the model's fields directly and saving changes no parameter, so
    // the history is still empty and the next check counts the load alone.
    ASSERT_EQ(s.undo.GetSize(), 0);
    ASSERT_TRUE(s.manager->LoadPreset(s.IndexOf("Wide"), 0));
    EXPECT_EQ(s.undo.GetSize(), 1) << "every value of the load in one step";
    // With one step in the history, index 1 is that step. The text is the history-description
    // followed by the preset name.
    EXPECT_EQ(s.undo.GetTransactionText(1), "Effect Wide");
    s.undo.Undo();
    EXPECT_FLOAT_EQ(s.model[10].value, 0.1f);
    EXPECT_FLOAT_EQ(s.model[11].value, 0.2f);
    s.undo.Redo();
    EXPECT_FLOAT_EQ(s.model[10].value, 0.9f);
    s.now += 1'000'000'000;
    Section plain({}, true);
    ASSERT_TRUE(plain.manager->SavePreset("Wide", 0, false));
    // Moves Level away from the saved value, so that the load has a change to record. Without a
    // history-description the text below starts with "Load".
    plain.model[10].value = 0.0f;
    ASSERT_TRUE(plain.manager->LoadPreset(plain.IndexOf("Wide"), 0));
    EXPECT_EQ(plain.undo.GetTransactionText(1), "Load Wide");
}

TEST(LocalPresetManager, DataOfAnotherLengthIsCutOrZeroPaddedToTheParameter)
{
    Section s;
    Write(s.Folder() / "User" / "Long.fxp",
          R"(<rootnode><size nb-params="1"/><param id="3" value="AQIDBAUGBwgJCg=="/></rootnode>)");
    Write(s.Folder() / "User" / "Short.fxp", R"(<rootnode><size nb-params="1"/><param id="3" value="AQI="/></rootnode>)");
    // The text in Long decodes to the ten bytes 1 to 10; the parameter holds eight, so 9 and 10
    // are dropped.
    ASSERT_TRUE(s.manager->LoadPreset(s.IndexOf("Long"), 0));
    EXPECT_EQ(s.model[13].bytes, (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    ASSERT_TRUE(s.manager->LoadPreset(s.IndexOf("Short"), 0));
    // The load before left 3 to 8 in the rest of the block, so the zeros show that a short block
    // overwrites the tail instead of leaving old bytes there.
    EXPECT_EQ(s.model[13].bytes, (std::vector<std::uint8_t>{1, 2, 0, 0, 0, 0, 0, 0}));
}

TEST(LocalPresetManager, NamesThatCouldLeaveTheUserFolderAreRefusedAndNothingIsWritten)
{
    Section s;
    const fs::path outside = s.root.Path() / "escaped.fxp";
    // Besides paths with separators and the dot names, the list has a backslash, which is refused
    // on every platform, a leading dot, a control character and a name of 65 characters.
    for (const std::string& name : std::vector<std::string>{"../escaped", "../../escaped", "a/b", "/tmp/escaped", "..", ".", "a\\b", ".hidden",
                                   std::string("nul\x01"), std::string(65, 'x')}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(s.manager->SavePreset(name, 0, false));
        EXPECT_EQ(s.manager->GetErrorText(), "Could not create file.");
    }
    EXPECT_FALSE(fs::exists(outside));
    EXPECT_FALSE(fs::exists("/tmp/escaped.fxp"));
    EXPECT_TRUE(fs::is_empty(s.Folder() / "User"));
    // The loop has just left an error behind. Code 0 after this call shows that an empty name also
    // clears the previous error, although the save still returns false.
    EXPECT_FALSE(s.manager->SavePreset("", 0, false));
    EXPECT_EQ(s.manager->GetErrorCode(), 0) << "an empty name is no error";
    EXPECT_TRUE(s.manager->SavePreset("Warm Pad 2", 0, false)) << "blanks and digits are fine";
}

TEST(LocalPresetManager, SaveAsRefusesAnExistingNameWhileSaveOverwrites)
{
    Section s;
    // The last argument selects save-as: true refuses a name that exists, false overwrites it.
    ASSERT_TRUE(s.manager->SavePreset("Mine", 0, true));
    s.model[10].value = 0.2f;
    EXPECT_FALSE(s.manager->SavePreset("Mine", 0, true));
    EXPECT_EQ(s.manager->GetErrorText(), "Preset already existing. Please choose another name.");
    EXPECT_TRUE(s.manager->SavePreset("Mine", 0, false));
    // Level was changed to 0.2 after the first save, so finding 0.200000 proves that the file was
    // rewritten and not just accepted.
    EXPECT_NE(ZephTest::ReadFile(s.Folder() / "User" / "Mine.fxp").find(R"(value="0.200000")"), std::string::npos);
}

TEST(LocalPresetManager, DeleteRemovesUserPresetsAndRefusesFactoryOnes)
{
    Section s;
    Write(s.Folder() / "Factory" / "Default.fxp", FactoryFile("Factory", "0.1"));
    // Lies in the Factory folder but carries the flag "User", unlike Default above, so the two
    // files separate the effect of the flag from that of the folder.
    Write(s.Folder() / "Factory" / "Loose.fxp", FactoryFile("User", "0.1"));
    ASSERT_TRUE(s.manager->SavePreset("Mine", 0, false));
    s.manager->ScanPresets();

    EXPECT_FALSE(s.manager->DeletePreset(s.IndexOf("Default")));
    EXPECT_EQ(s.manager->GetErrorText(), "Removing factory presets is not allowed.");
    EXPECT_TRUE(fs::exists(s.Folder() / "Factory" / "Default.fxp"));

    EXPECT_TRUE(s.manager->DeletePreset(s.IndexOf("Mine")));
    EXPECT_FALSE(fs::exists(s.Folder() / "User" / "Mine.fxp"));
    EXPECT_TRUE(s.manager->DeletePreset(s.IndexOf("Loose"))) << "the flag decides, not the folder";
    EXPECT_EQ(s.Names(), std::vector<std::string>{"Default"});
    // Only Default is left, so 7 is past the end of the list, and the call fails without touching
    // a file.
    EXPECT_FALSE(s.manager->DeletePreset(7));
    EXPECT_EQ(s.manager->GetErrorText(), "File not found.");
}

TEST(LocalPresetManager, DamagedFilesChangeNoParameter)
{
    Section s;
    Write(s.Folder() / "User" / "Broken.fxp", "<rootnode><size nb-params=\"1\"><param");
    Write(s.Folder() / "User" / "Counted.fxp", R"(<rootnode><size nb-params="2"/><param id="0" value="0.9"/></rootnode>)");
    Write(s.Folder() / "User" / "NoSize.fxp", R"(<rootnode><param id="0" value="0.9"/></rootnode>)");
    Write(s.Folder() / "User" / "NoValue.fxp", R"(<rootnode><size nb-params="1"/><param id="0"/></rootnode>)");
    Write(s.Folder() / "User" / "Other.fxp", R"(<presets><size nb-params="0"/></presets>)");
    // Text that does not parse and a root other than rootnode are both reported as a file that
    // could not be opened. A missing count, or one that differs from the number of param elements
    // (2 against 1 in Counted), makes the file corrupted. NoValue passes the count, and its load
    // fails without an error text.
    const struct
    {
        const char* name;
        const char* error;
    } cases[] = {{"Broken", "Could not open file."},
                 {"Counted", "Corrupted file."},
                 {"NoSize", "Corrupted file."},
                 {"NoValue", "No error."},
                 {"Other", "Could not open file."}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Counting writes catches more than the value alone: Level already stands at 0.5, so a
        // write of the same value would go unnoticed by the last check.
        s.model[10].writes = 0;
        EXPECT_FALSE(s.manager->LoadPreset(s.IndexOf(c.name), 0));
        EXPECT_EQ(s.manager->GetErrorText(), c.error);
        EXPECT_EQ(s.model[10].writes, 0);
        EXPECT_FLOAT_EQ(s.model[10].value, 0.5f);
    }
    // Index 0 is Broken, the first in sorted order, yet the error is the one for the missing
    // target 5 and not the one for a damaged file.
    EXPECT_FALSE(s.manager->LoadPreset(0, 5));
    EXPECT_EQ(s.manager->GetErrorText(), "Could not load/save parameters.");
}

TEST(LocalPresetManager, NextAndPreviousWrapAroundTheListAndDoNothingWithoutPresets)
{
    Section s;
    s.manager->ScanPresets();
    CallManagerSlot<void()>(*s.manager, "LoadNext");
    EXPECT_EQ(s.manager->GetCurrentIndex(), 0u) << "no preset: nothing to load";
    // The three files sort to indices 0, 1 and 2. The current index is still 0 from the empty
    // list, so stepping back from it has to wrap to 2.
    for (const char* name : {"A", "B", "C"})
        Write(s.Folder() / "Factory" / (std::string(name) + ".fxp"), FactoryFile("Factory", "0.1"));
    s.manager->ScanPresets();
    CallManagerSlot<void()>(*s.manager, "LoadPrevious");
    EXPECT_EQ(s.manager->GetCurrentIndex(), 2u) << "from index 0 back to the last";
    CallManagerSlot<void()>(*s.manager, "LoadNext");
    EXPECT_EQ(s.manager->GetCurrentIndex(), 0u);
    CallManagerSlot<void()>(*s.manager, "LoadNext");
    EXPECT_EQ(s.manager->GetCurrentIndex(), 1u);
    // With three presets the valid indices are 0 to 2. The current index keeps its last value, 1,
    // rather than being clamped to the end.
    CallManagerSlot<void(int)>(*s.manager, "LoadIdx", 9);
    EXPECT_EQ(s.manager->GetCurrentIndex(), 1u) << "an index out of range loads nothing";
}

TEST(LocalPresetManager, BuildErrorsNameTheAction)
{
    Section s;
    // Each body starts inside the opening tag: it brings the remaining attributes, the closing
    // bracket and the children, and the loop adds the element name in front and the end tag
    // behind.
    const struct
    {
        const char* body;
        const char* error;
    } cases[] = {
        {R"(extension="x" path="p"><controlled-block><controlled name="A" param="Level"/></controlled-block>)",
         "FX: controlled can't have both 'name' and 'param' attribute."},
        {R"(extension="x" path="p"><controlled-block><controlled/></controlled-block>)",
         "FX: controlled requires either 'name' or 'param' attribute."},
        {R"(extension="x" path=""><controlled-block><controlled param="Level"/></controlled-block>)",
         "Local Preset Manager : The preset path is empty."},
        {R"(extension="x" path="../up"><controlled-block><controlled param="Level"/></controlled-block>)",
         "Local Preset Manager : The preset path ../up must be a relative folder name."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        Xml doc(std::string("<localpresetmanager ") + c.body + "</localpresetmanager>");
        try {
            LocalPresetManager::Create(doc.Root(), "FX", s.context, nullptr);
            // Reached only when Create returns without throwing. The failure is not fatal, so the
            // remaining cases still run.
            ADD_FAILURE() << "built";
        } catch (const Kestova::CException& error) {
            // The errors about a controlled element begin with the name given to Create, here FX;
            // those about the path begin with a fixed text.
            EXPECT_EQ(MessageOf(error), c.error);
        }
    }
}

} // namespace
