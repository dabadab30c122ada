// The sample browser built from GUI XML by the real builder over sample banks written at test
// time: the banks and samples it lists, choosing a row and following the parameter, stepping
// across banks, the current-slot parameter, the imports (free names, folder imports, the
// sound-design switch, the multi-path slots, bad files refused) and the deletions, which stay
// inside the user's banks whatever name or path arrives.

#include "../DeclarativeUI/BuilderTestSupport.h"
#include "SampleTestFiles.h"
#include "SampleTestManager.h"

#include "jucekestovalib/src/SampleBrowser/SampleBrowser.h"
#include "jucekestovalib/src/dialogs/MessagePopup.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace sample_browser_test {

using namespace BuilderTest;
using namespace Kestova::JuceKestovaLib;
namespace fs = std::filesystem;

// The manager in the fixture is told of kPath alone. kSlot with kA, kB and kC serves the tests of
// the multi-slot form, and kFixed stands for a data parameter of fixed size. The ids only have to
// differ from one another.
constexpr std::uint32_t kPath = 0x80000001u, kSlot = 0x80000002u, kA = 0x80000003u, kB = 0x80000004u,
                        kC = 0x80000005u, kFixed = 0x80000006u;

// Work that the browser posts to the message queue runs only while this loop turns, so a test that
// expects a deferred change has to pump first, and one that expects no change yet must not.
void Pump(int milliseconds) { juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds); }
// Runs the message loop until `done` holds, for 10 s at most (a loaded machine turns the loop late).
bool PumpUntil(const std::function<bool()>& done)
{
    // The condition is tested before the first turn, so one that already holds costs no waiting.
    // The limit counts requested turns, 1000 of 10 ms, and not clock time, so slow turns can
    // stretch the real wait.
    for (int waited = 0; waited < 10000 && !done(); waited += 10)
        Pump(10);
    // Asked once more, so that a condition met during the very last turn still counts. The callers
    // drop this result and compare the same value again with EXPECT_EQ, which prints the actual
    // rows after a timeout.
    return done();
}

// The browser's children, as a GUI description lays them out: the two bank lists share a place.
std::string BrowserXml(const std::string& params, const std::string& children = "")
{
    // `params` is pasted as attributes into the opening tag and `children` as elements ahead of
    // the lists, so a test can pass either param="Path" or a set of multiple_params. Only the
    // factory list has ignore-banks. The wildcard deliberately disagrees in case with the files:
    // "*.WAV" has to find a.wav and "*.aif" has to find pad.AIF.
    return R"(<samplebrowser title="B" )" + params + R"( x="0" y="0" w="700" h="400" default-bank="Basics"
        default-sample="No sample" default-user-bank="My Samples">)" + children + R"(
      <zoomablecomponent title="B Factory View" x="0" y="0" w="200" h="300" attached_comp="B_FactoryBankList" zooming="0">
        <samplebanklist title="B_FactoryBankList" x="0" y="0" w="200" h="300" check-bounds="0" ignore-banks="Old,Legacy"
                        text-color="FFC0C0C0" text-color-selected="FFFFB02E"/>
      </zoomablecomponent>
      <zoomablecomponent title="B User View" x="0" y="0" w="200" h="300" attached_comp="B_UserBankList" zooming="0">
        <samplebanklist title="B_UserBankList" x="0" y="0" w="200" h="300" check-bounds="0"/>
      </zoomablecomponent>
      <zoomablecomponent title="B Samples View" x="220" y="0" w="300" h="300" attached_comp="B_SampleList" zooming="0">
        <samplelist title="B_SampleList" x="0" y="0" w="300" h="300" check-bounds="0" item-height="30"
                    wildcard="*.WAV;*.aif" text-color="FFC0C0C0" text-color-selected="FFFFB02E"/>
      </zoomablecomponent>
      <button title="B_Close" x="600" y="0" w="40" h="20"/>
      <button title="B_ImportFolder" x="600" y="30" w="40" h="20"/>
      <button title="B_ImportSample" x="600" y="60" w="40" h="20"/>
    </samplebrowser>)";
}

// Built next to the browser and hidden at first (hide="1"), so finding it visible later proves
// that the browser opened it to show a message.
constexpr const char* kPopup = R"(<message-popup title="MessagePopup" x="100" y="100" w="300" h="150" hide="1">
      <button title="MessagePopup Title" x="0" y="0" w="300" h="20"/>
      <label title="MessagePopup Message" x="0" y="20" w="300" h="60"/>
      <button title="MessagePopup Buttons 1" x="0" y="100" w="60" h="20"/>
      <button title="MessagePopup Buttons 2" x="80" y="100" w="60" h="20"/>
    </message-popup>)";

