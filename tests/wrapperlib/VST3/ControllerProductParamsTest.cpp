// The controller's parameters made from the product's own description, as the host lists them:
// the description's parameters, then the framework's 80, then the 2080 hidden MIDI-CC helpers.

#include "ControllerParamsSupport.h"

#include "support/TestSupport.h"
#include "wrapperlib/src/KestovaProcessor/ContentLoader.h"

#include <map>

namespace {

using namespace ControllerParamsTest;
using namespace Steinberg;

// The "param" elements of the description's "vst" section.
std::size_t DescriptionVstParamCount(const std::string& text)
{
    // The section is cut out by position, not parsed. Without "<vst>" the search starts at npos
    // and the count is 0; without "</vst>" the end is npos and the count runs to the end of the
    // text.
    const auto begin = text.find("<vst>");
    const auto end = text.find("</vst>");
    std::size_t count = 0;
    // The space in "<param " keeps longer names such as "<param_linked" out of the count. Going on
    // from at + 1 steps past the match just found, which would otherwise be found again without
    // end.
    for (auto at = text.find("<param ", begin); at != std::string::npos && at < end; at = text.find("<param ", at + 1))
        ++count;
    return count;
}

class ProductParams : public Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        // The same text is kept for counting and written out for the loader, so the expected
        // number and the controller's list come from one source.
        description = ZephTest::ReadFile(std::string(ZEPH_PRODUCT_DATA_DIR) + "/zeph_vst3.xml");
        const std::string path = folder / "zeph_vst3.xml";
        ZephTest::WriteFile(path, description);
        ContentLoader loader(0, {}, false);
        ASSERT_NE(loader.Load(path, nullptr), Kestova::MultiThreadLoader::kFailed);
        // The result is carried out of the lambda: an ASSERT inside it would leave the lambda
        // alone, and SetUp would go on with a controller that has no parameters.
        bool created = false;
        OnMessageThread([&] { created = controller->CreateAndAddAllParameters(0, BaseController::kProductInstrumentIndex); });
        ASSERT_TRUE(created);
    }

    // Passes an id where the host interface takes an index. That holds for slot 0, whose ids equal
    // the list positions, as the first test checks; an id of another slot must not be given here.
    Vst::ParameterInfo Info(std::uint32_t id)
    {
        Vst::ParameterInfo info{};
        EXPECT_EQ(controller->getParameterInfo(static_cast<int32>(id), info), kResultOk);
        return info;
    }

    ZephTest::ScratchFolder folder;
    std::string description;
};

TEST_F(ProductParams, HostListsTheDescriptionThenTheFrameworkThenTheHelpers)
{
    const std::size_t own = DescriptionVstParamCount(description);
    // A section that was not found would count 0, so the test stops here before the sums built on
    // this number.
    ASSERT_GT(own, 100u);
    const int32 count = controller->getParameterCount();
    // With 150 parameters in the description, for example, the total is 2310: indexes 0 to 149,
    // then 150 to 229 for the framework and 230 to 2309 for the helpers.
    EXPECT_EQ(static_cast<std::size_t>(count), own + 80 + 2080);

    std::map<std::string, int> kinds;
    for (int32 index = 0; index < count; ++index) {
        Vst::ParameterInfo info{};
        ASSERT_EQ(controller->getParameterInfo(index, info), kResultOk);
        ASSERT_EQ(info.id, static_cast<Vst::ParamID>(index)) << "slot 0 ids are the indexes";
        const std::string title = Text(info.title);
        ASSERT_FALSE(title.empty()) << index;
        EXPECT_EQ(Text(info.shortTitle), title);
        EXPECT_GE(info.defaultNormalizedValue, 0.0) << title;
        EXPECT_LE(info.defaultNormalizedValue, 1.0) << title;
        // rfind from position 0 can match at the very start alone, which makes this a prefix test.
        const bool helper = title.rfind("MIDI CC helper ", 0) == 0;
        const bool program = (info.flags & Vst::ParameterInfo::kIsProgramChange) != 0;
        if (helper) {
            ++kinds["helper"];
            EXPECT_NE(info.flags & Vst::ParameterInfo::kIsHidden, 0) << title;
            EXPECT_GE(static_cast<std::size_t>(index), own + 80) << "helpers come last";
        }
        if (program) {
            ++kinds["program"];
            EXPECT_EQ(info.stepCount, 127) << title;
            // With 150 parameters of its own, index 150 must be VST_ProgramChange_0 and index 165
            // VST_ProgramChange_15.
            EXPECT_EQ(title, "VST_ProgramChange_" + std::to_string(index - static_cast<int32>(own)));
        }
        const ParamDescriptor& d = controller->GetParamDescProxy().GetDescriptor(info.id);
        // A list of 128 items has 127 steps. A parameter without items must give 0, which VST3
        // takes as continuous, and not the -1 that the subtraction would yield.
        EXPECT_EQ(info.stepCount, d.GetItemCount() > 0 ? static_cast<int32>(d.GetItemCount()) - 1 : 0) << title;
        EXPECT_EQ(static_cast<std::uint32_t>(info.flags), d.mHostFlags) << title;
    }
    EXPECT_EQ(kinds["helper"], 2080);
    EXPECT_EQ(kinds["program"], 16);
    EXPECT_EQ(controller->GetReservedVstParamId(0, 3), own) << "VST_ProgramChange_0 opens the framework's block";
}

TEST_F(ProductParams, SpotCheckedParameters)
{
    struct Case
    {
        const char* name;
        const char* title;
        const char* units;
    };
    const Case cases[] = {
        {"FX1_Delay_DelayTimeMs", "FX 1 Delay Time", "ms"},
        {"Master_Volume", nullptr, "dB"},
        // A ratio reads "4.00 : 1".
        {"FX1_Compressor_Ratio", "FX 1 Comp Ratio", ": 1"},
        {"VST3_CtrlModWheel", "Mod Wheel", ""},
        {"Browse Preset", "Navigate through presets", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Vst::ParameterInfo info = Info(Id(c.name));
        if (c.title != nullptr) {
            EXPECT_EQ(Text(info.title), c.title);
        }
        EXPECT_EQ(Text(info.units), c.units);
    }
    // A value from the host is stored unconverted and read back as it came.
    tresult result = kInternalError;
    // 0.3125 is 5/16, exact in float and in double, so a rounding step on the way cannot blur the
    // comparison.
    OnMessageThread([&] { result = controller->setParamNormalized(Id("Master_Volume"), 0.3125); });
    EXPECT_EQ(result, kResultOk);
    EXPECT_DOUBLE_EQ(controller->getParamNormalized(Id("Master_Volume")), 0.3125);

    // The reserved internal parameters of the framework are found by name.
    struct Reserved { std::int32_t index; const char* name; };
    const Reserved reserved[] = {{2, "MIDI Assign"}, {5, "MIDI Channel"}, {6, "CPU"}, {15, "PluginHostType"}};
    for (const Reserved& r : reserved)
        EXPECT_EQ(controller->GetReservedInternalParamId(0, r.index), Id(r.name)) << r.name;
}

} // namespace
