#pragma once

// The task bodies' hold on the message thread (see ControllerSoundDesigner); the manager's own
// sources only.

#include "jucekestovalib/src/SoundDesignManager/ControllerSoundDesigner.h"

#include <juce_events/juce_events.h>

namespace Kestova::JuceKestovaLib::SoundDesignManager {

// The message-manager lock for a task body: held at once on the message thread (or without a
// message manager), waited for elsewhere until it is granted or the task is cancelled.
class ControllerSoundDesigner::HostLock
{
public:
    explicit HostLock(ControllerSoundDesigner& owner)
    {
        auto* manager = juce::MessageManager::getInstanceWithoutCreating();
        if (manager == nullptr || manager->currentThreadHasLockedMessageManager()) {
            mHeld = true;
            return;
        }
        {
            const std::lock_guard<std::mutex> guard(owner.mWaitLock);
            if (owner.Cancelled())
                return;
            owner.mWaitingLock = &mLock;
        }
        mHeld = mLock.tryEnter();
        const std::lock_guard<std::mutex> guard(owner.mWaitLock);
        owner.mWaitingLock = nullptr;
    }
    HostLock(const HostLock&) = delete;
    HostLock& operator=(const HostLock&) = delete;
    // False when the task was cancelled while it waited.
    bool Held() const { return mHeld; }

private:
    juce::MessageManager::Lock mLock;
    bool mHeld = false;
};

} // namespace Kestova::JuceKestovaLib::SoundDesignManager
