/*
 * Reaches the ALSA sequencer through function pointers bound at run time, and turns raw MIDI bytes
 * into sequencer events and back. Names and indexes both come from a port listing, which goes
 * through the shared client and is then filtered by capability. Sending encodes bytes into events
 * and writes them at once through that same client, under its lock. Receiving runs on a separate
 * thread that waits in poll, decodes each event and calls the handler. IsAvailable comes before
 * any use of the shared client, as it is what creates it.
 */
#include "wrapperlib/src/Midi/AlsaMidiPorts.h"

#include "basictools/log/LogForms.h"
#include "platform/lazy/LazyCall.h"

#include <alsa/asoundlib.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <thread>

namespace Kestova::WrapperLib {

namespace {

// A named array, because a string literal cannot be a template argument and Library takes the name
// as one.
constexpr char kAsoundSoname[] = "libasound.so.2";
constexpr char kSequencerDevice[] = "/dev/snd/seq";
// A SysEx message longer than this (a firmware dump) is dropped, not collected.
constexpr std::size_t kMaxSysExBytes = 64 * 1024;
// The largest channel or system message the decoder writes.
constexpr std::size_t kMaxShortMessage = 16;

// Each name listed here becomes both a member of AlsaLibrary and a lookup in its constructor. A
// function called through AlsaLibrary has to be in the list, and every name in it is required: one
// that cannot be resolved turns MIDI off altogether.
#define ZEPH_ALSA_FUNCTIONS(X)                                                                      \
    X(snd_seq_open)                                                                                 \
    X(snd_seq_close)                                                                                \
    X(snd_seq_set_client_name)                                                                      \
    X(snd_seq_client_id)                                                                            \
    X(snd_seq_client_info_malloc)                                                                   \
    X(snd_seq_client_info_free)                                                                     \
    X(snd_seq_client_info_set_client)                                                               \
    X(snd_seq_client_info_get_client)                                                               \
    X(snd_seq_query_next_client)                                                                    \
    X(snd_seq_port_info_malloc)                                                                     \
    X(snd_seq_port_info_free)                                                                       \
    X(snd_seq_port_info_set_client)                                                                 \
    X(snd_seq_port_info_set_port)                                                                   \
    X(snd_seq_port_info_get_client)                                                                 \
    X(snd_seq_port_info_get_port)                                                                   \
    X(snd_seq_port_info_get_capability)                                                             \
    X(snd_seq_port_info_get_name)                                                                   \
    X(snd_seq_query_next_port)                                                                      \
    X(snd_seq_create_simple_port)                                                                   \
    X(snd_seq_delete_simple_port)                                                                   \
    X(snd_seq_connect_to)                                                                           \
    X(snd_seq_connect_from)                                                                         \
    X(snd_seq_event_output_direct)                                                                  \
    X(snd_seq_event_input)                                                                          \
    X(snd_seq_poll_descriptors_count)                                                               \
    X(snd_seq_poll_descriptors)                                                                     \
    X(snd_midi_event_new)                                                                           \
    X(snd_midi_event_free)                                                                          \
    X(snd_midi_event_encode)                                                                        \
    X(snd_midi_event_decode)                                                                        \
    X(snd_midi_event_reset_encode)                                                                  \
    X(snd_midi_event_no_status)                                                                     \
    X(snd_strerror)

// The sequencer's entry points, bound once from the system's libasound. When the library or any
// name is missing, `complete` is false and nothing is called.
struct AlsaLibrary
{
    static const AlsaLibrary& Get()
    {
        // Initialised on the first call, with concurrent first callers waiting for it. The outcome
        // is kept for the life of the process, so a failed bind is not tried again.
        static const AlsaLibrary library;
        return library;
    }

// decltype does not evaluate its operand, so the pointer type comes from the ALSA header without
// the binary needing the symbol when it is linked.
#define ZEPH_ALSA_MEMBER(name) decltype(&::name) name = nullptr;
    ZEPH_ALSA_FUNCTIONS(ZEPH_ALSA_MEMBER)
#undef ZEPH_ALSA_MEMBER
    bool complete = false;

