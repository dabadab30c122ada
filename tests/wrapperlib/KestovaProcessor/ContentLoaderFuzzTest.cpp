/*
 * Damages a well-formed XML description at random and checks that ContentLoader answers 1 or 2 for
 * each damaged copy, whatever it reads. Mutate edits a copy of the seed text, and the test writes
 * that copy to a scratch folder, loads it and counts the successes. InstrumentParamDescArray and
 * ProcessorDescriptors are shared instances that outlive a loader, so they are destroyed before
 * each load and again at the end. The random generator starts from a fixed number and runs on
 * through the whole loop, so each document depends on the ones before it.
 */
#include "basictools/log/Log.h"
#include "support/TestSupport.h"
#include "wrapperlib/src/KestovaProcessor/ContentLoader.h"
#include "wrapperlib/src/KestovaProcessor/ProcessorDescriptors.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

using namespace Kestova::WrapperLib;

namespace {

// A description that uses most of what the loader reads: constants, blocks, placeholders,
// mappings, data parameters, storage and host flags.
const std::string kSeed = R"(<?xml version="1.0" encoding="utf-8"?>
<rootnode version="1.2.3" instrument_version_generated="fuzz">
  <processor instance="Synth" libname="zephProcessor" libpath="x86" libpath64="x64"/>
  <constants>
    <double name="Voices" value="2"/>
    <double name="Size" value="Voices*4"/>
    <string name="Ver" value="1.1.0"/>
  </constants>
  <item_list name="Waves"><item text="Sine"/><item text="Saw"/><item from="1" to="3" text="Pulse "/></item_list>
  <vst>
    <param name="Volume" display_name="Volume" mapping="linear" mapping-min="-60" mapping-max="6" defaultvalmapped="0" unit="dB"/>
    <block name="Osc" nbblock="Voices" display_name="Oscillator " block_procname="OSC">
      <param name="Freq" processor_paramname="Frequency" mapping="linear" mapping-min="20" mapping-max="20000" defaultvalnorm="0.5"/>
      <param name="Tune" display_name="Tune IDX_Osc" singleid="IDX_Osc" savedinpreffile="1" savedinstate="1"/>
      <param name="Shape"><mapping version="1.0.0" mapping-min="0" mapping-max="1"/><mapping version="Ver" mapping-min="0" mapping-max="2"/></param>
    </block>
    <param name="Wave" default_item="1"><item_list name="Waves"/></param>
    <param name="Steps" transmittedtoprocessor="0"><item text="Off" processorvalue="7"/><item from="0.25" nb="4" step="0.25"/></param>
    <param name="Bypass" bypass="1" paramid="next"/>
    <param name="Meter" ismetervalue="1"/>
  </vst>
  <internal>
    <param name="Data" datasize="Size" datainitval="1.5"/>
    <param name="Bytes" datasize="4" datainittype="byte" datainitval="9"/>
    <param name="Text" datainittype="string" datainitval="abc"/>
    <param name="Opt" optimizesaveload="1" stream="1" resetable="1" resetvalnorm="0.2"/>
    <param name="VST3_CtrlAllSoundsOff"/>
    <param name="VST3_CtrlAllNotesOff"/>
  </internal>
</rootnode>
)";

