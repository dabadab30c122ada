// Host events to engine packets, the layered slots' rewrite with the note map, output notes to
// the host and the keyboard display.

#include "support/LogCapture.h"
#include "support/vst3/HostObjects.h"
#include "wrapperlib/src/KestovaProcessor/MidiRouting.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <vector>

namespace {

using namespace Kestova::WrapperLib;
using Kestova::Processor::KestovaMIDIPacket;
using Kestova::Processor::KestovaProcessData;
using Kestova::Processor::ParameterPacket;
using Steinberg::Vst::Event;

KestovaMIDIPacket Packet(std::uint8_t status, std::uint8_t key, std::uint8_t velocity, std::int32_t offset = 0)
{
    KestovaMIDIPacket packet;
    packet.mStatus = status;
    packet.mData1 = key;
    packet.mData2 = velocity;
    packet.mSampleOffset = offset;
    return packet;
}

struct NoteMap
{
    NoteMap() { row.fill(kNoMappedNote); }
    std::array<std::uint8_t, kMidiKeyCount> row;
};

bool Logged(const ZephTest::LogCapture& log, const std::string& text)
{
    for (const std::string& message : log.Messages())
        if (message.find(text) != std::string::npos)
            return true;
    return false;
}

// ---- conversion -------------------------------------------------------------------------------

TEST(MidiRoutingTest, NoteEventsBecomeThreeBytePacketsWithTruncatedVelocity)
{
    struct Case
    {
        const char* name;
        bool on;
        float velocity;
        std::int16_t channel;
        std::uint8_t status;
        std::uint8_t data2;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {"on half", true, 0.5f, 0, 0x90, 63},     {"on full", true, 1.0f, 3, 0x93, 127},
        {"on zero", true, 0.0f, 15, 0x9F, 0},     {"on above range", true, 2.0f, 0, 0x90, 127},
        {"on NaN", true, nan, 0, 0x90, 0},        {"off", false, 0.25f, 1, 0x81, 31},
        {"off negative", false, -1.0f, 1, 0x81, 0},
    };
    for (const Case& c : cases)
    {
        ZephTest::Vst3::EventList list;
        if (c.on)
            list.AddNoteOn(37, 64, c.velocity, c.channel);
        else
            list.AddNoteOff(37, 64, c.channel, c.velocity);
        Event event{};
        list.getEvent(0, event);
        KestovaMIDIPacket packet;
        EXPECT_TRUE(MidiRouting::SteinbergToKestovaMIDIPacket(event, packet)) << c.name;
        EXPECT_EQ(packet.mStatus, c.status) << c.name;
        EXPECT_EQ(packet.mData1, 64) << c.name;
        EXPECT_EQ(packet.mData2, c.data2) << c.name;
        EXPECT_EQ(packet.mSampleOffset, 37) << c.name;
        EXPECT_EQ(packet.mLength, 3u) << c.name;
    }
}

TEST(MidiRoutingTest, PolyPressurePassesAndEveryOtherEventIsIgnoredWithItsNotice)
{
    ZephTest::LogCapture log{"midi"};
    ZephTest::Vst3::EventList list;
    list.AddPolyPressure(5, 61, 0.5f, 2);
    {
        Event event{};
        list.getEvent(0, event);
        KestovaMIDIPacket packet;
        EXPECT_TRUE(MidiRouting::SteinbergToKestovaMIDIPacket(event, packet));
        EXPECT_EQ(packet.mStatus, 0xA2);
        EXPECT_EQ(packet.mData1, 61);
        EXPECT_EQ(packet.mData2, 63);
    }
    struct Case
    {
        std::vector<std::uint8_t> bytes;
        Steinberg::uint32 type;
        const char* notice;
    };
    const Case cases[] = {
        {{0xA0, 60, 10}, 1, "Receive Polyphonic aftertouch event : ignored"},
        {{0xB0, 1, 64}, 1, "Receive CC event : ignored"},
        {{0xC3, 5}, 1, "Receive Program change event : already processed in processor"},
        {{0xD0, 9}, 1, "Receive Channel Aftertouch event : ignored"},
        {{0xE0, 0, 64}, 1, "Receive Pitchbend event : ignored"},
        {{0xF0, 0x7E, 0xF7}, 1, "Receive Sysex Data : ignored"},
        {{0x43, 0x10}, 0, "Receive Sysex Data : ignored"},
        {{0x12}, 1, "send data event not implemented"},
        {{}, 1, "send data event not implemented"},
    };
    for (const Case& c : cases)
    {
        ZephTest::Vst3::EventList data;
        data.AddData(0, c.bytes, c.type);
        Event event{};
        data.getEvent(0, event);
        KestovaMIDIPacket packet;
        const std::size_t before = log.Messages().size();
        EXPECT_FALSE(MidiRouting::SteinbergToKestovaMIDIPacket(event, packet)) << c.notice;
        const auto messages = log.Messages();
        ASSERT_GT(messages.size(), before) << c.notice;
        EXPECT_NE(messages.back().find(c.notice), std::string::npos) << messages.back();
        if (std::string(c.notice).find("Sysex") != std::string::npos)
        {
            EXPECT_EQ(packet.mStatus, 0xF0);
            EXPECT_EQ(packet.mLength, c.bytes.size());
        }
    }
    Event other{};
    other.type = Event::kNoteExpressionValueEvent;
    KestovaMIDIPacket packet;
    EXPECT_FALSE(MidiRouting::SteinbergToKestovaMIDIPacket(other, packet));
    EXPECT_TRUE(Logged(log, "This case is not handled here, steinberg event type is 4"));
}

// ---- host input ---------------------------------------------------------------------------------

struct MidiList
{
    MidiList() { record.mMidiEvents = packets.data(); }
    std::vector<KestovaMIDIPacket> Routed() const { return {packets.begin(), packets.begin() + record.mMidiEventsNb}; }