    // Falls back to the bare number, so a failure can be reported even when snd_strerror itself
    // was not bound.
    std::string Error(int code) const { return snd_strerror != nullptr ? snd_strerror(code) : std::to_string(code); }

private:
    AlsaLibrary()
    {
        Platform::LazyLibrary& library = Platform::Lazy::Library<kAsoundSoname>();
        complete = true;
#define ZEPH_ALSA_BIND(name)                                                                        \
    name = Platform::Lazy::Resolve<decltype(&::name)>(library, #name);                              \
    complete = complete && name != nullptr;
        // Every name is looked up even after one has failed; `complete` then stays false whatever
        // the later ones give.
        ZEPH_ALSA_FUNCTIONS(ZEPH_ALSA_BIND)
#undef ZEPH_ALSA_BIND
    }
};

// Opens a sequencer client; null (logged) when there is none.
snd_seq_t* OpenClient(const AlsaLibrary& alsa, int streams, int mode, const std::string& name)
{
    // Without the kernel's sequencer device the library would only fail, writing its own error
    // to the host's standard error: that is said in the plug-in's log instead.
    if (::access(kSequencerDevice, F_OK) != 0) {
        KLOG_WHEN_ENABLED("midi", LOG_ERROR, "the ALSA sequencer could not be opened: ", kSequencerDevice, " is missing");
        return nullptr;
    }
    // From here a non-null result belongs to the caller, who has to close it with snd_seq_close.
    snd_seq_t* handle = nullptr;
    const int result = alsa.snd_seq_open(&handle, "default", streams, mode);
    if (result < 0 || handle == nullptr) {
        KLOG_WHEN_ENABLED("midi", LOG_ERROR, "the ALSA sequencer could not be opened: ", alsa.Error(result));
        return nullptr;
    }
    // The result is not checked: a client that could not be renamed still works.
    alsa.snd_seq_set_client_name(handle, name.c_str());
    return handle;
}

// Capabilities are seen from the device's side: to play to a port, it must accept writes and also
// let other clients subscribe for writing.
constexpr unsigned kOutputCaps = SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;
constexpr unsigned kInputCaps = SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ;
// Describes the ports made here, for outputs and inputs alike, as generic MIDI ports that belong
// to an application.
constexpr unsigned kOwnPortType = SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION;

} // namespace

// The plug-in's shared client: port queries and the outputs' ports and sends, one at a time.
class AlsaMidiPorts::Sequencer
{
public:
    // Takes ownership of the handle, which must be open already, since its client number is asked
    // for here.
    Sequencer(const AlsaLibrary& alsa, snd_seq_t* handle) : mAlsa(alsa), mHandle(handle), mClient(alsa.snd_seq_client_id(handle)) {}
    // Runs when the last shared owner goes. Open outputs are owners too, so the client can outlive
    // the AlsaMidiPorts that made it.
    ~Sequencer() { mAlsa.snd_seq_close(mHandle); }
    Sequencer(const Sequencer&) = delete;
    Sequencer& operator=(const Sequencer&) = delete;

    const AlsaLibrary& mAlsa;
    snd_seq_t* const mHandle;
    const int mClient;
    // Held around each use of mHandle after construction by listings, output opening, sends and
    // output destruction. It is not recursive, so a holder must not call ListPorts.
    std::mutex mLock;
};

namespace {

// One sequencer port in the shared client, with an encoder that turns a byte stream into events.
// The device is not stored: the subscription made in OpenOutput decides where the events go.
class AlsaOutput final : public IMidiOutputPort
{
public:
    // Takes over a port that is already subscribed and an encoder that must not be null; the
    // destructor releases both.
    AlsaOutput(std::shared_ptr<AlsaMidiPorts::Sequencer> sequencer, int port, snd_midi_event_t* encoder)
        : mSequencer(std::move(sequencer)), mPort(port), mEncoder(encoder)
    {
    }
    ~AlsaOutput() override
    {
        // The guard is gone when the body ends, before the mSequencer member is destroyed. If this
        // was the last owner, the mutex is therefore unlocked by the time it is destroyed with the
        // client.
        std::lock_guard lock(mSequencer->mLock);
        mSequencer->mAlsa.snd_seq_delete_simple_port(mSequencer->mHandle, mPort);
        mSequencer->mAlsa.snd_midi_event_free(mEncoder);
    }