// Googletest makes a new fixture object for each test, so every test has its own scratch folder,
// parameters and recorded signals. A test calls Build() itself, because the attributes differ
// between tests and one test expects builds to fail.
class SampleBrowserModel : public ::testing::Test
{
protected:
    // Runs before any Build(), so the folders are complete when the browser first lists them.
    void SetUp() override
    {
        // The rows' glyphs come from the product's icon font.
        Kestova::Resources::GetInstance()->AddNewResourcesPath(std::string(ZEPH_RESOURCES_DIR) + "/");
        // These four hold a text of variable length, the sample's path. Their names are what the
        // XML refers to in param="...", so a renamed parameter needs the same change in the
        // markup.
        for (std::uint32_t id : {kPath, kA, kB, kC}) {
            ParameterTable::Parameter p{id == kPath ? "Path" : id == kA ? "PathA" : id == kB ? "PathB" : "PathC", {}, 0, 0};
            p.mVariableData = true;
            parameters.Add(id, p);
        }
        // Three values to match the three sample parameters PathA, PathB and PathC, as the build
        // refuses unequal counts. The value is normalised: 0.0 is the first slot, 0.5 the second
        // and 1.0 the third.
        parameters.Add(kSlot, {"Slot", {"1", "2", "3"}, 0.0f, 0.0f});
        ParameterTable::Parameter fixed{"Fixed", {}, 0, 0};
        // The other kind of data parameter: a block of 256 bytes, without mVariableData.
        // BuildRefusals uses it to show that the browser takes this kind as well.
        fixed.mDataSize = 256;
        parameters.Add(kFixed, fixed);
        // Factory: Basics (a, b), Drums (C.WAV, kick, pad.AIF, snare; loop.flac is not a sample),
        // Empty, Old (ignored). User: My Samples (mine), Loops (loop1).
        for (const char* file : {"Factory/Basics/a.wav", "Factory/Basics/b.wav", "Factory/Drums/C.WAV",
                                 "Factory/Drums/kick.wav", "Factory/Drums/snare.wav", "Factory/Drums/pad.AIF",
                                 "Factory/Old/old.wav", "User/My Samples/mine.wav", "User/Loops/loop1.wav"})
            WriteSample(Root() + "/" + file);
        // Its extension matches neither wildcard, so the exact row lists for Drums also prove that
        // it is left out.
        SampleTestFiles::Overwrite(Root() + "/Factory/Drums/loop.flac", "x");
        // A bank without samples is still listed, but stepping must pass over it.
        fs::create_directories(Root() + "/Factory/Empty");
    }
    // Runs before the fixture's members are destroyed, so the built components go while the
    // parameters, the manager and the builder they were built with still exist.
    void TearDown() override { root.DeleteAllChildren(); }

    // Also called by the initialiser of `manager`, so it may only use members declared before that
    // one; it reads `scratch` alone.
    std::string Root() const { return scratch / "Samples"; }
    static void WriteSample(const std::string& path)
    {
        // The banks come into being here: writing "Factory/Drums/kick.wav" creates each folder
        // above the file that does not exist yet.
        fs::create_directories(fs::path(path).parent_path());
        // A failed ASSERT leaves only this helper and not the calling test, which runs on with the
        // failure recorded; the path in the message tells which file it was.
        ASSERT_TRUE(SampleTestFiles::Write(path, 1, 8000, 400, SampleTestFiles::Sine(40.0, 0.5))) << path;
    }
    // Returns null when the build is refused, with the builder's reason in `error`; the tests
    // therefore write ASSERT_NE(Build(), nullptr) << error. The signals are connected after the
    // build, so a name told during the build itself is not in `names`.
    SampleBrowser* Build(const std::string& params = "param=\"Path\"", const std::string& children = "")
    {
        // Has to come before BuildUI: without a manager the browser has no sample root and the
        // build fails, as the last case of BuildRefusals shows.
        builder.GetContext().mSamplesManager = &manager;
        const std::string path = files.Write("browser.xml", "<rootnode><components x=\"0\" y=\"0\" w=\"800\" h=\"600\">" +
                                                                BrowserXml(params, children) + kPopup +
                                                                "</components></rootnode>");
        if (!builder.BuildUI(path, "", false)) {
            error = builder.GetLastError();
            return nullptr;
        }
        browser = dynamic_cast<SampleBrowser*>(builder.FindComponent("B"));
        if (browser != nullptr)
            Listen();
        return browser;
    }
    // Records what the browser tells its listeners, one vector for each signal, in the order of
    // arrival.
    void Listen()
    {
        const auto text = [this](const char* name, std::vector<std::string>& into) {
            DeclarativeUI::SignalSlotEntry entry;
            ASSERT_TRUE(browser->GetSignal(name, entry)) << name;
            // any_cast compares exact types, so a signal declared with another signature throws
            // here rather than connecting. `into` refers to a member of the fixture, so the
            // reference held by the connected lambda stays valid after `text` has returned.
            boost::any_cast<DeclarativeUI::Signal<void(const std::string&)>*>(entry.mHolder)->connect(
                [&into](const std::string& t) { into.push_back(t); });
        };
        text("FileNameChanged", names);
        text("RemovedSample", removedSamples);
        text("RemovedFolder", removedFolders);
    }
    // Calls a slot by its name, through the same lookup that GetSlot offers to others. Signature
    // must be written out and be exactly the slot's own, const and reference included, because
    // any_cast throws on any other type; the argument types are deduced separately.
    template <typename Signature, typename... Args>
    void Call(const std::string& slot, Args&&... args)
    {
        DeclarativeUI::SignalSlotEntry entry;
        ASSERT_TRUE(browser->GetSlot(slot, entry)) << slot;
        boost::any_cast<std::function<Signature>>(entry.mHolder)(std::forward<Args>(args)...);
    }
    // The parameter's bytes as text, cut at the first zero byte. For "abc" followed by two zero
    // bytes, find gives 3 and the result is "abc". With no zero byte find gives npos, the largest
    // value, so min keeps the full size.
    std::string Text(std::uint32_t id)
    {
        const auto& bytes = parameters.Find(id)->mData;
        std::string text(bytes.begin(), bytes.end());
        text.resize(std::min(text.size(), text.find('\0')));
        return text;
    }
    // The shown names in list order. They carry no extension and no folder; a sample row's full
    // path is in its component name instead.
    static std::vector<std::string> RowTexts(const SampleBrowserList* list)
    {
        std::vector<std::string> texts;
        for (const auto& row : list->GetRows())
            texts.push_back(row->GetText());
        return texts;
    }
    // The names of all entries directly in the folder, whatever their type, so a leftover
    // temporary file would show up in a comparison. The error_code overloads do not throw: a
    // folder that cannot be opened gives an empty list.
    static std::vector<std::string> FilesIn(const std::string& folder)
    {
        std::vector<std::string> names;
        std::error_code error;
        for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
            names.push_back(it->path().filename().string());
        // Directory order is unspecified, so the names are sorted to be comparable. The order is
        // by bytes: capitals come before small letters (Y.WAV before p.aif) and "(" before "."
        // (kick(1).wav before kick.wav). Expected lists must be written in that order.
        std::sort(names.begin(), names.end());
        return names;
    }
    // The text of the selected row, or an empty string when the index is negative, which means
    // that no row is selected.
    std::string Selected() const
    {
        const SampleList* list = browser->GetSampleList();
        const std::int64_t i = list->GetSelectedIndex();
        return i < 0 ? std::string() : list->GetRows()[static_cast<std::size_t>(i)]->GetText();
    }
    // The placeholder makes a signal that never came differ from one that carried an empty name.
    std::string LastName() const { return names.empty() ? "(none)" : names.back(); }
    // Puts the view into one comparable text, "root/bank:sample". With kick selected it is
    // "Factory/Drums:kick"; with no row selected it ends at the colon, "Factory/Drums:". It tells
    // what is shown, which can differ from what the parameter holds.
    std::string Where() const { return browser->GetViewedBankRoot() + "/" + browser->GetViewedBank() + ":" + Selected(); }

