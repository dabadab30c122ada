#pragma once

// A small VST 2 host for tests and the command line: loads a module with dlopen, makes effects
// through a chosen entry, answers and records the effect's host callbacks, plays notes into it,
// moves parameters and carries chunks. It uses the interface header the plug-in side uses.
//
// Threads: an effect is driven from one thread (the caller's). Callbacks may arrive on any
// thread (a plug-in's own); the record is guarded.

#include "platform/vst2/Vst2Abi.h"

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Zeph::Vst2Host {

// How the host answers.
struct HostOptions
{
    std::intptr_t version = Vst2::kFormatVersion; // 0: a host the plug-in must refuse
    bool productString = true;                    // answers kHostGetProductString
    std::string product = "Zeph Probe";
    bool vendorCallbacks = false;                 // answers the vendor callbacks' capability query
    std::intptr_t vendorAnswer = 1;               // the answer to kHostVendorSpecific
    std::intptr_t sizeWindowAnswer = 1;
    // Renders offline and says so (kHostGetCurrentProcessLevel answers kProcessLevelOffline;
    // otherwise 0, a host that does not say). That question is answered without being recorded.
    bool offline = false;
};

// One host callback as the effect made it.
struct Callback
{
    std::int32_t opcode = 0;
    std::int32_t index = 0;
    std::intptr_t value = 0;
    float opt = 0.0f;
    std::string text;                 // kHostCanDo: the capability asked
    std::vector<std::uint8_t> payload; // kHostVendorSpecific: `value` bytes (at most 64) at the pointer
};

class Module
{
public:
    Module() = default;
    ~Module();
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;
    bool Open(const std::string& path);
    // The entry named `name` ("VSTPluginMain", "main" or "MAIN"), null when the module has none.
    Vst2::EntryFunction Entry(const std::string& name) const;
    const std::string& Error() const { return mError; }

private:
    void* mHandle = nullptr;
    std::string mError;
};

struct Note
{
    int pitch = 60;
    int velocity = 100;
    double on = 0.0;  // seconds
    double off = 1.0; // seconds
};

// A raw MIDI message (one to three bytes) at a time, seconds.
struct RawMidi
{
    std::array<std::uint8_t, 3> bytes{};
    double at = 0.0;
};

// A parameter move at a time: setParameter(index, value) before the block that holds `at`.
struct ParameterMove
{
    std::int32_t index = 0;
    float value = 0.0f;
    double at = 0.0;
};

class Effect
{
public:
    // Calls the entry with this host's callback. Null (error set) when the entry answers null.
    static std::unique_ptr<Effect> Make(Vst2::EntryFunction entry, const HostOptions& options, std::string& error);
    ~Effect();
    Effect(const Effect&) = delete;
    Effect& operator=(const Effect&) = delete;

    Vst2::Effect* Record() const { return mEffect; }
    std::intptr_t Dispatch(std::int32_t opcode, std::int32_t index = 0, std::intptr_t value = 0, void* ptr = nullptr,
                           float opt = 0.0f);
    // kOpClose (the effect is gone afterwards; the destructor does it otherwise).
    void Close();

    // Sample rate, block size and mains on.
    void Start(double sampleRate, std::int32_t blockSize);
    void Stop();
    // Plays `notes` (and `moves`) for `seconds` in blocks of the started size; output per channel.
    // Raw messages join the notes at their frames (after notes of the same frame).
    bool Render(const std::vector<Note>& notes, const std::vector<ParameterMove>& moves, double seconds,
                std::vector<std::vector<float>>& output, const std::vector<RawMidi>& raw = {});
    // One block with these MIDI messages (each three bytes at a frame) through kOpProcessEvents.
    void SendMidi(const std::vector<std::pair<std::int32_t, std::vector<std::uint8_t>>>& messages);

    std::vector<std::uint8_t> GetChunk();
    bool SetChunk(const std::vector<std::uint8_t>& chunk);
    std::string ParamName(std::int32_t index);
    std::string ParamLabel(std::int32_t index);
    std::string ParamDisplay(std::int32_t index);
    std::string Text(std::int32_t opcode, std::int32_t index = 0);
    std::intptr_t CanDo(const std::string& text);

    std::vector<Callback> Callbacks() const;
    void ClearCallbacks();
    const HostOptions& Options() const { return mOptions; }
    double SampleRate() const { return mSampleRate; }
    std::int32_t BlockSize() const { return mBlockSize; }

    static std::intptr_t HostCallback(Vst2::Effect* effect, std::int32_t opcode, std::int32_t index,
                                      std::intptr_t value, void* ptr, float opt);

private:
    explicit Effect(const HostOptions& options) : mOptions(options) {}
    std::intptr_t Answer(std::int32_t opcode, std::int32_t index, std::intptr_t value, void* ptr, float opt);

    HostOptions mOptions;
    Vst2::Effect* mEffect = nullptr;
    double mSampleRate = 48000.0;
    std::int32_t mBlockSize = 512;
    bool mStarted = false;
    mutable std::mutex mLock;
    std::vector<Callback> mCallbacks;
};

// Prints a four-character code as text when it is printable, else as hex.
std::string FourCharText(std::int32_t code);

} // namespace Zeph::Vst2Host
