// The two keyboards drawn from folders of key pictures: the picture keyboard (one button per key,
// pictures named by note and position) and the eight-positions keyboard (a picture per key state
// and neighbour state, drawn scaled). Their folders come from the painter the bundle's build runs,
// written into a scratch folder for C3 .. C5; presses, glides and host notes go through the key
// buttons under the pointer, and the drawn keys are probed.

#include "jucekestovalib/src/widgets/instrument/EightPositionsKeyboard.h"
#include "jucekestovalib/src/widgets/instrument/KeyFolders.h"
#include "jucekestovalib/src/widgets/instrument/KeyPictures.h"
#include "jucekestovalib/src/widgets/instrument/Keyboard.h"

#include "support/LogCapture.h"
#include "support/TestSupport.h"
#include "support/gui/GuiTestSupport.h"
#include "tests/jucekestovalib/actions/ActionParamModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace picture_keyboards_test {

using namespace Kestova::JuceKestovaLib;
using namespace Kestova::JuceKestovaLib::DeclarativeUI;
using ZephGuiTest::MouseEventBuilder;

constexpr int kFirstNote = 48; // C3
constexpr int kKeyCount = 25;  // .. C5: 15 white keys of 28 pixels

// Key parameters by id (1000 + note): value, and every write in order.
struct KeyParameters
{
    std::map<std::uint32_t, float> values;
    std::vector<std::string> writes;
    int itemCount = 0; // above 0: every parameter is discrete
};

class KeyController : public IParameterController
{
public:
    KeyController(KeyParameters& parameters, std::uint32_t id) : mParameters(parameters), mId(id) {}
    std::uint32_t GetParamId() const override { return mId; }
    float GetValue() const override { return mParameters.values[mId]; }
    float GetDefaultValue() const override { return 0.0f; }
    void SetValue(float value, bool notify) override
    {
        mParameters.values[mId] = value;
        char text[48];
        std::snprintf(text, sizeof text, "%u=%.4f", mId, static_cast<double>(value));
        mParameters.writes.emplace_back(text);
        // As the controller does: every view of the parameter follows.
        if (notify)
            for (IViewControlled* view : mViews[mId])
                view->UpdateViewFromModel(static_cast<std::int32_t>(mId));
    }
    bool SelectForMidiAssignment(bool, bool) override { return false; }
    std::int32_t GetNbValues() const override { return mParameters.itemCount; }
    const std::string& GetName() const override { return mName; }

    static inline std::map<std::uint32_t, std::vector<IViewControlled*>> mViews;

private:
    KeyParameters& mParameters;
    std::uint32_t mId;
    std::string mName = "KeyboardNote";
};

class KeyGenerator : public IParameterControllerGenerator
{
public:
    explicit KeyGenerator(KeyParameters& parameters) : mParameters(parameters) {}
    std::unique_ptr<IParameterController> CreateParameterController(std::uint32_t id, SmartComponent*,
                                                                    IViewControlled* binding) override
    {
        if (binding != nullptr)
            KeyController::mViews[id].push_back(binding);
        return std::make_unique<KeyController>(mParameters, id);
    }
    void ChangeControllerParam(IParameterController&, std::uint32_t) override {}

private:
    KeyParameters& mParameters;
};

// A host note: the parameter changes elsewhere and every view of it follows.
void HostNote(KeyParameters& parameters, int note, float value)
{
    const auto id = static_cast<std::uint32_t>(1000 + note);
    parameters.values[id] = value;
    for (IViewControlled* view : KeyController::mViews[id])
        view->UpdateViewFromModel(static_cast<std::int32_t>(id));
}

std::string Key(int note, int velocity)
{
    char text[48];
    std::snprintf(text, sizeof text, "%u=%.4f", 1000u + static_cast<unsigned>(note),
                  static_cast<double>(static_cast<float>(velocity) * 0.007874016f));
    return text;
}

