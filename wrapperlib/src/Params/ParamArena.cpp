#include "wrapperlib/src/Params/ParamArena.h"

#include "basictools/memory/ResidentMemory.h"

#include <new>

namespace Kestova::WrapperLib {

namespace {

// Initial-exec: the plug-in's modules keep their few thread-locals in the static TLS block, so an
// access costs no lookup call and nothing is left behind in a thread's table when a host unloads
// the module.
[[gnu::tls_model("initial-exec")]] thread_local ParamArena* tOpenArena = nullptr;

constexpr std::size_t RoundUp(std::size_t bytes)
{
    return (bytes + ParamArena::kHeaderBytes - 1) & ~(ParamArena::kHeaderBytes - 1);
}

// The header in front of each object: the block it came from, null for the heap.
ParamArena*& HeaderOf(const void* object)
{
    return *reinterpret_cast<ParamArena**>(static_cast<char*>(const_cast<void*>(object)) - ParamArena::kHeaderBytes);
}

static_assert(ParamArena::kHeaderBytes >= sizeof(ParamArena*));
static_assert(ParamArena::kHeaderBytes % alignof(std::max_align_t) == 0);

} // namespace

ParamArena::Scope::Scope(std::size_t bytes) : mOuter(tOpenArena)
{
    if (bytes == 0)
        return;
    mArena = new ParamArena(RoundUp(bytes));
    tOpenArena = mArena;
}

ParamArena::Scope::~Scope()
{
    if (mArena == nullptr)
        return;
    tOpenArena = mOuter;
    mArena->Unref();
}

ParamArena::ParamArena(std::size_t bytes)
    : mBlock(static_cast<char*>(AllocateResident(bytes))), mSize(bytes)
{
}

ParamArena::~ParamArena()
{
    ReleaseResident(mBlock, mSize);
}

void* ParamArena::Take(std::size_t bytes) noexcept
{
    const std::size_t needed = RoundUp(bytes) + kHeaderBytes;
    if (mSize - mUsed < needed)
        return nullptr;
    char* object = mBlock + mUsed + kHeaderBytes;
    mUsed += needed;
    mRefs.fetch_add(1, std::memory_order_relaxed);
    HeaderOf(object) = this;
    return object;
}

void ParamArena::Unref() noexcept
{
    if (mRefs.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

void* ParamArena::Allocate(std::size_t bytes)
{
    if (tOpenArena != nullptr) {
        if (void* object = tOpenArena->Take(bytes))
            return object;
    }
    char* object = static_cast<char*>(::operator new(bytes + kHeaderBytes)) + kHeaderBytes;
    HeaderOf(object) = nullptr;
    return object;
}

void ParamArena::Release(void* object) noexcept
{
    if (object == nullptr)
        return;
    if (ParamArena* arena = HeaderOf(object))
        arena->Unref();
    else
        ::operator delete(static_cast<char*>(object) - kHeaderBytes);
}

bool ParamArena::FromBlock(const void* object) noexcept
{
    return object != nullptr && HeaderOf(object) != nullptr;
}

bool ParamArena::SameBlock(const void* object, const void* other) noexcept
{
    return FromBlock(object) && FromBlock(other) && HeaderOf(object) == HeaderOf(other);
}

} // namespace Kestova::WrapperLib
