// The plate reverb's output, bit for bit, against checksums recorded from its output before its
// inner loops were reshaped for speed: a noise burst and its tail through every path of the tank
// (size still and gliding, each interpolation type, early reflections, freeze, moving wet and
// width), at several rates. A changed checksum is a changed sound.
#include "ReverbRig.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

namespace {

using namespace ZephTest::Reverb;

using ZephTest::Fx::BitChecksum;

struct Case
{
    const char* name;
    float rate;
    std::function<void(Rig&)> setUp;
    // Between blocks (block number): automation; empty for none.
    std::function<void(Rig&, std::uint32_t)> between;
    std::uint64_t recorded;
};

TEST(ReverbRecordedOutput, NoiseAndTailAreBitForBitAsRecorded)
{
    const Case cases[] = {
        {"still, decay 0.8, 48 kHz", 48000.0f, [](Rig& r) { r.Plain(ReverbTank::kDecay, 0.8f); }, {},
         0x4c6ebcdf36978b7eull},
        {"still, long pre-delay, damped, 44.1 kHz", 44100.0f,
         [](Rig& r) {
             r.Plain(ReverbTank::kPredelay, 0.12f);
             r.Plain(ReverbTank::kDamping, 0.6f);
             r.Plain(ReverbTank::kE_Size, 1.9f);
             r.Plain(PlateReverb::kLPBandWith, 3000.0f);
             r.Plain(PlateReverb::kHPBandWith, 200.0f);
         },
         {}, 0x7f33b76241d117fbull},
        {"smallest size, 96 kHz", 96000.0f, [](Rig& r) { r.Plain(ReverbTank::kE_Size, 0.1f); }, {}, 0xda3e27adf8c86d14ull},
        {"early reflections, inverted, 44.1 kHz", 44100.0f,
         [](Rig& r) {
             r.Plain(PlateReverb::kEarlyON, 1.0f);
             r.Plain(PlateReverb::kEarlyMix, 0.4f);
             r.Plain(PlateReverb::kInvertEarly, 1.0f);
             r.Plain(PlateReverb::kEarlySize, 60.0f);
         },
         {}, 0x9eac0bbb700cb1ceull},
        {"gliding size, linear reads, 48 kHz", 48000.0f, [](Rig& r) { r.Plain(ReverbTank::kInterpType, 1.0f); },
         [](Rig& r, std::uint32_t block) {
             if (block % 97 == 0)
                 r.Plain(ReverbTank::kE_Size, block % 2 == 0 ? 1.4f : 0.6f);
         },
         0x3369a668e237122bull},
        {"gliding size, no interpolation", 44100.0f, [](Rig& r) { r.Plain(ReverbTank::kInterpType, 0.0f); },
         [](Rig& r, std::uint32_t block) {
             if (block % 131 == 0)
                 r.Plain(ReverbTank::kE_Size, block % 2 == 0 ? 0.3f : 1.1f);
         },
         0x2a5868e18ce89452ull},
        {"gliding size, polynomial reads, 32 kHz", 32000.0f, [](Rig& r) { r.Plain(ReverbTank::kInterpType, 2.0f); },
         [](Rig& r, std::uint32_t block) {
             if (block % 53 == 0)
                 r.Plain(ReverbTank::kE_Size, block % 2 == 0 ? 1.7f : 0.9f);
         },
         0xd390b8e677df3c09ull},
        {"freeze and thaw, moving pre-delay", 48000.0f, [](Rig&) {},
         [](Rig& r, std::uint32_t block) {
             if (block == 700)
                 r.Plain(ReverbTank::kFreeze, 1.0f);
             if (block == 1400)
                 r.Plain(ReverbTank::kFreeze, 0.0f);
             if (block % 211 == 0)
                 r.Plain(ReverbTank::kPredelay, block % 2 == 0 ? 0.03f : 0.09f);
         },
         0x891f430af3851a1ull},
        {"moving wet, width and gain, modulator depth", 44100.0f,
         [](Rig& r) {
             r.Plain(ReverbTank::kE_Excursion, 2.0f);
             r.Plain(ReverbTank::kE_MKFosc, 1.3f);
         },
         [](Rig& r, std::uint32_t block) {
             if (block % 173 == 0) {
                 r.reverb.SetParameter(PlateReverb::kWet, block % 2 == 0 ? 0.3f : 0.9f);
                 r.Plain(PlateReverb::kMSMix, block % 2 == 0 ? 0.1f : 0.45f);
                 r.Plain(PlateReverb::kOutputGain, block % 2 == 0 ? -6.0f : 3.0f);
             }
         },
         0x483e00237358ba18ull},
    };
    for (const Case& c : cases) {
        Rig rig(c.rate);
        c.setUp(rig);
        rig.Start();
        std::function<void(std::uint32_t)> between;
        if (c.between)
            between = [&rig, &c](std::uint32_t block) { c.between(rig, block); };
        const auto out = rig.Render(3.0, Noise{static_cast<std::uint64_t>(c.rate * 1.2f)}, between);
        const std::uint64_t sum = BitChecksum(out);
        EXPECT_EQ(sum, c.recorded) << c.name << ": 0x" << std::hex << sum;
    }
}

} // namespace
