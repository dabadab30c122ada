// The ALSA sequencer backend of the MIDI ports: which sequencer ports a listing offers, what a
// machine without the library or without a sequencer gets, and, where the kernel's sequencer is
// there, bytes both ways between the backend and a sequencer client of the test's own.

#include "wrapperlib/src/Midi/AlsaMidiPorts.h"

#include "support/LogCapture.h"
#include "support/TestSupport.h"

#include <alsa/asoundlib.h>
#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

using namespace Kestova::WrapperLib;
using PortBytes = std::vector<std::uint8_t>;

// Both bits are needed: a port may be readable and still not accept subscriptions. The direction
// is seen from the other clients, so a port to read from is an input for the backend and a port to
// write to is an output.
constexpr unsigned kRead = SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ;
constexpr unsigned kWrite = SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;

// Keeps the order of the list, so the comparisons below check the order of the selection as well.
std::vector<std::string> Names(const std::vector<SequencerPortInfo>& ports)
{
    std::vector<std::string> names;
    for (const auto& port : ports)
        names.push_back(port.name);
    return names;
}

TEST(SequencerPortSelection, OffersThePortsOthersCanSubscribeTo)
{
    const int own = 130;
    // Each entry gives client, port, capabilities and name. Client 0 is the sequencer's own system
    // client and is left out in both directions. The entries from client 28 on each fail for one
    // reason: no subscription bits, the no-export bit, subscription without write access, or being
    // the backend's own client.
    const std::vector<SequencerPortInfo> ports{
        {0, 0, kRead | kWrite, "Timer"},
        {0, 1, kRead, "Announce"},
        {14, 0, kRead | kWrite, "Midi Through Port-0"},
        {20, 0, kRead | kWrite, "Tessel mkII MIDI 1"},
        {20, 1, kRead, "Tessel mkII DAW out"},
        {24, 0, kWrite, "Synth in"},
        {28, 0, SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_WRITE, "Private, no subscription"},
        {32, 0, kRead | kWrite | SND_SEQ_PORT_CAP_NO_EXPORT, "Hidden"},
        {36, 0, SND_SEQ_PORT_CAP_SUBS_WRITE, "Subscribable, not writable"},
        {own, 0, kRead | kWrite, "our own port"},
    };
    // True selects ports for output, which need the write bits, so the read-only "DAW out" is
    // missing here and "Synth in" is missing from the other direction.
    EXPECT_EQ(Names(SelectSequencerPorts(ports, own, true)),
              (std::vector<std::string>{"Midi Through Port-0", "Tessel mkII MIDI 1", "Synth in"}));
    EXPECT_EQ(Names(SelectSequencerPorts(ports, own, false)),
              (std::vector<std::string>{"Midi Through Port-0", "Tessel mkII MIDI 1", "Tessel mkII DAW out"}));
    EXPECT_TRUE(SelectSequencerPorts({}, own, true).empty());
}

bool HasSequencer()
{
    // Asks for read and write access, so a device that exists but may not be opened by this user
    // counts as no sequencer.
    return access("/dev/snd/seq", R_OK | W_OK) == 0;
}

void ExpectNothingOpens(AlsaMidiPorts& ports)
{
    EXPECT_FALSE(ports.IsAvailable());
    EXPECT_TRUE(ports.GetOutputNames().empty());
    EXPECT_TRUE(ports.GetInputNames().empty());
    // Index 0 is already past the end of an empty listing, so opening has to check the index and
    // answer null.
    EXPECT_EQ(ports.OpenOutput(0), nullptr);
    EXPECT_EQ(ports.OpenInput(0, [](const juce::MidiMessage&) {}), nullptr);
}

// A suite of its own: the library's stand-in decides once per process whether it may be opened.
TEST(AlsaMidiPortsWithoutLibrary, ListsAndOpensNothingAndSaysWhy)
{
    // Has to be in place before the ports object is created and used; its scope ends with the
    // test.
    ZephTest::ScopedEnv unavailable("ZEPH_UNAVAILABLE_LIBRARIES", "libasound.so.2");
    ZephTest::LogCapture log({"midi", "internal"});
    AlsaMidiPorts ports;
    ExpectNothingOpens(ports);
    // The five calls above each find no library, but the reason is logged a single time.
    EXPECT_EQ(log.Count("the ALSA library is not available"), 1u);
}

