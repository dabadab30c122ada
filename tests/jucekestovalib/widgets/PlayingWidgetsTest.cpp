// The widgets a musician plays from the editor: the image-drawn keyboard (layout, hit tests,
// velocities, glides, keys lit from their parameters, drawn pictures), the pitch-bend ribbon and
// the joystick (frames, drags and their gestures, refusals). Pictures come from the same painter
// the bundle's build runs, written into a scratch folder.

#include "jucekestovalib/src/Midi/MidiConfigManager.h"
#include "jucekestovalib/src/widgets/Slider.h"
#include "jucekestovalib/src/widgets/instrument/Joystick.h"
#include "jucekestovalib/src/widgets/instrument/KeyRangeShading.h"
#include "jucekestovalib/src/widgets/instrument/KeyPictures.h"
#include "jucekestovalib/src/widgets/instrument/Ribbon.h"
#include "jucekestovalib/src/widgets/instrument/SoftKeyboard.h"

#include "support/TestSupport.h"
#include "tests/jucekestovalib/actions/ActionParamModel.h"
#include "support/LogCapture.h"
#include "support/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Kestova::JuceKestovaLib;
using namespace Kestova::JuceKestovaLib::DeclarativeUI;
using ZephGuiTest::MouseEventBuilder;

// PlayingParameters by id: value, the writes and gestures in order.
struct PlayingParameters
{
    struct Entry
    {
        float value = 0.0f;
        bool resetable = true;
        std::vector<std::string> events;
    };
    std::map<std::uint32_t, Entry> entries;
    std::vector<std::string> writes; // "<id>=<value>" over all ids, in order
};

class PlayingController : public IParameterController
{
public:
    PlayingController(PlayingParameters& parameters, std::uint32_t id, IViewControlled* binding)
        : mParameters(parameters), mId(id), mBinding(binding)
    {
    }
    std::uint32_t GetParamId() const override { return mId; }
    float GetValue() const override { return mParameters.entries[mId].value; }
    float GetDefaultValue() const override { return 0.0f; }
    void SetValue(float value, bool notify) override
    {
        mParameters.entries[mId].value = value;
        char text[48];
        std::snprintf(text, sizeof text, "%u=%.4f", mId, static_cast<double>(value));
        mParameters.writes.emplace_back(text);
        mParameters.entries[mId].events.emplace_back(text);
        if (notify && mBinding != nullptr)
            mBinding->UpdateViewFromModel(static_cast<std::int32_t>(mId));
    }
    bool SelectForMidiAssignment(bool, bool) override { return false; }
    bool IsMidiAssignable() const override { return true; }
    bool BeginGesture() override
    {
        mParameters.entries[mId].events.emplace_back("begin");
        return true;
    }
    bool EndGesture() override
    {
        mParameters.entries[mId].events.emplace_back("end");
        return true;
    }
    bool IsResetable() const override { return mParameters.entries[mId].resetable; }
    const std::string& GetName() const override { return mName; }

private:
    PlayingParameters& mParameters;
    std::uint32_t mId;
    IViewControlled* mBinding;
    std::string mName = "Key";
};

class PlayingGenerator : public IParameterControllerGenerator
{
public:
    explicit PlayingGenerator(PlayingParameters& parameters) : mParameters(parameters) {}
    std::unique_ptr<IParameterController> CreateParameterController(std::uint32_t id, SmartComponent*,
                                                                    IViewControlled* binding) override
    {
        return std::make_unique<PlayingController>(mParameters, id, binding);
    }
    void ChangeControllerParam(IParameterController&, std::uint32_t) override {}

private:
    PlayingParameters& mParameters;
};

class PlayingWidgets : public ::testing::Test
{
protected:
    void SetUp() override
    {
        juce::String error;
        ASSERT_TRUE(KeyPictures::WriteAll(Folder(), 1.0f, error)) << error;
    }
    juce::File Folder() const { return juce::File(juce::String((mScratch.Path() / "keys").string())); }
    std::string Picture(const char* name) const { return Folder().getChildFile(name).getFullPathName().toStdString(); }

