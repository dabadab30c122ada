// The product controller in-process: what cannot be asked across the module boundary.

#include "zeph/src/controller/ZephController.h"
#include "zeph/src/controller/ZephFactory.h"

#include <gtest/gtest.h>

namespace {

using namespace Steinberg;
using Kestova::Zeph::ZephController;

TEST(ZephController, ClassNameTestsAnswerTheSingleComponentEffectAndItsBases)
{
    FUnknown* created = ZephController::CreateInstance(nullptr);
    ASSERT_NE(created, nullptr);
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
    EXPECT_EQ(created->release(), 0u);
}

TEST(ZephController, CreateFunctionHandsOutTheEditControllerWithOneReference)
{
    FUnknown* created = ZephController::CreateInstance(nullptr);
    void* asController = nullptr;
    ASSERT_EQ(created->queryInterface(Vst::IEditController::iid, &asController), kResultOk);
    EXPECT_EQ(asController, static_cast<void*>(created));
    static_cast<Vst::IEditController*>(asController)->release();
    EXPECT_EQ(created->addRef(), 2u);
    created->release();
    EXPECT_EQ(created->release(), 0u);
}

} // namespace
