/*
 * Brings MIDI and audio together in the device's callback. MIDI from three sources waits in
 * separate rings; a callback empties them into one buffer, lets the plug-in render in place, then
 * copies the result to the device and to the take. audioDeviceAboutToStart has to run before the
 * first callback, since it sizes the buffer that bounds each block. The take has no lock, so
 * KeepTake belongs before the start and WriteTake after the stop. The null device keeps the same
 * order of calls with a thread in place of hardware.
 */
#include "AudioOutput.h"

#include "render/WavFile.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace Zeph::Standalone {

namespace {

constexpr double kDefaultRate = 48000.0;
constexpr int kDefaultBlock = 256;

// Plays into nothing at the pace of a real device: a thread calls the callback once per block.
class NullDevice : public juce::AudioIODevice, private juce::Thread
{
public:
    NullDevice() : juce::AudioIODevice(kNullDeviceType, kNullDeviceType), juce::Thread("null audio device") {}
    ~NullDevice() override { close(); }

    juce::StringArray getOutputChannelNames() override { return {"Left", "Right"}; }
    juce::StringArray getInputChannelNames() override { return {}; }
    juce::Array<double> getAvailableSampleRates() override { return {44100.0, 48000.0, 88200.0, 96000.0}; }
    juce::Array<int> getAvailableBufferSizes() override { return {64, 128, 256, 512, 1024, 2048}; }
    int getDefaultBufferSize() override { return kDefaultBlock; }

    // Closing first means a reopened device never changes its rate or block under a running
    // thread. A rate or block of zero or less falls back to the defaults, 48000 and 256.
    juce::String open(const juce::BigInteger&, const juce::BigInteger& outputs, double rate, int block) override
    {
        close();
        mRate = rate > 0.0 ? rate : kDefaultRate;
        mBlock = block > 0 ? block : kDefaultBlock;
        mOutputs = outputs;
        // Clears the bits from 2 upwards, since run() delivers two channels. With channels 0 to 3
        // asked for, the highest bit is 3, so four bits from 2 on are cleared and 0 and 1 stay. An
        // empty set has highest bit -1 and nothing is cleared.
        mOutputs.setRange(2, mOutputs.getHighestBit() + 1, false);
        mOpen = true;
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
        if (!mOpen || callback == nullptr)
            return;
        // A callback that was already playing is stopped and told so before the new one is
        // prepared.
        stop();
        // The callback prepares itself and mCallback is set before the thread starts, because
        // run() uses the pointer without a check.
        callback->audioDeviceAboutToStart(this);
        mCallback = callback;
        startThread(juce::Thread::Priority::high);
    }
    // The thread ends before the callback hears of the stop, so audioDeviceStopped does not
    // overlap a block. Clearing mCallback makes a second stop, such as the one from close() in the
    // destructor, do nothing.
    void stop() override
    {
        if (isThreadRunning())
            stopThread(2000);
        if (mCallback != nullptr) {
            mCallback->audioDeviceStopped();
            mCallback = nullptr;
        }
    }
    bool isPlaying() override { return isThreadRunning(); }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return mBlock; }
    double getCurrentSampleRate() override { return mRate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return mOutputs; }
    juce::BigInteger getActiveInputChannels() const override { return {}; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

private:
    void run() override
    {
        std::vector<float> left(static_cast<std::size_t>(mBlock));
        std::vector<float> right(static_cast<std::size_t>(mBlock));
        float* outputs[2] = {left.data(), right.data()};
        const auto period = std::chrono::duration<double>(mBlock / mRate);
        using Clock = std::chrono::steady_clock;
        auto next = Clock::now();
        while (!threadShouldExit()) {
            mCallback->audioDeviceIOCallbackWithContext(nullptr, 0, outputs, 2, mBlock, {});
            // The next deadline counts from the last deadline, not from now, so the time spent in
            // the callback does not add up to drift. With 256 frames at 48000 the period is about
            // 5.33 ms. After a short delay the deadline is already past, sleep_until returns at
            // once and the missed blocks follow without a pause.
            next += std::chrono::duration_cast<Clock::duration>(period);
            // A run that fell far behind (a stopped debugger, a busy machine) starts its clock again.
            if (Clock::now() - next > std::chrono::seconds(1))
                next = Clock::now();
            std::this_thread::sleep_until(next);
        }
    }

    double mRate = kDefaultRate;
    int mBlock = kDefaultBlock;
    juce::BigInteger mOutputs;
    bool mOpen = false;
    juce::AudioIODeviceCallback* mCallback = nullptr;
};

// One string is the type's name, the sole device's name and the name createDevice accepts, so the
// three have to stay equal.
class NullDeviceType : public juce::AudioIODeviceType
{
public:
    NullDeviceType() : juce::AudioIODeviceType(kNullDeviceType) {}
    void scanForDevices() override {}
    juce::StringArray getDeviceNames(bool wantInputNames) const override
    {
        return wantInputNames ? juce::StringArray() : juce::StringArray(kNullDeviceType);
    }
    int getDefaultDeviceIndex(bool) const override { return 0; }
    int getIndexOfDevice(juce::AudioIODevice* device, bool asInput) const override
    {
        // There is one output device, so a device that is not null has index 0 on the output side;
        // as an input it has none.
        return device != nullptr && !asInput ? 0 : -1;
    }
    bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice* createDevice(const juce::String& outputName, const juce::String&) override
    {
        // An empty name also gets the device; another name gets null. The caller owns the new
        // object, as JUCE expects of createDevice.
        return outputName.isEmpty() || outputName == kNullDeviceType ? new NullDevice() : nullptr;
    }
};

} // namespace