    void Send(const std::uint8_t* bytes, std::size_t count) override
    {
        if (bytes == nullptr || count == 0)
            return;
        const AlsaLibrary& alsa = mSequencer->mAlsa;
        std::lock_guard lock(mSequencer->mLock);
        // SysEx goes around the encoder, whose buffer has only kMaxShortMessage bytes, and is sent
        // as one event. The shortest message accepted is F0 F7.
        if (bytes[0] == 0xF0) {
            if (count < 2 || bytes[count - 1] != 0xF7 || count > kMaxSysExBytes) {
                KLOG_WHEN_ENABLED("midi", LOG_ERROR, "a SysEx message of ", count, " bytes is not sent: it is not framed F0 ... F7");
                return;
            }
            snd_seq_event_t event;
            snd_seq_ev_clear(&event);
            // The event only points at the caller's bytes. That is enough because Deliver writes
            // it out before returning, and the cast is needed because the event's pointer is not
            // const.
            snd_seq_ev_set_sysex(&event, static_cast<unsigned>(count), const_cast<std::uint8_t*>(bytes));
            Deliver(event);
            return;
        }
        // Drops any unfinished message or running status left by the previous call, so each Send
        // starts from a status byte of its own.
        alsa.snd_midi_event_reset_encode(mEncoder);
        std::size_t done = 0;
        // The encoder takes bytes until one event is complete and returns how many it used, so a
        // buffer may hold several messages. For 90 3C 40 80 3C 00 the first pass uses 3 bytes and
        // sends a note on, the second uses the other 3 and sends a note off.
        while (done < count) {
            snd_seq_event_t event;
            snd_seq_ev_clear(&event);
            const long used = alsa.snd_midi_event_encode(mEncoder, bytes + done, static_cast<long>(count - done), &event);
            // No progress or an error ends the loop, which would otherwise spin on the same bytes.
            if (used <= 0)
                break;
            done += static_cast<std::size_t>(used);
            // The type stays NONE when the bytes ran out in the middle of a message, such as 90 3C
            // alone; nothing is sent for it.
            if (event.type != SND_SEQ_EVENT_NONE)
                Deliver(event);
        }
    }

private:
    // Under the client's lock.
    void Deliver(snd_seq_event_t& event)
    {
        snd_seq_ev_set_source(&event, mPort);
        // Addresses the event to the port's subscribers, so no device address is needed here.
        snd_seq_ev_set_subs(&event);
        // Bypasses the sequencer's queues: the event is delivered now, not at a scheduled time.
        snd_seq_ev_set_direct(&event);
        const int result = mSequencer->mAlsa.snd_seq_event_output_direct(mSequencer->mHandle, &event);
        if (result < 0)
            KLOG_WHEN_ENABLED("midi", LOG_ERROR, "a MIDI message could not be sent: ", mSequencer->mAlsa.Error(result));
    }

    // Keeps the client open for as long as this output exists.
    std::shared_ptr<AlsaMidiPorts::Sequencer> mSequencer;
    const int mPort;
    snd_midi_event_t* const mEncoder;
};

// An input: a client, a port subscribed to the device's and a thread that reads its events.
class AlsaInput final : public IMidiInputPort
{
public:
    static std::unique_ptr<AlsaInput> Open(const AlsaLibrary& alsa, const std::string& clientName,
                                           const SequencerPortInfo& source, MidiInputHandler handler)
    {
        // Non-blocking mode is what lets Run empty the input and get -EAGAIN at the end instead of
        // hanging in the read, where the stop signal could not reach it.
        snd_seq_t* handle = OpenClient(alsa, SND_SEQ_OPEN_INPUT, SND_SEQ_NONBLOCK, clientName);
        if (handle == nullptr)
            return nullptr;
        // From here the object owns the handle, so if Connect fails the destructor closes it
        // together with whatever had been made. The constructor is private, which rules out
        // make_unique.
        std::unique_ptr<AlsaInput> input(new AlsaInput(alsa, handle, std::move(handler)));
        if (!input->Connect(source))
            return nullptr;
        // Started last, so Run finds the port, decoder and wake descriptor ready. The raw pointer
        // stays valid because the destructor joins the thread before any member goes.
        input->mThread = std::thread([raw = input.get()] { raw->Run(); });
        return input;
    }

    ~AlsaInput() override
    {
        // Not joinable when Connect failed, as the thread was never started. The join also means
        // an input must not be destroyed from inside its own handler, which runs on that thread.
        if (mThread.joinable()) {
            // Set before the wake-up, so that the thread finds it true when poll returns.
            mStop.store(true);
            // An eventfd takes writes of exactly eight bytes; any non-zero value makes it readable
            // and ends the poll.
            const std::uint64_t one = 1;
            [[maybe_unused]] const ssize_t written = write(mWake, &one, sizeof(one));
            mThread.join();
        }
        // The checks cover a Connect that stopped half way: each resource keeps its -1 or null
        // until it has been made.
        if (mPort >= 0)
            mAlsa.snd_seq_delete_simple_port(mHandle, mPort);
        if (mDecoder != nullptr)
            mAlsa.snd_midi_event_free(mDecoder);
        if (mWake >= 0)
            close(mWake);
        // Closed last, since deleting the port above still needs the handle.
        mAlsa.snd_seq_close(mHandle);
    }

private:
    AlsaInput(const AlsaLibrary& alsa, snd_seq_t* handle, MidiInputHandler handler)
        : mAlsa(alsa), mHandle(handle), mHandler(std::move(handler))
    {
    }

