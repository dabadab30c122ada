// The editor's text query (IEditorTextQuery) on the product controller: no editor, no answer; once
// the editor is built, a widget's text by its title, whether its page shows or not, cut to the
// caller's room on a character's boundary with the whole length reported; unknown names and bad
// arguments refused. Reading changes nothing the editor shows.

#include "support/vst3/BundleController.h"
#include "support/vst3/HostObjects.h"
#include "wrapperlib/src/VST3/IEditorTextQuery.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using namespace Steinberg;
using Kestova::WrapperLib::IEditorTextQuery;

TEST(EditorTextQuery, AnswersAWidgetsTextByItsTitleCutOnACharacterAndRefusesWhatItCannotAnswer)
{
    ZephTest::Vst3::HostContext host;
    auto* controller = new ZephTest::BundleController();
    ASSERT_EQ(controller->initialize(&host), kResultOk);
    IEditorTextQuery* query = nullptr;
    ASSERT_EQ(controller->queryInterface(IEditorTextQuery::iid, reinterpret_cast<void**>(&query)), kResultOk);
    ASSERT_NE(query, nullptr);
    char text[80] = {};
    int32 length = -1;
    EXPECT_EQ(query->getEditorText("Functions Caption", text, sizeof text, length), kResultFalse) << "no editor yet";

    IPlugView* view = controller->createView("editor");
    ASSERT_NE(view, nullptr);
    // A caption of a page not shown, and one of the page shown.
    ASSERT_EQ(query->getEditorText("Functions Caption", text, sizeof text, length), kResultOk);
    EXPECT_STREQ(text, "FUNCTIONS");
    EXPECT_EQ(length, 9);
    ASSERT_EQ(query->getEditorText("Output Peak", text, sizeof text, length), kResultOk);
    EXPECT_STREQ(text, "-inf");

    // "FROM ↓   TO →": the arrow is three bytes from byte 5. Room for 6 bytes and the zero cuts
    // before the arrow, room for 8 keeps it; the whole length is told either way.
    const std::string caption = "FROM \xE2\x86\x93   TO \xE2\x86\x92";
    struct Case
    {
        int32 capacity;
        const char* expected;
    };
    for (const Case& c : {Case{7, "FROM "}, Case{8, "FROM "}, Case{9, "FROM \xE2\x86\x93"}, Case{1, ""},
                          Case{64, caption.c_str()}}) {
        std::memset(text, 'x', sizeof text);
        length = -1;
        ASSERT_EQ(query->getEditorText("Matrix Source Caption", text, c.capacity, length), kResultOk) << c.capacity;
        EXPECT_STREQ(text, c.expected) << "room for " << c.capacity;
        EXPECT_EQ(length, static_cast<int32>(caption.size())) << c.capacity;
        EXPECT_EQ(text[c.capacity], 'x') << "nothing written past the room given";
    }

    // Refused: an unknown name, no name, no room.
    length = -1;
    EXPECT_EQ(query->getEditorText("No Such Widget", text, sizeof text, length), kResultFalse);
    EXPECT_EQ(length, -1);
    EXPECT_EQ(query->getEditorText(nullptr, text, sizeof text, length), kResultFalse);
    EXPECT_EQ(query->getEditorText("Functions Caption", nullptr, sizeof text, length), kResultFalse);
    EXPECT_EQ(query->getEditorText("Functions Caption", text, 0, length), kResultFalse);

    view->release();
    query->release();
    controller->terminate();
    controller->release();
}

} // namespace
