#pragma once

// Turns parameter values into the algorithm's context fields: a parameter registered with a field
// is marked dirty when it changes, and Dispatch() posts every dirty one as a 4-byte packet
// (a boolean as 0 or 1, a float as its bits). Data-model thread.

#include "hostbridge/src/aax/AAX_Host.h"

#include <string>
#include <string_view>
#include <vector>

class AAX_CParameterManager;

class AAX_CPacketDispatcher
{
public:
    void RegisterPacket(std::string_view parameterID, AAX_CFieldIndex field);
    // AAX_SUCCESS also when the parameter has no packet.
    AAX_Result SetDirty(std::string_view parameterID, bool dirty = true);
    bool IsDirty(std::string_view parameterID) const;
    AAX_Result Dispatch(const AAX_CParameterManager& parameters, AAX_IController* controller);

private:
    struct Packet
    {
        std::string parameterID;
        AAX_CFieldIndex field;
        bool dirty;
    };
    std::vector<Packet> mPackets;
};
