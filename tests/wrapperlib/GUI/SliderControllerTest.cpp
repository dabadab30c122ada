// A knob built by the slider factory on the product controller's "Filter Cutoff", initialised on
// the bundle's description and engine as a host runs it: a drag, a fine drag, a wheel turn and a
// double click each reach the host as one edit (begin, performs, end) with the values the slider
// computes, and the controller holds the last of them; the engine plays what the knob was dragged to.

#include "ScreenTestSupport.h"
#include "support/vst3/BundleController.h"
#include "basictools/resources/Resources.h"
#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/widgets/sliders/ISlider.h"
#include "support/SoundAnalysis.h"
#include "support/vst3/HostObjects.h"
#include "wrapperlib/src/GUI/JucedGuiParamController.h"
#include "wrapperlib/src/VST3/JuceMessageThread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#ifndef ZEPH_VST3_BUNDLE
#error "ZEPH_VST3_BUNDLE must name the built bundle"
#endif

namespace {

using ZephTest::BundleController;

using namespace Steinberg;
using namespace Kestova::WrapperLib;
using Kestova::JuceKestovaLib::DeclarativeUI::BuilderContext;
using Kestova::JuceKestovaLib::DeclarativeUI::ISlider;

// Records the host's side of parameter edits, so the tests can compare what a knob's gesture sent
// with what the controller stored. The fixture attaches this recorder to a bundle controller and
// builds one knob on top of it. A test then sets a known value, which also empties the record,
// plays mouse events on the message thread, flushes, and reads back order and values. The last
// recorded value can also be fed to the engine as a parameter change.
class SliderEditRecorder : public ZephTest::Vst3::ComponentHandlerBase
{
public:
    tresult PLUGIN_API beginEdit(Vst::ParamID) override { return Record('b', 0.0); }
    tresult PLUGIN_API performEdit(Vst::ParamID, Vst::ParamValue value) override { return Record('p', value); }
    tresult PLUGIN_API endEdit(Vst::ParamID) override { return Record('e', 0.0); }

    std::string Order()
    {
        std::lock_guard lock(mutex);
        return order;
    }
    std::vector<double> Values()
    {
        std::lock_guard lock(mutex);
        return values;
    }
    void Clear()
    {
        std::lock_guard lock(mutex);
        order.clear();
        values.clear();
    }

private:
    // The parameter id is dropped by the callers, so an edit of any other parameter would land in
    // the same record and upset the counts of begins and ends. A press with two drags may read
    // "bppe", with two entries in values, because begin and end add a letter but no value.
    tresult Record(char what, double value)
    {
        std::lock_guard lock(mutex);
        order.push_back(what);
        if (what == 'p')
            values.push_back(value);
        return kResultOk;
    }
    // Guards both containers; the readers hand out copies, so a test can inspect them while
    // further edits arrive.
    std::mutex mutex;
    std::string order;
    std::vector<double> values;
};

using ScreenTest::OnMessageThread;

// The mouse-down position stays at (40, 40) whatever y is, so a gesture's travel has to come from
// the y of successive events: a press at 60 dragged to 10 is expected to count as 50 pixels, not
// 30.
juce::MouseEvent EventAtX40(juce::Component& c, float y, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier,
                    int clicks = 1)
{
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {40.0f, y}, mods, 0.0f, 0.0f, 0.0f,
                            0.0f, 0.0f, &c, &c, juce::Time::getCurrentTime(), {40.0f, 40.0f},
                            juce::Time::getCurrentTime(), clicks, false);
}

class SliderThroughController : public ::testing::Test
{
protected:
    void SetUp() override
    {
        controller = new BundleController();
        ASSERT_EQ(controller->initialize(&host), kResultOk);
        OnMessageThread([&] { controller->setComponentHandler(&handler); });
        std::uint32_t index = 0;
        // The id is built from the index in the bundle's own description, so the test does not
        // depend on where the parameter stands in it.
        ASSERT_TRUE(controller->GetParamDescProxy().GetParamIndexFromName(0, "Filter_Freq", index));
        cutoff = MakeParamId(0, index);
        OnMessageThread([&] {
            generator = std::make_unique<JucedGuiParamControllerFactory>(*controller);
            context.mGenerator = generator.get();
            // Answers the cutoff for any name asked, so the param attribute in the XML does not
            // decide what the knob is bound to.
            context.mParamIdLookup = [this](const std::string&, const std::string&, bool&) { return cutoff; };
            // rapidxml parses in place: it writes into xml, and the nodes point into that buffer.
            // The string must therefore stay alive and unchanged as long as the document is used.
            document.parse<0>(xml.data());
            knob = ISlider::Create(document.first_node(), "Cutoff Knob", nullptr, context);
            knob->setBounds(0, 0, 80, 80);
        });
    }
    void TearDown() override
    {
        // Takes things down in reverse: the knob goes before the factory that its context points
        // to, and the controller lets go of the handler, a member of this fixture, before it is
        // terminated and released.
        OnMessageThread([&] {
            knob.reset();
            generator.reset();
            controller->setComponentHandler(nullptr);
        });
        controller->terminate();
        controller->release();
    }
    // The host's next call into the controller delivers what the plug-in queued for it.
    void Flush() { controller->getParamNormalized(cutoff); }
    float Stored()
    {
        float stored = 0.0f;
        OnMessageThread([&] { stored = controller->GetParamFloat(cutoff); });
        return stored;
    }
    // Clears the record last, after the flush, so that nothing the preset itself causes is counted
    // as part of the next gesture.
    void Set(float value)
    {
        controller->setParamNormalized(cutoff, value);
        Flush();
        handler.Clear();
    }