    // The order of these members matters, as C++ initialises them from top to bottom: `manager`
    // needs `parameters` and, through Root(), `scratch`, and `builder` takes the address of
    // `root`.
    ZephTest::ScratchFolder scratch;
    GuiFiles files;
    ParameterTable parameters;
    SampleTestManager::PathManager manager{parameters, Root(), {kPath}};
    SmartComponent root{"Root"};
    TestBuilder builder{parameters, &root};
    SampleBrowser* browser = nullptr;
    std::string error;
    // Nothing clears these during a test, so a check either compares the whole vector or looks at
    // its last entry.
    std::vector<std::string> names, removedSamples, removedFolders;
};

// Follows one browser from its first view through both bank lists into a second bank. Each check
// of Where() depends on the view that the step before it left.
TEST_F(SampleBrowserModel, BanksAndSamplesAreListedFromTheFoldersWithTheirGeometry)
{
    ASSERT_NE(Build(), nullptr) << error;
    // An empty parameter: the default factory bank, its no-sample row selected.
    EXPECT_EQ(Where(), "Factory/Basics:No sample");
    EXPECT_EQ(browser->GetParamSampleName(), "No sample");
    EXPECT_EQ(RowTexts(browser->GetFactoryBankList()), (std::vector<std::string>{"Basics", "Drums", "Empty"}))
        << "Old is ignored";
    EXPECT_EQ(RowTexts(browser->GetSampleList()), (std::vector<std::string>{"No sample", "a", "b"}));
    // The argument is a flag: 0 shows the user banks and 1 the factory banks.
    Call<void(int)>("ViewFactoryBankList", 0);
    EXPECT_EQ(RowTexts(browser->GetUserBankList()), (std::vector<std::string>{"My Samples", "Loops"}))
        << "the default user bank first";
    // Compares two truth values, so it checks both directions: Loops must have a remove glyph, and
    // the default bank, My Samples, must have none.
    for (const auto& row : browser->GetUserBankList()->GetRows())
        EXPECT_EQ(row->GetRemoveGlyph() != nullptr, row->getName() == "Loops") << row->getName();
    EXPECT_EQ(Where(), "User/My Samples:");
    Call<void(int)>("ViewFactoryBankList", 1);
    for (const auto& row : browser->GetFactoryBankList()->GetRows()) {
        EXPECT_EQ(row->GetRemoveGlyph(), nullptr) << "factory banks are read-only";
        EXPECT_NE(row->GetLogoGlyph(), nullptr);
    }
    // Throughout these tests a factory bank is chosen with true as the second argument, and a user
    // bank with false.
    browser->OnBankSelected("Drums", true);
    // The wildcard's case is ignored; a.b.wav-style names show without their extension.
    EXPECT_EQ(RowTexts(browser->GetSampleList()), (std::vector<std::string>{"C", "kick", "pad", "snare"}));
    // Bank rows of a 200-pixel list: 34 high, pitch 40, 183 wide; sample rows 30 high, touching.
    const auto& banks = browser->GetFactoryBankList()->GetRows();
    // Stops the test before banks[2] could read past the end of a shorter list.
    ASSERT_EQ(banks.size(), 3u);
    // The third row starts at 2 x 40 = 80.
    EXPECT_EQ(banks[2]->getBounds(), juce::Rectangle<int>(0, 80, 183, 34));
    // One pitch more than there are rows: three banks give 4 x 40 = 160.
    EXPECT_EQ(browser->GetFactoryBankList()->getHeight(), 40 * 4);
    const auto& samples = browser->GetSampleList()->GetRows();
    // The fourth row starts at 3 x 30 = 90, directly under the third.
    EXPECT_EQ(samples[3]->getBounds(), juce::Rectangle<int>(0, 90, 290, 30));
    // Again room for one row more than is listed: four samples give 5 x 30 = 150.
    EXPECT_EQ(browser->GetSampleList()->getHeight(), 30 * 5);
}

