/*
 * Checks a VST 3 effect that plays component and edit controller in one reference-counted object.
 * A small subclass adds a bus set and a one-byte state, and the tests drive it through the calls a
 * host would make. The bus tests depend on call order: buses exist between initialize and
 * terminate, so a test initializes before it asks about them. Each test creates its effect with
 * new and gives up that reference with release at the end.
 */
#include "wrapperlib/src/VST3/SingleComponentEffect.h"

#include <pluginterfaces/base/ustring.h>
#include <pluginterfaces/vst/ivstmidicontrollers.h>
#include <pluginterfaces/vst/ivstunits.h>
#include <public.sdk/source/common/memorystream.h>

#include <gtest/gtest.h>

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using Kestova::WrapperLib::SingleComponentEffect;

// The base with the bus set a synthesizer declares, and a state stream of one byte.
class Effect : public SingleComponentEffect
{
public:
    // The buses are added after the base has accepted the call. When the base refuses, as it does
    // for a second initialize without a terminate, its result is passed on and the bus lists stay
    // as they were; otherwise a repeated call would leave two stereo outputs.
    tresult PLUGIN_API initialize(FUnknown* context) override
    {
        const tresult result = SingleComponentEffect::initialize(context);
        if (result == kResultOk)
        {
            addAudioOutput(STR16("Stereo Out"), SpeakerArr::kStereo);
            addEventInput(STR16("Midi In"), 0);
        }
        return result;
    }
    // IComponent and IEditController both declare getState with this signature, so this single
    // override is reached through either interface.
    tresult PLUGIN_API getState(IBStream* stream) override
    {
        char byte = 42;
        // The null last argument means the count of written bytes is not wanted; the stream's own
        // result becomes the result of getState.
        return stream->write(&byte, 1, nullptr);
    }
};

// Asks the object for an interface and leaves its reference count as it was: a successful
// queryInterface adds a reference, and the release here gives it back. A result of kResultOk with
// a null pointer counts as not answered.
template <typename Interface>
bool Answers(FUnknown* object)
{
    void* result = nullptr;
    if (object->queryInterface(Interface::iid, &result) != kResultOk || result == nullptr)
        return false;
    static_cast<Interface*>(result)->release();
    return true;
}

TEST(SingleComponentEffect, AnswersTheInterfacesOfBothRoles)
{
    auto* effect = new Effect();
    // The object inherits FUnknown through several interfaces, so a direct conversion would be
    // ambiguous. Going through IEditController picks one path.
    FUnknown* unknown = static_cast<IEditController*>(effect);
    struct Case { const char* name; bool answered; bool expected; };
    // The queries run while this array is being filled, before the loop compares them.
    // IMidiMapping is the counterexample: without a row expecting false, an object that answered
    // yes to any id would pass.
    const Case cases[] = {
        {"IComponent", Answers<IComponent>(unknown), true},
        {"IAudioProcessor", Answers<IAudioProcessor>(unknown), true},
        {"IEditController", Answers<IEditController>(unknown), true},
        {"IEditController2", Answers<IEditController2>(unknown), true},
        {"IUnitInfo", Answers<IUnitInfo>(unknown), true},
        {"IConnectionPoint", Answers<IConnectionPoint>(unknown), true},
        {"IPluginBase", Answers<IPluginBase>(unknown), true},
        {"FUnknown", Answers<FUnknown>(unknown), true},
        {"IMidiMapping", Answers<IMidiMapping>(unknown), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.answered, c.expected) << c.name;
    // release returns the references that remain. Zero shows that the queries above gave back what
    // they took and that the creating reference was the last one.
    EXPECT_EQ(effect->release(), 0u);
}

TEST(SingleComponentEffect, ClassNameTestsAnswerItselfAndItsBases)
{
    auto* effect = new SingleComponentEffect();
    struct Case { const char* name; bool askBases; bool expected; };
    // With askBases false just the object's own class name matches, so "EditControllerEx1" fails
    // in one row and passes in the next. "Component" stays false even when bases are asked: the
    // component role does not come from a base class of that name.
    const Case cases[] = {
        {"SingleComponentEffect", false, true},
        {"EditControllerEx1", false, false},
        {"EditControllerEx1", true, true},
        {"EditController", true, true},
        {"ComponentBase", true, true},
        {"FObject", true, true},
        {"Component", true, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(effect->isTypeOf(c.name, c.askBases), c.expected) << c.name << " bases=" << c.askBases;
    effect->release();
}

TEST(SingleComponentEffect, OneStateCallServesBothRoles)
{
    auto* effect = new Effect();
    MemoryStream componentStream;
    MemoryStream controllerStream;
    // Each role writes to its own stream, so a size of 1 in both shows that either path reaches
    // the override exactly once.
    EXPECT_EQ(static_cast<IComponent*>(effect)->getState(&componentStream), kResultOk);
    EXPECT_EQ(static_cast<IEditController*>(effect)->getState(&controllerStream), kResultOk);
    EXPECT_EQ(componentStream.getSize(), 1);
    EXPECT_EQ(controllerStream.getSize(), 1);
    effect->release();
}

TEST(SingleComponentEffect, BusesComeWithInitializeAndGoWithTerminate)
{
    auto* effect = new Effect();
    // Constructing the effect declares no bus; the count changes from 0 to 1 with initialize.
    EXPECT_EQ(effect->getBusCount(kAudio, kOutput), 0);
    ASSERT_EQ(effect->initialize(nullptr), kResultOk);
    EXPECT_EQ(effect->getBusCount(kAudio, kOutput), 1);
    EXPECT_EQ(effect->getBusCount(kEvent, kInput), 1);
    EXPECT_EQ(effect->getBusCount(kAudio, kInput), 0);

    BusInfo info{};
    ASSERT_EQ(effect->getBusInfo(kAudio, kOutput, 0, info), kResultTrue);
    EXPECT_EQ(info.channelCount, 2);
    EXPECT_EQ(info.busType, kMain);
    EXPECT_EQ(info.flags, static_cast<uint32>(BusInfo::kDefaultActive));
    // The cast allows a comparison with a char16_t literal whatever 16-bit character type the SDK
    // uses for the name. The string is built up to the terminating zero, not over the full array.
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(info.name)), std::u16string(u"Stereo Out"));
    ASSERT_EQ(effect->getBusInfo(kEvent, kInput, 0, info), kResultTrue);
    // The same info struct is reused, so the 0 must have been written over the 2 from the audio
    // bus. It is the channel count the subclass passes to addEventInput.
    EXPECT_EQ(info.channelCount, 0);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(info.name)), std::u16string(u"Midi In"));

    struct Case { const char* name; MediaType type; BusDirection dir; int32 index; };
    // There is one audio output, so index 0 is its sole valid index and both -1 and 1 fall
    // outside. The audio input list is empty, which makes even index 0 invalid there, and 7 is
    // neither kAudio nor kEvent.
    const Case refused[] = {
        {"negative index", kAudio, kOutput, -1}, {"past the end", kAudio, kOutput, 1},
        {"no such list", kAudio, kInput, 0}, {"unknown media type", 7, kOutput, 0}};
    for (const auto& c : refused)
    {
        EXPECT_EQ(effect->getBusInfo(c.type, c.dir, c.index, info), kInvalidArgument) << c.name;
        EXPECT_EQ(effect->activateBus(c.type, c.dir, c.index, true), kInvalidArgument) << c.name;
    }

    // A second initialize is refused and declares nothing more.
    EXPECT_EQ(effect->initialize(nullptr), kResultFalse);
    EXPECT_EQ(effect->getBusCount(kAudio, kOutput), 1);
    ASSERT_EQ(effect->terminate(), kResultOk);
    // terminate empties the bus lists, which is why the second life cycle below ends with one
    // output and not two.
    EXPECT_EQ(effect->getBusCount(kAudio, kOutput), 0);
    EXPECT_EQ(effect->getBusCount(kEvent, kInput), 0);
    // And the life cycle runs again.
    ASSERT_EQ(effect->initialize(nullptr), kResultOk);
    EXPECT_EQ(effect->getBusCount(kAudio, kOutput), 1);
    effect->terminate();
    effect->release();
}

