// Throughput of the portable archive on 10,000 index-like records, against a plain memcpy of
// the same number of bytes.
#include "basictools/archive/PortableBinaryIArchive.h"
#include "basictools/archive/PortableBinaryOArchive.h"

#include <boost/serialization/string.hpp>
#include <boost/serialization/vector.hpp>

#include <benchmark/benchmark.h>

#include <cstring>
#include <sstream>
#include <vector>

namespace {
// Mixes integer widths with a string, so a pass covers fixed-size fields as well as
// length-dependent data.
struct SampleRecord
{
    std::int32_t id = 0;
    std::int64_t frames = 0;
    std::uint32_t rate = 0;
    std::int16_t channels = 0;
    std::string path;

    template <class Archive>
    void serialize(Archive& ar, unsigned int)
    {
        // The & operator writes with an output archive and reads with an input one, so this one
        // list sets the field order for both directions.
        ar & id & frames & rate & channels & path;
    }
};

// Every value follows from the index, so each benchmark gets identical data: record 51 has
// 2,448,000 frames and the path "Samples/Kit 1/hit_51.wav".
std::vector<SampleRecord> makeRecords()
{
    std::vector<SampleRecord> records(10000);
    for (std::size_t i = 0; i < records.size(); ++i) {
        auto& r = records[i];
        r.id = static_cast<std::int32_t>(i);
        r.frames = static_cast<std::int64_t>(i) * 48000;
        r.rate = 48000;
        r.channels = 2;
        r.path = "Samples/Kit " + std::to_string(i % 50) + "/hit_" + std::to_string(i) + ".wav";
    }
    return records;
}

std::string writeAll(const std::vector<SampleRecord>& records)
{
    std::ostringstream out;
    {
        // The inner braces destroy the archive before the string is taken, so whatever it still
        // writes at its end is included.
        Kestova::portable_binary_oarchive oa(out);
        oa << records;
    }
    return out.str();
}
} // namespace

static void BM_ArchiveWrite10000(benchmark::State& state)
{
    const auto records = makeRecords();
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string stream = writeAll(records);
        // The size is the same on every pass, so the last one serves for the total.
        bytes = stream.size();
        benchmark::DoNotOptimize(stream.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_ArchiveWrite10000);

static void BM_ArchiveRead10000(benchmark::State& state)
{
    const std::string stream = writeAll(makeRecords());
    for (auto _ : state) {
        // Copying the text into the stream, constructing the archive and allocating the records
        // are all part of the timed read.
        std::istringstream in(stream);
        Kestova::portable_binary_iarchive ia(in);
        std::vector<SampleRecord> records;
        ia >> records;
        benchmark::DoNotOptimize(records.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.size()));
}
BENCHMARK(BM_ArchiveRead10000);

static void BM_MemcpySameBytes(benchmark::State& state)
{
    const std::string stream = writeAll(makeRecords());
    std::vector<char> target(stream.size());
    for (auto _ : state) {
        std::memcpy(target.data(), stream.data(), stream.size());
        // Makes the compiler assume the target is read, so the copy cannot be dropped.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.size()));
}
BENCHMARK(BM_MemcpySameBytes);
