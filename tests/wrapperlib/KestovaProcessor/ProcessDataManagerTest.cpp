// The process-data manager: what the controller's pushes put in which queue or hand to the
// engine, the 20 ms pump's per-tick limits and its recovery from arena misuse, the value cache,
// the framework parameters' item indices, and the clearing of a slot's queues.
#include "wrapperlib/KestovaProcessor/ProcessDataSupport.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace ProcessDataTest {
namespace {

using Pdm = ProcessDataManager;

TEST_F(Fixture, ConstructionLeavesEveryQueueEmptyAndEveryRecordAtItsDefault)
{
    // The checks run before any SetUp call. They read the queues of all slots, which works on the
    // fixture's manager; a freshly built one has only slot 0's queues until PrepareSlotQueues is
    // called for the others.
    EXPECT_FALSE(pdm->IsSetUp());
    for (std::uint32_t slot = 0; slot < Pdm::kQueueSlots; ++slot) {
        SlotQueues& q = pdm->GetSlotQueues(slot);
        // 0xFFFFFFFF is the index of a packet that has not been written yet. The first and last
        // elements stand for the whole array, so a constructor that set only part of it would show
        // up at the back.
        EXPECT_EQ(q.mParamPackets.front().mIndex, 0xFFFFFFFFu);
        EXPECT_EQ(q.mParamPackets.back().mIndex, 0xFFFFFFFFu);
        EXPECT_EQ(q.mDataMessages.back().mData, nullptr);
        EXPECT_TRUE(q.mParamInputQueue.IsEmpty());
        EXPECT_TRUE(q.mMidiInputQueue.IsEmpty());
        EXPECT_TRUE(q.mFeedbackStreams.empty());
        EXPECT_FALSE(pdm->IsParamOutputBlocked(slot));
    }
    // -1 means "not looked up yet". The two indices become real parameter ids once InitParamCache
    // has run for slot 0.
    EXPECT_EQ(pdm->GetAllSoundsOffIndex(), -1);
    EXPECT_EQ(pdm->GetAllNotesOffIndex(), -1);
    // The timer already runs after construction, so a tick can come before SetUp. timerCallback
    // therefore has to cope with having no controller.
    EXPECT_TRUE(pdm->isTimerRunning());
    EXPECT_EQ(pdm->getTimerInterval(), 20);
}

TEST_F(Fixture, SecondSetUpIsLoggedAndReplacesTheController)
{
    // The first SetUp logs nothing. The second logs one complaint but still takes effect, so the
    // manager ends up holding the new pointer rather than keeping the old one.
    pdm->SetUp(&pdmController);
    EXPECT_TRUE(pdm->IsSetUp());
    EXPECT_EQ(log.Count("second call to this function processDataManager::SetUp should not happen"), 0u);
    PdmController other(controller);
    pdm->SetUp(&other);
    EXPECT_EQ(log.Count("second call to this function processDataManager::SetUp should not happen"), 1u);
    EXPECT_EQ(pdm->GetController(), &other);
}

// ---- keyboard notes ------------------------------------------------------------------------

TEST_F(Fixture, KeyboardNoteValuesBecomeNoteOnsAndNoteOffs)
{
    pdm->SetUp(&pdmController);
    struct Case
    {
        const char* name;
        int key; // KeyboardNote<key>
        float value;
        std::uint8_t status;
        std::uint8_t note;
        std::uint8_t velocity;
    };
    // The note is the key number less one, so KeyboardNote61 plays note 60. The velocity is value
    // times 127 with the fraction dropped: 0.5 gives 63.5 and so 63, while 0.9/127 gives 0.9 and
    // so 0. Velocity 0 is sent as a note-off (0x80), which is also where negative values and NaN
    // end; values above 1 stop at 127.
    const Case cases[] = {
        {"zero is a note-off", 61, 0.0f, 0x80, 60, 0},
        {"below 1/127 is a note-off", 61, 0.9f / 127.0f, 0x80, 60, 0},
        {"half", 1, 0.5f, 0x90, 0, 63},
        {"full", 128, 1.0f, 0x90, 127, 127},
        {"negative plays nothing", 2, -0.5f, 0x80, 1, 0},
        {"NaN plays nothing", 3, std::numeric_limits<float>::quiet_NaN(), 0x80, 2, 0},
        {"above 1 is full velocity", 4, 1.5f, 0x90, 3, 127},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(PushFloat(Id("KeyboardNote" + std::to_string(c.key)), c.value)) << c.name;
        // A key id of slot 0 reaches the MIDI ring of each slot, not just slot 0's. Draining the
        // rings for each case keeps them empty for the next one, so a size of exactly 1 also rules
        // out duplicates.
        for (std::uint32_t slot = 0; slot < Pdm::kQueueSlots; ++slot) {
            const auto packets = Drain<decltype(pdm->GetSlotQueues(0).mMidiInputQueue), KestovaMIDIPacket>(
                pdm->GetSlotQueues(slot).mMidiInputQueue);
            ASSERT_EQ(packets.size(), 1u) << c.name << ", slot " << slot;
            EXPECT_EQ(packets[0].mStatus, c.status) << c.name;
            EXPECT_EQ(packets[0].mData1, c.note) << c.name;
            EXPECT_EQ(packets[0].mData2, c.velocity) << c.name;
            EXPECT_EQ(packets[0].mSampleOffset, 0) << c.name;
            EXPECT_EQ(packets[0].mLength, 3u) << c.name;
        }
    }
    // Notes reach the engine through the rings alone; the push itself must not call the engine's
    // MIDI entry.
    EXPECT_EQ(Engine()->midiPushed, 0);
}

// A part slot's queues are made when the slot first gets an engine, not with the manager: until
// then the slot takes nothing and the timer skips it; the block made stays.
TEST_F(Fixture, PartSlotQueuesAreMadeOnlyWhenAsked)
{
    // A new manager replaces the fixture's because here the part slots must still be without
    // queues.
    pdm = std::make_unique<ProcessDataManager>();
    pdm->SetUp(&pdmController);
    EXPECT_TRUE(pdm->HasSlotQueues(0));
    for (std::uint32_t slot = 1; slot < Pdm::kQueueSlots; ++slot)
        EXPECT_FALSE(pdm->HasSlotQueues(slot)) << slot;
    // The push answers true although slot 0 alone has a ring to take the note. Slots without
    // queues are passed over and do not turn the answer into a failure.
    EXPECT_TRUE(PushFloat(Id("KeyboardNote10"), 1.0f));
    EXPECT_FALSE(pdm->AddParameterPacketOnOutputQueue(Kestova::Processor::ParameterPacket{}, 2));
    EXPECT_TRUE(pdm->GetFeedbackStreams(2).empty());
    // Neither clearing the slot nor running a tick may create its queues as a side effect;
    // HasSlotQueues(2) must still be false after both.
    pdm->ClearSlotQueues(2);
    pdm->timerCallback();
    EXPECT_FALSE(pdm->HasSlotQueues(2));

    ASSERT_TRUE(pdm->PrepareSlotQueues(2));
    // The address is kept to show that a second PrepareSlotQueues answers true and leaves the
    // block in place. If it built a new block, pointers already taken to the slot's queues would
    // dangle and queued packets would be lost.
    SlotQueues* const made = &pdm->GetSlotQueues(2);
    EXPECT_TRUE(made->mMidiInputQueue.IsEmpty()) << "the note sent before went nowhere";
    EXPECT_EQ(made->mParamPackets.back().mIndex, 0xFFFFFFFFu);
    EXPECT_TRUE(pdm->AddParameterPacketOnOutputQueue(Kestova::Processor::ParameterPacket{}, 2));
    EXPECT_TRUE(pdm->PrepareSlotQueues(2));
    EXPECT_EQ(&pdm->GetSlotQueues(2), made);
    EXPECT_FALSE(pdm->HasSlotQueues(1));
    // kQueueSlots is one past the last valid index, so the call is refused.
    EXPECT_FALSE(pdm->PrepareSlotQueues(Pdm::kQueueSlots));
}

TEST_F(Fixture, SlotOneKeyboardNoteGoesToSlotOneOnly)
{
    pdm->SetUp(&pdmController);
    // An id that carries slot 1 addresses that slot alone, in contrast to a slot 0 id, whose note
    // goes to all slots.
    EXPECT_TRUE(PushFloat(Id("KeyboardNote10", 1), 1.0f));
    for (std::uint32_t slot = 0; slot < Pdm::kQueueSlots; ++slot)
        EXPECT_EQ(pdm->GetSlotQueues(slot).mMidiInputQueue.Size(), slot == 1 ? 1u : 0u) << "slot " << slot;
}

// A product with one engine slot gets queues for slot 0 alone: the keyboard's notes reach that
// slot, and whatever names another slot is refused or finds nothing, as for a slot without an
// engine, without touching memory it does not have.
TEST_F(Fixture, AOneSlotManagerServesSlotZeroAndRefusesTheOthers)
{
    pdm = std::make_unique<ProcessDataManager>(1);
    pdm->SetUp(&pdmController);
    EXPECT_EQ(pdm->GetQueueSlotCount(), 1u);
    // The requested count is brought into range rather than rejected: 0 becomes 1 and 9 becomes
    // kQueueSlots.
    EXPECT_EQ(ProcessDataManager(0).GetQueueSlotCount(), 1u) << "at least one slot";
    EXPECT_EQ(ProcessDataManager(9).GetQueueSlotCount(), static_cast<std::uint32_t>(Pdm::kQueueSlots));
    EXPECT_TRUE(PushFloat(Id("KeyboardNote10"), 1.0f));
    EXPECT_EQ(pdm->GetSlotQueues(0).mMidiInputQueue.Size(), 1u);
    // Notes and values answer differently for an absent slot. The note counts as taken and slot
    // 0's ring stays at one packet, while the Cutoff value below is refused because there is no
    // engine to build its packet for.
    EXPECT_TRUE(PushFloat(Id("KeyboardNote10", 1), 1.0f)) << "taken, with nowhere to go";
    EXPECT_EQ(pdm->GetSlotQueues(0).mMidiInputQueue.Size(), 1u);
    EXPECT_FALSE(PushFloat(Id("Cutoff", 1), 0.5f));
    EXPECT_FALSE(pdm->AddParameterPacketOnOutputQueue(Kestova::Processor::ParameterPacket{}, 1));
    // Asking for three streams in a slot the manager does not have creates none, and the getter
    // still returns an empty list that callers can iterate over.
    pdm->SetUpFeedbackStreams(2, 3, 48000.0f);
    EXPECT_TRUE(pdm->GetFeedbackStreams(2).empty());
    pdm->ClearSlotQueues(3);
    pdm->timerCallback();
}

TEST_F(Fixture, FullMidiRingSkipsTheNoteSilently)
{
    pdm->SetUp(&pdmController);
    // A slot 1 key is used so that one ring fills while the others stay empty.
    const std::uint32_t key = Id("KeyboardNote5", 1);
    // The ring takes exactly kMidiPacketCount packets, with no place lost to telling full from
    // empty.
    for (std::size_t i = 0; i < SlotQueues::kMidiPacketCount; ++i)
        ASSERT_TRUE(PushFloat(key, 1.0f));
    log.Clear();
    // With the ring full the packet is dropped, yet the push still answers true and logs nothing.
    // The caller cannot tell from the result that this note-off did not get through.
    EXPECT_TRUE(PushFloat(key, 0.0f));
    EXPECT_EQ(pdm->GetSlotQueues(1).mMidiInputQueue.Size(), SlotQueues::kMidiPacketCount);
    EXPECT_TRUE(log.Messages("message", "error").empty()) << log.All();
}

TEST_F(Fixture, UntransmittedParameterThatIsNoKeyIsOnlyLogged)
{
    pdm->SetUp(&pdmController);
    // Hidden is not transmitted to the engine and is not a keyboard key, so there is nowhere to
    // send it. It is logged at info level and answered with true, because this is not a delivery
    // failure.
    EXPECT_TRUE(PushFloat(Id("Hidden"), 0.5f));
    EXPECT_EQ(log.Count("this message is not handled yet for param Hidden"), 1u);
    EXPECT_EQ(log.LevelOf("this message is not handled yet"), "info");
    for (std::uint32_t slot = 0; slot < Pdm::kQueueSlots; ++slot) {
        EXPECT_TRUE(pdm->GetSlotQueues(slot).mMidiInputQueue.IsEmpty());
        EXPECT_TRUE(pdm->GetSlotQueues(slot).mParamInputQueue.IsEmpty());
    }
}

// ---- values and data towards the engine ----------------------------------------------------

TEST_F(Fixture, ImmediateDeliverySetsTheEngineAtOnce)
{
    pdm->SetUp(&pdmController);
    pdmController.deferred = false;
    // The engine is addressed by the descriptor's mEngineBinding, not by the parameter id.
    // Checking that Cutoff is bound to 2 first makes a changed parameter table fail here and not
    // in the value checks, and the later tests use the literal 2.
    const std::uint32_t engineIndex = static_cast<std::uint32_t>(Desc("Cutoff").mEngineBinding);
    ASSERT_EQ(engineIndex, 2u);
    EXPECT_TRUE(PushFloat(Id("Cutoff"), 0.75f));
    EXPECT_FLOAT_EQ(Engine()->values[engineIndex], 0.75f);
    EXPECT_TRUE(pdm->GetSlotQueues(0).mParamInputQueue.IsEmpty());
    EXPECT_EQ(log.Count("Controller::pushToProcessQueue (Cutoff) 0.75"), 1u) << log.All();
}

TEST_F(Fixture, DeferredDeliveryQueuesThePacketForTheNextBlock)
{
    pdm->SetUp(&pdmController);
    // The controller's deferred flag picks the route. When false, the value is set in the engine
    // during the push; when true, it becomes a packet in slot 0's mParamInputQueue and the engine
    // keeps its old value until that packet is consumed.
    pdmController.deferred = true;
    const float before = Engine()->values[2];
    EXPECT_TRUE(PushFloat(Id("Cutoff"), 0.75f));
    EXPECT_EQ(Engine()->values[2], before);
    const auto packets = Drain<decltype(pdm->GetSlotQueues(0).mParamInputQueue), ParameterPacket>(
        pdm->GetSlotQueues(0).mParamInputQueue);
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(packets[0].mIndex, 2u);
    EXPECT_EQ(packets[0].mSampleOffset, 0);
    EXPECT_FLOAT_EQ(packets[0].mValue, 0.75f);
    EXPECT_EQ(log.Count(" Push on param queue Cutoff = 0.75"), 1u) << log.All();
}

TEST_F(Fixture, FullParamInputQueueRefusesWithItsMessage)
{
    pdm->SetUp(&pdmController);
    pdmController.deferred = true;
    for (std::size_t i = 0; i < SlotQueues::kParamPacketCount; ++i)
        ASSERT_TRUE(PushFloat(Id("Cutoff"), 0.5f));
    // Unlike a full MIDI ring, a full parameter ring makes the push answer false and logs an error
    // naming the parameter.
    EXPECT_FALSE(PushFloat(Id("Cutoff"), 0.5f));
    EXPECT_EQ(log.Count("Kestova::WrapperLib::ProcessDataManager::PushParamDataFromProcessorNotify Push failed in "
                        "mParamInputQueue for param Cutoff"),
              1u);
}

TEST_F(Fixture, DataBlocksGoToTheEngineOrIntoTheMessageQueueAsCopies)
{
    pdm->SetUp(&pdmController);
    const std::uint32_t blob = Id("Blob");
    ASSERT_EQ(Desc("Blob").mEngineBinding, 3);
    const std::vector<std::uint8_t> bytes{7, 1, 2, 3, 4, 5, 6, 8};

    pdmController.deferred = false;
    // The engine may already have received data before this point, so the checks below compare
    // against this count instead of assuming it starts at zero.
    const int callsAtBinding = Engine()->dataCalls;
    EXPECT_TRUE(PushData(blob, bytes));
    EXPECT_EQ(Engine()->dataCalls, callsAtBinding + 1);
    EXPECT_EQ(Engine()->lastDataIndex, 3u);
    EXPECT_EQ(Engine()->lastDataSize, 8u);
    EXPECT_EQ(Engine()->lastDataFirstByte, 7);

    pdmController.deferred = true;
    EXPECT_TRUE(PushData(blob, bytes));
    EXPECT_EQ(Engine()->dataCalls, callsAtBinding + 1);
    DataMessage message;
    // Popping hands the copied block over with the message. It has to go into
    // mConsumedMessageQueue afterwards, since no other queue refers to it any more.
    ASSERT_TRUE(pdm->GetSlotQueues(0).mMessageInputQueue.Pop(message));
    EXPECT_EQ(message.mIndex, 3u);
    EXPECT_EQ(message.mSize, 8u);
    ASSERT_NE(message.mData, nullptr);
    // The queued pointer must differ from the caller's. The message is read later, when the
    // caller's buffer may be gone or overwritten, so sharing the pointer would hand the engine
    // stale memory.
    EXPECT_NE(message.mData, static_cast<const void*>(bytes.data()));
    EXPECT_EQ(std::memcmp(message.mData, bytes.data(), 8), 0);
    // The audio thread hands the consumed copy back; the next tick frees it (the sanitizer
    // build sees a leak otherwise).
    ASSERT_TRUE(pdm->GetSlotQueues(0).mConsumedMessageQueue.Push(message));
    pdm->timerCallback();
    EXPECT_TRUE(pdm->GetSlotQueues(0).mConsumedMessageQueue.IsEmpty());
}

TEST_F(Fixture, DataLargerThanItsDescriptorIsRefused)
{
    pdm->SetUp(&pdmController);
    pdmController.deferred = true;
    struct Case
    {
        std::size_t size;
        bool accepted;
    };
    // Blob's descriptor allows 8 bytes. The size is an upper limit and not an exact match, so 4
    // and 8 are accepted while 9 and 4096 are refused. That gives two log lines and two queued
    // copies.
    for (const Case c : {Case{4, true}, Case{8, true}, Case{9, false}, Case{4096, false}}) {
        EXPECT_EQ(PushData(Id("Blob"), std::vector<std::uint8_t>(c.size, 1)), c.accepted) << c.size;
    }
    EXPECT_EQ(log.Count("message and data size are not coherent for param Blob"), 2u);
    EXPECT_EQ(pdm->GetSlotQueues(0).mMessageInputQueue.Size(), 2u);
    pdm->ClearSlotQueues(0); // frees the two copies
}

TEST_F(Fixture, FullMessageQueueRefusesAndFreesTheCopy)
{
    pdm->SetUp(&pdmController);
    pdmController.deferred = true;
    const std::vector<std::uint8_t> bytes(8, 3);
    for (std::size_t i = 0; i < SlotQueues::kDataMessageCount; ++i)
        ASSERT_TRUE(PushData(Id("Blob"), bytes));
    // The copy is made for a message the ring then refuses, so no queue owns it and this push has
    // to free it itself before answering false.
    EXPECT_FALSE(PushData(Id("Blob"), bytes));
    EXPECT_EQ(log.Count("Kestova::WrapperLib::ProcessDataManager::PushParamDataFromProcessorNotify Push failed in "
                        "mMessageInputQueue for param Blob"),
              1u);
    // The destructor frees the queued copies.
}

TEST_F(Fixture, PushesThatCannotBeDeliveredAnswerFalse)
{
    struct Case
    {
        const char* name;
        std::uint32_t id;
        const char* log;
    };
    pdm->SetUp(&pdmController);
    // Each row fails at a later stage. With 60000 ids per slot, 180001 belongs to slot 3, which
    // the registry does not have. Id 59999 of slot 0 is in range but has no descriptor. Cutoff of
    // slot 1 has a descriptor but no engine to build a packet for.
    const Case cases[] = {
        {"slot beyond the registry", 3 * kParamIdsPerSlot + 1, "out of range param id 180001\n[LOG] ## slot_id = 3"},
        {"no such descriptor", MakeParamId(0, 59999), "message could not be delivered because descriptor does not exist"},
        {"slot without engine", Id("Cutoff", 1), " CreateParamPacket failed for param Cutoff"},
    };
    for (const Case& c : cases) {
        log.Clear();
        EXPECT_FALSE(PushFloat(c.id, 0.5f)) << c.name;
        EXPECT_EQ(log.Count(c.log), 1u) << c.name << "\n" << log.All();
    }
    // A float parameter given fewer than four bytes.
    const std::uint8_t oneByte = 1;
    // This call goes to the manager directly so that it can state a size of 1. A float needs four
    // bytes, and reading them from this one-byte buffer would run past its end.
    EXPECT_FALSE(pdm->PushParamDataFromProcessorNotify(static_cast<std::int32_t>(Id("Cutoff")), &oneByte, 1, *manager));
}

TEST_F(Fixture, PushBeforeSetUpIsLogged)
{
    // SetUp has not been called, so the push fails with a log line and does not reach for a
    // controller.
    EXPECT_FALSE(PushFloat(Id("Cutoff"), 0.5f));
    EXPECT_EQ(log.Count("you need to call setup first to use the base processor ptr"), 1u);
}

// ---- the pump --------------------------------------------------------------------------------

TEST_F(Fixture, TickWithoutControllerOnlyLogs)
{
    // The message is queued before the tick to show that a tick without a controller consumes
    // nothing: it must still be there to pop afterwards.
    ASSERT_TRUE(PushOutputMessage(0, Id("Blob"), 8, 1));
    pdm->timerCallback();
    EXPECT_EQ(log.Count("you need to call setup first"), 1u);
    EXPECT_EQ(log.Count("run ProcessDataManager::timerCallback"), 1u);
    OutputMessage stillQueued;
    EXPECT_EQ(pdm->GetSlotQueues(0).mMessageOutputQueue.Pop(stillQueued), ArenaResult::Ok);
    // A popped message has to be released. Otherwise the arena would report a forgotten message
    // when the fixture's manager is destroyed.
    pdm->GetSlotQueues(0).mMessageOutputQueue.Release(stillQueued);
}

// The rings hold 512; the per-tick caps show when the audio thread keeps pushing while the
// timer drains. Here each delivery pushes the next one until `total` were pushed.
class PumpFixture : public Fixture
{
protected:
    // Fills the slot's ring until it refuses a push or the total is reached, then installs a hook
    // that pushes one more after each delivery. With a total of 600, 512 go in at once and the
    // other 88 follow one by one during the next tick. The flag chooses output messages or
    // parameter packets.
    void Feed(std::uint32_t slot, int total, bool messages)
    {
        mPushed = 0;
        mTotal = total;
        const auto pushOne = [this, slot, messages] {
            if (mPushed >= mTotal)
                return false;
            // Each item carries its own sequence number so that the order can be checked later:
            // messages as a byte, which wraps at 256, and parameters as number/1000. A refused
            // push does not advance mPushed, so the same number is tried again next time.
            const bool pushed = messages ? PushOutputMessage(slot, Id("Blob"), 8, static_cast<std::uint8_t>(mPushed))
                                         : pdm->AddParameterPacketOnOutputQueue(
                                               {Id("Cutoff"), 17, static_cast<float>(mPushed) / 1000.0f}, slot);
            mPushed += pushed ? 1 : 0;
            return pushed;
        };
        while (pushOne()) {
        }
        // The hook outlives this call, which is why the counters are members and not locals. The
        // next Feed restarts them and replaces the hook.
        pdmController.onSet = [pushOne] { pushOne(); };
    }
    int mPushed = 0;
    int mTotal = 0;
};

TEST_F(PumpFixture, OutputMessagesAreDeliveredWithOriginThreeAtMost514PerTick)
{
    pdm->SetUp(&pdmController);
    struct Case
    {
        int queued;
        std::size_t firstTick;
        bool asserted;
    };
    // With 600, the first tick delivers 514 and leaves 86 for the second. The log line appears
    // from the 513th message on, which is earlier than the point where delivery stops: 513 and 514
    // are logged and still delivered in full within one tick.
    const Case cases[] = {{1, 1, false}, {512, 512, false}, {513, 513, true}, {514, 514, true}, {600, 514, true}};
    const std::uint32_t blob = Id("Blob");
    for (const Case& c : cases) {
        log.Clear();
        Feed(0, c.queued, true);
        pdm->timerCallback();
        const auto first = pdmController.Taken();
        ASSERT_EQ(first.size(), c.firstTick) << c.queued;
        for (std::size_t i = 0; i < first.size(); ++i) {
            EXPECT_EQ(first[i].origin, 3);
            EXPECT_EQ(first[i].id, blob);
            ASSERT_EQ(first[i].value.GetByteCount(), 8u);
            EXPECT_EQ(first[i].value.GetDataBytes()[7], static_cast<std::uint8_t>(i)) << "in order";
        }
        EXPECT_EQ(log.Count("too many messages pushed on mMessageOutputQueue by audioengine"), c.asserted ? 1u : 0u)
            << c.queued;
        // The second tick takes whatever the cap left behind, so the next case starts with an
        // empty ring.
        pdm->timerCallback();
        EXPECT_EQ(pdmController.Taken().size(), static_cast<std::size_t>(c.queued) - c.firstTick) << c.queued;
    }
    log.Clear();
    Feed(0, 513, true);
    pdm->timerCallback();
    const auto asserted = log.Messages("message", "error");
    // The failed check is reported once for the tick. The searches that compare rfind(..., 0) with
    // 0 test for a prefix; the source line number after the plus sign is left out of the
    // comparison.
    ASSERT_EQ(asserted.size(), 1u);
    EXPECT_EQ(asserted[0].rfind("assert fail  => nb_messages_max >= 0\nat file : ProcessDataManager.cpp +", 0), 0u)
        << asserted[0];
    EXPECT_NE(asserted[0].find("\nProcessDataManager.cpp:"), std::string::npos) << asserted[0];
    EXPECT_NE(asserted[0].find("[ Kestova::WrapperLib::ProcessDataManager::"), std::string::npos) << asserted[0];
}

TEST_F(PumpFixture, OutputParametersAreDeliveredAtMost513PerTickAndClearTheBlockedFlag)
{
    pdm->SetUp(&pdmController);
    const std::uint32_t cutoff = Id("Cutoff");
    Feed(2, 512, false);
    log.Clear();
    // The ring already holds 512 packets, so this one is refused and logged. It must not overwrite
    // a queued packet, or the order checked below would break.
    EXPECT_FALSE(pdm->AddParameterPacketOnOutputQueue({cutoff, 0, 1.0f}, 2));
    EXPECT_EQ(log.Count("No more space available in the parameter output queue"), 1u);
    pdm->SetParamOutputBlocked(2, true);

    // 512 queued; each delivery now pushes one more, 88 in all.
    mPushed = 512;
    // Feed's hook reads both counters at each delivery, so raising the total sets it going again
    // without another Feed. The 600 packets then split into 513 in the first tick and 87 in the
    // second.
    mTotal = 600;
    pdm->timerCallback();
    auto taken = pdmController.Taken();
    ASSERT_EQ(taken.size(), 513u);
    EXPECT_EQ(taken[5].origin, 3);
    EXPECT_EQ(taken[5].id, cutoff);
    EXPECT_FALSE(taken[5].value.HoldsData());
    // The sixth packet was pushed with number 5, so its value is 5/1000 = 0.005.
    EXPECT_FLOAT_EQ(taken[5].value.GetFloat(), 0.005f);
    // The flag is cleared although the cap left 87 packets waiting. It takes a drain that ended
    // normally, not an empty ring, to let output start again.
    EXPECT_FALSE(pdm->IsParamOutputBlocked(2));
    pdm->timerCallback();
    EXPECT_EQ(pdmController.Taken().size(), 600u - 513u);
    EXPECT_EQ(pdmController.receivedAtTickEnd.size(), 2u) << "one engine-listener delivery per tick";
}

TEST_F(Fixture, ArenaMisuseEndsOnlyThatSlotsWorkAndDiscardsItsMessages)
{
    pdm->SetUp(&pdmController);
    const std::uint32_t blob = Id("Blob");
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(PushOutputMessage(0, blob, 64, 1));
    ASSERT_TRUE(PushOutputMessage(1, blob, 64, 2));
    ASSERT_TRUE(pdm->AddParameterPacketOnOutputQueue({Id("Cutoff"), 0, 0.5f}, 0));
    // The flag serves as a witness. A slot whose work runs to its end clears it, so finding it
    // still set after the tick shows that the slot was abandoned part way.
    pdm->SetParamOutputBlocked(0, true);
    // Somebody popped slot 0's first message and never released it.
    OutputMessage forgotten;
    ASSERT_EQ(pdm->GetSlotQueues(0).mMessageOutputQueue.Pop(forgotten), ArenaResult::Ok);

    // Slot 0's drain meets the message that was popped and not released, logs it and stops. Its
    // four remaining messages are thrown away and its parameter packet is not reached, while slot
    // 1 is still served.
    pdm->timerCallback();
    const auto taken = pdmController.Taken();
    ASSERT_EQ(taken.size(), 1u) << "slot 1's message only";
    EXPECT_EQ(taken[0].value.GetDataBytes()[0], 2);
    EXPECT_EQ(log.Count("ProcessDataManager::timerCallback working quit unexpectedly: forgot to free"), 1u)
        << log.All();
    EXPECT_TRUE(pdm->IsParamOutputBlocked(0)) << "the slot's work ended early";
    EXPECT_EQ(pdmController.receivedAtTickEnd.size(), 1u);

    // The slot's parameters wait for the next tick; its arena works again.
    ASSERT_TRUE(PushOutputMessage(0, blob, 3000, 9));
    pdm->timerCallback();
    const auto after = pdmController.Taken();
    // The two deliveries are the new 3000-byte message and the parameter left over from the tick
    // before. The four old messages do not come back, and messages are delivered ahead of
    // parameters.
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[0].value.GetByteCount(), 3000u);
    EXPECT_FALSE(after[1].value.HoldsData());
    EXPECT_FALSE(pdm->IsParamOutputBlocked(0));
}

