// The graduation: where its marks fall for a table of mappings, steps and distances, what its
// attributes refuse, and the ticks it draws.

#include "basictools/Exception.h"
#include "jucekestovalib/src/widgets/editors/GraduationComponent.h"
#include "support/gui/GuiTestSupport.h"
#include "tests/jucekestovalib/actions/ActionParamModel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace ActionTest;
using Kestova::JuceKestovaLib::GraduationComponent;
using Mark = GraduationComponent::Mark;

// Sets the bounds before UpdateAfterChildrenLoading, so the widget finishes loading with its real
// size; the padding test below relies on that first size as its reference.
std::unique_ptr<GraduationComponent> Make(const std::string& attributes, int w, int h, BuilderContext* given = nullptr)
{
    BuilderContext local;
    BuilderContext& context = given != nullptr ? *given : local;
    Xml doc("<graduation " + attributes + "/>");
    auto widget = GraduationComponent::Create(doc.Root(), "Scale", context);
    widget->setBounds(0, 0, w, h);
    widget->UpdateAfterChildrenLoading();
    return widget;
}

TEST(GraduationComponent, MarksForATableOfScales)
{
    struct Case
    {
        const char* name;
        std::string attributes;
        int w, h;
        // Pairs of position in pixels along the scale and labelled value, in the order the marks
        // are walked from mapping-min to mapping-max.
        std::vector<Mark> expected;
    };
    // The default direction runs upwards, so 0.25 on 200 pixels lies at 200 - 50 = 150. With 60
    // pixels asked, 0.25 and 0.75 fall only 50 from a kept mark and go. With step 0.3, the mark
    // 0.9 would lie at 20, nearer than 25 to the end mark at 0, so 0.9 is dropped and 1 stays.
    // Padding 10 on a width of 120 leaves 100, which puts 5 of 10 at 10 + 50 = 60. The factor
    // changes the value only, not the position.
    const Case cases[] = {
        {"quarters", R"(graduation-step="0.25")", 20, 200, {{200, 0}, {150, 0.25f}, {100, 0.5f}, {50, 0.75f}, {0, 1}}},
        {"quarters 60 apart", R"(graduation-step="0.25" min-distance="60")", 20, 200, {{200, 0}, {100, 0.5f}, {0, 1}}},
        {"the end mark wins over a close one", R"(graduation-step="0.3" min-distance="25")", 20, 200,
         {{200, 0}, {140, 0.3f}, {80, 0.6f}, {0, 1}}},
        {"top to bottom, percent", R"(graduation-step="0.5" style="top-to-bottom" factor="100")", 20, 100,
         {{0, 0}, {50, 50}, {100, 100}}},
        {"left to right with padding", R"(graduation-step="5" mapping-min="0" mapping-max="10" style="left-to-right" padding="10")",
         120, 20, {{10, 0}, {60, 5}, {110, 10}}},
        {"a falling range walks down", R"(graduation-step="0.5" mapping-min="1" mapping-max="-1" style="bottom-to-top")", 20,
         100, {{100, 1}, {75, 0.5f}, {50, 0}, {25, -0.5f}, {0, -1}}},
    };
    for (const Case& c : cases) {
        auto widget = Make(c.attributes, c.w, c.h);
        const std::vector<Mark>& marks = widget->GetMarks();
        // Fatal on purpose: the loop below indexes both lists by the same counter and needs equal
        // sizes.
        ASSERT_EQ(marks.size(), c.expected.size()) << c.name;
        for (std::size_t i = 0; i < marks.size(); ++i) {
            // Steps such as 0.3 have no exact float form, hence a tolerance instead of equality.
            EXPECT_NEAR(marks[i].position, c.expected[i].position, 1e-3f) << c.name << " mark " << i;
            EXPECT_NEAR(marks[i].value, c.expected[i].value, 1e-4f) << c.name << " mark " << i;
        }
    }
}

TEST(GraduationComponent, MarksFollowTheSizeAndThePaddingScalesWithIt)
{
    auto widget = Make(R"(graduation-step="0.5" padding="10")", 20, 100);
    // Doubling the height after loading doubles the padding to 20 at both ends, leaving 160 for
    // the marks: 200 - 20 = 180, then 180 - 80 = 100, then 20.
    widget->setBounds(0, 0, 20, 200);
    widget->UpdateLayout();
    const auto& marks = widget->GetMarks();
    ASSERT_EQ(marks.size(), 3u);
    EXPECT_FLOAT_EQ(marks[0].position, 180.0f) << "padding 10 at 100 is 20 at 200";
    EXPECT_FLOAT_EQ(marks[1].position, 100.0f);
    EXPECT_FLOAT_EQ(marks[2].position, 20.0f);
}

TEST(GraduationComponent, RefusesAMappingBesideAParameterAndAnUnknownStyle)
{
    Model model;
    BuilderContext context;
    // The parameter has to exist and be bound to the context, so that the refusal comes from the
    // extra mapping-min and not from an unknown name.
    model.Add(7, {"Cutoff"});
    model.Bind(context);
    Xml withParam(R"(<graduation param="Cutoff" mapping-min="2"/>)");
    try {
        GraduationComponent::Create(withParam.Root(), "Scale", context);
        FAIL() << "accepted";
    } catch (const Kestova::CException& e) {
        EXPECT_NE(std::string(e.what()).find("Graduation component Scale: can't define mapping-type, mapping-min or "
                                             "mapping-max if param is defined."),
                  std::string::npos)
            << e.what();
    }
    Xml badStyle(R"(<graduation style="sideways"/>)");
    try {
        GraduationComponent::Create(badStyle.Root(), "Scale", context);
        FAIL() << "accepted";
    } catch (const Kestova::CException& e) {
        EXPECT_NE(std::string(e.what()).find("Graduation component Scale: unknown style 'sideways'."), std::string::npos);
    }
}

TEST(GraduationComponent, TicksAtEachMarkAndNoTextWithDrawTextOff)
{
    auto widget = Make(R"(graduation-step="0.5" draw-text="0" text-color="FFFFFFFF")", 40, 101);
    widget->SetTextColour(juce::Colours::white);
    // Cleared to transparent at creation, so any alpha found later was painted by the widget.
    juce::Image image(juce::Image::ARGB, 40, 101, true);
    {
        // The graphics context lives in its own block and is gone before the pixels are read.
        juce::Graphics g(image);
        widget->PaintContent(g);
    }
    // Left and right ticks 8 pixels long at y 101, 50.5 and 0; nothing in the middle columns.
    EXPECT_GT(image.getPixelAt(2, 0).getAlpha(), 100);
    // Column 37 lies in the last 8 of 40 columns, as column 2 lies in the first 8.
    EXPECT_GT(image.getPixelAt(37, 0).getAlpha(), 100);
    int middle = 0;
    // Alpha can't be negative, so a sum of zero means that column 20 is clear in every row.
    for (int y = 0; y < 101; ++y)
        middle += image.getPixelAt(20, y).getAlpha();
    EXPECT_EQ(middle, 0) << "no label drawn";
}

} // namespace
