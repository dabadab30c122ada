// The main of every GUI test program: the JUCE GUI layer is started on this thread, which thus
// becomes the message thread, and shut down after the tests. Listing the tests (done at build
// time, without a display) starts nothing.

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <memory>

// X11AtomsForTests.cpp (kept apart: the X11 headers' macros clash with GoogleTest's names).
void CreateWindowManagerAtoms();

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();
    CreateWindowManagerAtoms();
    const auto gui = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    return RUN_ALL_TESTS();
}