    std::array<KestovaMIDIPacket, kMidiPacketListCapacity> packets{};
    KestovaProcessData record;
};

TEST(MidiRoutingTest, TheInstrumentChannelFilterPassesOnlyItsChannel)
{
    EXPECT_EQ(MidiRouting::SelectedChannelFromValue(0.0f), 0);
    EXPECT_EQ(MidiRouting::SelectedChannelFromValue(2.0f / 16.0f), 2);
    EXPECT_EQ(MidiRouting::SelectedChannelFromValue(1.0f), 16);
    EXPECT_EQ(MidiRouting::SelectedChannelFromValue(std::numeric_limits<float>::quiet_NaN()), 0);

    ZephTest::Vst3::EventList events;
    for (std::int16_t channel = 0; channel < 16; ++channel)
        events.AddNoteOn(channel, static_cast<std::int16_t>(40 + channel), 1.0f, channel);
    for (const std::int32_t selected : {0, 2})
    {
        MidiList list;
        const auto append = [&](const KestovaMIDIPacket& p) { MidiRouting::AppendMidiPacket(list.record, p); };
        MidiRouting::RouteHostMidiInput(events, list.record, selected, append);
        const auto routed = list.Routed();
        if (selected == 0)
        {
            EXPECT_EQ(routed.size(), 16u);
            continue;
        }
        ASSERT_EQ(routed.size(), 1u);
        EXPECT_EQ(routed[0].mStatus, 0x91);
        EXPECT_EQ(routed[0].mData1, 41);
        EXPECT_EQ(routed[0].mSampleOffset, 1);
    }
}

TEST(MidiRoutingTest, HostEventsBeyondTheListRoomAreDroppedAndUnreadableOnesSkipped)
{
    ZephTest::LogCapture log{"process"};
    ZephTest::Vst3::EventList events(2048);
    for (std::int32_t i = 0; i < 1100; ++i)
        events.AddNoteOn(i % 64, static_cast<std::int16_t>(i % 128), 1.0f);
    events.FailReadAt(3);

    MidiList list;
    for (int i = 0; i < 4; ++i)
        MidiRouting::AppendMidiPacket(list.record, Packet(0x90, 1, 1));
    std::vector<std::uint8_t> keys;
    MidiRouting::RouteHostMidiInput(events, list.record, 0, [&](const KestovaMIDIPacket& p) {
        keys.push_back(p.mData1);
        MidiRouting::AppendMidiPacket(list.record, p);
    });
    EXPECT_TRUE(Logged(log, "too many midi messages in input, overflow, some message are ignored"));
    EXPECT_TRUE(Logged(log, "error when reading event"));
    // 1020 events fit beside the 4 queued packets; the one at index 3 could not be read.
    ASSERT_EQ(keys.size(), 1019u);
    EXPECT_EQ(keys[3], 4);
    EXPECT_EQ(keys.back(), 1019 % 128);
    EXPECT_EQ(list.record.mMidiEventsNb, 1023u);
}

TEST(MidiRoutingTest, AppendingToAFullListRefuses)
{
    MidiList list;
    list.record.mMidiEventsNb = kMidiPacketListCapacity;
    EXPECT_FALSE(MidiRouting::AppendMidiPacket(list.record, Packet(0x90, 1, 1)));
    EXPECT_EQ(list.record.mMidiEventsNb, kMidiPacketListCapacity);
}

// ---- layered slots --------------------------------------------------------------------------------

TEST(MidiRoutingTest, SettingsAreReadFromEachLayeredSlotsOwnParameters)
{
    for (const std::uint32_t slot : {1u, 2u})
    {
        std::map<std::uint32_t, bool> asked;
        const LayeredSlotSettings settings =
            MidiRouting::ReadLayeredSlotSettings(slot, [&](std::int32_t& out, std::uint32_t number, bool centred) {
                asked[number] = centred;
                if (number != (slot == 1 ? 30u : 35u)) // high key absent: keeps its default
                    out = static_cast<std::int32_t>(number);
            });
        const std::uint32_t first = slot == 1 ? 29 : 34;
        EXPECT_EQ(asked, (std::map<std::uint32_t, bool>{{first, false}, {first + 1, false}, {first + 2, false},
                                                       {first + 3, true}, {first + 4, true}}));
        EXPECT_EQ(settings.lowKey, static_cast<std::int32_t>(first));
        EXPECT_EQ(settings.highKey, 127);
        EXPECT_EQ(settings.channel, static_cast<std::int32_t>(first + 2));
        EXPECT_EQ(settings.transpose, static_cast<std::int32_t>(first + 3));
        EXPECT_EQ(settings.octave, static_cast<std::int32_t>(first + 4));
    }
}

TEST(MidiRoutingTest, ANoteOffAfterATransposeChangeEndsTheKeyItsNoteOnWasSentAs)
{
    NoteMap map;
    LayeredSlotSettings settings;
    settings.transpose = 2;
    settings.octave = 1;
    KestovaMIDIPacket on = Packet(0x90, 60, 100, 12);
    ASSERT_TRUE(MidiRouting::RouteLayeredSlotPacket(settings, map.row, on, false));
    EXPECT_EQ(on.mStatus, 0x90);
    EXPECT_EQ(on.mData1, 74);
    EXPECT_EQ(on.mData2, 100);
    EXPECT_EQ(on.mSampleOffset, 12);
    EXPECT_EQ(map.row[60], 74);

    settings.transpose = 0;
    settings.octave = 0;
    KestovaMIDIPacket off = Packet(0x90, 60, 0); // a note-on of velocity 0 is a note-off
    ASSERT_TRUE(MidiRouting::RouteLayeredSlotPacket(settings, map.row, off, false));
    EXPECT_EQ(off.mStatus, 0x80);
    EXPECT_EQ(off.mData1, 74);
    EXPECT_EQ(map.row[60], kNoMappedNote);

    // Without a change the note-off goes to the same key and the entry stays (the keyboard
    // display still needs it to find the played key).
    KestovaMIDIPacket again = Packet(0x90, 50, 90);
    ASSERT_TRUE(MidiRouting::RouteLayeredSlotPacket(settings, map.row, again, false));
    KestovaMIDIPacket againOff = Packet(0x80, 50, 0);
    ASSERT_TRUE(MidiRouting::RouteLayeredSlotPacket(settings, map.row, againOff, false));
    EXPECT_EQ(againOff.mData1, 50);
    EXPECT_EQ(map.row[50], 50);
}

TEST(MidiRoutingTest, PressureOnAHeldKeyFollowsItsMappingWithoutEndingIt)
{
    NoteMap map;
    LayeredSlotSettings settings;
    settings.transpose = 3;
    KestovaMIDIPacket on = Packet(0x92, 60, 100);
    ASSERT_TRUE(MidiRouting::RouteLayeredSlotPacket(settings, map.row, on, false));
    settings.transpose = 0;
    KestovaMIDIPacket pressure = Packet(0xA2, 60, 33, 7);
    pressure.mPadding = 0;
    ASSERT_TRUE(MidiRouting::RouteLayeredSlotPacket(settings, map.row, pressure, false));
    EXPECT_EQ(pressure.mStatus, 0xA2);
    EXPECT_EQ(pressure.mData1, 63);
    EXPECT_EQ(pressure.mData2, 33);
    EXPECT_EQ(pressure.mSampleOffset, 7);
    KestovaMIDIPacket off = Packet(0x82, 60, 0);
    ASSERT_TRUE(MidiRouting::RouteLayeredSlotPacket(settings, map.row, off, false));
    EXPECT_EQ(off.mData1, 63) << "the note-off must still end the key the note-on sounded";
}

TEST(MidiRoutingTest, LayeredSlotDropsAndPassesByTable)
{
    struct Case
    {
        const char* name;
        LayeredSlotSettings settings;
        KestovaMIDIPacket packet;
        bool fromQueue;
        bool passes;
        std::uint8_t status;
        std::uint8_t key;
    };
    const Case cases[] = {
        {"transpose -5 below key 0", {0, 0, 127, -5, 0}, Packet(0x90, 3, 90), false, false, 0, 0},
        {"octave +1 above 127", {0, 0, 127, 0, 1}, Packet(0x90, 120, 90), false, false, 0, 0},
        {"note-on below the low key", {0, 36, 127, 0, 0}, Packet(0x90, 30, 90), false, false, 0, 0},
        {"note-on above the high key", {0, 0, 72, 0, 0}, Packet(0x90, 73, 90), false, false, 0, 0},
        // The range holds both of its ends.
        {"note-on at the high key", {0, 0, 72, 0, 0}, Packet(0x90, 72, 90), false, true, 0x90, 72},
        {"note-on at the low key", {0, 36, 127, 0, 0}, Packet(0x90, 36, 90), false, true, 0x90, 36},
        {"a one-key range", {0, 60, 60, 0, 0}, Packet(0x90, 60, 90), false, true, 0x90, 60},
        {"note-off below the low key", {0, 36, 127, 2, 0}, Packet(0x80, 30, 0), false, true, 0x80, 32},
        {"key above 127", {0, 0, 255, 0, 0}, Packet(0x80, 200, 0), false, false, 0, 0},
        {"other channel", {3, 0, 127, 0, 0}, Packet(0x90, 60, 90), false, false, 0, 0},
        {"its channel", {3, 0, 127, 0, 0}, Packet(0x92, 60, 90), false, true, 0x92, 60},
        {"all channels", {0, 0, 127, 0, 0}, Packet(0x9B, 60, 90), false, true, 0x9B, 60},
        {"editor note takes the slot channel", {3, 0, 127, 0, 0}, Packet(0x90, 60, 90), true, true, 0x92, 60},
        {"editor note with all channels", {0, 0, 127, 0, 0}, Packet(0x95, 60, 90), true, true, 0x90, 60},
    };
    for (const Case& c : cases)
    {
        NoteMap map;
        KestovaMIDIPacket packet = c.packet;
        EXPECT_EQ(MidiRouting::RouteLayeredSlotPacket(c.settings, map.row, packet, c.fromQueue), c.passes) << c.name;
        if (!c.passes)
            continue;
        EXPECT_EQ(packet.mStatus, c.status) << c.name;
        EXPECT_EQ(packet.mData1, c.key) << c.name;
    }
}

// ---- output --------------------------------------------------------------------------------------

TEST(MidiRoutingTest, EngineOutputNotesReachTheHostAsNoteEvents)
{
    std::vector<KestovaMIDIPacket> output = {Packet(0x93, 60, 64, 17), Packet(0xB0, 1, 64, 18),
                                             Packet(0x90, 61, 0, 19), Packet(0x82, 62, 127, 20),
                                             Packet(0xA0, 60, 10, 21)};
    KestovaProcessData record;
    record.mOutputMidi = output.data();
    record.mOutputMidiNb = static_cast<std::uint32_t>(output.size());
    ZephTest::Vst3::EventList host;
    MidiRouting::SendOutputNotesToHost(record, host);
    const auto& events = host.Events();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].type, Event::kNoteOnEvent);
    EXPECT_EQ(events[0].sampleOffset, 17);
    EXPECT_EQ(events[0].busIndex, 0);
    EXPECT_EQ(events[0].noteOn.channel, 3);
    EXPECT_EQ(events[0].noteOn.pitch, 60);
    EXPECT_FLOAT_EQ(events[0].noteOn.velocity, 64.0f / 127.0f);
    EXPECT_EQ(events[0].noteOn.noteId, 0);
    EXPECT_EQ(events[1].type, Event::kNoteOffEvent);
    EXPECT_EQ(events[1].sampleOffset, 19);
    EXPECT_EQ(events[1].noteOff.pitch, 61);
    EXPECT_EQ(events[2].type, Event::kNoteOffEvent);
    EXPECT_EQ(events[2].noteOff.channel, 2);
    EXPECT_FLOAT_EQ(events[2].noteOff.velocity, 1.0f);
}