TEST(SingleComponentEffect, ArrangementsAndProcessSetup)
{
    auto* effect = new Effect();
    ASSERT_EQ(effect->initialize(nullptr), kResultOk);
    SpeakerArrangement mono = SpeakerArr::kMono;
    SpeakerArrangement arrangement = 0;
    // A null input array is accepted because its count is 0. The one output arrangement matches
    // the one output bus and replaces its stereo arrangement with mono.
    EXPECT_EQ(effect->setBusArrangements(nullptr, 0, &mono, 1), kResultTrue);
    ASSERT_EQ(effect->getBusArrangement(kOutput, 0, arrangement), kResultTrue);
    EXPECT_EQ(arrangement, SpeakerArr::kMono);
    SpeakerArrangement two[] = {SpeakerArr::kStereo, SpeakerArr::kStereo};
    // Two arrangements for a single output bus are a well-formed request that cannot be met, hence
    // kResultFalse. A negative count is a malformed one and gives kInvalidArgument.
    EXPECT_EQ(effect->setBusArrangements(nullptr, 0, two, 2), kResultFalse);
    EXPECT_EQ(effect->setBusArrangements(nullptr, -1, two, 1), kInvalidArgument);
    EXPECT_EQ(effect->getBusArrangement(kInput, 0, arrangement), kInvalidArgument);

    EXPECT_EQ(effect->canProcessSampleSize(kSample32), kResultTrue);
    EXPECT_EQ(effect->canProcessSampleSize(kSample64), kResultFalse);
    ProcessSetup setup{kRealtime, kSample64, 256, 96000.0};
    // A refused setup must leave the stored one alone, so the sample rate still reads 44100 and
    // not the 96000 offered together with the 64-bit sample size.
    EXPECT_EQ(effect->setupProcessing(setup), kResultFalse);
    EXPECT_EQ(effect->getProcessSetup().sampleRate, 44100.0);
    // Nothing but the sample size changes, so the success that follows shows it was the reason for
    // the refusal.
    setup.symbolicSampleSize = kSample32;
    EXPECT_EQ(effect->setupProcessing(setup), kResultOk);
    EXPECT_EQ(effect->getProcessSetup().sampleRate, 96000.0);
    EXPECT_EQ(effect->getProcessSetup().maxSamplesPerBlock, 256);

    TUID classId;
    RoutingInfo in{};
    RoutingInfo out{};
    // These optional calls answer kNotImplemented. There is no separate controller class to name,
    // since the object is its own controller.
    EXPECT_EQ(effect->getControllerClassId(classId), kNotImplemented);
    EXPECT_EQ(effect->getRoutingInfo(in, out), kNotImplemented);
    EXPECT_EQ(effect->setIoMode(kAdvanced), kNotImplemented);
    EXPECT_EQ(effect->getLatencySamples(), 0u);
    effect->terminate();
    effect->release();
}

} // namespace
