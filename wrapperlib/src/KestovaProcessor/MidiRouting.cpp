/*
 * Converts MIDI between the host's event lists and the engine's packets around one block. On the
 * way in, ReadHostEvent converts and channel-filters one event, and RouteHostMidiInput hands what
 * passes to its caller's route, where RouteLayeredSlotPacket can rewrite it for a layered slot. On
 * the way out, SendOutputNotesToHost and CollectKeyboardNotes both read packet lists, one for the
 * host and one for the keyboard display. The functions keep no state of their own; the note map
 * belongs to the caller and must persist between blocks, since a note-off may arrive long after
 * its note-on.
 */
#include "wrapperlib/src/KestovaProcessor/MidiRouting.h"

#include "basictools/log/Log.h"

namespace Kestova::WrapperLib {

using Processor::KestovaMIDIPacket;
using Processor::KestovaProcessData;
using Steinberg::Vst::Event;

namespace {

constexpr const char* kConverterName = "Kestova::WrapperLib::ProcessDataManager::SteinbergToKestovaMIDIPacket";
constexpr float kInverse127 = 0.007874016f;

// A host value 0..1 as a 7-bit MIDI value; out-of-range and NaN values are held to 0..127.
std::uint8_t ToMidiValue(float value)
{
    // Written as a negated test because NaN fails every comparison and so ends here too. The
    // conversion below truncates: 0.5 * 127 = 63.5 gives 63.
    if (!(value > 0.0f))
        return 0;
    return static_cast<std::uint8_t>(static_cast<std::int32_t>(std::min(value, 1.0f) * 127.0f) & 0x7F);
}

bool IsNotePacket(const KestovaMIDIPacket& packet)
{
    const std::uint8_t kind = packet.mStatus & 0xF0;
    return kind == 0x80 || kind == 0x90;
}

void Notice(const char* text)
{
    CLog::LogMessage("midi", LOG_NOTICE, text);
}

} // namespace

// Notes and poly pressure become three-byte packets and return true; for example, a note-on on
// channel 2 (counted from 0) gets status 0x92. Every other event returns false, but the packet may
// already be changed by then, so use it only after true.
bool MidiRouting::SteinbergToKestovaMIDIPacket(const Event& event, KestovaMIDIPacket& packet)
{
    packet.mSampleOffset = event.sampleOffset;
    switch (event.type)
    {
    case Event::kNoteOnEvent:
        packet.mStatus = static_cast<std::uint8_t>(0x90 | (event.noteOn.channel & 0x0F));
        packet.mData1 = static_cast<std::uint8_t>(event.noteOn.pitch & 0xFF);
        packet.mData2 = ToMidiValue(event.noteOn.velocity);
        packet.mLength = 3;
        CLog::LogMessage("midi", LOG_NOTICE, kConverterName, " send note ON ", event.noteOn.pitch, " vel ",
                         event.noteOn.velocity);
        return true;
    case Event::kNoteOffEvent:
        packet.mStatus = static_cast<std::uint8_t>(0x80 | (event.noteOff.channel & 0x0F));
        packet.mData1 = static_cast<std::uint8_t>(event.noteOff.pitch & 0xFF);
        packet.mData2 = ToMidiValue(event.noteOff.velocity);
        packet.mLength = 3;
        CLog::LogMessage("midi", LOG_NOTICE, kConverterName, " send note OFF");
        return true;
    case Event::kPolyPressureEvent:
        packet.mStatus = static_cast<std::uint8_t>(0xA0 | (event.polyPressure.channel & 0x0F));
        packet.mData1 = static_cast<std::uint8_t>(event.polyPressure.pitch & 0xFF);
        packet.mData2 = ToMidiValue(event.polyPressure.pressure);
        packet.mLength = 3;
        return true;
    case Event::kDataEvent: {
        // Guards the read of the first byte. An event without bytes gets kind 0 and is then judged
        // by its data type alone.
        const bool hasByte = event.data.bytes != nullptr && event.data.size > 0;
        const std::uint8_t kind = hasByte ? (event.data.bytes[0] & 0xF0) : 0;
        if (kind == 0xA0)
            Notice("Receive Polyphonic aftertouch event : ignored");
        else if (kind == 0xB0)
            Notice("Receive CC event : ignored");
        else if (kind == 0xC0)
            Notice("Receive Program change event : already processed in processor");
        else if (kind == 0xD0)
            Notice("Receive Channel Aftertouch event : ignored");
        else if (kind == 0xE0)
            Notice("Receive Pitchbend event : ignored");
        else if (kind == 0xF0 || event.data.type == Steinberg::Vst::DataEvent::kMidiSysEx)
        {
            Notice("Receive Sysex Data : ignored");
            // The packet is marked as SysEx with its length, yet the result below is still false,
            // so ReadHostEvent does not pass it on.
            packet.mStatus = 0xF0;
            packet.mLength = event.data.size;
        }
        else
            CLog::LogMessage("midi", LOG_NOTICE, kConverterName, "send data event not implemented");
        return false;
    }
    default:
        CLog::LogMessage("midi", LOG_INFO, "This case is not handled here, steinberg event type is ", event.type);
        return false;
    }
}

// Expects notes and poly pressure only: any other kind would leave here as a note-off. The note
// map is written only after the range and channel tests, so a refused note-on leaves it untouched.
bool MidiRouting::RouteLayeredSlotPacket(const LayeredSlotSettings& settings, NoteMapRow noteMap,
                                         KestovaMIDIPacket& packet, bool fromQueue)
{
    const std::int32_t d = settings.channel;
    std::int32_t channel = packet.mStatus & 0x0F;
    // An editor note takes the slot's own channel, so it always passes the channel test below:
    // setting 5 gives channel 4, and 0 (all) gives channel 0.
    if (fromQueue)
        channel = d != 0 ? d - 1 : 0;

    const std::uint8_t key = packet.mData1;
    const std::uint8_t velocity = packet.mData2;
    const std::uint8_t kind = packet.mStatus & 0xF0;
    const bool noteOn = kind == 0x90 && velocity != 0;

    // Only note-ons are held to the key range. A key pressed before the range was narrowed must
    // still get its note-off through, or the note would hang.
    if (noteOn && (key < settings.lowKey || key > settings.highKey))
        return false;
    if (d != 0 && d - 1 != channel)
        return false;
    // The key indexes the note map next, and a data byte can be as high as 255.
    if (key >= kMidiKeyCount)
        return false;

    // Octave 1, key 60 and transpose -2 give 12 + 60 - 2 = 70. A negative sum wraps in the 8-bit
    // type: key 5 with transpose -12 gives 249, which the limit test further down drops.
    std::uint8_t sentAs = static_cast<std::uint8_t>(settings.octave * 12 + key + settings.transpose);
    if (noteOn)
        noteMap[key] = sentAs;
    else
    {
        // Key 60 sent as 72 with octave 1 must also end as 72 if the octave goes back to 0 while
        // it is held; the settings alone would now give 60. When both values agree the entry stays
        // in the map, where CollectKeyboardNotes can still find it.
        const std::uint8_t mapped = noteMap[key];
        if (mapped != kNoMappedNote && mapped != sentAs)
        {
            sentAs = mapped;
            // Pressure on a held key must not end the mapping: its note-off still needs it.
            if (kind != 0xA0)
                noteMap[key] = kNoMappedNote;
        }
    }
    if (sentAs >= kMidiKeyCount)
        return false;

    // Pressure keeps its status byte and its value; only the key changes.
    if (kind == 0xA0)
    {
        packet.mData1 = sentAs;
        return true;
    }
    // A note-on with velocity 0 leaves as an explicit 0x80 note-off.
    packet.mStatus = static_cast<std::uint8_t>((noteOn ? 0x90 : 0x80) | (channel & 0x0F));
    packet.mData1 = sentAs & 0x7F;
    packet.mData2 = velocity & 0x7F;
    packet.mPadding = 0;
    return true;
}

bool MidiRouting::AppendMidiPacket(KestovaProcessData& record, const KestovaMIDIPacket& packet)
{
    if (record.mMidiEvents == nullptr || record.mMidiEventsNb >= kMidiPacketListCapacity)
        return false;
    record.mMidiEvents[record.mMidiEventsNb++] = packet;
    return true;
}

std::int32_t MidiRouting::ClampHostEventCount(std::int32_t hostCount, std::uint32_t used)
{
    // Testing for a full list first keeps the unsigned subtraction from wrapping. With 1000
    // packets used, a host count of 30 is cut to 24, and the last 6 events are not read.
    const std::int32_t room =
        used >= kMidiPacketListCapacity ? 0 : static_cast<std::int32_t>(kMidiPacketListCapacity - used);
    std::int32_t count = std::max(hostCount, 0);
    if (count > room)
    {
        CLog::LogMessage("process", LOG_ERROR, "too many midi messages in input, overflow, some message are ignored");
        count = room;
    }
    return count;
}

bool MidiRouting::ReadHostEvent(Steinberg::Vst::IEventList& events, std::int32_t index, std::int32_t selectedChannel,
                                KestovaMIDIPacket& packet)
{
    Event event{};
    if (events.getEvent(index, event) != Steinberg::kResultOk)
    {
        CLog::LogMessage("process", LOG_ERROR, "error when reading event");
        return false;
    }
    packet = KestovaMIDIPacket{};
    packet.mLength = 0;
    if (!SteinbergToKestovaMIDIPacket(event, packet))
        return false;
    const std::int32_t channel = packet.mStatus & 0x0F;
    CLog::LogMessage("midi", LOG_INFO, "Note on channel ", channel, " - selected channel = ", selectedChannel);
    // The setting counts channels from 1 and the packet from 0, so setting 3 accepts channel 2.
    return selectedChannel == 0 || selectedChannel == channel + 1;
}

void MidiRouting::SendOutputNotesToHost(const KestovaProcessData& record, Steinberg::Vst::IEventList& events)
{
    if (record.mOutputMidi == nullptr)
        return;
    for (std::uint32_t i = 0; i < record.mOutputMidiNb; ++i)
    {
        const KestovaMIDIPacket& packet = record.mOutputMidi[i];
        if (!IsNotePacket(packet))
            continue;
        Event event{};
        event.busIndex = 0;
        event.sampleOffset = packet.mSampleOffset;
        event.ppqPosition = 0;
        event.flags = 0;
        const auto channel = static_cast<Steinberg::int16>(packet.mStatus & 0x0F);
        const float velocity = static_cast<float>(packet.mData2) / 127.0f;
        // Velocity 0 on a 0x90 packet means note-off by MIDI convention, so it goes to the host as
        // one.
        if ((packet.mStatus & 0xF0) == 0x90 && packet.mData2 != 0)
        {
            event.type = Event::kNoteOnEvent;
            // The fields are channel, pitch, tuning, velocity, length and note id; the note-off
            // below has a different order, with velocity directly after pitch.
            event.noteOn = {channel, packet.mData1, 0.0f, velocity, 0, 0};
        }
        else
        {
            event.type = Event::kNoteOffEvent;
            event.noteOff = {channel, packet.mData1, velocity, 0, 0.0f};
        }
        events.addEvent(event);
    }
}

// Later packets overwrite earlier ones for the same key. Entries of keys without a note are not
// touched, so the caller must preset them to tell them apart.
void MidiRouting::CollectKeyboardNotes(const KestovaMIDIPacket* list, std::uint32_t count,
                                       std::span<const std::uint8_t> noteMap, std::uint32_t firstKeyId,
                                       KeyboardNotePackets packets)
{
    if (list == nullptr)
        return;
    for (std::uint32_t i = 0; i < count; ++i)
    {
        const KestovaMIDIPacket& packet = list[i];
        if (!IsNotePacket(packet))
            continue;
        std::uint32_t key = packet.mData1;
        // The packets span holds exactly 128 entries, so a larger note must not reach the write
        // below.
        if (key >= kMidiKeyCount)
        {
            CLog::LogMessage("parameters", LOG_ERROR, "[Audio Engine output] midi event sending note ", key);
            continue;
        }
        // The highest key that was sent as this note, when one was.
        for (std::size_t j = noteMap.size(); j-- > 0;)
            if (noteMap[j] == packet.mData1)
            {
                key = static_cast<std::uint32_t>(j);
                break;
            }
        const bool on = (packet.mStatus & 0xF0) == 0x90 && packet.mData2 != 0;
        // Relies on the slot's 128 keyboard ids being consecutive. If key 60 was sent as 72, an
        // engine note 72 sets entry 60 with id firstKeyId + 60; velocity 127 gives about 1.0 and a
        // note-off 0.0.
        packets[key] = {firstKeyId + key, 0, on ? packet.mData2 * kInverse127 : 0.0f};
    }
}

} // namespace Kestova::WrapperLib
