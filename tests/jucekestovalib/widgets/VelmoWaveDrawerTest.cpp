// The drawbar wave drawer over drawbar images written at test time: a sweep at mid-height, the
// Ctrl lock, the double clicks, the drawbars' placement, the inactive form and the refusals.

#include "../DeclarativeUI/BuilderTestSupport.h"
#include "jucekestovalib/src/widgets/instrument/DrawbarPictures.h"
#include "jucekestovalib/src/widgets/instrument/VelmoWaveDrawer.h"

#include "basictools/Exception.h"
#include "support/gui/GuiTestSupport.h"
#include "tests/jucekestovalib/actions/ActionParamModel.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace velmo_wave_drawer_test {

using namespace Kestova::JuceKestovaLib;
using namespace Kestova::JuceKestovaLib::DeclarativeUI;
using ActionTest::Model;
using ActionTest::Xml;
using ZephGuiTest::MouseEventBuilder;

// Runs the wave drawer on a parameter model of nine drawbars and checks both directions: mouse
// gestures that change the model, and model changes that move the drawbar components. The fixture
// fills the model, binds it to the context and writes the pictures before a test builds a drawer
// through Make. The tests then send mouse events and read the values back from the model. Drawbar
// i has the id kBar0 + i, which ties the two sides together.
constexpr std::uint32_t kBar0 = 0x93000000u;
constexpr int kWidth = 450, kHeight = 200, kBars = 9;

class Drawbars : public ::testing::Test
{
protected:
    // Each drawbar starts at 1 with a default of 0.75, so an untouched value and a reset one can
    // be told apart. The pictures must be on disk before Make, because a drawer whose image is not
    // found is refused.
    void SetUp() override
    {
        for (std::uint32_t i = 0; i < kBars; ++i)
            mModel.Add(kBar0 + i, {"Bar" + std::to_string(i), 0, 1.0f, 0.75f});
        mModel.Bind(mContext);
        // The generated drawbars at 100 % (36 x 160 pixels).
        juce::String error;
        ASSERT_TRUE(DrawbarPictures::WriteAll(juce::File(mFiles.Path().string()).getChildFile("drawbars"), 1.0f, error))
            << error;
    }
    // Builds one multiple_params child per drawbar, in index order. Passing fewer params than
    // nb-sliders gives the inactive form, and other attributes reach the refusals. The bounds are
    // set before UpdateAfterChildrenLoading, and the XML document is gone once this returns.
    std::unique_ptr<VelmoWaveDrawer> Make(int params = kBars, const std::string& attributes =
                                                                  "image=\"drawbars/bar.png\" nb-sliders=\"9\"")
    {
        std::string xml = "<velmo-wavedrawer " + attributes + ">";
        for (int i = 0; i < params; ++i)
            xml += "<multiple_params param=\"Bar" + std::to_string(i) + "\"/>";
        xml += "</velmo-wavedrawer>";
        Xml doc(xml);
        auto drawer = VelmoWaveDrawer::Create(doc.Root(), "Drawbars", mContext);
        drawer->setBounds(0, 0, kWidth, kHeight);
        drawer->UpdateAfterChildrenLoading();
        return drawer;
    }
    float Value(int i) { return mModel[kBar0 + static_cast<std::uint32_t>(i)].value; }

    // The drawers are locals of the test bodies, so they are destroyed before the model and the
    // context they were created with.
    BuilderTest::GuiFiles mFiles;
    Model mModel;
    BuilderContext mContext;
};

TEST_F(Drawbars, ASweepAtMidHeightSetsEveryDrawbarItCrosses)
{
    auto drawer = Make();
    MouseEventBuilder mouse(*drawer);
    mouse.Down(2.0f, kHeight / 2.0f);
    // Base positions are 49 pixels apart (450 x 0.98 / 9), so steps of 10 pixels land on every
    // drawbar several times.
    for (int x = 10; x < kWidth; x += 10)
        mouse.Drag(static_cast<float>(x), kHeight / 2.0f);
    mouse.Up(kWidth - 10.0f, kHeight / 2.0f);
    for (int i = 0; i < kBars; ++i)
        EXPECT_NEAR(Value(i), 0.5f, 1e-6f) << "drawbar " << i;
    // Placement: value 1 at the base x and the top; value 0.5 halfway down and a little right.
    EXPECT_EQ(drawer->GetBaseX(4), 196); // 450 x 0.98 x 4 / 9
    SmartComponent* bar = drawer->GetDrawbar(4);
    ASSERT_NE(bar, nullptr);
    // 1.0075 x 196 = 197.47, cut to 197.
    EXPECT_EQ(bar->getX(), static_cast<int>((0.5f * 0.015f + 1.0f) * 196.0f));
    EXPECT_EQ(bar->getY(), 20); // (200 - 160) x 0.5
    mModel[kBar0 + 4].value = 0.0f;
    // Assigning the value only changes the model; the notification is what makes the drawer move
    // the component.
    mModel.Notify(kBar0 + 4);
    EXPECT_EQ(bar->getX(), static_cast<int>(1.015f * 196.0f)) << "1.5 % further right at 0";
    EXPECT_EQ(bar->getY(), 40);
}

