#include "platform/LazyLibrary.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <atomic>
#include <cstdlib>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

using Kestova::Platform::LazyLibrary;

namespace {
bool Loaded(const char* soname)
{
    void* handle = dlopen(soname, RTLD_NOW | RTLD_NOLOAD);
    if (handle != nullptr)
        dlclose(handle);
    return handle != nullptr;
}
} // namespace

TEST(LazyLibrary, OpensOnTheFirstSymbolAskedFor)
{
    // A library nothing in this program names (the loader has not mapped it yet).
    constexpr const char* kSoname = "libz.so.1";
    ASSERT_FALSE(Loaded(kSoname)) << "pick a library this test program does not link";
    LazyLibrary library(kSoname);
    EXPECT_FALSE(library.IsOpen());
    EXPECT_FALSE(Loaded(kSoname)) << "made, not opened";

    EXPECT_NE(library.Symbol("zlibVersion"), nullptr) << library.Error();
    EXPECT_TRUE(library.IsOpen());
    EXPECT_TRUE(Loaded(kSoname));
    EXPECT_TRUE(library.Error().empty()) << library.Error();
}

TEST(LazyLibrary, MissingLibraryOrSymbolIsNullWithTheLoadersReason)
{
    LazyLibrary missing("libzeph-no-such-library.so.0");
    EXPECT_EQ(missing.Symbol("anything"), nullptr);
    EXPECT_EQ(missing.Symbol("anything"), nullptr) << "asked again: still null, not opened twice";
    EXPECT_FALSE(missing.IsOpen());
    EXPECT_NE(missing.Error().find("libzeph-no-such-library.so.0"), std::string::npos) << missing.Error();

    LazyLibrary libm("libm.so.6");
    EXPECT_EQ(libm.Symbol("no_such_function_here"), nullptr);
    EXPECT_NE(libm.Error().find("no_such_function_here"), std::string::npos) << libm.Error();
    using Cos = double (*)(double);
    EXPECT_DOUBLE_EQ(libm.SymbolAs<Cos>("cos")(0.0), 1.0) << "a missing symbol leaves the library usable";
}

TEST(LazyLibrary, AFailedOpenIsClaimedForItsReportOnce)
{
    // Whoever claims it logs the missing library; the next functions asked for stay quiet.
    LazyLibrary missing("libzeph-no-such-library.so.0");
    EXPECT_TRUE(missing.ClaimOpenFailureReport());
    EXPECT_FALSE(missing.ClaimOpenFailureReport());
    EXPECT_EQ(missing.Symbol("anything"), nullptr);
    EXPECT_FALSE(missing.ClaimOpenFailureReport());

    LazyLibrary libm("libm.so.6");
    EXPECT_FALSE(libm.ClaimOpenFailureReport()) << "an open library has no failure to report";
    EXPECT_TRUE(libm.IsOpen()) << "claiming opens, as asking for a symbol does";
}

TEST(LazyLibrary, ThreadsAskingAtOnceGetTheSameFunction)
{
    LazyLibrary libm("libm.so.6");
    constexpr int kThreads = 8;
    std::vector<void*> found(kThreads, nullptr);
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            ready.fetch_add(1);
            while (ready.load() < kThreads)
                std::this_thread::yield();
            found[i] = libm.Symbol("cos");
        });
    for (auto& thread : threads)
        thread.join();
    ASSERT_NE(found[0], nullptr);
    for (int i = 1; i < kThreads; ++i)
        EXPECT_EQ(found[i], found[0]) << "thread " << i;
}

TEST(LazyLibrary, ALibraryListedAsUnavailableIsNotOpened)
{
    // What a machine without the library gets, on a machine that has it.
    setenv("ZEPH_UNAVAILABLE_LIBRARIES", "libzeph-other.so.1, libm.so.6:libc.so", 1);
    LazyLibrary listed("libm.so.6");
    LazyLibrary unlisted("libdl.so.2");
    LazyLibrary longer("libc.so.6");
    EXPECT_EQ(listed.Symbol("cos"), nullptr);
    EXPECT_NE(unlisted.Symbol("dlopen"), nullptr) << unlisted.Error();
    EXPECT_NE(longer.Symbol("malloc"), nullptr) << "\"libc.so\" names another library: " << longer.Error();
    unsetenv("ZEPH_UNAVAILABLE_LIBRARIES");
    EXPECT_FALSE(listed.IsOpen());
    EXPECT_NE(listed.Error().find("ZEPH_UNAVAILABLE_LIBRARIES"), std::string::npos) << listed.Error();
    EXPECT_EQ(listed.Symbol("cos"), nullptr) << "decided once, when first asked";
}

TEST(LazyLibrary, ATableIsFilledWhenTheLibraryOpensAndAnswersFromThen)
{
    static constexpr const char* kNames[] = {"cos", "no_such_function_here", "sin"};
    static void* table[std::size(kNames)] = {};
    LazyLibrary libm("libm.so.6", kNames, table);
    EXPECT_FALSE(libm.IsOpen());
    EXPECT_EQ(table[0], nullptr) << "nothing looked up before the first call";

    using Math = double (*)(double);
    ASSERT_NE(libm.Function(2), nullptr) << libm.Error();
    EXPECT_TRUE(libm.IsOpen());
    EXPECT_NE(table[0], nullptr) << "the whole table, not only the function asked for";
    EXPECT_EQ(table[1], nullptr);
    EXPECT_DOUBLE_EQ(reinterpret_cast<Math>(libm.Function(0))(0.0), 1.0);
    EXPECT_DOUBLE_EQ(reinterpret_cast<Math>(libm.Function(2))(0.0), 0.0);
    EXPECT_EQ(libm.Function(1), nullptr);
    EXPECT_EQ(libm.Function(3), nullptr) << "outside the table";
    EXPECT_NE(libm.Error().find("no_such_function_here"), std::string::npos) << libm.Error();
    EXPECT_EQ(libm.Symbol("cos"), libm.Function(0)) << "a table name is answered from the table";
    EXPECT_TRUE(libm.ClaimTableReport());
    EXPECT_FALSE(libm.ClaimTableReport()) << "claimed once";

    setenv("ZEPH_UNAVAILABLE_LIBRARIES", "libm.so.6", 1);
    static void* unavailableTable[std::size(kNames)] = {};
    LazyLibrary unavailable("libm.so.6", kNames, unavailableTable);
    EXPECT_EQ(unavailable.Function(0), nullptr);
    unsetenv("ZEPH_UNAVAILABLE_LIBRARIES");
    EXPECT_EQ(unavailable.Function(0), nullptr) << "decided once, when first asked";
    EXPECT_FALSE(unavailable.IsOpen());
}