    // Prepares everything Run needs, then subscribes to the source. On false it leaves what it
    // made in the members for the destructor to release.
    bool Connect(const SequencerPortInfo& source)
    {
        mWake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (mWake < 0 || mAlsa.snd_midi_event_new(kMaxShortMessage, &mDecoder) < 0) {
            KLOG_WHEN_ENABLED("midi", LOG_ERROR, "a MIDI input could not be prepared");
            return false;
        }
        // Makes the decoder write the status byte every time. With running status, a second note
        // on would come out as 3E 40 instead of 90 3E 40, which is no complete message for
        // juce::MidiMessage.
        mAlsa.snd_midi_event_no_status(mDecoder, 1);
        // Without the SUBS_WRITE capability, SelectSequencerPorts in another instance does not
        // offer this port as an output.
        mPort = mAlsa.snd_seq_create_simple_port(mHandle, "input", SND_SEQ_PORT_CAP_WRITE, kOwnPortType);
        if (mPort < 0) {
            KLOG_WHEN_ENABLED("midi", LOG_ERROR, "a MIDI input port could not be made: ", mAlsa.Error(mPort));
            return false;
        }
        const int result = mAlsa.snd_seq_connect_from(mHandle, mPort, source.client, source.port);
        if (result < 0) {
            KLOG_WHEN_ENABLED("midi", LOG_ERROR, "the MIDI input ", source.name, " could not be opened: ", mAlsa.Error(result));
            return false;
        }
        return true;
    }

    // Body of the reading thread. It waits on the wake descriptor and the sequencer together, then
    // reads until nothing is left.
    void Run()
    {
        const int count = mAlsa.snd_seq_poll_descriptors_count(mHandle, POLLIN);
        // Slot 0 is the wake descriptor and the sequencer's follow it: a count of 1 gives two
        // entries.
        std::vector<pollfd> descriptors(static_cast<std::size_t>(count > 0 ? count : 0) + 1);
        descriptors[0] = pollfd{mWake, POLLIN, 0};
        if (count > 0)
            mAlsa.snd_seq_poll_descriptors(mHandle, descriptors.data() + 1, static_cast<unsigned>(count), POLLIN);
        while (!mStop.load()) {
            // Waits without a timeout, so stopping depends on the wake descriptor. A signal
            // (EINTR) is no failure: the read below simply finds nothing and the wait starts
            // again.
            if (poll(descriptors.data(), descriptors.size(), -1) < 0 && errno != EINTR)
                break;
            if (mStop.load())
                break;
            // Reads until -EAGAIN, not once per wake-up: the library may have fetched several
            // events into its own buffer, and poll does not report those.
            for (;;) {
                snd_seq_event_t* event = nullptr;
                const int result = mAlsa.snd_seq_event_input(mHandle, &event);
                if (result == -EAGAIN)
                    break;
                // The kernel's queue overflowed. Events that did arrive can still be read, so
                // reading goes on.
                if (result == -ENOSPC) {
                    KLOG_WHEN_ENABLED("midi", LOG_WARNING, "MIDI input overrun: messages were lost");
                    continue;
                }
                if (result < 0 || event == nullptr)
                    break;
                // The event lies in the library's buffer and holds only until the next read, so
                // Handle has to finish with it before returning.
                Handle(*event);
            }
        }
    }

