/*
 * Keeps a list of packets, each linking a parameter to a field, with a flag that says whether its
 * value still has to be sent. Registering and SetDirty() raise the flag, and a successful post in
 * Dispatch() clears it.
 */
#include "hostbridge/src/aax/AAX_CPacketDispatcher.h"

#include "hostbridge/src/aax/AAX_CParameterManager.h"

void AAX_CPacketDispatcher::RegisterPacket(std::string_view parameterID, AAX_CFieldIndex field)
{
    // A new packet starts dirty: the algorithm gets the parameter's first value too.
    mPackets.push_back({std::string(parameterID), field, true});
}

// Goes through the whole list, since one parameter may be registered with several fields.
AAX_Result AAX_CPacketDispatcher::SetDirty(std::string_view parameterID, bool dirty)
{
    for (Packet& packet : mPackets)
        if (packet.parameterID == parameterID)
            packet.dirty = dirty;
    return AAX_SUCCESS;
}

bool AAX_CPacketDispatcher::IsDirty(std::string_view parameterID) const
{
    for (const Packet& packet : mPackets)
        if (packet.parameterID == parameterID)
            return packet.dirty;
    return false;
}

AAX_Result AAX_CPacketDispatcher::Dispatch(const AAX_CParameterManager& parameters, AAX_IController* controller)
{
    if (controller == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    AAX_Result result = AAX_SUCCESS;
    for (Packet& packet : mPackets) {
        if (!packet.dirty)
            continue;
        const AAX_IParameter* parameter = parameters.GetParameterByID(packet.parameterID);
        // The packet stays dirty, so it goes out if the parameter is added later.
        if (parameter == nullptr)
            continue;
        const std::uint32_t value = parameter->PacketValue();
        const AAX_Result posted = controller->PostPacket(packet.field, &value, sizeof value);
        if (posted == AAX_SUCCESS)
            packet.dirty = false;
        else
            result = posted;
    }
    return result;
}
