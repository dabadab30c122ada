// The GUI test bench itself: snapshots and probes, mouse events, log capture, generated images
// and an OpenGL context under the test display.

#include "support/gui/GuiTestSupport.h"

#include <juce_opengl/juce_opengl.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>

namespace {

using ZephGuiTest::PixelProbe;

// A component whose every pixel is known in advance, so a snapshot can be checked without any
// drawing logic of its own.
class FilledComponent : public juce::Component
{
public:
    explicit FilledComponent(juce::Colour colour) : mColour(colour) {}
    void paint(juce::Graphics& g) override { g.fillAll(mColour); }

private:
    juce::Colour mColour;
};

TEST(GuiBench, ComponentFilledWithOneColourSnapshotsToThatColour)
{
    // Fully opaque, so nothing behind the component can mix into the pixels and the exact colour
    // can be expected.
    const juce::Colour colour(0xFF336699u);
    FilledComponent component(colour);
    component.setSize(64, 64);
    const juce::Image image = ZephGuiTest::Snapshot(component);
    // The size is settled first, because the probes below reach the last row and column, index 63.
    ASSERT_EQ(image.getWidth(), 64);
    ASSERT_EQ(image.getHeight(), 64);
    EXPECT_TRUE(ZephGuiTest::ProbePixels(image, {
                                                    {"top left", 0, 0, colour, 0},
                                                    {"top right", 63, 0, colour, 0},
                                                    {"centre", 32, 32, colour, 0},
                                                    {"bottom left", 0, 63, colour, 0},
                                                    {"bottom right", 63, 63, colour, 0},
                                                }));
}

// The child covers x 32 to 63 and y 0 to 31. The two probes mirror each other, (10, 40) and (40,
// 10), so a snapshot with x and y swapped would fail both.
TEST(GuiBench, ChildrenAppearInTheSnapshot)
{
    FilledComponent parent(juce::Colours::black);
    FilledComponent child(juce::Colours::red);
    parent.setSize(64, 64);
    // The parent does not own the child. The child is declared later, so it is destroyed first and
    // takes itself out of the parent.
    parent.addAndMakeVisible(child);
    child.setBounds(32, 0, 32, 32);
    const juce::Image image = ZephGuiTest::Snapshot(parent);
    EXPECT_TRUE(ZephGuiTest::ProbePixels(image, {{"outside the child", 10, 40, juce::Colours::black},
                                                 {"inside the child", 40, 10, juce::Colours::red}}));
}

// Provokes a failing probe on purpose and checks what it leaves behind: the message and the
// picture.
TEST(GuiBench, FailingProbeNamesThePixelAndWritesThePng)
{
    FilledComponent component(juce::Colours::white);
    component.setSize(8, 8);
    const juce::Image image = ZephGuiTest::Snapshot(component);
    // Kept in a variable instead of being asserted, so that the expected failure does not fail
    // this test.
    const ::testing::AssertionResult result =
        ZephGuiTest::ProbePixels(image, {{"corner", 0, 0, juce::Colours::black}}, "deliberate");
    ASSERT_FALSE(result);
    const std::string message = result.message();
    EXPECT_NE(message.find("corner at (0, 0): FFFFFFFF, expected FF000000"), std::string::npos) << message;
    // The file name is built from the suite name, the test name and the label passed to the probe.
    // Renaming this test means changing the string too.
    const auto written = ZephGuiTest::ArtifactFolder() / "GuiBench.FailingProbeNamesThePixelAndWritesThePng-deliberate.png";
    ASSERT_TRUE(std::filesystem::exists(written)) << message;
    const juce::Image reread = juce::ImageFileFormat::loadFrom(juce::File(juce::String(written.string())));
    ASSERT_TRUE(reread.isValid());
    EXPECT_EQ(reread.getPixelAt(4, 4).getARGB(), 0xFFFFFFFFu);
    // Reached only when the picture was found and could be read; an earlier stop leaves it in the
    // folder for inspection.
    std::filesystem::remove(written);
}

// Copies the interesting parts of each mouse event into a list, in order of arrival. Double clicks
// are not recorded, as mouseDoubleClick is not overridden.
class MouseRecorder : public juce::Component
{
public:
    struct Event
    {
        std::string kind;
        juce::Point<float> position;
        juce::Point<float> downPosition;
        bool shift;
        bool leftButton;
        bool dragged;
        int clicks;
        float wheelY;
    };
    void mouseDown(const juce::MouseEvent& e) override { Record("down", e); }
    void mouseDrag(const juce::MouseEvent& e) override { Record("drag", e); }
    void mouseUp(const juce::MouseEvent& e) override { Record("up", e); }
    void mouseMove(const juce::MouseEvent& e) override { Record("move", e); }
    void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override
    {
        Record("wheel", e, wheel.deltaY);
    }
    std::vector<Event> events;

private:
    void Record(const char* kind, const juce::MouseEvent& e, float wheelY = 0.0f)
    {
        EXPECT_EQ(e.eventComponent, this);
        // Filled by position, so the order here has to match the fields of Event.
        events.push_back({kind, e.position, e.mouseDownPosition, e.mods.isShiftDown(), e.mods.isLeftButtonDown(),
                          e.mouseWasDraggedSinceMouseDown(), e.getNumberOfClicks(), wheelY});
    }
};

// Plays one gesture through the builder and checks the state it carries from call to call. The
// modifiers are set once and shift is expected on all five events.
TEST(GuiBench, MouseEventBuilderDeliversAGesture)
{
    MouseRecorder recorder;
    recorder.setSize(100, 100);
    ZephGuiTest::MouseEventBuilder mouse(recorder);
    mouse.Modifiers(juce::ModifierKeys(juce::ModifierKeys::shiftModifier));
    mouse.Down(10, 20);
    mouse.Drag(30, 25);
    mouse.Up(30, 25);
    mouse.Move(50, 50);
    mouse.Wheel(50, 50, 0.25f);
    mouse.Clicks(2).Dragged(false).At(5, 6).DownAt(5, 6);
    // Goes to the base class's empty handler, so it adds nothing to the list and the count below
    // stays at five.
    recorder.mouseDoubleClick(mouse.Build());

    ASSERT_EQ(recorder.events.size(), 5u);
    struct Expected
    {
        const char* kind;
        float x, y, downX, downY;
        bool left, dragged;
    };
    // The left button is down for the press and the drag only. The down position (10, 20) and the
    // dragged flag outlive the release and still appear in the move and the wheel event.
    const Expected expected[] = {
        {"down", 10, 20, 10, 20, true, false},  {"drag", 30, 25, 10, 20, true, true},
        {"up", 30, 25, 10, 20, false, true},    {"move", 50, 50, 10, 20, false, true},
        {"wheel", 50, 50, 10, 20, false, true},
    };
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const auto& e = recorder.events[i];
        SCOPED_TRACE(expected[i].kind);
        EXPECT_EQ(e.kind, expected[i].kind);
        EXPECT_EQ(e.position, juce::Point<float>(expected[i].x, expected[i].y));
        EXPECT_EQ(e.downPosition, juce::Point<float>(expected[i].downX, expected[i].downY));
        EXPECT_TRUE(e.shift);
        EXPECT_EQ(e.leftButton, expected[i].left);
        EXPECT_EQ(e.dragged, expected[i].dragged);
    }
    EXPECT_FLOAT_EQ(recorder.events[4].wheelY, 0.25f);
    // A second Build still reports two clicks, so building an event does not reset the settings.
    EXPECT_EQ(mouse.Build().getNumberOfClicks(), 2);
}