    // 61 keys from C2 (note 36) over 36 white keys of 20 pixels, one key parameter per note
    // (ids 1000 + note).
    std::unique_ptr<SoftKeyboard> MakeKeyboard(int firstActive = 36, int startOffset = 0, int handled = 61)
    {
        SoftKeyboardSettings settings;
        settings.whitePressed = Picture(KeyPictures::kWhiteDownFile);
        settings.whiteReleased = Picture(KeyPictures::kWhiteUpFile);
        settings.blackPressed = Picture(KeyPictures::kBlackDownFile);
        settings.blackReleased = Picture(KeyPictures::kBlackUpFile);
        settings.firstNote = 36;
        settings.firstActiveNote = firstActive;
        settings.keyCount = 61;
        settings.whiteMargin = 1;
        settings.startOffset = startOffset;
        std::vector<std::uint32_t> ids;
        for (int i = 0; i < handled; ++i)
            ids.push_back(1036u + static_cast<std::uint32_t>(i));
        auto keyboard = std::make_unique<SoftKeyboard>("Keys", &mGenerator, ids, settings);
        keyboard->setBounds(0, 0, 720, 120);
        keyboard->UpdateAfterChildrenLoading();
        return keyboard;
    }

    ZephTest::ScratchFolder mScratch;
    PlayingParameters mParameters;
    PlayingGenerator mGenerator{mParameters};
};

// Velocity v written as a key parameter's value.
std::string Key(std::uint32_t id, int velocity)
{
    char text[48];
    std::snprintf(text, sizeof text, "%u=%.4f", id, static_cast<double>(static_cast<float>(velocity) * 0.007874016f));
    return text;
}

// In MIDI learn the stick's picture takes the learn tint as a fader beside it does (violet for a
// learnable parameter without a controller), and only then.
TEST_F(PlayingWidgets, InMidiLearnTheJoystickIsTintedBesideAFader)
{
    Kestova::JuceKestovaLib::MidiConfigManager manager;
    juce::Component screen;
    screen.setSize(200, 110);
    JoystickAttributes attributes;
    attributes.image = Picture(KeyPictures::kStickFile);
    attributes.frames = 25;
    mParameters.entries[1].value = 0.5f;
    mParameters.entries[2].value = 0.5f;
    mParameters.entries[3].value = 0.6f;
    Joystick stick("Stick", attributes, &mGenerator, {1, 2});
    ASSERT_TRUE(stick.AddImageStrip("image", attributes.image)) << attributes.image;
    stick.setBounds(4, 4, 96, 96);
    screen.addAndMakeVisible(stick);
    stick.InitMidiAssignables(&manager, &stick);
    ActionTest::Xml fader("<fader param=\"Bar\" style=\"kVerticalBar\"/>");
    BuilderContext context;
    context.mGenerator = &mGenerator;
    context.mParamIdLookup = [](const std::string&, const std::string& name, bool&) {
        return name == "Bar" ? 3u : kNoParamId;
    };
    auto bar = Kestova::JuceKestovaLib::Slider::Create(fader.Root(), "Bar", context);
    bar->SetBackgroundColour(juce::Colour(0xFF1E2026u));
    bar->SetForegroundColour(juce::Colour(0xFF3FD0C8u));
    bar->setBounds(130, 4, 40, 96);
    screen.addAndMakeVisible(bar.get());
    bar->InitMidiAssignables(&manager, bar.get());
    const auto learn = [&](bool on) {
        for (IViewControlled* view : {static_cast<IViewControlled*>(&stick), static_cast<IViewControlled*>(bar.get())})
            for (const auto& entry : view->GetEntries())
                entry.mAssignable->mLearnModeShown = on;
    };
    // Violet over the stick's ring (left of the centre) and over the fader's fill and track.
    const auto violet = [](juce::Colour c) { return c.getBlue() > c.getGreen() + 30 && c.getRed() > 0x50; };
    const juce::Image plain = ZephGuiTest::Snapshot(screen);
    learn(true);
    const juce::Image tinted = ZephGuiTest::Snapshot(screen);
    const char* keep = std::getenv("ZEPH_KEEP_SNAPSHOTS");
    if (keep != nullptr && *keep == '1')
        ZephGuiTest::WritePng(tinted, ZephGuiTest::ArtifactFolder() / "joystick-learn-tint-fixture.png");
    int stickTinted = 0, stickBefore = 0;
    for (int y = 8; y < 96; y += 4)
        for (int x = 8; x < 96; x += 4) {
            stickTinted += violet(tinted.getPixelAt(x, y)) ? 1 : 0;
            stickBefore += violet(plain.getPixelAt(x, y)) ? 1 : 0;
        }
    EXPECT_EQ(stickBefore, 0) << "no tint outside MIDI learn";
    EXPECT_GT(stickTinted, 60) << "the stick's picture takes the learn tint";
    EXPECT_TRUE(violet(tinted.getPixelAt(150, 80))) << "the fader's fill, for comparison: "
                                                     << tinted.getPixelAt(150, 80).toDisplayString(true);
    EXPECT_FALSE(violet(plain.getPixelAt(150, 80)));
    // Transparent parts of the picture stay untinted: the tint fills the frame's alpha only.
    EXPECT_EQ(tinted.getPixelAt(2, 2), plain.getPixelAt(2, 2));
    if (::testing::Test::HasFailure())
        ZephGuiTest::WritePng(tinted, ZephGuiTest::ArtifactFolder() / "joystick-learn-tint-fixture.png");
}

