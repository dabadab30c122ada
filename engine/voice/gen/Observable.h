#pragma once

#include <cstdint>

namespace Kestova::dsp {

template <typename Generator>
class Observable;

// Receives every parameter write of the generator it is attached to. The links belong to the
// observable: an observer is in at most one list, and is detached (both links cleared) when
// either side dies first. Audio thread only, like the generator.
template <typename Generator>
class GeneratorObserver
{
public:
    GeneratorObserver() = default;
    GeneratorObserver(const GeneratorObserver&) = delete;
    GeneratorObserver& operator=(const GeneratorObserver&) = delete;
    virtual ~GeneratorObserver();
    // The parameter index and its normalized value after the write.
    virtual void OnParameterWritten(std::uint32_t index, float normalized) = 0;

    const Observable<Generator>* GetObserved() const { return mObserved; }

private:
    friend class Observable<Generator>;
    Observable<Generator>* mObserved = nullptr;
    GeneratorObserver* mNext = nullptr;
};

// A generator that also tells a list of observers about every parameter write, in list order.
// No engine behaviour depends on a notification; nothing here allocates.
template <typename Generator>
class Observable : public Generator
{
public:
    using Observer = GeneratorObserver<Generator>;
    using Generator::Generator;

    ~Observable() override
    {
        while (mFirst != nullptr) {
            Observer* next = mFirst->mNext;
            mFirst->mObserved = nullptr;
            mFirst->mNext = nullptr;
            mFirst = next;
        }
    }

    bool HasObservers() const { return mFirst != nullptr; }

    // Appends `observer`, first detaching it from any list it is in.
    void AddObserver(Observer& observer)
    {
        if (observer.mObserved != nullptr)
            observer.mObserved->RemoveObserver(observer);
        Observer** tail = &mFirst;
        while (*tail != nullptr)
            tail = &(*tail)->mNext;
        *tail = &observer;
        observer.mObserved = this;
        observer.mNext = nullptr;
    }

    void RemoveObserver(Observer& observer)
    {
        for (Observer** link = &mFirst; *link != nullptr; link = &(*link)->mNext) {
            if (*link == &observer) {
                *link = observer.mNext;
                observer.mObserved = nullptr;
                observer.mNext = nullptr;
                return;
            }
        }
    }

    bool SetParameter(std::uint32_t index, float normalized) override
    {
        const bool stored = Generator::SetParameter(index, normalized);
        if (stored && mFirst != nullptr)
            Notify(index, this->GetParameter(index));
        return stored;
    }

    bool SetPlainParameter(std::uint32_t index, float plain) override
    {
        // Without observers the normalized value is not worked out: a plain write then costs
        // no curve inversion, which matters for the feedback written every block.
        const bool stored = Generator::SetPlainParameter(index, plain);
        if (stored && mFirst != nullptr)
            Notify(index, this->GetParameter(index));
        return stored;
    }

private:
    void Notify(std::uint32_t index, float normalized)
    {
        for (Observer* observer = mFirst; observer != nullptr; observer = observer->mNext)
            observer->OnParameterWritten(index, normalized);
    }

    Observer* mFirst = nullptr;
};

template <typename Generator>
GeneratorObserver<Generator>::~GeneratorObserver()
{
    if (mObserved != nullptr)
        mObserved->RemoveObserver(*this);
}

} // namespace Kestova::dsp
