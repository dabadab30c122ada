/*
 * Lists the sockets in a checked folder as JUCE output devices and plays through them. The device
 * type scans the folder for names and builds a device for a chosen one; the device connects and
 * learns its rates and block sizes at once, so one that fails is dropped before JUCE sees it.
 * Opening agrees on a rate and block and sizes the buffers, starting runs a thread that answers
 * the card's requests, and stopping joins that thread. The socket descriptor is shared: the
 * message thread changes it while no device thread runs, and the device thread closes it when the
 * card fails. Hence open, stop and the destructor join before they touch what the thread uses.
 */
#include "SocketDevice.h"

#include "SocketCardWire.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace Zeph::Standalone {

namespace {

constexpr int kAnswerTimeoutMs = 2000;
// The longest single wait on the socket. It also bounds how late the device's thread notices a
// stop while the card is silent, about 50 ms.
constexpr int kWaitSliceMs = 50;

// Reads errno, so it has to run before another call, such as close(), can overwrite it.
std::string Errno(const char* what)
{
    return std::string(what) + ": " + std::strerror(errno);
}

// A connected card's socket, or -1 with `error` set.
int ConnectCard(const std::string& path, std::string& error)
{
    struct stat info{};
    // lstat looks at the entry itself, so a symbolic link is reported as a link and fails the
    // socket test below.
    if (lstat(path.c_str(), &info) != 0) {
        error = Errno(path.c_str());
        return -1;
    }
    if (!S_ISSOCK(info.st_mode) || info.st_uid != geteuid()) {
        error = path + " is not a socket of this user";
        return -1;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The terminating zero must fit too: with Linux's 108-byte sun_path the longest path accepted
    // is 107 bytes, and the copy below takes size + 1.
    if (path.size() >= sizeof(address.sun_path)) {
        error = path + ": the path is too long for a socket";
        return -1;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = Errno("socket");
        return -1;
    }
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        error = Errno(path.c_str());
        close(fd);
        return -1;
    }
    // The file's owner was checked by path, and the path could name something else by the time of
    // the connect. These credentials belong to the connection itself, so they hold for the program
    // actually reached.
    ucred peer{};
    socklen_t length = sizeof(peer);
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || length != sizeof(peer) || peer.uid != geteuid()) {
        error = path + ": the card runs as another user (uid " + std::to_string(peer.uid) + "): refused";
        close(fd);
        return -1;
    }
    return fd;
}