TEST_F(Fixture, ControllerExceptionEndsTheSlotsWorkAndTheTickGoesOn)
{
    pdm->SetUp(&pdmController);
    // The controller throws when it is handed Plain, which is first in slot 0's ring. Blob behind
    // it must wait, while slot 2's message still goes out in the same tick.
    pdmController.throwFor = Id("Plain");
    ASSERT_TRUE(PushOutputMessage(0, Id("Plain"), 4, 1));
    ASSERT_TRUE(PushOutputMessage(0, Id("Blob"), 4, 1));
    ASSERT_TRUE(PushOutputMessage(2, Id("Blob"), 4, 3));
    pdm->SetParamOutputBlocked(0, true);
    EXPECT_NO_THROW(pdm->timerCallback());
    EXPECT_EQ(log.Count("ProcessDataManager::timerCallback working quit unexpectedly"), 1u);
    EXPECT_TRUE(pdm->IsParamOutputBlocked(0));
    const auto taken = pdmController.Taken();
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].value.GetDataBytes()[0], 3);
    // The message whose delivery threw went back to the arena: the next tick goes on with the
    // slot's next message.
    pdmController.throwFor = kNoParamId;
    ASSERT_TRUE(PushOutputMessage(0, Id("Blob"), 4, 5));
    pdm->timerCallback();
    const auto later = pdmController.Taken();
    // Unlike arena misuse, an exception costs only the message being delivered. The Blob queued
    // behind it (1) arrives now, followed by the new one (5).
    ASSERT_EQ(later.size(), 2u);
    EXPECT_EQ(later[0].value.GetDataBytes()[0], 1);
    EXPECT_EQ(later[1].value.GetDataBytes()[0], 5);
    EXPECT_FALSE(pdm->IsParamOutputBlocked(0));
}