// Covers both directions between list and parameter. The steps build on each other, as each starts
// from the bank that the previous one left in view.
TEST_F(SampleBrowserModel, ChoosingARowWritesItsPathAndAChangeElsewhereSelectsItsRow)
{
    ASSERT_NE(Build(), nullptr) << error;
    browser->OnBankSelected("Drums", true);
    ASSERT_EQ(browser->GetSampleList()->GetRows().size(), 4u);
    // Rows count from 0, and Drums has no no-sample row since it is not the default bank: C is 0
    // and kick is 1.
    browser->GetSampleList()->ClickRow(1);
    EXPECT_EQ(Text(kPath), Root() + "/Factory/Drums/kick.wav");
    EXPECT_EQ(LastName(), "kick");
    EXPECT_EQ(Where(), "Factory/Drums:kick");
    // Elsewhere: a user sample switches the view to the user list at its row.
    parameters.SetDataFromOutside(kPath, Root() + "/User/Loops/loop1.wav");
    EXPECT_EQ(Where(), "User/Loops:loop1");
    EXPECT_EQ(browser->GetCurrentBankList(), browser->GetUserBankList());
    EXPECT_EQ(browser->GetUserBankList()->GetSelectedName(), "Loops");
    // A file outside the sample root: the default factory bank, no row selected, its stem told.
    const std::string outside = scratch / "elsewhere.wav";
    WriteSample(outside);
    parameters.SetDataFromOutside(kPath, outside);
    EXPECT_EQ(Where(), "Factory/Basics:");
    EXPECT_EQ(LastName(), "elsewhere");
    // The no-sample row writes the empty text.
    browser->GetSampleList()->ClickRow(0);
    // Row 0 is the no-sample row only because the outside file just before this brought the
    // default bank into view.
    EXPECT_EQ(Text(kPath), "");
    EXPECT_EQ(LastName(), "No sample");
    // Path lengths: 256 bytes are taken, 257 refused, logged and shown.
    ZephTest::LogCapture log({"sample"});
    // The limit concerns the length alone. Neither text names an existing file, yet the shorter
    // one is written to the parameter as it stands.
    const std::string ok(256, 'p'), tooLong(257, 'p');
    browser->OnSampleSelected(ok, false);
    EXPECT_EQ(Text(kPath), ok);
    browser->OnSampleSelected(tooLong, false);
    EXPECT_EQ(Text(kPath), ok);
    // Exactly one line, although two paths were offered after the capture began: the path of 256
    // bytes must not be logged.
    EXPECT_EQ(log.Count("The selected sample path is too long to be loaded. (" + tooLong + ")."), 1u) << log.All();
    auto* popup = dynamic_cast<MessagePopup*>(builder.FindComponent("MessagePopup"));
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->GetMessage()->GetText(), "Failed to load sample: Sample path is too long.");
    // "LoadInSampleRoot": bank/sample in the current list; three parts do nothing.
    Call<void(const std::string&)>("LoadInSampleRoot", std::string("Drums/snare"));
    EXPECT_EQ(Text(kPath), "snare");
    Call<void(const std::string&)>("LoadInSampleRoot", std::string("Drums/snare/x"));
    EXPECT_EQ(Text(kPath), "snare");
    Call<void(const std::string&)>("LoadInSampleRoot", std::string("Basics/No sample"));
    EXPECT_EQ(Text(kPath), "");
}

