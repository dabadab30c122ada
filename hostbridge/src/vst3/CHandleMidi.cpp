/*
 * Walks the packets of a MIDI node, keeps those that fall into one sub-block and routes them by
 * status byte. Notes and poly pressure become entries in the event list; controllers, channel
 * pressure and pitch bend are looked up in the loader's MIDI map and become points in the block's
 * parameter changes. A program change takes another way: it enters the loader's queue, which the
 * loader empties at its next Process. Without a loader nothing is done, while a null event, change
 * or editor target only switches off its own part.
 */
#include "hostbridge/src/vst3/CHandleMidi.h"

#include "hostbridge/src/vst3/CVST3Loader.h"
#include "hostbridge/src/vst3/HostEventList.h"
#include "hostbridge/src/vst3/HostParameterChanges.h"

#include "basictools/log/Log.h"

#include <algorithm>

namespace Kestova::HostBridge {

using namespace Steinberg;

namespace {

constexpr const char* kPrefix = "CHandleMidi::PushInputMidiEvents";

bool DebugEnabled()
{
    return CLog::GetInstance()->IsEnabled("midi", LOG_DEBUG);
}

// The two destinations are independent: when there is no change list, or it gives no queue for the
// id, the editor side still receives the value.
void AddPoint(const MidiTargets& targets, std::int32_t id, double value, std::int32_t offset)
{
    int32 index = 0;
    if (targets.changes != nullptr)
        if (Vst::IParamValueQueue* queue = targets.changes->addParameterData(static_cast<Vst::ParamID>(id), index)) {
            int32 point = 0;
            queue->addPoint(offset, value, point);
            if (DebugEnabled())
                CLog::LogMessage("midi", LOG_DEBUG, kPrefix, " kController AddPoint index ", point, " - value ", value,
                                 " timestamp ", offset);
        }
    if (targets.guiChanges != nullptr)
        targets.guiChanges->Push({id, value, offset});
}

// Controllers (0-127), aftertouch (128) and pitch bend (129) through the MIDI map.
void MappedController(const MidiTargets& targets, int channel, int controller, double value, std::int32_t offset)
{
    if (controller < 0 || controller >= kMidiMapControllers)
        return;
    // Lines above debug level are not built here: the loader counts these drops and its timer
    // logs them off the audio thread.
    std::int32_t id = -1;
    // False means the loader holds no map at all; true with an id of -1 means the plug-in left
    // this controller unassigned. Both drop the value, but only numbers below 128 are counted, so
    // unassigned aftertouch or pitch bend does not add to the loader's warning.
    if (!targets.loader->MidiMapped(channel, controller, id)) {
        if (controller < 128) {
            targets.loader->CountUnmappedController();
            if (DebugEnabled())
                CLog::LogMessage("midi", LOG_DEBUG, kPrefix, " Input Controller Event - channel empty");
        }
        return;
    }
    if (id == -1) {
        if (controller < 128) {
            targets.loader->CountUnmappedController();
            if (DebugEnabled())
                CLog::LogMessage("midi", LOG_DEBUG, kPrefix, " Param not define");
        }
        return;
    }
    AddPoint(targets, id, value, offset);
}

// Scales the 7-bit velocity to 0..1, so 64 becomes about 0.504. The note id of -1 says that the
// host assigns none, which leaves channel and pitch to pair a note-off with its note-on.
void AddNote(const MidiTargets& targets, const AAX_CMidiPacket& packet, std::int32_t offset, bool on, int channel,
             int pitch, int velocity)
{
    if (targets.events == nullptr)
        return;
    Vst::Event event{};
    event.busIndex = 0;
    event.sampleOffset = offset;
    event.ppqPosition = 0.0;
    event.flags = packet.mIsImmediate ? Vst::Event::kIsLive : 0;
    if (on) {
        event.type = Vst::Event::kNoteOnEvent;
        event.noteOn = {static_cast<int16>(channel), static_cast<int16>(pitch), 0.0f,
                        static_cast<float>(velocity) / 127.0f, 0, -1};
    } else {
        event.type = Vst::Event::kNoteOffEvent;
        // The fields come in another order than for a note-on: velocity, note id, then tuning.
        event.noteOff = {static_cast<int16>(channel), static_cast<int16>(pitch), static_cast<float>(velocity) / 127.0f,
                         -1, 0.0f};
    }
    targets.events->addEvent(event);
}

} // namespace

void PushInputMidiEvents(AAX_IMIDINode* node, std::int32_t start, std::int32_t frames, bool last,
                         const MidiTargets& targets)
{
    if (node == nullptr || targets.loader == nullptr)
        return;
    const AAX_CMidiStream* stream = node->GetNodeBuffer();
    if (stream == nullptr || stream->mBuffer == nullptr)
        return;
    for (std::uint32_t i = 0; i < stream->mBufferSize; ++i) {
        const AAX_CMidiPacket& packet = stream->mBuffer[i];
        const auto time = static_cast<std::int64_t>(packet.mTimestamp);
        // With start 1024 and frames 512, times 1024 to 1535 belong here. A time of 1536 is left
        // for the next sub-block, unless this is the last one, which takes it because no other
        // would.
        if (time < start || (time >= start + frames && !last))
            continue;
        // Holds a late packet inside the sub-block: time 1600 in the case above gives min(576,
        // 511) = 511. With zero frames the bound is 0 rather than -1.
        const auto offset = static_cast<std::int32_t>(std::min<std::int64_t>(time - start, std::max(frames - 1, 0)));
        const int status = packet.mData[0];
        if (status < 0x80 || status >= 0xF0)
            continue;
        const int kind = status & 0xF0;
        // Program change and channel pressure carry one data byte, the other channel messages two;
        // a packet too short for its kind is dropped before its data is read.
        const std::uint32_t needed = (kind == 0xC0 || kind == 0xD0) ? 2u : 3u;
        if (packet.mLength < needed)
            continue;
        const int channel = status & 0x0F;
        const int d1 = packet.mData[1] & 0x7F;
        const int d2 = needed == 3 ? packet.mData[2] & 0x7F : 0;
        switch (kind) {
        case 0x80:
            if (DebugEnabled())
                CLog::LogMessage("midi", LOG_DEBUG, kPrefix, " kNoteOff - pitch:", static_cast<char>(d1));
            AddNote(targets, packet, offset, false, channel, d1, d2);
            break;
        case 0x90:
            if (DebugEnabled())
                CLog::LogMessage("midi", LOG_DEBUG, kPrefix, " kNoteOn - pitch:", static_cast<char>(d1));
            // A velocity of 0 stays a note-on: the plug-in decides what it means.
            AddNote(targets, packet, offset, true, channel, d1, d2);
            break;
        case 0xA0:
            if (DebugEnabled())
                CLog::LogMessage("midi", LOG_DEBUG, kPrefix, " kPolyPressure");
            if (targets.events != nullptr) {
                Vst::Event event{};
                event.sampleOffset = offset;
                event.flags = packet.mIsImmediate ? Vst::Event::kIsLive : 0;
                event.type = Vst::Event::kPolyPressureEvent;
                event.polyPressure = {static_cast<int16>(channel), static_cast<int16>(d1), static_cast<float>(d2) / 127.0f, -1};
                targets.events->addEvent(event);
            }
            break;
        case 0xB0:
            MappedController(targets, channel, d1, static_cast<double>(d2) / 127.0, offset);
            break;
        case 0xD0:
            if (DebugEnabled())
                CLog::LogMessage("midi", LOG_DEBUG, kPrefix, " kAfterTouchStatus");
            MappedController(targets, channel, 128, static_cast<double>(d1) / 127.0, offset);
            break;
        case 0xE0:
            if (DebugEnabled())
                CLog::LogMessage("midi", LOG_DEBUG, kPrefix, " kPitchBendStatus");
            // The low seven bits arrive first: the centre position d1 = 0, d2 = 64 gives 8192 /
            // 16383, about 0.50003, and full bend gives exactly 1.
            MappedController(targets, channel, 129, static_cast<double>(((d2 << 7) & 0x3FFF) | d1) / 16383.0, offset);
            break;
        case 0xC0: {
            if (DebugEnabled())
                CLog::LogMessage("midi", LOG_DEBUG, kPrefix, " kProgramChangeStatus");
            const std::int32_t id = targets.loader->ProgramChangeParam(channel);
            const std::int32_t steps = targets.loader->ProgramChangeSteps(channel);
            // steps is the highest program number, so with 127 steps program 5 becomes 5 / 127,
            // about 0.039. A number beyond it is dropped, not clamped, and the test on steps also
            // keeps the division from meeting zero.
            if (id == -1 || steps <= 0 || d1 > steps)
                break;
            const double value = static_cast<double>(d1) / steps;
            targets.loader->QueueForProcessor(static_cast<Vst::ParamID>(id), value, offset);
            if (targets.guiChanges != nullptr)
                targets.guiChanges->Push({id, value, offset});
            break;
        }
        default:
            break;
        }
    }
}

} // namespace Kestova::HostBridge
