#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

namespace Kestova {

// Process-wide (module-wide, since symbols are hidden) instance of T, created on first use.
// T derives from CSingleton<T> and must be default-constructible by it.
template <typename T>
class CSingleton
{
public:
    virtual ~CSingleton() = default;

    // Never null. Creation runs exactly once even when threads race; a throwing constructor
    // leaves no instance behind and lets the exception through.
    static T* GetInstance()
    {
        if (T* instance = sInstance.load(std::memory_order_acquire))
            return instance;
        std::lock_guard lock(sMutex);
        T* instance = sInstance.load(std::memory_order_relaxed);
        if (instance == nullptr) {
            instance = new T();
            static_cast<void>(&sReaper); // instantiate the unload-time reaper for T
            sInstance.store(instance, std::memory_order_release);
        }
        return instance;
    }

    // Deletes the instance; the next GetInstance() makes a new one. Callers guarantee that no
    // other thread still uses the instance.
    static void DestroyInstance()
    {
        if (sInstance.load(std::memory_order_acquire) == nullptr)
            return;
        std::lock_guard lock(sMutex);
        delete sInstance.exchange(nullptr, std::memory_order_acq_rel);
    }

    static bool HasInstance() { return sInstance.load(std::memory_order_acquire) != nullptr; }

protected:
    CSingleton() = default;

private:
    template <typename> friend class CRefCountedSingleton;

    // Deletes a surviving instance when the module unloads.
    struct Reaper
    {
        ~Reaper() { delete sInstance.exchange(nullptr); }
    };

    static inline std::atomic<T*> sInstance{nullptr};
    static inline std::mutex sMutex;
    static inline Reaper sReaper;
};

// A singleton that lives while at least one Ref does. T derives from both
// CRefCountedSingleton<T> and CSingleton<T>.
template <typename T>
class CRefCountedSingleton
{
public:
    virtual ~CRefCountedSingleton() = default;

    class Ref
    {
    public:
        Ref()
        {
            std::lock_guard countLock(sCountMutex);
            if (sCount == 0)
                CSingleton<T>::GetInstance();
            ++sCount;
        }
        Ref(const Ref&) : Ref() {}
        Ref& operator=(const Ref&) = default;
        virtual ~Ref()
        {
            std::lock_guard countLock(sCountMutex);
            if (--sCount == 0 && CSingleton<T>::HasInstance()) {
                // Lock order: the count mutex first, then the instance mutex.
                std::lock_guard instanceLock(CSingleton<T>::sMutex);
                delete CSingleton<T>::sInstance.exchange(nullptr, std::memory_order_acq_rel);
            }
        }

        T* operator->() const { return CSingleton<T>::GetInstance(); }
        T& operator*() const { return *CSingleton<T>::GetInstance(); }
    };

    // A reference taken on first use (nothing is made before) and given back on destruction.
    // One thread at a time uses it.
    class DeferredRef
    {
    public:
        DeferredRef() = default;
        DeferredRef(const DeferredRef&) = delete;
        DeferredRef& operator=(const DeferredRef&) = delete;
        ~DeferredRef() { delete mRef; }

        bool IsTaken() const { return mRef != nullptr; }
        T* operator->() { return &Take(); }
        T& operator*() { return Take(); }

    private:
        T& Take()
        {
            if (mRef == nullptr)
                mRef = new Ref();
            return **mRef;
        }
        Ref* mRef = nullptr;
    };

    static std::int64_t ReferenceCount()
    {
        std::lock_guard countLock(sCountMutex);
        return sCount;
    }

protected:
    CRefCountedSingleton() = default;

private:
    static inline std::mutex sCountMutex;
    static inline std::int64_t sCount = 0;
};

} // namespace Kestova
