#pragma once

#include "engine/framework/ProcessContext.h"
#include "engine/interface/KestovaProcessorInterface.h"

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>

namespace Kestova::Processor {

// What the processor adapter (DsplibProcessor) calls on the synthesizer it owns. The
// synthesizer's parameters are the engine indices 0 .. GetParameterCount() - 1; the adapter adds
// its two tooltip parameters right after them.
//
// - SetSampleRate: the whole module tree in declaration order, then the synthesizer itself.
// - Clear: running state of the whole tree (Terminate, destruction).
// - Process: block preparation, processing within the channel limits, changed flags cleared.
// - GetParameterData: the size of a data parameter's block (0: a value parameter) and, through
//   `data`, its bytes.
// - GetParameterDisplayText: the display text of a parameter (empty for most), zero-terminated
//   within `size` bytes.
// - HandleImmediateMidi: runs at once for every pushed MIDI message (polyphonic aftertouch);
//   everything else waits for the block, which reads the adapter's MIDI input queue.
// - TakeOutputParameters / TakeOutputMessages: the lists reported to the host since the last
//   call (null when empty) with their count; the synthesizer's own count becomes 0.
template <typename S>
concept AdaptableSynthesizer =
    std::default_initializable<S> &&
    requires(S& synth, const dsp::ProcessContext& context, std::uint32_t index, float value, const void* data,
             std::uint64_t size, char* text, std::int32_t& count, const void** block, std::uint8_t byte) {
        synth.SetSampleRate(value);
        { synth.GetMaxSampleRate() } -> std::convertible_to<float>;
        synth.Clear();
        { synth.GetParameterCount() } -> std::convertible_to<std::uint32_t>;
        { synth.SetParameter(index, value) } -> std::convertible_to<bool>;
        { synth.GetParameter(index) } -> std::convertible_to<float>;
        { synth.GetParameterName(index) } -> std::convertible_to<std::string>;
        { synth.SetParameterData(index, data, size) } -> std::convertible_to<bool>;
        { synth.GetParameterData(index, block) } -> std::convertible_to<std::uint64_t>;
        synth.GetParameterDisplayText(index, std::size_t{}, text);
        { synth.HandleImmediateMidi(byte, byte, byte) } -> std::convertible_to<bool>;
        { synth.Process(context) } -> std::convertible_to<bool>;
        { synth.TakeOutputParameters(count) } -> std::same_as<ParameterPacket*>;
        { synth.TakeOutputMessages(count) } -> std::same_as<DataMessage*>;
        { synth.GetAdditionalLatency() } -> std::convertible_to<std::int32_t>;
    };

} // namespace Kestova::Processor