TEST(MidiRoutingTest, KeyboardLightsThePlayedKeysOfATransposedSlot)
{
    ZephTest::LogCapture log{"parameters"};
    NoteMap map;
    LayeredSlotSettings settings;
    settings.transpose = -1;
    for (std::uint8_t key : {60, 61})
    {
        KestovaMIDIPacket on = Packet(0x90, key, 100);
        ASSERT_TRUE(MidiRouting::RouteLayeredSlotPacket(settings, map.row, on, false));
    }
    ASSERT_EQ(map.row[60], 59);
    ASSERT_EQ(map.row[61], 60);

    std::array<ParameterPacket, kMidiKeyCount> keyboard;
    for (auto& packet : keyboard)
        packet.mIndex = kNoKeyboardPacket;
    const std::vector<KestovaMIDIPacket> engineOut = {Packet(0x90, 59, 127), Packet(0x90, 60, 64),
                                                      Packet(0x90, 200, 1), Packet(0xB0, 3, 3)};
    const std::vector<KestovaMIDIPacket> input = {Packet(0x80, 60, 0)};
    const std::uint32_t firstKey = 1000;
    MidiRouting::CollectKeyboardNotes(engineOut.data(), static_cast<std::uint32_t>(engineOut.size()), map.row,
                                      firstKey, keyboard);
    EXPECT_EQ(keyboard[60].mIndex, 1060u);
    EXPECT_FLOAT_EQ(keyboard[60].mValue, 1.0f);
    EXPECT_EQ(keyboard[61].mIndex, 1061u);
    EXPECT_NEAR(keyboard[61].mValue, 64.0f / 127.0f, 1e-6);
    EXPECT_TRUE(Logged(log, "[Audio Engine output] midi event sending note 200"));

    // The input list is collected last: its note-off for the key that sounds 60 wins.
    MidiRouting::CollectKeyboardNotes(input.data(), 1, map.row, firstKey, keyboard);
    EXPECT_EQ(keyboard[61].mIndex, 1061u);
    EXPECT_EQ(keyboard[61].mValue, 0.0f);
    int lit = 0;
    for (const auto& packet : keyboard)
        lit += packet.mIndex != kNoKeyboardPacket ? 1 : 0;
    EXPECT_EQ(lit, 2);

    // Slot 0 has no map: the note is the key.
    for (auto& packet : keyboard)
        packet.mIndex = kNoKeyboardPacket;
    MidiRouting::CollectKeyboardNotes(engineOut.data(), 1, {}, 0, keyboard);
    EXPECT_EQ(keyboard[59].mIndex, 59u);
}

} // namespace
