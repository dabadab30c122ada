#include "jucekestovalib/src/Preset/IPresetManager.h"

#include "basictools/log/Log.h"
#include "jucekestovalib/src/Preset/PresetData.h"

#include <juce_events/juce_events.h>

#include <exception>
#include <functional>
#include <vector>

namespace Kestova::WrapperLib {

// Carries a manager's notifications to the message thread. A message still queued when the
// relay is deleted is dropped (JUCE holds its recipient weakly).
class IPresetManagerMessageListener : public juce::MessageListener
{
public:
    struct Message : juce::Message
    {
        explicit Message(std::int32_t messageId) : id(messageId) {}
        const std::int32_t id;
    };

    explicit IPresetManagerMessageListener(IPresetManager& manager) : mManager(manager) {}

    void handleMessage(const juce::Message& message) override
    {
        if (const auto* ours = dynamic_cast<const Message*>(&message))
            mManager.DeliverListenerMessage(ours->id);
    }

private:
    IPresetManager& mManager;
};

IPresetManager::IPresetManager() = default;

IPresetManager::~IPresetManager() = default;

void IPresetManager::AddListener(IListener* listener)
{
    if (listener != nullptr)
        mListeners.insert(listener);
}

void IPresetManager::RemoveListener(IListener* listener)
{
    mListeners.erase(listener);
}

void IPresetManager::PostMessageToListeners(std::int32_t id)
{
    auto* messages = juce::MessageManager::getInstanceWithoutCreating();
    if (messages != nullptr && messages->isThisTheMessageThread()) {
        DeliverListenerMessage(id);
        return;
    }
    if (messages == nullptr) {
        // No message loop to carry it: nobody can be listening on it either.
        LogWarning("preset", "preset manager message " + std::to_string(id) + " dropped: no message thread\n");
        return;
    }
    IPresetManagerMessageListener* relay = nullptr;
    {
        const std::lock_guard lock(mRelayMutex);
        if (!mRelay)
            mRelay = std::make_unique<IPresetManagerMessageListener>(*this);
        relay = mRelay.get();
    }
    relay->postMessage(new IPresetManagerMessageListener::Message(id));
}

void IPresetManager::DeliverListenerMessage(std::int32_t id)
{
    switch (id) {
    case kMessageCurrentPresetIdChanged:
        TellListeners([this](IListener& listener) {
            listener.OnCurrentPresetIdChanged(GetCurrentPresetId(), GetCurrentPart(), GetCurrentVariation());
        });
        break;
    case kMessageCurrentPresetChanged:
        TellListeners([](IListener& listener) { listener.OnCurrentPresetChanged(); });
        break;
    case kMessagePresetManagerChanged:
        TellListeners([](IListener& listener) { listener.OnPresetManagerChanged(); });
        break;
    default:
        break;
    }
}

void IPresetManager::NotifyCurrentPresetChanged()
{
    TellListeners([](IListener& listener) { listener.OnCurrentPresetChanged(); });
}

void IPresetManager::NotifyPresetRefresh()
{
    TellListeners([](IListener& listener) { listener.OnPresetRefresh(); });
}

void IPresetManager::TellListeners(const std::function<void(IListener&)>& tell)
{
    // A listener may remove itself (or another) while it is told: the set is walked as it was,
    // skipping whoever left meanwhile.
    const std::vector<IListener*> listeners(mListeners.begin(), mListeners.end());
    for (IListener* listener : listeners) {
        if (mListeners.count(listener) == 0)
            continue;
        try {
            tell(*listener);
        } catch (const std::exception& error) {
            // One failing view must not keep the others from hearing of the change.
            LogError("preset", std::string("preset manager listener failed: ") + error.what() + "\n");
        }
    }
}

} // namespace Kestova::WrapperLib
