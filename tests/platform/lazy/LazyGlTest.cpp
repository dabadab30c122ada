// The plug-in module's GL and GLX stand-ins (written by tools/make-lazy-gl.py), linked here without
// libGL as in the module: the first call opens libGL; a library that cannot be opened makes every
// call answer as a failed one, which a test sees in a process of its own.
#include "platform/lazy/LazyCall.h"

#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glx.h>
#include <dlfcn.h>

#include <cstdlib>
#include <string>

namespace {
constexpr char kUnavailable[] = "ZEPH_UNAVAILABLE_LIBRARIES";

bool Loaded(const char* soname)
{
    void* handle = dlopen(soname, RTLD_NOW | RTLD_NOLOAD);
    if (handle != nullptr)
        dlclose(handle);
    return handle != nullptr;
}

const GLubyte* Name(const char* text)
{
    return reinterpret_cast<const GLubyte*>(text);
}

// Each death test re-runs this program for itself alone: libGL is opened (or not) afresh.
class LazyGlProcess : public ::testing::Test
{
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};
} // namespace

TEST(LazyGl, OpensLibGLWithTheFirstCallAndForwardsToIt)
{
    ASSERT_EQ(std::getenv(kUnavailable), nullptr) << "run without " << kUnavailable;
    ASSERT_FALSE(Loaded("libGL.so.1")) << "this program must not link libGL";
    // No context is current: libGL's own answers, not the stand-ins' failed ones (the library opens).
    EXPECT_EQ(glXGetCurrentContext(), nullptr);
    EXPECT_TRUE(Loaded("libGL.so.1"));
    EXPECT_EQ(glGetString(GL_VERSION), nullptr) << "no context, no version";

    // JUCE finds every later GL function through glXGetProcAddress: libGL's own answer, not a stand-in.
    const auto found = glXGetProcAddress(Name("glXChooseFBConfig"));
    EXPECT_NE(found, nullptr);
    EXPECT_NE(found, reinterpret_cast<void (*)()>(&glXChooseFBConfig)) << "this program's own is the stand-in";
    EXPECT_NE(glXGetProcAddress(Name("glGenVertexArrays")), nullptr);
}

TEST_F(LazyGlProcess, WithoutTheLibraryEveryCallAnswersAsAFailedOne)
{
    EXPECT_EXIT(
        {
            setenv(kUnavailable, "libGL.so.1", 1);
            int failures = 0;
            const auto check = [&failures](bool held, const char* what) {
                if (!held) {
                    std::fprintf(stderr, "failed: %s\n", what);
                    ++failures;
                }
            };
            int configs = -1;
            check(glXChooseFBConfig(nullptr, 0, nullptr, &configs) == nullptr, "glXChooseFBConfig gives no configs");
            check(glXGetVisualFromFBConfig(nullptr, nullptr) == nullptr, "no visual");
            check(glXCreateNewContext(nullptr, nullptr, GLX_RGBA_TYPE, nullptr, True) == nullptr, "no context");
            check(glXMakeCurrent(nullptr, 0, nullptr) == False, "glXMakeCurrent is False");
            check(glXQueryExtension(nullptr, nullptr, nullptr) == False, "no GLX");
            check(glXGetProcAddress(Name("glXChooseFBConfig")) == nullptr, "no function pointers");
            check(glXGetCurrentContext() == nullptr, "no current context");
            check(glGetString(GL_VERSION) == nullptr, "no version");
            check(glIsEnabled(GL_BLEND) == GL_FALSE, "nothing enabled");
            check(glGetError() == GL_NO_ERROR, "glGetError answers 0");
            glClear(GL_COLOR_BUFFER_BIT); // void calls do nothing
            glXSwapBuffers(nullptr, 0);
            glXDestroyContext(nullptr, nullptr);
            check(!Loaded("libGL.so.1"), "libGL not loaded");
            std::fprintf(stderr, "%d failures\n", failures);
            std::exit(failures);
        },
        ::testing::ExitedWithCode(0), "0 failures");
}
