// The common attributes of component elements: position and size expressions over the parent's
// and the previous sibling's bounds, sizes deduced from images, bounds checks, excluded regions,
// popup positions, layout switches and the extra drawables, each with its refusal text.

#include "DrawableTestSupport.h"
#include "XmlFixture.h"

#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/graphics/DrawableShapes.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using Kestova::JuceKestovaLib::DrawableLine;
using Kestova::JuceKestovaLib::KDrawable;
using Kestova::JuceKestovaLib::DeclarativeUI::BuilderContext;
using Kestova::JuceKestovaLib::DeclarativeUI::SmartComponent;
using DeclarativeUITest::MessageOf;
using DeclarativeUITest::ParseXml;

// A parent 200 x 100, optionally with a previous sibling at (20, 10, 30, 15); each case reads one
// element into a new child named "n".
struct Reader
{
    explicit Reader(bool withSibling = false)
    {
        parent.setSize(200, 100);
        if (withSibling) {
            auto sibling = std::make_unique<SmartComponent>("previous");
            sibling->setBounds(20, 10, 30, 15);
            parent.addAndMakeVisible(*sibling);
            parent.AddSmartChild(std::move(sibling));
        }
        child = std::make_unique<SmartComponent>("n");
        parent.addChildComponent(*child);
    }
    // The error text, or "" when the element was read.
    std::string Read(const std::string& xml)
    {
        document = ParseXml(xml);
        const std::string message =
            MessageOf([&] { SmartComponent::GetSmartComponentAttribute(document->Root(), *child, context); });
        return message == "no exception" ? std::string() : message;
    }

    SmartComponent parent{"Parent"};
    std::unique_ptr<SmartComponent> child;
    BuilderContext context;
    std::unique_ptr<Kestova::XmlTextDocument> document;
};

struct BoundsCase
{
    const char* name;
    const char* xml;
    bool withSibling;
    juce::Rectangle<int> expected;
};

class PositionAndSize : public ::testing::TestWithParam<BoundsCase>
{
};

