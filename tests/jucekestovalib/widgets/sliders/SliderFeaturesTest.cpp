// Slider features built from GUI XML through the builder: the fader cap and jump-to-mouse, the
// feedback marker and its history range, the value held between two other parameters, the custom
// reset, the switch at the end of the travel, the highlighted region kept in a data parameter, the
// copy on release, the cover at the default value and the background that fades with the value,
// and the step taken off a curve of the value; each with the errors its attributes can raise.

#include "../../DeclarativeUI/BuilderTestSupport.h"

#include "jucekestovalib/src/widgets/sliders/FeatureCompositions.h"
#include "support/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace BuilderTest;
using Kestova::JuceKestovaLib::DeclarativeUI::FeedbackRange;
using Kestova::JuceKestovaLib::DeclarativeUI::ISlider;

// A parameter whose value is a block of bytes, as the engine's data parameters are.
struct DataParameter
{
    // A feature reads these bytes at its own offset and in its own format: the same 16 bytes are
    // four floats to one slider and sixteen small numbers to another.
    std::vector<std::uint8_t> bytes;
};

// Stands between a slider and one DataParameter. The number half of the interface is inert:
// GetValue gives 0 and SetValue drops its argument, so a block changes through SetData or by a
// test writing the bytes itself. The parameter is held by reference and must outlive the
// controller.
class DataController : public IParameterController
{
public:
    DataController(DataParameter& parameter, std::uint32_t id, IViewControlled* binding)
        : mParameter(parameter), mId(id), mBinding(binding)
    {
    }
    std::uint32_t GetParamId() const override { return mId; }
    float GetValue() const override { return 0.0f; }
    float GetDefaultValue() const override { return 0.0f; }
    void SetValue(float, bool) override {}
    void SetData(const std::vector<std::uint8_t>& bytes, bool notify) override
    {
        // The block is stored before the view is told, because the view reads it back through
        // GetData during that call. The whole vector is replaced, so its size can change too.
        mParameter.bytes = bytes;
        // With notify false the bytes change silently. A controller made without a binding has
        // nobody to tell, hence the null check.
        if (notify && mBinding != nullptr)
            mBinding->UpdateViewFromModel(static_cast<std::int32_t>(mId));
    }
    bool IsData() const override { return true; }
    // The size is that of the vector at the moment of the call, so a test gives a parameter
    // another size by assigning its bytes before the build, as with the 12-byte region.
    std::size_t GetDataSize() const override { return mParameter.bytes.size(); }
    std::vector<std::uint8_t> GetData() const override { return mParameter.bytes; }
    bool SelectForMidiAssignment(bool, bool) override { return false; }
    const std::string& GetName() const override { return mName; }

private:
    DataParameter& mParameter;
    std::uint32_t mId;
    IViewControlled* mBinding;
    std::string mName = "Data";
};

// Gives a DataController to ids found in the data map and leaves the others to TestBuilder. The
// decision is made by id alone, so an id in the map is a data parameter even though the table also
// holds a number for it.
class DataBuilder : public TestBuilder
{
public:
    DataBuilder(ParameterTable& table, SmartComponent* root, std::map<std::uint32_t, DataParameter>& data)
        : TestBuilder(table, root), mData(data)
    {
    }
    std::unique_ptr<IParameterController> CreateParameterController(std::uint32_t id, SmartComponent* component,
                                                                    IViewControlled* binding) override
    {
        // The look-up uses find because operator[] would insert an empty block for an unknown id,
        // and from then on that number parameter would be served as data.
        if (auto found = mData.find(id); found != mData.end())
            return std::make_unique<DataController>(found->second, id, binding);
        return TestBuilder::CreateParameterController(id, component, binding);
    }

private:
    // The fixture's map itself, not a copy: bytes a test assigns after the build are what the
    // controllers return. Map elements keep their address when others are added, so the
    // controllers' references stay valid.
    std::map<std::uint32_t, DataParameter>& mData;
};

// Packs floats as the raw bytes a data parameter holds, four per value in the machine's own byte
// order. Floats({-1, -1}) is 8 bytes, the size the region feature demands.
std::vector<std::uint8_t> Floats(std::initializer_list<float> values)
{
    std::vector<std::uint8_t> bytes(values.size() * 4);
    std::memcpy(bytes.data(), values.begin(), bytes.size());
    return bytes;
}

// Calls the component's slot `name` as a connected signal would.
template <typename Signature, typename... Args>
void CallSlot(Kestova::JuceKestovaLib::DeclarativeUI::Slots& owner, const std::string& name, Args&&... args)
{
    Kestova::JuceKestovaLib::DeclarativeUI::SignalSlotEntry entry;
    // A fatal assertion returns from this helper, not from the test that called it: a missing slot
    // is reported and skipped, and the test goes on.
    ASSERT_TRUE(owner.GetSlot(name, entry)) << name;
    // The cast needs the exact function type that was stored and throws boost::bad_any_cast
    // otherwise. That is why callers spell the signature out, as in void(const std::string&), and
    // do not let it be deduced from the arguments.
    boost::any_cast<std::function<Signature>>(entry.mHolder)(std::forward<Args>(args)...);
}

// Equal to the fader-color in the XML of the cap test. The two must change together, or the pixel
// probes look for a colour nobody paints.
const juce::Colour kCap(0xFFE0A020u);

// Holds the model, the files and the builder that the tests share. A test builds XML, moves the
// model or the mouse, then reads parameters, feature fields or pixels. googletest creates a new
// fixture per test, so values changed in one do not reach the next.
class Features : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The third entry is the current value and the fourth the default. Many expected numbers
        // start from this 0.25, and the reset test relies on the default 0.5 being different from
        // it.
        parameters.Add(1, {"Level", {}, 0.25f, 0.5f});
        parameters.Add(2, {"Upper", {}, 0.8f, 1.0f});
        parameters.Add(3, {"Lower", {}, 0.2f, 0.0f});
        parameters.Add(4, {"Switch", {}, 0.0f, 0.0f});
        parameters.Add(5, {"Follower", {}, 0.0f, 0.0f});
        parameters.Add(6, {"Edit", {}, 0.0f, 0.0f});
        // The five value names are what the fader's step is worked out from when it edits this
        // parameter.
        parameters.Add(7, {"Steps", {"a", "b", "c", "d", "e"}, 0.0f, 0.0f});
        // Ids 20 and 21 are entered twice: here for the name the XML refers to, and in the data
        // map below for their bytes.
        parameters.Add(20, {"Region", {}, 0.0f, 0.0f});
        parameters.Add(21, {"Stream", {}, 0.0f, 0.0f});
        // Two floats of -1 stand for no region. RemoveHighlight writes the same bytes back.
        data[20].bytes = Floats({-1.0f, -1.0f});
        // Sixteen zero bytes. The feedback tests depend on this size, for instance when an offset
        // of 8 and a size of 12 must overrun it.
        data[21].bytes = std::vector<std::uint8_t>(16, 0);
    }

    // Wraps the slider elements in a 400 x 400 page, writes it to a file and builds it. False
    // means the builder refused the XML; the reason is then in GetLastError, which is why the
    // tests stream it into their assertions.
    bool Build(const std::string& body)
    {
        const std::string path = files.Write("features.xml", R"(<rootnode><components x="0" y="0" w="400" h="400"
            bg-color="FF101214">)" + body + "</components></rootnode>");
        return builder.BuildUI(path, "", false);
    }
    // Null both when no component has this title and when the component found is not a slider,
    // since a dynamic_cast of null is null.
    ISlider* Slider(const std::string& name) { return dynamic_cast<ISlider*>(builder.FindComponent(name)); }
    template <typename Feature>
    Feature* As(const std::string& name)
    {
        // A cast across the slider's bases to one of its features. It gives null when the slider's
        // type does not carry that feature, and otherwise access to the feature's own fields.
        return dynamic_cast<Feature*>(builder.FindComponent(name));
    }
    // Direct access to the model for ids added in SetUp. Writing through it tells no slider, so
    // whatever a slider keeps from its last update stays as it was until Set or
    // UpdateViewFromModel is used.
    float& Value(std::uint32_t id) { return parameters.Find(id)->mValue; }
    // Changes a parameter as if from outside the slider: model first, then the notice, because the
    // slider reads the value while handling it.
    void Set(ISlider& slider, std::uint32_t id, float value)
    {
        Value(id) = value;
        slider.UpdateViewFromModel(static_cast<std::int32_t>(id));
    }

    ParameterTable parameters;
    std::map<std::uint32_t, DataParameter> data;
    GuiFiles files;
    SmartComponent root{"View Component"};
    // Declared last because it refers to parameters, root and data. Members are built in this
    // order and destroyed in reverse, so the builder goes before the things it uses.
    DataBuilder builder{parameters, &root, data};
};

// ---- Fader ----------------------------------------------------------------------------------------

constexpr const char* kFader = R"(<slider view="softbar" type="fader" title="Fader" param="1" x="0" y="0" w="40"
    h="200" bg-color="FF23272C" fader-size="20" fader-color="FFE0A020" unbounded-drag="0"/>)";

