#pragma once

// The MIDI paths around one engine slot's block: host events to engine packets, the layered
// slots' channel, key range and transposition (with the note map that makes a note-off end the
// key its note-on was sent as), the engine's output notes to the host, and the keyboard display.
//
// Threads: audio thread only, during a slot's set-up or tear-down. Nothing here allocates or
// locks (log lines are written only when their category is enabled).

#include "engine/interface/KestovaProcessorInterface.h"

#include <pluginterfaces/vst/ivstevents.h>

#include <algorithm>
#include <cstdint>
#include <span>

namespace Kestova::WrapperLib {

inline constexpr std::uint32_t kMidiKeyCount = 128;
inline constexpr std::uint32_t kMidiPacketListCapacity = 1024;
inline constexpr std::uint8_t kNoMappedNote = 255;
inline constexpr std::uint32_t kNoKeyboardPacket = 0xFFFFFFFFu;

// One layered slot's row of the note map: key played -> key it was sent to the engine as.
using NoteMapRow = std::span<std::uint8_t, kMidiKeyCount>;
using ConstNoteMapRow = std::span<const std::uint8_t, kMidiKeyCount>;
using KeyboardNotePackets = std::span<Processor::ParameterPacket, kMidiKeyCount>;

// Positions in slot 0's table of mandatory parameters that drive the layered slots.
enum LayeredSlotMandatoryParam : std::uint32_t
{
    kMandatorySlot1LowNote = 29,
    kMandatorySlot1HighNote = 30,
    kMandatorySlot1MidiChannel = 31,
    kMandatorySlot1Transpose = 32,
    kMandatorySlot1TransposeOctave = 33,
    kMandatorySlot2LowNote = 34, // the same five for every layered slot other than 1
};

// A layered slot's settings as item indices; the defaults stand for absent parameters.
struct LayeredSlotSettings
{
    std::int32_t channel = 0; // 0 = all, 1..16
    std::int32_t lowKey = 0;
    std::int32_t highKey = 127;
    std::int32_t transpose = 0; // semitones
    std::int32_t octave = 0;
};

class MidiRouting
{
public:
    // `reader(out, mandatoryNumber, centred)` leaves `out` alone for an absent parameter.
    template <typename Reader>
    static LayeredSlotSettings ReadLayeredSlotSettings(std::uint32_t slot, Reader&& reader)
    {
        const std::uint32_t first = slot == 1 ? kMandatorySlot1LowNote : kMandatorySlot2LowNote;
        LayeredSlotSettings settings;
        reader(settings.channel, first + 2, false);
        reader(settings.lowKey, first + 0, false);
        reader(settings.highKey, first + 1, false);
        reader(settings.transpose, first + 3, true);
        reader(settings.octave, first + 4, true);
        return settings;
    }

    // The instrument's MIDI channel filter from the "MIDI Channel" value: 0 (all) or 1..16.
    static std::int32_t SelectedChannelFromValue(float value)
    {
        if (!(value > 0.0f))
            return 0;
        return static_cast<std::int32_t>(std::min(value, 1.0f) * 16.0f);
    }

    // Host event -> packet (starting from `packet` as given). True when it is to be forwarded.
    static bool SteinbergToKestovaMIDIPacket(const Steinberg::Vst::Event& event, Processor::KestovaMIDIPacket& packet);

    // A layered slot's rewrite of one packet (channel, key range, transposition, note map).
    // False when the packet is dropped. `fromQueue`: a note from the editor's keyboard, which
    // takes the slot's channel.
    static bool RouteLayeredSlotPacket(const LayeredSlotSettings& settings, NoteMapRow noteMap,
                                       Processor::KestovaMIDIPacket& packet, bool fromQueue);

    // Writes the packet at the end of the record's MIDI list; false when the list is full.
    static bool AppendMidiPacket(Processor::KestovaProcessData& record, const Processor::KestovaMIDIPacket& packet);

    // The host's input events of one block, converted and filtered by `selectedChannel`; each
    // packet that passes goes to `route(packet)`. At most the room left in the record's list.
    template <typename Route>
    static void RouteHostMidiInput(Steinberg::Vst::IEventList& events, Processor::KestovaProcessData& record,
                                   std::int32_t selectedChannel, Route&& route)
    {
        const std::int32_t count = ClampHostEventCount(events.getEventCount(), record.mMidiEventsNb);
        for (std::int32_t i = 0; i < count; ++i)
        {
            Processor::KestovaMIDIPacket packet;
            if (!ReadHostEvent(events, i, selectedChannel, packet))
                continue;
            route(packet);
        }
    }

    // Engine output notes (0x8n, 0x9n) to the host's output list, in order.
    static void SendOutputNotesToHost(const Processor::KestovaProcessData& record, Steinberg::Vst::IEventList& events);

    // Sets `packets`[k] for every note packet of `list` (a later packet for the same key wins).
    // `noteMap`: the layered slot's row, used to light the key that was played rather than the
    // key it was sent as; empty for slot 0. `firstKeyId`: the slot's first "KeyboardNote" id.
    static void CollectKeyboardNotes(const Processor::KestovaMIDIPacket* list, std::uint32_t count,
                                     std::span<const std::uint8_t> noteMap, std::uint32_t firstKeyId,
                                     KeyboardNotePackets packets);

    // The events of a host's list that one block reads: none for a negative count, at most the
    // room left in a record's list of kMidiPacketListCapacity packets when `used` are taken (an
    // error is logged when the host's count is larger).
    static std::int32_t ClampHostEventCount(std::int32_t hostCount, std::uint32_t used);

private:
    // Reads, converts and channel-filters event `index`; false when it is not to be routed.
    static bool ReadHostEvent(Steinberg::Vst::IEventList& events, std::int32_t index, std::int32_t selectedChannel,
                              Processor::KestovaMIDIPacket& packet);
};

} // namespace Kestova::WrapperLib
