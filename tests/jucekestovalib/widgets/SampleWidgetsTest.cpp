// The sample widgets built from GUI XML by the real builder over a parameter table: the marker's
// constraints (drag and parameter side) as tables, the waveform viewer's columns and points on a
// sine written at test time (display data and pixels), its grow-in on the animation clock, the
// multi-sample memory's slots and listeners, the sample viewer's outlines, the loader's texts,
// limits and results against a recording samples manager, and hostile sample files everywhere.

#include "../DeclarativeUI/BuilderTestSupport.h"
#include "SampleTestFiles.h"

#include "jucekestovalib/src/widgets/AnimationClock.h"
#include "jucekestovalib/src/dialogs/MessagePopup.h"
#include "jucekestovalib/src/widgets/MultiSampleMemory.h"
#include "jucekestovalib/src/widgets/SampleLoader.h"
#include "jucekestovalib/src/widgets/SampleMarker.h"
#include "jucekestovalib/src/widgets/SampleViewer.h"
#include "jucekestovalib/src/widgets/SampleWaveformViewer.h"
#include "support/LogCapture.h"
#include "support/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace sample_widgets_test {

using namespace BuilderTest;
using namespace Kestova::JuceKestovaLib;
using ZephGuiTest::MouseEventBuilder;

// The tests address parameters by these ids, while the GUI XML names them by the names given in
// SetUp, so an id and its name have to stay paired there. kPath and kPath2 hold fixed blocks of
// bytes, kVar a block of variable size, kShort a 16-byte name, and the others plain values.
constexpr std::uint32_t kPath = 0x80000001u, kPath2 = 0x80000002u, kStart = 0x80000010u, kEnd = 0x80000011u,
                        kLoopStart = 0x80000012u, kLoopEnd = 0x80000013u, kLoopOn = 0x80000014u, kShort = 0x80000020u,
                        kVar = 0x80000003u;
// The same colour as curve-color and glow-color in the XML the tests build, and kBackground is the
// bg-color that Build writes. The pixel probes compare against these constants, so a colour
// changed in the XML has to change here too.
const juce::Colour kCurve(0xFF3FD0C8u);
const juce::Colour kBackground(0xFF141519u);

// Base of the test classes below: a fresh parameter table, root and builder for each test. A test
// builds its widgets with Build, fetches them with Find, changes parameters with Set or SetPath,
// and reads the written-back values with Value.
class SampleWidgets : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ParameterTable::Parameter path{"Path", {}, 0.0f, 0.0f};
        // A fixed-size path is a 256-byte block, and all zeros is how it starts out. The same
        // object is registered a second time under another name, so both path parameters have the
        // same layout.
        path.mDataSize = 256;
        path.mData.assign(256, 0);
        parameters.Add(kPath, path);
        path.mName = "Path2";
        parameters.Add(kPath2, path);
        ParameterTable::Parameter variable{"PathVar", {}, 0.0f, 0.0f};
        // This one has no fixed size, which lets a test tell a block of no bytes from a block that
        // holds a single NUL.
        variable.mVariableData = true;
        parameters.Add(kVar, variable);
        parameters.Add(kStart, {"Start", {}, 0.0f, 0.0f});
        parameters.Add(kEnd, {"End", {}, 1.0f, 1.0f});
        parameters.Add(kLoopStart, {"LoopStart", {}, 0.0f, 0.0f});
        parameters.Add(kLoopEnd, {"LoopEnd", {}, 1.0f, 1.0f});
        parameters.Add(kLoopOn, {"LoopOn", {"Off", "On"}, 1.0f, 0.0f});
        ParameterTable::Parameter name{"ShortName", {}, 0.0f, 0.0f};
        name.mDataSize = 16;
        name.mData.assign(16, 0);
        parameters.Add(kShort, name);
        parameters.Add(0x80000030u, {"Level", {}, 0.5f, 0.5f});
    }
    // Tests install clocks that capture a local variable by reference. Putting the default clock
    // back here keeps a later test from calling one whose variable is gone, also when a test stops
    // early at a failed assertion.
    void TearDown() override { SetAnimationClock({}); }

    // Wraps the given elements in a complete page and builds it. The shared components stand in a
    // section of their own ahead of the visible ones. A failed build is recorded with the
    // builder's error and returned as false, so callers can stop before they look for widgets. The
    // file name is fixed, so a second call in one test overwrites the first page.
    bool Build(const std::string& body, const std::string& shared = "", int w = 400, int h = 100)
    {
        const std::string path = files.Write("samples.xml", "<rootnode><sharedcomponents>" + shared +
                                                                "</sharedcomponents><components x=\"0\" y=\"0\" w=\"" +
                                                                std::to_string(w) + "\" h=\"" + std::to_string(h) +
                                                                "\" bg-color=\"FF141519\">" + body +
                                                                "</components></rootnode>");
        const bool built = builder.BuildUI(path, "", false);
        EXPECT_TRUE(built) << builder.GetLastError();
        return built;
    }
    // Gives null both for an unknown name and for a component of another type, so callers assert
    // on the result before using it.
    template <typename T>
    T* Find(const std::string& name)
    {
        return dynamic_cast<T*>(builder.FindComponent(name));
    }
    // The parameter changes as the host would change it: every binding hears of it.
    void SetPath(std::uint32_t id, const std::string& path) { parameters.SetDataFromOutside(id, path); }
    // Goes through the table's outside-change path, so bound widgets react as they would to
    // automation. Tests that want to set a value without that reaction write mValue directly
    // instead.
    void Set(std::uint32_t id, float value) { parameters.SetFromOutside(id, value); }
    // Reads the table, not the widget, which is how the tests check write-back. The id must be one
    // registered in SetUp, as the lookup is dereferenced unchecked.
    float Value(std::uint32_t id) { return parameters.Find(id)->mValue; }

    // Members are destroyed in reverse order: the builder first, then the root with its
    // components, then the table they are bound to, and the folders last. Keep the table ahead of
    // the root and the builder.
    ZephTest::ScratchFolder scratch;
    GuiFiles files;
    ParameterTable parameters;
    SmartComponent root{"Root"};
    TestBuilder builder{parameters, &root};
};

// ---- Marker ------------------------------------------------------------------------------------

constexpr const char* kMarkerXml =
    "<samplemarker title=\"M\" x=\"0\" y=\"0\" w=\"1000\" h=\"100\" min-loop-w=\"1000\" ATTRS>"
    "<multiple_params param=\"Start\" title=\"Sample Start\"/><multiple_params param=\"End\" title=\"Sample End\"/>"
    "<multiple_params param=\"LoopStart\" title=\"Loop Start\"/><multiple_params param=\"LoopEnd\" title=\"Loop End\"/>"
    "<multiple_params param=\"LoopOn\" title=\"Loop Active\"/></samplemarker>";

// Puts extra attributes in place of the ATTRS word in the template, or removes the word when there
// are none. The template lists sample start, sample end, loop start, loop end and the loop switch
// in that order, and the first four are the marker indices 0 to 3 that GetPosition takes.
std::string MarkerXml(const std::string& attributes = "")
{
    std::string xml = kMarkerXml;
    xml.replace(xml.find("ATTRS"), 5, attributes);
    return xml;
}

// Four positions as fractions of the sample, in the order of the marker indices, so start is
// GetPosition(0) and loopEnd is GetPosition(3).
struct Markers
{
    float start, end, loopStart, loopEnd;
};