// The top of the cap is at (1 - value) x (200 - 20), which is 135 for 0.25. A press inside the cap
// starts an ordinary drag, while one outside it writes a value taken from the whole bar height.
TEST_F(Features, TheFaderCapSitsAtTheValueAndAPressBesideItJumpsThere)
{
    ASSERT_TRUE(Build(kFader)) << builder.GetLastError();
    ISlider* fader = Slider("Fader");
    ASSERT_NE(fader, nullptr);
    // Value 0.25 of a 200-pixel bar with a 20-pixel cap: the cap spans y 135..155.
    EXPECT_TRUE(ZephGuiTest::ProbePixels(ZephGuiTest::Snapshot(root),
                                         {{"on the cap", 20, 145, kCap, 2}},
                                         "fader-cap"));
    // y 120 is 15 pixels above the cap, so a bar painted entirely in the cap's colour would pass
    // the first probe and fail here.
    EXPECT_FALSE(ZephGuiTest::ProbePixels(ZephGuiTest::Snapshot(root), {{"above it", 20, 120, kCap, 2}}, "off-cap"));

    ZephGuiTest::MouseEventBuilder mouse(*fader);
    // On the cap: an ordinary press, the value stays.
    mouse.Down(20, 140);
    mouse.Up(20, 140);
    // The value must be exactly what it was: a jump at y 140 would have written 1 - 140 / 200 =
    // 0.3.
    EXPECT_FLOAT_EQ(Value(1), 0.25f);
    // Above it: the value jumps to 1 - 50 / 200, and a drag goes on from there.
    mouse.Down(20, 50);
    // y 50 lies above the cap's top edge at 135, so this press jumps.
    EXPECT_NEAR(Value(1), 0.75f, 1e-6);
    // The drag is measured from the jumped value: 0.75 + 10 x 0.004 = 0.79. Measured from the
    // value before the press it would be 0.29.
    mouse.Drag(20, 40);
    EXPECT_NEAR(Value(1), 0.79f, 1e-5) << "10 pixels at 0.004 from the jumped value";
    mouse.Up(20, 40);
    // At y = 0 the press writes 1.
    Set(*fader, 1, 0.1f);
    // At 0.1 the cap spans y 162..182, so a press at the top edge is beside it and gives 1 - 0 /
    // 200.
    mouse.Down(20, 0);
    mouse.Up(20, 0);
    EXPECT_FLOAT_EQ(Value(1), 1.0f);
}

