#include "wrapperlib/src/KestovaProcessor/OutputTaps.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

// What the output views' taps add to every block: the mono sum and the level envelope written to
// the four streams, at the host's usual block sizes, with a reader draining the rings as the
// editor does (so that the writes are never refused for a full ring). Compare with
// BM_MixerBlock/slots:1 at 256 frames in this program: the taps should stay under 2 % of it.

namespace {

using namespace Kestova::WrapperLib;

void BM_OutputTaps(benchmark::State& state)
{
    const auto frames = static_cast<std::int32_t>(state.range(0));
    OutputTaps taps;
    taps.SetSampleRate(44100.0f);
    std::vector<float> left(static_cast<std::size_t>(frames));
    std::vector<float> right(static_cast<std::size_t>(frames));
    for (std::int32_t i = 0; i < frames; ++i) {
        left[static_cast<std::size_t>(i)] = 0.5f * std::sin(0.0627f * static_cast<float>(i));
        right[static_cast<std::size_t>(i)] = 0.4f * std::sin(0.0413f * static_cast<float>(i));
    }
    const float* channels[2] = {left.data(), right.data()};
    // The rings hold 0.2 s; emptied before they fill, the read's share counted in (it runs on the
    // message thread, not in the block).
    std::vector<float> drain(8192);
    std::int32_t written = 0;
    for (auto _ : state) {
        taps.Write(channels, 2, frames);
        written += frames;
        if (written + frames > 8000) {
            for (std::uint32_t k = 0; k < OutputTaps::kStreamCount; ++k)
                taps.GetStream(k).GetBuffer()->Read(drain.data(), drain.size());
            written = 0;
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * frames);
}
BENCHMARK(BM_OutputTaps)->ArgName("frames")->Arg(64)->Arg(256)->Arg(1024);

} // namespace