// A SOCK_SEQPACKET send passes the whole message as one unit, so there is no loop for a remainder.
// MSG_NOSIGNAL turns a hung-up card into an error return; without it SIGPIPE would end the whole
// program.
bool SendAll(int fd, const std::vector<std::uint8_t>& message)
{
    return send(fd, message.data(), message.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(message.size());
}

// One message into `buffer` (its size set to what came), waiting up to `timeoutMs`. 0 timed out,
// 1 a message, -1 the card hung up or sent more than the wire allows (`error` set).
int Receive(int fd, std::vector<std::uint8_t>& buffer, int timeoutMs, std::string& error)
{
    pollfd wait{fd, POLLIN, 0};
    const int ready = poll(&wait, 1, timeoutMs);
    if (ready == 0)
        return 0;
    if (ready < 0) {
        // A signal that interrupts the wait counts as a time-out: the callers loop anyway and look
        // at their own end condition again.
        if (errno == EINTR)
            return 0;
        error = Errno("poll");
        return -1;
    }
    buffer.resize(SocketCard::kMaxMessage);
    // With MSG_TRUNC, recv returns the message's real length even when the buffer was shorter. A
    // 70000-byte message gives 70000 against a 65536-byte buffer, which the size test below
    // catches; without the flag it would pass as a cut-off message.
    const ssize_t got = recv(fd, buffer.data(), buffer.size(), MSG_TRUNC);
    if (got <= 0) {
        error = got == 0 ? "the card hung up" : Errno("recv");
        return -1;
    }
    if (static_cast<std::size_t>(got) > buffer.size()) {
        error = "the card sent a message of " + std::to_string(got) + " bytes (at most "
                + std::to_string(SocketCard::kMaxMessage) + ")";
        return -1;
    }
    buffer.resize(static_cast<std::size_t>(got));
    return 1;
}

// Asks and waits for the answer (a MIDI message arriving first is dropped); false with `error` set.
bool Ask(int fd, const std::vector<std::uint8_t>& question, std::vector<std::uint8_t>& answer, std::string& error)
{
    if (!SendAll(fd, question)) {
        error = Errno("send");
        return false;
    }
    // At most 40 rounds (2000 / 50). A skipped message uses up a round like a time-out does, so a
    // card that keeps sending other things can't hold the caller forever.
    for (int waited = 0; waited < kAnswerTimeoutMs; waited += kWaitSliceMs) {
        const int got = Receive(fd, answer, kWaitSliceMs, error);
        if (got < 0)
            return false;
        // A card that was playing may still have PULL or MIDI messages queued from before the
        // stop. They are not the answer, and taking one for it would make a reopen fail as
        // malformed.
        if (got > 0 && !SocketCard::IsKind(answer.data(), answer.size(), "MIDI")
            && !SocketCard::IsKind(answer.data(), answer.size(), "PULL"))
            return true;
    }
    error = "the card did not answer within " + std::to_string(kAnswerTimeoutMs) + " ms";
    return false;
}

// One card as an output-only stereo device. While mFd is 0 or more outside a connection attempt,
// INFO has been answered and both mRates and mBlocks hold at least one value, because a failed
// Describe is followed by Disconnect.
class SocketDevice : public juce::AudioIODevice
{
public:
    SocketDevice(const std::string& name, const std::string& path, DeviceMidiSink* sink)
        : juce::AudioIODevice(name, kSocketDeviceType), mPath(path), mSink(sink)
    {
        // Connects right away, since JUCE asks for rates and block sizes before it opens a device.
        // This can block the caller for the answer time-out. A failure in either step leaves mFd
        // at -1, which Usable reports.
        std::string error;
        if (Connect(error) && !Describe(error))
            Disconnect();
        mLastError = error;
    }
    ~SocketDevice() override
    {
        // The order matters: close() joins the thread, which may be polling the descriptor that
        // Disconnect then closes. A std::thread destroyed while still joinable would end the
        // program.
        close();
        Disconnect();
    }

    juce::StringArray getOutputChannelNames() override { return {"Left", "Right"}; }
    juce::StringArray getInputChannelNames() override { return {}; }
    juce::Array<double> getAvailableSampleRates() override
    {
        juce::Array<double> rates;
        for (const std::uint32_t rate : mRates)
            rates.add(rate);
        return rates;
    }
    juce::Array<int> getAvailableBufferSizes() override
    {
        juce::Array<int> blocks;
        for (const std::uint32_t block : mBlocks)
            blocks.add(static_cast<int>(block));
        return blocks;
    }
    // The first block size the card lists serves as its default; 256 stands in while no list has
    // been read.
    int getDefaultBufferSize() override { return mBlocks.empty() ? 256 : static_cast<int>(mBlocks.front()); }

    juce::String open(const juce::BigInteger&, const juce::BigInteger& outputs, double rate, int block) override
    {
        // Joins a running thread first, so that mFd, the buffers and mBlock can be read and
        // replaced here without a race.
        close();
        std::string error;
        // The connection is kept between opens. It is made again only after a failure closed it,
        // and the lists are then read afresh, as the card may now offer others.
        if (mFd < 0 && (!Connect(error) || !Describe(error))) {
            Disconnect();
            return mLastError = "socket card " + getName().toStdString() + ": " + error;
        }
        // A rate or block of zero or less means the card's first choice. The cast drops a
        // fraction, so 44100.5 is looked up as 44100.
        const auto asked = static_cast<std::uint32_t>(rate > 0.0 ? rate : mRates.front());
        const auto frames = static_cast<std::uint32_t>(block > 0 ? block : getDefaultBufferSize());
        if (std::find(mRates.begin(), mRates.end(), asked) == mRates.end()
            || std::find(mBlocks.begin(), mBlocks.end(), frames) == mBlocks.end())
            return mLastError = "socket card " + getName().toStdString() + " does not play " + std::to_string(asked) + " Hz in blocks of "
                                + std::to_string(frames);
        std::vector<std::uint8_t> question = SocketCard::Message("OPEN");
        SocketCard::PutWord(question, asked);
        SocketCard::PutWord(question, frames);
        std::vector<std::uint8_t> answer;
        if (!Ask(mFd, question, answer, error)) {
            Disconnect();
            return mLastError = "socket card " + getName().toStdString() + ": " + error;
        }
        // A refusal is a well-formed answer, so the connection stays up and another rate or block
        // can be tried at once. Time-outs and malformed answers disconnect instead.
        if (SocketCard::IsKind(answer.data(), answer.size(), "FAIL")) {
            std::string reason(answer.begin() + 4, answer.begin() + static_cast<std::ptrdiff_t>(std::min(answer.size(), 4 + SocketCard::kMaxText)));
            // The text comes from another program: control characters are replaced so that a
            // newline or tab can't split a line it is printed in.
            std::replace_if(reason.begin(), reason.end(), [](char c) { return c < 0x20 || c == 0x7F; }, '?');
            return mLastError = "socket card " + getName().toStdString() + " refused: " + reason;
        }
        if (!SocketCard::IsKind(answer.data(), answer.size(), "OKAY") || answer.size() != 4) {
            Disconnect();
            return mLastError = "socket card " + getName().toStdString() + ": a malformed answer to OPEN";
        }
        mRate = asked;
        mBlock = frames;
        mOutputs = outputs;
        // Clears the channels above the two the card has. If the highest bit asked for is 5, four
        // bits from 2 on are cleared (2 to 5); with a highest bit of 1, or no bit at all, the
        // count is 0 and nothing changes.
        mOutputs.setRange(2, std::max(0, mOutputs.getHighestBit() - 1), false);
        mLeft.assign(mBlock, 0.0f);
        mRight.assign(mBlock, 0.0f);
        mData = SocketCard::Message("DATA");
        SocketCard::PutWord(mData, mBlock);
        // Eight header bytes (kind and frame count), then two floats a frame: a block of 256 takes
        // 8 + 256 * 2 * 4 = 2056 bytes. The header stays as written here; Run overwrites just the
        // samples.
        mData.resize(8 + std::size_t{mBlock} * SocketCard::kChannels * sizeof(float));
        // Receive resizes this buffer to the full message size every time. Reserving it here keeps
        // the audio thread from allocating.
        mReceived.reserve(SocketCard::kMaxMessage);
        mOpen = true;
        mLastError.clear();
        return {};
    }
    void close() override
    {
        stop();
        mOpen = false;
    }
    bool isOpen() override { return mOpen; }

    void start(juce::AudioIODeviceCallback* callback) override
    {
        if (!mOpen || callback == nullptr || mFd < 0)
            return;
        // Ends an earlier run and tells its callback before the new one is prepared, so two
        // threads never share the socket.
        stop();
        // The callback prepares itself before the thread exists, so its first block can't come too
        // early.
        callback->audioDeviceAboutToStart(this);
        mCallback = callback;
        mStop = false;
        mThread = std::thread([this] { Run(); });
    }
    // Must not run on the device's own thread, which cannot join itself. Calling it again, or with
    // nothing started, does nothing.
    void stop() override
    {
        // A thread that ended by itself is still joinable, so it is collected here as well, and
        // the join makes mLostReason readable.
        if (mThread.joinable()) {
            mStop = true;
            mThread.join();
            if (mEnded)
                mLastError = juce::String::fromUTF8(mLostReason.c_str());
        }
        if (mCallback != nullptr) {
            // Told after the join, so no block is asked of the callback once it has heard that it
            // stopped.
            mCallback->audioDeviceStopped();
            mCallback = nullptr;
        }
    }
    // mEnded is needed because a thread that lost its card stays joinable until stop().
    bool isPlaying() override { return mThread.joinable() && !mEnded; }
    juce::String getLastError() override { return mLastError; }
    int getCurrentBufferSizeSamples() override { return static_cast<int>(mBlock); }
    double getCurrentSampleRate() override { return mRate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return mOutputs; }
    juce::BigInteger getActiveInputChannels() const override { return {}; }
    int getOutputLatencyInSamples() override { return static_cast<int>(mBlock); }
    int getInputLatencyInSamples() override { return 0; }

    bool Usable() const { return mFd >= 0; }

private:
    bool Connect(std::string& error)
    {
        mFd = ConnectCard(mPath, error);
        return mFd >= 0;
    }
    void Disconnect()
    {
        if (mFd >= 0)
            ::close(mFd);
        mFd = -1;
    }
    bool Describe(std::string& error)
    {
        std::vector<std::uint8_t> answer;
        if (!Ask(mFd, SocketCard::Message("INFO"), answer, error))
            return false;
        if (!SocketCard::ReadCaps(answer.data(), answer.size(), mRates, mBlocks)) {
            error = "a malformed answer to INFO";
            return false;
        }
        return true;
    }

    // The device's thread: one block per PULL, MIDI to the sink, until stopped or the card breaks
    // the wire (then the callback hears why, once).
    void Run()
    {
        mEnded = false;
        std::string error;
        while (!mStop) {
            const int got = Receive(mFd, mReceived, kWaitSliceMs, error);
            if (got == 0)
                continue;
            if (got < 0)
                break;
            const std::uint8_t* data = mReceived.data();
            const std::size_t size = mReceived.size();
            if (SocketCard::IsKind(data, size, "PULL") && size == 4) {
                // The callback fills two separate channel buffers, which are then interleaved into
                // the message: frame 3 has its left sample at byte 32 (8 + 8 * 3) and its right at
                // byte 36.
                float* outputs[2] = {mLeft.data(), mRight.data()};
                mCallback->audioDeviceIOCallbackWithContext(nullptr, 0, outputs, 2, static_cast<int>(mBlock), {});
                auto* samples = mData.data() + 8;
                for (std::uint32_t k = 0; k < mBlock; ++k) {
                    std::memcpy(samples + 8 * k, &mLeft[k], sizeof(float));
                    std::memcpy(samples + 8 * k + 4, &mRight[k], sizeof(float));
                }
                if (!SendAll(mFd, mData)) {
                    error = Errno("send");
                    break;
                }
            } else if (SocketCard::IsKind(data, size, "MIDI") && size >= 6
                       && static_cast<int>(size) - 4 == SocketCard::ChannelMessageSize(data[4])
                       && std::all_of(data + 5, data + size, [](std::uint8_t b) { return b < 0x80; })) {
                // Reached only by a complete channel message: a note-on (0x90) must come in 7
                // bytes, a program change (0xC0) in 6. A system status has size 0 and so never
                // matches. The sink gets the bytes without the kind, valid until the next Receive.
                if (mSink != nullptr)
                    mSink->DeviceMidi(data + 4, static_cast<int>(size - 4));
            } else {
                // A late OKAY or a PULL with extra bytes lands here too. The kind is quoted only
                // when four bytes came, and its unprintable bytes are replaced below.
                error = "the card sent a malformed message (" + std::to_string(size) + " bytes"
                        + (size >= 4 ? ", kind \"" + std::string(data, data + 4) + "\"" : std::string()) + ")";
                std::replace_if(error.begin(), error.end(), [](char c) { return c < 0x20 || c == 0x7F; }, '?');
                break;
            }
        }
        // After an asked stop nothing is reported and the connection stays up for the next open.
        if (!mStop) {
            // The card is gone: a later open connects again.
            mEnded = true;
            Disconnect();
            mLostReason = "socket card " + getName().toStdString() + ": " + error;
            std::fprintf(stderr, "zeph-standalone: %s\n", mLostReason.c_str());
            mCallback->audioDeviceError(juce::String::fromUTF8(mLostReason.c_str()));
        }
    }

    std::string mPath;
    DeviceMidiSink* mSink;
    int mFd = -1;
    std::vector<std::uint32_t> mRates;
    std::vector<std::uint32_t> mBlocks;
    std::uint32_t mRate = 48000;
    std::uint32_t mBlock = 256;
    juce::BigInteger mOutputs;
    bool mOpen = false;
    juce::String mLastError;
    juce::AudioIODeviceCallback* mCallback = nullptr;
    std::thread mThread;
    // Set by the thread that stops the device and polled by Run between messages; mEnded goes the
    // other way. Both are atomic because they are read while the other thread runs.
    std::atomic<bool> mStop{false};
    std::atomic<bool> mEnded{false};
    std::string mLostReason; // the device's thread's, read after it ended
    std::vector<float> mLeft;
    std::vector<float> mRight;
    std::vector<std::uint8_t> mData;
    std::vector<std::uint8_t> mReceived;
};

class SocketDeviceType : public juce::AudioIODeviceType
{
public:
    explicit SocketDeviceType(DeviceMidiSink* sink) : juce::AudioIODeviceType(kSocketDeviceType), mSink(sink) {}

    void scanForDevices() override
    {
        // Cleared before the folder check, so a folder that is gone or refused leaves an empty
        // list and not the last scan's cards.
        mNames.clear();
        const std::string folder = SocketCardFolder();
        const std::string refusal = CheckSocketCardFolder(folder);
        if (!refusal.empty()) {
            // A folder that is not there is no cards; one that is unsafe is said once per scan.
            if (access(folder.c_str(), F_OK) == 0)
                std::fprintf(stderr, "zeph-standalone: socket cards: %s\n", refusal.c_str());
            return;
        }
        DIR* dir = opendir(folder.c_str());
        if (dir == nullptr)
            return;
        while (const dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            struct stat info{};
            // The leading-dot test skips the folder's own "." and ".." along with hidden entries.
            // An entry that vanished since readdir fails lstat and is skipped.
            if (name.empty() || name[0] == '.' || lstat((folder + "/" + name).c_str(), &info) != 0)
                continue;
            // Nothing is connected during a scan, so a socket whose program has ended is still
            // listed; creating its device then fails.
            if (S_ISSOCK(info.st_mode) && info.st_uid == geteuid())
                mNames.add(juce::String::fromUTF8(name.c_str()));
        }
        closedir(dir);
        // Natural order puts "card2" before "card10". The first name is also the default device.
        mNames.sortNatural();
    }
    juce::StringArray getDeviceNames(bool wantInputNames) const override { return wantInputNames ? juce::StringArray() : mNames; }
    int getDefaultDeviceIndex(bool forInput) const override { return forInput || mNames.isEmpty() ? -1 : 0; }
    int getIndexOfDevice(juce::AudioIODevice* device, bool asInput) const override
    {
        return device == nullptr || asInput ? -1 : mNames.indexOf(device->getName());
    }
    bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice* createDevice(const juce::String& outputName, const juce::String&) override
    {
        // The name must come from the last scan, so it is a plain entry of the folder and not a
        // path of its own. The folder is checked again because its owner or mode may have changed
        // since.
        if (!mNames.contains(outputName) || !CheckSocketCardFolder(SocketCardFolder()).empty())
            return nullptr;
        auto device = std::make_unique<SocketDevice>(outputName.toStdString(), SocketCardFolder() + "/" + outputName.toStdString(), mSink);
        if (!device->Usable()) {
            std::fprintf(stderr, "zeph-standalone: %s\n", device->getLastError().toRawUTF8());
            return nullptr;
        }
        // JUCE takes ownership of the returned pointer.
        return device.release();
    }

private:
    DeviceMidiSink* mSink;
    juce::StringArray mNames;
};

} // namespace