    void Handle(const snd_seq_event_t& event)
    {
        // SysEx is gathered here instead of being decoded, because it may exceed the short buffer
        // and may span events.
        if (event.type == SND_SEQ_EVENT_SYSEX) {
            const auto* bytes = static_cast<const std::uint8_t*>(event.data.ext.ptr);
            const std::size_t length = event.data.ext.len;
            if (bytes == nullptr || length == 0)
                return;
            // A long message may come in pieces: the first starts with F0, the last ends with F7.
            if (mSysEx.empty() && bytes[0] != 0xF0)
                return;
            if (mSysEx.size() + length > kMaxSysExBytes) {
                KLOG_WHEN_ENABLED("midi", LOG_WARNING, "a SysEx message over ", kMaxSysExBytes, " bytes was dropped");
                // Emptying the buffer also skips the rest of the message: its later pieces do not
                // start with F0, so the check above ignores them until a new message begins.
                mSysEx.clear();
                return;
            }
            mSysEx.insert(mSysEx.end(), bytes, bytes + length);
            // A 300-byte message arriving as 256 and 44 bytes is held after the first piece and
            // passed on after the second, whose last byte is F7.
            if (mSysEx.back() == 0xF7) {
                Dispatch(mSysEx.data(), mSysEx.size());
                mSysEx.clear();
            }
            return;
        }
        std::uint8_t buffer[kMaxShortMessage];
        const long length = mAlsa.snd_midi_event_decode(mDecoder, buffer, sizeof(buffer), &event);
        // Zero or a negative result means the event has no MIDI form, such as a notice about a
        // subscription, and it is skipped.
        if (length > 0)
            Dispatch(buffer, static_cast<std::size_t>(length));
    }

    void Dispatch(const std::uint8_t* bytes, std::size_t count)
    {
        // Runs on the reading thread, where an exception leaving the thread function would end the
        // whole host process. A failing handler is logged and later messages still arrive.
        try {
            // The message copies the bytes, so the caller may clear or reuse its buffer
            // afterwards.
            mHandler(juce::MidiMessage(bytes, static_cast<int>(count)));
        } catch (const std::exception& error) {
            KLOG_WHEN_ENABLED("midi", LOG_ERROR, "a MIDI input handler failed: ", error.what());
        }
    }

