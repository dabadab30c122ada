#include "wrapperlib/src/VST3/BaseController.h"
#include "wrapperlib/src/actions/ParamLinked.h"

#include <algorithm>

// Parameter links on the audio thread. The link action keeps the controller's values together;
// a host that automates one member inside process would otherwise move only that member's
// engine parameter until the controller caught up. The process-data manager asks for the other
// members and sends them the same points in the same block.

namespace Kestova::WrapperLib {

void BaseController::BuildLinkGroups()
{
    mLinkGroups.clear();
    for (const auto& action : mSlots[0].mParamActions)
    {
        const auto* link = dynamic_cast<const ParamLinked*>(action.get());
        if (link == nullptr)
            continue;
        LinkGroupForAudio group;
        group.link = link;
        for (const ParamLinked::LinkedParam& member : link->GetMembers())
            group.members.emplace_back(member.paramId, member.reversed);
        mLinkGroups.push_back(std::move(group));
    }
}

void BaseController::GetLinkedParameters(std::uint32_t paramId, std::vector<std::int32_t>& linkedIds)
{
    linkedIds.clear();
    for (const LinkGroupForAudio& group : mLinkGroups)
    {
        const auto self = std::find_if(group.members.begin(), group.members.end(),
                                       [&](const auto& member) { return member.first == paramId; });
        if (self == group.members.end())
            continue;
        if (!group.link->IsLinkOn())
            continue;
        for (const auto& [id, reversed] : group.members)
        {
            // The same points suit only members mirrored the same way; the list never grows here.
            if (id != paramId && reversed == self->second && linkedIds.size() < linkedIds.capacity())
                linkedIds.push_back(static_cast<std::int32_t>(id));
        }
    }
}

} // namespace Kestova::WrapperLib