// White keys are 20 pixels less the one-pixel margin; black keys are 14 x 20 / 24 = 11 pixels
// wide, placed 60 % (C#, F#), 40 % (D#, A#) or 50 % (G#) of their width left of the next white
// key's edge, and 120 x 74 / 120 = 74 pixels tall.
TEST_F(PlayingWidgets, SoftKeyboardSpansAndHitTests)
{
    auto keyboard = MakeKeyboard();
    EXPECT_EQ(keyboard->GetBlackKeyHeight(), 74);
    struct Span
    {
        const char* key;
        int index;
        int start;
        int end;
    };
    const Span spans[] = {
        {"C2", 0, 0, 19},     {"C#2", 1, 14, 25},  {"D2", 2, 20, 39},   {"D#2", 3, 36, 47}, {"E2", 4, 40, 59},
        {"F2", 5, 60, 79},    {"F#2", 6, 74, 85},  {"G#2", 8, 95, 106}, {"A#2", 10, 116, 127},
        {"C4", 24, 280, 299}, {"C#4", 25, 294, 305}, {"C7", 60, 700, 719},
    };
    for (const Span& s : spans) {
        EXPECT_EQ(keyboard->GetSpans()[static_cast<std::size_t>(s.index)].start, s.start) << s.key;
        EXPECT_EQ(keyboard->GetSpans()[static_cast<std::size_t>(s.index)].end, s.end) << s.key;
    }
    struct Hit
    {
        const char* where;
        int x;
        int y;
        int index;
    };
    const Hit hits[] = {
        {"C#2 over C2 and D2, high", 20, 10, 1}, {"C#2's lower end", 20, 74, 1},
        {"below C#2: D2", 20, 75, 2},            {"C2 left of C#2", 10, 100, 0},
        {"E2's last pixel", 59, 100, 4},         {"C4", 290, 110, 24},
        {"right of the last key", 721, 50, -1},  {"above the keyboard", 10, -1, -1},
    };
    for (const Hit& h : hits)
        EXPECT_EQ(keyboard->GetKeyIndexAt(h.x, h.y), h.index) << h.where;
}

// A press's velocity runs from 1 at a key's top edge to 127 at its bottom; a black key reaches 127
// at its own lower end.
TEST_F(PlayingWidgets, SoftKeyboardVelocities)
{
    auto keyboard = MakeKeyboard();
    struct Case
    {
        const char* where;
        int x;
        int y;
        std::uint32_t id;
        int velocity;
    };
    const Case cases[] = {
        {"C4 top edge", 290, 0, 1060, 1},      {"C4 bottom", 290, 120, 1060, 127}, {"C4 half way", 290, 60, 1060, 63},
        {"C#2 top", 20, 0, 1037, 1},           {"C#2 half way", 20, 37, 1037, 63}, {"C#2 lower end", 20, 74, 1037, 127},
        {"D2 under C#2", 20, 90, 1038, 95},
    };
    for (const Case& c : cases) {
        mParameters.writes.clear();
        MouseEventBuilder mouse(*keyboard);
        mouse.Down(static_cast<float>(c.x), static_cast<float>(c.y));
        mouse.Up(static_cast<float>(c.x), static_cast<float>(c.y));
        EXPECT_EQ(mParameters.writes, (std::vector<std::string>{Key(c.id, c.velocity), Key(c.id, 0)})) << c.where;
    }
    // IKeyboard's rule: the same formulas from a position and an extent.
    EXPECT_EQ(keyboard->GetVelocityFromPosition(true, false, 37, 120), 63);
    EXPECT_EQ(keyboard->GetVelocityFromPosition(false, false, 60, 120), 63);
    EXPECT_EQ(keyboard->GetVelocityFromPosition(true, true, 0, 120), 1);
}