// One pointer gesture as the toolkit delivers it: the press goes to the key component under the
// pointer, and the drags and the release to that same component, in its coordinates.
class Pointer
{
public:
    explicit Pointer(juce::Component& keyboard) : mKeyboard(keyboard) {}
    bool Down(int x, int y)
    {
        juce::Component* target = mKeyboard.getComponentAt(juce::Point<int>(x, y));
        if (target == nullptr || target == &mKeyboard)
            return false;
        mTarget = target;
        mEvents.emplace(*target);
        const juce::Point<float> at = Local(x, y);
        mEvents->Down(at.x, at.y);
        return true;
    }
    void Drag(int x, int y)
    {
        const juce::Point<float> at = Local(x, y);
        mEvents->Drag(at.x, at.y);
    }
    void Up(int x, int y)
    {
        const juce::Point<float> at = Local(x, y);
        mEvents->Up(at.x, at.y);
        mEvents.reset();
    }
    juce::Component* Target() const { return mTarget; }

private:
    juce::Point<float> Local(int x, int y) const
    {
        return mTarget->getLocalPoint(&mKeyboard, juce::Point<float>(static_cast<float>(x), static_cast<float>(y)));
    }
    juce::Component& mKeyboard;
    juce::Component* mTarget = nullptr;
    std::optional<MouseEventBuilder> mEvents;
};

class PictureKeyboards : public ::testing::Test
{
protected:
    // The folders are drawn once for the suite (a few hundred pictures).
    static void SetUpTestSuite()
    {
        sScratch = std::make_unique<ZephTest::ScratchFolder>();
        juce::String error;
        sReady = KeyFolders::WriteClassic(Classic(), 1.0f, kFirstNote, kKeyCount, error)
                 && KeyFolders::WritePhoto(Photo(), 1.0f, kFirstNote, kKeyCount, error);
        sError = error.toStdString();
    }
    static void TearDownTestSuite() { sScratch.reset(); }
    void SetUp() override
    {
        KeyController::mViews.clear();
        ASSERT_TRUE(sReady) << sError;
    }
    void TearDown() override { KeyController::mViews.clear(); }
    static juce::File Classic() { return juce::File(juce::String((sScratch->Path() / "classic").string())); }
    static juce::File Photo() { return juce::File(juce::String((sScratch->Path() / "photo").string())); }

    std::unique_ptr<Keyboard> MakeKeyboard(const juce::File& folder, KeyboardSettings settings = {})
    {
        if (settings.keyCount == 0) {
            settings.firstNote = kFirstNote;
            settings.keyCount = kKeyCount;
        }
        auto keyboard = std::make_unique<Keyboard>("Keys", folder.getFullPathName().toStdString(),
                                                   1000u + static_cast<std::uint32_t>(settings.firstNote), settings,
                                                   &mGenerator);
        keyboard->setBounds(0, 0, 420, 120);
        keyboard->setVisible(true);
        keyboard->InitAsynchronouslyAtTheEnd();
        return keyboard;
    }
    std::unique_ptr<EightPositionsKeyboard> MakePhoto(int width = 420, int height = 120)
    {
        auto keyboard = std::make_unique<EightPositionsKeyboard>("Photo", Photo().getFullPathName().toStdString(),
                                                                 1000u + kFirstNote, kFirstNote, kKeyCount, &mGenerator,
                                                                 1.0f, false);
        keyboard->setBounds(0, 0, width, height);
        keyboard->setVisible(true);
        keyboard->InitAfterAllGUILoaded();
        return keyboard;
    }

    static inline std::unique_ptr<ZephTest::ScratchFolder> sScratch;
    static inline bool sReady = false;
    static inline std::string sError;
    KeyParameters mParameters;
    KeyGenerator mGenerator{mParameters};
};

// Key geometry (1x): C4 is white key 7 at x 196, C#4 16 x 74 at 214 (60 % of its width left of
// D4's edge at 224), D4 at 224, E4 at 252.
TEST_F(PictureKeyboards, FoldersNameEveryKeyByNoteAndPosition)
{
    EXPECT_EQ(KeyFolders::KeyX(48, 60), 196);
    EXPECT_EQ(KeyFolders::KeyX(48, 61), 214);
    EXPECT_EQ(KeyFolders::KeyX(48, 63), 246);
    EXPECT_TRUE(Classic().getChildFile("info.txt").existsAsFile());
    EXPECT_TRUE(Classic().getChildFile("key_up_60_bounds_196_224.png").existsAsFile());
    EXPECT_TRUE(Classic().getChildFile("key_down_61_bounds_214_230.png").existsAsFile());
    EXPECT_TRUE(Photo().getChildFile("key_60/pos_8_x_196.png").existsAsFile());
    EXPECT_TRUE(Photo().getChildFile("key_60/lower_pos_5_x_196.png").existsAsFile());
    EXPECT_TRUE(Photo().getChildFile("key_61/pos_2_x_214.png").existsAsFile());
    EXPECT_FALSE(Photo().getChildFile("key_61/pos_3_x_214.png").existsAsFile()) << "black keys: two positions";
    EXPECT_EQ(Classic().findChildFiles(juce::File::findFiles, false, "*.png").size(), 2 * kKeyCount);
    // The 2x set doubles every size and position.
    juce::String error;
    const juce::File twice = Classic().getSiblingFile("classic2");
    ASSERT_TRUE(KeyFolders::WriteClassic(twice, 2.0f, kFirstNote, kKeyCount, error)) << error;
    EXPECT_TRUE(twice.getChildFile("key_up_60_bounds_392_448.png").existsAsFile());
}

