// The feedback tracer built from GUI XML by the real builder and fed through its data parameter:
// byte and float blocks, the folding of samples into vertices, a block larger than the history,
// the full flat line that is not redrawn, the slots, the plot's heights and the refusal of an
// unknown data type.

#include "../DeclarativeUI/BuilderTestSupport.h"

#include "jucekestovalib/src/widgets/instrument/FeedbackTracer.h"
#include "support/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <boost/any.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>

namespace {

using namespace BuilderTest;
using namespace Kestova::JuceKestovaLib;

std::vector<std::uint8_t> SampleBytes(const std::vector<float>& samples)
{
    std::vector<std::uint8_t> bytes(samples.size() * sizeof(float));
    if (!samples.empty())
        std::memcpy(bytes.data(), samples.data(), bytes.size());
    return bytes;
}

class FeedbackTracerView : public ::testing::Test
{
protected:
    void SetUp() override
    {
        parameters.Add(1, {"Trace", {}, 0.0f, 0.0f, 16, std::vector<std::uint8_t>(16, 0)});
        parameters.Add(2, {"Plain", {}, 0.5f, 0.5f});
    }
    // Each build on a root and builder of its own, kept until the test ends.
    FeedbackTracer* Build(const std::string& attributes, const std::string& param = "Trace")
    {
        const std::string path = files.Write("tracer.xml", R"(<rootnode><components x="0" y="0" w="400" h="200">)"
                                                               R"(<feedbacktracer title="F" param=")" + param
                                                               + R"(" x="0" y="0" w="200" h="100" )" + attributes
                                                               + "/></components></rootnode>");
        roots.push_back(std::make_unique<SmartComponent>("View Component"));
        roots.back()->setSize(400, 200);
        builders.push_back(std::make_unique<TestBuilder>(parameters, roots.back().get()));
        lastError.clear();
        if (!builders.back()->BuildUI(path, "", false)) {
            lastError = builders.back()->GetLastError();
            return nullptr;
        }
        return dynamic_cast<FeedbackTracer*>(builders.back()->FindComponent("F"));
    }
    // A block through the parameter, as the controller delivers one.
    void Feed(FeedbackTracer& tracer, const std::vector<std::uint8_t>& bytes)
    {
        parameters.Find(1)->mData = bytes;
        tracer.UpdateViewFromModel(1);
    }

    ParameterTable parameters;
    GuiFiles files;
    std::vector<std::unique_ptr<SmartComponent>> roots;
    std::vector<std::unique_ptr<TestBuilder>> builders;
    std::string lastError;
};

template <typename Signature, typename... Args>
void CallSlot(Slots& owner, const std::string& name, Args... args)
{
    SignalSlotEntry slot;
    ASSERT_TRUE(owner.GetSlot(name, slot)) << name;
    boost::any_cast<std::function<Signature>>(slot.mHolder)(args...);
}

TEST_F(FeedbackTracerView, ByteBlocksReadAsZeroToOneAndFloatBlocksAsWholeFloats)
{
    // Without a history size attribute a data parameter's size in bytes is the history.
    FeedbackTracer* sized = Build("");
    ASSERT_NE(sized, nullptr) << lastError;
    EXPECT_EQ(sized->GetHistorySize(), 16u);

    FeedbackTracer* bytes = Build(R"(feedback-data-type="byte" feedback-history-size="10")");
    ASSERT_NE(bytes, nullptr) << lastError;
    EXPECT_TRUE(bytes->IsByteData());
    const std::vector<float> samples = bytes->SamplesOf({0, 128, 255});
    ASSERT_EQ(samples.size(), 3u);
    EXPECT_FLOAT_EQ(samples[0], 0.0f);
    EXPECT_NEAR(samples[1], 0.50196f, 1e-5);
    EXPECT_FLOAT_EQ(samples[2], 1.0f);
    Feed(*bytes, {0, 128, 255});
    EXPECT_EQ(bytes->GetTotal(), 3u);
    EXPECT_FLOAT_EQ(bytes->GetHistory().back().value, 1.0f);
    // The three lie on one slope within 8 %: one vertex holds the last two.
    EXPECT_EQ(bytes->GetHistory().size(), 3u);

    // Float data: whole floats only (a trailing partial float is not a sample); an empty block
    // changes nothing.
    FeedbackTracer& floats = *Build(R"(feedback-history-size="10")");
    auto block = SampleBytes({0.25f, 0.75f});
    block.push_back(7);
    EXPECT_EQ(floats.SamplesOf(block), (std::vector<float>{0.25f, 0.75f}));
    EXPECT_FALSE(floats.AppendSamples({}));
}

