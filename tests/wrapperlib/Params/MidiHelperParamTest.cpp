// A helper parameter answers everything a host or the controller asks exactly as an SDK
// parameter made from the same fields: records, values through every origin, texts and plain
// values, after renames, new units, defaults and mappings.

#include "wrapperlib/src/Params/MidiHelperParam.h"
#include "wrapperlib/src/Params/VstParam.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

using namespace Kestova;
using namespace Kestova::WrapperLib;

namespace {

// Stops at the first zero or after 128 characters, so a text that fills its whole array without a
// terminator is still read within bounds.
std::u16string U16Text(const Steinberg::Vst::String128 text)
{
    std::u16string out;
    for (std::size_t i = 0; i < 128 && text[i] != 0; ++i)
        out.push_back(static_cast<char16_t>(text[i]));
    return out;
}

// Field by field, the texts up to their end (an SDK rename leaves the old text's tail behind it).
bool SameRecord(const Steinberg::Vst::ParameterInfo& a, const Steinberg::Vst::ParameterInfo& b)
{
    return a.id == b.id && U16Text(a.title) == U16Text(b.title) && U16Text(a.shortTitle) == U16Text(b.shortTitle)
           && U16Text(a.units) == U16Text(b.units) && a.stepCount == b.stepCount
           && a.defaultNormalizedValue == b.defaultNormalizedValue && a.unitId == b.unitId && a.flags == b.flags;
}

// One parameter of each kind, made from the same arguments. A test changes both in the same way
// and then calls ExpectSame, so a difference points at the latest change.
struct Twins
{
    Twins(std::uint8_t type, const std::string& unit, float defaultValue, const MappingTools::MappedRange& mapping,
          std::vector<std::string> itemNames = {})
        : items(std::move(itemNames))
        , sdk(new VstParam(kId, type, SharedName(title), unit, defaultValue, kFlags, SharedItemNames(items), kUnitId,
                           mapping),
              false)
        , helper(kId, type, SharedName(title), unit, defaultValue, kFlags, SharedItemNames(items), kUnitId, mapping)
    {
    }

    void ExpectSame(const char* when)
    {
        SCOPED_TRACE(when);
        Steinberg::Vst::ParameterInfo info;
        std::memset(&info, 0x5a, sizeof(info)); // a host's buffer is not cleared
        helper.FillHostInfo(info);
        EXPECT_TRUE(SameRecord(info, sdk->getInfo()));
        EXPECT_EQ(helper.LoadNormalized(), sdk->LoadNormalized());
        EXPECT_EQ(helper.GetValue().GetFloat(), sdk->GetValue().GetFloat());
        EXPECT_EQ(helper.GetName(), sdk->GetName());
        const double nan = std::numeric_limits<double>::quiet_NaN();
        // Covers both ends, inner values, values outside 0..1 on either side and NaN, so clamping
        // and refusals have to agree as well.
        for (double value : {0.0, 0.2, 0.5, 0.999, 1.0, -0.5, 2.0, nan}) {
            // Both arrays start zeroed because memcmp compares all 128 characters: what lies after
            // the terminator has to match too.
            Steinberg::Vst::String128 ours{};
            Steinberg::Vst::String128 theirs{};
            helper.GetValueFormat().ToString(value, ours);
            sdk->toString(value, theirs);
            EXPECT_EQ(std::memcmp(ours, theirs, sizeof(ours)), 0) << value;
            // -3.0 is a marker: if a parse fails and leaves its output alone, both keep it, while
            // a write by only one side shows as a difference.
            Steinberg::Vst::ParamValue parsedOurs = -3.0;
            Steinberg::Vst::ParamValue parsedTheirs = -3.0;
            // Both sides parse the SDK's text, so a formatting difference is not reported a second
            // time as a parsing one.
            EXPECT_EQ(helper.GetValueFormat().FromString(theirs, parsedOurs), sdk->fromString(theirs, parsedTheirs));
            EXPECT_EQ(parsedOurs, parsedTheirs) << value;
            const double plainOurs = helper.GetValueFormat().ToPlain(value);
            const double plainTheirs = sdk->toPlain(value);
            // NaN is unequal to itself, so x != x tests for it; two NaN answers count as the same.
            EXPECT_TRUE(plainOurs == plainTheirs || (plainOurs != plainOurs && plainTheirs != plainTheirs)) << value;
            // Reaches well outside 0..1: -0.5 asks for the plain value -3.5, and 2.0 asks for 14.
            const double back = helper.GetValueFormat().ToNormalized(value * 7.0);
            const double sdkBack = sdk->toNormalized(value * 7.0);
            EXPECT_TRUE(back == sdkBack || (back != back && sdkBack != sdkBack)) << value;
        }
    }

