// A careless host: it unloads the module (ModuleExit, dlclose) while an instance still lives and its
// preset browser's indexing pass runs on its own thread. The module's end stops and joins that
// thread from inside dlclose, where the loader holds its lock: a thread that then needed the loader
// (a library function looked up on its first call) would wait for dlclose, which waits for it. The
// unload must come back. It runs in a child process (this program again, on this test alone) that a
// watchdog kills when it hangs, so that a hang fails the test instead of stopping the suite.

#include "BundleTestSupport.h"
#include "support/vst3/HostObjects.h"
#include "support/vst3/PluginModule.h"
#include "wrapperlib/src/VST3/ISoundStoreControl.h"

#include <pluginterfaces/vst/ivstcomponent.h>

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Steinberg::IPtr;
using Steinberg::int32;
using Steinberg::kResultOk;
using Steinberg::Vst::IComponent;
using Kestova::WrapperLib::ISoundStoreControl;
using ZephTest::BundleCopy;
using ZephTest::Vst3::HostContext;
using ZephTest::Vst3::PluginModule;
using ZephTest::Vst3::Query;
namespace fs = std::filesystem;

using ZephTest::kClassId;

// Set in the child: the module to load and where it reports.
constexpr char kChildModule[] = "ZEPH_CARELESS_UNLOAD_MODULE";
constexpr char kChildReport[] = "ZEPH_CARELESS_UNLOAD_REPORT";
// Far above what an unload takes on a busy machine (well under a second), far below CTest's limit.
constexpr auto kWatchdog = std::chrono::seconds(90);

using ZephTest::ThreadCount;

void Report(const std::string& line)
{
    if (const char* path = std::getenv(kChildReport)) {
        std::ofstream out(path, std::ios::app);
        out << line << '\n';
    }
}

// Many user presets (copies of a factory one), so that the indexing pass is still running when the
// host unloads.
void WritePresets(const BundleCopy& bundle, int count)
{
    std::string preset = "<preset/>";
    for (const auto& entry : fs::recursive_directory_iterator(bundle.Contents() / "preset" / "Zeph V"))
        if (entry.is_regular_file()) {
            std::stringstream text;
            text << std::ifstream(entry.path()).rdbuf();
            preset = text.str();
            break;
        }
    const fs::path folder = bundle.DataHome() / "Kestova" / "Presets" / "Zeph V" / "User" / "Careless";
    fs::create_directories(folder);
    for (int i = 0; i < count; ++i)
        std::ofstream(folder / ("Careless " + std::to_string(i))) << preset;
}

// The child's part: load, make an instance and its browser, forget the instance, unload.
int RunChild(const std::string& modulePath)
{
    HostContext host("Zeph Probe", nullptr);
    auto module = std::make_unique<PluginModule>(modulePath);
    if (!module->IsLoaded()) {
        Report("error " + module->Error());
        return 3;
    }
    IPtr<IComponent> component = module->Create<IComponent>(kClassId);
    if (!component || component->initialize(&host) != kResultOk) {
        Report("error no instance");
        return 3;
    }
    const int threadsBefore = ThreadCount();
    IPtr<ISoundStoreControl> store = Query<ISoundStoreControl>(component);
    if (!store) {
        Report("error no store control");
        return 3;
    }
    // The first use makes the browser, which starts its indexing pass on a thread of its own.
    int32 state = -1;
    double progress = 0.0;
    store->getStorePackState("No Such Pack", state, progress);
    Report("threads " + std::to_string(ThreadCount() - threadsBefore));
    // The host forgets the instance (it is never released: the module must cope) and unloads.
    store = nullptr;
    component.take();
    Report("unloading");
    module.reset();
    Report("unloaded");
    // A thread left running in the unmapped code (JUCE's timer thread wakes at least every 100 ms
    // while a timer is registered, and the forgotten browser's is) would end the process in this
    // time.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    Report("still running");
    return 0;
}

TEST(ZephCarelessUnload, UnloadingWithAnInstanceAndItsBrowsersPassRunningComesBack)
{
    if (const char* modulePath = std::getenv(kChildModule)) {
        std::_Exit(RunChild(modulePath));
    }
    BundleCopy bundle;
    WritePresets(bundle, 2000);
    const fs::path report = bundle.DataHome().parent_path() / "careless-unload.txt";

    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const std::string filter = "--gtest_filter=ZephCarelessUnload.UnloadingWithAnInstanceAndItsBrowsersPassRunningComesBack";
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry)
        environment.emplace_back(*entry);
    environment.push_back(std::string(kChildModule) + "=" + bundle.Module().string());
    environment.push_back(std::string(kChildReport) + "=" + report.string());
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string program = self;
    std::string filterArgument = filter;
    char* argv[] = {program.data(), filterArgument.data(), nullptr};
    pid_t child = -1;
    ASSERT_EQ(posix_spawn(&child, self.c_str(), nullptr, nullptr, argv, envp.data()), 0);

    int status = 0;
    bool ended = false;
    const auto giveUp = std::chrono::steady_clock::now() + kWatchdog;
    while (std::chrono::steady_clock::now() < giveUp) {
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child) {
            ended = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!ended) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    std::stringstream said;
    said << std::ifstream(report).rdbuf();
    ASSERT_TRUE(ended) << "the unload never came back (the child was killed after " << kWatchdog.count()
                       << " s); it said:\n" << said.str();
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0)
                                   << "; it said:\n" << said.str();
    EXPECT_EQ(WEXITSTATUS(status), 0) << said.str();
    EXPECT_NE(said.str().find("threads "), std::string::npos) << said.str();
    EXPECT_NE(said.str().find("unloaded"), std::string::npos) << said.str();
    EXPECT_NE(said.str().find("still running"), std::string::npos) << said.str();
}

} // namespace
