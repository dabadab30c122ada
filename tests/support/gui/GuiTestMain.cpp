// The main of every GUI test program: the JUCE GUI layer is started on this thread, which thus
// becomes the message thread, and shut down after the tests. Listing the tests (done at build
// time, without a display) starts nothing.

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <memory>

// TestDisplay.cpp: window-manager atoms on a bare display; Mesa's libraries kept loaded.
void PrepareTestDisplay();

// Leaks inside the system's X11 and Mesa GL libraries (visual lists JUCE's GL context never frees,
// GLX replies kept by libxcb-glx) are not ours: the sanitizer builds skip them. Blocks reachable
// only from a skipped one are skipped with it.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions()
{
    return "leak:XGetVisualInfo\n"
           "leak:libxcb-glx.so\n"
           "leak:libGLX_mesa.so\n"
           "leak:swrast_dri.so\n";
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();
    PrepareTestDisplay();
    const auto gui = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    return RUN_ALL_TESTS();
}