    ZephTest::Vst3::HostContext host;
    SliderEditRecorder handler;
    BundleController* controller = nullptr;
    std::uint32_t cutoff = 0;
    std::unique_ptr<JucedGuiParamControllerFactory> generator;
    BuilderContext context;
    std::string xml = R"(<softknob title="Cutoff Knob" param="Filter_Freq" unbounded-drag="0" use-wheel="1"/>)";
    rapidxml::xml_document<char> document;
    std::unique_ptr<ISlider> knob;
};

TEST_F(SliderThroughController, DragFineDragWheelAndResetAreEachOneHostEdit)
{
    // The expected values follow from 0.004 per pixel, or 250 pixels for the full range: 50 pixels
    // give 0.2 and the wheel's 10 give 0.04. With ctrl held a pixel is worth a sixteenth of that,
    // 0.00025, so 40 pixels give 0.01.
    const struct
    {
        const char* what;
        std::function<void(ISlider&)> gesture;
        float expected;
    } cases[] = {
        {"drag 50 pixels up", [](ISlider& k) {
             k.mouseDown(EventAtX40(k, 60));
             k.mouseDrag(EventAtX40(k, 35));
             k.mouseDrag(EventAtX40(k, 10));
             k.mouseUp(EventAtX40(k, 10));
         }, 0.3f + 0.2f},
        {"fine drag 40 pixels up", [](ISlider& k) {
             const juce::ModifierKeys fine(juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier);
             k.mouseDown(EventAtX40(k, 60, fine));
             k.mouseDrag(EventAtX40(k, 40, fine));
             k.mouseDrag(EventAtX40(k, 20, fine));
             k.mouseUp(EventAtX40(k, 20, fine));
         }, 0.3f + 0.01f},
        {"wheel", [](ISlider& k) {
             juce::MouseWheelDetails wheel{0.0f, 0.5f, false, false, false};
             k.mouseEnter(EventAtX40(k, 40, {}));
             k.mouseWheelMove(EventAtX40(k, 40, {}), wheel); // anchors
             k.mouseWheelMove(EventAtX40(k, 40, {}), wheel); // 10 pixels
         }, 0.3f + 0.04f},
    };
    for (const auto& c : cases) {
        // Starting again from 0.3 keeps the cases independent of their order.
        Set(0.3f);
        OnMessageThread([&] { c.gesture(*knob); });
        Flush();
        const std::string order = handler.Order();
        // Stops here on an empty record, since front() and back() need at least one character.
        ASSERT_FALSE(order.empty()) << c.what;
        EXPECT_EQ(order.front(), 'b') << c.what << ": " << order;
        EXPECT_EQ(order.back(), 'e') << c.what << ": " << order;
        // Counts begins and ends instead of comparing the whole string, because the number of
        // performs between them may differ by gesture.
        EXPECT_EQ(std::count(order.begin(), order.end(), 'b'), 1) << c.what << ": " << order;
        EXPECT_EQ(std::count(order.begin(), order.end(), 'e'), 1) << c.what << ": " << order;
        ASSERT_FALSE(handler.Values().empty()) << c.what;
        EXPECT_NEAR(handler.Values().back(), c.expected, 1e-4) << c.what;
        EXPECT_NEAR(Stored(), c.expected, 1e-4) << c.what;
    }

    // A double click writes the parameter's default, as one edit.
    Set(0.9f);
    float defaultValue = 0.0f;
    OnMessageThread([&] {
        // Asks the knob for the default, so no literal has to match the bundle's description.
        defaultValue = knob->GetDefaultValue(-1);
        knob->mouseDoubleClick(EventAtX40(*knob, 40, juce::ModifierKeys::leftButtonModifier, 2));
    });
    Flush();
    EXPECT_EQ(handler.Order(), "bpe");
    EXPECT_NEAR(Stored(), defaultValue, 1e-6);
}

