/*
 * Paints components into images and checks their pixels, feeds mouse events to components,
 * collects log lines and writes resource files for a test. A failed probe goes through the
 * artifact folder and the PNG writer, which the generated resources use too. The mouse builder
 * keeps the state of a gesture between calls, so Down, Drag and Up must come in that order to look
 * like a real one. The log capture puts itself into the process-wide logger for its lifetime and
 * guards its lines with a mutex.
 */
#include "support/gui/GuiTestSupport.h"

#include "basictools/log/LogLine.h"
#include "support/LogCapture.h"

#include <chrono>
#include <cstdlib>
#include <fstream>

namespace ZephGuiTest {

juce::Image Snapshot(juce::Component& component)
{
    return component.createComponentSnapshot(component.getLocalBounds(), true, 1.0f);
}

std::filesystem::path ArtifactFolder()
{
    // A variable that is set but empty is treated like an unset one.
    if (const char* folder = std::getenv("ZEPH_TEST_ARTIFACTS"); folder != nullptr && *folder != '\0')
        return folder;
    return ZEPH_TEST_ARTIFACTS_DEFAULT;
}

bool WritePng(const juce::Image& image, const std::filesystem::path& path)
{
    // The error is not looked at here: if the folder could not be made, opening the stream fails
    // below and the answer is false.
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    const juce::File file(juce::String(path.string()));
    // A JUCE FileOutputStream on an existing file starts at its end, so without the delete a
    // second snapshot would be appended to the first.
    file.deleteFile();
    juce::FileOutputStream stream(file);
    if (!stream.openedOk())
        return false;
    juce::PNGImageFormat png;
    return png.writeImageToStream(image, stream);
}

namespace {

std::string ArgbText(juce::Colour colour)
{
    return colour.toDisplayString(true).toStdString();
}

// Slashes, which parameterised tests have in their names, would be read as folders in a file name:
// test Draws/0 of suite Knob gives Knob.Draws_0. Outside a running test there is no test info and
// a fixed name is used.
std::string CurrentTestName()
{
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    if (info == nullptr)
        return "no-test";
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name) {
        if (c == '/' || c == ' ')
            c = '_';
    }
    return name;
}

} // namespace

::testing::AssertionResult ProbePixels(const juce::Image& image, std::initializer_list<PixelProbe> probes,
                                       std::string_view label)
{
    std::ostringstream failures;
    for (const PixelProbe& probe : probes) {
        // A probe outside the image is a failure of its own and the loop goes on, so one message
        // lists all the wrong probes. An invalid image fails each probe this way.
        if (!image.isValid() || probe.x < 0 || probe.y < 0 || probe.x >= image.getWidth() ||
            probe.y >= image.getHeight()) {
            failures << "\n  " << probe.name << " at (" << probe.x << ", " << probe.y << "): outside the "
                     << image.getWidth() << "x" << image.getHeight() << " image";
            continue;
        }
        const juce::Colour actual = image.getPixelAt(probe.x, probe.y);
        // The tolerance is inclusive and applies to each channel alone: with 2, a channel of 253
        // passes for 255 and 252 does not.
        const auto off = [&](juce::uint8 a, juce::uint8 b) { return std::abs(int(a) - int(b)) > probe.tolerance; };
        if (off(actual.getAlpha(), probe.expected.getAlpha()) || off(actual.getRed(), probe.expected.getRed()) ||
            off(actual.getGreen(), probe.expected.getGreen()) || off(actual.getBlue(), probe.expected.getBlue())) {
            failures << "\n  " << probe.name << " at (" << probe.x << ", " << probe.y << "): " << ArgbText(actual)
                     << ", expected " << ArgbText(probe.expected) << " within " << probe.tolerance;
        }
    }
    const std::string text = failures.str();
    // The snapshot is written only after this return, so passing probes leave no file behind.
    if (text.empty())
        return ::testing::AssertionSuccess();
    const std::filesystem::path file = ArtifactFolder() / (CurrentTestName() + "-" + std::string(label) + ".png");
    const bool written = image.isValid() && WritePng(image, file);
    return ::testing::AssertionFailure() << "pixel probes of " << label << " failed:" << text << "\n  snapshot "
                                         << (written ? "written to " + file.string() : std::string("not written"));
}

