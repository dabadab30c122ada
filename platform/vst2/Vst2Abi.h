#pragma once

// The VST 2 binary interface as far as this code base uses it, on 64-bit Linux: the effect record
// a plug-in hands to its host, the dispatcher and host-callback operation numbers, and the event
// records of a MIDI block. Only layouts and numbers are fixed here; every name is our own.
// Plug-in and host side (tools/vst2host) both include this file, so the two cannot disagree.

#include <cstddef>
#include <cstdint>

namespace Vst2 {

struct Effect;

// The host's callback, also the shape of the plug-in's dispatcher: (effect, opcode, index, value,
// pointer, float) -> an integer answer.
using HostCallback = std::intptr_t (*)(Effect* effect, std::int32_t opcode, std::int32_t index, std::intptr_t value,
                                       void* ptr, float opt);
using DispatcherFunction = std::intptr_t (*)(Effect* effect, std::int32_t opcode, std::int32_t index,
                                             std::intptr_t value, void* ptr, float opt);
using ProcessFunction = void (*)(Effect* effect, float** inputs, float** outputs, std::int32_t frames);
using ProcessDoubleFunction = void (*)(Effect* effect, double** inputs, double** outputs, std::int32_t frames);
using SetParameterFunction = void (*)(Effect* effect, std::int32_t index, float value);
using GetParameterFunction = float (*)(Effect* effect, std::int32_t index);

// A four-character code as the format writes them: the first character in the highest byte.
constexpr std::int32_t FourCC(char a, char b, char c, char d)
{
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(static_cast<unsigned char>(a)) << 24)
                                     | (static_cast<std::uint32_t>(static_cast<unsigned char>(b)) << 16)
                                     | (static_cast<std::uint32_t>(static_cast<unsigned char>(c)) << 8)
                                     | static_cast<std::uint32_t>(static_cast<unsigned char>(d)));
}

constexpr std::int32_t kEffectMagic = FourCC('V', 's', 't', 'P');

// The effect record. Field order and sizes are the format's (the host reads them by offset).
struct Effect
{
    std::int32_t magic;
    DispatcherFunction dispatcher;
    ProcessFunction processAccumulating; // the format's oldest process call; kept callable
    SetParameterFunction setParameter;
    GetParameterFunction getParameter;
    std::int32_t numPrograms;
    std::int32_t numParams;
    std::int32_t numInputs;
    std::int32_t numOutputs;
    std::int32_t flags;
    std::intptr_t hostReserved1;
    std::intptr_t hostReserved2;
    std::int32_t initialDelay;
    std::int32_t unusedQualities1;
    std::int32_t unusedQualities2;
    float ioRatio;
    void* object; // the plug-in's own pointer
    void* user;   // the host's own pointer
    std::int32_t uniqueId;
    std::int32_t version;
    ProcessFunction processReplacing;
    ProcessDoubleFunction processDoubleReplacing;
    char future[56];
};

static_assert(sizeof(void*) == 8, "this layout is the 64-bit one");
static_assert(offsetof(Effect, dispatcher) == 8);
static_assert(offsetof(Effect, numPrograms) == 40);
static_assert(offsetof(Effect, flags) == 56);
static_assert(offsetof(Effect, initialDelay) == 80);
static_assert(offsetof(Effect, object) == 96);
static_assert(offsetof(Effect, uniqueId) == 112);
static_assert(offsetof(Effect, processReplacing) == 120);
static_assert(sizeof(Effect) == 192);

// Effect flags.
enum EffectFlags : std::int32_t
{
    kFlagHasEditor = 1 << 0,
    kFlagCanReplacing = 1 << 4,
    kFlagProgramChunks = 1 << 5,
    kFlagIsSynth = 1 << 8,
    kFlagNoSoundInStop = 1 << 9,
    kFlagCanDoubleReplacing = 1 << 12,
};

// Dispatcher operations (host -> plug-in).
enum PluginOpcode : std::int32_t
{
    kOpOpen = 0,
    kOpClose = 1,
    kOpSetProgram = 2,
    kOpGetProgram = 3,
    kOpSetProgramName = 4,
    kOpGetProgramName = 5,
    kOpGetParamLabel = 6,
    kOpGetParamDisplay = 7,
    kOpGetParamName = 8,
    kOpSetSampleRate = 10,
    kOpSetBlockSize = 11,
    kOpMainsChanged = 12,
    kOpEditGetRect = 13,
    kOpEditOpen = 14,
    kOpEditClose = 15,
    kOpEditIdle = 19,
    kOpGetChunk = 23,
    kOpSetChunk = 24,
    kOpProcessEvents = 25,
    kOpCanBeAutomated = 26,
    kOpString2Parameter = 27,
    kOpGetProgramNameIndexed = 29,
    kOpGetInputProperties = 33,
    kOpGetOutputProperties = 34,
    kOpGetPlugCategory = 35,
    kOpSetBypass = 44,
    kOpGetEffectName = 45,
    kOpGetVendorString = 47,
    kOpGetProductString = 48,
    kOpGetVendorVersion = 49,
    kOpVendorSpecific = 50,
    kOpCanDo = 51,
    kOpGetTailSize = 52,
    kOpGetParameterProperties = 56,
    kOpGetVstVersion = 58,
    kOpEditKeyDown = 59,
    kOpEditKeyUp = 60,
    kOpBeginSetProgram = 67,
    kOpEndSetProgram = 68,
    kOpStartProcess = 71,
    kOpStopProcess = 72,
    kOpSetProcessPrecision = 77,
};

