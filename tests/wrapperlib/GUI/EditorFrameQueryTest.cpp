// The editor's frame query (IEditorFrameQuery) on the product controller, which the test host
// asks from a thread of its own: no editor, no answer; once the editor is built, each request is
// numbered and counts as drawn once the editor's message thread has painted what was pending
// (an editor not on the screen paints in software: no OpenGL frames).

#include "support/vst3/BundleController.h"
#include "support/vst3/HostObjects.h"
#include "wrapperlib/src/VST3/IEditorFrameQuery.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using namespace Steinberg;
using Kestova::WrapperLib::IEditorFrameQuery;

TEST(EditorFrameQuery, NumbersEachRequestAndTellsWhenItsFrameIsDrawn)
{
    ZephTest::Vst3::HostContext host;
    auto* controller = new ZephTest::BundleController();
    ASSERT_EQ(controller->initialize(&host), kResultOk);
    IEditorFrameQuery* query = nullptr;
    ASSERT_EQ(controller->queryInterface(IEditorFrameQuery::iid, reinterpret_cast<void**>(&query)), kResultOk);
    ASSERT_NE(query, nullptr);
    int32 ticket = -1;
    int32 drawn = -1;
    int32 frames = 0;
    EXPECT_EQ(query->requestEditorFrame(ticket), kResultFalse) << "no editor yet";
    EXPECT_EQ(query->getEditorFrames(drawn, frames), kResultFalse);

    IPlugView* view = controller->createView("editor");
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(query->requestEditorFrame(ticket), kResultOk);
    EXPECT_EQ(ticket, 1);
    // Asked from a thread of the host's, as the test host does.
    std::thread hands([&] { EXPECT_EQ(query->requestEditorFrame(ticket), kResultOk); });
    hands.join();
    EXPECT_EQ(ticket, 2);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (query->getEditorFrames(drawn, frames) == kResultOk && drawn < 2 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(drawn, 2) << "both requests answered by the editor's message thread";
    EXPECT_EQ(frames, -1) << "painted in software";

    view->release();
    query->release();
    controller->terminate();
    controller->release();
}

} // namespace