// The host (automation, a preset) sets one marker; the constraint step answers and writes back.
TEST_F(SampleWidgets, MarkerParameterSideConstraints)
{
    // The smallest loop as a fraction: min-loop-w asks for 1000 samples and the length set below
    // is 44100, which gives about 0.0227. Both numbers have to change together with this one.
    constexpr float m = 1000.0f / 44100.0f;
    struct Case
    {
        const char* name;
        Markers before;
        std::uint32_t id;
        float value;
        Markers after;
    };
    // In the first case start 0.8 is cut to 0.5 - 0.0227 = 0.4773; the loop start is raised to
    // that value, and so is the loop end, which was 0.4. The loop is left with no width, whereas a
    // drag of the start keeps the minimum width, as the next test shows. In the fifth, end 0.1
    // becomes 0.4 + 0.0227 and takes the loop end down with it.
    const Case cases[] = {
        {"start pushed past the end stops min loop before it and pushes the loop to itself",
         {0.0f, 0.5f, 0.1f, 0.4f}, kStart, 0.8f, {0.5f - m, 0.5f, 0.5f - m, 0.5f - m}},
        {"start below 0 is 0", {0.2f, 0.9f, 0.3f, 0.6f}, kStart, -0.5f, {0.0f, 0.9f, 0.3f, 0.6f}},
        {"end below the loop end takes the loop end along", {0.0f, 1.0f, 0.1f, 0.4f}, kEnd, 0.3f, {0.0f, 0.3f, 0.1f, 0.3f}},
        {"end above 1 is written back as 1", {0.0f, 0.5f, 0.1f, 0.4f}, kEnd, 1.5f, {0.0f, 1.0f, 0.1f, 0.4f}},
        {"end below start + min loop", {0.4f, 0.9f, 0.4f, 0.9f}, kEnd, 0.1f, {0.4f, 0.4f + m, 0.4f, 0.4f + m}},
        {"loop start kept inside the region", {0.2f, 0.8f, 0.3f, 0.6f}, kLoopStart, 0.05f, {0.2f, 0.8f, 0.2f, 0.6f}},
        {"loop start at least min loop before the loop end", {0.0f, 1.0f, 0.2f, 0.6f}, kLoopStart, 0.7f,
         {0.0f, 1.0f, 0.6f - m, 0.6f}},
        {"loop end kept inside the region", {0.0f, 0.7f, 0.2f, 0.6f}, kLoopEnd, 0.95f, {0.0f, 0.7f, 0.2f, 0.7f}},
        {"minimum loop width", {0.0f, 1.0f, 0.2f, 0.6f}, kLoopEnd, 0.2f, {0.0f, 1.0f, 0.2f, 0.2f + m}},
        {"not a number leaves the marker", {0.0f, 1.0f, 0.2f, 0.6f}, kLoopEnd, std::nanf(""), {0.0f, 1.0f, 0.2f, 0.6f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        root.DeleteAllChildren();
        SmartComponent fresh("Root");
        // The starting positions are written straight into the table before the marker exists.
        // Setting them one by one on a live marker would run the constraint step on half-set
        // combinations and could change them.
        parameters.Find(kStart)->mValue = c.before.start;
        parameters.Find(kEnd)->mValue = c.before.end;
        parameters.Find(kLoopStart)->mValue = c.before.loopStart;
        parameters.Find(kLoopEnd)->mValue = c.before.loopEnd;
        TestBuilder b(parameters, &fresh);
        const std::string path = files.Write("m.xml", "<rootnode><components x=\"0\" y=\"0\" w=\"1000\" h=\"100\">" +
                                                          MarkerXml() + "</components></rootnode>");
        ASSERT_TRUE(b.BuildUI(path, "", false)) << b.GetLastError();
        auto* marker = dynamic_cast<SampleMarker*>(b.FindComponent("M"));
        ASSERT_NE(marker, nullptr);
        // The minimum loop is given in samples, so the marker needs the sample's length before it
        // can turn it into a fraction.
        marker->SetSampleLength(44100);
        parameters.Find(c.id)->mValue = c.value; // the host's value, as it comes
        // Because mValue was written without a notification, this call is the single update the
        // marker gets for the change, and the id tells it which marker moved.
        marker->UpdateViewFromModel(static_cast<std::int32_t>(c.id));
        const Markers got{marker->GetPosition(0), marker->GetPosition(1), marker->GetPosition(2), marker->GetPosition(3)};
        EXPECT_NEAR(got.start, c.after.start, 1e-5f);
        EXPECT_NEAR(got.end, c.after.end, 1e-5f);
        EXPECT_NEAR(got.loopStart, c.after.loopStart, 1e-5f);
        EXPECT_NEAR(got.loopEnd, c.after.loopEnd, 1e-5f);
        // Every marker's parameter holds what the marker shows.
        EXPECT_NEAR(Value(kStart), got.start, 1e-5f);
        EXPECT_NEAR(Value(kEnd), got.end, 1e-5f);
        EXPECT_NEAR(Value(kLoopStart), got.loopStart, 1e-5f);
        // For the not-a-number case this also proves the write-back: EXPECT_NEAR fails on NaN, so
        // the parameter has to hold 0.6 again and not just the marker.
        EXPECT_NEAR(Value(kLoopEnd), got.loopEnd, 1e-5f);
    }
}

// Drags from the handles, in pixels of a 1000-pixel marker (x = position x 1000).
TEST_F(SampleWidgets, MarkerDragConstraintsAndPushAlong)
{
    constexpr float m = 1000.0f / 44100.0f;
    struct Case
    {
        const char* name;
        const char* attributes;
        Markers before;
        // Sample markers have their handles at the top edge (y 3) and loop markers at the bottom
        // (y 97). Start handles extend to the right of their line and end handles to the left, so
        // a loop end at 0.6 is grabbed at 598 and a loop start at 0.4 at 402.
        float grabX, grabY; // on the dragged marker's handle
        float toX;
        Markers after;
    };
    // The marker takes the pointer's own x and not the distance moved: grabbed at 2 and released
    // at 300, the start is 0.3 and not 0.298. With preserve-loop-size, start 0.5 meets a loop of
    // 0.2 to 0.6 and carries it to 0.5 to 0.9. The loop is not shifted by the start's full travel
    // of 0.5, which would put its start at 0.7.
    const Case cases[] = {
        {"loop end towards the loop start stops min loop after it", "", {0.0f, 1.0f, 0.2f, 0.6f}, 598, 97, 100,
         {0.0f, 1.0f, 0.2f, 0.2f + m}},
        {"start past the loop start pushes it along", "", {0.0f, 1.0f, 0.2f, 0.6f}, 2, 3, 300, {0.3f, 1.0f, 0.3f, 0.6f}},
        {"start past loop end - min pushes the loop end to start + min", "", {0.0f, 1.0f, 0.2f, 0.6f}, 2, 3, 700,
         {0.7f, 1.0f, 0.7f, 0.7f + m}},
        {"start stops min loop before the end", "", {0.0f, 0.5f, 0.2f, 0.4f}, 2, 3, 900,
         {0.5f - m, 0.5f, 0.5f - m, 0.5f}},
        {"end past the loop pulls both loop markers", "", {0.0f, 1.0f, 0.2f, 0.6f}, 998, 3, 100,
         {0.0f, 0.1f, 0.1f - m, 0.1f}},
        {"preserve loop size carries the loop with the start", "preserve-loop-size=\"1\"", {0.0f, 1.0f, 0.2f, 0.6f}, 2,
         3, 500, {0.5f, 1.0f, 0.5f, 0.9f}},
        {"loop start stays inside the region", "", {0.3f, 1.0f, 0.4f, 0.6f}, 402, 97, 100, {0.3f, 1.0f, 0.3f, 0.6f}},
        {"outside the widget is clamped to 1", "", {0.0f, 0.5f, 0.2f, 0.4f}, 498, 3, 1600, {0.0f, 1.0f, 0.2f, 0.4f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new root and builder for each case, so neither the positions nor the
        // preserve-loop-size switch of one case reaches the next.
        SmartComponent fresh("Root");
        parameters.Find(kStart)->mValue = c.before.start;
        parameters.Find(kEnd)->mValue = c.before.end;
        parameters.Find(kLoopStart)->mValue = c.before.loopStart;
        parameters.Find(kLoopEnd)->mValue = c.before.loopEnd;
        TestBuilder b(parameters, &fresh);
        const std::string path = files.Write("m.xml", "<rootnode><components x=\"0\" y=\"0\" w=\"1000\" h=\"100\">" +
                                                          MarkerXml(c.attributes) + "</components></rootnode>");
        ASSERT_TRUE(b.BuildUI(path, "", false)) << b.GetLastError();
        auto* marker = dynamic_cast<SampleMarker*>(b.FindComponent("M"));
        ASSERT_NE(marker, nullptr);
        marker->SetSampleLength(44100);
        MouseEventBuilder mouse(*marker);
        // The pointer first arrives over the handle, then presses. The drag goes by way of the
        // halfway point, so markers pushed along in the first step must still come out right after
        // the second.
        mouse.Move(c.grabX, c.grabY);
        mouse.Down(c.grabX, c.grabY);
        mouse.Drag((c.grabX + c.toX) * 0.5f, c.grabY);
        mouse.Drag(c.toX, c.grabY);
        EXPECT_FALSE(marker->DragValueText().empty()) << "the dragged value shows while dragging";
        mouse.Up(c.toX, c.grabY);
        EXPECT_TRUE(marker->DragValueText().empty());
        // On a 1000-pixel marker this tolerance is a tenth of a pixel, fine enough to notice a
        // grab offset of 2 pixels. The parameters are then compared with the marker more tightly,
        // because they should hold the same value.
        EXPECT_NEAR(marker->GetPosition(0), c.after.start, 1e-4f);
        EXPECT_NEAR(marker->GetPosition(1), c.after.end, 1e-4f);
        EXPECT_NEAR(marker->GetPosition(2), c.after.loopStart, 1e-4f);
        EXPECT_NEAR(marker->GetPosition(3), c.after.loopEnd, 1e-4f);
        EXPECT_NEAR(Value(kStart), marker->GetPosition(0), 1e-5f);
        EXPECT_NEAR(Value(kEnd), marker->GetPosition(1), 1e-5f);
        EXPECT_NEAR(Value(kLoopStart), marker->GetPosition(2), 1e-5f);
        EXPECT_NEAR(Value(kLoopEnd), marker->GetPosition(3), 1e-5f);
    }
}

TEST_F(SampleWidgets, MarkerHitTestLockAndSlotsMatchTheViewersSignals)
{
    // The marker is 1000 pixels wide and 100 high, so a position times 1000 is its x, and the
    // halves meet at y 50. The viewer is there for its signals and is not connected to the marker.
    ASSERT_TRUE(Build(MarkerXml() + "<samplewaveformviewer title=\"W\" param=\"Path\" x=\"0\" y=\"0\" w=\"400\" h=\"100\"/>",
                      "", 1000, 100));
    auto* marker = Find<SampleMarker>("M");
    auto* viewer = Find<SampleWaveformViewer>("W");
    ASSERT_NE(marker, nullptr);
    ASSERT_NE(viewer, nullptr);
    Set(kLoopStart, 0.25f);
    Set(kLoopEnd, 0.6f);
    // Handles hit anywhere inside; a line only closer than 0.15 x H (15 pixels).
    EXPECT_EQ(marker->HitTest({8.0f, 7.5f}), SampleMarker::kSampleStart);
    // The loop start's line is at x 250, so this point is 14 pixels away and near enough. It
    // misses because of its height, and the next line hits with the same x in the lower half.
    EXPECT_EQ(marker->HitTest({264.0f, 30.0f}), SampleMarker::kNoMarker) << "upper half: the sample markers only";
    EXPECT_EQ(marker->HitTest({264.0f, 70.0f}), SampleMarker::kLoopStart);
    EXPECT_EQ(marker->HitTest({266.0f, 60.0f}), SampleMarker::kNoMarker) << "16 pixels off misses";
    EXPECT_EQ(marker->HitTest({995.0f, 5.0f}), SampleMarker::kSampleEnd);
    // While locked, automation moves markers without the constraint step and without write-back.
    marker->SetLocked(true);
    // Loop start 0.9 lies past the loop end at 0.6, which the constraint step would not allow.
    // That it stays 0.9 in both the marker and the table shows that the step was skipped.
    Set(kLoopStart, 0.9f);
    EXPECT_FLOAT_EQ(marker->GetPosition(SampleMarker::kLoopStart), 0.9f);
    EXPECT_FLOAT_EQ(Value(kLoopStart), 0.9f);
    marker->SetLocked(false);
    // The viewer's signals and the marker's slot of the same name have the same signature.
    for (const char* name : {"SampleLength"}) {
        // An entry carries a type tag for its signature next to the holder. Comparing the tags
        // checks that the two ends could be joined by name without connecting them.
        SignalSlotEntry signal, slot;
        ASSERT_TRUE(viewer->GetSignal(name, signal)) << name;
        ASSERT_TRUE(marker->GetSlot(name, slot)) << name;
        EXPECT_EQ(signal.mType, slot.mType) << name;
    }
    SignalSlotEntry zoom, newZoom, viewerSlot;
    ASSERT_TRUE(viewer->GetSignal("ZoomChanged", zoom));
    ASSERT_TRUE(marker->GetSlot("NewZoom", newZoom));
    ASSERT_TRUE(viewer->GetSlot("NewZoom", viewerSlot));
    EXPECT_EQ(zoom.mType, newZoom.mType);
    EXPECT_EQ(viewerSlot.mType, newZoom.mType);
    // The two doubles are the visible share of the sample and the position of the view, in that
    // order, as the NewZoom calls in the viewer tests use them.
    EXPECT_EQ(zoom.mType, e_void_double_double);
}

TEST_F(SampleWidgets, MarkerWithoutParametersIsRefused)
{
    // Calls the builder directly because Build would record the expected refusal as a test
    // failure. The error has to name the component by its title.
    const std::string path = files.Write("bad.xml", "<rootnode><components x=\"0\" y=\"0\" w=\"100\" h=\"100\">"
                                                    "<samplemarker title=\"Bare\" x=\"0\" y=\"0\" w=\"10\" h=\"10\"/>"
                                                    "</components></rootnode>");
    EXPECT_FALSE(builder.BuildUI(path, "", false));
    EXPECT_NE(builder.GetLastError().find("Missing parameters for component 'Bare' "), std::string::npos)
        << builder.GetLastError();
}

// The marker's switches take exactly "0" or "1": any other value stops the build and names it.
TEST_F(SampleWidgets, MarkerSwitchesAreStrictlyZeroOrOne)
{
    struct Case
    {
        const char* attributes;
        const char* error; // nullptr: built
    };
    // Errors are matched as parts of the builder's text, so a case can give the whole message or
    // just the piece that identifies the attribute. The value 01 is refused although it equals 1
    // as a number, so the check is on the text.
    const Case cases[] = {
        {"fill-outside-markers=\"0\" with-bottom-line=\"1\"", nullptr},
        {"fill-outside-markers=\"2\"",
         "Invalid argument for attribute fill-outside-markers in node samplemarker: required 0 or 1 instead of : 2"},
        {"preserve-loop-size=\"true\"", "attribute preserve-loop-size in node samplemarker: required 0 or 1"},
        {"hide-loop-markers-when-unactive=\"01\"", "hide-loop-markers-when-unactive in node samplemarker"},
    };
    for (const Case& c : cases) {
        // A refused build may leave its root half filled, so each case gets its own root and
        // builder.
        SmartComponent caseRoot("Root");
        TestBuilder caseBuilder(parameters, &caseRoot);
        const std::string path = files.Write("switches.xml", "<rootnode><components x=\"0\" y=\"0\" w=\"1000\" h=\"100\">" +
                                                                 MarkerXml(c.attributes) + "</components></rootnode>");
        const bool built = caseBuilder.BuildUI(path, "", false);
        if (c.error == nullptr) {
            EXPECT_TRUE(built) << c.attributes << ": " << caseBuilder.GetLastError();
        } else {
            EXPECT_FALSE(built) << c.attributes;
            EXPECT_NE(caseBuilder.GetLastError().find(c.error), std::string::npos)
                << c.attributes << ": " << caseBuilder.GetLastError();
        }
    }
}

// ---- Waveform viewer -----------------------------------------------------------------------------

class Viewer : public SampleWidgets
{
protected:
    // The page and the viewer get the same size, so a pixel in a snapshot of the root is the same
    // pixel in the viewer. Gives null when the build fails.
    SampleWaveformViewer* MakeViewer(int width = 400, int height = 100)
    {
        if (!Build("<samplewaveformviewer title=\"W\" param=\"Path\" x=\"0\" y=\"0\" w=\"" + std::to_string(width) +
                       "\" h=\"" + std::to_string(height) + "\" curve-color=\"FF3FD0C8\" glow-color=\"FF3FD0C8\"/>",
                   "", width, height))
            return nullptr;
        return Find<SampleWaveformViewer>("W");
    }
    // The path set and loaded as the message loop would (timer 0), the grow-in finished.
    void Load(SampleWaveformViewer& viewer, const std::string& path)
    {
        // Setting the path does not read the file by itself in these tests; timer 0 is called by
        // hand to do it. Timer 1 is the grow-in.
        SetPath(kPath, path);
        viewer.timerCallback(0);
        std::int64_t now = 0;
        SetAnimationClock([&now] { return now; });
        // The phase advances 0.1 per 33 ms counted from the first tick, so the ten steps take 330
        // ms. Twelve ticks of 34 ms cover 374 ms after the first one, enough to reach the full
        // amplitude without waiting in real time.
        for (int tick = 0; tick < 12; ++tick) {
            now += 34'000'000;
            viewer.timerCallback(1);
        }
        // The installed clock refers to the local variable now, so it is replaced before this
        // function returns.
        SetAnimationClock({});
    }
};

TEST_F(Viewer, FarOutOneColumnPerPixelZoomedInOnePointPerSample)
{
    auto* viewer = MakeViewer();
    ASSERT_NE(viewer, nullptr);
    const std::string sine = scratch / "sine.wav";
    ASSERT_TRUE(SampleTestFiles::Write(sine, 1, 44100, 44100, SampleTestFiles::Sine(100.0, 0.5)));
    Load(*viewer, sine);
    ASSERT_DOUBLE_EQ(viewer->GetLength(), 44100.0);
    // Far out, the data is a top and a bottom value for each column. Zoomed in, it is a list of
    // points. The test fetches the data again after each zoom so that the checks see the new
    // picture.
    auto d = viewer->GetDisplayData();
    ASSERT_FALSE(d->mPointMode);
    ASSERT_EQ(d->mTop.size(), 399u) << "a 400-pixel view draws 399 columns";
    // Each column covers about 110 samples, more than a period: the sine's full swing, negated.
    for (const std::size_t i : {0u, 100u, 398u}) {
        // The values are negated because y grows downwards: the sine's +0.5 becomes a top of -0.5.
        EXPECT_NEAR(d->mTop[i], -0.5f, 0.01f) << i;
        EXPECT_NEAR(d->mBottom[i], 0.5f, 0.01f) << i;
    }
    // Pixels: the envelope fills +-0.4 x H x 0.5 around the middle; above it the background.
    juce::Image image = ZephGuiTest::Snapshot(root);
    // With H = 100 the envelope runs from row 30 to row 70, so rows 35 and 65 are inside it and
    // rows 10 and 90 well outside.
    EXPECT_TRUE(ZephGuiTest::ProbePixels(image,
                                         {{"envelope above the middle", 200, 35, kCurve, 40},
                                          {"envelope below the middle", 200, 65, kCurve, 40},
                                          {"above the envelope", 200, 10, kBackground, 12},
                                          {"below the envelope", 200, 90, kBackground, 12}},
                                         "sine-far-out"));

    // 200 samples in view: 201 points, 2 pixels apart, each one sample.
    viewer->NewZoom(200.0 / 44100.0, 0.0);
    d = viewer->GetDisplayData();
    ASSERT_TRUE(d->mPointMode);
    ASSERT_EQ(d->mPoints.size(), 201u);
    EXPECT_NEAR(d->mPoints[1].x - d->mPoints[0].x, 2.0f, 1e-3f);
    EXPECT_NEAR(d->mPoints.back().x, 400.0f, 1e-3f);
    for (const std::size_t k : {0u, 25u, 75u, 130u})
        EXPECT_NEAR(d->mPoints[k].y, -0.5f * std::sin(2.0 * SampleTestFiles::kPi * k / 100.0), 1e-5) << k;
    image = ZephGuiTest::Snapshot(root);
    // Sample 25 is the crest (+0.5): 20 pixels above the middle at x 50; sample 75 the trough.
    EXPECT_TRUE(ZephGuiTest::ProbePixels(image,
                                         {{"crest", 50, 30, kCurve, 40},
                                          {"trough", 150, 70, kCurve, 40},
                                          {"under the crest", 50, 62, kBackground, 12}},
                                         "sine-zoomed-in"));
    // Less than a sample: a flat line at mid height.
    viewer->NewZoom(0.5 / 44100.0, 0.5);
    // With half a sample in view there is no pair of samples to join, and the picture becomes two
    // points, the ends of the flat line.
    d = viewer->GetDisplayData();
    ASSERT_EQ(d->mPoints.size(), 2u);
    EXPECT_EQ(d->mPoints[0].y, 0.0f);
    // Zoom values outside the sample are kept inside it.
    viewer->NewZoom(5.0, -3.0);
    // A visible share of 5 is cut to the whole sample, which leaves 0 as the one possible start,
    // so the requested -3 ends up there too.
    EXPECT_EQ(viewer->GetZoomStart(), 0.0);
    EXPECT_EQ(viewer->GetZoomEnd(), 1.0);
}

TEST_F(Viewer, GrowInFollowsTheAnimationClock)
{
    auto* viewer = MakeViewer();
    ASSERT_NE(viewer, nullptr);
    const std::string sine = scratch / "sine.wav";
    ASSERT_TRUE(SampleTestFiles::Write(sine, 2, 48000, 4800, SampleTestFiles::Sine(100.0, 0.5)));
    // Starting the clock at one second and not at zero shows that the phase counts elapsed time
    // and not the clock's absolute value.
    std::int64_t now = 1'000'000'000;
    SetAnimationClock([&now] { return now; });
    SetPath(kPath, sine);
    viewer->timerCallback(0);
    // The load has started the grow-in but no tick has run, so the waveform begins with no height.
    EXPECT_TRUE(viewer->isTimerRunning(1));
    EXPECT_EQ(viewer->GetAmplitudeFactor(), 0.0f);
    struct Step
    {
        std::int64_t atMs;
        float phase, factor;
    };
    // factor = 1 - (c^3 - c sin(pi c) / 6) with c = 1 - phase; the phase steps 0.1 per 33 ms.
    const Step steps[] = {{34, 0.0f, 0.0f}, {34 * 4, 0.3f, 1.0f - (0.343f - 0.7f * std::sin(0.7f * 3.14159265f) / 6.0f)},
                          {34 * 8, 0.7f, 1.0135f}, {34 * 12, 1.0f, 1.0f}};
    // At 136 ms, 102 ms have passed since the first tick: three whole steps, phase 0.3, factor
    // about 0.751. At 272 ms it is seven steps, c = 0.3, and the factor is 1 - (0.027 - 0.0405) =
    // 1.0135: the curve overshoots before it settles. At 408 ms eleven steps have passed and the
    // phase is held at 1. Callbacks may be far apart, as the phase follows the clock and not their
    // number.
    for (const Step& s : steps) {
        now = 1'000'000'000 + s.atMs * 1'000'000;
        viewer->timerCallback(1);
        EXPECT_NEAR(viewer->GetGrowPhase(), s.phase, 1e-4f) << s.atMs;
        EXPECT_NEAR(viewer->GetAmplitudeFactor(), s.factor, 2e-4f) << s.atMs;
    }
    EXPECT_FALSE(viewer->isTimerRunning(1)) << "the grow-in stops by itself";
    // The same path again does not reload (no new grow-in).
    SetPath(kPath, sine);
    viewer->timerCallback(0);
    EXPECT_FALSE(viewer->isTimerRunning(1));
}

TEST_F(Viewer, BadFilesAreLoggedAndLeaveAnEmptyView)
{
    auto* viewer = MakeViewer();
    ASSERT_NE(viewer, nullptr);
    const std::string good = scratch / "good.wav";
    ASSERT_TRUE(SampleTestFiles::Write(good, 1, 44100, 4410, SampleTestFiles::Sine(100.0, 0.5)));
    for (const SampleTestFiles::Hostile& bad : SampleTestFiles::WriteHostile(scratch)) {
        SCOPED_TRACE(bad.name);
        // A good file is loaded before each bad one, so an empty view afterwards is the work of
        // the bad file and not the state the viewer started in.
        Load(*viewer, good);
        ASSERT_FALSE(viewer->GetSamples().empty());
        // Capture starts after the good load, so what it holds belongs to the bad file. The search
        // below also asks for the full path in the line.
        ZephTest::LogCapture log({"internal", "audio_engine"});
        Load(*viewer, bad.path);
        EXPECT_TRUE(viewer->GetSamples().empty());
        EXPECT_EQ(viewer->GetLength(), 0.0);
        const auto d = viewer->GetDisplayData();
        EXPECT_TRUE(d->mTop.empty());
        // What is drawn is at most a flat line.
        for (const auto& p : d->mPoints)
            EXPECT_EQ(p.y, 0.0f);
        bool logged = false;
        for (const std::string& line : log.Messages())
            logged = logged || line.find("Failed to read file " + bad.path) != std::string::npos;
        EXPECT_TRUE(logged) << bad.path;
    }
    // Data that is not a number reads as silence: a finite, flat picture.
    const std::string nan = scratch / "nan.wav";
    // Every third sample is NaN and the rest are silence. At 4410 samples over 400 pixels a column
    // covers about 11 samples, so each column meets several NaNs while its top and bottom are
    // worked out.
    ASSERT_TRUE(SampleTestFiles::Write(nan, 1, 44100, 4410, [](std::int64_t f, int) {
        return f % 3 == 0 ? std::numeric_limits<float>::quiet_NaN() : 0.0f;
    }));
    Load(*viewer, nan);
    const auto d = viewer->GetDisplayData();
    // The file itself is valid and keeps its length, so the view has its usual number of columns.
    // It is not the empty view that unreadable files give.
    ASSERT_EQ(d->mTop.size(), 399u);
    for (std::size_t i = 0; i < d->mTop.size(); ++i) {
        ASSERT_TRUE(std::isfinite(d->mTop[i]) && std::isfinite(d->mBottom[i])) << i;
        EXPECT_EQ(d->mTop[i], 0.0f) << i;
    }
}

TEST_F(Viewer, EmptyPathSignalsAndAClickAsksForASample)
{
    // Uses the variable-size parameter because the test has to tell an empty block from one
    // holding a NUL byte.
    ASSERT_TRUE(Build("<samplewaveformviewer title=\"W\" param=\"PathVar\" x=\"0\" y=\"0\" w=\"400\" h=\"100\"/>"));
    auto* viewer = Find<SampleWaveformViewer>("W");
    ASSERT_NE(viewer, nullptr);
    std::vector<int> empties;
    int clicks = 0;
    SignalSlotEntry empty, click;
    ASSERT_TRUE(viewer->GetSignal("EmptySample", empty));
    ASSERT_TRUE(viewer->GetSignal("ClickOnEmptyWaveform", click));
    // A signal's entry holds a pointer to the signal, so the cast names a pointer type. The
    // signature has to match exactly, or any_cast throws.
    boost::any_cast<Signal<void(int)>*>(empty.mHolder)->connect([&](int v) { empties.push_back(v); });
    boost::any_cast<Signal<void()>*>(click.mHolder)->connect([&] { ++clicks; });
    SetPath(kVar, "");
    MouseEventBuilder(*viewer).Click(10, 10);
    EXPECT_EQ(clicks, 1) << "a click on an empty waveform asks for a sample";
    // A block holding a NUL byte is not an empty path: it opens nothing and draws a flat line.
    SetPath(kVar, std::string(1, '\0'));
    MouseEventBuilder(*viewer).Click(10, 10);
    viewer->timerCallback(0);
    // The signal sent 1 for the empty path and 0 for the block with the NUL byte. The click count
    // stays at one because the second click met a path that counts as present, although it opens
    // nothing.
    EXPECT_EQ(empties, (std::vector<int>{1, 0}));
    EXPECT_EQ(clicks, 1);
    const auto d = viewer->GetDisplayData();
    ASSERT_EQ(d->mPoints.size(), 2u);
    EXPECT_EQ(d->mPoints[0].y, 0.0f);
}

// ---- Multi-sample memory and sample viewer ---------------------------------------------------

class Memory : public SampleWidgets
{
protected:
    // Notes the slots it is told about, in order, so a test can check both which listener was
    // called and how often. The tests fill in mSlotIndex and mMemory themselves, and set mMemory
    // back to null once the recorder has left the memory.
    struct Recorder : MultiSampleMemory::Listener
    {
        void OnSampleChanged(std::int64_t slot) override { told.push_back(slot); }
        std::vector<std::int64_t> told;
    };
    // Builds the memory as a shared component with two slots, Path as slot 0 and Path2 as slot 1.
    // A viewer finds it by the same memory-index, 3, and listens to slot 0. The popup is part of
    // the page because the memory shows its messages there.
    MultiSampleMemory* BuildMemory(const std::string& maxDuration = "")
    {
        const std::string memory = "<multi_sample_memory title=\"Mem\" memory-index=\"3\" " + maxDuration +
                                   "><multiple_params param=\"Path\"/><multiple_params param=\"Path2\"/>"
                                   "</multi_sample_memory>";
        const std::string popup = "<message-popup title=\"MessagePopup\" x=\"0\" y=\"0\" w=\"200\" h=\"100\" hide=\"1\">"
                                  "<button title=\"MessagePopup Title\" x=\"0\" y=\"0\" w=\"200\" h=\"20\"/>"
                                  "<label title=\"MessagePopup Message\" x=\"0\" y=\"20\" w=\"200\" h=\"40\"/>"
                                  "<button title=\"MessagePopup Buttons 1\" x=\"0\" y=\"70\" w=\"50\" h=\"20\"/>"
                                  "</message-popup>";
        if (!Build("<sampleviewer title=\"V\" memory-index=\"3\" listen-slot=\"0\" x=\"0\" y=\"0\" w=\"400\" h=\"100\" "
                   "curve-color=\"FF3FD0C8\"/>" + popup,
                   memory))
            return nullptr;
        // The test reaches the memory through the builder's list of shared bindings and picks it
        // out by type. The page defines one memory, so the first match is the right one.
        for (IViewControlled* binding : builder.GetContext().mSharedBindings)
            if (auto* m = dynamic_cast<MultiSampleMemory*>(binding))
                return m;
        return nullptr;
    }
};

TEST_F(Memory, ASlotChangeReadsWithinTheMaximumAndTellsOnlyThatSlotsListeners)
{
    MultiSampleMemory* memory = BuildMemory();
    ASSERT_NE(memory, nullptr);
    ASSERT_EQ(memory->GetSlotCount(), 2u);
    Recorder zero, one, all;
    zero.mSlotIndex = 0;
    one.mSlotIndex = 1;
    zero.mMemory = one.mMemory = all.mMemory = memory;
    memory->AddListener(&zero, 0);
    memory->AddListener(&one, 1);
    // Slot -1 listens to all slots, which the checks below confirm for a change in slot 0.
    memory->AddListener(&all, -1);
    const std::string longStereo = scratch / "long.wav";
    // Ten seconds, longer than the default maximum. The left channel is constant and the right one
    // alternates in sign, so swapped channels or a shift by one frame would show: frame 1001 is
    // odd and must read -0.5 on the right.
    ASSERT_TRUE(SampleTestFiles::Write(longStereo, 2, 48000, 10 * 48000, [](std::int64_t f, int c) {
        return c == 0 ? 0.25f : (f % 2 == 0 ? 0.5f : -0.5f);
    }));
    SetPath(kPath, longStereo);
    EXPECT_EQ(zero.told, (std::vector<std::int64_t>{0}));
    EXPECT_TRUE(one.told.empty());
    EXPECT_EQ(all.told, (std::vector<std::int64_t>{0}));
    auto d = memory->GetSampleData(0);
    EXPECT_EQ(d->mChannels, 2);
    EXPECT_EQ(d->mFrames, 288000) << "6 whole seconds at the default maximum";
    ASSERT_EQ(d->mChannel2.size(), 288000u);
    EXPECT_EQ(d->mChannel1[1000], 0.25f);
    EXPECT_EQ(d->mChannel2[1001], -0.5f);
    // Zero channels is how an empty slot looks. Slot 1 has not been given a path yet.
    EXPECT_EQ(memory->GetSampleData(1)->mChannels, 0);

    // A mono file in slot 1 leaves channel 2 empty; slot 0 keeps its record.
    const std::string mono = scratch / "mono.wav";
    ASSERT_TRUE(SampleTestFiles::Write(mono, 1, 44100, 4410, SampleTestFiles::Sine(100.0, 0.5)));
    SetPath(kPath2, mono);
    EXPECT_EQ(one.told, (std::vector<std::int64_t>{1}));
    EXPECT_EQ(zero.told.size(), 1u);
    EXPECT_EQ(memory->GetSampleData(1)->mChannels, 1);
    EXPECT_TRUE(memory->GetSampleData(1)->mChannel2.empty());
    EXPECT_EQ(memory->GetSampleData(0), d) << "the other slot's record is the same object";

    // Emptying notifies once; emptying again does nothing.
    SetPath(kPath2, "");
    SetPath(kPath2, "");
    EXPECT_EQ(one.told, (std::vector<std::int64_t>{1, 1}));
    EXPECT_EQ(memory->GetSampleData(1)->mChannels, 0);

    // A record taken for drawing stays whole while the slot is replaced.
    const MultiSampleMemory::SampleDataPtr held = memory->GetSampleData(0);
    // Replacing a slot gives it a new record and does not rewrite the old one. A drawing that
    // still holds the old record keeps its 288000 frames while the slot already reports 4410.
    SetPath(kPath, mono);
    EXPECT_EQ(held->mFrames, 288000);
    EXPECT_EQ(memory->GetSampleData(0)->mFrames, 4410);
    // Each recorder leaves with the slot it joined with, -1 included. This has to happen inside
    // the test, because the recorders are locals and go before the memory does.
    memory->RemoveListener(&zero, 0);
    memory->RemoveListener(&one, 1);
    memory->RemoveListener(&all, -1);
    zero.mMemory = one.mMemory = all.mMemory = nullptr;
}

TEST_F(Memory, TooShortAndBadFilesKeepTheSlotAndTheShortOrManyChannelledOnesOpenThePopup)
{
    // The memory keeps whole seconds, so a maximum of 500 ms leaves no frames at all, even of the
    // two-second file below.
    MultiSampleMemory* memory = BuildMemory("max-duration=\"500\"");
    ASSERT_NE(memory, nullptr);
    auto* popup = Find<MessagePopup>("MessagePopup");
    ASSERT_NE(popup, nullptr);
    Recorder zero;
    zero.mSlotIndex = 0;
    zero.mMemory = memory;
    memory->AddListener(&zero, 0);
    const std::string file = scratch / "two.wav";
    ASSERT_TRUE(SampleTestFiles::Write(file, 1, 48000, 96000, SampleTestFiles::Sine(100.0, 0.5)));
    ZephTest::LogCapture log({"internal", "audio_engine"});
    SetPath(kPath, file);
    EXPECT_TRUE(zero.told.empty());
    EXPECT_TRUE(popup->isVisible()) << "500 ms keeps nothing: the popup says why";
    auto* message = dynamic_cast<SmartComponent*>(popup->GetMessage());
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->GetText(), file + " length is less than 1ms.");
    // The popup is hidden by hand here and after each file, so the visibility check in the loop
    // tells about the current file and not an earlier one.
    popup->setVisible(false);
    for (const SampleTestFiles::Hostile& bad : SampleTestFiles::WriteHostile(scratch)) {
        SCOPED_TRACE(bad.name);
        SetPath(kPath, bad.path);
        EXPECT_TRUE(zero.told.empty());
        EXPECT_EQ(memory->GetSampleData(0)->mChannels, 0);
        // The slot remembers the path it was asked for even though the read gave it no data, and
        // its listeners are not told.
        EXPECT_EQ(memory->GetSlotPath(0), bad.path);
        // Three channels read nothing, which the length test refuses with its text; the others
        // never open.
        const bool refusedByLength = std::string(bad.name) == "three channels";
        EXPECT_EQ(popup->isVisible(), refusedByLength);
        if (refusedByLength) {
            EXPECT_EQ(message->GetText(), bad.path + " length is less than 1ms.");
        }
        popup->setVisible(false);
    }
    // The truncated, text and missing files are the three that cannot be opened.
    EXPECT_GE(log.Count("[SAMPLE MEMORY] Failed to read"), 3u) << log.All();
    memory->RemoveListener(&zero, 0);
    zero.mMemory = nullptr;
}

TEST_F(Memory, TheViewerDrawsItsSlotAsFilledOutlines)
{
    MultiSampleMemory* memory = BuildMemory();
    ASSERT_NE(memory, nullptr);
    auto* viewer = Find<SampleViewer>("V");
    ASSERT_NE(viewer, nullptr);
    // The viewer found the memory through the matching memory-index in the XML, not through any
    // call in this test.
    ASSERT_EQ(viewer->mMemory, memory);
    EXPECT_TRUE(viewer->GetOutlines()->mChannels[0].empty());
    const std::string mono = scratch / "mono.wav";
    ASSERT_TRUE(SampleTestFiles::Write(mono, 1, 44100, 44100, SampleTestFiles::Sine(100.0, 0.8)));
    SetPath(kPath, mono);
    auto o = viewer->GetOutlines();
    // The outline is one closed shape: points 0 to 399 run along the top edge from left to right,
    // and points 400 to 799 come back along the bottom. Column j therefore has its top at index j
    // and its bottom at 799 - j, which is why 200 and 599 are checked as a pair.
    ASSERT_EQ(o->mChannels[0].size(), 800u) << "2 x width points";
    EXPECT_TRUE(o->mChannels[1].empty()) << "a mono sample draws one outline";
    // Top edge at +0.8 of the half height above the middle (y up), 5 % margins.
    EXPECT_NEAR(o->mChannels[0][200].y, 50.0f + 0.8f * 45.0f, 0.5f);
    EXPECT_NEAR(o->mChannels[0][599].y, 50.0f - 0.8f * 45.0f, 0.5f);
    juce::Image image = ZephGuiTest::Snapshot(root);
    EXPECT_TRUE(ZephGuiTest::ProbePixels(image,
                                         {{"inside the outline", 200, 50, kCurve, 8},
                                          {"near the top of the swing", 200, 16, kCurve, 8},
                                          {"in the top margin", 200, 3, kBackground, 8}},
                                         "sample-viewer"));
    // Zoomed to fewer samples than pixels: an interpolated band at least 4 pixels thick.
    viewer->NewZoom(100.0 / 44100.0, 0.0);
    o = viewer->GetOutlines();
    for (std::size_t j = 0; j < 400; ++j)
        ASSERT_LE(o->mChannels[0][799 - j].y, o->mChannels[0][j].y - 4.0f + 1e-3f) << j;
    // Another slot, then the memory gone: the viewer shows nothing and stays safe.
    viewer->ListenSlot(1);
    EXPECT_TRUE(viewer->GetOutlines()->mChannels[0].empty());
}

// ---- Loader ------------------------------------------------------------------------------------

// Records what the loader asks; SetSample answers from a table by path.
class RecordingManager : public ISamplesManager
{
public:
    bool AddIndexedPath(std::int32_t, const std::string&, std::int32_t&, std::int32_t) override { return false; }
    bool SplitByIndexedFolder(const std::string&, std::string&, std::string&, std::int32_t&) override { return false; }
    // Gives back the stored text as the full path. A test can make this step fail by setting
    // resolve.
    SampleLoadResult ResolveSample(const AudioSample& sample, std::string& fullPath) override
    {
        fullPath = sample.PathText();
        return resolve;
    }
    bool SetIndexedPath(std::int32_t, std::int32_t, const std::string&, std::int32_t) override { return false; }
    SampleLoadResult ApplySample(const AudioSample&, std::uint32_t, bool, std::string&) override { return Success; }
    SampleLoadResult SetSample(const std::string& path, std::uint32_t id, bool) override
    {
        // The call is noted before it is judged, so refused paths and deletions appear in calls
        // too.
        calls.push_back(path);
        if (path.empty()) {
            samples.erase(id);
            return EmptySample;
        }
        // The limit is 259 characters. A longer path is refused before the map is touched, so the
        // previous sample stays.
        if (path.size() > 259)
            return PathTooLong;
        samples[id].SetPath(path);
        return Success;
    }
    SampleLoadResult SetPathParam(const std::string&, std::uint32_t) override { return Success; }
    std::string GetFactorySamplesFolder() const override { return {}; }
    // Looks before it reads, because operator[] would add an empty sample for an unknown id.
    AudioSample GetSample(std::uint32_t id) override { return samples.count(id) != 0 ? samples[id] : AudioSample{}; }
    const std::vector<std::uint32_t>& GetSampleParamIds() const override { return ids; }
    const std::vector<std::string>& GetExtensions() const override { return extensions; }
    void Tell(std::uint32_t id, SampleLoadResult result, const std::string& path)
    {
        // Goes through a copy of the listener set, so a listener that joins or leaves during its
        // call does not upset the loop.
        for (IListener* l : std::set<IListener*>(mListeners))
            l->OnSampleChanged(id, result, path);
    }
    std::size_t ListenerCount() const { return mListeners.size(); }

    std::vector<std::string> calls;
    std::map<std::uint32_t, AudioSample> samples;
    std::vector<std::uint32_t> ids{kPath, kPath2};
    std::vector<std::string> extensions{".wav"};
    SampleLoadResult resolve = Success;
};

TEST(SampleLoaderTexts, EveryResultAndLimitHasItsText)
{
    // The position in this list is the numeric value of the result, so Success is 0 and the text
    // for a path that is too long belongs to 10. A new result needs its text here and a higher
    // bound in the loop. Values outside the list give an empty text.
    const char* expected[] = {"Success", "Internal error", "Indexer not found", "Path not found in indexer",
                              "Path doesn't exist on filesystem", "Invalid folder path format",
                              "File not found on filesystem", "Invalid filename format", "Invalid node dependency",
                              "Empty sample", "Path to sample file is too long"};
    for (std::int32_t r = 0; r <= 10; ++r)
        EXPECT_EQ(ISampleLoader::ResultText(r), expected[r]) << r;
    EXPECT_EQ(ISampleLoader::ResultText(11), "");
    EXPECT_EQ(ISampleLoader::ResultText(-1), "");
    EXPECT_TRUE(ISampleLoader::IsSuccess(Success));
    // Emptying a sample on purpose is a success and not an error, which the loader relies on when
    // it deletes.
    EXPECT_TRUE(ISampleLoader::IsSuccess(EmptySample));
    EXPECT_FALSE(ISampleLoader::IsSuccess(FileNotFound));
    struct Limit
    {
        std::uint64_t ms;
        const char* shortText;
        const char* longText;
    };
    // The two texts treat fractions differently: the short one keeps them and the long one cuts
    // down to whole seconds. A limit of 2500 ms reads 2.5 in the first and 2 in the second.
    const Limit limits[] = {{1500, "Sample is shorter than 1.5 seconds ", "Sample is longer than 1 seconds "},
                            {2000, "Sample is shorter than 2 seconds ", "Sample is longer than 2 seconds "},
                            {2500, "Sample is shorter than 2.5 seconds ", "Sample is longer than 2 seconds "},
                            {0, "Sample is shorter than 0 seconds ", "Sample is longer than 0 seconds "}};
    for (const Limit& l : limits) {
        EXPECT_EQ(ISampleLoader::TooShortText(l.ms), l.shortText) << l.ms;
        EXPECT_EQ(ISampleLoader::TooLongText(l.ms), l.longText) << l.ms;
    }
}

class Loader : public SampleWidgets
{
protected:
    // The loaders leave the manager before it goes.
    void TearDown() override
    {
        // The manager is a member of this class while the root belongs to the base class, so the
        // manager would be destroyed first. Removing the loaders here lets them leave its listener
        // list while it still exists.
        root.DeleteAllChildren();
        SampleWidgets::TearDown();
    }
    SampleLoader* BuildLoader(const std::string& attributes, bool withShortName = true)
    {
        // Has to be set before the build, since a loader refuses to be built without a samples
        // manager. The popup must be on the same page for the same reason.
        builder.GetContext().mSamplesManager = &manager;
        const std::string popup = "<message-popup title=\"MessagePopup\" x=\"0\" y=\"0\" w=\"200\" h=\"100\" hide=\"1\">"
                                  "<button title=\"MessagePopup Title\" x=\"0\" y=\"0\" w=\"200\" h=\"20\"/>"
                                  "<label title=\"MessagePopup Message\" x=\"0\" y=\"20\" w=\"200\" h=\"40\"/>"
                                  "<button title=\"MessagePopup Buttons 1\" x=\"0\" y=\"70\" w=\"50\" h=\"20\"/>"
                                  "</message-popup>";
        const std::string shortName =
            withShortName ? "<multiple_params param=\"ShortName\" title=\"sample-short-name\"/>" : "";
        if (!Build("<sampleloader title=\"L\" param=\"Path\" x=\"0\" y=\"0\" w=\"60\" h=\"20\" text=\"Load\" " +
                       attributes + ">" + shortName + "</sampleloader>" + popup))
            return nullptr;
        auto* loader = Find<SampleLoader>("L");
        if (loader != nullptr) {
            SignalSlotEntry names;
            // From here on shown collects the names the loader sends out, without extension. The
            // connection is made after the build, so names sent while building are not in it.
            loader->GetSignal("SampleNameLoadedNoExt", names);
            boost::any_cast<Signal<void(const std::string&)>*>(names.mHolder)->connect([this](const std::string& n) {
                shown.push_back(n);
            });
        }
        return loader;
    }
    // Returns the whole 16-byte block, trailing NULs included, so a test sees the padding as well
    // as the name.
    std::string ShortName()
    {
        const auto& bytes = parameters.Find(kShort)->mData;
        return std::string(bytes.begin(), bytes.end());
    }
    std::string PopupText()
    {
        auto* popup = Find<MessagePopup>("MessagePopup");
        // A hidden popup counts as no text, which lets the cases use an empty string for a load
        // that opens none.
        return popup != nullptr && popup->isVisible() ? dynamic_cast<SmartComponent*>(popup->GetMessage())->GetText()
                                                      : std::string();
    }
    RecordingManager manager;
    std::vector<std::string> shown;
};

TEST_F(Loader, DurationLimitsDecideTheLoadAndAFailedCheckOpensThePopup)
{
    SampleLoader* loader = BuildLoader("min-duration=\"1500\" max-duration=\"2500\"");
    ASSERT_NE(loader, nullptr);
    struct Case
    {
        const char* name;
        std::int64_t frames; // at 1000 Hz: milliseconds
        bool loads;
        const char* popup;
    };
    // Both limits are inclusive. The 3000 ms file is over the 2500 ms limit, and the text says 2
    // seconds because the longer form drops the fraction.
    const Case cases[] = {
        {"1.2 s is too short", 1200, false, "Sample is shorter than 1.5 seconds "},
        {"exactly the minimum loads", 1500, true, ""},
        {"exactly the maximum loads", 2500, true, ""},
        {"3 s is too long", 3000, false, "Sample is longer than 2 seconds "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = scratch / (std::to_string(c.frames) + ".wav");
        ASSERT_TRUE(SampleTestFiles::Write(path, 1, 1000, c.frames, SampleTestFiles::Sine(10.0, 0.5)));
        // Popup and call list are cleared before each load, so both checks see just the result of
        // this one.
        Find<MessagePopup>("MessagePopup")->setVisible(false);
        manager.calls.clear();
        EXPECT_EQ(loader->LoadSampleChecked(path), c.loads);
        EXPECT_EQ(manager.calls.size(), c.loads ? 1u : 0u);
        EXPECT_EQ(PopupText(), c.popup);
    }
    // A file that does not open is not loaded, and the popup says so.
    for (const SampleTestFiles::Hostile& bad : SampleTestFiles::WriteHostile(scratch)) {
        if (std::string(bad.name) == "three channels")
            continue; // it opens: its duration decides
        SCOPED_TRACE(bad.name);
        Find<MessagePopup>("MessagePopup")->setVisible(false);
        manager.calls.clear();
        EXPECT_FALSE(loader->LoadSampleChecked(bad.path));
        EXPECT_TRUE(manager.calls.empty());
        // Compares just the beginning, since what follows depends on why the file did not open.
        EXPECT_EQ(PopupText().rfind("An error happened while opening the sample. ", 0), 0u) << PopupText();
    }
}

TEST_F(Loader, LoadsWriteTheShortNameAndDeletionsEmptyTheParameter)
{
    SampleLoader* loader = BuildLoader("");
    ASSERT_NE(loader, nullptr);
    EXPECT_EQ(manager.ListenerCount(), 1u);
    ZephTest::LogCapture log({"internal"});
    loader->LoadSample("C:/S/Very long sample name.wav");
    // The name fills the block exactly: 4 + 1 + 4 + 1 + 6 = 16 characters, which leaves no room
    // for a closing NUL. Readers of this parameter have to go by its size.
    EXPECT_EQ(ShortName(), "Very long sample") << "cut to the parameter's 16 bytes";
    loader->LoadSample("C:/Samples/User/Bank A/kick.wav");
    // The rest of the block is overwritten with NULs. Otherwise the tail of the longer name before
    // it would still follow the word kick.
    EXPECT_EQ(ShortName(), std::string("kick") + std::string(12, '\0'));
    EXPECT_EQ(shown.back(), "kick");
    // A deleted sample elsewhere leaves it; so do a deleted sibling bank whose name begins the
    // same and a file whose name ends the same; its own folder deleted empties it.
    loader->ClearIfMatch("C:/Samples/User/Bank A/snare.wav", false, kPath);
    EXPECT_EQ(manager.GetSample(kPath).PathText(), "C:/Samples/User/Bank A/kick.wav");
    // The deleted folder's name starts with the sample's folder name but goes on with (1). A
    // comparison of bare beginnings could mix up the two, so the match has to respect where a
    // folder name ends.
    loader->ClearIfMatch("C:/Samples/User/Bank A(1)", true, kPath);
    loader->ClearIfMatch("C:/Samples/User/Bank A/kick.wav/../Bank B/xkick.wav", false, kPath);
    EXPECT_EQ(manager.GetSample(kPath).PathText(), "C:/Samples/User/Bank A/kick.wav");
    // A sample kept relative to an indexed folder matches the deleted file's full path.
    manager.samples[kPath].SetPath("User/Bank A/kick.wav");
    loader->ClearIfMatch("C:/Samples/User/Bank A/kick.wav", false, kPath);
    EXPECT_EQ(manager.GetSample(kPath).PathText(), "");
    loader->LoadSample("C:/Samples/User/Bank A/kick.wav");
    SignalSlotEntry folderSlot;
    ASSERT_TRUE(loader->GetSlot("ClearIfMatchCurrentFolder", folderSlot));
    // A slot's entry holds the function itself and a signal's entry a pointer, so this cast names
    // std::function by value.
    boost::any_cast<std::function<void(const std::string&)>>(folderSlot.mHolder)("C:/Samples/User/Bank A");
    EXPECT_EQ(manager.GetSample(kPath).PathText(), "");
    // A deletion is a SetSample call with an empty path. The name shown is emptied as well, and
    // the status stays clear because an empty sample counts as success.
    EXPECT_EQ(manager.calls.back(), "");
    EXPECT_EQ(shown.back(), "");
    EXPECT_EQ(loader->GetStatusText(), "");
    // "FileDeleted": EmptySample, no error line.
    SignalSlotEntry deleted;
    ASSERT_TRUE(loader->GetSlot("FileDeleted", deleted));
    boost::any_cast<std::function<void()>>(deleted.mHolder)();
    EXPECT_EQ(log.Count("[SAMPLE LOADER] Error loading sample"), 0u) << log.All();
    // A path too long: status "Error" and the result's text in the log.
    loader->LoadSample(std::string(300, 'p'));
    // 300 characters are over the manager's limit of 259, so SetSample answers PathTooLong.
    EXPECT_EQ(loader->GetStatusText(), "Error");
    EXPECT_EQ(log.Count("[SAMPLE LOADER] Error loading sample: Path to sample file is too long"), 1u) << log.All();
    // The manager's own changes of this parameter reach the loader; others' are ignored.
    manager.Tell(kPath2, FileNotFound, "x.wav");
    EXPECT_EQ(loader->GetStatusText(), "Error");
    manager.Tell(kPath, Success, "C:/a/Snare.wav");
    // A change that starts in the manager clears the old error and writes the short name, just as
    // a load through the loader does.
    EXPECT_EQ(loader->GetStatusText(), "");
    EXPECT_EQ(ShortName(), std::string("Snare") + std::string(11, '\0'));
}

TEST_F(Loader, RefusalsAtBuildTime)
{
    // Without a samples manager.
    {
        const std::string path = files.Write("l.xml", "<rootnode><components x=\"0\" y=\"0\" w=\"100\" h=\"100\">"
                                                      "<sampleloader title=\"L\" param=\"Path\" x=\"0\" y=\"0\" w=\"10\" "
                                                      "h=\"10\"/></components></rootnode>");
        EXPECT_FALSE(builder.BuildUI(path, "", false));
        EXPECT_NE(builder.GetLastError().find("[SAMPLE LOADER] Unable to find samples manager"), std::string::npos)
            << builder.GetLastError();
    }
    // With the manager in place the build gets past the first refusal, so the cases below reach
    // the checks for the popup and the switch.
    builder.GetContext().mSamplesManager = &manager;
    struct Case
    {
        const char* name;
        const char* element;
        const char* error;
    };
    const Case cases[] = {
        {"no message popup", "<sampleloader title=\"L\" param=\"Path\" x=\"0\" y=\"0\" w=\"10\" h=\"10\"/>",
         "Mandatory component MessagePopup not found"},
        {"show-message-popup not 0 or 1",
         "<sampleloader title=\"L\" param=\"Path\" show-message-popup=\"true\" x=\"0\" y=\"0\" w=\"10\" h=\"10\"/>",
         "show-message-popup"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = files.Write("l.xml", std::string("<rootnode><components x=\"0\" y=\"0\" w=\"100\" h=\"100\">") +
                                                          c.element + "</components></rootnode>");
        EXPECT_FALSE(builder.BuildUI(path, "", false));
        EXPECT_NE(builder.GetLastError().find(c.error), std::string::npos) << builder.GetLastError();
    }
    // Builds that fail must not leave a loader registered, or the manager would later call one
    // that no longer exists.
    EXPECT_EQ(manager.ListenerCount(), 0u) << "a loader taken down leaves the manager";
}

} // namespace sample_widgets_test
