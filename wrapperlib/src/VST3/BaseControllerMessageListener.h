#pragma once

// The controller's message queue on JUCE's message thread: calls that arrive on another thread
// are packed into a message and posted; on the message thread the same handler runs at once.
// Every handler catches and logs, so no exception reaches JUCE's loop (and the host).

#include "wrapperlib/src/Params/ParamValue.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdint>

namespace Kestova::WrapperLib {

class BaseController;

class BaseControllerMessageListener : public juce::MessageListener
{
public:
    // One posted call: kind 0..4 with two integers and a value copy (owned by the message).
    class PostMessageToMessageQueue : public juce::Message
    {
    public:
        PostMessageToMessageQueue(std::int32_t kind, std::int32_t first, std::int32_t second, const ParamValue& value)
            : mKind(kind), mFirst(first), mSecond(second), mValue(value)
        {
        }
        std::int32_t mKind;
        std::int32_t mFirst;
        std::int32_t mSecond;
        ParamValue mValue;
    };

    explicit BaseControllerMessageListener(BaseController* controller) : mController(controller) {}
    ~BaseControllerMessageListener() override = default;

    // Posts from another thread, or handles at once on the message thread (or without JUCE).
    void Post(std::int32_t kind, std::int32_t first, std::int32_t second, const ParamValue& value);
    void handleMessage(const juce::Message& message) override;
    // After termination late messages find no controller and are dropped.
    void DetachController() { mController.store(nullptr, std::memory_order_release); }
    BaseController* GetController() const { return mController.load(std::memory_order_acquire); }

private:
    void Handle(const PostMessageToMessageQueue& message);

    std::atomic<BaseController*> mController;
};

} // namespace Kestova::WrapperLib
