#pragma once

#include "jucekestovalib/src/DeclarativeUI/ConstantTables.h"
#include "wrapperlib/src/actions/IParamAction.h"

#include <atomic>
#include <memory>
#include <vector>

namespace Kestova::WrapperLib {

// Keeps a group of parameters moving together, reversed members as 1 - value, optionally only
// while a link switch is on ("param_linked").
class ParamLinked : public IParamAction
{
public:
    struct LinkedParam
    {
        std::uint32_t paramId;
        bool reversed;
        bool master;
    };
    static constexpr std::uint32_t kNoLinkParam = ~0u;

    // Null when the element asks for no action.
    static std::unique_ptr<ParamLinked> Create(const XmlNode* element, const ParamNameResolver& resolve,
                                               IParamActionController& controller,
                                               JuceKestovaLib::DeclarativeUI::ConstantTables& constants);

    ParamLinked(std::uint32_t linkParamId, std::vector<LinkedParam> linked, IParamActionController& controller);

    void ParamChangedNotification(std::uint32_t paramId, const ParamValue& value, std::int32_t origin) override;

    // The ids tied to `paramId` while the link is on (none when it is off or the id is not a member).
    std::vector<std::uint32_t> GetLinkedIds(std::uint32_t paramId) const;
    // The group as declared: the switch (kNoLinkParam for none) and the members in order.
    std::uint32_t GetLinkParamId() const { return mLinkParamId; }
    const std::vector<LinkedParam>& GetMembers() const { return mLinked; }
    // Any thread: whether the switch couples the group now.
    bool IsLinkOn() const { return mLinkOn.load(std::memory_order_acquire); }

private:
    void SetMember(std::uint32_t paramId, float value, std::int32_t origin);
    float CurrentValue(std::uint32_t paramId);

    std::uint32_t mLinkParamId;
    std::vector<LinkedParam> mLinked;
    IParamActionController& mController;
    // Written on the message thread, read by the audio thread (IsLinkOn).
    std::atomic<bool> mLinkOn;
    // The id whose change is being propagated: the action's own writes must not echo back.
    std::uint32_t mBusyId = 0;
    std::vector<ParamRegistration> mRegistrations;
};

} // namespace Kestova::WrapperLib
