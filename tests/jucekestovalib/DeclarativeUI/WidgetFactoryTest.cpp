// The builder's widget factory: every element name of the widget set reaches its creator
// through the libraries' registrations, and a second registration of a name is refused.

#include "jucekestovalib/src/DeclarativeUI/ElementHash.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"
#include "jucekestovalib/src/DeclarativeUI/WidgetFactory.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using namespace Kestova::JuceKestovaLib::DeclarativeUI;

std::unique_ptr<SmartComponent> MakeFirst(WidgetRequest&) { return nullptr; }
std::unique_ptr<SmartComponent> MakeSecond(WidgetRequest&) { return nullptr; }

TEST(WidgetFactory, EveryLibraryRegistersTheNamesItMakes)
{
    struct Case
    {
        const char* library;
        const char* elementName;
    };
    const Case cases[] = {
        {"declarative UI", "smartcomponent"},  {"declarative UI", "label"},
        {"declarative UI", "cpumeter"},        {"concert views", "project-panel"},
        {"concert views", "project-list"},     {"concert views", "project-save-popup"},
        {"graphics", "logger_output"},         {"graphics", "opengl-smartcomponent"},
        {"widget set", "button"},              {"widget set", "icon-buttoncontrolled"},
        {"widget set", "cablemanager"},        {"widget set", "stackable_cableoutput"},
        {"widget set", "modulemanager"},       {"widget set", "effect-pedals"},
        {"widget set", "stomps"},              {"widget set", "stomp-cable"},
        {"widget set", "knob"},                {"widget set", "double_fader"},
        {"widget set", "textbox"},             {"widget set", "undosystemdisplaylist"},
        {"editors", "multisegment"},           {"editors", "browsablevelocityeditor"},
        {"instrument", "matrixline"},          {"instrument", "copyicon"},
        {"instrument", "soft-keyboard"},       {"instrument", "ribbon"},
        {"instrument", "joystick"},            {"instrument", "softvumeter"},
        {"instrument", "imagevumeter"},        {"instrument", "vumeterclip"},
        {"instrument", "vumeterpeak"},         {"instrument", "voicemodulator"},
        {"instrument", "liveclock"},           {"instrument", "opengl_knob"},
        {"instrument", "keyboard"},            {"instrument", "eight-positions-keyboard"},
        {"instrument", "keyboardselector"},    {"instrument", "rangeselector"},
        {"instrument", "spectrum"},            {"instrument", "oscilloscope"},
        {"instrument", "opengl_oscilloscope"}, {"instrument", "streamfeedbacktracer"},
        {"instrument", "feedbacktracer"},      {"widget set", "resizablecornercomponent"},
        {"dialogs", "toplevel"},               {"dialogs", "okcanceldialog"},
        {"section presets", "msegpresetbrowser"},
        {"preset browser views", "presetbrowser"},
        {"preset browser views", "simple_browser_toolbar_preset"},
        {"preset browser views", "activefilterscomponent"},
        {"sound store", "soundstore"},          {"sound store", "purchasablepacksfilter"},
        {"sound store", "pack-info-viewer"},    {"sound store", "storeresultlist"},
        {"sound store", "storeresultlistheader"},
        {"preset browser views", "playlistcomponent"},
        {"preset browser views", "liveplaylistpanel"},
        {"preset browser views", "liveplaylistcomponent"},
        {"MIDI views", "midiassignmentresultlist"},
        {"MIDI views", "midiassignmentresultlistheader"},
        {"MIDI views", "toolbar_midiconfig"},
        {"instrument", "distortion-screen"},
        {"instrument", "reverb-screen"},
        {"instrument", "vocalfilter"},
        {"instrument", "xyparameterpin"},
        {"instrument", "circular-bands-view"}, {"instrument", "step-sequencer"},
        {"instrument", "histogram"},           {"instrument", "pianoroll"},
        {"instrument", "velmo-wavedrawer"},
        {"editors", "param-eq"},           {"editors", "multibandeq"},
        {"editors", "deprecated-param-eq"},
        {"sample browser", "samplebrowser"},    {"sample browser", "samplebanklist"},
        {"sample browser", "samplelist"},
        {"tutorials", "tuto_focus_component"}, {"tutorials", "tuto-list"},
        {"tutorials", "tuto_text_display"},    {"tutorials", "tuto_zones_selection"},
    };
    const WidgetFactory& factory = WidgetFactory::Standard();
    for (const Case& c : cases)
        EXPECT_NE(factory.Find(ElementNameHash(c.elementName)), nullptr) << c.library << ": " << c.elementName;
    EXPECT_NE(factory.Find(kTextBoxAliasHash), nullptr) << "the text box's second name";
    // The widgets the builder made by name before, the meters and lights, and the keyboards: one
    // creator each, no more; the sample browser and its two lists; the three tutorial widgets; the
    // status bars, the file drop target and the file navigator; the concert list; the stomps and
    // their cable; the histogram, the piano roll and the drawbars; the feedback tracer and the
    // resizable corner; the two other EQ views; the missing-sample popup, the dynamic list and the
    // web view; the tutorial zones' overlay; the sound design tips' overlay, container and menu; the
    // store's preset list header; the stage view's entry column.
    EXPECT_EQ(factory.Size(), 170u);
}

TEST(WidgetFactory, SliderViewsAreAFamilyAndUnknownNamesFindNothing)
{
    struct Case
    {
        const char* elementName;
        bool exact;
        bool family;
    };
    const Case cases[] = {
        {"slider", false, true},
        {"knob", true, false},
        {"foo", false, false},
        {"", false, false},
        {"pianoroll", true, false},
    };
    const WidgetFactory& factory = WidgetFactory::Standard();
    for (const Case& c : cases) {
        EXPECT_EQ(factory.Find(ElementNameHash(c.elementName)) != nullptr, c.exact) << c.elementName;
        EXPECT_EQ(factory.FindFamily(c.elementName) != nullptr, c.family) << c.elementName;
    }
}

TEST(WidgetFactory, ASecondRegistrationOfANameIsRefusedAndLogged)
{
    ZephTest::LogCapture log({"gui"});
    WidgetFactory factory;
    EXPECT_TRUE(factory.Register("dial", &MakeFirst));
    EXPECT_FALSE(factory.Register("dial", &MakeSecond));
    EXPECT_EQ(factory.Find(ElementNameHash("dial")), &MakeFirst);
    EXPECT_FALSE(factory.Register("other", nullptr));
    EXPECT_EQ(factory.Find(ElementNameHash("other")), nullptr);
    EXPECT_EQ(factory.Size(), 1u);
    EXPECT_EQ(log.Count("dial is registered already"), 1u) << log.All();
    EXPECT_EQ(log.Count("no creator given for other"), 1u) << log.All();
}

} // namespace
