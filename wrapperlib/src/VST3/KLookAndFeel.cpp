/*
 * Builds one shared look on the first request and hands out references to it until it is deleted;
 * a later request builds a new one. The lock covers creation and deletion only, so a reference
 * from GetInstance must not be used after DeleteInstance.
 */
#include "wrapperlib/src/VST3/KLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <mutex>

namespace Kestova::WrapperLib {

namespace {

std::mutex& InstanceMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::unique_ptr<juce::LookAndFeel_V4>& Instance()
{
    static std::unique_ptr<juce::LookAndFeel_V4> instance;
    return instance;
}

} // namespace

juce::LookAndFeel& KLookAndFeel::GetInstance()
{
    std::lock_guard lock(InstanceMutex());
    if (!Instance())
        Instance() = std::make_unique<juce::LookAndFeel_V4>();
    return *Instance();
}

void KLookAndFeel::DeleteInstance()
{
    std::lock_guard lock(InstanceMutex());
    Instance().reset();
}

bool KLookAndFeel::HasInstance()
{
    std::lock_guard lock(InstanceMutex());
    return Instance() != nullptr;
}

} // namespace Kestova::WrapperLib