// The settings text enables the gui category at notice level, so the info line is dropped and one
// message remains.
TEST(GuiBench, LogCaptureCollectsTheLinesOfEnabledCategories)
{
    ZephGuiTest::LogCapture capture("LogInRelease 1\ngui notice\n");
    Kestova::CLog::LogMessage("gui", Kestova::LOG_NOTICE, "visible ", 42);
    Kestova::CLog::LogMessage("gui", Kestova::LOG_INFO, "below the level");
    const std::vector<std::string> messages = capture.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "visible 42");
    // This text is not part of the message "visible 42", so Contains must look at the whole log
    // line, category included.
    EXPECT_TRUE(capture.Contains("| gui"));
}

TEST(GuiBench, GeneratedImagesReadBackWithTheirColoursAndSizes)
{
    ZephGuiTest::TempResources resources;
    const auto solid = resources.AddSolidImage("img/dark/button.png", 12, 7, juce::Colour(0xFF27272Du));
    // Frames count from 1, giving reds of 60, 120 and 180. The product has to fit in eight bits: a
    // fifth frame would be 300 and wrap to 44.
    const auto strip = resources.AddImageStrip("img/dark/knob", 3, 16, 16, [](int frame) {
        return juce::Colour(static_cast<juce::uint8>(frame * 60), 0, 0);
    });
    const juce::Image image = juce::ImageFileFormat::loadFrom(juce::File(juce::String(solid.string())));
    ASSERT_TRUE(image.isValid());
    EXPECT_EQ(image.getWidth(), 12);
    EXPECT_EQ(image.getHeight(), 7);
    EXPECT_EQ(image.getPixelAt(11, 6).getARGB(), 0xFF27272Du);
    ASSERT_EQ(strip.size(), 3u);
    for (int frame = 1; frame <= 3; ++frame) {
        // File names start at 1 and the vector at 0, hence the shift by one.
        const auto& path = strip[static_cast<std::size_t>(frame - 1)];
        EXPECT_EQ(path.filename().string(), "knob" + std::to_string(frame) + ".png");
        const juce::Image frameImage = juce::ImageFileFormat::loadFrom(juce::File(juce::String(path.string())));
        ASSERT_TRUE(frameImage.isValid()) << path;
        EXPECT_EQ(frameImage.getPixelAt(8, 8).getRed(), frame * 60) << path;
    }
}