// ---- MouseEventBuilder -----------------------------------------------------------------------

MouseEventBuilder::MouseEventBuilder(juce::Component& target) : mTarget(target), mDownTime(juce::Time::getCurrentTime())
{
}

MouseEventBuilder& MouseEventBuilder::At(float x, float y)
{
    mPosition = {x, y};
    return *this;
}

MouseEventBuilder& MouseEventBuilder::DownAt(float x, float y)
{
    // Once set, the down position stays through later calls of At, until the next DownAt or Down.
    mDownPosition = juce::Point<float>(x, y);
    return *this;
}

MouseEventBuilder& MouseEventBuilder::Modifiers(juce::ModifierKeys modifiers)
{
    mModifiers = modifiers;
    return *this;
}

MouseEventBuilder& MouseEventBuilder::Clicks(int count)
{
    mClicks = count;
    return *this;
}

MouseEventBuilder& MouseEventBuilder::Dragged(bool wasDragged)
{
    mDragged = wasDragged;
    return *this;
}

juce::MouseEvent MouseEventOn(juce::Component& component, juce::Point<float> at, juce::Point<float> down,
                              juce::ModifierKeys mods, int clicks)
{
    // The event time and the down time are both taken now, so the press seems to have had no
    // length. A pointer at (10, 30) with the button down at (10, 10) counts as dragged.
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                            &component, &component, juce::Time::getCurrentTime(), down, juce::Time::getCurrentTime(),
                            clicks, at != down);
}

// Reads the state without changing it, so it can be called repeatedly. The target is both the
// event's component and its originator, hence positions need no conversion. Before the first Down
// the down time is that of the builder's construction.
juce::MouseEvent MouseEventBuilder::Build() const
{
    const juce::MouseInputSource source = juce::Desktop::getInstance().getMainMouseSource();
    return juce::MouseEvent(source, mPosition, mModifiers, juce::MouseInputSource::defaultPressure,
                            juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
                            juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, &mTarget,
                            &mTarget, juce::Time::getCurrentTime(), mDownPosition.value_or(mPosition), mDownTime,
                            mClicks, mDragged);
}

void MouseEventBuilder::Down(float x, float y)
{
    // All state is set before Build reads it. Clearing the dragged flag here starts a new gesture,
    // since Up leaves the flag of the last one standing.
    At(x, y).DownAt(x, y).Dragged(false);
    mDownTime = juce::Time::getCurrentTime();
    // withFlags adds the left button to what is set already, so a Shift given through Modifiers
    // beforehand is still held during the press.
    mModifiers = mModifiers.withFlags(juce::ModifierKeys::leftButtonModifier);
    mTarget.mouseDown(Build());
}

void MouseEventBuilder::Drag(float x, float y)
{
    // The down position is left alone, so the component can measure the drag from where the press
    // began.
    At(x, y).Dragged(true);
    mTarget.mouseDrag(Build());
}

void MouseEventBuilder::Up(float x, float y)
{
    At(x, y);
    // juce delivers mouseUp with the buttons already released.
    mModifiers = mModifiers.withoutMouseButtons();
    mTarget.mouseUp(Build());
}

void MouseEventBuilder::Click(float x, float y)
{
    // The click count comes from Clicks and is only carried in the events: with Clicks(2) the
    // component sees a count of 2, but mouseDoubleClick is not called.
    Down(x, y);
    Up(x, y);
}

void MouseEventBuilder::Move(float x, float y)
{
    At(x, y);
    mTarget.mouseMove(Build());
}

void MouseEventBuilder::Wheel(float x, float y, float deltaY)
{
    At(x, y);
    juce::MouseWheelDetails wheel{};
    wheel.deltaX = 0.0f;
    wheel.deltaY = deltaY;
    wheel.isReversed = false;
    wheel.isSmooth = false;
    wheel.isInertial = false;
    mTarget.mouseWheelMove(Build(), wheel);
}

// ---- LogCapture ------------------------------------------------------------------------------