TEST(AlsaMidiPortsWithoutSequencer, ListsAndOpensNothingAndSaysWhy)
{
    if (HasSequencer())
        GTEST_SKIP() << "this machine has an ALSA sequencer (/dev/snd/seq): the loopback tests cover it";
    ZephTest::LogCapture log({"midi"});
    AlsaMidiPorts ports;
    ExpectNothingOpens(ports);
    // Tried once, not at every listing.
    EXPECT_EQ(log.Count("the ALSA sequencer could not be opened"), 1u);
}

// A sequencer client of the test's own with one port that the backend can both write to and read
// from: it keeps what it receives and sends what it is told to its subscribers.
class SequencerPeer
{
public:
    SequencerPeer()
    {
        // Opened without blocking so that Receive can poll against a deadline. If opening fails,
        // the members keep their start values and Ready answers false.
        if (snd_seq_open(&mHandle, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK) < 0)
            return;
        snd_seq_set_client_name(mHandle, "Zeph loopback peer");
        mPort = snd_seq_create_simple_port(mHandle, "Tessel mkII loopback", kRead | kWrite,
                                           SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
        snd_midi_event_new(1024, &mCodec);
        // Turns running status off for decoding. Otherwise a message with the same status as the
        // one before it would come back without its first byte and would not equal what was sent.
        snd_midi_event_no_status(mCodec, 1);
    }
    ~SequencerPeer()
    {
        // Each handle is checked by itself because the constructor may have returned before
        // creating either of them.
        if (mCodec != nullptr)
            snd_midi_event_free(mCodec);
        if (mHandle != nullptr)
            snd_seq_close(mHandle);
    }
    bool Ready() const { return mHandle != nullptr && mPort >= 0 && mCodec != nullptr; }
    static std::string PortName() { return "Tessel mkII loopback"; }

    // The next message received within `timeout`, its SysEx pieces joined; empty on time-out.
    PortBytes Receive(std::chrono::milliseconds timeout)
    {
        PortBytes message;
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < end) {
            snd_seq_event_t* event = nullptr;
            // Without blocking, an empty queue is reported as an error code, so a negative result
            // means trying again after a short pause.
            if (snd_seq_event_input(mHandle, &event) < 0 || event == nullptr) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                continue;
            }
            // SysEx goes past the decoder, whose buffer below holds only 16 bytes. A long message
            // may arrive as several events, so the pieces are joined until one ends with 0xF7.
            if (event->type == SND_SEQ_EVENT_SYSEX) {
                const auto* bytes = static_cast<const std::uint8_t*>(event->data.ext.ptr);
                message.insert(message.end(), bytes, bytes + event->data.ext.len);
                if (!message.empty() && message.back() == 0xF7)
                    return message;
                continue;
            }
            std::uint8_t buffer[16];
            const long length = snd_midi_event_decode(mCodec, buffer, sizeof(buffer), event);
            // Sequencer events that have no MIDI bytes decode to nothing and are skipped, so the
            // wait goes on.
            if (length > 0)
                return PortBytes(buffer, buffer + length);
        }
        // A SysEx that has not reached its 0xF7 by the deadline is returned as far as it came.
        return message;
    }

    void Send(const PortBytes& bytes)
    {
        // Drops any bytes an earlier unfinished message left in the encoder.
        snd_midi_event_reset_encode(mCodec);
        std::size_t done = 0;
        while (done < bytes.size()) {
            snd_seq_event_t event;
            snd_seq_ev_clear(&event);
            // The encoder takes bytes until one event is complete and reports how many it used, so
            // the loop also handles several messages in one buffer. For B3 07 64 it uses all three
            // bytes and yields one event.
            const long used = snd_midi_event_encode(mCodec, bytes.data() + done, static_cast<long>(bytes.size() - done), &event);
            if (used <= 0)
                return;
            done += static_cast<std::size_t>(used);
            // The bytes were taken but do not complete an event yet, so there is nothing to send.
            if (event.type == SND_SEQ_EVENT_NONE)
                continue;
            snd_seq_ev_set_source(&event, mPort);
            // Addresses whoever has subscribed to the port, so nothing arrives anywhere until the
            // backend has opened it. Direct delivery bypasses the queues, and the direct output
            // call needs no later drain.
            snd_seq_ev_set_subs(&event);
            snd_seq_ev_set_direct(&event);
            snd_seq_event_output_direct(mHandle, &event);
        }
    }

