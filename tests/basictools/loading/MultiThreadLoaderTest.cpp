/*
 * Runs Load on a loader whose ReadContent is a lambda and checks how often the read happens, what
 * Load answers and what reaches the error sink. A result of 1 or 2 is remembered per path in a
 * table that outlives the loader, so a second Load of the same path, even from another instance,
 * answers without reading. The threaded tests count entries into the read with an atomic to show
 * that reads run one at a time, for one path as well as for several.
 */
#include "basictools/loading/MultiThreadLoader.h"

#include "basictools/Exception.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <thread>
#include <vector>

using Kestova::MultiThreadLoader;

namespace {

// A content loader whose read is scripted by the test; counts reads and remembers the path
// it was asked to read.
class ScriptedLoader : public MultiThreadLoader
{
public:
    explicit ScriptedLoader(std::function<std::int32_t(void*)> read) : mRead(std::move(read)) {}

    std::int32_t ReadContent(void* context) override
    {
        ++reads;
        // The counter is atomic but this vector is not, so the push relies on Load letting one
        // thread at a time into ReadContent.
        readPaths.push_back(mPath);
        return mRead(context);
    }

    std::atomic<int> reads{0};
    std::vector<std::string> readPaths;

private:
    std::function<std::int32_t(void*)> mRead;
};

// Each test uses its own paths: the table lives for the whole process.
std::string uniquePath(const std::string& name)
{
    // Gives for example /descriptions/SamePathIsReadOnceAndTheContextIsPassedOn/synth.xml.
    // current_test_info() is null outside a running test, so call this from a test body or from
    // threads the test joins.
    return "/descriptions/" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "/" + name;
}

class CapturedErrors
{
public:
    CapturedErrors()
    {
        MultiThreadLoader::SetErrorSink([this](const std::string& message) { messages.push_back(message); });
    }
    // The sink holds a pointer to this object, so it is replaced before messages is destroyed; a
    // later load error would otherwise write into a dead vector.
    ~CapturedErrors() { MultiThreadLoader::SetErrorSink({}); }
    std::vector<std::string> messages;
};

} // namespace

TEST(MultiThreadLoader, SamePathIsReadOnceAndTheContextIsPassedOn)
{
    int context = 7;
    void* seen = nullptr;
    ScriptedLoader loader([&](void* c) {
        seen = c;
        return 1;
    });
    const std::string path = uniquePath("synth.xml");
    EXPECT_EQ(loader.Load(path, &context), 1);
    // The second call passes nullptr on purpose: had it read again, seen would no longer point to
    // context.
    EXPECT_EQ(loader.Load(path, nullptr), 1);
    EXPECT_EQ(loader.reads, 1);
    EXPECT_EQ(seen, &context);
    EXPECT_EQ(loader.readPaths, std::vector<std::string>{path});

    ScriptedLoader otherInstance([](void*) { return 2; });
    EXPECT_EQ(otherInstance.Load(path, nullptr), 1) << "the table is shared by every loader";
    EXPECT_EQ(otherInstance.reads, 0);
}

TEST(MultiThreadLoader, ResultsAndExceptionsOfTheRead)
{
    struct Case
    {
        const char* name;
        std::function<std::int32_t(void*)> read;
        std::int32_t result;
        std::string message; // after the path; empty = nothing logged
        // Load runs twice per case: 1 means the first result was remembered, 2 that the read was
        // repeated, as happens for the answer 0.
        int readsAfterSecondLoad;
    };
    const Case cases[] = {
        {"read succeeds", [](void*) { return 1; }, 1, "", 1},
        {"read fails", [](void*) { return 2; }, 2, "", 1},
        {"read answers 0 and is repeated", [](void*) { return 0; }, 0, "", 2},
        {"CException", [](void*) -> std::int32_t { throw Kestova::CException("bad tag", "Parser.cpp", 12); }, 2,
         " : bad tag(Parser.cpp:12)", 1},
        {"std exception", [](void*) -> std::int32_t { throw std::runtime_error("truncated"); }, 2, " : truncated", 1},
        {"anything else", [](void*) -> std::int32_t { throw 42; }, 2, "-", 1},
    };
    for (const auto& c : cases) {
        CapturedErrors errors;
        ScriptedLoader loader(c.read);
        const std::string path = uniquePath(c.name);
        EXPECT_EQ(loader.Load(path, nullptr), c.result) << c.name;
        EXPECT_EQ(loader.Load(path, nullptr), c.result) << c.name;
        EXPECT_EQ(loader.reads, c.readsAfterSecondLoad) << c.name;
        // Two loads still give a single message, because a throwing read is remembered as 2. A
        // message of "-" expects the line to end right after the path.
        if (c.message.empty()) {
            EXPECT_TRUE(errors.messages.empty()) << c.name;
        } else {
            const std::string expected =
                "[XML] Error on parse file " + path + (c.message == "-" ? std::string() : c.message);
            EXPECT_EQ(errors.messages, std::vector<std::string>{expected}) << c.name;
        }
    }
}

TEST(MultiThreadLoader, EightThreadsAskingForOnePathCauseOneRead)
{
    std::atomic<int> inside{0};
    std::atomic<int> overlaps{0};
    ScriptedLoader loader([&](void*) {
        // fetch_add returns the value before the addition, so anything but 0 means another thread
        // is still in the read. The sleep below widens the window for such an overlap.
        if (inside.fetch_add(1) != 0)
            ++overlaps;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        inside.fetch_sub(1);
        return 1;
    });
    const std::string path = uniquePath("shared.xml");
    // Holds the threads back until all eight exist, so that their Load calls start close together.
    std::atomic<bool> go{false};
    // -1 is no scripted answer, so a slot that was not filled shows up. Each thread writes its own
    // element, which needs no lock.
    std::vector<std::int32_t> results(8, -1);
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&, i] {
            while (!go.load())
                std::this_thread::yield();
            results[static_cast<std::size_t>(i)] = loader.Load(path, nullptr);
        });
    go = true;
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(loader.reads, 1);
    EXPECT_EQ(overlaps, 0);
    EXPECT_EQ(results, std::vector<std::int32_t>(8, 1));
}

TEST(MultiThreadLoader, ReadsOfDifferentPathsNeverOverlap)
{
    std::atomic<int> inside{0};
    std::atomic<int> overlaps{0};
    // Held by pointer because the atomic member makes ScriptedLoader neither copyable nor movable.
    std::vector<std::unique_ptr<ScriptedLoader>> loaders;
    for (int i = 0; i < 4; ++i)
        loaders.push_back(std::make_unique<ScriptedLoader>([&](void*) {
            if (inside.fetch_add(1) != 0)
                ++overlaps;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            inside.fetch_sub(1);
            return 1;
        }));
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&, i] {
            // i * 3 + k runs from 0 to 11 without repeats, so each Load finds a new path and has
            // to read; that is why every loader ends with 3 reads.
            for (int k = 0; k < 3; ++k)
                loaders[static_cast<std::size_t>(i)]->Load(uniquePath("file" + std::to_string(i * 3 + k)), nullptr);
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(overlaps, 0);
    for (const auto& l : loaders)
        EXPECT_EQ(l->reads, 3);
}
