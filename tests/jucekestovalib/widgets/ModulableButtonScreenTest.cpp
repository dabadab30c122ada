// A modulable button on a test screen built by the real builder, shown in a window of the test
// display and clicked with the X server's test pointer: in modulation mode a right click that MIDI
// learn takes (its menu, as the plug-in's parameters answer it) toggles no amount, while a left
// click does; and in MIDI learn a button whose image is fully transparent is tinted all over.

#include "../DeclarativeUI/BuilderTestSupport.h"
#include "ScreenWindow.h"

#include "jucekestovalib/src/widgets/ModulableButton.h"
#include "support/gui/GuiTestSupport.h"
#include "tools/vst3host/XWindowAccess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace modulable_button_screen_test {

using namespace BuilderTest;
using namespace Kestova::JuceKestovaLib;
using namespace Kestova::JuceKestovaLib::DeclarativeUI;
namespace XWindow = Zeph::HostTool::XWindow;

void Pump(int milliseconds) { WidgetScreen::RunMessageLoop(milliseconds); }

// A table controller whose parameter MIDI learn takes a right click from, as the plug-in's
// controller does when it opens its learn menu; every reported press is counted.
class LearningController : public IParameterController
{
public:
    LearningController(std::unique_ptr<IParameterController> inner, std::vector<bool>& touches)
        : mInner(std::move(inner)), mTouches(touches)
    {
    }
    std::uint32_t GetParamId() const override { return mInner->GetParamId(); }
    float GetValue() const override { return mInner->GetValue(); }
    float GetDefaultValue() const override { return mInner->GetDefaultValue(); }
    void SetValue(float value, bool notify) override { mInner->SetValue(value, notify); }
    bool SelectForMidiAssignment(bool unselect, bool notify) override
    {
        return mInner->SelectForMidiAssignment(unselect, notify);
    }
    bool NotifyTouched(bool right, bool) override
    {
        mTouches.push_back(right);
        return right;
    }
    bool BeginGesture() override { return mInner->BeginGesture(); }
    bool EndGesture() override { return mInner->EndGesture(); }
    bool IsValid() const override { return mInner->IsValid(); }
    std::int32_t GetNbValues() const override { return mInner->GetNbValues(); }
    std::int32_t GetDiscreteValue() const override { return mInner->GetDiscreteValue(); }
    const std::string& GetName() const override { return mInner->GetName(); }
    std::string GetDisplayName() const override { return mInner->GetDisplayName(); }
    void GetValueText(std::string& text) const override { mInner->GetValueText(text); }
    const std::string& GetTextDesc() const override { return mInner->GetTextDesc(); }
    std::vector<std::string> GetTextArray() const override { return mInner->GetTextArray(); }
    bool IsMidiAssignable() const override { return true; }

private:
    std::unique_ptr<IParameterController> mInner;
    std::vector<bool>& mTouches;
};

class LearningBuilder : public TestBuilder
{
public:
    using TestBuilder::TestBuilder;
    std::vector<bool> touches;
    std::unique_ptr<IParameterController> CreateParameterController(std::uint32_t paramId, SmartComponent* component,
                                                                    IViewControlled* binding) override
    {
        return std::make_unique<LearningController>(TestBuilder::CreateParameterController(paramId, component, binding),
                                                    touches);
    }
};

class ModulableButtonScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        parameters.Add(30, {"Mode", {"Off", "On"}, 0.0f, 0.0f});
        parameters.Add(31, {"ModeAmount", {"Off", "On"}, 0.0f, 0.0f});
        juce::Image transparent(juce::Image::ARGB, 60, 30, true);
        ASSERT_TRUE(ZephGuiTest::WritePng(transparent, files.Path() / "clear.png"));
        const std::string path = files.Write("modbutton_page.xml", R"(<rootnode><components x="0" y="0" w="200" h="100"
            bg-color="FF141519">
          <modbutton title="MB" param="Mode" x="20" y="20" w="60" h="30" bg-color="FF23272C">
            <multiple_params param="ModeAmount" title="amount"/></modbutton>
          <modbutton title="Clear MB" param="Mode" x="110" y="20" w="60" h="30" bg-color="FF23272C"
            img-off="clear.png" img-on="clear.png"><multiple_params param="ModeAmount" title="amount"/></modbutton>
        </components></rootnode>)");
        ASSERT_TRUE(builder.BuildUI(path, "", false)) << builder.GetLastError();
        button = dynamic_cast<ModulableButton*>(builder.FindComponent("MB"));
        clear = dynamic_cast<ModulableButton*>(builder.FindComponent("Clear MB"));
        ASSERT_NE(button, nullptr);
        ASSERT_NE(clear, nullptr);
        window = WidgetScreen::Show(root);
        ASSERT_NE(window, 0u) << "the screen has no window";
    }
    void TearDown() override { WidgetScreen::Hide(root); }

    float Value(std::uint32_t id) { return parameters.Find(id)->mValue; }
    // A press and release of pointer button `which` on the modulable button (window 50, 35), after
    // JUCE's double-click interval since the last one.
    void Click(int which)
    {
        const auto pump = [] { Pump(20); };
        Pump(450);
        ASSERT_TRUE(XWindow::Move(window, 50, 35, pump));
        ASSERT_TRUE(XWindow::Button(window, which, 50, 35, true, pump));
        ASSERT_TRUE(XWindow::Button(window, which, 50, 35, false, pump));
        Pump(60);
    }

    ParameterTable parameters;
    GuiFiles files;
    SmartComponent root{"View Component"};
    LearningBuilder builder{parameters, &root};
    ModulableButton* button = nullptr;
    ModulableButton* clear = nullptr; // drawn from a fully transparent image
    unsigned long window = 0;
};

// In modulation mode the right click that opens the learn menu is the learn's: neither its press
// nor its release toggles the amount; a left click then does, and the button's own parameter stays.
TEST_F(ModulableButtonScreen, ARightClickMidiLearnTakesTogglesNoAmount)
{
    button->SetModulationMode(true);
    Click(3);
    EXPECT_EQ(builder.touches, std::vector<bool>{true}) << "the right press is reported";
    EXPECT_FLOAT_EQ(Value(31), 0.0f) << "the learn's click toggled the amount";
    Click(1);
    EXPECT_EQ(builder.touches, (std::vector<bool>{true, false}));
    EXPECT_FLOAT_EQ(Value(31), 1.0f) << "a left click toggles the amount";
    EXPECT_FLOAT_EQ(Value(30), 0.0f) << "the button's own parameter is left alone";
}

// With MIDI learn on, a button drawn from a fully transparent image takes the learn tint over its
// whole area (its image would carry none).
TEST_F(ModulableButtonScreen, InMidiLearnAFullyTransparentImageIsTintedAllOver)
{
    const auto& entries = clear->GetEntries();
    ASSERT_FALSE(entries.empty());
    ASSERT_NE(entries.front().mAssignable, nullptr);
    const juce::Colour face(0xFF23272Cu);
    juce::Image image = WidgetScreen::Capture(window);
    ASSERT_TRUE(ZephGuiTest::ProbePixels(image, {{"the plain button", 140, 35, face, 6}}, "modbutton-plain"));
    entries.front().mAssignable->mLearnOn = true;
    clear->repaint();
    const juce::Colour tinted = face.overlaidWith(juce::Colour(0x80E0A030u));
    for (int i = 0; i < 50; ++i) {
        image = WidgetScreen::Capture(window);
        if (image.isValid() && image.getPixelAt(140, 35).getARGB() != face.getARGB())
            break;
    }
    EXPECT_TRUE(ZephGuiTest::ProbePixels(image,
                                         {{"the tinted middle", 140, 35, tinted, 6},
                                          {"the tinted corner", 112, 22, tinted, 6},
                                          {"beside the button", 180, 35, juce::Colour(0xFF141519u), 6}},
                                         "modbutton-learn"));
    if (const char* keep = std::getenv("ZEPH_KEEP_SNAPSHOTS"); keep != nullptr && *keep == '1')
        ZephGuiTest::WritePng(image, ZephGuiTest::ArtifactFolder() / "modbutton-learn.png");
    entries.front().mAssignable->mLearnOn = false;
}

} // namespace modulable_button_screen_test