std::unique_ptr<juce::AudioIODeviceType> CreateNullDeviceType()
{
    return std::make_unique<NullDeviceType>();
}

bool MidiInbox::Push(const std::uint8_t* bytes, int size)
{
    if (size < 1 || size > 3)
        return false;
    int start1 = 0;
    int size1 = 0;
    int start2 = 0;
    int size2 = 0;
    // AbstractFifo keeps one slot free, so the 1024 slots hold at most 1023 waiting messages. The
    // free space comes as two spans because it may wrap round the end; for one message just one of
    // them has size 1, or neither when the ring is full.
    mFifo.prepareToWrite(1, start1, size1, start2, size2);
    if (size1 + size2 < 1)
        return false;
    Message& slot = mMessages[static_cast<std::size_t>(size1 > 0 ? start1 : start2)];
    slot.size = size;
    std::copy_n(bytes, size, slot.bytes.begin());
    // Publishes the slot to the reader. Done before the copy, it would let Drain read a
    // half-written message.
    mFifo.finishedWrite(1);
    return true;
}

void MidiInbox::Drain(juce::MidiBuffer& into)
{
    int start1 = 0;
    int size1 = 0;
    int start2 = 0;
    int size2 = 0;
    // Takes what is ready at this moment; a message pushed later waits for the next block.
    mFifo.prepareToRead(mFifo.getNumReady(), start1, size1, start2, size2);
    for (int k = 0; k < size1 + size2; ++k) {
        // Walks the first span and then the wrapped one, so arrival order holds. With start1 1022,
        // size1 2 and start2 0, k = 2 reads slot 0 + 2 - 2 = 0.
        const Message& message = mMessages[static_cast<std::size_t>(k < size1 ? start1 + k : start2 + k - size1)];
        into.addEvent(message.bytes.data(), message.size, 0);
    }
    // Frees the slots only after their bytes are copied, since the writer may fill them again at
    // once.
    mFifo.finishedRead(size1 + size2);
}

// Taking the given rate and block as already prepared lets a device that starts with the same
// values skip a second preparation. The reserved 3 * 1024 * 16 = 49152 bytes spare the audio
// thread from growing the MIDI buffer.
PluginPlayer::PluginPlayer(juce::AudioPluginInstance& instance, double rate, int block)
    : mInstance(instance), mRate(rate), mPreparedRate(rate), mPreparedBlock(block)
{
    // Room for three full inboxes (each event takes its time, its size and up to three bytes).
    mMidi.ensureSize(3 * kMidiInboxCapacity * 16);
}

// Fixes the take's length up front, so the callback only copies into it. Ten seconds at 48000 give
// 480000 frames per channel; a negative length gives zero frames and nothing is kept.
void PluginPlayer::KeepTake(double seconds, double rate)
{
    const auto frames = static_cast<std::size_t>(std::max(0.0, seconds * rate));
    for (auto& channel : mTake)
        channel.assign(frames, 0.0f);
    mKeptFrames = 0;
}

bool PluginPlayer::WriteTake(const std::string& path, int rate, std::string& error) const
{
    // Only the frames that were played are written, not the zeros behind them in a take that did
    // not fill up. `rate` goes into the file as given; the samples are not converted to it.
    const std::size_t frames = std::min(mKeptFrames.load(), mTake[0].size());
    const std::vector<float> left(mTake[0].begin(), mTake[0].begin() + static_cast<std::ptrdiff_t>(frames));
    const std::vector<float> right(mTake[1].begin(), mTake[1].begin() + static_cast<std::ptrdiff_t>(frames));
    return Demo::WriteStereoWav(path, left, right, rate, error);
}

void PluginPlayer::audioDeviceAboutToStart(juce::AudioIODevice* device)
{
    // Sized once here, before the first block: the callback itself allocates nothing. A device
    // opened at another rate or block (the settings) gets the plug-in prepared for it first.
    const double rate = device->getCurrentSampleRate();
    const int block = std::max(1, device->getCurrentBufferSizeSamples());
    // A device that reports no rate leaves the plug-in as it was prepared. Otherwise the old
    // resources are released before the new preparation, and the prepared values are remembered
    // for the next start.
    if (rate > 0.0 && (rate != mPreparedRate || block != mPreparedBlock)) {
        mInstance.releaseResources();
        mInstance.setRateAndBufferSizeDetails(rate, block);
        mInstance.prepareToPlay(rate, block);
        mPreparedRate = rate;
        mPreparedBlock = block;
    }
    mRate = rate > 0.0 ? rate : mRate;
    // The plug-in renders in place, so the buffer needs the larger of its input and output counts,
    // and at least two for stereo. A plug-in with no input and one output still gets two channels.
    const int channels = std::max(2, std::max(mInstance.getTotalNumInputChannels(), mInstance.getTotalNumOutputChannels()));
    mBuffer.setSize(channels, std::max(1, device->getCurrentBufferSizeSamples()));
}

