#pragma once

// What the tests that load the built bundle as a host does share: a private copy of the bundle,
// the processor's class id, the host's reading of the plug-in's UTF-16 texts and the count of
// the process's threads.

#include "support/TestSupport.h"

#include <pluginterfaces/vst/vsttypes.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#ifndef ZEPH_VST3_BUNDLE
#error "ZEPH_VST3_BUNDLE must name the built bundle"
#endif

namespace ZephTest {

// The processor's class id in the bundle's factory.
inline constexpr char kClassId[] = "vtsKVASIZephProc";

// A copy of the built bundle in a scratch folder, with a per-user data folder of its own
// ($XDG_DATA_HOME), so that what the plug-in writes stays in the test; `logConf` (when given)
// goes into its resources folder.
class BundleCopy
{
public:
    explicit BundleCopy(const std::string& logConf = {})
        : mProgramData("ZEPH_PROGRAMDATA", nullptr)
        , mDataHome("XDG_DATA_HOME", (mScratch.Path() / "datahome").c_str())
    {
        // ZEPH_TEST_BUNDLE runs the same tests against another build's bundle (an older one, to
        // see a new test fail there).
        const char* other = std::getenv("ZEPH_TEST_BUNDLE");
        CopyBundle(other != nullptr && other[0] == '/' ? other : ZEPH_VST3_BUNDLE, Bundle());
        if (!logConf.empty())
            WriteFile(Contents() / "resources" / "log.conf", logConf);
    }

    std::filesystem::path Bundle() const { return mScratch.Path() / "zeph_vst3.vst3"; }
    std::filesystem::path Contents() const { return Bundle() / "Contents"; }
    std::filesystem::path Module() const { return Contents() / "x86_64-linux" / "zeph_vst3.so"; }
    // The plug-in's user files: the per-user product folder (never the bundle).
    std::filesystem::path UserFolder() const { return DataHome() / "Kestova" / "zeph_vst3" / "tmp"; }
    std::filesystem::path DataHome() const { return mScratch.Path() / "datahome"; }

private:
    ScratchFolder mScratch;
    ScopedEnv mProgramData;
    ScopedEnv mDataHome;
};

// A host string (names, titles) as the ASCII text these tests compare it with.
inline std::string HostText(const Steinberg::Vst::TChar* text)
{
    std::string out;
    for (int i = 0; i < 128 && text[i] != 0; ++i)
        out.push_back(static_cast<char>(text[i]));
    return out;
}

// The threads of this process (the test's and the plug-in's), from /proc.
inline int ThreadCount()
{
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
        count += entry.is_directory() ? 1 : 0;
    return count;
}

} // namespace ZephTest