// A press's velocity: 1 at a key's top edge, 127 at its bottom; a black key reaches 127 at half
// its height. The white key under a black one is shaped around it (its picture is clear there).
TEST_F(PictureKeyboards, KeyboardVelocitiesAndShapedKeys)
{
    auto keyboard = MakeKeyboard(Classic());
    ASSERT_EQ(keyboard->GetKeys().size(), static_cast<std::size_t>(kKeyCount));
    ASSERT_NE(keyboard->GetKey(60), nullptr);
    EXPECT_EQ(keyboard->GetKey(60)->getBounds(), juce::Rectangle<int>(196, 0, 28, 120));
    EXPECT_EQ(keyboard->GetKey(61)->getBounds(), juce::Rectangle<int>(214, 0, 16, 120)) << "as tall as the keyboard";
    struct Case
    {
        const char* where;
        int x;
        int y;
        int note;
        int velocity;
    };
    const Case cases[] = {
        {"C4 top edge", 200, 0, 60, 1},      {"C4 bottom", 200, 119, 60, 125},   {"C4 half way", 200, 60, 60, 63},
        {"C#4 top", 220, 0, 61, 1},          {"C#4 a quarter", 220, 30, 61, 63}, {"C#4 half way", 220, 60, 61, 127},
        {"C#4 low", 220, 72, 61, 127},       {"D4 under C#4", 226, 100, 62, 105}, {"C4 beside C#4", 210, 40, 60, 42},
    };
    for (const Case& c : cases) {
        mParameters.writes.clear();
        Pointer pointer(*keyboard);
        ASSERT_TRUE(pointer.Down(c.x, c.y)) << c.where;
        pointer.Up(c.x, c.y);
        EXPECT_EQ(mParameters.writes, (std::vector<std::string>{Key(c.note, c.velocity), Key(c.note, 0)})) << c.where;
    }
    EXPECT_EQ(keyboard->GetVelocityFromPosition(true, false, 60, 120), 127);
    EXPECT_EQ(keyboard->GetVelocityFromPosition(false, false, 60, 120), 63);
    EXPECT_EQ(keyboard->GetVelocityFromPosition(true, true, 0, 120), 1);
}

// Gliding C4 -> D4 -> E4 releases each note before the next sounds (velocity from the height, no
// black-key rule); the release stops the last one even with the pointer far outside. Off the keys
// the held note keeps sounding.
TEST_F(PictureKeyboards, KeyboardGlidesAndReleasesOutside)
{
    auto keyboard = MakeKeyboard(Classic());
    Pointer pointer(*keyboard);
    ASSERT_TRUE(pointer.Down(200, 110));
    pointer.Drag(204, 110);
    pointer.Drag(232, 110);
    pointer.Drag(260, 110);
    pointer.Drag(260, 300); // off the keyboard: E4 goes on
    pointer.Up(900, 300);
    EXPECT_EQ(mParameters.writes, (std::vector<std::string>{Key(60, 116), Key(60, 0), Key(62, 116), Key(62, 0),
                                                            Key(64, 116), Key(64, 0)}));
    EXPECT_TRUE(keyboard->GetHeldNotes().empty());
}

