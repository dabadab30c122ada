// The product's own answers under a VST 2 host, on the product controller in this process: the
// host name, the vendor-specific requests and messages, the capability answer, unit labels and
// the editor probe of a host that takes vendor-specific callbacks.

#include "Vst2Host.h"

#include "support/vst3/BundleController.h"
#include "zeph/src/controller/ZephIds.h"
#include "zeph/src/controller/ZephVst2Effect.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Steinberg;
using Kestova::Zeph::ZephVst2Effect;
using ::Zeph::Vst2Host::Callback;
using ::Zeph::Vst2Host::Effect;
using ::Zeph::Vst2Host::HostOptions;

// A controller that makes no editor view.
class ViewlessController : public ZephTest::BundleController
{
public:
    // Null is what the last test relies on: a host with vendor callbacks then gets no editor flag,
    // while a plain host still does.
    IPlugView* PLUGIN_API createView(FIDString) override { return nullptr; }
};

// The factory the effects below are made from: the bundle's controller in this process.
class InProcessFactory : public IPluginFactory
{
public:
    // Read at each createInstance, so it has to be set before the effect is made; changing it
    // later leaves existing controllers as they are.
    bool viewless = false;
    tresult PLUGIN_API getFactoryInfo(PFactoryInfo* info) override
    {
        if (info == nullptr)
            return kInvalidArgument;
        *info = PFactoryInfo("Kestova", "", "", PFactoryInfo::kUnicode);
        return kResultOk;
    }
    int32 PLUGIN_API countClasses() override { return 1; }
    tresult PLUGIN_API getClassInfo(int32 index, PClassInfo* info) override
    {
        if (index != 0 || info == nullptr)
            return kInvalidArgument;
        TUID cid;
        // Copies 16 raw bytes without parsing them, so the constant must supply at least that
        // many.
        std::memcpy(cid, Kestova::Zeph::kProcessorClassIdText, 16);
        *info = PClassInfo(cid, PClassInfo::kManyInstances, kVstAudioEffectClass, Kestova::Zeph::kClassName);
        return kResultOk;
    }
    tresult PLUGIN_API createInstance(FIDString, FIDString iid, void** obj) override
    {
        // The class id argument is ignored, as there is one class to make; the flag alone picks
        // the controller type.
        ZephTest::BundleController* controller = viewless ? new ViewlessController() : new ZephTest::BundleController();
        const tresult result = controller->queryInterface(iid, obj);
        // Gives up the reference held since construction. After a successful queryInterface the
        // caller's reference keeps the controller alive; after a failed one this call destroys it.
        controller->release();
        return result;
    }
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        // Hands out the object without addRef, which loses nothing here because the counts below
        // are constant.
        if (FUnknownPrivate::iidEqual(iid, FUnknown::iid) || FUnknownPrivate::iidEqual(iid, IPluginFactory::iid)) {
            *obj = this;
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    // Constant counts suit an object with static storage: no release may delete it, however often
    // a caller lets go.
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
};

// A global because the entry function receives just the host callback and has no other way to
// reach a factory. Its state therefore carries over from test to test.
InProcessFactory gFactory;

Vst2::Effect* InProcessEntry(Vst2::HostCallback host)
{
    return Kestova::Zeph::CreateVst2Effect(host, &gFactory);
}

// A failed creation is recorded with its error text but does not stop the test: the result is then
// null, and the caller has to check it before use.
std::unique_ptr<Effect> Make(HostOptions options = {})
{
    std::string error;
    auto effect = Effect::Make(&InProcessEntry, options, error);
    EXPECT_NE(effect, nullptr) << error;
    return effect;
}

// The cast is unchecked at run time, so pass only effects from Make, whose entry function goes
// through CreateVst2Effect.
ZephVst2Effect& Layer(Effect& effect)
{
    return *static_cast<ZephVst2Effect*>(Vst2::Layer::FromEffect(effect.Record()));
}

HostOptions VendorHost()
{
    HostOptions options;
    options.vendorCallbacks = true;
    return options;
}

TEST(ZephVst2Effect, HostNameIsTheWrapperNameOnlyWhenTheHostGivesAProductName)
{
    HostOptions withProduct;
    withProduct.product = "Some DAW 7";
    HostOptions withoutProduct;
    withoutProduct.productString = false;
    const struct
    {
        HostOptions options;
        std::string expected;
    } rows[] = {{withProduct, "VST2 Wrapper"}, {withoutProduct, ""}};
    for (const auto& row : rows) {
        auto effect = Make(row.options);
        ASSERT_NE(effect, nullptr);
        ASSERT_NE(Layer(*effect).Product(), nullptr);
        EXPECT_EQ(Layer(*effect).Product()->GetHostName(), row.expected);
        // The expected name doubles as the expected flag: "VST2 Wrapper" means true, an empty name
        // means false.
        EXPECT_EQ(Layer(*effect).Product()->IsVST2WrapperHost(), !row.expected.empty());
    }
}

TEST(ZephVst2Effect, VendorMessagesReachOnlyAHostThatTakesThem)
{
    for (const bool vendorHost : {true, false}) {
        SCOPED_TRACE(vendorHost);
        HostOptions options;
        options.vendorCallbacks = vendorHost;
        auto effect = Make(options);
        ASSERT_NE(effect, nullptr);
        EXPECT_EQ(Layer(*effect).Product()->HasVendorCallbacksHost(), vendorHost);
        // Drops the callbacks recorded while the effect was being made, so that the count of three
        // below covers just the sends that follow.
        effect->ClearCallbacks();
        const std::uint8_t one = 1;
        EXPECT_EQ(Layer(*effect).Notifier().SendVendorMessage(22, &one, 1), vendorHost);
        EXPECT_EQ(Layer(*effect).Notifier().NotifyMessage20(60, 6), vendorHost);
        EXPECT_EQ(Layer(*effect).Notifier().NotifyMessage19(61, 1), vendorHost);
        std::vector<Callback> sent;
        for (const Callback& call : effect->Callbacks())
            if (call.opcode == Vst2::kHostVendorSpecific)
                sent.push_back(call);
        if (!vendorHost) {
            EXPECT_TRUE(sent.empty());
            continue;
        }
        // Fatal on a mismatch, because the lines below index the three entries directly.
        ASSERT_EQ(sent.size(), 3u);
        // The low half of the index is the message number: 22 is 0x16 here, and messages 20 and 19
        // arrive as 0x14 and 0x13 under the same upper half.
        EXPECT_EQ(sent[0].index, 0x4B490016);
        EXPECT_EQ(sent[0].value, 1);
        EXPECT_EQ(sent[0].payload, (std::vector<std::uint8_t>{1}));
        EXPECT_EQ(sent[1].index, 0x4B490014);
        // The two arguments travel as one byte each, in call order.
        EXPECT_EQ(sent[1].payload, (std::vector<std::uint8_t>{60, 6}));
        EXPECT_EQ(sent[2].index, 0x4B490013);
        EXPECT_EQ(sent[2].payload, (std::vector<std::uint8_t>{61, 1}));
    }
    // A host that answers anything but 1 reports false.
    HostOptions refusing = VendorHost();
    refusing.vendorAnswer = 2;
    auto effect = Make(refusing);
    const std::uint8_t one = 1;
    EXPECT_FALSE(Layer(*effect).Notifier().SendVendorMessage(22, &one, 1));
}

TEST(ZephVst2Effect, VendorSpecificRequestsAnswerAsTheTableSays)
{
    auto effect = Make(VendorHost());
    ASSERT_NE(effect, nullptr);
    struct Row
    {
        std::int32_t index;
        std::intptr_t value;
        bool pointer;
        std::intptr_t answer;
        std::vector<std::uint8_t> written; // the first bytes at the pointer afterwards
    };
    // Bytes 0 to 7 hold a number, low byte first, and byte 8 a flag. The number agrees with the
    // size other rows show for the same low half: 0x4E49000C writes four bytes and 0x4E69000C
    // reports 4; 0x6E690020 accepts a value of 8, refuses 4, and 0x4E690020 reports 8.
    const std::vector<std::uint8_t> pair4False = {4, 0, 0, 0, 0, 0, 0, 0, 0};
    const std::vector<std::uint8_t> pair4True = {4, 0, 0, 0, 0, 0, 0, 0, 1};
    const std::vector<std::uint8_t> pair1False = {1, 0, 0, 0, 0, 0, 0, 0, 0};
    const std::vector<std::uint8_t> pair8True = {8, 0, 0, 0, 0, 0, 0, 0, 1};
    // A null pointer has no uniform answer: 0x4E49000C gives 0, yet 0x4E490020 and 0x4E69000C give
    // 1. An expected 0xEE is the filler byte, meaning that the request left that byte alone.
    const Row rows[] = {
        {0x4E49000C, 0, true, 1, {3, 0, 0, 0}},
        {0x4E49000C, 0, false, 0, {}},
        {0x4E49000D, 0, true, 1, {0, 0, 0, 0}},
        {0x4E49000D, 0, false, 0, {}},
        {0x4E49001C, 0, true, 1, {1, 0xEE}},
        {0x4E49001C, 0, false, 0, {}},
        {0x4E490020, 0, true, 1, {1, 0, 0, 0, 0, 0, 0, 0}},
        {0x4E490020, 0, false, 1, {}},
        {0x4E490016, 0, true, 0, {0xEE}},
        {0x4E69000C, 0, true, 1, pair4False},
        {0x4E69000C, 0, false, 1, {}},
        {0x4E69000D, 0, true, 1, pair4True},
        {0x4E690016, 0, true, 1, pair1False},
        {0x4E69001C, 0, true, 1, pair1False},
        {0x4E690020, 0, true, 1, pair8True},
        {0x4E690021, 0, true, 0, {0xEE}},
        {0x6E69000D, 4, true, 1, {}},
        {0x6E69000D, 3, true, 0, {}},
        {0x6E690020, 8, true, 1, {}},
        {0x6E690020, 4, true, 0, {}},
        {0x6E69000D, 4, false, 0, {}},
        {0x4B49000C, 0, true, 0, {0xEE}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << std::hex << row.index << " value " << row.value << " pointer " << row.pointer);
        std::uint8_t buffer[16];
        // The filler makes untouched bytes visible: 0x4E49001C must leave {1, 0xEE}, which proves
        // that it wrote a single byte. Sixteen bytes leave room beyond the longest expected
        // answer, nine.
        std::memset(buffer, 0xEE, sizeof buffer);
        // This request reads from the pointer instead of writing to it, so it needs a real view
        // code in place of the filler. The row with value 4 is accepted, which the ViewModeSet
        // check after the loop depends on.
        if (row.index == 0x6E69000D) {
            const std::int32_t compact = 2;
            std::memcpy(buffer, &compact, sizeof compact);
        }
        EXPECT_EQ(effect->Dispatch(Vst2::kOpVendorSpecific, row.index, row.value, row.pointer ? buffer : nullptr), row.answer);
        // Rows with an empty list check the answer alone; every row with a null pointer is of this
        // kind.
        for (std::size_t i = 0; i < row.written.size(); ++i)
            EXPECT_EQ(buffer[i], row.written[i]) << "byte " << i;
    }
    // The view message set the notifier's view mode.
    EXPECT_TRUE(Layer(*effect).Notifier().ViewModeSet());

    // What the two 'ni' messages print.
    const auto view = [&](std::int32_t code) {
        // The 4 is the size of the code in bytes; the table shows that 3 is refused. The address
        // is that of the lambda's own parameter, valid just for the duration of the call.
        return effect->Dispatch(Vst2::kOpVendorSpecific, 0x6E69000D, 4, &code);
    };
    std::uint64_t version = 1234567890123ull;
    ::testing::internal::CaptureStdout();
    // The order matches the expected text line by line. Code 7 stands for the unlisted codes and
    // must print the same line as 0.
    view(2);
    view(1);
    view(0);
    view(7);
    effect->Dispatch(Vst2::kOpVendorSpecific, 0x6E690020, 8, &version);
    // Ends the capture and compares the whole output, so an extra, missing or reordered line
    // fails.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "Set the plugin to compact view\nSet the plugin to big view\nSet the plugin to not embedded view\n"
              "Set the plugin to not embedded view\nCurrent host version is: 1234567890123\n");
}