// Covers the two cases where a fader departs from the plain jump and step: the jump turned off by
// attribute, and a parameter whose values have names.
TEST_F(Features, NoJumpWhenSwitchedOffAndTheNamedValueStep)
{
    ASSERT_TRUE(Build(R"(<slider view="softbar" type="fader" title="Off" param="1" x="0" y="0" w="40" h="200"
        fader-size="20" fader-color="FFE0A020" jump-to-mouse="0" unbounded-drag="0"/>
        <slider view="softbar" type="fader" title="Named" param="7" x="100" y="0" w="40" h="200" fader-size="20"
        fader-color="FFE0A020" unbounded-drag="0"/>)"))
        << builder.GetLastError();
    ZephGuiTest::MouseEventBuilder off(*Slider("Off"));
    // The cap of value 0.25 is far below y 10. With the jump on, this press would write 1 - 10 /
    // 200 = 0.95.
    off.Down(20, 10);
    off.Up(20, 10);
    EXPECT_FLOAT_EQ(Value(1), 0.25f);
    // Five names on a 200-pixel fader: 0.5 / 200 per pixel, with Ctrl the slider's own step.
    ISlider* named = Slider("Named");
    const juce::MouseEvent plain = ZephGuiTest::MouseEventBuilder(*named).At(20, 100).Build();
    // 0.5 / 200 = 0.0025 per pixel, so the full travel of the bar covers half the range. The id
    // passed in is that of the parameter being dragged.
    EXPECT_FLOAT_EQ(named->ComputeSensitivity(plain, 7), 0.0025f);
    const juce::MouseEvent fine = ZephGuiTest::MouseEventBuilder(*named)
                                      .At(20, 100)
                                      .Modifiers(juce::ModifierKeys::ctrlModifier)
                                      .Build();
    // With Ctrl the check is merely that the named step is not used. The slider's own fine step is
    // not pinned to a number here.
    EXPECT_NE(named->ComputeSensitivity(fine, 7), 0.0025f);
}

// Each row is a slider that must fail to build, with the message it must give. A colour or a size
// of 0 does not make a cap, and the glow excludes the inner shadow whether it is asked for by size
// or by flag.
TEST_F(Features, FaderAttributesThatCannotWork)
{
    const struct
    {
        const char* attributes;
        const char* error;
    } cases[] = {
        {R"(fader-color="FFFFFFFF")", "Fader F needs a fader-image or a fader-size"},
        {R"(fader-size="0")", "Fader F needs a fader-image or a fader-size"},
        {R"(fader-size="10" fader-shape="Circle")", "F: Fader shape Circle doesn't exists."},
        {R"(fader-size="10" fader-glow-size="4" fader-inner-shadow-radius="2")",
         "F: fader-glow and fader-inner-shadow-radius are exclusive."},
        {R"(fader-size="10" fader-glow="1" fader-inner-shadow-radius="2")",
         "F: fader-glow and fader-inner-shadow-radius are exclusive."},
        {R"(fader-image="nothere.png")", "Fader image nothere.png doesn't exists."},
    };
    // The attributes are spliced into the same slider element each time, so a refusal comes from
    // the row and not from the rest of the element.
    for (const auto& c : cases) {
        EXPECT_FALSE(Build(std::string(R"(<slider type="fader" title="F" param="1" x="0" y="0" w="40" h="200" )") +
                           c.attributes + "/>"))
            << c.attributes;
        // The message is searched for inside the error text, which leaves the builder free to put
        // its own words around it.
        EXPECT_NE(builder.GetLastError().find(c.error), std::string::npos) << c.attributes << ": " << builder.GetLastError();
    }
}

// Three faders show how attributes left out are filled in, and how the glow, its size and the
// release position depend on one another.
TEST_F(Features, FaderGlowAndReleasePositionDefaults)
{
    ASSERT_TRUE(Build(R"(<slider type="fader" title="A" param="1" x="0" y="0" w="40" h="200" fader-size="10"
        fader-glow-size="-1"/><slider type="fader" title="B" param="1" x="50" y="0" w="40" h="200" fader-size="10"
        fader-glow-size="5" fader-glow="0" automatic-reset-ms="100"/>
        <slider type="fader" title="C" param="1" x="100" y="0" w="40" h="200" fader-size="10"
        drag-release-pos="click" fader-shape="circle"/>)"))
        << builder.GetLastError();
    auto* a = As<Kestova::JuceKestovaLib::DeclarativeUI::WithFader>("A");
    auto* b = As<Kestova::JuceKestovaLib::DeclarativeUI::WithFader>("B");
    auto* c = As<Kestova::JuceKestovaLib::DeclarativeUI::WithFader>("C");
    // The three pointers are checked together before use, because a fader that lost its feature
    // would otherwise be read through null.
    ASSERT_TRUE(a != nullptr && b != nullptr && c != nullptr);
    EXPECT_FALSE(a->mGlow);
    // A size of -1 leaves the glow off and the size at its default of 17.
    EXPECT_FLOAT_EQ(a->mGlowSize, 17.0f);
    // The explicit fader-glow="0" wins over the positive size, yet the size of 5 is kept.
    EXPECT_FALSE(b->mGlow);
    EXPECT_FLOAT_EQ(b->mGlowSize, 5.0f);
    // The release position is 2 when nothing is said, 1 when an automatic reset is set, and 0 when
    // "click" is asked for.
    EXPECT_EQ(Slider("A")->mDragReleasePos, 2);
    EXPECT_EQ(Slider("B")->mDragReleasePos, 1);
    EXPECT_EQ(Slider("C")->mDragReleasePos, 0);
    // The shape name is matched with its case: "circle" gives shape 1, while "Circle" is refused
    // in the test of bad attributes.
    EXPECT_EQ(c->mShape, 1);
    // "SetFaderColor" takes hexadecimal ARGB; the type entry reads "fader".
    CallSlot<void(const std::string&)>(*Slider("A"), "SetFaderColor", std::string("80FF0000"));
    // The alpha comes first: 80FF0000 is red at half strength, not an opaque colour.
    EXPECT_EQ(a->mFaderColor.getARGB(), 0x80FF0000u);
    EXPECT_EQ(Slider("A")->GetAttributes().Find("type")->getter(*Slider("A")).ToStringRef(), "fader");
}

// ---- Feedback -------------------------------------------------------------------------------------

TEST_F(Features, TheFeedbackMarkerFollowsTheValueSentBack)
{
    // The value and the marker have separate parameters: Level moves the bar, and the entry titled
    // "feedback" moves the marker. Bar and background share one colour, so red pixels can come
    // from the marker alone.
    ASSERT_TRUE(Build(R"(<slider view="softbar" type="feedback" title="Bar" x="0" y="0" w="40" h="200"
        bg-color="FF23272C" fg-color="FF23272C" feedback-color="FFFF0000" param="Level">
        <multiple_params param="Follower" title="feedback"/>
        </slider>)"))
        << builder.GetLastError();
    ISlider* bar = Slider("Bar");
    ASSERT_NE(bar, nullptr);
    auto* feedback = As<Kestova::JuceKestovaLib::DeclarativeUI::WithFeedback>("Bar");
    // The bar's one-pixel marker lies at y = (1 - v) x 199: values that put it on a whole row.
    const auto markerAt = [&](int row, const char* label) {
        // The marker formula solved for the value: row 139 needs 1 - 139 / 199, about 0.302. A
        // value between two rows would spread the thin line over both and weaken its colour.
        Set(*bar, 5, 1.0f - static_cast<float>(row) / 199.0f);
        // The second probe, three rows lower, must show the background. It fails if the marker is
        // drawn as a filled area and not as a line.
        return ZephGuiTest::ProbePixels(ZephGuiTest::Snapshot(root),
                                        {{"marker", 20, row, juce::Colours::red, 8},
                                         {"beside it", 20, row + 3, juce::Colour(0xFF23272Cu), 8}},
                                        label);
    };
    EXPECT_TRUE(markerAt(139, "feedback-low"));
    EXPECT_TRUE(markerAt(40, "feedback-high"));
    // Entry 2 of the range is the mean, which for a single value is that value.
    EXPECT_FLOAT_EQ(feedback->GetRange()[2], 1.0f - 40.0f / 199.0f) << "the last shown value is kept";
    // Hidden by the slot: no marker.
    CallSlot<void(int)>(*bar, "ShowHideFeedback", 0);
    EXPECT_FALSE(feedback->IsFeedbackShown());
    // The tolerance is 40 here, not 8, because this probe must fail: a wider tolerance also
    // catches a faint marker left behind.
    EXPECT_FALSE(ZephGuiTest::ProbePixels(ZephGuiTest::Snapshot(root), {{"marker", 20, 40, juce::Colours::red, 40}},
                                          "hidden"));
}

// Five updates of three floats make 15 values for a history of 12, so the first update drops out
// and 0.1 to 0.42 remain. The range then holds minimum, maximum, mean, age of the minimum and age
// of the maximum, in that order.
TEST_F(Features, TheHistoryKeepsTheNewestValuesAndTheirRange)
{
    // 16 bytes from offset 4: three floats per update, a history of 12.
    ASSERT_TRUE(Build(R"(<slider type="feedback" title="Hist" x="0" y="0" w="40" h="200" feedback-data-offset="4" param="Level">
        <multiple_params param="Stream" title="feedback"/>
        </slider>)"))
        << builder.GetLastError();
    auto* feedback = As<Kestova::JuceKestovaLib::DeclarativeUI::WithFeedback>("Hist");
    ASSERT_NE(feedback, nullptr);
    // Two different units that happen to agree: the history counts values, the data size counts
    // bytes. Twelve bytes are 16 minus the offset of 4, or three floats.
    EXPECT_EQ(feedback->mHistorySize, 12u);
    EXPECT_EQ(feedback->mDataSize, 12u);
    ISlider* slider = Slider("Hist");
    for (int update = 0; update < 5; ++update) {
        const float base = 0.1f * static_cast<float>(update);
        // The leading 9 lies before the offset and must be skipped. Were it read, it would show up
        // as the maximum.
        data[21].bytes = Floats({9.0f, base, base + 0.01f, base + 0.02f});
        // The bytes were assigned past the controller, so nothing has told the slider. This call
        // makes it take in the new block, once per update.
        slider->UpdateViewFromModel(21);
    }
    ASSERT_EQ(feedback->GetHistory().size(), 12u);
    EXPECT_FLOAT_EQ(feedback->GetHistory().front(), 0.1f) << "the oldest update fell out";
    const FeedbackRange& range = feedback->GetRange();
    EXPECT_FLOAT_EQ(range[0], 0.1f);
    EXPECT_FLOAT_EQ(range[1], 0.42f);
    // The kept bases 0.1, 0.2, 0.3 and 0.4 average 0.25, and the offsets 0, 0.01 and 0.02 add 0.01
    // on average.
    EXPECT_NEAR(range[2], 0.26f, 1e-5);
    EXPECT_FLOAT_EQ(range[4], 1.0f) << "the maximum is the newest value";
    // An age is the position in the history divided by its length: the first of 12 gives 1 / 12,
    // the last gives 1.
    EXPECT_NEAR(range[3], 1.0f / 12.0f, 1e-6) << "the minimum is the oldest kept value";
}

// One block of four floats gives a range of 0.2 to 0.8, and the knob must paint the arc between
// those two values and leave the rest of the ring bare.
TEST_F(Features, AKnobDrawsTheHistoryRangeAsARing)
{
    ASSERT_TRUE(Build(R"(<slider view="softknob" type="feedback" title="Ring" param="Level" x="0" y="0" w="100"
        h="100" bg-color="FF23272C" fg-color="FF23272C" feedback-color="FFFF0000">
        <multiple_params param="Stream" title="feedback"/></slider>)"))
        << builder.GetLastError();
    data[21].bytes = Floats({0.2f, 0.4f, 0.6f, 0.8f});
    Slider("Ring")->UpdateViewFromModel(21);
    const juce::Image image = ZephGuiTest::Snapshot(root);
    // Points in the middle of the ring at a value's angle (2v - 1) x 153 degrees.
    const auto at = [&](float value) {
        // 2.6703539 is 153 degrees in radians. The angle is counted clockwise from the top, so 0.5
        // is straight up at (50, 10) and 0.7 lies 61.2 degrees to the right.
        const float angle = (2.0f * value - 1.0f) * 2.6703539f;
        return image.getPixelAt(juce::roundToInt(50.0f + 40.0f * std::sin(angle)),
                                juce::roundToInt(50.0f - 40.0f * std::cos(angle)));
    };
    for (const float inside : {0.3f, 0.7f}) {
        // Bounds are used and not an exact colour, since the strength of the ring changes along
        // the arc.
        EXPECT_GT(at(inside).getRed(), 120) << inside;
        EXPECT_LT(at(inside).getGreen(), 60) << inside;
    }
    // The background has a red part of 0x23, or 35, so anything under 60 is bare ring.
    for (const float outside : {0.1f, 0.9f})
        EXPECT_LT(at(outside).getRed(), 60) << outside;
    // The picture is written for a failed run, to show what was painted.
    if (::testing::Test::HasFailure())
        ZephGuiTest::WritePng(image, ZephGuiTest::ArtifactFolder() / "knob-history-range.png");
}

// A history whose lowest and highest values are its oldest and whose mean is recent: the ring is
// strongest at the mean and fades toward both ends, by angle.
TEST_F(Features, AKnobsHistoryRingPeaksAtTheMean)
{
    ASSERT_TRUE(Build(R"(<slider view="softknob" type="feedback" title="Ring" param="Level" x="0" y="0" w="100"
        h="100" bg-color="FF23272C" fg-color="FF23272C" feedback-color="FFFF0000" feedback-history-size="4">
        <multiple_params param="Stream" title="feedback"/></slider>)"))
        << builder.GetLastError();
    // A full history of four: the minimum is the oldest (age 1/4), the maximum the next (2/4).
    data[21].bytes = Floats({0.2f, 0.8f, 0.5f, 0.5f});
    // The history holds exactly this one block: minimum 0.2, maximum 0.8 and mean 0.5. The two
    // extremes are old and the values at the mean are the newest.
    Slider("Ring")->UpdateViewFromModel(21);
    const juce::Image peaked = ZephGuiTest::Snapshot(root);
    const auto red = [&](float value) {
        const float angle = (2.0f * value - 1.0f) * 2.6703539f;
        return static_cast<int>(peaked.getPixelAt(juce::roundToInt(50.0f + 40.0f * std::sin(angle)),
                                                  juce::roundToInt(50.0f - 40.0f * std::cos(angle)))
                                    .getRed());
    };
    ::testing::Test::RecordProperty("reds", std::to_string(red(0.25f)) + " " + std::to_string(red(0.45f)) + " " +
                                                std::to_string(red(0.75f)));
    // 0.45 is probed and not 0.5 itself, so the point is close to the mean but still inside the
    // lower half of the arc.
    EXPECT_GT(red(0.45f), 200) << "near the mean the ring is at full strength";
    // Comparing with the point near the mean, by a margin of 40, tests the fade itself. Both outer
    // points lie 0.05 inside the ends of the range, where a ring of even strength would be as red
    // as the middle.
    EXPECT_LT(red(0.25f), red(0.45f) - 40) << "toward the old minimum it fades";
    EXPECT_LT(red(0.75f), red(0.45f) - 40) << "toward the old maximum it fades";
    // getenv returns null for an unset variable, so that is checked before the first character is
    // read. A value starting with 1 keeps the picture of a passing run too.
    const char* keep = std::getenv("ZEPH_KEEP_SNAPSHOTS");
    if (::testing::Test::HasFailure() || (keep != nullptr && *keep == '1'))
        ZephGuiTest::WritePng(peaked, ZephGuiTest::ArtifactFolder() / "knob-history-peak.png");
}

// One update brings four values to a history of two, and the smoothing window of five is larger
// than both. The newest values must win, and the mean must be taken over what there is.
TEST_F(Features, AWindowLargerThanTheHistoryKeepsItsNewestValues)
{
    ASSERT_TRUE(Build(R"(<slider type="feedback" title="Small" x="0" y="0" w="40" h="200"
        feedback-history-size="2" feedback-smooth-window="5" param="Level">
        <multiple_params param="Stream" title="feedback"/>
        </slider>)"))
        << builder.GetLastError();
    auto* feedback = As<Kestova::JuceKestovaLib::DeclarativeUI::WithFeedback>("Small");
    data[21].bytes = Floats({0.1f, 0.2f, 0.3f, 0.4f});
    Slider("Small")->UpdateViewFromModel(21);
    // Fatal, because the next two lines index the history and would read past its end if it were
    // shorter.
    ASSERT_EQ(feedback->GetHistory().size(), 2u);
    EXPECT_FLOAT_EQ(feedback->GetHistory()[0], 0.3f);
    EXPECT_FLOAT_EQ(feedback->GetHistory()[1], 0.4f);
    EXPECT_NEAR(feedback->GetRange()[2], 0.35f, 1e-6) << "fewer values than the window: the mean of all";
    // Every value at the top: no value lies below the starting minimum of 1, which keeps the oldest
    // slot (age 1/2); the maximum is the newest of the equal values (age 1).
    data[21].bytes = Floats({1.0f, 1.0f});
    // The block is now 8 bytes where it was 16 at the build. Its two values still fill the
    // history, pushing out 0.3 and 0.4: the minimum would otherwise remain 0.3.
    Slider("Small")->UpdateViewFromModel(21);
    EXPECT_FLOAT_EQ(feedback->GetRange()[0], 1.0f);
    EXPECT_FLOAT_EQ(feedback->GetRange()[3], 0.5f) << "the minimum's age";
    EXPECT_FLOAT_EQ(feedback->GetRange()[4], 1.0f) << "the maximum's age";
}

// The layout is checked against the bound parameter while building. Stream has 16 bytes, so offset
// 8 plus size 12 asks for 20. A size of 6 does not hold whole floats, and the type name is matched
// with its case.
TEST_F(Features, FeedbackLayoutsThatCannotWork)
{
    const struct
    {
        const char* attributes;
        const char* error;
    } cases[] = {
        {R"(feedback-data-type="Float")", "F: feedback-data-type unknown: Float"},
        {R"(feedback-data-size="6")", "F: feedback-data-size must be a multiple of 4 for float data-type. Got 6 bytes."},
        {R"(feedback-data-offset="8" feedback-data-size="12")",
         "F: bad data size. Param has size 16, feedback-data-offset is 8, feedback-data-size is 12(total: 20)."},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(Build(std::string(R"(<slider type="feedback" title="F" x="0" y="0" w="40" h="200" )") +
                           c.attributes +
                           R"( param="Level"><multiple_params param="Stream" title="feedback"/></slider>)"))
            << c.attributes;
        EXPECT_NE(builder.GetLastError().find(c.error), std::string::npos) << builder.GetLastError();
    }
}

TEST_F(Features, ByteFeedbackAndTheAssignedSwitch)
{
    // Set before the build, so the feature meets a four-byte parameter: four values in byte
    // format, where the float format would see one.
    data[21].bytes = {0, 255, 51, 0};
    ASSERT_TRUE(Build(R"(<slider type="feedback" title="B" x="0" y="0" w="40" h="200" feedback-data-type="byte" param="Level">
        <multiple_params param="Stream" title="feedback"/><multiple_params param="Edit" title="assigned"/></slider>)"))
        << builder.GetLastError();
    auto* feedback = As<Kestova::JuceKestovaLib::DeclarativeUI::WithFeedback>("B");
    // Reads the parameter directly. No update was sent to the slider, so this tests the conversion
    // without the history.
    const std::vector<float> window = feedback->ReadWindow();
    ASSERT_EQ(window.size(), 4u);
    EXPECT_FLOAT_EQ(window[1], 1.0f);
    // Bytes are scaled by 255, so 51 becomes 0.2 and 255 becomes 1.
    EXPECT_NEAR(window[2], 0.2f, 1e-6);
    ISlider* slider = Slider("B");
    Set(*slider, 6, 0.5f);
    EXPECT_FALSE(feedback->IsFeedbackShown()) << "0.5 hides";
    // The limit itself belongs to the hidden side, so the marker comes back just above 0.5.
    Set(*slider, 6, 0.51f);
    EXPECT_TRUE(feedback->IsFeedbackShown());
}

// ---- Constraint and custom reset ------------------------------------------------------------------

TEST_F(Features, TheValueStaysBetweenItsTwoConstrainingParameters)
{
    // The margin narrows the limit: 0.8 - 0.1 leaves 0.7 at the top, and the lower bound without a
    // margin stays at 0.2. Drags of 125 pixels at 0.004 ask for a change of 0.5 and meet those
    // limits.
    Value(1) = 0.5f;
    ASSERT_TRUE(Build(R"(<slider view="softbar" type="constrained" title="C" x="0" y="0" w="40" h="400"
        constrain-upper-margin="0.1" unbounded-drag="0" param="Level">
        <multiple_params param="Upper" title="constrain-upper"/><multiple_params param="Lower" title="constrain-lower"/></slider>)"))
        << builder.GetLastError();
    ISlider* slider = Slider("C");
    // The limits follow the bound parameters as they change.
    Set(*slider, 2, 0.8f);
    // Sent through Set, because the slider learns of a moved bound from the update notice.
    Set(*slider, 3, 0.2f);
    const struct
    {
        const char* what;
        float pixels; // upwards
        float expected;
    } cases[] = {{"up by 0.5", 125.0f, 0.7f}, {"down by 0.5", -125.0f, 0.2f}, {"inside", 25.0f, 0.6f}};
    // Upward travel lowers y, hence the subtraction. The bar is 400 pixels high so that drags of
    // 125 pixels from y 200 stay on it both ways.
    for (const auto& c : cases) {
        Value(1) = 0.5f;
        // The value is put back to 0.5 and announced before each drag, so one case does not start
        // where the last one ended.
        slider->UpdateViewFromModel(1);
        ZephGuiTest::MouseEventBuilder mouse(*slider);
        mouse.Down(20, 200);
        mouse.Drag(20, 200 - c.pixels);
        mouse.Up(20, 200 - c.pixels);
        EXPECT_NEAR(Value(1), c.expected, 1e-5) << c.what;
    }
    // The bounds themselves are not clamped.
    EXPECT_FLOAT_EQ(slider->ApplyDelta(0.9f, 0.05f, 2).mValue, 0.95f);
}

// One bound would be enough to build. With neither entry present there is nothing to hold the
// value between, and the build fails.
TEST_F(Features, TheConstraintNeedsABound)
{
    EXPECT_FALSE(Build(R"(<slider type="constrained" title="C" param="1" x="0" y="0" w="40" h="200"/>)"));
    EXPECT_NE(builder.GetLastError().find("(C) WithParamConstrainer requires at least a multiple-param with title "
                                          "\"constrain-upper\" or \"constrain-lower\""),
              std::string::npos)
        << builder.GetLastError();
}

// Three ways a double click can end. The custom value 0.75, the starting value 0.1 and the
// parameter's default 0.5 all differ, so each result shows which path ran.
TEST_F(Features, ADoubleClickWritesTheCustomResetValue)
{
    ASSERT_TRUE(Build(R"(<slider view="softbar" type="customreset" title="R" param="1" x="0" y="0" w="40" h="200"
        custom-reset-value="0.75"/>)"))
        << builder.GetLastError();
    ISlider* slider = Slider("R");
    ZephGuiTest::MouseEventBuilder mouse(*slider);
    Set(*slider, 1, 0.1f);
    // The builder keeps its click count, position and modifiers between calls, so the events built
    // from it further down are double clicks as well.
    mouse.Clicks(2).Down(20, 100);
    slider->mouseDoubleClick(mouse.Build());
    EXPECT_FLOAT_EQ(Value(1), 0.75f);
    // With Ctrl the slider's own double click: the value kept as it is.
    Set(*slider, 1, 0.1f);
    slider->mouseDoubleClick(mouse.Modifiers(juce::ModifierKeys::ctrlModifier).Build());
    EXPECT_FLOAT_EQ(Value(1), 0.1f);
    // Switched off by the slot: the parameter's default.
    CallSlot<void(int)>(*slider, "UseCustomReset", 0);
    // The Ctrl set for the previous click would still be in the builder, so it is cleared before
    // the slot's effect is tested.
    slider->mouseDoubleClick(mouse.Modifiers({}).Build());
    EXPECT_FLOAT_EQ(Value(1), 0.5f);
}

// ---- Switch ---------------------------------------------------------------------------------------

TEST_F(Features, PushingPastTheEndSwitchesTheSwitchParameterOn)
{
    // A plain image in a colour that neither the bar nor its background uses, so the probe can
    // tell that it is shown. It is written before the build because the XML names the file.
    juce::Image on(juce::Image::ARGB, 8, 8, true);
    on.clear(on.getBounds(), juce::Colour(0xFF00C060u));
    ASSERT_TRUE(ZephGuiTest::WritePng(on, files.Path() / "switch_on.png"));
    // 0.02 is five pixels of travel at 0.004, so a drag of 10 pixels surely reaches the end of the
    // range.
    Value(1) = 0.02f;
    ASSERT_TRUE(Build(R"(<slider view="softbar" type="switch" title="S" x="0" y="0" w="40" h="200"
        bg-color="FF23272C" fg-color="FF3FB6F2" switch-img="switch_on.png" unbounded-drag="0" param="Level">
        <multiple_params param="Switch" title="Switch"/></slider>)"))
        << builder.GetLastError();
    ISlider* slider = Slider("S");
    ZephGuiTest::MouseEventBuilder mouse(*slider);
    mouse.Down(20, 100);
    mouse.Drag(20, 110); // 10 pixels down: the value reaches 0 first
    EXPECT_FLOAT_EQ(Value(1), 0.0f);
    EXPECT_FLOAT_EQ(Value(4), 0.0f);
    // The push beyond the end is counted from y 110, where the value had arrived at 0: 30 x 0.004
    // = 0.12 stays under the threshold of 0.15.
    mouse.Drag(20, 140); // 30 pixels beyond the end: 0.12, under the threshold
    EXPECT_FLOAT_EQ(Value(4), 0.0f);
    mouse.Drag(20, 150); // 40 pixels: 0.16 > 0.15
    EXPECT_FLOAT_EQ(Value(4), 1.0f);
    // Display mode 1 goes with the switch being on, both when a drag turns it on and when it is
    // set from outside.
    EXPECT_EQ(slider->mDisplayMode, 1);
    EXPECT_TRUE(ZephGuiTest::ProbePixels(ZephGuiTest::Snapshot(root), {{"switch image", 20, 20, juce::Colour(0xFF00C060u), 2}},
                                         "switch-on"));
    // Back up by more than the threshold: off again, the value unchanged in that step.
    mouse.Drag(20, 105);
    // From y 150 back to 105 is 45 pixels, or 0.18, again more than 0.15. That travel is spent on
    // the switch, which is why the value stays at 0 and does not rise with the same movement.
    EXPECT_FLOAT_EQ(Value(4), 0.0f);
    EXPECT_FLOAT_EQ(Value(1), 0.0f);
    mouse.Up(20, 105);
    // The switch set from outside while the value is up brings the value to the end.
    Set(*slider, 1, 0.6f);
    // The order matters: the value is raised first, so that turning the switch on has something to
    // pull down. The bar's switch sits at the minimum, hence the 0.
    Set(*slider, 4, 1.0f);
    EXPECT_FLOAT_EQ(Value(1), 0.0f);
    EXPECT_EQ(slider->mDisplayMode, 1);
}

// The feature needs an entry titled "Switch" and one end of the travel to act at. Asking for both
// ends is refused.
TEST_F(Features, SwitchDeclarationsThatCannotWork)
{
    EXPECT_FALSE(Build(R"(<slider type="switch" title="S" param="1" x="0" y="0" w="40" h="200"/>)"));
    EXPECT_NE(builder.GetLastError().find("Can't find switch parameter for component S"), std::string::npos);
    EXPECT_FALSE(Build(R"(<slider type="switch" title="S" x="0" y="0" w="40" h="200" switch-on-min="1"
        switch-on-max="1" param="Level"><multiple_params param="Switch" title="Switch"/></slider>)"));
    EXPECT_NE(builder.GetLastError().find("Can't have both switch-on-min & switch-on-max in Switch Slider S"),
              std::string::npos);
}

// The switch and the highlighted region find their style by the name as written: a slider naming its
// style through a string constant builds while only its view reads the style, and not with either
// feature, whose look-up does not know the constant's name as a style.
TEST_F(Features, TheSwitchAndTheRegionTakeTheStyleNameAsWritten)
{
    // The builder keeps its constants and names from one build to the next: each build has its own.
    int build = 0;
    // The head declares a constant whose value is the style's title, so a look-up that resolves
    // constants arrives at "bar" and one that does not searches for the constant's own name.
    const auto head = [&build](const std::string& constant) {
        return R"(<rootnode><constants><string name=")" + constant + R"(" value="bar"/></constants>
        <predefined-styles><predefined-style title="bar" w="40" h="200" bg-color="FF23272C"/></predefined-styles>
        <components x="0" y="0" w="400" h="400">)";
    };
    // Every case gets both entries, so neither feature can fail for want of a parameter and the
    // style name alone decides.
    const std::string params = R"(<multiple_params param="Switch" title="Switch"/>)"
                               R"(<multiple_params param="Region" title="highlighted-region"/>)";
    const struct
    {
        const char* type;
        bool throughConstant;
        bool builds;
    } cases[] = {{"", true, true},           {"switch", false, true},     {"switch", true, false},
                 {"highlight", false, true}, {"highlight", true, false}};
    for (const auto& c : cases) {
        // A new letter goes into the constant's name and the slider's title for every build, A for
        // the first and B for the second.
        const std::string letter(1, static_cast<char>('A' + build++));
        const std::string constant = "STYLE_OF_BAR_" + letter;
        const std::string style = c.throughConstant ? constant : "bar";
        // An empty type leaves the attribute out altogether, which gives the slider whose view
        // alone reads the style.
        const std::string type = *c.type != 0 ? std::string(" type=\"") + c.type + "\"" : std::string();
        const std::string path = files.Write(
            "styled.xml", head(constant) + R"(<slider view="softbar" title="S)" + letter + R"(" x="0" y="0" param="Level" predefined-style=")"
                              + style + "\"" + type + ">" + params + "</slider></components></rootnode>");
        const std::string label = std::string(*c.type != 0 ? c.type : "view only") + " / " + style;
        EXPECT_EQ(builder.BuildUI(path, "", false), c.builds) << label << ": " << builder.GetLastError();
        if (!c.builds) {
            // The error must quote the constant's name and not "bar", which shows that the feature
            // searched with the text as written.
            EXPECT_NE(builder.GetLastError().find("Style " + constant + " not existing"), std::string::npos)
                << label << ": " << builder.GetLastError();
        }
    }
}

// ---- Highlight and mouse-up -----------------------------------------------------------------------

TEST_F(Features, TheRegionIsStoredAsTwoFloatsAndCleared)
{
    Value(1) = 0.3f;
    // The "highlight-edit" entry is at 1, so the drags below move the region and not the value.
    Value(6) = 1.0f;
    ASSERT_TRUE(Build(R"(<slider view="softbar" type="highlight" title="H" x="0" y="0" w="40" h="250"
        unbounded-drag="0" param="Level"><multiple_params param="Region" title="highlighted-region"/><multiple_params param="Edit" title="highlight-edit"/></slider>)"))
        << builder.GetLastError();
    ISlider* slider = Slider("H");
    auto* region = As<Kestova::JuceKestovaLib::DeclarativeUI::WithHighlightedRegion>("H");
    ASSERT_NE(region, nullptr);
    std::vector<int> emitted;
    // Records every signal in order, so both the values and the number of signals can be compared.
    region->mHasHighlightSignal.connect([&](int v) { emitted.push_back(v); });

    region->AddDefaultHighlight();
    // The default region starts at the slider's value and is 0.25 wide: 0.3 to 0.55.
    EXPECT_EQ(data[20].bytes, Floats({0.3f, 0.55f}));
    EXPECT_EQ(emitted, std::vector<int>({1}));
    // Dragging the upper bound down to 0.32 pushes the lower bound to 0.27.
    ZephGuiTest::MouseEventBuilder mouse(*slider);
    mouse.Down(20, 100);
    // A downward drag lowers the upper bound, 0.55 - 0.23 = 0.32. The region keeps a width of at
    // least 0.05, so the lower bound is pushed from 0.3 to 0.27.
    mouse.Drag(20, 157.5f); // 57.5 pixels x 0.004 = 0.23
    EXPECT_NEAR(region->ReadRegion().first, 0.27f, 1e-5);
    EXPECT_NEAR(region->ReadRegion().second, 0.32f, 1e-5);
    mouse.Up(20, 157.5f);
    EXPECT_FLOAT_EQ(Value(1), 0.3f) << "the slider's value did not move";
    // Shift drags the lower bound; up to 0.97 it gives (0.95, 1).
    mouse.Modifiers(juce::ModifierKeys::shiftModifier);
    mouse.Down(20, 100);
    // 175 pixels up are 0.7, taking the lower bound from 0.27 to 0.97. The upper bound cannot pass
    // 1 and the width of 0.05 must remain, so the lower one stops at 0.95.
    mouse.Drag(20, -75.0f);
    mouse.Up(20, -75.0f);
    EXPECT_FLOAT_EQ(region->ReadRegion().first, 0.95f);
    EXPECT_FLOAT_EQ(region->ReadRegion().second, 1.0f);

    CallSlot<void()>(*slider, "RemoveHighlight");
    EXPECT_EQ(data[20].bytes, Floats({-1.0f, -1.0f}));
    // Two signals in total: the region appearing and the region going. The drags in between
    // changed its bounds without a signal.
    EXPECT_EQ(emitted, std::vector<int>({1, 0}));
}

TEST_F(Features, TheRegionParameterMustBeEightBytes)
{
    // Three floats are 12 bytes. The bytes are assigned before the build because the size is
    // checked there.
    data[20].bytes = Floats({0.0f, 0.0f, 0.0f});
    EXPECT_FALSE(Build(R"(<slider type="highlight" title="H" x="0" y="0" w="40" h="200" param="Level"><multiple_params param="Region" title="highlighted-region"/></slider>)"));
    EXPECT_NE(builder.GetLastError().find("WithHighlightedRegion: highlighted-region parameter must be a data of size 8. "
                                          "(min value & max value)H"),
              std::string::npos)
        << builder.GetLastError();
}

TEST_F(Features, ReleaseCopiesTheValueToTheSecondParameter)
{
    ASSERT_TRUE(Build(R"(<slider view="softbar" type="mouseupnotifier" title="N" x="0" y="0" w="40" h="200"
        unbounded-drag="0" param="Level"><multiple_params param="Follower" title="secondary"/></slider>)"))
        << builder.GetLastError();
    ZephGuiTest::MouseEventBuilder mouse(*Slider("N"));
    mouse.Down(20, 100);
    // 100 pixels at 0.004, so the value goes from 0.25 to 0.65 while the second parameter must
    // still be 0.
    mouse.Drag(20, 0); // +0.4
    EXPECT_FLOAT_EQ(Value(5), 0.0f) << "nothing before the release";
    mouse.Up(20, 0);
    // The release carries the final value over. Copying at the press would have given 0.25.
    EXPECT_NEAR(Value(5), 0.65f, 1e-5);
}

// ---- Hidden and varying, mapped sensitivity -------------------------------------------------------

TEST_F(Features, TheCoverShowsAtTheDefaultAndTheBackgroundFadesWithTheValue)
{
    // The background's alpha is 127 at 0.5 and grows to 255 at either end. 0.75 lies halfway
    // between them and gives 191, although the colour in the XML is opaque.
    ASSERT_TRUE(Build(R"(<slider view="softbar" type="hiddenandvarying" title="V" param="1" x="0" y="0" w="40"
        h="200" bg-color="FF2080FF" hidding-color="FF00FF00"/>)"))
        << builder.GetLastError();
    ISlider* slider = Slider("V");
    const struct
    {
        float value;
        int alpha;
    } cases[] = {{0.5f, 127}, {0.0f, 255}, {1.0f, 255}, {0.75f, 191}};
    for (const auto& c : cases) {
        Set(*slider, 1, c.value);
        EXPECT_EQ(slider->GetBackgroundColour().getAlpha(), c.alpha) << c.value;
    }
    Set(*slider, 1, 0.5f); // the default
    EXPECT_TRUE(ZephGuiTest::ProbePixels(ZephGuiTest::Snapshot(root), {{"cover", 20, 20, juce::Colour(0xFF00FF00u), 2}},
                                         "cover"));
    // 0.004 away from the default is enough to remove the cover, so the comparison with the
    // default is tighter than that.
    Set(*slider, 1, 0.504f);
    EXPECT_FALSE(ZephGuiTest::ProbePixels(ZephGuiTest::Snapshot(root), {{"cover", 20, 20, juce::Colour(0xFF00FF00u), 2}},
                                          "no-cover"));
    // An alpha above 1 is refused while building.
    EXPECT_FALSE(Build(R"(<slider type="hiddenandvarying" title="W" param="1" x="0" y="0" w="40" h="200"
        min-alpha="1.2"/>)"));
    EXPECT_NE(builder.GetLastError().find("(W) WithVaryingColor: Invalid min alpha"), std::string::npos);
}

// M runs straight from the smallest to the largest step: at 0.75 it is 0.001 + 0.75 x 0.009 =
// 0.00775. B measures the distance from the centre, |2 x 0.75 - 1| = 0.5, and gets 0.0055; it is
// finest at 0.5 and coarsest at both ends.
TEST_F(Features, TheDragStepFollowsTheValuesCurve)
{
    ASSERT_TRUE(Build(R"(<slider type="mapped_sensitivity" title="M" param="1" x="0" y="0" w="40" h="200"
        min-sensitivity="0.001" max-sensitivity="0.01"/><slider type="mapped_sensitivity" title="B" param="1"
        x="50" y="0" w="40" h="200" min-sensitivity="0.001" max-sensitivity="0.01" bipolar-sensitivity="1"/>)"))
        << builder.GetLastError();
    const juce::MouseEvent plain = ZephGuiTest::MouseEventBuilder(*Slider("M")).At(1, 1).Build();
    const struct
    {
        float value;
        float linear;
        float bipolar;
    } cases[] = {{0.0f, 0.001f, 0.01f}, {0.5f, 0.0055f, 0.001f}, {1.0f, 0.01f, 0.01f}, {0.75f, 0.00775f, 0.0055f}};
    for (const auto& c : cases) {
        // Written without a notice, on purpose or not it works the same: the step is computed from
        // the parameter at the time of the call. Both sliders share this parameter.
        Value(1) = c.value;
        EXPECT_NEAR(Slider("M")->ComputeSensitivity(plain, 1), c.linear, 1e-6) << c.value;
        EXPECT_NEAR(Slider("B")->ComputeSensitivity(plain, 1), c.bipolar, 1e-6) << c.value;
    }
    EXPECT_FALSE(Build(R"(<slider type="mapped_sensitivity" title="Z" param="1" x="0" y="0" w="40" h="200"
        max-sensitivity="0"/>)"));
    EXPECT_NE(builder.GetLastError().find("(Z) WithMappedSensitivity: Invalid max sensitivity"), std::string::npos);
}

} // namespace

namespace {

// Every type built here publishes its run-time entries with the declared defaults.
TEST_F(Features, TheRunTimeTablesCarryEachFeaturesEntries)
{
    // Four sliders with different views and types, declared with few attributes, so most numbers
    // read back below are defaults and not values taken from the XML.
    ASSERT_TRUE(Build(R"(<slider view="textslider" type="fader" title="F" param="Level" x="0" y="0" w="40" h="200"
        fader-size="8"/><slider view="softbar" type="switch" title="S" param="Level" x="50" y="0" w="40" h="40">
        <multiple_params param="Switch" title="Switch"/></slider>
        <slider view="slidingknob" type="feedback" title="B" param="Level" x="100" y="0" w="40" h="40"/>
        <slider view="slider" type="customreset" title="R" param="Level" x="150" y="0" w="40" h="40"/>)"))
        << builder.GetLastError();
    const struct
    {
        const char* slider;
        const char* entry;
        double number; // NaN: compare the text
        const char* text;
    } cases[] = {
        {"F", "fader-size", 8.0, ""},           {"F", "jump-to-mouse", 1.0, ""},
        {"F", "fader-glow-size", 17.0, ""},     {"F", "type", NAN, "fader"},
        {"S", "switch-on-min", 1.0, ""},        {"S", "switch-on-state", 1.0, ""},
        {"S", "switch-sensitivity", 0.15, ""},  {"B", "feedback-history-size", 0.0, ""},
        {"R", "custom-reset-value", 0.5, ""},   {"R", "type", NAN, "customreset"},
    };
    for (const auto& c : cases) {
        ISlider* slider = Slider(c.slider);
        // Fatal checks, since the slider and then its entry are dereferenced in the same pass.
        ASSERT_NE(slider, nullptr) << c.slider;
        const auto* entry = slider->GetAttributes().Find(c.entry);
        ASSERT_NE(entry, nullptr) << c.slider << " " << c.entry;
        // NaN marks the rows that compare text. It has to be tested with isnan because NaN is not
        // equal to itself.
        if (std::isnan(c.number))
            EXPECT_EQ(entry->getter(*slider).ToStringRef(), c.text) << c.slider << " " << c.entry;
        else
            EXPECT_NEAR(entry->getter(*slider).ToDouble(), c.number, 1e-6) << c.slider << " " << c.entry;
    }
    // The feedback colour defaults to opaque red. It is checked apart from the table, whose rows
    // hold numbers and text.
    EXPECT_EQ(Slider("B")->GetAttributes().Find("feedback-color")->getter(*Slider("B")).ToColour().getARGB(),
              0xFFFF0000u);
}

} // namespace

// ---- The composition table ------------------------------------------------------------------------

#include "jucekestovalib/src/widgets/sliders/ModulationCompositions.h"
#include "jucekestovalib/src/widgets/sliders/SliderTypes.h"

namespace {

namespace DUI = Kestova::JuceKestovaLib::DeclarativeUI;

// Where a feature sits inside a slider (null: the slider does not carry it). A composition derives
// from its view and then from its type's features in the type's order, which is the order every
// hook asks them in; the bases' addresses follow the declaration order.
struct FeatureProbe
{
    // The name that the lists in kTypes use for this feature. The two spellings must agree.
    const char* name;
    const void* (*locate)(ISlider&);
};
template <typename Feature>
const void* Locate(ISlider& slider)
{
    // The cast yields the address of the feature's part within the slider, so two features of one
    // slider give different addresses that can be compared.
    return dynamic_cast<Feature*>(&slider);
}
// Rows are found by name, so their order has no meaning. A feature named in kTypes needs a row
// here, because the test uses the row it finds without a further check.
const FeatureProbe kProbes[] = {
    {"fader", &Locate<DUI::WithFader>},
    {"secondary", &Locate<DUI::WithSecondaryParam>},
    {"modulation", &Locate<DUI::WithModulationDisplay>},
    {"feedback", &Locate<DUI::WithFeedback>},
    {"ghost", &Locate<DUI::WithGhost>},
    {"steps", &Locate<DUI::WithDiscretization>},
    {"magnetism", &Locate<DUI::WithMagnetism>},
    {"hidden", &Locate<DUI::WithHideOnDefaultValue>},
    {"varying", &Locate<DUI::WithVaryingColor>},
    {"mapped", &Locate<DUI::WithMappedSensitivity>},
    {"constrained", &Locate<DUI::WithParamConstrainer>},
    {"reset", &Locate<DUI::WithCustomResetValue>},
    {"switch", &Locate<DUI::WithSwitch>},
    {"region", &Locate<DUI::WithHighlightedRegion>},
    {"mouseup", &Locate<DUI::WithNotifyOnMouseUp>},
};

// Every type the GUI XML can name with its features in their order.
const std::map<std::string, std::vector<std::string>> kTypes = {
    {"", {}},
    {"fader", {"fader"}},
    {"double", {"secondary"}},
    {"modulation", {"modulation"}},
    {"feedback", {"feedback"}},
    {"ghost", {"ghost"}},
    {"ghostfader", {"ghost", "fader", "steps"}},
    {"magnetic", {"magnetism"}},
    {"doublemagnetic", {"secondary", "magnetism"}},
    {"magneticfader", {"magnetism", "fader"}},
    {"magneticmodulation", {"magnetism", "modulation"}},
    {"hiddenandvarying", {"hidden", "varying"}},
    {"mapped_sensitivity", {"mapped"}},
    {"doubleandmod", {"modulation", "secondary"}},
    {"modfader", {"modulation", "fader"}},
    {"doublemodfader", {"modulation", "fader", "secondary"}},
    {"constrained", {"constrained"}},
    {"customreset", {"reset"}},
    {"switch", {"switch"}},
    {"discretized", {"steps"}},
    {"modulationdiscretized", {"modulation", "steps"}},
    {"highlight", {"region"}},
    {"modulationhighlight", {"modulation", "region"}},
    {"magneticmodulationhighlight", {"magnetism", "modulation", "region"}},
    {"mouseupnotifier", {"mouseup"}},
    {"magneticswitch", {"magnetism", "switch"}},
    {"magneticfaderswitch", {"magnetism", "fader", "switch"}},
};

// Eight names, a number that the last check of the building test repeats.
const char* const kViewNames[] = {"slider",      "softbar",     "softknob",   "softimageknob",
                                  "slidingknob", "imageslider", "textslider", "imagetextslider"};

// One element that every type can be built from: each feature's parameters and attributes.
std::string Everything(const std::string& view, const std::string& type)
{
    // Types ignore the entries they have no use for, so one element serves them all. The three
    // zones cover 0 to 1 without a gap, with the middle one, 0.1 wide, held at 0.5.
    return "<slider view=\"" + view + "\" type=\"" + type + "\" title=\"S\" param=\"Level\" x=\"0\" y=\"0\" " +
           R"(w="40" h="200" fader-size="10" image="strip_4.png" center-image="strip_40.png">
           <multiple_params param="Edit" title="mod-amount"/><multiple_params param="Follower" title="secondary"/>
           <multiple_params param="Switch" title="Switch"/><multiple_params param="Region" title="highlighted-region"/>
           <multiple_params param="Upper" title="constrain-upper"/><multiple_params param="Lower" title="constrain-lower"/>
           <zone from="0" to="0.45" val-from="0" val-to="0.5"/><zone from="0.45" to="0.55" val="0.5"/>
           <zone from="0.55" to="1" val-from="0.5" val-to="1"/></slider>)";
}

// Builds each view with each type and checks two things: the listed features lie at rising
// addresses, and no feature outside the list is present.
TEST_F(Features, EveryViewAndTypeBuildsWithItsFeaturesInTheTypesOrder)
{
    for (int frame = 0; frame < 4; ++frame) {
        juce::Image image(juce::Image::ARGB, 20, 20, true);
        image.clear(image.getBounds(), juce::Colour(0xFF000000u + static_cast<std::uint32_t>(frame) * 0x402010u));
        // Writes strip_40.png to strip_43.png, each frame in another colour. The image views need
        // them while building.
        ASSERT_TRUE(ZephGuiTest::WritePng(image, files.Path() / ("strip_4" + std::to_string(frame) + ".png")));
    }
    Value(6) = 0.5f;
    // Equal sizes here and the look-up of each name below together make the two lists match,
    // provided the names differ from one another. A type added to the library must also be added
    // to kTypes.
    ASSERT_EQ(kTypes.size(), DUI::kSliderTypeNames.size());
    int built = 0;
    for (const std::string_view typeName : DUI::kSliderTypeNames) {
        const auto type = kTypes.find(std::string(typeName));
        ASSERT_NE(type, kTypes.end()) << typeName;
        for (const char* view : kViewNames) {
            SCOPED_TRACE(std::string(view) + " / " + type->first);
            // A new root and builder for each combination, since a builder remembers names and all
            // these sliders are titled "S". The root is declared first so that it outlives the
            // builder pointing to it.
            SmartComponent freshRoot("View Component");
            DataBuilder fresh(parameters, &freshRoot, data);
            const std::string path = files.Write("one.xml", R"(<rootnode><components x="0" y="0" w="400" h="400">)" +
                                                               Everything(view, type->first) +
                                                               "</components></rootnode>");
            ASSERT_TRUE(fresh.BuildUI(path, "", false)) << fresh.GetLastError();
            auto* slider = dynamic_cast<ISlider*>(fresh.FindComponent("S"));
            ASSERT_NE(slider, nullptr);
            ++built;
            EXPECT_EQ(slider->GetAttributes().GetName(), view);
            EXPECT_EQ(slider->GetAttributes().Find("type")->getter(*slider).ToStringRef(), type->first);
            const std::vector<std::string>& features = type->second;
            const bool modulation = std::find(features.begin(), features.end(), "modulation") != features.end();
            const void* previous = nullptr;
            for (const std::string& feature : features) {
                const auto probe = std::find_if(std::begin(kProbes), std::end(kProbes),
                                                [&](const FeatureProbe& p) { return feature == p.name; });
                const void* at = probe->locate(*slider);
                ASSERT_NE(at, nullptr) << feature;
                // previous starts as null, which is below the first address. For "ghostfader" the
                // addresses must rise from ghost to fader to steps.
                EXPECT_LT(previous, at) << feature << " comes after the features before it";
                previous = at;
            }
            for (const FeatureProbe& probe : kProbes) {
                // The modulation display brings the feedback feature with it, so a modulation type
                // is expected to answer to "feedback" although its list does not say so.
                const bool listed = std::find(features.begin(), features.end(), probe.name) != features.end() ||
                                    (modulation && std::string(probe.name) == "feedback");
                EXPECT_EQ(probe.locate(*slider) != nullptr, listed) << probe.name;
            }
        }
    }
    // 216 combinations. The count guards against loops that run over fewer names than intended and
    // so pass without testing them.
    EXPECT_EQ(built, 8 * 27);
}

// ---- Modulation display -------------------------------------------------------------------------

constexpr const char* kModKnob = R"(<softknob type="modulation" title="M" param="Level" x="0" y="0" w="80" h="80"
    unbounded-drag="0"><multiple_params param="Edit" title="mod-amount"/></softknob>)";

// Follows the amount through its depth, its signal and its editing. Whether the modulation is
// shown decides which parameter a plain drag changes.
TEST_F(Features, TheAmountDrawsItsDepthAndPlainDragsEditItWhileShown)
{
    ASSERT_TRUE(Build(kModKnob)) << builder.GetLastError();
    ISlider* knob = Slider("M");
    auto* mod = As<DUI::WithModulationDisplay>("M");
    ASSERT_NE(mod, nullptr);
    const struct
    {
        float amount;
        const char* extra;
        float depth;
    } depths[] = {{0.75f, "", 0.5f}, {0.25f, "", -0.5f}, {0.5f, "", 0.0f}};
    for (const auto& c : depths) {
        Set(*knob, 6, c.amount);
        // The amount is centred on 0.5 and doubled: (0.75 - 0.5) x 2 = 0.5, and 0.25 gives -0.5.
        EXPECT_FLOAT_EQ(mod->Depth(), c.depth) << c.amount;
    }
    mod->mModReverse = true;
    Set(*knob, 6, 0.75f);
    // Reversing changes the sign of the depth and leaves the amount itself alone.
    EXPECT_FLOAT_EQ(mod->Depth(), -0.5f);
    mod->mModReverse = false;

    // Hidden: a drag edits the value with the slider's own step.
    Value(1) = 0.2f;
    Set(*knob, 6, 0.5f);
    ZephGuiTest::MouseEventBuilder mouse(*knob);
    mouse.Down(40, 40);
    mouse.Drag(40, 30);
    mouse.Up(40, 30);
    // 10 pixels at 0.004 move the value from 0.2 to 0.24, and the amount must not follow.
    EXPECT_NEAR(Value(1), 0.24f, 1e-5);
    EXPECT_FLOAT_EQ(Value(6), 0.5f);

    int signalled = -1;
    mod->mHasModulationSignal.connect([&](int v) { signalled = v; });
    mod->SetModulationShown(true);
    // The signal tells whether the amount modulates, not whether it is shown: at 0.5 the depth is
    // 0, so showing it sends 0.
    EXPECT_EQ(signalled, 0) << "shown, but the amount does nothing";
    EXPECT_EQ(knob->mDisplayMode, 2);
    signalled = -1;
    mod->SetModulationShown(true);
    // Showing what is already shown must be silent. The recorder was reset to -1 so that a
    // repeated 0 would be noticed.
    EXPECT_EQ(signalled, -1) << "no second signal";
    Set(*knob, 6, 0.55f);
    EXPECT_EQ(signalled, 1) << "an amount that modulates";
    // Back to the centre, so the drag below starts from a known amount.
    Set(*knob, 6, 0.5f);

    // Shown: a plain drag of 100 pixels moves the amount by 100 / 375, a Shift drag the value.
    mouse.Down(40, 40);
    mouse.Drag(40, 20);
    // The second move ends 100 pixels above the press, and the result counts that whole distance:
    // 0.5 + 100 / 375, about 0.767.
    mouse.Drag(40, -60);
    mouse.Up(40, -60);
    EXPECT_NEAR(Value(6), 0.5f + 100.0f / 375.0f, 1e-4);
    EXPECT_NEAR(Value(1), 0.24f, 1e-5);
    ZephGuiTest::MouseEventBuilder shifted(*knob);
    shifted.Modifiers(juce::ModifierKeys::shiftModifier);
    shifted.Down(40, 40);
    shifted.Drag(40, 30);
    shifted.Up(40, 30);
    // Shift hands the drag back to the value. It starts at 0.24, and the check asks for a clear
    // rise without fixing the step.
    EXPECT_GT(Value(1), 0.26f);

    mod->SetModulationShown(false);
    EXPECT_EQ(knob->mDisplayMode, 0);
    // Hiding sends 0 even though the amount is still away from its centre.
    EXPECT_EQ(signalled, 0);
}

// Tests the amount's two holding points directly through ApplyDelta, without the mouse. One is
// 0.5, where nothing is modulated; the other is where base plus depth reaches the end of the
// range. Both are 0.075 wide in travel.
TEST_F(Features, TheAmountSticksAtZeroAndWhereTheRangeMeetsTheEnd)
{
    ASSERT_TRUE(Build(kModKnob)) << builder.GetLastError();
    ISlider* knob = Slider("M");
    auto* mod = As<DUI::WithModulationDisplay>("M");
    mod->SetModulationShown(true);
    const std::int32_t amountId = 6;
    const struct
    {
        float base, start, delta, value;
        bool reanchor;
    } cases[] = {
        // Base 0.5, from 0.52 down: held at 0.5 for 0.095 of travel, then 0.075 above s + delta.
        {0.5f, 0.52f, -0.05f, 0.5f, false},
        {0.5f, 0.52f, -0.09f, 0.5f, false},
        {0.5f, 0.52f, -0.12f, 0.475f, true},
        // Base 0.8, from 0.55 (range end 0.9) up: held at 0.6 (range end 1) up to s + delta 0.675.
        {0.8f, 0.55f, 0.1f, 0.6f, false},
        {0.8f, 0.55f, 0.14f, 0.615f, true},
        // Base 0.99: only the centre zone.
        {0.99f, 0.52f, -0.05f, 0.5f, false},
    };
    for (const auto& c : cases) {
        // The base goes in first because the second holding point depends on it. For 0.8 it is at
        // depth 0.2, amount 0.6. For 0.99 it would be at 0.505, practically on the centre, and the
        // centre zone alone remains.
        Set(*knob, 1, c.base);
        const DUI::DeltaResult r = mod->ApplyDelta(c.start, c.delta, amountId);
        // Past a zone its width is taken off the movement: 0.52 - 0.12 = 0.40 becomes 0.475, and
        // 0.55 + 0.14 = 0.69 becomes 0.615.
        EXPECT_NEAR(r.mValue, c.value, 1e-5) << c.base << " " << c.start << " " << c.delta;
        // The flag is set in the rows where the drag has left the zone and is clear while the
        // amount is held.
        EXPECT_EQ(r.mReanchor, c.reanchor) << c.base << " " << c.start << " " << c.delta;
    }
    mod->mModDeadZone = 0.0f;
    // A result of -1 is not a value but means that this feature leaves the change to others.
    EXPECT_EQ(mod->ApplyDelta(0.52f, -0.05f, amountId).mValue, -1.0f) << "no dead zone: the slider's own sum";
    EXPECT_EQ(mod->ApplyDelta(0.52f, -0.05f, 1).mValue, -1.0f) << "the value is not the feature's";
}

// Types that need something beyond their attributes must say so when it is missing: an amount, a
// secondary parameter or a zone. The last case has a zone that ends before it begins.
TEST_F(Features, AModulationSliderNeedsItsAmountEntry)
{
    EXPECT_FALSE(Build(R"(<softknob type="modfader" title="Cut" param="Level" x="0" y="0" w="40" h="40"
        fader-size="8"/>)"));
    EXPECT_NE(builder.GetLastError().find("(Cut) : WithModulationDisplay requires a multiple-param with title "
                                          "\"mod-amount\" "),
              std::string::npos)
        << builder.GetLastError();
    EXPECT_FALSE(Build(R"(<softknob type="double" title="Cut" param="Level" x="0" y="0" w="40" h="40"/>)"));
    EXPECT_NE(builder.GetLastError().find("(Cut) WithSecondaryParam requires a multiple-param with title "
                                          "\"secondary\" "),
              std::string::npos);
    EXPECT_FALSE(Build(R"(<softknob type="magnetic" title="Cut" param="Level" x="0" y="0" w="40" h="40"/>)"));
    EXPECT_NE(builder.GetLastError().find("(Cut) WithMagnetism: need at least one <zone>."), std::string::npos);
    EXPECT_FALSE(Build(R"(<softknob type="magnetic" title="Cut" param="Level" x="0" y="0" w="40" h="40">
        <zone from="0.5" to="0.4" val="0.3"/></softknob>)"));
    EXPECT_NE(builder.GetLastError().find("WithMagnetism: zone attribute 'to' must be greater"), std::string::npos);
}

// ---- Hook order of the joined types -----------------------------------------------------------------

TEST_F(Features, MagnetismActsOnTheValueAndTheDeadZoneOnTheAmount)
{
    // Two features change a drag's result here, and the parameter id decides between them: the
    // zones answer for the value, the modulation for the amount.
    ASSERT_TRUE(Build(R"(<softknob type="magneticmodulation" title="MM" param="Level" x="0" y="0" w="80" h="80">
        <multiple_params param="Edit" title="mod-amount"/>
        <zone from="0" to="0.45" val-from="0" val-to="0.5"/><zone from="0.45" to="0.55" val="0.5"/>
        <zone from="0.55" to="1" val-from="0.5" val-to="1"/></softknob>)"))
        << builder.GetLastError();
    ISlider* knob = Slider("MM");
    // The value: held by the middle zone for +0.04, past it at +0.06 about 0.5111.
    EXPECT_NEAR(knob->ApplyDelta(0.5f, 0.04f, 1).mValue, 0.5f, 1e-5);
    // The travel ends at 0.56, which is 0.01 into the third zone. That zone maps 0.45 of travel to
    // 0.5 of value, so the result is 0.5 + 0.01 / 0.45 x 0.5.
    EXPECT_NEAR(knob->ApplyDelta(0.5f, 0.06f, 1).mValue, 0.51111f, 1e-4);
    // The amount: through the modulation's centre zone, not the magnets.
    Set(*knob, 1, 0.5f);
    // The sum 0.47 is within the centre's hold and gives 0.5. Base 0.5 is set first, which puts
    // the other holding points at 0.25 and 0.75, clear of the next line's movement.
    EXPECT_NEAR(knob->ApplyDelta(0.52f, -0.05f, 6).mValue, 0.5f, 1e-5);
    EXPECT_NEAR(knob->ApplyDelta(0.3f, 0.05f, 6).mValue, 0.35f, 1e-5) << "plain sum away from the zones";
}

TEST_F(Features, StepsQuantiseTheValueButNotAnAmountWithADeadZone)
{
    ASSERT_TRUE(Build(R"(<softbar type="modulationdiscretized" title="MD" param="Level" x="0" y="0" w="20" h="200"
        steps="5"><multiple_params param="Edit" title="mod-amount"/></softbar>)"))
        << builder.GetLastError();
    ISlider* bar = Slider("MD");
    Set(*bar, 1, 0.5f);
    // Five steps give the grid 0, 0.25, 0.5, 0.75 and 1. The sum 0.35 is nearer to 0.25, while
    // 0.39 on the next line is nearer to 0.5.
    EXPECT_FLOAT_EQ(bar->ApplyDelta(0.25f, 0.1f, 1).mValue, 0.25f) << "0.35 rounds to the step 0.25";
    EXPECT_FLOAT_EQ(bar->ApplyDelta(0.25f, 0.14f, 1).mValue, 0.5f);
    // On the grid, 0.35 would have become 0.25. The modulation takes the amount before the steps
    // can round it.
    EXPECT_NEAR(bar->ApplyDelta(0.3f, 0.05f, 6).mValue, 0.35f, 1e-6) << "the amount is not stepped";
}

TEST_F(Features, InTheDoubleModulationFaderAShiftDragReachesTheSecondaryParameter)
{
    // Three features compete for a drag. The jump is off, because a press at y 100 is beside the
    // cap of value 0.25 and would otherwise write the value.
    ASSERT_TRUE(Build(R"(<softbar type="doublemodfader" title="DM" param="Level" x="0" y="0" w="40" h="200"
        fader-size="10" jump-to-mouse="0" unbounded-drag="0"><multiple_params param="Edit" title="mod-amount"/>
        <multiple_params param="Follower" title="secondary"/></softbar>)"))
        << builder.GetLastError();
    ISlider* bar = Slider("DM");
    // The amount must be shown, or a plain drag would edit the value and the first check would
    // fail.
    As<DUI::WithModulationDisplay>("DM")->SetModulationShown(true);
    Value(6) = 0.5f;
    Value(5) = 0.2f;
    ZephGuiTest::MouseEventBuilder plain(*bar);
    plain.Down(20, 100);
    plain.Drag(20, 80);
    plain.Up(20, 80);
    EXPECT_GT(Value(6), 0.5f) << "a plain drag edits the amount";
    // The plain drag must leave the secondary parameter alone, so the later change can be put down
    // to Shift.
    EXPECT_FLOAT_EQ(Value(5), 0.2f);
    ZephGuiTest::MouseEventBuilder shifted(*bar);
    shifted.Modifiers(juce::ModifierKeys::shiftModifier);
    shifted.Down(20, 100);
    shifted.Drag(20, 90);
    shifted.Up(20, 90);
    EXPECT_NEAR(Value(5), 0.24f, 1e-5) << "Shift: past the amount to the secondary parameter, 0.004 a pixel";
}

} // namespace

namespace {

// An untitled entry before "secondary" keeps its place: the Shift drag reaches the entry titled
// "secondary", not the one before it.
TEST_F(Features, TheSecondaryParameterIsTheEntryTitledSoAfterAnUntitledOne)
{
    // The untitled entry stands first on purpose: a slider that took the first extra parameter as
    // its secondary one would move Edit.
    ASSERT_TRUE(Build(R"(<softbar type="double" title="D" param="Level" x="0" y="0" w="40" h="200" unbounded-drag="0">
        <multiple_params param="Edit"/><multiple_params param="Follower" title="secondary"/></softbar>)"))
        << builder.GetLastError();
    Value(5) = 0.2f;
    // Both candidates start at the same 0.2, so the two checks at the end tell which of them the
    // drag reached.
    Value(6) = 0.2f;
    ZephGuiTest::MouseEventBuilder shifted(*Slider("D"));
    shifted.Modifiers(juce::ModifierKeys::shiftModifier);
    shifted.Down(20, 100);
    shifted.Drag(20, 90);
    shifted.Up(20, 90);
    EXPECT_NEAR(Value(5), 0.24f, 1e-5);
    EXPECT_FLOAT_EQ(Value(6), 0.2f);
}

} // namespace

namespace {

// The ghost paints from the shown value to the ghost value and hides at -1; steps snap drags to
// the grid and the slot changes the grid for the next drag; a zone's tooltip shows its value.
TEST_F(Features, TheGhostRangeTheStepsAndAZonesTooltip)
{
    // The ghost bar is black on black, so magenta can come from the ghost alone. The second and
    // third sliders are separate subjects and share just the parameter.
    ASSERT_TRUE(Build(R"(<softbar type="ghost" title="G" param="Level" x="0" y="0" w="20" h="200"
        ghost-color="FFFF00FF" bg-color="FF000000" fg-color="FF000000"/>
        <softbar type="discretized" title="D" param="Level" x="50" y="0" w="20" h="200" steps="2"/>
        <softknob type="magnetic" title="M" param="Level" x="100" y="0" w="40" h="40">
          <zone from="0.45" to="0.55" val="0.5" tooltip="centre {nval:2} {zval + 1:0}"/>
          <zone from="0" to="0.45" val-from="0" val-to="0.5"/></softknob>)"))
        << builder.GetLastError();
    ISlider* ghost = Slider("G");
    Set(*ghost, 1, 0.3f);
    const juce::Colour magenta(0xFFFF00FFu);
    // Setting the value is not enough to show a ghost; it needs a ghost value of its own.
    EXPECT_FALSE(ZephGuiTest::ProbePixels(ZephGuiTest::Snapshot(root), {{"no ghost yet", 10, 70, magenta, 40}},
                                          "ghost-none"));
    ghost->SetGhostValue(1, 0.8f);
    // From 0.3 (y 140) up to 0.8 (y 40): y 70 lies in the range.
    EXPECT_TRUE(ZephGuiTest::ProbePixels(ZephGuiTest::Snapshot(root), {{"in the ghost range", 10, 70, magenta, 40}},
                                         "ghost-range"));
    ghost->SetGhostValue(1, -1.0f);
    EXPECT_FALSE(ZephGuiTest::ProbePixels(ZephGuiTest::Snapshot(root), {{"hidden again", 10, 70, magenta, 40}},
                                          "ghost-hidden"));
    // The parameter's controller hands a value notified for display (and, with -1, a changed MIDI
    // assignment) to the binding's hook: it reaches the ghost.
    Kestova::JuceKestovaLib::DeclarativeUI::IViewControlled& binding = *ghost;
    // Called through the binding interface, as a controller would do it. The outcome must match
    // SetGhostValue: 0.8 shows the range and -1 hides it.
    binding.OnMidiAssignmentChanged(1, 0.8f);
    EXPECT_TRUE(ZephGuiTest::ProbePixels(ZephGuiTest::Snapshot(root), {{"notified ghost", 10, 70, magenta, 40}},
                                         "ghost-notified"));
    binding.OnMidiAssignmentChanged(1, -1.0f);
    EXPECT_FALSE(ZephGuiTest::ProbePixels(ZephGuiTest::Snapshot(root), {{"assignment changed", 10, 70, magenta, 40}},
                                          "ghost-reassigned"));

    ISlider* stepped = Slider("D");
    EXPECT_FLOAT_EQ(stepped->ApplyDelta(0.0f, 0.4f, 1).mValue, 0.0f) << "two steps: 0 or 1";
    EXPECT_FLOAT_EQ(stepped->ApplyDelta(0.0f, 0.6f, 1).mValue, 1.0f);
    // 0.3 is not on the grid of 0 and 1 and still comes back unchanged, so a press without
    // movement does not alter the parameter.
    EXPECT_FLOAT_EQ(stepped->ApplyDelta(0.3f, 0.0f, 1).mValue, 0.3f) << "a zero delta is never stepped";
    CallSlot<void(int)>(*stepped, "SetNbDiscretizationSteps", 11);
    // Eleven steps are 0.1 apart, so 0.34 becomes 0.3. With the old two steps it would have been
    // 0.
    EXPECT_NEAR(stepped->ApplyDelta(0.0f, 0.34f, 1).mValue, 0.3f, 1e-6);

    ISlider* magnet = Slider("M");
    Set(*magnet, 1, 0.5f);
    std::vector<Kestova::JuceKestovaLib::DeclarativeUI::TooltipRecord> lines;
    magnet->GetTooltipTexts(lines);
    ASSERT_EQ(lines.size(), 1u);
    // Each pair of braces holds an expression and its number of decimals: 0.5 with two gives
    // "0.50", and 0.5 + 1 with none is rounded to "2".
    EXPECT_EQ(lines[0].mText, "centre 0.50 2");
    // 0.25 is in the range of the second zone, which maps 0 to 0.45 onto 0 to 0.5 and has no
    // tooltip.
    Set(*magnet, 1, 0.25f);
    // Emptied so that the record from the first call is not mistaken for a new one.
    lines.clear();
    magnet->GetTooltipTexts(lines);
    EXPECT_TRUE(lines.empty()) << "a zone without a tooltip: the slider's own, switched off by the zones";
}

} // namespace