// A host note lights its key (the pressed picture, teal) and 0 puts it out; notes without a key are
// logged and ignored.
TEST_F(PictureKeyboards, KeyboardLightsHostNotes)
{
    auto keyboard = MakeKeyboard(Classic());
    HostNote(mParameters, 60, 0.5f);
    HostNote(mParameters, 63, 1.0f);
    EXPECT_TRUE(keyboard->GetKey(60)->GetToggleState());
    const juce::Image image = ZephGuiTest::Snapshot(*keyboard);
    const auto teal = [&](int x, int y) {
        const juce::Colour c = image.getPixelAt(x, y);
        return c.getGreen() > c.getRed() + 30;
    };
    EXPECT_TRUE(teal(205, 100)) << "C4 lit";
    EXPECT_FALSE(teal(235, 100)) << "D4 at rest";
    EXPECT_TRUE(teal(254, 30)) << "D#4 lit";
    EXPECT_FALSE(teal(222, 30)) << "C#4 at rest";
    if (::testing::Test::HasFailure())
        ZephGuiTest::WritePng(image, ZephGuiTest::ArtifactFolder() / "picture-keyboard-lit.png");
    HostNote(mParameters, 60, 0.0f);
    EXPECT_FALSE(keyboard->GetKey(60)->GetToggleState());

    ZephTest::LogCapture log{"midi"};
    mParameters.writes.clear();
    keyboard->NoteOnMouse(30, 100, 30);
    keyboard->NoteOffMouse(31);
    EXPECT_TRUE(mParameters.writes.empty());
    const std::vector<std::string> lines = log.Messages();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("Midi Note sent not enabled on Keyboard"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("inKeyNum = 30"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("inParentKey = 31"), std::string::npos) << lines[1];
}

// Adjust spacing: white keys C D E 28 wide at x 0, 30 and 64 (gaps 2 and 6; the black keys take no
// part): every gap becomes the smallest (2), or the minimal spacing when that is larger; only
// widths change.
TEST_F(PictureKeyboards, KeyboardAdjustsSpacing)
{
    const juce::File folder = Classic().getSiblingFile("spaced");
    folder.createDirectory();
    folder.getChildFile("info.txt").replaceWithText("spaced keys\n");
    juce::String error;
    const int xs[] = {0, 20, 30, 50, 64};
    for (int i = 0; i < 5; ++i) {
        const int note = 60 + i;
        juce::Image key(juce::Image::ARGB, IKeyboard::IsWhiteNote(note) ? 28 : 16, 120, true);
        key.clear(key.getBounds(), juce::Colours::ivory);
        for (const char* state : {"up", "down"})
            ASSERT_TRUE(KeyPictures::WriteImage(key, folder.getChildFile(juce::String("key_") + state + "_" + juce::String(note)
                                                                         + "_bounds_" + juce::String(xs[i]) + "_0.png"),
                                                error))
                << error;
    }
    struct Case
    {
        bool adjust;
        int minimal;
        int widths[3];
    };
    const int whites[] = {60, 62, 64};
    const int whiteX[] = {0, 30, 64};
    for (const Case& c : {Case{false, 0, {28, 28, 28}}, Case{true, 0, {28, 32, 28}}, Case{true, 3, {27, 31, 28}}}) {
        KeyboardSettings settings;
        settings.firstNote = 60;
        settings.keyCount = 5;
        settings.adjustSpacing = c.adjust;
        settings.minimalSpacing = c.minimal;
        auto keyboard = MakeKeyboard(folder, settings);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(keyboard->GetKey(whites[i])->getX(), whiteX[i]);
            EXPECT_EQ(keyboard->GetKey(whites[i])->getWidth(), c.widths[i])
                << "key " << whites[i] << " minimal " << c.minimal << (c.adjust ? " adjusted" : "");
        }
        EXPECT_EQ(keyboard->GetKey(61)->getWidth(), 16);
    }
}