TEST_F(Fixture, ClearingAndDestroyingWithAForgottenMessageThrowNothing)
{
    pdm->SetUp(&pdmController);
    // Slot 0 is emptied through ClearSlotQueues and slot 3 through the destructor, so both ways
    // out meet one message popped without release and one still queued.
    for (std::uint32_t slot : {0u, 3u}) {
        ASSERT_TRUE(PushOutputMessage(slot, Id("Blob"), 16, 1));
        ASSERT_TRUE(PushOutputMessage(slot, Id("Blob"), 16, 1));
        OutputMessage forgotten;
        ASSERT_EQ(pdm->GetSlotQueues(slot).mMessageOutputQueue.Pop(forgotten), ArenaResult::Ok);
    }
    EXPECT_NO_THROW(pdm->ClearSlotQueues(0));
    EXPECT_EQ(log.Count("output message arena: forgot to free"), 1u) << log.All();
    EXPECT_NO_THROW(pdm.reset());
    // The count rises by one and not by two: the clear had already reset slot 0's arena, so the
    // destructor finds only slot 3's forgotten message. An exception leaving the destructor would
    // end the program.
    EXPECT_EQ(log.Count("output message arena: forgot to free"), 2u);
}

TEST_F(Fixture, DestructorTracesAndFreesEveryQueuedCopy)
{
    pdm->SetUp(&pdmController);
    pdmController.deferred = true;
    ASSERT_TRUE(PushData(Id("Blob"), std::vector<std::uint8_t>(8, 1)));
    // A copy handed back as consumed is owned by its queue until a tick frees it. No tick runs
    // here, so the destructor has to do it.
    DataMessage consumed{3, {}, 4, ProcessDataManager::MakeMessageData("abcd", 4)};
    ASSERT_TRUE(pdm->GetSlotQueues(2).mConsumedMessageQueue.Push(consumed));
    std::uint8_t* heap = MessageOutputQueue::AllocateHeapPayload(5000);
    // The false flag goes with a payload from AllocateHeapPayload; blocks taken from the queue's
    // own Allocate are pushed with true. The flag decides how the payload is released, so it must
    // match where the block came from.
    ASSERT_TRUE(pdm->GetSlotQueues(1).mMessageOutputQueue.Push({1, false, 5000, heap}));
    pdm.reset();
    const auto lines = log.Messages("exit", "debug");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind("In : ProcessDataManager.cpp:", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("[ Kestova::WrapperLib::ProcessDataManager::~ProcessDataManager ]"), std::string::npos)
        << lines[0];
    EXPECT_EQ(lines[1].rfind("Out : ProcessDataManager.cpp:", 0), 0u) << lines[1];
}

