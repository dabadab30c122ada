#pragma once

// Pieces of a slot's per-block work that stand on their own: the host's buses to the engine
// record's channel counts and pointers, a MIDI-controller helper point to its target's value,
// an engine output message into the return queue, and the macro targets' packets.
//
// Threads: audio thread. Nothing allocates except an output message that does not fit the
// queue's arena and may not be lost.

#include "engine/interface/KestovaProcessorInterface.h"
#include "wrapperlib/src/KestovaProcessor/IMidiAssignmentSource.h"
#include "wrapperlib/src/KestovaProcessor/MessageOutputQueue.h"

#include <pluginterfaces/vst/ivstaudioprocessor.h>

#include <algorithm>
#include <cstdint>

namespace Kestova::WrapperLib {

// A MIDI-controller helper's assignment; the defaults stand for "none".
struct MidiControllerAssignment
{
    std::int32_t controller = 0; // 0..129
    std::int32_t channel = 0;    // 0..15
    std::int32_t target = -1;
    float min = 0.0f;
    float max = 1.0f;
    bool increment = false;
    std::int32_t mode = 0;
};

enum class OutputMessageFate
{
    Pooled,     // payload copied into the arena
    Heap,       // payload copied into a heap block
    QueueFull,  // dropped: the return queue holds its maximum
    MayLose,    // dropped: no room in the arena and the parameter may lose engine messages
    NoPayload,  // dropped: the engine named a size but gave no bytes
};

class SlotProcessData
{
public:
    // An entry of the parameter list that holds no packet while macro packets are written.
    static constexpr std::uint32_t kUnbuiltPacket = 0xFFFFFFFFu;

    // The engine record's channel counts and the entries of its pointer arrays from the host's
    // buses; the arrays themselves belong to the record's owner.
    static void SetUpChannels(const Steinberg::Vst::ProcessData& host, Processor::KestovaProcessData& record);

    // The assignment of helper `helperOffset` (channel x 130 + controller). Offline rendering
    // cannot wait for a control to be picked up: take-over modes 1 and 2 act as mode 0 then.
    static MidiControllerAssignment LookUpMidiController(const IMidiAssignmentSource& source,
                                                         std::uint32_t helperOffset, bool offline);

    // The value a helper point `hostValue` (0..1) sets on the assignment's target, whose cached
    // value is `current`. False when the point is not applied.
    static bool MidiControllerPointValue(const MidiControllerAssignment& assignment, IMidiAssignmentSource& source,
                                         double hostValue, float current, float& value);

    // Copies one engine output message (payload included) onto the return queue.
    static OutputMessageFate PushOutputMessage(MessageOutputQueue& queue, std::int32_t paramId,
                                               const Processor::DataMessage& message, bool mayLoseMessages);

    // Writes a macro's packets from position `base` of `list`: for each of `pointCount` points
    // `targetsOf(point)` gives its targets (a sized, indexable range), and `build(target, point,
    // packet)` makes a packet or refuses. Only built packets are written, each target's packets
    // together and in point order; returns how many. The caller reserved targetCount x
    // pointCount entries from `base`; a point with more targets than the first has no room for
    // the extra ones, which are left out.
    template <typename TargetsOf, typename Build>
    static std::uint32_t WriteMacroTargetPackets(Processor::ParameterPacket* list, std::uint32_t base,
                                                 std::uint32_t targetCount, std::uint32_t pointCount,
                                                 TargetsOf&& targetsOf, Build&& build)
    {
        const std::uint32_t reserved = targetCount * pointCount;
        for (std::uint32_t entry = 0; entry < reserved; ++entry)
            list[base + entry].mIndex = kUnbuiltPacket;
        for (std::uint32_t point = 0; point < pointCount; ++point)
        {
            const auto& targets = targetsOf(point);
            const auto count = std::min<std::uint32_t>(targetCount, static_cast<std::uint32_t>(targets.size()));
            for (std::uint32_t target = 0; target < count; ++target)
            {
                Processor::ParameterPacket packet;
                if (build(targets[target], point, packet) && packet.mIndex != kUnbuiltPacket)
                    list[base + point + target * pointCount] = packet;
            }
        }
        // Close the gaps in place; order (target, then point) is kept.
        std::uint32_t written = 0;
        for (std::uint32_t entry = 0; entry < reserved; ++entry)
            if (list[base + entry].mIndex != kUnbuiltPacket)
                list[base + written++] = list[base + entry];
        return written;
    }
};

} // namespace Kestova::WrapperLib