    static constexpr std::uint32_t kId = 4242;
    static constexpr std::int32_t kFlags = Steinberg::Vst::ParameterInfo::kIsHidden;
    static constexpr std::int32_t kUnitId = 3;
    // title and items stand before sdk and helper because members are initialized in declaration
    // order and both parameters are built from them.
    std::string title = "MIDI CC helper 7 [2]";
    std::vector<std::string> items;
    // Takes over the reference a new object starts with, since the constructor passes false for
    // adding another.
    Steinberg::IPtr<VstParam> sdk;
    MidiHelperParam helper;
};

MappingTools::MappedRange Range(float minimum, float maximum)
{
    MappingTools::MappedRange range;
    range.minimum = minimum;
    range.maximum = maximum;
    return range;
}

TEST(MidiHelperParam, AnswersAsAnSdkParameterOfTheSameFields)
{
    ZephTest::LogCapture log{"parameters"};
    Twins twins(0, "s-ms", 0.0f, Range(-1.0f, 1.0f));
    twins.ExpectSame("made");
    Steinberg::Vst::ParameterInfo info;
    std::memset(&info, 0x5a, sizeof(info)); // a host's buffer is not cleared
    twins.helper.FillHostInfo(info);
    // Bytes can be compared only before the first rename, which leaves old text behind the
    // terminator in the SDK's record. The 0x5a fill makes a byte that FillHostInfo skips stand
    // out.
    EXPECT_EQ(std::memcmp(&info, &twins.sdk->getInfo(), sizeof(info)), 0) << "every byte of a new record";

    // Origins 0 and 1 store what came (outside 0..1 too), the others clamp; NaN is refused.
    const struct
    {
        float value;
        std::int32_t origin;
    } values[] = {{0.3f, 0}, {-1.0f, 0}, {1.5f, 1}, {0.7f, 2}, {-1.0f, 3}, {1.5f, 10},
                  {std::numeric_limits<float>::quiet_NaN(), 0}, {0.25f, 12}, {0.25f, 0}};
    // The rows run on the same pair, so each starts from what the row before left: 1.5 through
    // origin 10 is clamped to 1, and the refused NaN after it has to leave that 1 in place.
    for (const auto& v : values) {
        twins.sdk->SetValue(ParamValue(v.value), v.origin, BaseParameter::kNotifyNever);
        twins.helper.SetValue(ParamValue(v.value), v.origin, BaseParameter::kNotifyNever);
        twins.ExpectSame(("value " + std::to_string(v.value) + " origin " + std::to_string(v.origin)).c_str());
    }
    // The second 0.6 compares the return values when nothing changes; -4.0 and 9.0 lie outside the
    // host's range.
    for (double value : {0.6, 0.6, -4.0, 9.0}) {
        EXPECT_EQ(twins.helper.StoreHostNormalized(value), twins.sdk->setNormalized(value)) << value;
        twins.ExpectSame("the host's value");
    }

    // The empty name is compared on its own, because the next rename would hide a difference.
    twins.helper.SetName("");
    twins.sdk->SetName("");
    twins.ExpectSame("renamed to nothing");
    twins.helper.SetName("Renamed helper");
    twins.sdk->SetName("Renamed helper");
    twins.helper.SetUnitText("ms-s");
    twins.sdk->SetUnitText("ms-s");
    twins.helper.SetHostDefault(0.125);
    twins.sdk->SetHostDefault(0.125);
    twins.helper.SetValueMapping(Range(20.0f, 20000.0f));
    twins.sdk->SetValueMapping(Range(20.0f, 20000.0f));
    twins.ExpectSame("renamed, new unit, default and mapping");
}

TEST(MidiHelperParam, DiscreteFieldsAnswerAsTheSdkParameterToo)
{
    Twins twins(1, "", 1.0f, Range(0.0f, 1.0f), {"Off", "On", "3"});
    twins.ExpectSame("made");
    Steinberg::Vst::ParameterInfo info{};
    twins.helper.FillHostInfo(info);
    // Three items make two steps between the first and the last.
    EXPECT_EQ(info.stepCount, 2);
    MidiHelperParam& helper = twins.helper;
    // "3" is an item's name as well as a number, "2" is a number that names no item, and "7" is
    // beyond the list.
    for (const char* text : {"Off", "On", "3", "2", "7", ""}) {
        Steinberg::Vst::String128 host{};
        for (std::size_t i = 0; text[i] != 0; ++i)
            host[i] = static_cast<Steinberg::Vst::TChar>(text[i]);
        Steinberg::Vst::ParamValue ours = -3.0;
        Steinberg::Vst::ParamValue theirs = -3.0;
        EXPECT_EQ(helper.GetValueFormat().FromString(host, ours), twins.sdk->fromString(host, theirs)) << text;
        EXPECT_EQ(ours, theirs) << text;
    }
    // 0.34 and 0.67 lie just above one third and two thirds, where three equal sections would
    // change from one item to the next.
    for (double value : {0.0, 0.34, 0.67, 1.0}) {
        Steinberg::Vst::String128 ours{};
        Steinberg::Vst::String128 theirs{};
        helper.GetValueFormat().ToString(value, ours);
        twins.sdk->toString(value, theirs);
        EXPECT_EQ(std::memcmp(ours, theirs, sizeof(ours)), 0) << value;
    }
}

TEST(MidiHelperParam, IsAFractionOfAnSdkParameter)
{
    // Two thousand of these per instance: the point of the class.
    EXPECT_LT(sizeof(MidiHelperParam) * 3, sizeof(VstParam));
}

} // namespace