TEST_F(Fixture, ClearSlotQueuesEmptiesEveryRingOfThatSlotOnly)
{
    pdm->SetUp(&pdmController);
    pdmController.deferred = true;
    // Slots 0 and 1 are filled alike, so that clearing slot 0 can be told apart from a clear that
    // spills over into its neighbour.
    for (std::uint32_t slot : {0u, 1u}) {
        SlotQueues& q = pdm->GetSlotQueues(slot);
        ASSERT_TRUE(q.mParamInputQueue.Push({}));
        ASSERT_TRUE(q.mMappedParamQueue.Push({}));
        ASSERT_TRUE(q.mMidiInputQueue.Push({}));
        ASSERT_TRUE(q.mParamOutputQueue.Push({}));
        // The message queues hold pointers to separately made copies. Clearing must free each copy
        // as well as reset the ring, or the blocks would leak.
        ASSERT_TRUE(q.mMessageInputQueue.Push({0, {}, 2, ProcessDataManager::MakeMessageData("ab", 2)}));
        ASSERT_TRUE(q.mConsumedMessageQueue.Push({0, {}, 2, ProcessDataManager::MakeMessageData("cd", 2)}));
        ASSERT_TRUE(PushOutputMessage(slot, Id("Blob"), 8, 0));
    }
    pdm->ClearSlotQueues(0);
    SlotQueues& cleared = pdm->GetSlotQueues(0);
    EXPECT_TRUE(cleared.mParamInputQueue.IsEmpty());
    EXPECT_TRUE(cleared.mMappedParamQueue.IsEmpty());
    EXPECT_TRUE(cleared.mMidiInputQueue.IsEmpty());
    EXPECT_TRUE(cleared.mParamOutputQueue.IsEmpty());
    EXPECT_TRUE(cleared.mMessageInputQueue.IsEmpty());
    EXPECT_TRUE(cleared.mConsumedMessageQueue.IsEmpty());
    OutputMessage none;
    EXPECT_EQ(cleared.mMessageOutputQueue.Pop(none), ArenaResult::Empty);
    EXPECT_EQ(pdm->GetSlotQueues(1).mParamInputQueue.Size(), 1u);
    EXPECT_EQ(pdm->GetSlotQueues(1).mMessageInputQueue.Size(), 1u);
    // The arena takes a full lap after the clear.
    for (int i = 0; i < 40; ++i) {
        // 40 messages of 1024 bytes send 40,960 bytes through the arena. The tick after each push
        // releases the block, so an allocation that fails here points to space still held from
        // before the clear.
        ASSERT_TRUE(PushOutputMessage(0, Id("Blob"), 1024, 0)) << i;
        pdm->timerCallback();
    }
}