// Share of the energy between 50 Hz and 12 kHz that lies above 1 kHz, in dB.
double BrightnessDb(const std::vector<float>& held, double rate)
{
    const ZephTest::Sound::Spectrum density = ZephTest::Sound::WelchDensity(held, rate, 4096);
    double high = 0.0;
    double all = 0.0;
    for (std::size_t k = density.BinOf(50.0); k <= density.BinOf(12000.0); ++k) {
        all += density.power[k];
        if (k >= density.BinOf(1000.0))
            high += density.power[k];
    }
    EXPECT_GT(all, 1e-9) << "the note sounds";
    // The tiny offsets keep the division and the logarithm finite when a band is silent.
    return 10.0 * std::log10((high + 1e-30) / (all + 1e-30));
}

TEST_F(SliderThroughController, TheEnginePlaysWhatTheKnobWasDraggedTo)
{
    constexpr double kRate = 48000.0;
    constexpr int32 kBlock = 512;
    Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, kBlock, kRate};
    // VST3 wants the setup while the component is inactive, then activation, then processing; the
    // end of the test undoes the last two in reverse.
    ASSERT_EQ(controller->setupProcessing(setup), kResultOk);
    ASSERT_EQ(controller->setActive(true), kResultOk);
    ASSERT_EQ(controller->setProcessing(true), kResultOk);
    // Plays A3 for 0.5 s, the host's edits of the knob first, and lets it fade for 1 s; answers
    // the held part after 0.2 s.
    const auto playNote = [&](const std::vector<double>& edits) {
        ZephTest::Vst3::ProcessDataBuilder data(kBlock);
        std::vector<float> held;
        const int heldBlocks = static_cast<int>(0.5 * kRate / kBlock);
        for (int block = 0; block < heldBlocks + static_cast<int>(kRate / kBlock); ++block) {
            // Without clearing, the note and the edits of the first block would be sent again with
            // the next.
            data.inputEvents.Clear();
            data.inputChanges.Clear();
            if (block == 0) {
                // The edits sit at sample offset 0 of the block that starts the note, so the note
                // is played with the new cutoff.
                for (const double value : edits)
                    data.inputChanges.Set(cutoff, 0, value);
                data.inputEvents.AddNoteOn(0, 57, 0.9f);
            }
            if (block == heldBlocks)
                data.inputEvents.AddNoteOff(0, 57);
            Vst::ProcessData& record = data.Block(kBlock, false, kRate);
            record.inputParameterChanges = &data.inputChanges;
            EXPECT_EQ(controller->process(record), kResultOk);
            // At 48 kHz, 0.2 s is 9600 samples, so collecting starts with block 19 and ends with
            // block 45: 27 blocks or 13824 samples, more than three spectrum windows of 4096. This
            // leaves out the attack and the release.
            if (block < heldBlocks && block * kBlock >= static_cast<int>(0.2 * kRate))
                for (int32 frame = 0; frame < kBlock; ++frame)
                    held.push_back(data.OutputSample(0, 0, static_cast<std::size_t>(frame)));
        }
        return held;
    };
    Set(1.0f);
    // The first note after activation is not measured: its brightness does not follow the cutoff yet.
    playNote({1.0});
    const double open = BrightnessDb(playNote({1.0}), kRate);
    // 245 pixels down close the filter to 0.02.
    OnMessageThread([&] {
        // 245 pixels at 0.004 take 0.98 off the 1.0 set above. The pointer ends far below the
        // 80-pixel knob, which works because the events are handed straight to it.
        knob->mouseDown(EventAtX40(*knob, 0));
        knob->mouseDrag(EventAtX40(*knob, 120));
        knob->mouseDrag(EventAtX40(*knob, 245));
        knob->mouseUp(EventAtX40(*knob, 245));
    });
    Flush();
    ASSERT_FALSE(handler.Values().empty());
    EXPECT_NEAR(handler.Values().back(), 0.02, 1e-4);
    // The recorder does not pass edits on, so the test plays the host's part and puts the value it
    // received into the engine's input changes.
    const double closed = BrightnessDb(playNote({handler.Values().back()}), kRate);
    // Compares two notes from the same instance, so no absolute brightness is assumed, just a drop
    // of more than 8 dB.
    EXPECT_LT(closed, open - 8.0) << "the knob's drag darkens what the engine plays";
    controller->setProcessing(false);
    controller->setActive(false);
}

} // namespace
