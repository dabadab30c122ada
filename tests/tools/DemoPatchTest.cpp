// The demo's patch and phrase: every name is one the product engine publishes, every value a
// valid normalized value, every host title the one the product description gives the same
// parameter, and the phrase releases every note it starts before the tail.

#include "engine/synth/GoldenNames.h"
#include "render/DemoPatch.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include "support/Regex.h"
#include <set>
#include <string>

#ifndef ZEPH_PRODUCT_DATA_DIR
#error "ZEPH_PRODUCT_DATA_DIR must name the product data folder"
#endif

namespace {

using Zeph::Demo::PhraseEvent;

// The published names go into a set, and both the patch and the parameter events of a 30-second
// phrase are looked up in it. Only the patch is also held to the value range and to one entry per
// name.
TEST(DemoPatch, EveryNameIsAnEngineParameterAndEveryValueIsNormalized)
{
    const std::vector<std::string> golden = ZephTest::GoldenParameterNames();
    const std::set<std::string> names(golden.begin(), golden.end());
    std::set<std::string> seen;
    for (const auto& value : Zeph::Demo::DemoPatch()) {
        EXPECT_TRUE(names.count(value.name)) << value.name << " is not an engine parameter";
        // Written as two bounds that must both hold, so a NaN fails too, since each comparison
        // with it is false.
        EXPECT_TRUE(value.normalized >= 0.0f && value.normalized <= 1.0f) << value.name << " = " << value.normalized;
        EXPECT_TRUE(seen.insert(value.name).second) << value.name << " is set twice";
    }
    for (const PhraseEvent& event : Zeph::Demo::DemoPhrase(30.0, 110.0, 2.0)) {
        if (event.kind == PhraseEvent::Kind::kParameter) {
            EXPECT_TRUE(names.count(event.parameter.name)) << event.parameter.name << " is not an engine parameter";
        }
    }
}

// Name -> host title of the parameters hosts see (the description's "vst" section).
std::map<std::string, std::string> HostTitles()
{
    // A file that can't be opened reads as empty text, so the map comes back empty and the size
    // check in the title test stops there.
    std::ifstream in(std::string(ZEPH_PRODUCT_DATA_DIR) + "/zeph_vst3.xml");
    const std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto begin = xml.find("<vst>");
    const auto end = xml.find("</vst>");
    std::map<std::string, std::string> titles;
    // Both tags must be found before the cut below, because substr throws when its start is npos.
    if (begin == std::string::npos || end == std::string::npos)
        return titles;
    const std::string hostVisible = xml.substr(begin, end - begin);
    // Matches only when display_name directly follows name, one space apart. A parameter written
    // in another order is left out of the map and so counts as not host-visible.
    const std::regex param("<param name=\"([^\"]+)\" display_name=\"([^\"]+)\"");
    for (auto it = std::sregex_iterator(hostVisible.begin(), hostVisible.end(), param); it != std::sregex_iterator(); ++it)
        titles.emplace((*it)[1].str(), (*it)[2].str());
    return titles;
}

// The plug-in path of the demo addresses parameters by title: a wrong title would leave the
// parameter at the plug-in's default (and the host refuses an unknown one).
TEST(DemoPatch, EveryTitleIsTheHostTitleOfTheSameParameter)
{
    const std::map<std::string, std::string> titles = HostTitles();
    ASSERT_GT(titles.size(), 100u);
    std::size_t titled = 0;
    auto check = [&](const Zeph::Demo::PatchValue& value) {
        const auto found = titles.find(value.name);
        if (value.title.empty()) {
            // An empty title claims that hosts don't see the parameter; VST3_PitchBend alone may
            // be visible without one. The message reads found->second only on failure, and failure
            // implies that found is a real entry.
            EXPECT_TRUE(found == titles.end() || value.name == "VST3_PitchBend")
                << value.name << " is host-visible as \"" << found->second << "\": give it its title";
            return;
        }
        ++titled;
        // ASSERT leaves only this lambda, which keeps the next line from reading the end iterator
        // while the loops go on to the next value.
        ASSERT_TRUE(found != titles.end()) << value.name << " is not host-visible";
        EXPECT_EQ(value.title, found->second) << value.name;
    };
    for (const auto& value : Zeph::Demo::DemoPatch())
        check(value);
    for (const PhraseEvent& event : Zeph::Demo::DemoPhrase(30.0, 110.0, 2.0))
        if (event.kind == PhraseEvent::Kind::kParameter)
            check(event.parameter);
    // Without this floor the test would pass on a patch whose titles were all empty.
    EXPECT_GT(titled, 40u);
}

// One length of phrase to test. The name becomes the suffix of the test's name, so it must be
// unique among the cases.
struct PhraseCase
{
    const char* name;
    double seconds;
    double tail;
};

class DemoPhraseTest : public ::testing::TestWithParam<PhraseCase>
{
};

TEST_P(DemoPhraseTest, NotesPairUpInOrderAndEndBeforeTheTail)
{
    const PhraseCase& c = GetParam();
    const std::vector<PhraseEvent> phrase = Zeph::Demo::DemoPhrase(c.seconds, 110.0, c.tail);
    // Sounding count by note number: 0 is silent, 1 is held. operator[] starts an unseen note at
    // 0.
    std::map<int, int> held;
    double previous = 0.0;
    int chordsOrBass = 0;
    bool arpeggiated = false;
    for (const PhraseEvent& event : phrase) {
        // Equal times pass, so a chord may start at one instant; starting from 0 also rejects a
        // negative first time.
        EXPECT_GE(event.seconds, previous) << c.name << ": events out of order";
        previous = event.seconds;
        if (event.kind == PhraseEvent::Kind::kNoteOn) {
            // The post-increment compares the count before this event: a first start sees 0 and
            // leaves 1, a second start without a stop sees 1 and fails.
            EXPECT_EQ(held[event.note]++, 0) << c.name << ": note " << int(event.note) << " started twice";
            EXPECT_GT(event.velocity, 0) << c.name;
            ++chordsOrBass;
        } else if (event.kind == PhraseEvent::Kind::kNoteOff) {
            EXPECT_EQ(held[event.note]--, 1) << c.name << ": note " << int(event.note) << " stopped while silent";
            // For 12 seconds with a tail of 2, the last stop may fall at 10. The small allowance
            // absorbs floating-point rounding.
            EXPECT_LE(event.seconds, c.seconds - c.tail + 1e-9) << c.name;
        } else if (event.parameter.name == "ArpSeq_On" && event.parameter.normalized == 1.0f) {
            arpeggiated = true;
        }
    }
    for (const auto& [note, count] : held)
        EXPECT_EQ(count, 0) << c.name << ": note " << note << " never stopped";
    EXPECT_GT(chordsOrBass, 0) << c.name;
    // The 3-second case is exempt; those of 12 and 60 seconds must switch ArpSeq_On to exactly 1
    // at some point.
    if (c.seconds >= 12.0) {
        EXPECT_TRUE(arpeggiated) << c.name << ": the arpeggiator never plays";
    }
}

INSTANTIATE_TEST_SUITE_P(Lengths, DemoPhraseTest,
                         ::testing::Values(PhraseCase{"Short", 3.0, 0.75}, PhraseCase{"Default", 12.0, 2.0},
                                           PhraseCase{"Long", 60.0, 2.0}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