// Read from the environment at each call. An empty variable counts as unset, and XDG_RUNTIME_DIR
// counts only as an absolute path. The last choice carries the effective user id, such as
// /tmp/zeph-audio-1000, the same id the owner check compares.
std::string SocketCardFolder()
{
    if (const char* folder = std::getenv("ZEPH_AUDIO_SOCKETS"); folder != nullptr && *folder != 0)
        return folder;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime == '/')
        return std::string(runtime) + "/zeph-audio";
    return "/tmp/zeph-audio-" + std::to_string(geteuid());
}

std::string CheckSocketCardFolder(const std::string& folder)
{
    struct stat info{};
    if (lstat(folder.c_str(), &info) != 0)
        return folder + ": " + std::strerror(errno);
    // Tested before the folder test, which a link would also fail under lstat, so that a link gets
    // its own reason.
    if (S_ISLNK(info.st_mode))
        return folder + " is a symbolic link: refused";
    if (!S_ISDIR(info.st_mode))
        return folder + " is not a folder";
    if (info.st_uid != geteuid())
        return folder + " belongs to another user: refused";
    // No permission bit for group or others may be set: 0755 & 077 leaves 055 and is refused as
    // "755", while 0700 leaves 0. The three digits are taken from the mode one by one, since
    // to_string would print it in decimal.
    if ((info.st_mode & 077) != 0)
        return folder + " may be entered by other users (mode " + std::to_string((info.st_mode >> 6) & 7)
               + std::to_string((info.st_mode >> 3) & 7) + std::to_string(info.st_mode & 7) + ", needs 700): refused";
    return {};
}

std::unique_ptr<juce::AudioIODeviceType> CreateSocketDeviceType(DeviceMidiSink* sink)
{
    return std::make_unique<SocketDeviceType>(sink);
}

} // namespace Zeph::Standalone