// A glide over C4, D4 and E4 plays three notes and releases two on the way (velocity from the
// height, no black-key rule); the release ends the last one even with the pointer off the keyboard.
// Off the keys the held note is released, and keys below the first active note, or without a
// parameter, do nothing.
TEST_F(PlayingWidgets, SoftKeyboardGlidesAndInactiveKeys)
{
    auto keyboard = MakeKeyboard();
    MouseEventBuilder mouse(*keyboard);
    mouse.Down(290, 110);
    mouse.Drag(292, 110);
    mouse.Drag(310, 110);
    mouse.Drag(330, 110);
    mouse.Up(900, 300);
    EXPECT_EQ(mParameters.writes, (std::vector<std::string>{Key(1060, 116), Key(1060, 0), Key(1062, 116), Key(1062, 0),
                                                            Key(1064, 116), Key(1064, 0)}));
    EXPECT_TRUE(keyboard->GetHeldKeys().empty());

    mParameters.writes.clear();
    mouse.Down(290, 110);
    mouse.Drag(290, 200); // off the keyboard: released
    mouse.Drag(290, 110); // back on: played again
    mouse.Up(290, 110);
    EXPECT_EQ(mParameters.writes,
              (std::vector<std::string>{Key(1060, 116), Key(1060, 0), Key(1060, 116), Key(1060, 0)}));

    auto limited = MakeKeyboard(48, 0, 24);
    mParameters.writes.clear();
    MouseEventBuilder other(*limited);
    other.Down(10, 110); // C2, below the first active note C3
    other.Up(10, 110);
    other.Down(290, 110); // C4: no parameter among the 24
    other.Up(290, 110);
    EXPECT_TRUE(mParameters.writes.empty());
    other.Down(150, 110); // C3 plays
    EXPECT_EQ(mParameters.writes, (std::vector<std::string>{Key(1048, 116)}));
}

// Keys light from their parameters (a note from the host, say): the pressed pictures are drawn
// there, teal; inactive keys lie under a dark band. With a start offset of 12 key 0 shows the
// parameter at position 12.
TEST_F(PlayingWidgets, SoftKeyboardLightsKeysFromTheirParameters)
{
    auto keyboard = MakeKeyboard(48);
    keyboard->SetBackgroundColour(juce::Colour(0xFF14171Bu));
    for (const std::uint32_t id : {1060u, 1061u}) {
        mParameters.entries[id].value = 0.5f;
        keyboard->UpdateViewFromModel(static_cast<std::int32_t>(id));
    }
    EXPECT_TRUE(keyboard->IsPressed(24));
    EXPECT_TRUE(keyboard->IsPressed(25));
    const juce::Image image = ZephGuiTest::Snapshot(*keyboard);
    const auto green = [&](int x, int y) { return image.getPixelAt(x, y).getGreen(); };
    const auto red = [&](int x, int y) { return image.getPixelAt(x, y).getRed(); };
    EXPECT_GT(green(285, 100), red(285, 100) + 30) << "C4 pressed: teal";
    EXPECT_GT(red(330, 100), 0xC0) << "E4 at rest: ivory";
    EXPECT_GT(green(299, 40), red(299, 40) + 8) << "C#4 pressed: dark teal";
    EXPECT_LT(red(10, 100), 0x90) << "C2 below the first active note: dimmed";
    EXPECT_GT(red(150, 100), 0xC0) << "C3 active: not dimmed";
    if (::testing::Test::HasFailure())
        ZephGuiTest::WritePng(image, ZephGuiTest::ArtifactFolder() / "soft-keyboard-lit.png");

    auto shifted = MakeKeyboard(36, 12);
    mParameters.entries[1048].value = 1.0f;
    shifted->UpdateViewFromModel(1048);
    EXPECT_TRUE(shifted->IsPressed(0));
    MouseEventBuilder mouse(*shifted);
    mParameters.writes.clear();
    mouse.Down(10, 110);
    EXPECT_EQ(mParameters.writes, (std::vector<std::string>{Key(1048, 116)}));
}

