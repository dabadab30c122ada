#pragma once

// Adapts one signal to the slots of many components: its own named slots, when called, call the
// slots of a fixed list of targets - the one whose index the call names, all of them, the first
// one with an index added or looked up in a table, the only one without the call's arguments, or
// all of them with the result of an AND or OR over several inputs. Which routing a dispatcher
// performs is its kind (GUI XML "slot_transfered"). GUI XML element "signal_dispatcher"; also
// built in code. Message thread only.

#include "jucekestovalib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucekestovalib/src/DeclarativeUI/Signals.h"
#include "jucekestovalib/src/actions/ActionSupport.h"

#include <boost/any.hpp>

#include <climits>
#include <optional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Kestova::JuceKestovaLib::Actions {

class SignalDispatcher : public DeclarativeUI::ISmartComponentListener, public DeclarativeUI::Slots
{
public:
    struct Target
    {
        DeclarativeUI::Slots* mOwner = nullptr;
        std::string mComponentName;
        std::string mSlotName;
        std::int32_t mType = -1;
        boost::any mHolder;
        // Expires with the owner's slots: a call then reaches nothing.
        std::weak_ptr<void> mOwnerAlive;
        bool mPlaceholder = true;

        // Calls the slot when it holds exactly `Signature`; otherwise nothing.
        template <typename Signature, typename... Args>
        void Invoke(Args&&... args) const;
    };

    // Throws CException for a negative generated-slot count.
    SignalDispatcher(const std::string& name, std::string kind, std::int32_t generatedSlots,
                     std::vector<std::string> arguments);

    static std::unique_ptr<SignalDispatcher> Create(XmlNode* node, const std::string& name, BuilderContext& context);

    void onSmartComponentClicked(DeclarativeUI::SmartComponent*, const juce::MouseEvent&) override {}

    // `owner` null makes a placeholder that occupies an index and does nothing.
    void AddTarget(DeclarativeUI::Slots* owner, const std::string& componentName, const std::string& slotName);
    // Checks the kind's rules, resolves the targets' slots and registers the dispatcher's own.
    void InitSlots();

    const std::vector<Target>& GetTargets() const { return mTargets; }

private:
    void ConnectTargets(std::int32_t type, const char* signature);
    void CheckNoArguments() const;
    void CheckAtMostOneTarget() const;
    void CheckExactlyOneTarget() const;
    void CheckCount(bool zeroRequired) const;
    void CheckReindexArguments() const;
    bool TargetIndexValid(int index) const;
    // The table value at `index`: empty for "_"; logs and answers false outside the table.
    bool Reindexed(int index, bool indexFirst, std::optional<int>& value) const;
    void InitLogic(bool isAnd, bool isVoid);
    // "SignalAll...": a value given goes to every target and is kept; "Reemit" sends it again.
    template <typename... Args>
    void BroadcastToAll(const std::string& kind);
    void Evaluate(bool isAnd, bool isVoid);

    std::string mName;
    std::string mKind;
    std::int32_t mGeneratedSlots;
    std::vector<std::string> mArguments;
    std::vector<Target> mTargets;
    std::vector<std::int32_t> mInputs;
};

template <typename Signature, typename... Args>
void SignalDispatcher::Target::Invoke(Args&&... args) const
{
    if (mPlaceholder || mOwnerAlive.expired())
        return;
    if (const auto* call = boost::any_cast<std::function<Signature>>(&mHolder))
        (*call)(std::forward<Args>(args)...);
}

} // namespace Kestova::JuceKestovaLib::Actions
