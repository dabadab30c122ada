// The process-data manager's timer on a real JUCE message loop (the module's shared message
// thread), with the test thread as the audio thread producing output messages meanwhile.
#include "wrapperlib/KestovaProcessor/ProcessDataSupport.h"
#include "wrapperlib/src/VST3/JuceMessageThread.h"

#include <juce_events/juce_events.h>

#include <chrono>
#include <cstring>
#include <future>
#include <thread>

namespace ProcessDataTest {
namespace {

TEST_F(Fixture, TimerDrainsOutputMessagesOnARealMessageLoop)
{
    pdm.reset(); // made on the test thread by the fixture
    JuceMessageThread::User user;
    std::unique_ptr<ProcessDataManager> looped;
    ASSERT_TRUE(JuceMessageThread::CallOnMessageThread([&] {
        looped = std::make_unique<ProcessDataManager>();
        looped->SetUp(&pdmController);
    }));
    const std::uint32_t blob = Id("Blob");

    constexpr std::uint32_t kTotal = 3000;
    std::uint32_t pushed = 0;
    std::vector<PdmController::Received> received;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (received.size() < kTotal && std::chrono::steady_clock::now() < deadline) {
        MessageOutputQueue& queue = looped->GetSlotQueues(1).mMessageOutputQueue;
        while (pushed < kTotal && !queue.IsFull()) {
            std::uint8_t* block = queue.Allocate(sizeof pushed);
            if (block == nullptr)
                break;
            std::memcpy(block, &pushed, sizeof pushed);
            ASSERT_TRUE(queue.Push(OutputMessage{static_cast<std::int32_t>(blob), true, sizeof pushed, block}));
            ++pushed;
        }
        for (auto& r : pdmController.Taken())
            received.push_back(std::move(r));
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(received.size(), kTotal) << "the timer did not run";
    for (std::uint32_t i = 0; i < kTotal; ++i) {
        ASSERT_EQ(received[i].origin, 3);
        std::uint32_t counter = 0;
        std::memcpy(&counter, received[i].value.GetDataBytes(), sizeof counter);
        ASSERT_EQ(counter, i) << "in order";
    }
    std::vector<std::size_t> ticks;
    {
        std::lock_guard lock(pdmController.mutex);
        ticks = pdmController.receivedAtTickEnd;
    }
    EXPECT_GE(ticks.size(), 6u) << "3000 messages through a ring of 512 take several ticks";
    for (std::size_t i = 1; i < ticks.size(); ++i)
        EXPECT_LE(ticks[i] - ticks[i - 1], 514u) << "tick " << i;

    // The manager goes on the message thread while the module's message layer stays up for its
    // other user: the loop still runs afterwards.
    ASSERT_TRUE(JuceMessageThread::CallOnMessageThread([&] { looped.reset(); }));
    auto ran = std::make_shared<std::promise<void>>();
    juce::MessageManager::callAsync([ran] { ran->set_value(); });
    EXPECT_EQ(ran->get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
}

} // namespace
} // namespace ProcessDataTest