// The ribbon writes nothing on a press, bends from the press point (a travel's width either way
// reaches the end), springs back to 0.5 on release and hides its thumb a second after the last
// change.
TEST_F(PlayingWidgets, RibbonBendsFromThePressAndSpringsBack)
{
    Ribbon ribbon("Bend", &mGenerator, 7);
    ASSERT_TRUE(ribbon.AddImage("image", Picture(KeyPictures::kThumbFile), false));
    ribbon.setBounds(0, 0, 212, 36); // travel n = 200
    mParameters.entries[7].value = 0.5f;
    struct Case
    {
        const char* name;
        float press;
        float to;
        float value;
    };
    const Case cases[] = {
        {"left edge to the right end", 0.0f, 200.0f, 1.0f}, {"middle, 50 right", 100.0f, 150.0f, 0.625f},
        {"middle to the left edge", 100.0f, 0.5f, 0.25f},   {"right end to the left edge", 200.0f, 0.0f, 0.0f},
        {"past the end", 0.0f, 260.0f, 1.0f},
    };
    for (const Case& c : cases) {
        mParameters.writes.clear();
        MouseEventBuilder mouse(ribbon);
        mouse.Down(c.press, 10);
        EXPECT_TRUE(mParameters.writes.empty()) << c.name;
        mouse.Drag(c.to, 10);
        EXPECT_NEAR(mParameters.entries[7].value, c.value, 1e-5) << c.name;
        EXPECT_TRUE(ribbon.IsActive()) << c.name;
        mouse.Up(c.to, 10);
        EXPECT_EQ(mParameters.entries[7].value, 0.5f) << c.name;
        ribbon.timerCallback();
    }
    EXPECT_FALSE(ribbon.IsActive());
    EXPECT_EQ(ribbon.GetPressX(), -1);
    EXPECT_FALSE(ribbon.isTimerRunning()) << "at rest no timer runs";
    // Automation without a press: the thumb around the middle.
    mParameters.entries[7].value = 0.5f;
    ribbon.UpdateViewFromModel(7);
    EXPECT_EQ(ribbon.GetThumbX(), 100);
    EXPECT_TRUE(ribbon.isTimerRunning());
}

TEST_F(PlayingWidgets, JoystickFramesAndDrags)
{
    mParameters.entries[1].value = 0.5f;
    mParameters.entries[2].value = 0.5f;
    JoystickAttributes attributes;
    attributes.frames = 25;
    Joystick stick("Stick", attributes, &mGenerator, {1, 2});
    stick.setBounds(0, 0, 96, 96);
    struct Frame
    {
        int frames;
        bool rotate;
        float x;
        float y;
        int frame;
    };
    const Frame frames[] = {
        {25, false, 0.0f, 1.0f, 1}, {25, false, 1.0f, 0.0f, 25}, {25, false, 0.5f, 0.5f, 13},
        {24, false, 1.0f, 0.0f, 16}, {25, true, 1.0f, 1.0f, 15},
    };
    for (const Frame& f : frames) {
        JoystickAttributes a;
        a.frames = f.frames;
        a.rotate = f.rotate;
        mParameters.entries[1].value = f.x;
        mParameters.entries[2].value = f.y;
        Joystick probe("Probe", a, &mGenerator, {1, 2});
        EXPECT_EQ(probe.GetFrameIndex(f.x, f.y), f.frame) << f.frames << (f.rotate ? " rotated " : " ") << f.x << "," << f.y;
    }
    struct Name
    {
        const char* image;
        int frames;
    };
    for (const Name& n : {Name{"stick_25.png", 25}, Name{"images/stick_49.png", 49}, Name{"stick.png", -1},
                          Name{"a_b/stick", -1}})
        EXPECT_EQ(Joystick::FramesFromName(n.image), n.frames) << n.image;

    // 250 pixels right: X from 0.5 to 1 (clamped), one gesture per axis; Y moves by +1/250 from the
    // 1 - dy form. With Ctrl the same drag moves X by 250 / 4000.
    mParameters.entries[1] = {};
    mParameters.entries[2] = {};
    mParameters.entries[1].value = 0.5f;
    mParameters.entries[2].value = 0.5f;
    MouseEventBuilder mouse(stick);
    mouse.Down(40, 40);
    mouse.Drag(290, 40);
    mouse.Up(290, 40);
    EXPECT_EQ(mParameters.entries[1].value, 1.0f);
    EXPECT_NEAR(mParameters.entries[2].value, 0.504f, 1e-6);
    EXPECT_EQ(mParameters.entries[1].events, (std::vector<std::string>{"begin", "1=1.0000", "end"}));
    EXPECT_EQ(stick.GetCurrentFrame(), 15);
    mParameters.entries[1].value = 0.0f;
    MouseEventBuilder fine(stick);
    fine.Modifiers(juce::ModifierKeys(juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::leftButtonModifier));
    fine.Down(40, 40);
    fine.Drag(290, 40);
    fine.Up(290, 40);
    EXPECT_NEAR(mParameters.entries[1].value, 0.0625f, 1e-6);
    // A double click centres the stick, only when both parameters may be reset.
    mParameters.entries[2].resetable = false;
    stick.mouseDoubleClick(ZephGuiTest::MouseEventOn(stick, {40, 40}, {40, 40}));
    EXPECT_NEAR(mParameters.entries[1].value, 0.0625f, 1e-6);
    mParameters.entries[2].resetable = true;
    stick.mouseDoubleClick(ZephGuiTest::MouseEventOn(stick, {40, 40}, {40, 40}));
    EXPECT_EQ(mParameters.entries[1].value, 0.5f);
    EXPECT_EQ(mParameters.entries[2].value, 0.5f);
}