    const AlsaLibrary& mAlsa;
    snd_seq_t* const mHandle;
    MidiInputHandler mHandler;
    snd_midi_event_t* mDecoder = nullptr;
    int mPort = -1;
    int mWake = -1;
    std::atomic<bool> mStop{false};
    // The SysEx message gathered so far, empty between messages. Only the reading thread touches
    // it, so it has no lock.
    std::vector<std::uint8_t> mSysEx;
    std::thread mThread;
};

} // namespace

std::vector<SequencerPortInfo> SelectSequencerPorts(const std::vector<SequencerPortInfo>& ports, int ownClient,
                                                    bool outputs)
{
    const unsigned wanted = outputs ? kOutputCaps : kInputCaps;
    std::vector<SequencerPortInfo> selected;
    for (const SequencerPortInfo& port : ports) {
        if (port.client == SND_SEQ_CLIENT_SYSTEM || port.client == ownClient)
            continue;
        // Both wanted bits must be set: a port with WRITE but not SUBS_WRITE is left out, as a
        // subscription to it would be refused.
        if ((port.capabilities & SND_SEQ_PORT_CAP_NO_EXPORT) != 0 || (port.capabilities & wanted) != wanted)
            continue;
        selected.push_back(port);
    }
    return selected;
}

AlsaMidiPorts::AlsaMidiPorts(std::string clientName) : mClientName(std::move(clientName)) {}

// Drops only this object's share of the client; outputs still open keep it alive.
AlsaMidiPorts::~AlsaMidiPorts() = default;

bool AlsaMidiPorts::IsAvailable()
{
    std::lock_guard lock(mLock);
    if (!mOpenTried) {
        // Set before the attempt, so there is just one per object and a failure stays the answer.
        // After it mSequencer no longer changes, which is why the other methods read it without
        // mLock once this has returned.
        mOpenTried = true;
        const AlsaLibrary& alsa = AlsaLibrary::Get();
        if (!alsa.complete) {
            KLOG_WHEN_ENABLED("midi", LOG_NOTICE, "no MIDI ports: the ALSA library is not available");
            return false;
        }
        if (snd_seq_t* handle = OpenClient(alsa, SND_SEQ_OPEN_DUPLEX, 0, mClientName))
            mSequencer = std::make_shared<Sequencer>(alsa, handle);
    }
    return mSequencer != nullptr;
}

std::vector<SequencerPortInfo> AlsaMidiPorts::ListPorts(bool outputs)
{
    if (!IsAvailable())
        return {};
    const AlsaLibrary& alsa = mSequencer->mAlsa;
    std::vector<SequencerPortInfo> ports;
    // Held through the whole walk, so no send or port change of this client comes between two
    // queries.
    std::lock_guard lock(mSequencer->mLock);
    snd_seq_client_info_t* client = nullptr;
    snd_seq_port_info_t* port = nullptr;
    if (alsa.snd_seq_client_info_malloc(&client) < 0 || alsa.snd_seq_port_info_malloc(&port) < 0) {
        // If the first allocation failed, both pointers are null; if the second did, the client
        // record still has to be freed.
        if (client != nullptr)
            alsa.snd_seq_client_info_free(client);
        return {};
    }
    // Each query returns the next number above the one in the record, so -1 starts from client 0;
    // the ports below are walked the same way.
    alsa.snd_seq_client_info_set_client(client, -1);
    while (alsa.snd_seq_query_next_client(mSequencer->mHandle, client) >= 0) {
        alsa.snd_seq_port_info_set_client(port, alsa.snd_seq_client_info_get_client(client));
        alsa.snd_seq_port_info_set_port(port, -1);
        while (alsa.snd_seq_query_next_port(mSequencer->mHandle, port) >= 0) {
            const char* name = alsa.snd_seq_port_info_get_name(port);
            // The name is copied here, before the next query overwrites the record that holds it.
            ports.push_back({alsa.snd_seq_port_info_get_client(port), alsa.snd_seq_port_info_get_port(port),
                             alsa.snd_seq_port_info_get_capability(port), name != nullptr ? name : ""});
        }
    }
    alsa.snd_seq_port_info_free(port);
    alsa.snd_seq_client_info_free(client);
    return SelectSequencerPorts(ports, mSequencer->mClient, outputs);
}

std::vector<std::string> AlsaMidiPorts::GetOutputNames()
{
    std::vector<std::string> names;
    // A name's position is the index OpenOutput expects, so nothing is filtered or merged here and
    // equal names stay separate entries.
    for (const SequencerPortInfo& port : ListPorts(true))
        names.push_back(port.name);
    return names;
}

std::vector<std::string> AlsaMidiPorts::GetInputNames()
{
    std::vector<std::string> names;
    for (const SequencerPortInfo& port : ListPorts(false))
        names.push_back(port.name);
    return names;
}

std::shared_ptr<IMidiOutputPort> AlsaMidiPorts::OpenOutput(std::size_t index)
{
    // The index counts in a list taken now, so it matches earlier names only while the set of
    // ports is unchanged. It has to be taken before the lock below, which ListPorts also takes.
    const std::vector<SequencerPortInfo> ports = ListPorts(true);
    // Also covers a missing sequencer: the list is then empty and every index is refused, so
    // mSequencer is not null below.
    if (index >= ports.size())
        return nullptr;
    const SequencerPortInfo& target = ports[index];
    const AlsaLibrary& alsa = mSequencer->mAlsa;
    snd_midi_event_t* encoder = nullptr;
    if (alsa.snd_midi_event_new(kMaxShortMessage, &encoder) < 0)
        return nullptr;
    std::unique_lock lock(mSequencer->mLock);
    // The port is the source of the events, hence READ; without SUBS_READ it does not show up as
    // an input in another instance's list.
    const int port = alsa.snd_seq_create_simple_port(mSequencer->mHandle, "output", SND_SEQ_PORT_CAP_READ, kOwnPortType);
    if (port < 0) {
        KLOG_WHEN_ENABLED("midi", LOG_ERROR, "a MIDI output port could not be made: ", alsa.Error(port));
        alsa.snd_midi_event_free(encoder);
        return nullptr;
    }
    const int result = alsa.snd_seq_connect_to(mSequencer->mHandle, port, target.client, target.port);
    if (result < 0) {
        KLOG_WHEN_ENABLED("midi", LOG_ERROR, "the MIDI output ", target.name, " could not be opened: ", alsa.Error(result));
        // Until an AlsaOutput owns them, the port and the encoder have to be released by hand on
        // each failing path.
        alsa.snd_seq_delete_simple_port(mSequencer->mHandle, port);
        alsa.snd_midi_event_free(encoder);
        return nullptr;
    }
    lock.unlock();
    return std::make_shared<AlsaOutput>(mSequencer, port, encoder);
}

std::unique_ptr<IMidiInputPort> AlsaMidiPorts::OpenInput(std::size_t index, MidiInputHandler handler)
{
    const std::vector<SequencerPortInfo> ports = ListPorts(false);
    // An empty handler is refused here, because calling it for the first message would throw on
    // the reading thread.
    if (index >= ports.size() || !handler)
        return nullptr;
    // Only the library reference is taken from the shared client; the input does not use its
    // handle or its lock.
    return AlsaInput::Open(mSequencer->mAlsa, mClientName, ports[index], std::move(handler));
}

} // namespace Kestova::WrapperLib
