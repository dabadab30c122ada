#pragma once

// The services a host offers a plug-in instance: its controller (rates, stems, latency, packets,
// parameter automation, the host's run loop), the transport and the MIDI nodes of an algorithm
// context, and the editor's view container. The host implements them.

#include "hostbridge/src/aax/AAX_Types.h"

#include <cstdint>

// Called by the host's run loop (its data-model/UI thread), never on the audio thread.
class AAX_ITimerClient
{
public:
    virtual ~AAX_ITimerClient() = default;
    virtual void OnHostTimer() = 0;
};

// Called by the host's run loop when a file descriptor it watches for the client is readable.
class AAX_IFdClient
{
public:
    virtual ~AAX_IFdClient() = default;
    virtual void OnFdReadable(int fd) = 0;
};

class AAX_IRunLoop
{
public:
    virtual ~AAX_IRunLoop() = default;
    virtual AAX_Result AddTimer(AAX_ITimerClient* client, std::uint32_t periodMs) = 0;
    // After it returns the client is not called again.
    virtual AAX_Result RemoveTimer(AAX_ITimerClient* client) = 0;
    // Linux hosts: the loop also watches file descriptors (an X11 editor's display connection).
    // A loop that cannot answers AAX_ERROR_NOT_SUPPORTED.
    virtual AAX_Result AddFdClient(AAX_IFdClient*, int) { return AAX_ERROR_NOT_SUPPORTED; }
    // Every fd of the client; after it returns the client is not called again.
    virtual AAX_Result RemoveFdClient(AAX_IFdClient*) { return AAX_ERROR_NOT_SUPPORTED; }
};

class AAX_IController
{
public:
    virtual ~AAX_IController() = default;
    virtual AAX_Result GetSampleRate(float* rate) const = 0;
    virtual AAX_Result GetInputStemFormat(std::int32_t* format) const = 0;
    virtual AAX_Result GetOutputStemFormat(std::int32_t* format) const = 0;
    // Called from the audio thread at every block as well: it must not block.
    virtual AAX_Result SetSignalLatency(std::int32_t samples) = 0;
    // A packet for the context field `field`, copied by the host before the next block.
    virtual AAX_Result PostPacket(AAX_CFieldIndex field, const void* data, std::uint32_t size) = 0;
    // The plug-in changed a parameter (its editor, a chunk): the host records it and later calls
    // UpdateParameterNormalizedValue on its data-model thread. Any thread but the audio thread.
    virtual AAX_Result PostParameterValue(AAX_CParamID id, double normalized) = 0;
    virtual AAX_Result TouchParameter(AAX_CParamID id) = 0;
    virtual AAX_Result ReleaseParameter(AAX_CParamID id) = 0;
    // Null when the host has no loop to offer.
    virtual AAX_IRunLoop* GetRunLoop() = 0;
};

class AAX_ITransport
{
public:
    virtual ~AAX_ITransport() = default;
    virtual AAX_Result GetCurrentTempo(double* bpm) const = 0;
    virtual AAX_Result GetCurrentMeter(std::int32_t* numerator, std::int32_t* denominator) const = 0;
    // Ticks of 960000 a quarter note.
    virtual AAX_Result GetCurrentTickPosition(std::int64_t* ticks) const = 0;
    virtual AAX_Result GetCurrentNativeSampleLocation(std::int64_t* sample) const = 0;
    virtual AAX_Result IsTransportPlaying(bool* playing) const = 0;
};

class AAX_IMIDINode
{
public:
    virtual ~AAX_IMIDINode() = default;
    virtual AAX_CMidiStream* GetNodeBuffer() = 0;
    virtual AAX_Result PostMIDIPacket(AAX_CMidiPacket* packet) = 0;
    virtual AAX_ITransport* GetTransport() = 0;
};

class AAX_IViewContainer
{
public:
    virtual ~AAX_IViewContainer() = default;
    virtual std::int32_t GetType() = 0;
    virtual void* GetPtr() = 0;
    virtual AAX_Result SetViewSize(AAX_Point& size) = 0;
};