// The positions of a key follow its own state and its left neighbours': C4 down shows D4 at
// position 4 (5 when D4 is down too); C#4 down shows D4 at 2 (3).
TEST_F(PictureKeyboards, EightPositionsIndexes)
{
    auto keyboard = MakePhoto();
    ASSERT_EQ(keyboard->GetKeys().size(), static_cast<std::size_t>(kKeyCount));
    EXPECT_EQ(keyboard->GetTotalWidth(), 420);
    const auto position = [&](int note) { return keyboard->GetKeys().at(note).upper->GetPositionIndex(); };
    const auto lowerPosition = [&](int note) { return keyboard->GetKeys().at(note).lower->GetPositionIndex(); };
    struct Case
    {
        const char* name;
        std::vector<int> down;
        int d4;
    };
    const Case cases[] = {
        {"all up", {}, 0},           {"D4 down", {62}, 1},          {"C4 down", {60}, 4},
        {"C4 and D4 down", {60, 62}, 5}, {"C#4 down", {61}, 2},     {"C#4 and D4 down", {61, 62}, 3},
        {"C4, C#4, D4 down", {60, 61, 62}, 7}, {"E4 down only", {64}, 0},
    };
    for (const Case& c : cases) {
        for (int note = kFirstNote; note < kFirstNote + kKeyCount; ++note)
            HostNote(mParameters, note, 0.0f);
        for (const int note : c.down)
            HostNote(mParameters, note, 0.8f);
        EXPECT_EQ(position(62), c.d4) << c.name;
        EXPECT_EQ(lowerPosition(62), c.d4) << c.name;
        EXPECT_EQ(position(61), std::count(c.down.begin(), c.down.end(), 61) > 0 ? 1 : 0) << c.name << ": C#4";
    }
}

// Presses: velocity 1 at the top edge, rising down the key; the parts under the pointer (the narrow
// upper part or the wide lower one) play the key. A glide plays three notes in order and the
// release ends the last; a host note shows the pressed picture.
TEST_F(PictureKeyboards, EightPositionsPlaysAndLights)
{
    auto keyboard = MakePhoto();
    struct Case
    {
        const char* where;
        int x;
        int y;
        int note;
        int velocity;
    };
    const Case cases[] = {
        {"C4 top edge", 200, 0, 60, 1}, {"C4 low", 205, 119, 60, 125}, {"C#4 top", 220, 0, 61, 1},
        {"C#4 half way", 220, 37, 61, 63}, {"D4 under C#4", 226, 100, 62, 105},
    };
    for (const Case& c : cases) {
        mParameters.writes.clear();
        Pointer pointer(*keyboard);
        ASSERT_TRUE(pointer.Down(c.x, c.y)) << c.where;
        pointer.Up(c.x, c.y);
        EXPECT_EQ(mParameters.writes, (std::vector<std::string>{Key(c.note, c.velocity), Key(c.note, 0)})) << c.where;
    }
    mParameters.writes.clear();
    Pointer glide(*keyboard);
    ASSERT_TRUE(glide.Down(205, 110));
    glide.Drag(232, 110);
    glide.Drag(260, 110);
    glide.Up(900, 400);
    EXPECT_EQ(mParameters.writes, (std::vector<std::string>{Key(60, 116), Key(60, 0), Key(62, 116), Key(62, 0),
                                                            Key(64, 116), Key(64, 0)}));
    EXPECT_TRUE(keyboard->GetPressed().empty());

    HostNote(mParameters, 60, 0.5f);
    HostNote(mParameters, 63, 0.5f);
    const juce::Image image = ZephGuiTest::Snapshot(*keyboard);
    const auto teal = [&](int x, int y) {
        const juce::Colour c = image.getPixelAt(x, y);
        return c.getGreen() > c.getRed() + 30;
    };
    EXPECT_TRUE(teal(205, 100)) << "C4 lit";
    EXPECT_FALSE(teal(235, 100)) << "D4 at rest";
    EXPECT_TRUE(teal(254, 30)) << "D#4 lit";
    EXPECT_FALSE(teal(222, 30)) << "C#4 at rest";
    if (::testing::Test::HasFailure())
        ZephGuiTest::WritePng(image, ZephGuiTest::ArtifactFolder() / "eight-positions-lit.png");

    // Drawn at twice the width, the strip scales: the same note under the scaled point.
    auto wide = MakePhoto(840, 240);
    EXPECT_FLOAT_EQ(wide->GetStripScale(), 2.0f);
    mParameters.writes.clear();
    Pointer scaled(*wide);
    ASSERT_TRUE(scaled.Down(410, 220));
    scaled.Drag(464, 220);
    scaled.Up(464, 220);
    EXPECT_EQ(mParameters.writes, (std::vector<std::string>{Key(60, 116), Key(60, 0), Key(62, 116), Key(62, 0)}));
}

