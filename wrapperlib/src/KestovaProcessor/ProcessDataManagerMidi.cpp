// The process-data manager's MIDI paths that need its state: routing a packet into a slot's
// list with the slot's settings and note map, and the keyboard display after the block.

#include "basictools/log/Log.h"
#include "basictools/log/LogForms.h"
#include "wrapperlib/src/KestovaProcessor/MidiRouting.h"
#include "wrapperlib/src/KestovaProcessor/ProcessDataManager.h"
#include "wrapperlib/src/Params/InstrumentParamDescProxy.h"

namespace Kestova::WrapperLib {

using Processor::KestovaMIDIPacket;
using Processor::KestovaProcessData;

void ProcessDataManager::ProcessMidiEventInSlots(std::uint32_t slot, KestovaProcessData& record,
                                                 KestovaMIDIPacket packet, bool fromQueue)
{
    if (slot == 0)
    {
        MidiRouting::AppendMidiPacket(record, packet);
        return;
    }
    const auto s = static_cast<std::int32_t>(slot);
    if (mController == nullptr || QueuesOf(slot) == nullptr
        || mController->GetParamDescProxy().GetInstrumentIndexForSlot(s) < 0)
    {
        KLOG_AT("parameters", LOG_DEBUG, "No instrument on slot ", slot, ", can't process midi events.");
        return;
    }
    const LayeredSlotSettings settings =
        MidiRouting::ReadLayeredSlotSettings(slot, [this](std::int32_t& out, std::uint32_t number, bool centred) {
            GetMandatoryParamItemIndex(out, number, centred);
        });
    // While the first mapping page is being edited, the layered slots stay silent.
    IParamMappingMgr* mapping = mController->GetParamMappingMgr();
    if (mapping != nullptr && mapping->IsMappingPageOn(0))
        return;
    if (MidiRouting::RouteLayeredSlotPacket(settings, mNoteMap[slot], packet, fromQueue))
        MidiRouting::AppendMidiPacket(record, packet);
}

void ProcessDataManager::UpdateKeyboardDisplay(const KestovaProcessData& record, std::uint32_t slot)
{
    // A block without notes in or out changes no key: the usual idle block ends here.
    if (mController == nullptr || (record.mOutputMidiNb == 0 && record.mMidiEventsNb == 0))
        return;
    const auto s = static_cast<std::int32_t>(slot);
    const std::uint32_t first = mController->GetMandatoryParamId(s, kMandatoryKeyboardNote);
    const std::uint32_t mainFirst = s != 0 ? mController->GetMandatoryParamId(0, kMandatoryKeyboardNote) : first;
    if (first == kNoParamId || mainFirst == kNoParamId)
        return;
    for (auto& packet : mKeyboardNotePackets)
        packet.mIndex = kNoKeyboardPacket;
    const std::span<const std::uint8_t> noteMap =
        slot != 0 ? std::span<const std::uint8_t>(mNoteMap[slot]) : std::span<const std::uint8_t>();
    // Input notes come last so that they win over the engine's notes for the same key.
    MidiRouting::CollectKeyboardNotes(record.mOutputMidi, record.mOutputMidiNb, noteMap, first, mKeyboardNotePackets);
    MidiRouting::CollectKeyboardNotes(record.mMidiEvents, record.mMidiEventsNb, noteMap, first, mKeyboardNotePackets);
    for (std::uint32_t key = 0; key < kMidiKeyCount; ++key)
    {
        const Processor::ParameterPacket& packet = mKeyboardNotePackets[key];
        if (packet.mIndex == kNoKeyboardPacket)
            continue;
        AddParameterPacketOnOutputQueue(packet, slot);
        // The main keyboard shows the layered slots' keys too.
        if (slot != 0)
            AddParameterPacketOnOutputQueue({mainFirst + key, 0, packet.mValue}, slot);
    }
}

} // namespace Kestova::WrapperLib