// ---- value cache and the audio thread's packets ---------------------------------------------

TEST_F(Fixture, InitParamCacheCopiesTheControllersValuesAndFindsTheNoteOffParameters)
{
    pdm->SetUp(&pdmController);
    controller.values[Id("Cutoff")] = ParamValue(0.625f);
    controller.values[Id("Hidden")] = ParamValue(0.375f);
    pdm->InitParamCache(0);
    const SlotValueCache& cache = pdm->GetValueCache(0);
    EXPECT_EQ(cache.mVst.size(), controller.proxy.GetVstParamCount(0));
    EXPECT_EQ(cache.mInternal.size(), controller.proxy.GetInternalParamCount(0));
    // The cache arrays are indexed by the id within its slot, hence the modulo. Ids of internal
    // parameters also carry kInternalParamBit, which must be masked off first or the index would
    // be wrong.
    EXPECT_FLOAT_EQ(cache.mVst[Id("Cutoff") % kParamIdsPerSlot], 0.625f);
    EXPECT_FLOAT_EQ(cache.mVst[Id("Plain") % kParamIdsPerSlot], 0.5f);
    EXPECT_FLOAT_EQ(cache.mInternal[(Id("Hidden") & ~kInternalParamBit) % kParamIdsPerSlot], 0.375f);
    // The cache holds floats only, so a parameter whose value is a data block is entered as 0.
    EXPECT_FLOAT_EQ(cache.mInternal[(Id("Blob") & ~kInternalParamBit) % kParamIdsPerSlot], 0.0f) << "data value";
    EXPECT_EQ(static_cast<std::uint32_t>(pdm->GetAllSoundsOffIndex()), Id("VST3_CtrlAllSoundsOff"));
    EXPECT_EQ(static_cast<std::uint32_t>(pdm->GetAllNotesOffIndex()), Id("VST3_CtrlAllNotesOff"));
    // A slot without an instrument is left alone.
    pdm->InitParamCache(2);
    EXPECT_TRUE(pdm->GetValueCache(2).mVst.empty());
}