TEST_F(FeedbackTracerView, AConstantFoldsIntoVerticesOfEightAndAFullFlatLineIsNotRedrawn)
{
    FeedbackTracer* tracer = Build(R"(feedback-history-size="64")");
    ASSERT_NE(tracer, nullptr) << lastError;
    // Blocks of 16 samples at 0.6: the first vertex starts the line, the others hold 8 each.
    const std::vector<std::uint8_t> block = SampleBytes(std::vector<float>(16, 0.6f));
    Feed(*tracer, block);
    const auto& history = tracer->GetHistory();
    ASSERT_EQ(history.size(), 3u);
    EXPECT_EQ(history[0].count, 0.0f);
    EXPECT_EQ(history[1].count, 8.0f);
    EXPECT_EQ(history[2].count, 8.0f);
    for (int i = 0; i < 3; ++i)
        Feed(*tracer, block);
    EXPECT_EQ(tracer->GetTotal(), 64u);
    EXPECT_FLOAT_EQ(tracer->GetFlatValue(), 0.6f);
    // Once full and flat, the same block again is not redrawn; another level is.
    const std::uint64_t repaints = tracer->GetRepaintCount();
    for (int i = 0; i < 4; ++i)
        Feed(*tracer, block);
    EXPECT_EQ(tracer->GetRepaintCount(), repaints);
    EXPECT_EQ(tracer->GetTotal(), 64u);
    Feed(*tracer, SampleBytes(std::vector<float>(16, 0.7f)));
    EXPECT_EQ(tracer->GetRepaintCount(), repaints + 1);
    EXPECT_EQ(tracer->GetFlatValue(), -1.0f) << "two levels are no flat line";

    // A ramp continues its slope: folded too, never more than 8 samples a vertex; a sample off the
    // slope starts a new vertex.
    FeedbackTracer& ramp = *Build(R"(feedback-history-size="100")");
    std::vector<float> samples;
    for (int i = 0; i < 20; ++i)
        samples.push_back(0.01f * static_cast<float>(i));
    samples.push_back(0.9f);
    ramp.AppendSamples(samples);
    const auto& vertices = ramp.GetHistory();
    for (std::size_t i = 1; i < vertices.size(); ++i)
        EXPECT_LE(vertices[i].count, 8.0f);
    EXPECT_LT(vertices.size(), samples.size() / 2) << "folded";
    EXPECT_EQ(vertices.back().count, 1.0f);
    EXPECT_FLOAT_EQ(vertices.back().value, 0.9f);
    const std::vector<float> back = ramp.Expand();
    ASSERT_EQ(back.size(), samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i)
        EXPECT_NEAR(back[i], samples[i], 1e-5) << i;
}

TEST_F(FeedbackTracerView, ABlockLargerThanTheHistoryKeepsItsLastSamples)
{
    struct Row
    {
        std::size_t history;
        std::size_t block;
        std::size_t before; // samples already held
    };
    for (const Row& row : {Row{100, 150, 0}, Row{100, 150, 60}, Row{100, 100, 0}, Row{8, 3, 7}, Row{1, 5, 0}}) {
        FeedbackTracer* built = Build(R"(feedback-history-size=")" + std::to_string(row.history) + "\"");
        ASSERT_NE(built, nullptr) << lastError;
        FeedbackTracer& tracer = *built;
        // Up and down in turn, each sample off the last one's slope: every vertex holds one sample.
        const auto value = [](std::size_t i) { return (i % 2 != 0 ? 0.9f : 0.1f) + 0.0005f * static_cast<float>(i % 100); };
        std::vector<float> all;
        std::vector<float> first;
        for (std::size_t i = 0; i < row.before; ++i)
            first.push_back(value(1000 + i));
        if (!first.empty())
            tracer.AppendSamples(first);
        std::vector<float> block;
        for (std::size_t i = 0; i < row.block; ++i)
            block.push_back(value(i));
        tracer.AppendSamples(block);
        all = first;
        all.insert(all.end(), block.begin(), block.end());
        const std::size_t kept = std::min(row.history, all.size());
        EXPECT_EQ(tracer.GetTotal(), kept) << row.history << " " << row.block;
        const std::vector<float> expanded = tracer.Expand();
        ASSERT_EQ(expanded.size(), kept) << row.history << " " << row.block << " " << row.before;
        for (std::size_t i = 0; i < kept; ++i)
            EXPECT_NEAR(expanded[i], all[all.size() - kept + i], 1e-5) << i;
    }
}

