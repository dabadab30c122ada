// Text boxes: typing filtered by data type, Return and Escape, value normalisation, and the bytes
// a bound box stores.

#include "jucekestovalib/src/widgets/TextBox.h"
#include "jucekestovalib/widgets/WidgetTestSupport.h"
#include "support/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace Kestova::JuceKestovaLib;
using namespace Kestova::JuceKestovaLib::DeclarativeUI;
using WidgetTest::RecordedParameter;
using WidgetTest::RecordingGenerator;

namespace {

// The editor reports Return and Escape through its message queue: run it until `done`.
template <typename Condition>
bool RunUntil(Condition done)
{
    // (Up to 10 s: a loaded machine delivers the queue late.)
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The condition is tested before each 2 ms slice of the message loop, so one that already
    // holds returns without dispatching anything.
    while (!done() && std::chrono::steady_clock::now() < limit)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(2);
    // Asking once more lets a condition met during the last slice count; after a timeout this
    // gives false, which the callers assert on.
    return done();
}

// Keeps each finished edit's verdict in order of arrival, so a test can check both the verdict and
// that exactly one came.
class ValidationListener : public ISmartComponentListener
{
public:
    ValidationListener() : ISmartComponentListener("validation") {}
    void onSmartComponentClicked(SmartComponent*, const juce::MouseEvent&) override {}
    void onSmartComponentTextEditFinished(SmartComponent*, bool accepted) override { results.push_back(accepted); }
    std::vector<bool> results;
};

TextBoxAttributes Attributes(TextBoxDataType type, bool immediate = true)
{
    TextBoxAttributes attributes;
    attributes.mDataType = type;
    attributes.mEditable = true;
    attributes.mImmediateTextUpdate = immediate;
    return attributes;
}

} // namespace

// The same nine characters go into every kind of box, and what is kept stays in typing order: a
// decimal box keeps only "19", while a hex box drops "/", ":" and "-" but keeps the "x" that a 0x
// prefix needs.
TEST(TextBox, TypingIsFilteredByDataType)
{
    struct Case
    {
        const char* name;
        TextBoxDataType type;
        const char* kept;
    };
    const Case cases[] = {{"string", kTextString, "a1/B:x-9F"},
                          {"filename", kTextFilename, "a1Bx-9F"},
                          {"limited-string", kTextLimitedString, "a1Bx-9F"},
                          {"dec", kTextDec, "19"},
                          {"hex", kTextHex, "a1Bx9F"}};
    for (const Case& c : cases) {
        TextBox box("Box", Attributes(c.type, false));
        box.setSize(200, 24);
        // Inserting at the caret runs the editor's input filter, as typing does; the editor's
        // setText would bypass it.
        box.GetEditor().insertTextAtCaret("a1/B:x-9F");
        EXPECT_EQ(box.GetEditor().getText().toStdString(), c.kept) << c.name;
    }
}

// Hex digits come back in lower case with a 0x prefix. 99999999999 does not fit 32 bits and stops
// at 4294967295 (2^32 - 1) instead of wrapping, and a decimal text without digits gives an empty
// value, not "0".
TEST(TextBox, ValuesAreNormalisedByDataType)
{
    struct Case
    {
        const char* name;
        TextBoxDataType type;
        const char* text;
        const char* value;
    };
    const Case cases[] = {{"hex digits", kTextHex, "FF", "0xff"},
                          {"leading zeros", kTextDec, "007", "7"},
                          {"too big", kTextDec, "99999999999", "4294967295"},
                          {"no digits", kTextDec, "abc", ""},
                          {"path characters", kTextFilename, "a/b:c", "abc"}};
    for (const Case& c : cases) {
        TextBox box("Box", Attributes(c.type));
        box.SetText(c.text);
        EXPECT_EQ(box.GetValue(), c.value) << c.name;
    }
}

TEST(TextBox, ReturnValidatesAndEscapeRestores)
{
    TextBox box("Box", Attributes(kTextDec, false));
    box.setSize(200, 24);
    box.SetText("12");
    ValidationListener listener;
    box.AddListener(&listener);
    int returns = 0;
    SignalSlotEntry entry;
    ASSERT_TRUE(box.GetSignal("ReturnKeyPressed", entry));
    // The cast must name the signal's exact type, otherwise boost::any_cast throws.
    boost::any_cast<Signal<void()>*>(entry.mHolder)->connect([&] { ++returns; });

    // With false the editor sends no text change message, so the new value can only come from the
    // Return key.
    box.GetEditor().setText("42", false);
    box.GetEditor().keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
    ASSERT_TRUE(RunUntil([&] { return !listener.results.empty(); }));
    EXPECT_EQ(box.GetValue(), "42");
    EXPECT_EQ(returns, 1);
    EXPECT_EQ(listener.results, std::vector<bool>{true});

    // Without this the wait below would end at once on the result Return left behind.
    listener.results.clear();
    box.GetEditor().setText("4277", false);
    box.GetEditor().keyPressed(juce::KeyPress(juce::KeyPress::escapeKey));
    ASSERT_TRUE(RunUntil([&] { return !listener.results.empty(); }));
    // Escape goes back to the last accepted value, the 42 from Return and not the 12 set at the
    // start, in both the value and the editor.
    EXPECT_EQ(box.GetValue(), "42");
    EXPECT_EQ(box.GetEditor().getText().toStdString(), "42");
    EXPECT_EQ(listener.results, std::vector<bool>{false});
    // The listener is declared after the box and destroyed before it, so it is taken off while
    // both still exist.
    box.RemoveListener(&listener);
}

