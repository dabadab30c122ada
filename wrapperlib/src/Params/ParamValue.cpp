#include "wrapperlib/src/Params/ParamValue.h"

#include "basictools/log/LogForms.h"

#include <atomic>
#include <cstring>

namespace Kestova::WrapperLib {

namespace {

// A float value may be read on one thread while another writes it (a host parameter's value is
// refreshed by whichever thread reads the parameter): the word is read and written whole.
float LoadWord(const float& word) noexcept
{
    return std::atomic_ref<float>(const_cast<float&>(word)).load(std::memory_order_relaxed);
}

void StoreWord(float& word, float value) noexcept
{
    std::atomic_ref<float>(word).store(value, std::memory_order_relaxed);
}

} // namespace

ParamValue::ParamValue(const ParamValue& other)
{
    mStorage.number = 0.0f;
    *this = other;
}

ParamValue& ParamValue::operator=(const ParamValue& other)
{
    if (this == &other)
        return *this;
    if (other.HoldsData())
        SetData(other.GetDataBytes(), other.mByteCount);
    else
        SetFloat(LoadWord(other.mStorage.number));
    return *this;
}

ParamValue& ParamValue::operator=(ParamValue&& other) noexcept
{
    if (this != &other)
        MoveFrom(other);
    return *this;
}

float ParamValue::GetFloat() const
{
    if (mKind == kFloat)
        return LoadWord(mStorage.number);
    KLOG_WHEN_ENABLED("internal", LOG_ERROR, "GetFloat called on a ParamValue containing data.");
    return 0.0f;
}

void ParamValue::SetFloat(float value) noexcept
{
    // A float stays a float without its kind being written again: readers on other threads look
    // at the kind before the word.
    if (mKind != kFloat) {
        FreeHeapBlock();
        mKind = kFloat;
        mByteCount = sizeof(float);
    }
    StoreWord(mStorage.number, value);
}

void ParamValue::SetData(const void* bytes, std::uint64_t count)
{
    // The source may be this value's own block (a self-copy through a pointer): keep it alive
    // until the bytes are copied.
    std::uint8_t* destination = nullptr;
    std::uint8_t* releaseAfterCopy = nullptr;
    if (count > kInPlaceBytes) {
        const bool reusable = mKind == kDataOnHeap && mStorage.heap.capacity >= count
                              && mStorage.heap.capacity <= 2 * count;
        if (reusable) {
            destination = mStorage.heap.block;
        } else {
            destination = new std::uint8_t[count];
            if (mKind == kDataOnHeap)
                releaseAfterCopy = mStorage.heap.block;
        }
    } else if (mKind == kDataOnHeap) {
        releaseAfterCopy = mStorage.heap.block;
    }

    if (count > kInPlaceBytes) {
        if (bytes != nullptr)
            std::memmove(destination, bytes, count);
        else
            std::memset(destination, 0, count);
        if (destination != mStorage.heap.block || mKind != kDataOnHeap) {
            mStorage.heap.block = destination;
            mStorage.heap.capacity = count;
        }
        mKind = kDataOnHeap;
    } else {
        std::uint8_t staged[kInPlaceBytes] = {};
        if (bytes != nullptr && count > 0)
            std::memcpy(staged, bytes, count);
        std::memcpy(mStorage.bytes, staged, kInPlaceBytes);
        mKind = kDataInPlace;
    }
    delete[] releaseAfterCopy;
    mByteCount = count;
}

void ParamValue::MoveFrom(ParamValue& other) noexcept
{
    if (this == &other)
        return;
    FreeHeapBlock();
    mKind = other.mKind;
    mByteCount = other.mByteCount;
    if (other.mKind == kDataOnHeap)
        mStorage.heap = other.mStorage.heap;
    else
        std::memcpy(mStorage.bytes, other.mStorage.bytes, kInPlaceBytes);
    other.mKind = kFloat;
    other.mByteCount = sizeof(float);
    other.mStorage.number = 0.0f;
}

const std::uint8_t* ParamValue::GetDataBytes() const noexcept
{
    return mKind == kDataOnHeap ? mStorage.heap.block : mStorage.bytes;
}

std::uint8_t* ParamValue::GetDataBytes() noexcept
{
    return mKind == kDataOnHeap ? mStorage.heap.block : mStorage.bytes;
}

void ParamValue::FreeHeapBlock() noexcept
{
    if (mKind == kDataOnHeap) {
        delete[] mStorage.heap.block;
        mKind = kDataInPlace;
        mByteCount = 0;
    }
}

} // namespace Kestova::WrapperLib
