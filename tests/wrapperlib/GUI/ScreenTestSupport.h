#pragma once

// What the tests of the product's screen over a bundle controller share: running work on JUCE's
// message thread, and comparing two renders.

#include "wrapperlib/src/VST3/JuceMessageThread.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <functional>
#include <vector>

namespace ScreenTest {

// Runs `call` on JUCE's message thread and waits for it.
inline void OnMessageThread(const std::function<void()>& call)
{
    ASSERT_TRUE(Kestova::WrapperLib::JuceMessageThread::CallOnMessageThread(call));
}

// The energy of the difference of two renders relative to the first's, in dB.
inline double DifferenceDb(const std::vector<float>& a, const std::vector<float>& b)
{
    EXPECT_EQ(a.size(), b.size());
    double energy = 0.0;
    double difference = 0.0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        energy += double(a[i]) * a[i];
        difference += double(a[i] - b[i]) * (a[i] - b[i]);
    }
    EXPECT_GT(energy, 1e-6) << "the note sounds";
    return 10.0 * std::log10((difference + 1e-30) / (energy + 1e-30));
}

} // namespace ScreenTest