TEST(TextBoxControlled, StoresTheBytesOfEachDataType)
{
    struct Case
    {
        const char* name;
        TextBoxDataType type;
        const char* text;
        // Numbers are stored lowest byte first with the rest zero: 258 = 2 + 1 * 256 gives 2, 1,
        // 0, 0, 0, 0.
        std::vector<std::uint8_t> bytes;
        const char* shown;
    };
    const Case cases[] = {{"decimal number", kTextDec, "258", {2, 1, 0, 0, 0, 0}, "258"},
                          {"hexadecimal number", kTextHex, "0x10", {16, 0, 0, 0, 0, 0}, "0x10"},
                          {"limited string counts as a number", kTextLimitedString, "7", {7, 0, 0, 0, 0, 0}, "7"},
                          {"text, filled with zeros", kTextString, "abc", {'a', 'b', 'c', 0, 0, 0}, "abc"},
                          {"text, cut to the size", kTextString, "abcdefgh", {'a', 'b', 'c', 'd', 'e', 'f'}, "abcdef"}};
    for (const Case& c : cases) {
        RecordedParameter parameter;
        parameter.dataSize = 6;
        parameter.data.assign(6, 0);
        RecordingGenerator generator(parameter);
        TextBoxControlled box("Bound", Attributes(c.type), &generator, 9);
        box.CheckParameter();
        // Drops whatever the binding recorded, so the first event checked below comes from
        // SetText.
        parameter.events.clear();
        box.SetText(c.text);
        EXPECT_EQ(parameter.data, c.bytes) << c.name;
        EXPECT_EQ(box.GetValue(), c.shown) << c.name;
        ASSERT_FALSE(parameter.events.empty()) << c.name;
        EXPECT_EQ(parameter.events.front(), "begin") << c.name;
    }
}

// Five items have the indices 0 to 4, so an entry of 9 becomes 4, and the parameter receives 4 / 4
// = 1.0.
TEST(TextBoxControlled, DiscreteEntryIsClampedToTheItems)
{
    RecordedParameter parameter;
    parameter.items = 5;
    RecordingGenerator generator(parameter);
    TextBoxControlled box("Bound", Attributes(kTextDec), &generator, 9);
    box.CheckParameter();
    EXPECT_EQ(box.GetValue(), "0");
    box.SetText("9");
    EXPECT_FLOAT_EQ(parameter.value, 1.0f);
    EXPECT_EQ(box.GetValue(), "4");
}

TEST(TextBoxControlled, RefusesAContinuousParameter)
{
    // Neither a data size nor an item count is set here, unlike in the other bound tests, and
    // CheckParameter must throw for it.
    RecordedParameter parameter;
    RecordingGenerator generator(parameter);
    TextBoxControlled box("Bound", Attributes(kTextDec), &generator, 9);
    try {
        box.CheckParameter();
        ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
        // Searching for the sentence leaves room for other text around it in the message.
        EXPECT_NE(std::string(e.what()).find("TextBox parameter must be data or discrete."), std::string::npos);
    }
}

// The parameter's stored text is shown as it is, although the box's own filter would refuse part
// of it, and showing it writes nothing back.
TEST(TextBoxControlled, TheStoredTextIsShownUnfiltered)
{
    RecordedParameter parameter;
    parameter.dataSize = 8;
    // Five characters and three zeros: the shown text ends before the padding.
    parameter.data = {'a', '/', 'b', ':', 'c', 0, 0, 0};
    RecordingGenerator generator(parameter);
    TextBoxControlled box("Bound", Attributes(kTextFilename), &generator, 9);
    // Cleared before CheckParameter, not after it, so that any write made while the stored text is
    // first shown would be caught.
    parameter.events.clear();
    box.CheckParameter();
    EXPECT_EQ(box.GetValue(), "a/b:c");
    EXPECT_EQ(box.GetEditor().getText().toStdString(), "a/b:c");
    EXPECT_TRUE(parameter.events.empty()) << "no write back";
    // Typed text is filtered as ever.
    box.SetText("x/y");
    EXPECT_EQ(box.GetValue(), "xy");
}