// Takes the text by value, so kSeed stays intact, and the generator by reference, so each call
// continues the sequence. Edits pile up on one another, and one that finds no target still counts,
// so the text can come back unchanged.
std::string Mutate(std::string text, std::mt19937& random)
{
    // Both ends are inclusive: 0 to 4 have their own case and 5 falls to default, which makes the
    // six edits equally likely.
    std::uniform_int_distribution<int> kind(0, 5);
    // Needs a size above zero, since size - 1 would wrap around; the loop condition guarantees
    // that for the text.
    const auto position = [&](std::size_t size) { return std::uniform_int_distribution<std::size_t>(0, size - 1)(random); };
    const int mutations = std::uniform_int_distribution<int>(1, 4)(random);
    // Mixes values beyond 32 bits, an exponent too large for a double, negatives, fractions and
    // text that is no number.
    static const char* const kNumbers[] = {"99999999999", "-1", "-99999", "abc", "1e400", "nan", "0", "", "4294967296",
                                           "59999", "1.5", "2147483647"};
    for (int m = 0; m < mutations && !text.empty(); ++m) {
        switch (kind(random)) {
        case 0: // flip a byte
            text[position(text.size())] = static_cast<char>(std::uniform_int_distribution<int>(0, 255)(random));
            break;
        case 1: { // cut a stretch out
            const std::size_t start = position(text.size());
            // erase stops at the end of the string, so a start close to the end needs no check.
            text.erase(start, std::uniform_int_distribution<std::size_t>(1, 80)(random));
            break;
        }
        case 2: { // double an attribute
            const std::size_t equals = text.find("=\"", position(text.size()));
            if (equals == std::string::npos)
                break;
            // The copy includes the space before the name, so nb="4" becomes nb="4" nb="4" with
            // the two still separated.
            const std::size_t nameStart = text.rfind(' ', equals);
            const std::size_t valueEnd = text.find('"', equals + 2);
            if (nameStart == std::string::npos || valueEnd == std::string::npos)
                break;
            text.insert(valueEnd + 1, text.substr(nameStart, valueEnd + 1 - nameStart));
            break;
        }
        case 3: { // replace a value by a hostile number
            const std::size_t equals = text.find("=\"", position(text.size()));
            // Passing npos on lets the single check below cover both searches, and equals + 2 is
            // never computed from npos.
            const std::size_t valueEnd = equals == std::string::npos ? equals : text.find('"', equals + 2);
            if (valueEnd == std::string::npos)
                break;
            text.replace(equals + 2, valueEnd - equals - 2, kNumbers[position(std::size(kNumbers))]);
            break;
        }
        case 4: { // duplicate an element
            const std::size_t open = text.find("<param", position(text.size()));
            // The nearest "/>" may belong to a child. For Shape the copy ends after its first
            // mapping, which leaves an extra param start tag without an end tag.
            const std::size_t close = open == std::string::npos ? open : text.find("/>", open);
            if (close == std::string::npos)
                break;
            text.insert(close + 2, text.substr(open, close + 2 - open));
            break;
        }
        default: { // nest a block around a stretch
            const std::size_t open = text.find("<param", position(text.size()));
            if (open == std::string::npos)
                break;
            text.insert(open, "<block name=\"B\" nbblock=\"" + std::string(kNumbers[position(std::size(kNumbers))]) + "\">");
            // open now points at the inserted block tag. That tag ends in ">" alone, so the search
            // runs past it to the first "/>" of the param or its children.
            const std::size_t close = text.find("/>", open);
            if (close != std::string::npos)
                text.insert(close + 2, "</block>");
            break;
        }
        }
    }
    return text;
}

} // namespace

TEST(ContentLoaderFuzz, MutatedDescriptionsLoadOrFailCleanly)
{
    Kestova::CLog::DestroyInstance(); // no logging: thousands of failures
    ZephTest::ScratchFolder folder;
    {
        InstrumentParamDescArray::DestroyInstance();
        ProcessorDescriptors::DestroyInstance();
        ZephTest::WriteFile(folder.Path() / "seed.xml", kSeed);
        ContentLoader loader(0, {}, false);
        // If the seed failed, failures among the mutated copies would say nothing about the
        // mutations.
        ASSERT_EQ(loader.Load(folder / "seed.xml", nullptr), 1) << "the seed itself must load";
    }
    std::mt19937 random(20261217);
    int loaded = 0;
    constexpr int kRuns = 3000;
    for (int run = 0; run < kRuns; ++run) {
        InstrumentParamDescArray::DestroyInstance();
        ProcessorDescriptors::DestroyInstance();
        const std::string name = "m" + std::to_string(run) + ".xml";
        ZephTest::WriteFile(folder.Path() / name, Mutate(kSeed, random));
        ContentLoader loader(0, {}, false);
        const std::int32_t result = loader.Load(folder / name, nullptr);
        // The file name carries the run number. To get the same text again, the loop has to be
        // replayed from run 0, because the generator state carries over.
        ASSERT_TRUE(result == 1 || result == 2) << name << " answered " << result;
        loaded += result == 1 ? 1 : 0;
        std::filesystem::remove(folder.Path() / name);
    }
    // Both outcomes must occur, or the mutations test nothing.
    EXPECT_GT(loaded, kRuns / 20);
    // With 3000 runs the margin is 150, so between 151 and 2849 documents have to load.
    EXPECT_LT(loaded, kRuns - kRuns / 20);
    InstrumentParamDescArray::DestroyInstance();
    ProcessorDescriptors::DestroyInstance();
}