// A stick built without a size takes the size of its strip's current frame (the strip's files
// are numbered), and a press reports its click to the listeners before any release.
TEST_F(PlayingWidgets, AJoystickWithoutASizeTakesItsFramesAndClicksOnThePress)
{
    ActionTest::Model model;
    model.Add(1, {"K"});
    model.Add(2, {"Y"});
    DeclarativeUI::BuilderContext context;
    model.Bind(context);
    const juce::Image frame = juce::ImageFileFormat::loadFrom(Folder().getChildFile("stick_2513.png"));
    ASSERT_TRUE(frame.isValid());
    ActionTest::Xml doc("<joystick param=\"K\" image=\"" + Picture(KeyPictures::kStickFile)
                        + "\"><multiple_params param=\"Y\" title=\"y\"/></joystick>");
    const std::unique_ptr<Joystick> stick = Joystick::Create(doc.Root(), "Stick", context);
    EXPECT_EQ(stick->getWidth(), frame.getWidth());
    EXPECT_EQ(stick->getHeight(), frame.getHeight());
    struct Clicks : ISmartComponentListener
    {
        Clicks() : ISmartComponentListener("Clicks") {}
        void onSmartComponentClicked(SmartComponent*, const juce::MouseEvent&) override { ++count; }
        int count = 0;
    } clicks;
    stick->AddListener(&clicks);
    MouseEventBuilder mouse(*stick);
    mouse.Down(20, 20);
    EXPECT_EQ(clicks.count, 1) << "the click on the press";
    mouse.Up(20, 20);
    EXPECT_EQ(clicks.count, 1) << "not again on the release";
    stick->RemoveListener(&clicks);
}

// The pictures the bundle ships: the stick leans to its grid position, and the 2x set is twice
// the size of the 1x one.
TEST_F(PlayingWidgets, PicturesDrawTheStickPositionsAndScale)
{
    const juce::Image topLeft = KeyPictures::DrawStick(1, 1.0f);
    const juce::Image centre = KeyPictures::DrawStick(13, 1.0f);
    const juce::Image bottomRight = KeyPictures::DrawStick(25, 2.0f);
    const auto teal = [](const juce::Image& image, int x, int y) {
        const juce::Colour c = image.getPixelAt(x, y);
        return c.getGreen() > 0x90 && c.getRed() < 0x90;
    };
    EXPECT_TRUE(teal(topLeft, 21, 21));
    EXPECT_FALSE(teal(topLeft, 48, 48));
    EXPECT_TRUE(teal(centre, 48, 48));
    EXPECT_EQ(bottomRight.getWidth(), 2 * KeyPictures::kStickSize);
    EXPECT_TRUE(teal(bottomRight, 2 * 75, 2 * 75));
    EXPECT_EQ(KeyPictures::DrawKey(KeyPictures::Key::kWhiteUp, 2.0f).getHeight(), 2 * KeyPictures::kWhiteHeight);
    EXPECT_TRUE(Folder().getChildFile("stick_2525.png").existsAsFile());
    EXPECT_FALSE(Folder().getChildFile(".stick_2525.png.part").existsAsFile());
}

