/*
 * Checks when singletons are made, shared and deleted by counting constructor and destructor runs.
 * CSingleton creates on the first GetInstance and deletes on DestroyInstance, while
 * CRefCountedSingleton ties the instance's life to its Ref and DeferredRef holders. The counters
 * are static and outlive the instances, so a test either has to be the first to use its class or
 * must compare with readings taken at its start.
 */
#include "basictools/Singleton.h"

#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

class Counted : public Kestova::CSingleton<Counted>
{
public:
    // Atomic, because a faulty singleton would run this constructor in several threads at once,
    // and the count must still be right to show it.
    static inline std::atomic<int> sConstructions{0};
    static inline std::atomic<int> sDestructions{0};

    Counted()
    {
        ++sConstructions;
        // Widen the race window: a broken double check would let a second thread in here.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ~Counted() override { ++sDestructions; }
};

class Failing : public Kestova::CSingleton<Failing>
{
public:
    static inline int sAttempts = 0;
    Failing()
    {
        // The count goes up before the throw, so the failed attempt is included and the second one
        // succeeds.
        if (++sAttempts == 1)
            throw std::runtime_error("first construction fails");
    }
};

// Takes both bases, so the instance that a Ref creates is the one GetInstance returns.
class Shared : public Kestova::CRefCountedSingleton<Shared>, public Kestova::CSingleton<Shared>
{
public:
    static inline int sConstructions = 0;
    static inline int sDestructions = 0;
    Shared() { ++sConstructions; }
    ~Shared() override { ++sDestructions; }
};

} // namespace

TEST(CSingleton, RacingThreadsConstructOnceAndShareTheInstance)
{
    constexpr int threadCount = 8;
    std::vector<Counted*> seen(threadCount, nullptr);
    // Holds the threads until all eight have arrived, so that their GetInstance calls overlap.
    std::barrier start(threadCount);
    std::vector<std::thread> threads;
    for (int i = 0; i < threadCount; ++i)
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            // Each thread writes its own element, and the elements are read only after the joins,
            // so no lock is needed.
            seen[i] = Counted::GetInstance();
        });
    for (auto& t : threads)
        t.join();

    // An absolute count: this holds only if nothing in the process has made a Counted before.
    EXPECT_EQ(Counted::sConstructions.load(), 1);
    for (int i = 0; i < threadCount; ++i)
        EXPECT_EQ(seen[i], seen[0]) << "thread " << i;

    Counted::DestroyInstance();
    EXPECT_EQ(Counted::sDestructions.load(), 1);
}

TEST(CSingleton, DestroyThenGetMakesANewInstance)
{
    Counted* first = Counted::GetInstance();
    const int before = Counted::sConstructions.load();
    Counted::DestroyInstance();
    EXPECT_FALSE(Counted::HasInstance());
    Counted::DestroyInstance(); // no instance: nothing happens
    // The two pointers are not compared, since the new instance may get the address of the old
    // one; the construction count is the proof.
    Counted* second = Counted::GetInstance();
    EXPECT_EQ(Counted::sConstructions.load(), before + 1);
    EXPECT_TRUE(Counted::HasInstance());
    (void)first;
    (void)second;
    Counted::DestroyInstance();
}

TEST(CSingleton, ThrowingConstructorLeavesNoInstanceAndCanBeRetried)
{
    EXPECT_THROW(Failing::GetInstance(), std::runtime_error);
    EXPECT_FALSE(Failing::HasInstance());
    EXPECT_NE(Failing::GetInstance(), nullptr);
    EXPECT_EQ(Failing::sAttempts, 2);
    Failing::DestroyInstance();
}

TEST(CRefCountedSingleton, CreateShareKeepDeleteRecreate)
{
    // Held by unique_ptr so that each Ref can be dropped at a chosen point.
    auto first = std::make_unique<Shared::Ref>();
    EXPECT_EQ(Shared::sConstructions, 1) << "the first Ref creates the instance";
    Shared* instance = Shared::GetInstance();

    auto second = std::make_unique<Shared::Ref>();
    EXPECT_EQ(Shared::sConstructions, 1) << "a second Ref shares it";
    EXPECT_EQ(Shared::GetInstance(), instance);
    EXPECT_EQ(Shared::ReferenceCount(), 2);

    first.reset();
    EXPECT_EQ(Shared::sDestructions, 0) << "dropping one Ref keeps it";
    EXPECT_TRUE(Shared::HasInstance());

    second.reset();
    EXPECT_EQ(Shared::sDestructions, 1) << "the last Ref deletes it";
    EXPECT_FALSE(Shared::HasInstance());

    // Goes out of scope with the test, which gives the last reference back.
    Shared::Ref third;
    EXPECT_EQ(Shared::sConstructions, 2) << "a later Ref creates a new instance";
    EXPECT_EQ(Shared::ReferenceCount(), 1);
}

TEST(CRefCountedSingleton, ADeferredRefMakesNothingUntilUsedAndGivesItsReferenceBack)
{
    // Readings taken first, because other tests may already have used Shared.
    const int constructions = Shared::sConstructions;
    const int destructions = Shared::sDestructions;
    const std::int64_t references = Shared::ReferenceCount();
    {
        Shared::DeferredRef deferred;
        EXPECT_FALSE(deferred.IsTaken());
        EXPECT_EQ(Shared::sConstructions, constructions) << "nothing made before the first use";
        EXPECT_EQ(Shared::ReferenceCount(), references);
        // The explicit operator call is the first use, and it is what takes the reference.
        Shared* used = deferred.operator->();
        EXPECT_TRUE(deferred.IsTaken());
        EXPECT_EQ(Shared::ReferenceCount(), references + 1);
        EXPECT_EQ(&*deferred, used) << "a second use takes no second reference";
        EXPECT_EQ(Shared::ReferenceCount(), references + 1);
    }
    EXPECT_EQ(Shared::ReferenceCount(), references) << "the reference goes with the DeferredRef";
    // If someone else held a reference from the start, the instance rightly survives and no
    // deletion is expected.
    if (references == 0) {
        EXPECT_EQ(Shared::sDestructions, destructions + 1) << "the last reference deletes the instance";
    }
}
