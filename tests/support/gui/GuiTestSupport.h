#pragma once

// Helpers of the GUI tests: component snapshots probed at chosen pixels (the snapshot is written
// as a PNG beside the test log when a probe fails), a mouse-event builder, a log capture sink and
// a scratch resources folder with images generated at test time. Message thread only.

#include "basictools/log/Log.h"
#include "support/TestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ZephGuiTest {

// ---- Snapshots -------------------------------------------------------------------------------

// The component painted by the software renderer at scale 1, children included; no window needed.
juce::Image Snapshot(juce::Component& component);

struct PixelProbe
{
    const char* name;
    int x;
    int y;
    juce::Colour expected;
    int tolerance = 2; // per channel, 0..255
};

// Where failing snapshots go: $ZEPH_TEST_ARTIFACTS when set, else the folder of CTest's log
// (<build>/Testing/Temporary).
std::filesystem::path ArtifactFolder();

// Checks every probe; on failure writes the image to ArtifactFolder()/<test>-<label>.png and
// names that file and each wrong pixel in the message.
::testing::AssertionResult ProbePixels(const juce::Image& image, std::initializer_list<PixelProbe> probes,
                                       std::string_view label = "snapshot");

// Runs the message loop in 10 ms turns until `done` holds: false once `seconds` went by without
// it (a generous bound: nothing is asserted on time).
bool PumpUntil(const std::function<bool()>& done, int seconds = 20);

// Writes `image` as PNG; false when it could not be written.
bool WritePng(const juce::Image& image, const std::filesystem::path& path);

// ---- Mouse events ----------------------------------------------------------------------------

// One event of the main mouse source on `component`: the pointer at `at`, the button gone down at
// `down` (dragged when the two differ), no pressure, orientation or tilt.
juce::MouseEvent MouseEventOn(juce::Component& component, juce::Point<float> at, juce::Point<float> down,
                              juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier, int clicks = 1);

// Builds juce::MouseEvents for one component (positions in its coordinates) and delivers them by
// calling the component's handlers directly, as if from the main mouse source.
class MouseEventBuilder
{
public:
    explicit MouseEventBuilder(juce::Component& target);

    MouseEventBuilder& At(float x, float y);
    MouseEventBuilder& DownAt(float x, float y); // where the button went down (defaults to At)
    MouseEventBuilder& Modifiers(juce::ModifierKeys modifiers);
    MouseEventBuilder& Clicks(int count);
    MouseEventBuilder& Dragged(bool wasDragged);

    juce::MouseEvent Build() const;

    // Each delivers one event and updates the builder as a real gesture would: Down sets the
    // down position and the left button, Drag marks the gesture dragged, Up releases the button.
    void Down(float x, float y);
    void Drag(float x, float y);
    void Up(float x, float y);
    void Click(float x, float y); // Down then Up at one place
    void Move(float x, float y);
    void Wheel(float x, float y, float deltaY);

private:
    juce::Component& mTarget;
    juce::Point<float> mPosition;
    std::optional<juce::Point<float>> mDownPosition;
    juce::ModifierKeys mModifiers;
    int mClicks = 1;
    bool mDragged = false;
    juce::Time mDownTime;
};

// ---- Log capture -----------------------------------------------------------------------------

// Turns the process log on for the given categories (all at debug unless `conf` says otherwise:
// its "category level" lines count, other keys are the capture's own) and collects every line
// written while it lives; the categories get their levels back after it (ZephTest::RaiseLogLevels:
// the logger is never destroyed under threads that log).
class LogCapture : public Kestova::CLog::Output
{
public:
    explicit LogCapture(const std::string& conf = "LogInRelease 1\ngui debug\ninternal debug\ntiming debug\n"
                                                  "description debug\n");
    ~LogCapture() override;
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    void Write(const std::string& line) override;

    std::vector<std::string> Lines() const;
    // The message part of each line (after the level field), without the final line break.
    std::vector<std::string> Messages() const;
    bool Contains(std::string_view text) const;
    void Clear();

private:
    std::vector<std::pair<std::string, std::int32_t>> mPrevious;
    mutable std::mutex mMutex;
    std::vector<std::string> mLines;
};

// ---- Resources -------------------------------------------------------------------------------

// A scratch resources folder; images are drawn by JUCE and written as PNG at test time.
class TempResources
{
public:
    TempResources() = default;

    const std::filesystem::path& Root() const { return mScratch.Path(); }

    // A PNG of one colour at `relativePath` (folders created); answers its full path.
    std::filesystem::path AddSolidImage(const std::string& relativePath, int width, int height, juce::Colour colour);
    // An image strip stored as one numbered file per frame: <base>1.png ... <base>N.png, frame k
    // filled with colourOf(k) (k from 1).
    std::vector<std::filesystem::path> AddImageStrip(const std::string& relativeBase, int frames, int width,
                                                     int height, const std::function<juce::Colour(int)>& colourOf);
    std::filesystem::path AddTextFile(const std::string& relativePath, const std::string& content);

private:
    ZephTest::ScratchFolder mScratch;
};

} // namespace ZephGuiTest