TEST_F(Fixture, AudioThreadPacketsFillTheRecordAndTheValueCache)
{
    pdm->SetUp(&pdmController);
    pdm->InitParamCache(0);
    SlotQueues& q = pdm->GetSlotQueues(0);
    KestovaProcessData record;
    record.mParameterChanges = q.mParamPackets.data();
    const auto cutoff = static_cast<std::int32_t>(Id("Cutoff"));
    // The last argument picks the destination: false appends to the block's packet list and raises
    // mParameterChangesNb, true pushes to mMappedParamQueue. The two calls therefore leave a count
    // of 1, and the value cache holds the later value, 0.5.
    EXPECT_TRUE(pdm->AddParameterPacketOnAudioEngineQueue(record, *manager, cutoff, 0.25f, 7, false));
    EXPECT_TRUE(pdm->AddParameterPacketOnAudioEngineQueue(record, *manager, cutoff, 0.5f, 9, true));
    ASSERT_EQ(record.mParameterChangesNb, 1u);
    EXPECT_EQ(q.mParamPackets[0].mIndex, 2u);
    EXPECT_EQ(q.mParamPackets[0].mSampleOffset, 7);
    EXPECT_FLOAT_EQ(q.mParamPackets[0].mValue, 0.25f);
    ParameterPacket mapped;
    ASSERT_TRUE(q.mMappedParamQueue.Pop(mapped));
    EXPECT_EQ(mapped.mIndex, 2u);
    EXPECT_EQ(mapped.mSampleOffset, 9);
    EXPECT_FLOAT_EQ(pdm->GetValueCache(0).mVst[static_cast<std::uint32_t>(cutoff)], 0.5f);

    // A full list refuses the point; the cache still takes it.
    record.mParameterChangesNb = SlotQueues::kParamPacketCount;
    EXPECT_FALSE(pdm->AddParameterPacketOnAudioEngineQueue(record, *manager, cutoff, 0.75f, 0, false));
    EXPECT_EQ(log.Count("too many param messages in input, overflow, param Cutoff ignored"), 1u);
    EXPECT_FLOAT_EQ(pdm->GetValueCache(0).mVst[static_cast<std::uint32_t>(cutoff)], 0.75f);

    // No engine in slot 1.
    record.mParameterChangesNb = 0;
    EXPECT_FALSE(pdm->AddParameterPacketOnAudioEngineQueue(record, *manager, static_cast<std::int32_t>(Id("Cutoff", 1)),
                                                           0.5f, 0, false));
    EXPECT_EQ(log.Count("Failed to CreateParameterPacket for param : Cutoff"), 1u);
}