// Range shading: C4 .. E4 laid out as a piano (white keys 20 x 100, black keys 12 x 60 over their
// neighbours), each clip operation followed by a fill of the whole span, as the root marker is
// painted, and the pixels read back.
KeyRangeShading::KeyBounds PianoC4ToE4()
{
    KeyRangeShading::KeyBounds keys{};
    keys[60] = {0, 0, 20, 100};
    keys[61] = {14, 0, 12, 60};
    keys[62] = {20, 0, 20, 100};
    keys[63] = {34, 0, 12, 60};
    keys[64] = {40, 0, 20, 100};
    return keys;
}

juce::Image ShadeSpan(bool outside, KeyRangeShading::Range range, std::uint8_t first, std::uint8_t last)
{
    juce::Image image(juce::Image::RGB, 60, 100, true);
    juce::Graphics g(image);
    g.fillAll(juce::Colours::black);
    g.saveState();
    const KeyRangeShading::KeyBounds keys = PianoC4ToE4();
    if (outside)
        KeyRangeShading::ExcludeKeysOutsideRange(keys, g, first, last, range);
    else
        KeyRangeShading::ExcludeKeysInsideRange(keys, g, first, last, range);
    g.setColour(juce::Colours::white);
    g.fillRect(0, 0, 60, 100);
    g.restoreState();
    return image;
}

TEST(KeyRangeShading, ClipRegionsFollowTheKeyShapes)
{
    using KeyRangeShading::Range;
    struct Probe
    {
        const char* where;
        int x;
        int y;
        bool filled;
    };
    struct Case
    {
        const char* name;
        bool outside;
        Range range;
        std::uint8_t first;
        std::uint8_t last;
        std::vector<Probe> probes;
    };
    const std::vector<Case> cases = {
        {"range from C#4, outside: C4 goes except under C#4", true, {61, 127}, 60, 62,
         {{"C4 low", 5, 80, false}, {"C4 under C#4", 16, 30, true}, {"C#4", 20, 30, true}, {"D4", 30, 80, true}}},
        {"range from C#4, inside: C#4 and D4 go, C4 stays beside C#4", false, {61, 127}, 60, 62,
         {{"C4 low", 5, 80, true}, {"C4 under C#4", 16, 30, false}, {"C#4", 20, 30, false}, {"D4", 30, 80, false},
          {"E4, past the span", 50, 80, true}}},
        {"D4 inside under D#4 outside, inside: D4 goes except under D#4", false, {62, 62}, 61, 63,
         {{"D4 low", 30, 80, false}, {"D4 under D#4", 36, 30, true}, {"D#4", 40, 30, true}}},
        {"D4 inside under D#4 outside, outside: D#4 goes, D4 stays", true, {62, 62}, 61, 63,
         {{"D4 low", 30, 80, true}, {"D#4", 40, 30, false}, {"C#4", 16, 30, false}}},
        {"span above its end: nothing goes", true, {0, 127}, 63, 61, {{"D4", 30, 80, true}}},
        {"range first above last, inside: nothing goes", false, {70, 60}, 60, 64,
         {{"C4", 5, 80, true}, {"D#4", 40, 30, true}}},
        {"range first above last, outside: every key goes", true, {70, 60}, 60, 64,
         {{"C4", 5, 80, false}, {"D#4", 40, 30, false}, {"E4", 50, 80, false}}},
    };
    for (const Case& c : cases) {
        const juce::Image image = ShadeSpan(c.outside, c.range, c.first, c.last);
        for (const Probe& p : c.probes)
            EXPECT_EQ(image.getPixelAt(p.x, p.y).getBrightness() > 0.5f, p.filled) << c.name << ": " << p.where;
        if (::testing::Test::HasFailure())
            ZephGuiTest::WritePng(image, ZephGuiTest::ArtifactFolder() / "key-range-shading.png");
    }
    // Notes that are not on the keyboard add nothing; a span wholly inside leaves nothing outside.
    const KeyRangeShading::KeyBounds keys = PianoC4ToE4();
    EXPECT_TRUE(KeyRangeShading::KeysOutsideRange(keys, 0, 10, {100, 110}).isEmpty());
    EXPECT_TRUE(KeyRangeShading::KeysOutsideRange(keys, 60, 64, {0, 127}).isEmpty());
    EXPECT_EQ(KeyRangeShading::KeysInsideRange(keys, 60, 64, {0, 127}).getBounds(), juce::Rectangle<int>(0, 0, 60, 100));
}