void PluginPlayer::audioDeviceIOCallbackWithContext(const float* const*, int, float* const* outputs, int numOutputs,
                                                    int numSamples, const juce::AudioIODeviceCallbackContext&)
{
    // A device may ask for more than it announced: it gets silence past the prepared size.
    const int frames = std::min(numSamples, mBuffer.getNumSamples());
    // Without this the events of the last block would sound again.
    mMidi.clear();
    mMidiInbox.Drain(mMidi);
    mDeviceMidiInbox.Drain(mMidi);
    mHostMidiInbox.Drain(mMidi);
    // Refers to mBuffer's samples under a shorter length, so a small block needs no resizing.
    // Clearing it gives the plug-in silent inputs and removes the last block's output.
    juce::AudioBuffer<float> block(mBuffer.getArrayOfWritePointers(), mBuffer.getNumChannels(), frames);
    block.clear();
    mInstance.processBlock(block, mMidi);
    for (int channel = 0; channel < numOutputs; ++channel) {
        if (outputs[channel] == nullptr)
            continue;
        // A device with more outputs than the plug-in has channels repeats the last one: four
        // outputs over two channels get 0, 1, 1, 1.
        const float* from = block.getReadPointer(std::min(channel, block.getNumChannels() - 1));
        std::copy_n(from, frames, outputs[channel]);
        std::fill(outputs[channel] + frames, outputs[channel] + numSamples, 0.0f);
    }
    const std::size_t at = mKeptFrames.load();
    // The take fills up and then stays as it is. With 1000 frames of length and 900 kept, a block
    // of 256 finds room for 100, and later blocks find 0.
    const std::size_t room = mTake[0].size() - std::min(at, mTake[0].size());
    const std::size_t keep = std::min(room, static_cast<std::size_t>(frames));
    for (std::size_t channel = 0; channel < 2 && keep > 0; ++channel) {
        const float* from = block.getReadPointer(std::min(static_cast<int>(channel), block.getNumChannels() - 1));
        std::copy_n(from, keep, mTake[channel].begin() + static_cast<std::ptrdiff_t>(at));
    }
    // Stored after the samples are in place, so a thread that reads the count finds that many
    // frames already copied.
    mKeptFrames = at + keep;
    mPlayed += frames;
    // Each block counts at the rate in force, since one division of the total would be wrong after
    // a change of rate. A separate load and store is enough because only this callback writes the
    // value.
    if (mRate > 0.0)
        mPlayedSeconds = mPlayedSeconds.load() + frames / mRate;
}

void PluginPlayer::audioDeviceError(const juce::String& errorMessage)
{
    // The first error stays until TakeDeviceError fetches it; later ones are ignored until then,
    // which also keeps the buffer still while it is read.
    if (mDeviceErrorSet.load())
        return;
    const char* text = errorMessage.toRawUTF8();
    std::size_t k = 0;
    // Copies at most 511 bytes, which leaves room for the closing zero. The flag is set last, so
    // the reader does not see an unfinished text.
    for (; k + 1 < mDeviceError.size() && text[k] != 0; ++k)
        mDeviceError[k] = text[k];
    mDeviceError[k] = 0;
    mDeviceErrorSet = true;
}

std::string PluginPlayer::TakeDeviceError()
{
    if (!mDeviceErrorSet.load())
        return {};
    // The text is copied before the flag falls, because from then on the device's thread may write
    // the buffer again.
    std::string text(mDeviceError.data());
    mDeviceErrorSet = false;
    return text;
}

void PluginPlayer::DeviceMidi(const std::uint8_t* bytes, int size)
{
    // While the port is disabled its messages are discarded without counting as dropped.
    if (mDeviceMidiEnabled.load() && !mDeviceMidiInbox.Push(bytes, size))
        ++mDroppedMidi;
}

void PluginPlayer::HostMidi(const std::uint8_t* bytes, int size)
{
    if (!mHostMidiInbox.Push(bytes, size))
        ++mDroppedMidi;
}

void PluginPlayer::handleIncomingMidiMessage(juce::MidiInput*, const juce::MidiMessage& message)
{
    // Channel messages only (system exclusive and clock stay out of the fixed-size ring).
    if (message.getRawDataSize() > 3 || message.isSysEx() || message.getRawDataSize() < 1)
        return;
    if (!mMidiInbox.Push(message.getRawData(), message.getRawDataSize()))
        ++mDroppedMidi;
}

} // namespace Zeph::Standalone
