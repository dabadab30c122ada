#pragma once

// A test's call on the plug-in's message thread; the test fails where the call could not run.

#include "wrapperlib/src/VST3/JuceMessageThread.h"

#include <gtest/gtest.h>

#include <functional>

namespace ZephTest {

inline void OnMessageThread(const std::function<void()>& call)
{
    ASSERT_TRUE(Kestova::WrapperLib::JuceMessageThread::CallOnMessageThread(call));
}

} // namespace ZephTest