// The banks of one list form a ring, here Basics, Drums, Empty, and the rows within a bank follow
// the order shown. Basics begins with the no-sample row, which counts as a step of its own and
// writes the empty text.
TEST_F(SampleBrowserModel, SteppingWrapsAcrossBanksAndSkipsEmptyOnes)
{
    ASSERT_NE(Build(), nullptr) << error;
    struct Case
    {
        const char* name;
        const char* from; // the parameter before, under the sample root ("" for none)
        int step;         // -1 previous, +1 next
        bool key;         // through the arrow keys rather than the slots
        const char* to;   // the parameter after
    };
    // For example, next from snare leaves Drums, finds nothing in Empty and lands on the first row
    // of Basics, so the parameter becomes "". Previous from there goes back over Empty to snare,
    // the last row of Drums.
    const Case cases[] = {
        {"next inside a bank", "Factory/Drums/kick.wav", +1, false, "Factory/Drums/pad.AIF"},
        {"previous inside a bank", "Factory/Drums/kick.wav", -1, false, "Factory/Drums/C.WAV"},
        {"next after the last sample goes to the next bank", "Factory/Basics/b.wav", +1, false, "Factory/Drums/C.WAV"},
        {"previous before the first goes to the previous bank's last", "Factory/Drums/C.WAV", -1, false,
         "Factory/Basics/b.wav"},
        {"next after the last bank skips the empty one and wraps to the first row", "Factory/Drums/snare.wav", +1,
         false, ""},
        {"previous from the first bank wraps to the last bank with samples", "", -1, false, "Factory/Drums/snare.wav"},
        {"the down key is next", "Factory/Basics/a.wav", +1, true, "Factory/Basics/b.wav"},
        {"the up key is previous", "Factory/Basics/b.wav", -1, true, "Factory/Basics/a.wav"},
        {"user banks step among themselves", "User/My Samples/mine.wav", +1, false, "User/Loops/loop1.wav"},
        {"and wrap", "User/Loops/loop1.wav", +1, false, "User/My Samples/mine.wav"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case sets its own starting file, which also moves the view to that file's bank, so
        // the cases do not depend on their order. An empty `from` clears the parameter instead of
        // naming the root folder.
        parameters.SetDataFromOutside(kPath, *c.from != 0 ? Root() + "/" + c.from : std::string());
        if (c.key)
            EXPECT_TRUE(browser->keyPressed(juce::KeyPress(c.step < 0 ? juce::KeyPress::upKey : juce::KeyPress::downKey)));
        else if (c.step < 0)
            Call<void()>("LoadPrevious");
        else
            Call<void()>("LoadNext");
        EXPECT_EQ(Text(kPath), *c.to != 0 ? Root() + "/" + c.to : std::string());
    }
    // A false result tells JUCE that the key was not used, so it can go on to the parent
    // component.
    EXPECT_FALSE(browser->keyPressed(juce::KeyPress('a'))) << "other keys are passed on";
    // With no row selected next takes the viewed bank's first row.
    parameters.SetDataFromOutside(kPath, Root() + "/Factory/Drums/kick.wav");
    // Only the selection goes; the parameter still holds kick. Stepping from the parameter would
    // give pad.AIF, so the C.WAV expected below proves that the step starts from the selected row.
    browser->GetSampleList()->ClearSelection();
    Call<void()>("LoadNext");
    EXPECT_EQ(Text(kPath), Root() + "/Factory/Drums/C.WAV");
}

// The first entry is the parameter that chooses the slot; the others are the sample parameters in
// slot order, so slot 2 edits PathB.
constexpr const char* kSlots = R"(<multiple_params param="Slot"/><multiple_params param="PathA"/>
    <multiple_params param="PathB"/><multiple_params param="PathC"/>)";

// With several slots the browser edits and follows one parameter at a time. A change of slot keeps
// the viewed bank, unlike a change of the parameter's path in the single form, which moves the
// view to the file's bank.
TEST_F(SampleBrowserModel, TheCurrentSlotChoosesTheEditedParameter)
{
    ASSERT_NE(Build("", kSlots), nullptr) << error;
    // Slots 1 and 3 get samples from different banks, and slot 2 stays empty until the click, so
    // the later checks can tell the three apart.
    parameters.SetDataFromOutside(kA, Root() + "/Factory/Drums/kick.wav");
    parameters.SetDataFromOutside(kC, Root() + "/Factory/Basics/a.wav");
    parameters.SetFromOutside(kSlot, 0.5f); // slot 2 (PathB)
    EXPECT_EQ(browser->GetCurrentSampleParamId(), kB);
    browser->OnBankSelected("Drums", true);
    // Row 3 of Drums is snare, after C, kick and pad.
    browser->GetSampleList()->ClickRow(3);
    EXPECT_EQ(Text(kB), Root() + "/Factory/Drums/snare.wav");
    EXPECT_EQ(Text(kA), Root() + "/Factory/Drums/kick.wav") << "only the current slot's parameter is written";
    // Slot 1: its sample is reported and selected, the viewed bank stays.
    parameters.SetFromOutside(kSlot, 0.0f);
    // The name is told on the slot change alone; PathA itself was not written again.
    EXPECT_EQ(LastName(), "kick");
    EXPECT_EQ(Where(), "Factory/Drums:kick");
    // Slot 3's sample lies in another bank: the view keeps Drums and clears the selection.
    parameters.SetFromOutside(kSlot, 1.0f);
    EXPECT_EQ(LastName(), "a");
    EXPECT_EQ(Where(), "Factory/Drums:");
    // A parameter changed elsewhere that is not the current slot's is not followed.
    parameters.SetDataFromOutside(kA, Root() + "/Factory/Basics/b.wav");
    // PathA now holds b while slot 3, PathC, is current. Had the change been followed, the last
    // name would be "b".
    EXPECT_EQ(LastName(), "a");
}