LogCapture::LogCapture(const std::string& conf)
{
    ZephTest::LogLevels levels;
    std::istringstream lines(conf);
    std::string key;
    std::string value;
    // Reads pairs of words whatever the line breaks: "gui debug" raises the category gui to the
    // debug level. An unknown level fails the test, yet the remaining pairs still count.
    while (lines >> key >> value) {
        if (key == "LogInRelease" || key == "ExtendedFilename" || key == "OutputFile" || key == "DebugAllFlag")
            continue;
        if (const auto level = Kestova::LogText::ParseLevelName(value))
            levels.emplace_back(key, *level);
        else
            ADD_FAILURE() << "log capture: no level " << value << " for " << key;
    }
    mPrevious = ZephTest::RaiseLogLevels(levels);
    Kestova::CLog::GetInstance()->SetOutput(this);
}

LogCapture::~LogCapture()
{
    // The logger was given a plain pointer to this object, so it is taken back while the members
    // still exist. It is set to null, not to an earlier sink, so captures must not be nested.
    Kestova::CLog::GetInstance()->SetOutput(nullptr);
    ZephTest::RestoreLogLevels(mPrevious);
}

void LogCapture::Write(const std::string& line)
{
    std::lock_guard lock(mMutex);
    mLines.push_back(line);
}

std::vector<std::string> LogCapture::Lines() const
{
    // Returns a copy, so Messages and Contains walk through the lines without the lock while other
    // threads go on logging. The mutex is not recursive: this must not be called with it held.
    std::lock_guard lock(mMutex);
    return mLines;
}

std::vector<std::string> LogCapture::Messages() const
{
    std::vector<std::string> messages;
    for (const std::string& line : Lines()) {
        std::size_t start = 0;
        // Skips four separators: "a | b | c | d | text" gives "text", and a separator inside the
        // message itself is kept. A line with fewer than four is returned whole.
        for (int field = 0; field < 4 && start != std::string::npos; ++field) {
            start = line.find(" | ", start);
            if (start != std::string::npos)
                start += 3;
        }
        std::string message = start == std::string::npos ? line : line.substr(start);
        if (!message.empty() && message.back() == '\n')
            message.pop_back();
        messages.push_back(message);
    }
    return messages;
}

bool LogCapture::Contains(std::string_view text) const
{
    // Searches the full lines, so text in the fields before the message matches too.
    for (const std::string& line : Lines()) {
        if (line.find(text) != std::string::npos)
            return true;
    }
    return false;
}

void LogCapture::Clear()
{
    std::lock_guard lock(mMutex);
    mLines.clear();
}

// ---- TempResources ---------------------------------------------------------------------------

std::filesystem::path TempResources::AddSolidImage(const std::string& relativePath, int width, int height,
                                                   juce::Colour colour)
{
    juce::Image image(juce::Image::ARGB, width, height, true);
    image.clear(image.getBounds(), colour);
    // The path must be relative: joining an absolute one with / would drop the root.
    const std::filesystem::path path = Root() / relativePath;
    if (!WritePng(image, path))
        ADD_FAILURE() << "could not write " << path;
    return path;
}

std::vector<std::filesystem::path> TempResources::AddImageStrip(const std::string& relativeBase, int frames, int width,
                                                                int height,
                                                                const std::function<juce::Colour(int)>& colourOf)
{
    std::vector<std::filesystem::path> paths;
    // The numbers have no leading zeros: base "k" with 3 frames gives k1.png, k2.png and k3.png.
    // With no frames the list is empty and colourOf is not called.
    for (int frame = 1; frame <= frames; ++frame)
        paths.push_back(AddSolidImage(relativeBase + std::to_string(frame) + ".png", width, height, colourOf(frame)));
    return paths;
}

std::filesystem::path TempResources::AddTextFile(const std::string& relativePath, const std::string& content)
{
    const std::filesystem::path path = Root() / relativePath;
    // WriteFile creates no folders, so they have to exist before it runs.
    std::filesystem::create_directories(path.parent_path());
    ZephTest::WriteFile(path, content);
    return path;
}

bool PumpUntil(const std::function<bool()>& done, int seconds)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    // The condition is tested before the clock, so one that holds already succeeds without a turn
    // of the loop, even with a limit of 0 seconds.
    while (!done()) {
        if (std::chrono::steady_clock::now() > giveUp)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
    }
    return true;
}

} // namespace ZephGuiTest
