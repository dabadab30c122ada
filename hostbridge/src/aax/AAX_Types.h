#pragma once

// The host format's plain types: results, four-character ids, stem formats, property ids, field
// indexes, MIDI packets and the chunk record. Hosts and plug-ins of the format share these
// headers; nothing here has code.

#include <cstdint>

using AAX_Result = std::int32_t;
using AAX_CTypeID = std::uint32_t;
using AAX_CFieldIndex = std::int32_t;
using AAX_CPropertyValue = std::int32_t;
using AAX_CParamID = const char*;

// The result codes plug-ins and hosts answer. The first six are the ones the format's callers test.
enum AAX_EResult : AAX_Result
{
    AAX_SUCCESS = 0,
    AAX_ERROR_INVALID_PARAMETER_ID = -20001,
    AAX_ERROR_NULL_OBJECT = -20004,
    AAX_ERROR_INVALID_CHUNK_INDEX = -20006,
    AAX_ERROR_INVALID_CHUNK_ID = -20007,
    AAX_ERROR_INCORRECT_CHUNK_SIZE = -20008,
    // Our own codes for what the callers above never test.
    AAX_ERROR_INVALID_ARGUMENT = -20090,
    AAX_ERROR_NOT_SUPPORTED = -20091,
    AAX_ERROR_MALFORMED_CHUNK = -20092,
    AAX_ERROR_UNEXPECTED = -20093,
};

constexpr AAX_CTypeID AAX_FourChar(char a, char b, char c, char d)
{
    return (static_cast<AAX_CTypeID>(static_cast<unsigned char>(a)) << 24)
           | (static_cast<AAX_CTypeID>(static_cast<unsigned char>(b)) << 16)
           | (static_cast<AAX_CTypeID>(static_cast<unsigned char>(c)) << 8)
           | static_cast<AAX_CTypeID>(static_cast<unsigned char>(d));
}

enum AAX_EStemFormat : std::int32_t
{
    AAX_eStemFormat_None = 0,
    AAX_eStemFormat_Mono = 1,
    AAX_eStemFormat_Stereo = 0x10002,
};

enum AAX_EPlugInCategory : std::uint32_t
{
    AAX_ePlugInCategory_SWGenerators = 2048,
};

// Component properties by the numbers hosts know them.
enum AAX_EProperty : std::int32_t
{
    AAX_eProperty_ManufacturerID = 11,
    AAX_eProperty_ProductID = 12,
    AAX_eProperty_PlugInID_Native = 13,
    AAX_eProperty_InputStemFormat = 51,
    AAX_eProperty_OutputStemFormat = 52,
    AAX_eProperty_SignalLatencyLimit = 58,
    AAX_eProperty_CanBypass = 60,
    AAX_eProperty_UsesTransport = 116,
    AAX_eProperty_SupportsSaveRestore = 151,
};

enum AAX_EMIDINodeType : std::int32_t
{
    AAX_eMIDINodeType_LocalInput = 0,
    AAX_eMIDINodeType_LocalOutput = 1,
    AAX_eMIDINodeType_Global = 2,
    AAX_eMIDINodeType_Transport = 3,
};

enum AAX_EDataInPortType : std::int32_t
{
    AAX_eDataInPortType_Buffered = 0,
    AAX_eDataInPortType_Unbuffered = 1,
};

enum AAX_EProcPtrID : std::int32_t
{
    kAAX_ProcPtrID_Create_EffectParameters = 0,
    kAAX_ProcPtrID_Create_EffectGUI = 1,
};

// What the host's native window is, for the editor.
enum AAX_EViewContainer_Type : std::int32_t
{
    AAX_eViewContainer_Type_NULL = 0,
    AAX_eViewContainer_Type_NSView = 1,
    AAX_eViewContainer_Type_UIView = 2,
    AAX_eViewContainer_Type_HWND = 3,
    // An X11 window id (Linux hosts): the plug-in's view embeds into it.
    AAX_eViewContainer_Type_X11Window = 4,
};

enum AAX_EUpdateSource : std::int32_t
{
    AAX_eUpdateSource_Unspecified = 0,
    AAX_eUpdateSource_Parameter = 1,
    AAX_eUpdateSource_Chunk = 2,
};

// A field index of an algorithm context made of pointer-sized fields.
#define AAX_FIELD_INDEX(context, field) \
    static_cast<AAX_CFieldIndex>(offsetof(context, field) / sizeof(void*))

// One MIDI message of a block: time in samples from the block's start.
struct AAX_CMidiPacket
{
    std::uint32_t mTimestamp = 0;
    std::uint32_t mLength = 0;
    unsigned char mData[4] = {0, 0, 0, 0};
    bool mIsImmediate = false;
};

struct AAX_CMidiStream
{
    std::uint32_t mBufferSize = 0;
    AAX_CMidiPacket* mBuffer = nullptr;
};

struct AAX_Point
{
    float vert = 0.0f;
    float horz = 0.0f;
};

// A chunk as the host hands it: a header and fSize bytes of data after it. The host allocates
// AAX_ChunkAllocationSize(fSize) bytes.
struct AAX_SPlugInChunkHeader
{
    std::int32_t fSize = 0;
    std::int32_t fVersion = 0;
    AAX_CTypeID fManID = 0;
    AAX_CTypeID fProdID = 0;
    AAX_CTypeID fPlugID = 0;
    AAX_CTypeID fChunkID = 0;
    char fName[32] = {};
};

struct AAX_SPlugInChunk : AAX_SPlugInChunkHeader
{
    char fData[1];
};

constexpr std::uint64_t AAX_ChunkAllocationSize(std::uint32_t dataSize)
{
    return sizeof(AAX_SPlugInChunkHeader) + dataSize + 1;
}

constexpr std::int32_t kAAX_ChunkVersion = 1;
constexpr AAX_CTypeID kAAX_ControlsChunkID = AAX_FourChar('e', 'l', 'c', 'k');
