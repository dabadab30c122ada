// Every parameter record the engine's processor hands the host (index, identifier, answer, every
// byte of the record) against digests recorded before the names were kept in a shared table: a
// host that caches the table from one instance and checks it in the next relies on the answers
// staying exactly these.
#include "engine/factory/DsplibProcessor.h"
#include "engine/factory/EngineSynthesizer.h"
#include "engine/framework/BlockSize.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

namespace {

using namespace Kestova::Processor;
using Engine = DsplibProcessor<EngineSynthesizer>;

struct Digest
{
    std::uint64_t value = 14695981039346656037ull; // FNV-1a 64

    void Add(const void* bytes, std::size_t size)
    {
        const auto* p = static_cast<const unsigned char*>(bytes);
        for (std::size_t i = 0; i < size; ++i) {
            value ^= p[i];
            value *= 1099511628211ull;
        }
    }
    template <typename T>
    void AddValue(const T& v)
    {
        Add(&v, sizeof(v));
    }
};

// The host fills the record before the call; a filler byte shows every field the engine writes
// and every one it leaves alone. A few indices past the end must answer false.
struct Records
{
    std::uint64_t all = 0;   // index, answer, identifier, the whole record
    std::uint64_t names = 0; // the answered names alone, each with its terminator
    std::uint32_t answered = 0;
};

Records ReadAll(Engine& engine, unsigned char filler)
{
    Digest all;
    Digest names;
    Records out;
    const auto count = static_cast<std::uint32_t>(engine.GetParameterCount());
    for (std::uint32_t index = 0; index < count + 3; ++index) {
        ParamInfo info;
        std::memset(static_cast<void*>(&info), filler, sizeof(info));
        std::int32_t identifier = -7;
        const bool answer = engine.GetParameterInfoByIndex(index, &identifier, &info);
        all.AddValue(index);
        all.AddValue(answer);
        all.AddValue(identifier);
        all.Add(&info, sizeof(info));
        if (answer) {
            ++out.answered;
            names.Add(info.mName, std::strlen(info.mName) + 1);
        }
    }
    out.all = all.value;
    out.names = names.value;
    return out;
}

std::unique_ptr<Engine> MakeEngine()
{
    return std::make_unique<Engine>(static_cast<std::int32_t>(Kestova::dsp::GetBlockSizeForSampleRate(44100.0f)));
}

// Recorded from the engine that built each name through its module tree on every call.
constexpr std::uint32_t kAnswered = 3211;
constexpr std::uint64_t kAllZeroFilled = 0xdba6b63ccee7e1cbull;
constexpr std::uint64_t kAllPatternFilled = 0xc4ae4502bd3b4b05ull;
constexpr std::uint64_t kNames = 0xf21bbb962c619d5bull;

void ExpectRecorded(Engine& engine, const char* which)
{
    const Records zero = ReadAll(engine, 0x00);
    const Records pattern = ReadAll(engine, 0xA5);
    EXPECT_EQ(zero.answered, kAnswered) << which;
    EXPECT_EQ(zero.names, kNames) << which;
    EXPECT_EQ(zero.all, kAllZeroFilled) << which;
    EXPECT_EQ(pattern.all, kAllPatternFilled) << which;
}

// The first processor of the process, a second one beside it, and one made after both are gone.
TEST(ParameterInfoDigest, EveryProcessorAnswersEveryRecordAsRecorded)
{
    auto first = MakeEngine();
    ExpectRecorded(*first, "first");
    auto second = MakeEngine();
    ExpectRecorded(*second, "second");
    ExpectRecorded(*first, "first, read again");
    first.reset();
    second.reset();
    ExpectRecorded(*MakeEngine(), "after both");
}

// The names are a property of the kind, not of what a processor was told: after every parameter
// was written, with the engine set up and a note pushed, the synthesizer's own names still equal
// what the processor answers.
TEST(ParameterInfoDigest, NamesDoNotFollowTheProcessorsState)
{
    auto engine = MakeEngine();
    const float rate = 48000.0f;
    ASSERT_TRUE(engine->Init(nullptr, nullptr));
    ASSERT_TRUE(engine->SetUpProcessing(&rate));
    const auto count = static_cast<std::uint32_t>(engine->GetParameterCount());
    for (std::uint32_t index = 0; index < count; ++index)
        if (index != 3194) // the tooltip request: no stored value
            engine->SetParameter(index, static_cast<float>((index * 37u) % 101u) / 100.0f);
    KestovaMIDIPacket on{0x90, 60, 100};
    ASSERT_TRUE(engine->PushMidiEvent(&on));
    ExpectRecorded(*engine, "after writes");

    EngineSynthesizer& synth = engine->GetSynthesizer();
    std::uint32_t differing = 0;
    for (std::uint32_t index = 0; index < synth.GetParameterCount(); ++index) {
        ParamInfo info;
        std::int32_t identifier = -1;
        if (!engine->GetParameterInfoByIndex(index, &identifier, &info))
            continue;
        const std::string own = synth.GetParameterName(index).substr(0, sizeof(info.mName) - 1);
        if (own != info.mName && ++differing <= 5)
            ADD_FAILURE() << "index " << index << ": synthesizer \"" << own << "\", answered \"" << info.mName << '"';
    }
    EXPECT_EQ(differing, 0u);
}

} // namespace