// Host-callback operations (plug-in -> host).
enum HostOpcode : std::int32_t
{
    kHostAutomate = 0,
    kHostVersion = 1,
    kHostCurrentId = 2,
    kHostIdle = 3,
    kHostGetTime = 7,
    kHostProcessEvents = 8,
    kHostIoChanged = 13,
    kHostSizeWindow = 15,
    kHostGetSampleRate = 16,
    kHostGetBlockSize = 17,
    kHostGetCurrentProcessLevel = 23,
    kHostGetVendorString = 32,
    kHostGetProductString = 33,
    kHostGetVendorVersion = 34,
    kHostVendorSpecific = 35,
    kHostCanDo = 37,
    kHostUpdateDisplay = 42,
    kHostBeginEdit = 43,
    kHostEndEdit = 44,
};

// What kHostGetCurrentProcessLevel answers: the host renders offline (faster or slower than real
// time, every block waited for); 0 is a host that does not say.
constexpr std::intptr_t kProcessLevelOffline = 4;

// Plug-in categories (kOpGetPlugCategory).
enum PlugCategory : std::int32_t
{
    kCategoryUnknown = 0,
    kCategoryEffect = 1,
    kCategorySynth = 2,
};

// Text sizes the host's buffers are guaranteed to hold (terminator included).
constexpr std::size_t kMaxProgramNameLength = 24;
constexpr std::size_t kMaxParamTextLength = 8; // label, display and name in the format's words
constexpr std::size_t kMaxNameLength = 64;     // effect, vendor and product names
constexpr std::int32_t kFormatVersion = 2400;

// An editor rectangle (kOpEditGetRect hands out a pointer to one).
struct Rect
{
    std::int16_t top;
    std::int16_t left;
    std::int16_t bottom;
    std::int16_t right;
};

// Event records of kOpProcessEvents.
enum EventType : std::int32_t
{
    kEventMidi = 1,
    kEventSysEx = 6,
};

struct Event
{
    std::int32_t type;
    std::int32_t byteSize; // of the record after these first two fields
    std::int32_t deltaFrames;
    std::int32_t flags;
    char data[16];
};

struct MidiEvent
{
    std::int32_t type; // kEventMidi
    std::int32_t byteSize;
    std::int32_t deltaFrames;
    std::int32_t flags;
    std::int32_t noteLength;
    std::int32_t noteOffset;
    char midiData[4];
    char detune;
    char noteOffVelocity;
    char reserved1;
    char reserved2;
};

static_assert(sizeof(Event) == 32);
static_assert(sizeof(MidiEvent) == 32);

// A block's events: a count and that many pointers (the record is allocated longer than declared).
struct Events
{
    std::int32_t numEvents;
    std::intptr_t reserved;
    Event* events[2];
};

static_assert(offsetof(Events, events) == 16);

enum MidiEventFlags : std::int32_t
{
    kMidiEventRealtime = 1,
};

// The host's transport at the current block (kHostGetTime hands out a pointer to one).
struct TimeInfo
{
    double samplePos;
    double sampleRate;
    double nanoSeconds;
    double ppqPos;
    double tempo;
    double barStartPos;
    double cycleStartPos;
    double cycleEndPos;
    std::int32_t timeSigNumerator;
    std::int32_t timeSigDenominator;
    std::int32_t smpteOffset;
    std::int32_t smpteFrameRate;
    std::int32_t samplesToNextClock;
    std::int32_t flags;
};

static_assert(offsetof(TimeInfo, timeSigNumerator) == 64);
static_assert(sizeof(TimeInfo) == 88);

enum TimeInfoFlags : std::int32_t
{
    kTimeTransportChanged = 1 << 0,
    kTimeTransportPlaying = 1 << 1,
    kTimePpqValid = 1 << 9,
    kTimeTempoValid = 1 << 10,
    kTimeSignatureValid = 1 << 13,
};

// The module's entry: host callback -> a new effect record, or null.
using EntryFunction = Effect* (*)(HostCallback host);

} // namespace Vst2