TEST_F(Drawbars, CtrlLocksTheDrawbarAndDoubleClicksReset)
{
    auto drawer = Make();
    MouseEventBuilder mouse(*drawer);
    mouse.Modifiers(juce::ModifierKeys(juce::ModifierKeys::ctrlModifier));
    mouse.Down(2.0f, 150.0f);
    // Drawbar 5 has its base at 245, so x = 250 is over it while the lock still holds drawbar 0.
    mouse.Drag(250.0f, 100.0f);
    EXPECT_NEAR(Value(0), 0.5f, 1e-6f) << "the held drawbar follows the height";
    EXPECT_EQ(Value(5), 1.0f) << "the one under the pointer is left alone";
    mouse.Modifiers(juce::ModifierKeys());
    // The same position is sent again without Ctrl: the lock is released by the next drag, not by
    // a new press.
    mouse.Drag(250.0f, 100.0f);
    EXPECT_EQ(drawer->GetLockedIndex(), -1);
    EXPECT_NEAR(Value(drawer->DrawbarAt(250.0f, 100.0f)), 0.5f, 1e-6f) << "Ctrl let go: the drawbar under the pointer";
    mouse.Up(250.0f, 100.0f);

    const juce::MouseEvent twice = MouseEventBuilder(*drawer).At(2.0f, 10.0f).Clicks(2).Build();
    drawer->mouseDoubleClick(twice);
    EXPECT_EQ(Value(0), 0.75f) << "that drawbar's default";
    EXPECT_NEAR(Value(drawer->DrawbarAt(250.0f, 100.0f)), 0.5f, 1e-6f) << "the others stay";
    const juce::MouseEvent shifted = MouseEventBuilder(*drawer)
                                         .At(2.0f, 10.0f)
                                         .Clicks(2)
                                         .Modifiers(juce::ModifierKeys(juce::ModifierKeys::shiftModifier))
                                         .Build();
    // With Shift the position no longer matters: values of 0.75, 0.5 and 1 all end at 0.75.
    drawer->mouseDoubleClick(shifted);
    for (int i = 0; i < kBars; ++i)
        EXPECT_EQ(Value(i), 0.75f) << "drawbar " << i;
}

TEST_F(Drawbars, InactiveFormAndRefusals)
{
    // Eight parameters for nine sliders make the drawer inactive instead of throwing, and the
    // ninth drawbar is still created.
    auto inactive = Make(8);
    EXPECT_TRUE(inactive->IsInactive());
    ASSERT_NE(inactive->GetDrawbar(8), nullptr);
    EXPECT_EQ(inactive->GetDrawbar(8)->getY(), 20) << "half height";
    // Near the bottom, where an active drawer would pull drawbar 0 well below 1.
    MouseEventBuilder(*inactive).Down(2.0f, 190.0f);
    EXPECT_EQ(Value(0), 1.0f) << "the mouse is ignored";

    struct Case
    {
        std::string attributes;
        std::string message;
    };
    const Case cases[] = {
        {"nb-sliders=\"9\"", "Attribute (image) required not defined"},
        {"image=\"drawbars/bar.png\"", "Attribute (nb-sliders) required not defined"},
        {"image=\"nowhere/bar.png\" nb-sliders=\"9\"", "Can't find image nowhere/1.png for velmo-wavedrawer Drawbars"},
    };
    // The failure line is reached only when Make does not throw. The last case shows that the file
    // name in the image attribute is replaced: bar.png is given, and 1.png in the same folder is
    // looked for.
    for (const Case& c : cases) {
        try {
            Make(kBars, c.attributes);
            ADD_FAILURE() << c.attributes;
        } catch (const Kestova::CException& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
    }
}

} // namespace velmo_wave_drawer_test