TEST_F(Fixture, InvertedLinkSendsTheMirrorToItsMasterAndNoLinkSendsNothing)
{
    pdm->SetUp(&pdmController);
    pdm->InitParamCache(0);
    KestovaProcessData record;
    const auto mirror = static_cast<std::int32_t>(Id("Mirror"));
    // Mirror is not sent to the engine itself and has no master yet, so the call answers false and
    // leaves the list empty.
    EXPECT_FALSE(pdm->AddParameterPacketOnAudioEngineQueue(record, *manager, mirror, 0.25f, 0, false));
    EXPECT_EQ(record.mParameterChangesNb, 0u);

    // The descriptor is changed in place to create the link. Mirror's link is inverted, so 0.25
    // reaches Cutoff as 1 - 0.25 = 0.75, under Cutoff's engine index 2 and with the sample offset
    // unchanged.
    const_cast<ParamDescriptor&>(Desc("Mirror")).mMasterParamId = static_cast<std::int32_t>(Id("Cutoff"));
    EXPECT_TRUE(pdm->AddParameterPacketOnAudioEngineQueue(record, *manager, mirror, 0.25f, 3, false));
    ASSERT_EQ(record.mParameterChangesNb, 1u);
    // The record's list pointer is not set in this test; the packet is found in the slot's own
    // mParamPackets, with the record supplying the count.
    const ParameterPacket& sent = pdm->GetSlotQueues(0).mParamPackets[0];
    EXPECT_EQ(sent.mIndex, 2u);
    EXPECT_EQ(sent.mSampleOffset, 3);
    EXPECT_FLOAT_EQ(sent.mValue, 0.75f);

    // A link to another untransmitted, linked parameter is not followed further.
    const_cast<ParamDescriptor&>(Desc("Hidden")).mMasterParamId = mirror;
    // Hidden now points to Mirror, which points to Cutoff. One step is followed, so nothing is
    // added and the count stays at 1, yet the answer is true and the log names the reason.
    // Stopping after one step also keeps links that form a circle from looping on the audio
    // thread.
    EXPECT_TRUE(pdm->AddParameterPacketOnAudioEngineQueue(record, *manager, static_cast<std::int32_t>(Id("Hidden")),
                                                          0.25f, 0, false));
    EXPECT_EQ(record.mParameterChangesNb, 1u);
    EXPECT_EQ(log.Count("leads to another link"), 1u);
}

TEST_F(Fixture, MappedParameterUpdatesItsTwinsCacheEntry)
{
    FakeMapping mapping;
    pdmController.mapping = &mapping;
    pdm->SetUp(&pdmController);
    pdm->InitParamCache(0);
    const std::uint32_t wide = Id("Wide");
    const std::uint32_t plain = Id("Plain");
    ASSERT_TRUE(Desc("Wide").mMappable);
    mapping.tables[1][wide] = ParamMappingEntry{plain};
    KestovaProcessData record;
    struct Case
    {
        const char* name;
        std::int32_t page;
        float value;
        float plainAfter;
    };
    // The rows run in order on one cache. Pages 0 and 2 find the entry and copy Wide's value to
    // Plain; page 3 finds none, so Plain keeps the 0.25 of the row before while Wide itself still
    // moves to 0.375.
    const Case cases[] = {{"page 0", 0, 0.125f, 0.125f}, {"page 2", 2, 0.25f, 0.25f}, {"no page", 3, 0.375f, 0.25f}};
    for (const Case& c : cases) {
        mapping.page = c.page;
        pdm->AddParameterPacketOnAudioEngineQueue(record, *manager, static_cast<std::int32_t>(wide), c.value, 0, false);
        EXPECT_FLOAT_EQ(pdm->GetValueCache(0).mVst[wide], c.value) << c.name;
        EXPECT_FLOAT_EQ(pdm->GetValueCache(0).mVst[plain], c.plainAfter) << c.name;
    }
}

