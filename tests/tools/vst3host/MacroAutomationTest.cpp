// A macro as a user meets it through JUCE's hosting: a sound whose Macro 1 drives the filter
// cutoff (amount 1, the straight curve) is automated from 0 to 1 half-way through a held note.
// The spectrum's centroid rises as far as it does when the cutoff itself is automated over the
// range the mapping gives it, and the host shows every parameter as the plug-in holds it.

#include "HostRunner.h"
#include "HostTestHelpers.h"

#include "jucekestovalib/src/Preset/PresetData.h"
#include "support/SoundAnalysis.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

#ifndef ZEPH_VST3_BUNDLE
#error "ZEPH_VST3_BUNDLE must name the built zeph_vst3.vst3"
#endif

namespace {

using namespace ZephTest::Host;
using namespace ZephTest::Sound;
using Kestova::JuceKestovaLib::PresetData;

using ZephTest::HostChecks::kRate;

// The id of a host parameter of slot 0: its position among the description's host parameters
// (the bundle's description lists them one by one, without loops).
std::int32_t HostParamId(const std::string& name)
{
    std::ifstream in(std::string(ZEPH_VST3_BUNDLE) + "/Contents/resources/zeph_vst3.xml");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t begin = text.find("<vst>");
    const std::size_t end = text.find("</vst>");
    if (begin == std::string::npos || end == std::string::npos)
        return -1;
    std::int32_t index = 0;
    for (std::size_t at = text.find("<param name=\"", begin); at != std::string::npos && at < end;
         at = text.find("<param name=\"", at + 1), ++index) {
        const std::size_t first = at + 13;
        if (text.compare(first, name.size() + 1, name + "\"") == 0)
            return index;
    }
    return -1;
}

// The power-weighted mean frequency between 50 Hz and 12 kHz of `n` frames from `offset`.
double Centroid(const StereoTake& take, std::size_t offset, std::size_t n)
{
    const Spectrum spectrum = PowerSpectrum(take.left, kRate, offset, n, Window::Hann);
    double weighted = 0.0;
    double all = 0.0;
    for (std::size_t k = spectrum.BinOf(50.0); k <= spectrum.BinOf(12000.0); ++k) {
        weighted += spectrum.power[k] * static_cast<double>(k) * spectrum.binHz;
        all += spectrum.power[k];
    }
    return all > 0.0 ? weighted / all : 0.0;
}

class JuceHostMacros : public ::testing::Test
{
protected:
    ZephTest::ScratchFolder work;

    std::string Path(const char* name) const { return Quote((work.Path() / name).string()); }
    std::string Render(const char* wav) const
    {
        return "render " + Quote(ZEPH_VST3_BUNDLE) + " " + Path(wav) + " " + std::to_string(kRate) +
               " 512 2.2 --note 45:100:0.05:2.1 ";
    }
};

TEST_F(JuceHostMacros, Macro1OnTheCutoffMovesTheSpectrumAsTheCutoffWould)
{
    const HostRun saving = RunHost(work.Path(), Render("base.wav") + "--save-preset " + Path("base"));
    ASSERT_EQ(saving.status, 0) << saving.output;
    PresetData preset;
    {
        std::ifstream in(work.Path() / "base", std::ios::binary);
        std::string error;
        ASSERT_TRUE(PresetData::TryLoadFromStream(in, preset, error)) << error;
    }
    // Macro 1 at 0 drives the cutoff, which stands at 0.3: its base is 0.3 and the macro at 1
    // takes it to 1 (0.3 + 1, held at the top).
    const std::int32_t target = HostParamId("Filter_Freq");
    ASSERT_GE(target, 0);
    preset.mStringValues["Macro1_Mapped1"].assign(reinterpret_cast<const char*>(&target), sizeof(target));
    preset.mValues["Filter_Freq"] = 0.3f;
    preset.mValues["__Macro1"] = 0.0f;
    preset.mValues["Macro1_Amount1"] = 1.0f;
    preset.mId.mName = "Macro Cutoff";
    {
        std::ofstream out(work.Path() / "macro", std::ios::binary | std::ios::trunc);
        preset.SaveToStream(out);
    }

    const HostRun macro = RunHost(work.Path(), Render("macro.wav") + "--load-preset " + Path("macro")
                                                   + " --param-norm 'Macro 1=0@0' --param-norm 'Macro 1=1@1'"
                                                   + " --compare-display-after");
    ASSERT_EQ(macro.status, 0) << macro.output;
    const HostRun direct = RunHost(work.Path(), Render("direct.wav") + "--load-preset " + Path("macro")
                                                    + " --param-norm 'Filter Cutoff=0.3@0' --param-norm 'Filter Cutoff=1@1'");
    ASSERT_EQ(direct.status, 0) << direct.output;

    // The host shows what the plug-in holds: the cutoff the macro moved included.
    bool compared = false;
    for (const Record& record : macro.All("display")) {
        if (record.size() >= 5 && record[1] == "compared") {
            compared = true;
            EXPECT_EQ(record[4], "0") << macro.output;
        } else {
            ADD_FAILURE() << "shown apart from the plug-in's value: " << (record.size() > 1 ? record[1] : "");
        }
    }
    EXPECT_TRUE(compared) << macro.output;

    const StereoTake macroTake = ReadWav((work.Path() / "macro.wav").string());
    const StereoTake directTake = ReadWav((work.Path() / "direct.wav").string());
    ASSERT_TRUE(macroTake.ok && directTake.ok);
    const std::size_t n = 16384;
    const auto before = static_cast<std::size_t>(0.55 * kRate);
    const auto after = static_cast<std::size_t>(1.55 * kRate);
    const double macroBefore = Centroid(macroTake, before, n);
    const double macroAfter = Centroid(macroTake, after, n);
    const double directBefore = Centroid(directTake, before, n);
    const double directAfter = Centroid(directTake, after, n);
    // Opening the filter from 0.3 to 1 raises the centroid of a held A2 by half at least.
    EXPECT_GT(macroAfter, 1.5 * macroBefore) << macroBefore << " Hz -> " << macroAfter << " Hz";
    // The macro moves it as the cutoff itself does, within 10 %.
    EXPECT_NEAR(macroBefore / directBefore, 1.0, 0.1) << macroBefore << " Hz / " << directBefore << " Hz";
    EXPECT_NEAR(macroAfter / directAfter, 1.0, 0.1) << macroAfter << " Hz / " << directAfter << " Hz";
}

} // namespace