TEST_F(FeedbackTracerView, SlotsRecolourSwitchPolarityAndHide)
{
    FeedbackTracer* tracer = Build(R"(feedback-history-size="20" line-thickness="4")");
    ASSERT_NE(tracer, nullptr) << lastError;
    EXPECT_FLOAT_EQ(tracer->GetLineThickness(), 4.0f / 200.0f) << "a fraction of the width after loading";
    CallSlot<void(const std::string&)>(*tracer, "SetFeedbackColor", std::string("FF00FF00"));
    EXPECT_EQ(tracer->GetFeedbackColour(), juce::Colour(0xFF00FF00u));
    CallSlot<void(const std::string&)>(*tracer, "SetFeedbackColor", std::string("green"));
    EXPECT_EQ(tracer->GetFeedbackColour().getARGB(), 0x00FFFFFFu) << "not hexadecimal: the unset colour";
    CallSlot<void(int)>(*tracer, "SetBipolar", 1);
    EXPECT_TRUE(tracer->IsBipolar());
    CallSlot<void(int)>(*tracer, "SetUnipolar", 1);
    EXPECT_FALSE(tracer->IsBipolar());

    Feed(*tracer, SampleBytes({0.2f, 0.8f, 0.4f}));
    EXPECT_EQ(tracer->GetTotal(), 3u);
    const std::uint64_t repaints = tracer->GetRepaintCount();
    CallSlot<void(int)>(*tracer, "ShowFeedback", 1);
    EXPECT_EQ(tracer->GetRepaintCount(), repaints) << "already shown: nothing changes";
    CallSlot<void(int)>(*tracer, "ShowFeedback", 0);
    EXPECT_FALSE(tracer->IsShown());
    EXPECT_EQ(tracer->GetTotal(), 0u);
    EXPECT_TRUE(tracer->GetHistory().empty());
    Feed(*tracer, SampleBytes({0.5f}));
    EXPECT_EQ(tracer->GetTotal(), 0u) << "hidden: blocks are not taken";
    CallSlot<void(int)>(*tracer, "ShowFeedback", 1);
    Feed(*tracer, SampleBytes({0.5f, 0.6f}));
    EXPECT_EQ(tracer->GetTotal(), 2u) << "a new history from the next block";
    // Rebinding its parameter empties the history.
    tracer->OnParamIdChanged(0, 2);
    EXPECT_EQ(tracer->GetTotal(), 0u);
}

TEST_F(FeedbackTracerView, HeightsAndTheCurvesPlaceAcrossTheWidth)
{
    FeedbackTracer* tracer = Build(R"(feedback-history-size="10" line-thickness="2")");
    ASSERT_NE(tracer, nullptr) << lastError;
    // t = 2, b = 96: unipolar shows the upper half; 0.5 and below lie on the bottom line.
    struct Row
    {
        bool bipolar;
        float value;
        float y;
    };
    for (const Row& row : {Row{false, 1.0f, 0.0f}, Row{false, 0.75f, 48.0f}, Row{false, 0.5f, 96.0f},
                           Row{false, 0.1f, 96.0f}, Row{true, 0.5f, 48.0f}, Row{true, 0.0f, 96.0f},
                           Row{true, 1.0f, 0.0f}}) {
        tracer->SetBipolar(row.bipolar);
        EXPECT_FLOAT_EQ(tracer->Y(row.value), row.y) << row.bipolar << " " << row.value;
    }
    // Half the history filled: the curve starts in the middle and ends at the right edge.
    tracer->SetBipolar(true);
    Feed(*tracer, SampleBytes({0.1f, 0.9f, 0.2f, 0.8f, 0.3f}));
    const auto points = tracer->CurvePoints();
    ASSERT_GE(points.size(), 2u);
    EXPECT_NEAR(points.front().x, 2.0f + 98.0f, 0.01f);
    EXPECT_NEAR(points.back().x, 2.0f + 196.0f, 0.01f);
    EXPECT_NEAR(points.back().y, 2.0f + tracer->Y(0.3f), 0.01f);
    // The picture: the curve's newest end lit at the right, nothing left of the middle.
    juce::Image image(juce::Image::ARGB, 200, 100, true);
    {
        juce::Graphics g(image);
        tracer->PaintContent(g);
    }
    const auto maxAlpha = [&](juce::Rectangle<int> area) {
        int alpha = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                alpha = std::max(alpha, static_cast<int>(image.getPixelAt(x, y).getAlpha()));
        return alpha;
    };
    EXPECT_GT(maxAlpha({186, 0, 12, 100}), 200) << "the newest end";
    EXPECT_EQ(maxAlpha({0, 0, 96, 100}), 0) << "the empty part of the history";
}

TEST_F(FeedbackTracerView, AnUnknownDataTypeIsRefusedAndAPlainParameterDrawsNothing)
{
    EXPECT_EQ(Build(R"(feedback-data-type="short")"), nullptr);
    EXPECT_NE(lastError.find("F: feedback-data-type unknown: short"), std::string::npos)
        << lastError;
    FeedbackTracer* plain = Build("", "Plain");
    ASSERT_NE(plain, nullptr) << lastError;
    EXPECT_EQ(plain->GetHistorySize(), 0u) << "not a data parameter: no size to take";
    plain->UpdateViewFromModel(2);
    EXPECT_EQ(plain->GetTotal(), 0u);
    // With no history size a block adds nothing that could be drawn, and a zero width divides
    // nothing by zero.
    FeedbackTracer& empty = *Build(R"(feedback-history-size="0")", "Plain");
    empty.AppendSamples({0.5f, 0.5f});
    EXPECT_EQ(empty.GetTotal(), 0u);
    EXPECT_TRUE(empty.CurvePoints().empty());
    juce::Image image(juce::Image::ARGB, 4, 4, true);
    juce::Graphics g(image);
    empty.PaintContent(g);
}

} // namespace
