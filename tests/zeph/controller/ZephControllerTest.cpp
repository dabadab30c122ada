// The product controller in-process: what cannot be asked across the module boundary.

#include "zeph/src/controller/ZephController.h"
#include "zeph/src/controller/ZephFactory.h"

#include <gtest/gtest.h>

namespace {

using namespace Steinberg;
using Kestova::Zeph::ZephController;

// isTypeOf compares names given as text. With askBases false only the class's own reported name
// matches, so EditControllerEx1 fails there and passes once bases are asked. The name
// ZephController is refused even with bases.
TEST(ZephController, ClassNameTestsAnswerTheSingleComponentEffectAndItsBases)
{
    FUnknown* created = ZephController::CreateInstance(nullptr);
    ASSERT_NE(created, nullptr);
    // The cast goes through IEditController because FUnknown is a base along several interface
    // paths, which makes a direct downcast ambiguous. It holds only while CreateInstance returns
    // the pointer of that very base.
    auto* controller = static_cast<ZephController*>(static_cast<Vst::IEditController*>(created));
    struct Case { const char* name; bool askBases; bool expected; };
    const Case cases[] = {
        {"SingleComponentEffect", false, true},
        {"EditControllerEx1", false, false},
        {"EditControllerEx1", true, true},
        {"EditController", true, true},
        {"ComponentBase", true, true},
        {"FObject", true, true},
        {"ZephController", true, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(controller->isTypeOf(c.name, c.askBases), c.expected) << c.name << " bases=" << c.askBases;
    // Release answers the references left, so 0 means the controller is gone and its pointer must
    // not be used afterwards.
    EXPECT_EQ(created->release(), 0u);
}

TEST(ZephController, CreateFunctionHandsOutTheEditControllerWithOneReference)
{
    FUnknown* created = ZephController::CreateInstance(nullptr);
    void* asController = nullptr;
    ASSERT_EQ(created->queryInterface(Vst::IEditController::iid, &asController), kResultOk);
    // Interface bases of one object can lie at different addresses, so equal raw pointers show
    // that the IEditController base itself was handed out.
    EXPECT_EQ(asController, static_cast<void*>(created));
    // Gives back the reference queryInterface added; otherwise the next addRef would answer 3. The
    // count then runs 1, 2, 1, 0.
    static_cast<Vst::IEditController*>(asController)->release();
    EXPECT_EQ(created->addRef(), 2u);
    created->release();
    EXPECT_EQ(created->release(), 0u);
}

} // namespace

namespace {

using namespace Steinberg;

// A host's editor view: it only counts the references others take of it.
class HostOwnedView : public IPlugView
{
public:
    tresult PLUGIN_API isPlatformTypeSupported(FIDString) override { return kResultFalse; }
    tresult PLUGIN_API attached(void*, FIDString) override { return kResultFalse; }
    tresult PLUGIN_API removed() override { return kResultOk; }
    tresult PLUGIN_API onWheel(float) override { return kResultFalse; }
    tresult PLUGIN_API onKeyDown(char16, int16, int16) override { return kResultFalse; }
    tresult PLUGIN_API onKeyUp(char16, int16, int16) override { return kResultFalse; }
    tresult PLUGIN_API getSize(ViewRect*) override { return kResultFalse; }
    tresult PLUGIN_API onSize(ViewRect*) override { return kResultOk; }
    tresult PLUGIN_API onFocus(TBool) override { return kResultOk; }
    tresult PLUGIN_API setFrame(IPlugFrame*) override { return kResultOk; }
    tresult PLUGIN_API canResize() override { return kResultFalse; }
    tresult PLUGIN_API checkSizeConstraint(ViewRect*) override { return kResultFalse; }
    tresult PLUGIN_API queryInterface(const TUID, void** obj) override
    {
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return ++references; }
    // Only counts and never deletes, since the view lives on the test's stack. One release too
    // many shows as 0 instead of 1.
    uint32 PLUGIN_API release() override { return --references; }
    uint32 references = 1; // the host's own
};

class ControllerWithView : public Kestova::Zeph::ZephController
{
public:
    void ShowView(IPlugView* view) { mPlugView = view; }
};

// The host owns its view: neither terminate nor destruction may release it, however often.
TEST(ZephController, TerminateAndDestructionLeaveTheHostsViewAlone)
{
    // Declared outside the inner block so that it outlives the controller and its count can still
    // be read.
    HostOwnedView view;
    {
        auto* controller = new ControllerWithView();
        controller->ShowView(&view);
        EXPECT_EQ(controller->terminate(), kResultOk);
        EXPECT_EQ(controller->GetPlugView(), nullptr) << "terminate forgets the view";
        EXPECT_EQ(view.references, 1u);
        // Terminate cleared the pointer, so the view is set again; otherwise destruction would
        // find none to leave alone.
        controller->ShowView(&view);
        // A host that never terminates: destruction logs the leftover view and still leaves it.
        EXPECT_EQ(controller->release(), 0u);
    }
    EXPECT_EQ(view.references, 1u);
}

} // namespace