TEST_F(SampleBrowserModel, BuildRefusals)
{
    struct Case
    {
        const char* name;
        std::string params, children;
        bool withManager;
        const char* error;
    };
    // The first case offers two sample parameters for the three values of Slot. The second names
    // Slot itself as the sample parameter, which is a list of values and not data. The third is
    // well formed and lacks only the manager.
    const Case cases[] = {
        {"slot values and sample count differ", "",
         R"(<multiple_params param="Slot"/><multiple_params param="PathA"/><multiple_params param="PathB"/>)", true,
         "SampleBrowser : Invalid correspondance between current slot discrete values and nb of samples."},
        {"a sample parameter that holds no data", "param=\"Slot\"", "", true,
         "SampleBrowser : Sample path param must be a data."},
        {"no samples manager, no sample root", "param=\"Path\"", "", false,
         "SampleBrowser : sample root folder not defined."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A root and a builder of its own for each case, so nothing of a refused build is left for
        // the next case or for the Build() at the end.
        SmartComponent fresh("Root");
        TestBuilder b(parameters, &fresh);
        if (c.withManager)
            b.GetContext().mSamplesManager = &manager;
        const std::string path = files.Write("refused.xml", "<rootnode><components x=\"0\" y=\"0\" w=\"800\" h=\"600\">" +
                                                                BrowserXml(c.params, c.children) + kPopup +
                                                                "</components></rootnode>");
        EXPECT_FALSE(b.BuildUI(path, "", false));
        // Looks for the reason inside the error text, so whatever else the builder puts around it
        // does not matter.
        EXPECT_NE(b.GetLastError().find(c.error), std::string::npos) << b.GetLastError();
    }
    // A fixed 256-byte parameter is a data parameter too: it builds.
    EXPECT_NE(Build("param=\"Fixed\""), nullptr) << error;
}

// ---- Imports ------------------------------------------------------------------------------------

TEST_F(SampleBrowserModel, ImportsCopyUnderFreeNamesIntoTheRightBank)
{
    ASSERT_NE(Build(), nullptr) << error;
    const std::string source = scratch / "in/kick.wav";
    WriteSample(source);
    // Takes the names kick.wav and kick(1).wav, so the next free one is kick(2).wav.
    WriteSample(Root() + "/User/Loops/kick.wav");
    WriteSample(Root() + "/User/Loops/kick(1).wav");
    // Drums beside Drums: x.wav, Y.WAV and p.aif are samples, z.txt is not, sub/ is not entered.
    const std::string folder = scratch / "in/Drums";
    for (const char* f : {"x.wav", "Y.WAV", "p.aif", "sub/w.wav"})
        WriteSample(folder + "/" + f);
    SampleTestFiles::Overwrite(folder + "/z.txt", "text");
    // Makes the name Drums taken among the user banks, so the imported folder becomes Drums(1).
    // The factory bank of the same name lies in another folder.
    fs::create_directories(Root() + "/User/Drums");
    const std::string sourceB = scratch / "in/snare.wav";
    WriteSample(sourceB);

    struct Case
    {
        const char* name;
        const char* view;   // the parameter's file before the import, under the root
        bool soundDesign;
        const char* slot;
        std::string argument;
        std::string parameter; // after, under the root ("" unchanged from view)
        const char* bank;      // the folder that must hold the new files
        std::vector<std::string> files;
    };
    // The cases share the folders and run in order, each counting on the files of those before it.
    // The first makes kick(2).wav, so the fifth makes kick(3).wav; the fifth also brings
    // snare.wav, so the sixth makes snare(1).wav. The fourth makes Drums(1), so the last makes
    // Drums(2). A case that is added, moved or removed changes the expected names after it.
    const Case cases[] = {
        {"kick beside kick and kick(1) is kick(2), selected", "User/Loops/loop1.wav", false, "AddSample", source,
         "User/Loops/kick(2).wav", "User/Loops", {"kick(1).wav", "kick(2).wav", "kick.wav", "loop1.wav"}},
        {"a factory bank viewed sends it to the default user bank", "Factory/Drums/kick.wav", false, "AddSample",
         source, "User/My Samples/kick.wav", "User/My Samples", {"kick.wav", "mine.wav"}},
        {"in sound-design mode it goes into the viewed factory bank", "Factory/Basics/a.wav", true, "AddSample",
         source, "Factory/Basics/kick.wav", "Factory/Basics", {"a.wav", "b.wav", "kick.wav"}},
        {"Drums beside Drums is Drums(1) with the samples directly in it", "Factory/Basics/a.wav", false, "AddFolder",
         folder, "", "User/Drums(1)", {"Y.WAV", "p.aif", "x.wav"}},
        {"two paths and an empty part: both copied, neither selected", "User/Loops/loop1.wav", false, "AddSamples",
         source + ";;" + sourceB, "", "User/Loops",
         {"kick(1).wav", "kick(2).wav", "kick(3).wav", "kick.wav", "loop1.wav", "snare.wav"}},
        {"one path is selected", "User/Loops/loop1.wav", false, "AddSamples", sourceB, "User/Loops/snare(1).wav",
         "User/Loops",
         {"kick(1).wav", "kick(2).wav", "kick(3).wav", "kick.wav", "loop1.wav", "snare(1).wav", "snare.wav"}},
        {"a folder then a file: the file goes into the new bank and is selected", "User/Loops/loop1.wav", false,
         "AddMultipleSamples", folder + ";" + scratch / "nothing-here" + ";" + sourceB, "User/Drums(2)/snare.wav",
         "User/Drums(2)", {"Y.WAV", "p.aif", "snare.wav", "x.wav"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Also puts the bank of this file in view, and the import chooses its target from the
        // viewed bank.
        parameters.SetDataFromOutside(kPath, Root() + "/" + c.view);
        // Read after the parameter is set, so "unchanged" means still the case's own `view` file.
        const std::string before = Text(kPath);
        // Replaces the query of the previous case, so sound-design mode does not carry over.
        browser->SetSoundDesignQuery([&c] { return c.soundDesign; });
        Call<void(const std::string&)>(c.slot, c.argument);
        EXPECT_EQ(Text(kPath), c.parameter.empty() ? before : Root() + "/" + c.parameter);
        EXPECT_EQ(FilesIn(Root() + "/" + c.bank), c.files);
        // The view shows the bank the files went to.
        EXPECT_EQ(browser->GetViewedBankRoot() + "/" + browser->GetViewedBank(), c.bank);
    }
    EXPECT_TRUE(fs::exists(source)) << "copied, not moved";
    EXPECT_EQ(browser->GetUserBankList()->GetSelectedName(), "Drums(2)");
}

TEST_F(SampleBrowserModel, BadFilesAndFoldersAreRefusedAndLeaveNothingBehind)
{
    ASSERT_NE(Build(), nullptr) << error;
    parameters.SetDataFromOutside(kPath, Root() + "/User/Loops/loop1.wav");
    // Taken once, before any import, so a file left by one case would fail that case and all that
    // follow.
    const std::vector<std::string> before = FilesIn(Root() + "/User/Loops");
    for (const SampleTestFiles::Hostile& bad : SampleTestFiles::WriteHostile(scratch)) {
        SCOPED_TRACE(bad.name);
        // A new capture for each file, so the count of one refers to this import only.
        ZephTest::LogCapture log({"sample"});
        Call<void(const std::string&)>("AddSample", bad.path);
        EXPECT_EQ(log.Count("Cannot copy file " + bad.path), 1u) << log.All();
        EXPECT_EQ(FilesIn(Root() + "/User/Loops"), before) << "no file, no temporary left";
        EXPECT_EQ(Text(kPath), Root() + "/User/Loops/loop1.wav");
    }
    // A folder of bad files makes its bank but copies none of them.
    const std::string folder = scratch / "in/Broken";
    fs::create_directories(folder);
    // The content begins with "RRRR" and not with the "RIFF" tag that opens a WAV file, so the
    // name fits the wildcard but the file is no sample.
    SampleTestFiles::Overwrite(folder + "/cut.wav", std::string(44, 'R'));
    ZephTest::LogCapture log({"sample"});
    Call<void(const std::string&)>("AddFolder", folder);
    EXPECT_EQ(log.Count("Cannot copy " + folder + "/cut.wav"), 1u) << log.All();
    EXPECT_TRUE(FilesIn(Root() + "/User/Broken").empty());
    Call<void(const std::string&)>("AddFolder", scratch / "no-such-folder");
    // The / binds tighter than the +, so the path is put together first and the message text is
    // added to it.
    EXPECT_EQ(log.Count(scratch / "no-such-folder" + " is not a valid folder path."), 1u) << log.All();
    // The source folder is checked before a bank is made for it, unlike the folder of bad files
    // above, whose bank stays although it is empty.
    EXPECT_FALSE(fs::exists(Root() + "/User/no-such-folder"));
}

// ---- Deletions ----------------------------------------------------------------------------------

TEST_F(SampleBrowserModel, DeletionsStayInsideTheUserBanks)
{
    ASSERT_NE(Build(), nullptr) << error;
    // Sentinels outside every user bank, and a bank that is a link to a folder outside.
    const std::string outside = scratch / "outside";
    WriteSample(outside + "/keep.wav");
    WriteSample(Root() + "/keep-root.wav");
    fs::create_directory_symlink(outside, Root() + "/User/Linked");
    fs::create_symlink(outside + "/keep.wav", Root() + "/User/Loops/link.wav");
    // Makes Loops the viewed bank, which the sample cases below are measured against.
    parameters.SetDataFromOutside(kPath, Root() + "/User/Loops/loop1.wav");
    // Asked after each case. loop1.wav is part of it, so none of the refused requests may touch
    // even the viewed bank's own sample.
    const auto sentinelsKept = [&] {
        return fs::exists(outside + "/keep.wav") && fs::exists(Root() + "/keep-root.wav") &&
               fs::exists(Root() + "/Factory/Basics/a.wav") && fs::exists(Root() + "/User/My Samples/mine.wav") &&
               fs::exists(Root() + "/User/Loops/loop1.wav");
    };
    struct Case
    {
        const char* name;
        bool bank;
        std::string argument;
    };
    // User/.. and User/Loops/../.. both lead to the sample root, where keep-root.wav lies. The
    // sample of My Samples is a proper user sample and is refused only because Loops is in view.
    const Case cases[] = {
        {"an empty bank name", true, ""},
        {"the parent folder", true, ".."},
        {"two elements", true, "Loops/../.."},
        {"a linked bank", true, "Linked"},
        {"the default user bank", true, "My Samples"},
        {"a file outside the bank", false, Root() + "/keep-root.wav"},
        {"a climb out of the bank", false, Root() + "/User/Loops/../../keep-root.wav"},
        {"a link in the bank", false, Root() + "/User/Loops/link.wav"},
        {"a factory sample", false, Root() + "/Factory/Basics/a.wav"},
        {"a user sample of another bank than the viewed one", false, Root() + "/User/My Samples/mine.wav"},
        {"the bank folder itself", false, Root() + "/User/Loops"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZephTest::LogCapture log({"sample"});
        if (c.bank)
            browser->OnBankDeleteRequested(c.argument);
        else
            browser->OnSampleDeleteRequested(c.argument);
        // Gives anything the request may have posted a turn to run, so a late deletion or signal
        // would be seen by the checks below.
        Pump(20);
        EXPECT_TRUE(sentinelsKept());
        EXPECT_TRUE(fs::is_symlink(Root() + "/User/Linked"));
        EXPECT_TRUE(removedFolders.empty());
        EXPECT_TRUE(removedSamples.empty());
        // Each refusal is logged exactly once, so a request that was silently ignored fails here
        // too.
        EXPECT_EQ(log.Count("Refused to delete"), 1u) << log.All();
    }
    // A bank delete while the factory list is shown does nothing at all.
    Call<void(int)>("ViewFactoryBankList", 1);
    browser->OnBankDeleteRequested("Loops");
    EXPECT_TRUE(fs::exists(Root() + "/User/Loops"));
    // Back to the user list, since bank deletions work only while it is shown.
    Call<void(int)>("ViewFactoryBankList", 0);

    // A sample of the viewed bank: removed, told, and the sample list rebuilt on a later turn.
    browser->OnBankSelected("Loops", false);
    WriteSample(Root() + "/User/Loops/gone.wav");
    // The first flag asks for the bank list and the second for the sample list. The file was
    // written behind the browser's back, so the list has to be read again before it has a row.
    browser->Refresh(false, true);
    ASSERT_EQ(RowTexts(browser->GetSampleList()), (std::vector<std::string>{"gone", "link", "loop1"}));
    // A sample row's component name is its full path, which is what a delete request takes. It is
    // copied into a string of its own because the rebuild replaces the rows while the path is
    // still needed for the checks.
    const std::string gone = browser->GetSampleList()->GetRows()[0]->getName().toStdString();
    browser->OnSampleDeleteRequested(gone);
    EXPECT_FALSE(fs::exists(gone));
    EXPECT_EQ(removedSamples, std::vector<std::string>{gone});
    // The file is gone but its row remains. The request can come from the popup's callback, so the
    // rows are replaced only once the message loop turns; nothing may pump before this line.
    EXPECT_EQ(RowTexts(browser->GetSampleList()).size(), 3u) << "not rebuilt inside the popup's callback";
    PumpUntil([&] { return RowTexts(browser->GetSampleList()) == std::vector<std::string>{"link", "loop1"}; });
    EXPECT_EQ(RowTexts(browser->GetSampleList()), (std::vector<std::string>{"link", "loop1"}));

    // Another user bank: removed, and the bank list drops it once the posted message arrives.
    fs::create_directories(Root() + "/User/Extra");
    browser->Refresh(true, false);
    ASSERT_EQ(RowTexts(browser->GetUserBankList()), (std::vector<std::string>{"My Samples", "Extra", "Linked", "Loops"}));
    // Extra is not the viewed bank, so only the bank list has to change. Compare the deletion of
    // Loops below, which moves the view as well.
    browser->OnBankDeleteRequested("Extra");
    EXPECT_FALSE(fs::exists(Root() + "/User/Extra"));
    EXPECT_EQ(RowTexts(browser->GetUserBankList()).size(), 4u) << "not rebuilt inside the popup's callback";
    PumpUntil([&] {
        return RowTexts(browser->GetUserBankList()) == std::vector<std::string>{"My Samples", "Linked", "Loops"};
    });
    EXPECT_EQ(RowTexts(browser->GetUserBankList()), (std::vector<std::string>{"My Samples", "Linked", "Loops"}));
    EXPECT_EQ(removedFolders, std::vector<std::string>{Root() + "/User/Extra"});

    // The viewed bank: removed with its files, the view goes to the default factory bank and the
    // signal names the folder.
    browser->OnBankDeleteRequested("Loops");
    // Comes last because it takes loop1.wav with it, on which sentinelsKept and the viewed bank
    // depend until here.
    EXPECT_FALSE(fs::exists(Root() + "/User/Loops"));
    EXPECT_TRUE(fs::exists(outside + "/keep.wav")) << "the link inside was removed, not followed";
    EXPECT_EQ(removedFolders.back(), Root() + "/User/Loops");
    EXPECT_EQ(browser->GetViewedBankRoot() + "/" + browser->GetViewedBank(), "Factory/Basics");
    EXPECT_EQ(browser->GetCurrentBankList(), browser->GetFactoryBankList());
    EXPECT_EQ(browser->GetParamBank(), "Basics") << "the parameter's location follows";
    EXPECT_EQ(Text(kPath), Root() + "/User/Loops/loop1.wav") << "the parameter itself is left to its listeners";
    // The view itself has already changed, but the selected row in the factory list is only
    // certain after the loop has run, so the test waits for it.
    PumpUntil([&] { return browser->GetFactoryBankList()->GetSelectedName() == "Basics"; });
    EXPECT_EQ(browser->GetFactoryBankList()->GetSelectedName(), "Basics");
}

} // namespace sample_browser_test