private:
    snd_seq_t* mHandle = nullptr;
    snd_midi_event_t* mCodec = nullptr;
    int mPort = -1;
};

// Answers the size of the list when the name is missing, which is why the callers assert that the
// index is below that size.
std::size_t IndexOf(const std::vector<std::string>& names, const std::string& name)
{
    return static_cast<std::size_t>(std::find(names.begin(), names.end(), name) - names.begin());
}

class AlsaMidiPortsLoopback : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!HasSequencer())
            GTEST_SKIP() << "skipped: no ALSA sequencer on this machine (/dev/snd/seq is missing); the port selection "
                            "and the failure paths are tested without one";
        ASSERT_TRUE(peer.Ready());
    }
    // Declared before the ports, so the peer's port already exists when the backend first lists
    // the sequencer, and it outlives the backend.
    SequencerPeer peer;
    AlsaMidiPorts ports{"Zeph loopback test"};
};

TEST_F(AlsaMidiPortsLoopback, AnOutputDeliversEachMessageWhole)
{
    const std::vector<std::string> names = ports.GetOutputNames();
    const std::size_t index = IndexOf(names, SequencerPeer::PortName());
    ASSERT_LT(index, names.size());
    const std::shared_ptr<IMidiOutputPort> output = ports.OpenOutput(index);
    ASSERT_NE(output, nullptr);
    const std::vector<PortBytes> messages{
        {0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7},
        {0xB0, 0x4A, 0x40},
        {0x90, 0x3C, 0x64},
        {0xF0, 0x7D, 0x5A, 0x50, 0x01, 'C', 'u', 't', 0xF7},
    };
    // Each message is received before the next is sent, so a message that was split or merged
    // shows up at its own comparison. The ten seconds are only an upper limit; Receive returns as
    // soon as a message is whole.
    for (const PortBytes& message : messages) {
        output->Send(message.data(), message.size());
        EXPECT_EQ(peer.Receive(std::chrono::seconds(10)), message);
    }
    // Not framed as SysEx: nothing goes out.
    const PortBytes unframed{0xF0, 0x7E, 0x01};
    output->Send(unframed.data(), unframed.size());
    // Receive would also return an unfinished SysEx, so an empty result shows that not even a part
    // of it went out.
    EXPECT_TRUE(peer.Receive(std::chrono::milliseconds(100)).empty());
}

TEST_F(AlsaMidiPortsLoopback, AnInputCallsBackWithEachMessageUntilItCloses)
{
    const std::vector<std::string> names = ports.GetInputNames();
    const std::size_t index = IndexOf(names, SequencerPeer::PortName());
    ASSERT_LT(index, names.size());
    std::mutex lock;
    std::condition_variable arrived;
    std::vector<PortBytes> received;
    auto input = ports.OpenInput(index, [&](const juce::MidiMessage& message) {
        // The callback may run on a thread of the backend, so the list is guarded. The bytes are
        // copied because the message is only borrowed for the call.
        std::lock_guard guard(lock);
        received.emplace_back(message.getRawData(), message.getRawData() + message.getRawDataSize());
        arrived.notify_all();
    });
    ASSERT_NE(input, nullptr);
    const std::vector<PortBytes> messages{
        {0xB3, 0x07, 0x64},
        {0xF0, 0x7E, 0x10, 0x06, 0x02, 0x7D, 0x5A, 0x50, 0x01, 0x00, 0x02, 0x00, 0x01, 0x00, 0xF7},
    };
    for (const PortBytes& message : messages)
        peer.Send(message);
    {
        std::unique_lock guard(lock);
        // Waiting releases the lock so that the callback can add its message, and the condition is
        // checked again at each wake-up. The comparison then runs with the lock held.
        arrived.wait_for(guard, std::chrono::seconds(10), [&] { return received.size() >= messages.size(); });
        EXPECT_EQ(received, messages);
    }
    // The guard above has gone out of scope by now; closing the input while holding the lock could
    // block against a callback that is waiting for it.
    input.reset();
    peer.Send({0xB0, 0x01, 0x01});
    // Nothing signals that a message did not arrive, so the test leaves time for a late callback
    // before it checks that the count has not grown.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::lock_guard guard(lock);
    EXPECT_EQ(received.size(), messages.size());
}

} // namespace