// Reads the GL version text on the render thread of a context attached to a desktop window.
class GlVersionProbe : public juce::Component, public juce::OpenGLRenderer
{
public:
    void newOpenGLContextCreated() override
    {
        // The call needs a current GL context, which JUCE provides during this callback.
        const auto* text = juce::gl::glGetString(juce::gl::GL_VERSION);
        // The string is written on the render thread and read by the test's thread, so both sides
        // take the lock.
        std::lock_guard lock(mMutex);
        mVersion = text != nullptr ? reinterpret_cast<const char*>(text) : "";
    }
    void renderOpenGL() override
    {
        juce::gl::glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        juce::gl::glClear(juce::gl::GL_COLOR_BUFFER_BIT);
        // Set after the version is stored, since the context callback runs before the first frame.
        // Once Rendered is true, Version has its final text.
        mRendered = true;
    }
    void openGLContextClosing() override {}

    bool Rendered() const { return mRendered; }
    std::string Version() const
    {
        // The copy is made while the lock is held, so the caller gets a string of its own.
        std::lock_guard lock(mMutex);
        return mVersion;
    }

private:
    std::atomic<bool> mRendered{false};
    mutable std::mutex mMutex;
    std::string mVersion;
};

// Needs a real window, as the context attaches to a component on the desktop. The probe is
// declared before the context and therefore outlives it.
TEST(GuiBench, OpenGlContextReportsItsVersion)
{
    GlVersionProbe probe;
    juce::OpenGLContext context;
    probe.setBounds(0, 0, 64, 64);
    probe.addToDesktop(0);
    probe.setVisible(true);
    // Renderer and repaint mode are set before attaching, so they are in place when rendering
    // starts.
    context.setRenderer(&probe);
    context.setContinuousRepainting(true);
    context.attachTo(probe);
    // A generous bound so that a missing GL never hangs the suite; nothing is asserted on time.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The test occupies the message thread, so it has to run the message loop itself, 20 ms at a
    // time, for the window and the context to make progress.
    while (!probe.Rendered() && std::chrono::steady_clock::now() < giveUp)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    // Detaching comes before the window goes away and before the assertions, which return early on
    // failure and would otherwise skip the cleanup.
    context.detach();
    probe.removeFromDesktop();

    ASSERT_TRUE(probe.Rendered()) << "no frame was rendered through OpenGL";
    const std::string version = probe.Version();
    ASSERT_FALSE(version.empty());
    RecordProperty("gl_version", version);
    // The text starts with the major version on desktop GL. An OpenGL ES context begins with words
    // instead and would fail here.
    ASSERT_TRUE(version[0] >= '2' && version[0] <= '9') << "GL version text: " << version;
}

} // namespace