// Bad GUI XML for the three widgets: each refusal, with its text, while the editor is built.
TEST_F(PlayingWidgets, CreateRefusesBadElements)
{
    ActionTest::Model model;
    model.Add(1, {"K"});
    model.Add(2, {"Y"});
    DeclarativeUI::BuilderContext context;
    model.Bind(context);
    const std::string white = Picture(KeyPictures::kWhiteUpFile);
    struct Case
    {
        const char* name;
        std::string xml;
        const char* text;
    };
    const std::vector<Case> cases = {
        {"keyboard without a key count", R"(<soft-keyboard param="K"/>)", "Attribute (nb-keys) required not defined"},
        {"keyboard without a first note", R"(<soft-keyboard param="K" nb-keys="12"/>)",
         "Attribute (first-midi-note) required not defined"},
        {"keyboard with a first note that is no number", R"(<soft-keyboard param="K" nb-keys="12" first-midi-note="C4"/>)",
         "stoi"},
        {"keyboard without a margin", R"(<soft-keyboard param="K" nb-keys="12" first-midi-note="48"/>)",
         "Attribute (white-margin) required not defined"},
        {"keyboard with a picture that is not there",
         R"(<soft-keyboard param="K" nb-keys="12" first-midi-note="48" white-margin="1" black-released="nope.png"/>)",
         "Can't find image nope.png for soft-keyboard Widget"},
        {"keyboard without its black pressed picture",
         "<soft-keyboard param=\"K\" nb-keys=\"12\" first-midi-note=\"48\" white-margin=\"1\" black-released=\"" + white
             + "\"/>",
         "Attribute (black-pressed) required not defined"},
        {"ribbon without a thumb", R"(<ribbon param="K"/>)", "Attribute (image) required not defined"},
        {"ribbon with a thumb that is not there", R"(<ribbon param="K" image="nope.png"/>)",
         "Can't find image nope.png for ribbon Widget"},
        {"joystick without a frame count", R"(<joystick param="K" image="stick.png"><multiple_params param="Y" title="y"/></joystick>)",
         "Attribute (image-nb) required not defined"},
        {"joystick mapping without its minimum",
         R"(<joystick param="K" mapping="linear" mapping-max="1"><multiple_params param="Y" title="y"/></joystick>)",
         "Attribute (mapping-min) required not defined"},
        {"joystick mapping without its maximum",
         R"(<joystick param="K" mapping-min="0"><multiple_params param="Y" title="y"/></joystick>)",
         "Attribute (mapping-max) required not defined"},
        {"joystick strip that is not there", R"(<joystick param="K" image="nope_25.png"><multiple_params param="Y" title="y"/></joystick>)",
         "Can't find image nope_25.png for joystick Widget"},
        {"joystick with one axis", R"(<joystick param="K"/>)", "needs an X and a Y parameter"},
    };
    for (const Case& c : cases) {
        ActionTest::Xml doc(c.xml);
        std::string error = "none";
        try {
            const std::string element = doc.Root()->name();
            if (element == "soft-keyboard")
                SoftKeyboard::Create(doc.Root(), "Widget", context);
            else if (element == "ribbon")
                Ribbon::Create(doc.Root(), "Widget", context);
            else
                Joystick::Create(doc.Root(), "Widget", context);
        } catch (const std::exception& e) {
            error = e.what();
        }
        EXPECT_NE(error.find(c.text), std::string::npos) << c.name << ": " << error;
    }
    // The ribbon's missing thumb is also a warning of the search for the file.
    ZephTest::LogCapture log({"description"});
    ActionTest::Xml doc(R"(<ribbon param="K" image="nope.png"/>)");
    EXPECT_THROW(Ribbon::Create(doc.Root(), "Widget", context), std::exception);
    EXPECT_EQ(log.LevelOf("[CONF] File not found on "), "warning") << log.All();
}

} // namespace