TEST_P(PositionAndSize, GiveTheBounds)
{
    const BoundsCase& c = GetParam();
    Reader reader(c.withSibling);
    ASSERT_EQ(reader.Read(c.xml), "");
    EXPECT_EQ(reader.child->getBounds(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    SmartComponentAttributes, PositionAndSize,
    ::testing::Values(
        BoundsCase{"x_from_parent_width", R"(<c x="PW - 10" y="0" w="10" h="10"/>)", false, {190, 0, 10, 10}},
        BoundsCase{"offset_after_sibling_keeps_its_size", R"(<c offset-x="5"/>)", true, {55, 10, 30, 15}},
        BoundsCase{"offset_y_starts_at_sibling_x", R"(<c offset-y="2" w="8" h="4"/>)", true, {20, 27, 8, 4}},
        BoundsCase{"centre_x", R"(<c center-x="100" y="0" w="40" h="10"/>)", false, {80, 0, 40, 10}},
        BoundsCase{"x_wins_over_centre", R"(<c center-x="100" x="7" y="0" w="40" h="10"/>)", false, {7, 0, 40, 10}},
        BoundsCase{"centre_y", R"(<c x="0" center-y="50" w="10" h="20"/>)", false, {0, 40, 10, 20}},
        BoundsCase{"fill_from_x", R"(<c x="50" y="0" w="FILL" h="10"/>)", false, {50, 0, 150, 10}},
        BoundsCase{"fill_of_a_centre", R"(<c center-x="100" y="0" w="FILL" h="10"/>)", false, {0, 0, 200, 10}},
        BoundsCase{"fill_height", R"(<c x="0" y="30" w="10" h="FILL"/>)", false, {0, 30, 10, 70}},
        BoundsCase{"fractions_truncate", R"(<c x="10.9" y="1.5" w="20.7" h="3.99"/>)", false, {10, 1, 20, 3}},
        BoundsCase{"unchecked_bounds_may_leave_the_parent",
                   R"(<c x="190" y="0" w="20" h="10" check-bounds="0"/>)", false, {190, 0, 20, 10}}),
    [](const auto& info) { return std::string(info.param.name); });

struct AttributeErrorCase
{
    const char* name;
    const char* xml;
    const char* expected;
};

class RefusedElements : public ::testing::TestWithParam<AttributeErrorCase>
{
};

TEST_P(RefusedElements, ThrowTheirText)
{
    const AttributeErrorCase& c = GetParam();
    Reader reader;
    EXPECT_EQ(reader.Read(c.xml), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    SmartComponentAttributes, RefusedElements,
    ::testing::Values(
        AttributeErrorCase{"height_zero", R"(<c x="0" y="0" w="10" h="0"/>)",
                  "Height is negative or null for component n (h=0.000000)"},
        AttributeErrorCase{"width_negative", R"(<c x="0" y="0" w="5 - 10" h="3"/>)",
                  "Width is negative or null for component n (w=-5.000000)"},
        AttributeErrorCase{"no_x", R"(<c y="0" w="10" h="10"/>)", "n: Attribute (x) required not defined"},
        AttributeErrorCase{"no_y", R"(<c x="0" w="10" h="10"/>)", "n: Attribute (y) required not defined"},
        AttributeErrorCase{"x_negative", R"(<c x="-5" y="0" w="10" h="10"/>)",
                  "Position X is negative for component n (x=-5.000000)"},
        AttributeErrorCase{"y_negative", R"(<c x="0" y="-1" w="10" h="10"/>)",
                  "Position Y is negative for component n (y=-1.000000)"},
        AttributeErrorCase{"right_of_parent", R"(<c x="190" y="0" w="20" h="10"/>)",
                  "Horizontal Bounds Failure: n (x:190.000000,w:20.000000,right:210.000000) Parent : Parent (w:200)\n"},
        AttributeErrorCase{"below_parent", R"(<c x="0" y="95" w="20" h="10"/>)",
                  "Vertical Bounds Failure: n (y:95.000000,h:10.000000,bot:105.000000) Parent : Parent (h:100)\n"},
        AttributeErrorCase{"scale_without_image", R"(<c x="0" y="0" w="scale" h="10"/>)",
                  "n: 'scale' is available only when using an image to deduce the size."},
        AttributeErrorCase{"both_scales", R"(<c x="0" y="0" w="scale" h="scale" check-bounds="0" using-scale="1"/>)",
                  "n: 'scale' is available only when using an image to deduce the size."},
        AttributeErrorCase{"three_piece_region", R"(<c x="0" y="0" w="10" h="10" excluded-region="1,2,3"/>)",
                  "Excluded region must explicit x, y, w & h coordinates for component n"},
        AttributeErrorCase{"one_piece_popup", R"(<c x="0" y="0" w="10" h="10" popup-position="10"/>)",
                  "Poupup position must be defined as a string \"x,y\" for component n"},
        AttributeErrorCase{"popup_not_integer", R"(<c x="0" y="0" w="10" h="10" popup-position="10,1.5"/>)",
                  "x and y position for popup must be integers for component n"},
        AttributeErrorCase{"two_scales", R"(<c x="0" y="0" w="10" h="10" using-scale="1" using-desktop-scale="1"/>)",
                  "n: Can't use both 'using-scale' and 'using-desktop-scale'"},
        AttributeErrorCase{"using_scale_off_alone", R"(<c x="0" y="0" w="10" h="10" using-scale="0"/>)",
                  "Attribute empty for node c"},
        AttributeErrorCase{"bad_bool", R"(<c x="0" y="0" w="10" h="10" ellipsize="yes"/>)",
                  "Invalid argument for attribute ellipsize in node c: required 0 or 1 instead of : yes"},
        AttributeErrorCase{"fit_both", R"(<c x="0" y="0" w="10" h="10" fit-height-to-text="1" fit-width-to-text="1"/>)",
                  "n: fit-height-to-text and fit-width-to-text are incompatible"},
        AttributeErrorCase{"fit_height_ellipsized", R"(<c x="0" y="0" w="10" h="10" fit-height-to-text="1" ellipsize="1"/>)",
                  "n: fit-height-to-text=\"1\" is not compatible with ellipsize=\"1\""},
        AttributeErrorCase{"unknown_drawable",
                  R"(<c x="0" y="0" w="10" h="10"><graphics><circle title="ring"/></graphics></c>)",
                  "Unknown drawable type : circle for drawable ring"},
        AttributeErrorCase{"drawable_without_title", R"(<c x="0" y="0" w="10" h="10"><graphics><drawable/></graphics></c>)",
                  "Attribute (title) required not defined"},
        AttributeErrorCase{"missing_image", R"(<c x="0" y="0" w="10" h="10" bg-image="nowhere/none.png"/>)",
                  "Can't find background image nowhere/none.png for component n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SmartComponentAttributes, SizesDeducedFromTheBackgroundImage)
{
    DeclarativeUITest::SearchedResources resources;
    resources.AddSolidImage("img/wide.png", 120, 60, juce::Colours::blue);
    struct Case
    {
        const char* name;
        const char* xml;
        const char* error;
        juce::Rectangle<int> expected;
    };
    const Case cases[] = {
        {"width from height", R"(<c bg-image="img/wide.png" x="0" y="0" w="scale" h="30"/>)", "", {0, 0, 60, 30}},
        {"height from width", R"(<c bg-image="img/wide.png" x="0" y="0" w="40" h="scale"/>)", "", {0, 0, 40, 20}},
        {"the image's own size", R"(<c bg-image="img/wide.png" x="5" y="5"/>)", "", {5, 5, 120, 60}},
        {"both scaled", R"(<c bg-image="img/wide.png" x="0" y="0" w="scale" h="scale"/>)",
         "n: can't use 'scale' for both w and h.", {}},
    };
    for (const Case& c : cases) {
        Reader reader;
        EXPECT_EQ(reader.Read(c.xml), c.error) << c.name;
        if (std::string(c.error).empty()) {
            EXPECT_EQ(reader.child->getBounds(), c.expected) << c.name;
            EXPECT_FALSE(reader.child->GetBackgroundImageName().empty()) << c.name;
            EXPECT_EQ(reader.child->GetImageFileName("bg-image-hover"), reader.child->GetBackgroundImageName())
                << c.name << ": the hover image is the background until one is given";
        }
    }
}

TEST(SmartComponentAttributes, ExcludedRegionsPopupsRotationAndSwitches)
{
    Reader reader;
    ASSERT_EQ(reader.Read(R"(<c x="0" y="0" w="100" h="50" excluded-region="c,c,20,10" popup-position="10,-5"
                             rotate="45" alpha-hit-test="0" alpha-hit-test-threshold="0.5" intercept-mouse="0"
                             allow-click-on-children="1" is-resizing="0" bg-image-corners="1" fg-gradient="1"/>)"),
              "");
    const SmartComponent& c = *reader.child;
    const juce::Rectangle<float> region = c.GetExcludedRegion();
    EXPECT_FLOAT_EQ(region.getX(), 0.4f);
    EXPECT_FLOAT_EQ(region.getY(), 0.4f);
    EXPECT_FLOAT_EQ(region.getWidth(), 0.2f);
    EXPECT_FLOAT_EQ(region.getHeight(), 0.2f);
    EXPECT_EQ(c.GetPopupPosition(), juce::Point<int>(10, -5));
    EXPECT_FLOAT_EQ(c.GetRotation(), 45.0f);
    EXPECT_TRUE(c.GetAlphaHitTestOff());
    EXPECT_FLOAT_EQ(c.GetAlphaHitTestThreshold(), 0.5f);
    bool self = true;
    bool children = false;
    reader.child->getInterceptsMouseClicks(self, children);
    EXPECT_FALSE(self);
    EXPECT_TRUE(children);
    EXPECT_EQ(c.GetLayoutMode(), SmartComponent::kLayoutFixed);
    EXPECT_TRUE(c.GetImageCorners());
    EXPECT_TRUE(c.GetForegroundGradient());

    // Without the attribute, or with an empty one, no popup position is set: both coordinates
    // keep the unset mark (not the component's corner).
    const juce::Point<int> unset(SmartComponent::kUnsetPopupPosition, SmartComponent::kUnsetPopupPosition);
    for (const char* element : {R"(<c x="0" y="0" w="100" h="50"/>)", R"(<c x="0" y="0" w="100" h="50" popup-position=""/>)"}) {
        Reader plain;
        ASSERT_EQ(plain.Read(element), "") << element;
        EXPECT_EQ(plain.child->GetPopupPosition(), unset) << element;
    }
}

TEST(SmartComponentAttributes, HideAndDisableFollowExpressionsAliasesAndTheHostedSwitch)
{
    struct Case
    {
        const char* name;
        const char* xml;
        bool partView;
        bool visible;
        bool enabled;
    };
    const Case cases[] = {
        {"hide positive", R"(<c x="0" y="0" w="1" h="1" hide="2 - 1"/>)", false, false, true},
        {"hide zero", R"(<c x="0" y="0" w="1" h="1" hide="0"/>)", false, true, true},
        {"disable by alias", R"(<c x="0" y="0" w="1" h="1" disable="OFF_SWITCH"/>)", false, true, false},
        {"hosted, own editor", R"(<c x="0" y="0" w="1" h="1" hide-if-hosted="1" disable-if-hosted="1"/>)", false,
         true, true},
        {"hosted, part view", R"(<c x="0" y="0" w="1" h="1" hide-if-hosted="1" disable-if-hosted="1"/>)", true,
         false, false},
    };
    for (const Case& c : cases) {
        Reader reader;
        reader.child->setVisible(true);
        reader.context.mStringConstants["OFF_SWITCH"] = "1";
        reader.context.mIsPartView = c.partView;
        ASSERT_EQ(reader.Read(c.xml), "") << c.name;
        EXPECT_EQ(reader.child->isVisible(), c.visible) << c.name;
        EXPECT_EQ(reader.child->isEnabled(), c.enabled) << c.name;
    }
}

TEST(SmartComponentAttributes, GraphicsDrawablesSeeTheComponentAsTheirParent)
{
    Reader reader(true);
    ASSERT_EQ(reader.Read(R"(<c x="10" y="10" w="80" h="40">
                               <graphics>
                                 <drawable title="face" x="0" y="0" w="PW" h="PH"/>
                                 <line title="rule" x1="0" y1="0" x2="PW" y2="PH"/>
                               </graphics>
                             </c>)"),
              "");
    const auto& drawables = reader.child->GetExtraDrawables();
    ASSERT_EQ(drawables.size(), 2u);
    EXPECT_EQ(drawables[0]->GetTitle(), "face");
    EXPECT_EQ(drawables[1]->GetTitle(), "rule");
    EXPECT_EQ(reader.context.mConstants.at("PW"), 80.0);
    EXPECT_EQ(reader.context.mConstants.count("PXB"), 0u) << "the sibling's constants are gone";
    EXPECT_EQ(reader.context.mConstants.count("FILL"), 0u);
}

TEST(SmartComponentAttributes, CopiedDrawablesAreIndependentAndUnknownKindsAreRefused)
{
    KDrawable plain("plain");
    plain.SetParentSize(10, 10);
    plain.SetText("copy me");
    auto copy = SmartComponent::CopyDrawable(&plain);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(dynamic_cast<KDrawable&>(*copy).GetText(), "copy me");
    EXPECT_NE(copy.get(), static_cast<Kestova::JuceKestovaLib::IDrawable*>(&plain));
    DrawableLine line("rule");
    EXPECT_NE(dynamic_cast<DrawableLine*>(SmartComponent::CopyDrawable(&line).get()), nullptr);
    EXPECT_EQ(SmartComponent::CopyDrawable(nullptr), nullptr);
    SmartComponent component("whole");
    EXPECT_EQ(MessageOf([&] { SmartComponent::CopyDrawable(&component); }),
              "Can't copy drawable whole: Unknown drawable type.");
}

} // namespace
