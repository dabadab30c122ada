// What a widget's parameter controller reads from the parameter's description and value, on the
// framework controller with a small description of its own: the MIDI prefix name, whether a
// change marks the preset modified (by the storage flags) and a data value's bytes as a text.

#include "../VST3/ControllerParamsSupport.h"

#include "wrapperlib/src/GUI/JucedGuiParamController.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace gui_param_description_test {

using namespace ControllerParamsTest;

class ParamControllerDescription : public Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        Add("Plain", {}, false);
        Add("Prefixed", {}, false).mMidiPrefixName = "Osc 1";
        Add("Quiet", {}, false).mStorageFlags = kNotSetModified;
        Add("Quiet In State", {}, false).mStorageFlags = kNotSetModified | kSavedInState;
        Add("Quiet In Preset", {}, false).mStorageFlags = kNotSetModified | kSavedInPreset;
        Add("Pref Only", {}, true).mStorageFlags = kNotSetModified | kSavedInPrefFile;
        Add("Saved", {}, true).mStorageFlags = kSavedInPreset;
        Add("Block", {}, true).mDefaultValue.SetData(nullptr, 6);
        Add("Empty Block", {}, true).mDefaultValue.SetData(nullptr, 0);
        bool created = false;
        OnMessageThread([&] { created = controller->CreateAndAddAllParameters(0, BaseController::kProductInstrumentIndex); });
        ASSERT_TRUE(created);
    }

    // `read` on a controller of the parameter `name`, made and dropped on the message thread.
    template <typename Reader>
    void Read(const std::string& name, Reader&& read)
    {
        const std::uint32_t id = Id(name);
        OnMessageThread([&] {
            JucedGuiParamController widget(*controller, id, nullptr, nullptr);
            read(widget);
        });
    }
};

TEST_F(ParamControllerDescription, TheMidiPrefixNameIsTheDescriptionsOwn)
{
    std::string prefixed = "unread";
    std::string plain = "unread";
    Read("Prefixed", [&](const JucedGuiParamController& widget) { prefixed = widget.GetMidiPrefixName(); });
    Read("Plain", [&](const JucedGuiParamController& widget) { plain = widget.GetMidiPrefixName(); });
    EXPECT_EQ(prefixed, "Osc 1");
    EXPECT_EQ(plain, "");
}

TEST_F(ParamControllerDescription, OnlyANotSetModifiedParameterKeptInNoStateNorPresetMarksNothing)
{
    struct Case
    {
        const char* name;
        bool marks;
    };
    const Case cases[] = {
        {"Plain", true},            // saved in state and presets, modifies
        {"Quiet", false},           // notsetmodified, kept nowhere
        {"Quiet In State", true},   // notsetmodified, but the state keeps it
        {"Quiet In Preset", true},  // notsetmodified, but presets keep it
        {"Pref Only", false},       // notsetmodified, kept in the preference file only
        {"Saved", true},            // an internal parameter without notsetmodified
    };
    for (const Case& c : cases) {
        bool marks = !c.marks;
        Read(c.name, [&](const JucedGuiParamController& widget) { marks = widget.MarksPresetModified(); });
        EXPECT_EQ(marks, c.marks) << c.name;
    }
}

TEST_F(ParamControllerDescription, ADataValueReadsAsATextOfAllItsBytes)
{
    const std::string bytes("ab\0cd\n", 6);
    const std::uint32_t block = Id("Block");
    OnMessageThread([&] {
        ParamValue value;
        value.SetData(bytes.data(), bytes.size());
        ASSERT_TRUE(controller->SetParamValue(2, block, value));
    });
    std::string text;
    Read("Block", [&](const JucedGuiParamController& widget) { text = widget.GetStringValue(); });
    EXPECT_EQ(text.size(), 6u) << "a zero byte does not end the text";
    EXPECT_EQ(text, bytes);

    std::string empty = "unread";
    Read("Empty Block", [&](const JucedGuiParamController& widget) { empty = widget.GetStringValue(); });
    EXPECT_EQ(empty, "");
    std::string number = "unread";
    Read("Plain", [&](const JucedGuiParamController& widget) { number = widget.GetStringValue(); });
    EXPECT_EQ(number, "") << "a float value holds no bytes";
}

} // namespace gui_param_description_test