TEST_F(Fixture, MandatoryParameterItemIndex)
{
    pdm->SetUp(&pdmController);
    const std::uint32_t items = Id("Items16");
    const std::uint32_t plain = Id("Plain");
    // The key is the slot and the mandatory parameter's number; the value is the id of the
    // parameter that plays this part.
    pdmController.mandatory[{0, 7}] = items;
    pdmController.mandatory[{0, 8}] = plain;
    struct Case
    {
        const char* name;
        std::uint32_t number;
        std::uint32_t id;
        float value;
        std::int32_t plainIndex;
        std::int32_t centred;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The centred index is the plain one less 7, so 8, 15 and 0 become 1, 8 and -7. A value of 3
    // stops at the last item, while NaN and 1e30 give the first. A parameter without items gives 0
    // in both forms, with no 7 taken off.
    const Case cases[] = {
        {"16 items at 0.5", 7, items, 0.5f, 8, 1},
        {"16 items at 1.0", 7, items, 1.0f, 15, 8},
        {"16 items at 0", 7, items, 0.0f, 0, -7},
        {"16 items beyond 1", 7, items, 3.0f, 15, 8},
        {"16 items NaN", 7, items, nan, 0, -7},
        {"16 items huge", 7, items, 1.0e30f, 0, -7},
        {"no items", 8, plain, 0.7f, 0, 0},
        {"no such mandatory parameter", 9, kNoParamId, 0.5f, -99, -99},
        {"number 46 is beyond the table", 46, kNoParamId, 0.5f, -99, -99},
    };
    for (const Case& c : cases) {
        if (c.id != kNoParamId)
            controller.values[c.id] = ParamValue(c.value);
        // -99 is a value the lookup does not produce. If it is still there afterwards, the call
        // left the output alone, which is what an unknown number must do.
        std::int32_t out = -99;
        pdm->GetMandatoryParamItemIndex(out, c.number, false);
        EXPECT_EQ(out, c.plainIndex) << c.name;
        out = -99;
        pdm->GetMandatoryParamItemIndex(out, c.number, true);
        EXPECT_EQ(out, c.centred) << c.name;
    }
}

} // namespace
} // namespace ProcessDataTest

namespace ProcessDataTest {
namespace {

TEST_F(Fixture, FeedbackStreamListsFollowTheEnginesStreamCount)
{
    // At rate 0 the stream objects are made without buffers, so their number can be set before the
    // sample rate is known.
    pdm->SetUpFeedbackStreams(0, 3, 0.0f);
    auto& streams = pdm->GetFeedbackStreams(0);
    ASSERT_EQ(streams.size(), 3u);
    for (const auto& stream : streams)
        EXPECT_EQ(stream->GetBuffer(), nullptr) << "rate 0: no buffer yet";
    // The raw pointer shows that lowering the count from 3 to 2 keeps the existing first stream
    // instead of rebuilding the list. The call also brings a usable rate, so the kept streams now
    // get their buffers.
    FeedbackStream* kept = streams[0].get();
    pdm->SetUpFeedbackStreams(0, 2, 44100.0f);
    ASSERT_EQ(streams.size(), 2u);
    EXPECT_EQ(streams[0].get(), kept);
    EXPECT_EQ(streams[1]->GetBuffer()->GetCapacity(), 8821u);
    pdm->SetUpFeedbackStreams(3, 1, 48000.0f);
    EXPECT_EQ(pdm->GetFeedbackStreams(3).size(), 1u);
    EXPECT_TRUE(pdm->GetFeedbackStreams(1).empty());
}

} // namespace
} // namespace ProcessDataTest

#include "engine/support/CountingAllocator.h"

namespace ProcessDataTest {
namespace {

// What the audio thread calls on the manager during a block touches no heap.
TEST_F(Fixture, AudioThreadCallsAllocateNothing)
{
    FakeMapping mapping;
    mapping.tables[0][Id("Wide")] = ParamMappingEntry{Id("Plain")};
    pdmController.mapping = &mapping;
    pdmController.mandatory[{0, 7}] = Id("Items16");
    controller.values[Id("Items16")] = ParamValue(0.5f);
    pdm->SetUp(&pdmController);
    // All preparation, including filling the cache and linking Mirror below, comes before the
    // counter starts, because these steps may allocate.
    pdm->InitParamCache(0);
    const_cast<ParamDescriptor&>(Desc("Mirror")).mMasterParamId = static_cast<std::int32_t>(Id("Cutoff"));
    KestovaProcessData record;
    const auto cutoff = static_cast<std::int32_t>(Id("Cutoff"));
    const auto wide = static_cast<std::int32_t>(Id("Wide"));
    const auto mirror = static_cast<std::int32_t>(Id("Mirror"));
    std::size_t allocations = 0;
    std::int32_t itemIndex = -1;
    {
        ZephTest::ScopedAllocationCounter counter;
        for (int block = 0; block < 100; ++block) {
            // The count goes back to zero for each block, so the list does not fill up over the
            // 100 rounds and the final count is that of the last block.
            record.mParameterChangesNb = 0;
            for (std::int32_t offset = 0; offset < 8; ++offset) {
                pdm->AddParameterPacketOnAudioEngineQueue(record, *manager, cutoff, 0.1f, offset, false);
                pdm->AddParameterPacketOnAudioEngineQueue(record, *manager, wide, 0.2f, offset, false);
                // Even offsets send Mirror to the mapped queue and odd ones to the block's list.
                // The list thus ends with 8 packets from Cutoff, 8 from Wide and 4 from Mirror.
                pdm->AddParameterPacketOnAudioEngineQueue(record, *manager, mirror, 0.3f, offset, offset % 2 == 0);
            }
            // One packet a block makes 100 in all. No tick drains them, but they fit in the ring
            // of 512, so the path that logs a full queue is not taken.
            pdm->AddParameterPacketOnOutputQueue({static_cast<std::uint32_t>(cutoff), 0, 0.5f}, 0);
            pdm->GetMandatoryParamItemIndex(itemIndex, 7, true);
        }
        // The count is read inside the counter's scope and checked after it, so that nothing the
        // test framework allocates is counted.
        allocations = counter.Count();
    }
    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(record.mParameterChangesNb, 8u + 8u + 4u);
    EXPECT_EQ(itemIndex, 8 - 7) << "Items16 at 0.5";
}

} // namespace
} // namespace ProcessDataTest