// The glide's switching rule: onward in the direction moved, or down off a black key / up onto one.
TEST(EightPositionsGlide, SwitchesWithHysteresis)
{
    struct Case
    {
        const char* name;
        int under;
        int sounding;
        juce::Point<int> strip;
        int y;
        juce::Point<int> last;
        bool switches;
    };
    const Case cases[] = {
        {"D4 reached moving right", 62, 60, {230, 100}, 100, {205, 100}, true},
        {"C4 still found moving right", 60, 62, {226, 100}, 100, {224, 100}, false},
        {"C4 reached moving left", 60, 62, {220, 100}, 100, {230, 100}, true},
        {"D4 found moving left", 62, 60, {223, 100}, 100, {225, 100}, false},
        {"down off C#4 onto C4", 60, 61, {220, 100}, 100, {220, 30}, true},
        {"up onto C#4 from C4", 61, 60, {220, 60}, 60, {220, 100}, true},
        {"C#4 found moving down", 61, 60, {220, 70}, 70, {220, 60}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EightPositionsKeyboard::GlideSwitches(c.under, c.sounding, c.strip, c.y, c.last), c.switches) << c.name;
}

// Bad folders and elements: each refusal with its text while the editor is built.
TEST_F(PictureKeyboards, RefusesBadFoldersAndElements)
{
    const std::string classic = Classic().getFullPathName().toStdString();
    const std::string photo = Photo().getFullPathName().toStdString();
    const auto keyboardError = [&](const std::string& folder, int first, int count) {
        try {
            KeyboardSettings settings;
            settings.firstNote = first;
            settings.keyCount = count;
            Keyboard keyboard("Keys", folder, 1000u + static_cast<std::uint32_t>(first), settings, &mGenerator);
            keyboard.InitAsynchronouslyAtTheEnd();
        } catch (const std::exception& e) {
            return std::string(e.what());
        }
        return std::string("none");
    };
    const auto photoError = [&](const std::string& folder, int first, int count) {
        try {
            EightPositionsKeyboard keyboard("Photo", folder, 1000u + static_cast<std::uint32_t>(first), first, count,
                                            &mGenerator, 1.0f, false);
            keyboard.setBounds(0, 0, 420, 120);
            keyboard.InitAfterAllGUILoaded();
        } catch (const std::exception& e) {
            return std::string(e.what());
        }
        return std::string("none");
    };
    const juce::File bad = Classic().getSiblingFile("bad");
    const auto folderWith = [&](const juce::String& file) {
        bad.deleteRecursively();
        Classic().copyDirectoryTo(bad);
        bad.getChildFile(file).replaceWithText("x");
        return bad.getFullPathName().toStdString();
    };
    const juce::File badPhoto = Photo().getSiblingFile("badphoto");
    const auto photoWith = [&](const juce::String& file) {
        badPhoto.deleteRecursively();
        Photo().copyDirectoryTo(badPhoto);
        badPhoto.getChildFile(file).create();
        return badPhoto.getFullPathName().toStdString();
    };
    struct Case
    {
        const char* name;
        std::string error;
        const char* text;
    };
    std::vector<Case> cases = {
        {"keyboard: 24 keys of 25 pictures load", keyboardError(classic, 48, 24), "none"},
        {"keyboard: more keys than pictures", keyboardError(classic, 48, 26),
         "Nb keys in xml (26) is different of nb resources files (25)"},
        {"keyboard: no info.txt", keyboardError(*sScratch / "nowhere", 48, 25),
         "Nb keys in xml (25) is different of nb resources files (0)"},
        {"keyboard: a picture of no known state", keyboardError(folderWith("key_left_60_bounds_0_28.png"), 48, 25),
         "Keyboard bitmap name not well formed : key_up_MIDI_bounds_POSXSTART_POSXEND"},
        {"keyboard: a picture whose name does not start with key",
         keyboardError(folderWith("pic_up_60_bounds_0_28.png"), 48, 25), "not well formed"},
        {"keyboard: a note that is no number", keyboardError(folderWith("key_up_C4_bounds_0_28.png"), 48, 25), "stoi"},
        {"photo: 25 keys load", photoError(photo, 48, 25), "none"},
        {"photo: 24 keys load, key_72 ignored", photoError(photo, 48, 24), "none"},
        {"photo: 26 keys", photoError(photo, 48, 26), "Nb keys in xml (26) is different of nb resources files (25)"},
        {"photo: first note 47", photoError(photo, 47, 25), "Nb keys in xml (25) is different of nb resources files (24)"},
        {"photo: a picture of no known form", photoError(photoWith("key_60/side_3_x_120.png"), 48, 25),
         "EightPositionsKeyboard bitmap name not well formed"},
        {"photo: a position past 8", photoError(photoWith("key_60/pos_9_x_120.png"), 48, 25), "not well formed"},
    };
    mParameters.itemCount = 4;
    cases.push_back({"keyboard: a discrete key parameter", keyboardError(classic, 48, 25),
                     "Do not use a discrete parameter for Keyboard keys"});
    cases.push_back({"photo: a discrete key parameter", photoError(photo, 48, 25),
                     "Do not use a discrete parameter for EightPositionsKeyboard keys"});
    mParameters.itemCount = 0;
    for (const Case& c : cases) {
        if (std::string(c.text) == "none")
            EXPECT_EQ(c.error, "none") << c.name;
        else
            EXPECT_NE(c.error.find(c.text), std::string::npos) << c.name << ": " << c.error;
    }

    // A folder that is not a key folder ends the scan, logged; none read: the count is wrong.
    const juce::File stray = Photo().getSiblingFile("stray");
    stray.getChildFile("keys_60").createDirectory();
    stray.getChildFile("info.txt").replaceWithText("x");
    ZephTest::LogCapture log{"gui"};
    EXPECT_NE(photoError(stray.getFullPathName().toStdString(), 48, 25).find("nb resources files (0)"), std::string::npos);
    bool logged = false;
    for (const std::string& line : log.Messages())
        logged = logged || line.find("Folder found in EightPositionsKeyboard path is not a key : keys_60") != std::string::npos;
    EXPECT_TRUE(logged);

    // A file pos_3_x_120.png gives its key's upper picture of position 2 at x 120.
    const juce::File one = Photo().getSiblingFile("one");
    one.getChildFile("key_60").createDirectory();
    one.getChildFile("info.txt").replaceWithText("x");
    Photo().getChildFile("key_60/pos_1_x_196.png").copyFileTo(one.getChildFile("key_60/pos_1_x_0.png"));
    Photo().getChildFile("key_60/pos_3_x_196.png").copyFileTo(one.getChildFile("key_60/pos_3_x_120.png"));
    Photo().getChildFile("key_60/lower_pos_3_x_196.png").copyFileTo(one.getChildFile("key_60/lower_pos_3_x_120.png"));
    EightPositionsKeyboard single("One", one.getFullPathName().toStdString(), 1060u, 60, 1, &mGenerator, 1.0f, false);
    const EightPositionsKeyInfo& info = single.GetKeys().at(60);
    EXPECT_EQ(info.xOffsets[2], 120);
    EXPECT_NE(info.upperPaths[2].find("pos_3_x_120.png"), std::string::npos);
    EXPECT_NE(info.lowerPaths[2].find("lower_pos_3_x_120.png"), std::string::npos);

    // Elements: the required attributes in their order.
    ActionTest::Model model;
    model.Add(1, {"K"});
    BuilderContext context;
    model.Bind(context);
    const struct Element
    {
        const char* xml;
        const char* text;
    } elements[] = {
        {R"(<keyboard param="K" midi-first="48" nb-keys="25"/>)", "Attribute (img-path) required not defined"},
        {R"(<keyboard param="K" img-path="x" nb-keys="25"/>)", "Attribute (midi-first) required not defined"},
        {R"(<keyboard param="K" img-path="x" midi-first="48"/>)", "Attribute (nb-keys) required not defined"},
        {R"(<eight-positions-keyboard param="K" midi-first="48" nb-keys="25"/>)",
         "Attribute (img-path) required not defined"},
        {R"(<eight-positions-keyboard param="K" img-path="x" midi-first="48"/>)",
         "Attribute (nb-keys) required not defined"},
    };
    for (const Element& e : elements) {
        ActionTest::Xml doc(e.xml);
        std::string error = "none";
        try {
            if (std::string(doc.Root()->name()) == "keyboard")
                Keyboard::Create(doc.Root(), "Widget", context);
            else
                EightPositionsKeyboard::Create(doc.Root(), "Widget", context);
        } catch (const std::exception& ex) {
            error = ex.what();
        }
        EXPECT_NE(error.find(e.text), std::string::npos) << e.xml << ": " << error;
    }
}

} // namespace picture_keyboards_test
