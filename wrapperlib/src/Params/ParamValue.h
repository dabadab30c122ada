#pragma once

#include <cstdint>

namespace Kestova::WrapperLib {

// The value of any parameter: a float, or a block of bytes that the value owns. Up to 16 bytes
// stay inside the value; larger blocks live on the heap, and a block is reused while its
// capacity lies between the new byte count and twice that count.
struct ParamValue
{
    enum Kind : std::uint8_t
    {
        kDataInPlace = 0,
        kDataOnHeap = 1,
        kFloat = 2,
    };
    static constexpr std::uint64_t kInPlaceBytes = 16;

    ParamValue() noexcept { mStorage.number = 0.0f; }
    ParamValue(float value) noexcept { mStorage.number = value; } // NOLINT: a float is a value
    ParamValue(const ParamValue& other);
    ParamValue(ParamValue&& other) noexcept { MoveFrom(other); }
    ParamValue& operator=(const ParamValue& other);
    ParamValue& operator=(ParamValue&& other) noexcept;
    ~ParamValue() { FreeHeapBlock(); }

    // The float; a value holding data logs an error and answers 0. The float is read, written and
    // copied as one atomic word, so a float value may be read on one thread while another sets it
    // (a value holding data is the message thread's alone).
    float GetFloat() const;
    void SetFloat(float value) noexcept;

    // Stores `count` bytes (zeros when `bytes` is null).
    void SetData(const void* bytes, std::uint64_t count);

    // Takes the other value's content over (a heap block without copying); other becomes 0.0.
    void MoveFrom(ParamValue& other) noexcept;

    bool HoldsData() const noexcept { return mKind != kFloat; }
    Kind GetKind() const noexcept { return static_cast<Kind>(mKind); }
    std::uint64_t GetByteCount() const noexcept { return mByteCount; }
    // Bytes of a data value (the float's bytes for a float).
    const std::uint8_t* GetDataBytes() const noexcept;
    std::uint8_t* GetDataBytes() noexcept;
    // Size of the heap block; 0 when the value has none.
    std::uint64_t GetHeapCapacity() const noexcept { return mKind == kDataOnHeap ? mStorage.heap.capacity : 0; }

private:
    void FreeHeapBlock() noexcept;

    union Storage
    {
        float number;
        std::uint8_t bytes[kInPlaceBytes];
        struct
        {
            std::uint8_t* block;
            std::uint64_t capacity;
        } heap;
    } mStorage;
    std::uint64_t mByteCount = sizeof(float);
    std::uint8_t mKind = kFloat;
};

} // namespace Kestova::WrapperLib