TEST(ZephVst2Effect, CapabilityAnswersAndUnitLabels)
{
    auto effect = Make(VendorHost());
    ASSERT_NE(effect, nullptr);
    const struct
    {
        // The name must match exactly: a change of case or one trailing blank turns the answer
        // from 1 to 0.
        const char* text;
        std::intptr_t answer;
    } capabilities[] = {{"NKSCallbacks", 1}, {"nkscallbacks", 0}, {"NKSCALLBACKS", 0}, {"NksCallbacks", 0},
                        {"NKSCallbacks ", 0}, {"receiveVstMidiEvent", 1}, {"receiveVstEvents", 1}, {"somethingElse", 0}};
    for (const auto& row : capabilities)
        EXPECT_EQ(effect->CanDo(row.text), row.answer) << row.text;

    // The comparison host, made with default options, shows which labels depend on vendor
    // callbacks.
    auto plain = Make();
    ASSERT_NE(plain, nullptr);
    const struct
    {
        // Longer units are cut to eight characters, "milliseconds" to "millisec". The vendor host
        // differs for semitones alone, where both spellings become "semi".
        const char* units;
        const char* vendorHost;
        const char* otherHost;
    } labels[] = {{"semitones", "semi", "semitone"}, {"semitone", "semi", "semitone"}, {"Hz", "Hz", "Hz"},
                  {"milliseconds", "millisec", "millisec"}, {"", "", ""}};
    for (const auto& row : labels) {
        EXPECT_EQ(Layer(*effect).ParameterLabel(0, row.units), row.vendorHost) << row.units;
        EXPECT_EQ(Layer(*plain).ParameterLabel(0, row.units), row.otherHost) << row.units;
    }
}

TEST(ZephVst2Effect, AVendorHostGetsAnEditorOnlyWhenAViewCanBeMade)
{
    gFactory.viewless = true;
    auto vendorViewless = Make(VendorHost());
    auto otherViewless = Make();
    // Reset before the fatal checks, since a failed ASSERT leaves the test at once and would
    // otherwise pass viewless controllers on to later tests.
    gFactory.viewless = false;
    ASSERT_NE(vendorViewless, nullptr);
    ASSERT_NE(otherViewless, nullptr);
    EXPECT_EQ(vendorViewless->Record()->flags & Vst2::kFlagHasEditor, 0);
    // Without vendor callbacks the flag stays set even though this controller makes no view, so it
    // is no promise that an editor will open.
    EXPECT_NE(otherViewless->Record()->flags & Vst2::kFlagHasEditor, 0);
    EXPECT_EQ(vendorViewless->Record()->numPrograms, 128);
}

} // namespace
