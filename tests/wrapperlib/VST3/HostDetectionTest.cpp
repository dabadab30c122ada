/*
 * Checks how the host program is recognised from the path of its executable, and what is derived
 * from the kind found. Detection follows an ordered table whose rows look for a piece of text
 * either in the file name or in the whole path; the first match gives the kind and no match gives
 * kHostUnknown. The path tests share one helper that takes paths as plain text, so no such host
 * has to be installed. The last tests turn a kind into a display name, a description, a number
 * from 0 to 1 and a family.
 */
#include "wrapperlib/src/VST3/HostDetection.h"

#include "basictools/resources/Paths.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace Kestova::WrapperLib;

namespace {

struct HostCase
{
    const char* path;
    std::int32_t kind;
    const char* why;
};

// Reports the path and the reason with each mismatch, because the failing line is the same for
// every case. EXPECT_EQ lets the loop go on, so one run shows all wrong rows of a table.
void ExpectKinds(const std::vector<HostCase>& cases)
{
    for (const HostCase& c : cases)
        EXPECT_EQ(DetectHostTypeFromPath(c.path), c.kind) << c.path << " (" << c.why << ")";
}

} // namespace

// One executable per row of the table, each matching that row and no earlier one.
TEST(HostDetection, EveryRowOfTheTableIsReached)
{
    // Paths meant for a path row end in a neutral name such as daw or wl, so a name row cannot
    // answer for them. Rows match anywhere in the text, not just at its start: VST3TestHost is
    // found by 'TestHost', and Cubase12 misses 'Cubase4' to 'Cubase7' and falls to 'Cubase'.
    ExpectKinds({
        {"/opt/ableton/Live 6.0.7", kHostAbletonLive6, "name row 'Live 6.'"},
        {"/opt/ableton/Live 7.0.1", kHostAbletonLive7, "name row 'Live 7.'"},
        {"/opt/ableton/Live 8.2", kHostAbletonLive8, "name row 'Live 8.'"},
        {"/opt/ableton/Ableton Live 11 Suite", kHostAbletonLive, "name row 'Live '"},
        {"/opt/adobe/Audition", kHostAdobeAudition, "name row 'Audition'"},
        {"/opt/adobe/Adobe Premiere Pro", kHostAdobePremiere, "name row 'Adobe Premiere'"},
        {"/opt/avid/ProTools", kHostProTools, "name row 'ProTools'"},
        {"/opt/SONAR 8/bin/daw", kHostSonar8, "path row 'SONAR 8'"},
        {"/opt/cw/SONAR", kHostSonar, "name row 'SONAR'"},
        {"/opt/cw/Cakewalk", kHostSonar, "name row 'SONAR', else 'Cakewalk'"},
        {"/opt/apple/Logic Pro X", kHostAppleLogic, "name row 'Logic'"},
        {"/opt/Tracktion 3/bin/daw", kHostTracktion3, "path row 'Tracktion 3'"},
        {"/opt/t/Tracktion", kHostTracktion, "name row 'Tracktion'"},
        {"/opt/r/reaper", kHostReaper, "name row 'reaper'"},
        {"/opt/s/Cubase4", kHostCubase4, "name row 'Cubase4'"},
        {"/opt/s/Cubase5", kHostCubase5, "name row 'Cubase5'"},
        {"/opt/s/Cubase6", kHostCubase6, "name row 'Cubase6'"},
        {"/opt/s/Cubase7", kHostCubase7, "name row 'Cubase7'"},
        {"/opt/s/Cubase12", kHostCubase, "name row 'Cubase'"},
        {"/opt/s/VSTBridgeApp", kHostCubase5Bridged, "name row 'VSTBridgeApp'"},
        {"/opt/Wavelab 5/bin/wl", kHostWavelab5, "path row 'Wavelab 5'"},
        {"/opt/Wavelab 6/bin/wl", kHostWavelab6, "path row 'Wavelab 6'"},
        {"/opt/Wavelab 7/bin/wl", kHostWavelab7, "path row 'Wavelab 7'"},
        {"/opt/Wavelab 8/bin/wl", kHostWavelab8, "path row 'Wavelab 8'"},
        {"/opt/Nuendo 4/bin/daw", kHostNuendo, "path row 'Nuendo'"},
        {"/opt/s/Wavelab", kHostWavelab, "name row 'Wavelab'"},
        {"/opt/s/VST3TestHost", kHostTestHost, "name row 'TestHost'"},
        {"/opt/m/rm-host", kHostMuseReceptor, "name row 'rm-host'"},
        {"/opt/il/FL64", kHostFruityLoops, "name row 'FL'"},
        {"/opt/Studio One 5/bin/daw", kHostStudioOne, "path row 'Studio One'"},
        {"/opt/MOTU/Digital Performer 11/dp", kHostDigitalPerformer, "path row 'Digital Performer'"},
        {"/opt/v/VST_Scanner", kHostVstScanner, "name row 'VST_Scanner'"},
        {"/opt/Merging Technologies/Pyramix/px", kHostPyramix, "path row 'Merging Technologies'"},
        {"/opt/m/Samplitude", kHostSamplitude, "name row 'Sam'"},
        {"/opt/b/Bitwig Studio", kHostBitwigStudio, "name row 'Bitwig'"},
        {"/opt/h/Mixbus32C", kHostMixbus, "name row 'Mixbus'"},
        {"/opt/p/Reason", kHostReason, "name row 'Reason'"},
        {"/opt/n/Komplete Kontrol", kHostKompleteKontrol, "name row 'Komplete Kontrol'"},
        {"/opt/n/Maschine 2", kHostMaschine, "name row 'Maschine'"},
        {"/opt/kestova/Zeph V", kHostKestovaStandalone, "name row 'Zeph V'"},
    });
}

// Where two rows both match, the earlier row decides.
TEST(HostDetection, TheFirstMatchingRowWins)
{
    // Place in the table decides, not the sort of row: the path row 'SONAR 8' beats the name row
    // 'SONAR', yet the name row 'Cubase' beats the path row 'Wavelab 8'. Moving 'Live ' above
    // 'Live 6.' would hide the special row, since any text with 'Live 6.' also contains 'Live '.
    ExpectKinds({
        {"/opt/a/Live 6.1", kHostAbletonLive6, "'Live 6.' before 'Live '"},
        {"/opt/a/Cubase6", kHostCubase6, "'Cubase6' before 'Cubase'"},
        {"/opt/a/Cubase 6.exe", kHostCubase, "the space defeats 'Cubase6'"},
        {"/opt/SONAR 8/SONAR", kHostSonar8, "path 'SONAR 8' before name 'SONAR'"},
        {"/opt/Tracktion 3/Tracktion", kHostTracktion3, "path 'Tracktion 3' before name 'Tracktion'"},
        {"/opt/Tracktion 3/reaper", kHostTracktion3, "path 'Tracktion 3' before name 'reaper'"},
        {"/opt/Wavelab 8/Cubase", kHostCubase, "name 'Cubase' before path 'Wavelab 8'"},
        {"/opt/Wavelab 8/Wavelab", kHostWavelab8, "path 'Wavelab 8' before name 'Wavelab'"},
        {"/opt/Nuendo/Wavelab", kHostNuendo, "path 'Nuendo' before name 'Wavelab'"},
        {"/opt/Studio One/reaper", kHostReaper, "an earlier name row beats the path 'Studio One'"},
        {"/opt/Studio One/FL", kHostFruityLoops, "'FL' comes before 'Studio One'"},
        {"/opt/Studio One/Samplitude", kHostStudioOne, "'Studio One' comes before 'Sam'"},
        {"/opt/a/Logic Live 7.0", kHostAbletonLive7, "'Live 7.' before 'Logic'"},
        {"/opt/a/FLSam", kHostFruityLoops, "'FL' before 'Sam'"},
        {"/opt/a/TestHost rm-host", kHostTestHost, "'TestHost' before 'rm-host'"},
        {"/opt/a/Reason Maschine", kHostReason, "'Reason' before 'Maschine'"},
        {"/opt/a/Maschine Zeph V", kHostMaschine, "'Maschine' before 'Zeph V'"},
    });
}

TEST(HostDetection, NameRowsLookOnlyAtTheFileNameAndPathRowsAtTheWholePath)
{
    // The name starts after the last '/'. A backslash is an ordinary character here: in
    // /opt/a\b\reaper.exe the name is a\b\reaper.exe, which still contains 'reaper', while in
    // /opt/reaper.app/\bin it is \bin and the folder does not count.
    ExpectKinds({
        {"/opt/reaper/bin/daw", kHostUnknown, "a folder named like a host is not the name"},
        {"/opt/FL/Cubase/Bitwig/daw", kHostUnknown, "name rows ignore the folders"},
        {"/usr/bin/Studio One", kHostStudioOne, "a path row also sees the file name"},
        {"/opt/Digital Performer", kHostDigitalPerformer, "a path row matching the name only"},
        {"reaper", kHostReaper, "no folder: the whole path is the name"},
        {"/opt/Zeph V/bin/daw", kHostUnknown, "the stand-alone row looks at the name"},
        {"/opt/a\\b\\reaper.exe", kHostReaper, "only '/' separates folders"},
        {"/opt/reaper.app/\\bin", kHostUnknown, "the name is after the last '/'"},
    });
}

TEST(HostDetection, TestsIgnoreCase)
{
    ExpectKinds({
        {"/opt/r/REAPER64.EXE", kHostReaper, "upper case of 'reaper'"},
        {"/opt/a/live 7.0", kHostAbletonLive7, "lower case of 'Live 7.'"},
        {"/opt/s/cUbAsE5", kHostCubase5, "mixed case"},
        {"/opt/studio one/bin/daw", kHostStudioOne, "path row in lower case"},
        {"/OPT/SONAR 8/BIN/DAW", kHostSonar8, "path row in upper case"},
        {"/opt/f/fl", kHostFruityLoops, "two-letter row in lower case"},
        {"/opt/k/ZEPH v", kHostKestovaStandalone, "the product's own name in other case"},
        {"/opt/s/VSTBRIDGEAPP", kHostCubase5Bridged, "upper case"},
        {"/opt/s/vst_scanner", kHostVstScanner, "lower case with underscore"},
    });
}

TEST(HostDetection, UnknownHostsAnswerZero)
{
    // An empty path is a valid input and gives the same answer as a host without a row. The bytes
    // C6 92 are a letter that resembles f, but with l after them they do not match 'FL'.
    ExpectKinds({
        {"", kHostUnknown, "an unreadable path"},
        {"/", kHostUnknown, "the root folder"},
        {"/usr/bin/ardour8", kHostUnknown, "Ardour has a name but no row"},
        {"/usr/bin/carla", kHostUnknown, "no row"},
        {"/usr/bin/Live6", kHostUnknown, "'Live ' needs the space, 'Live 6.' the dot"},
        {"/usr/bin/Zeph", kHostUnknown, "the product's row needs 'Zeph V'"},
        {"/usr/bin/\xC3\x84rdour \xE2\x82\xAC", kHostUnknown, "UTF-8 bytes match nothing"},
        {"/usr/bin/\xC6\x92l", kHostUnknown, "a non-ASCII letter is not folded"},
    });
}

TEST(HostDetection, DetectHostTypeReadsThisProcessesExecutable)
{
    const std::string path = Kestova::GetHostFullPath();
    // An empty path also gives kHostUnknown, so without this stop the checks below could pass
    // although no path had been read.
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(DetectHostType(), DetectHostTypeFromPath(path));
    // The test program's name must not look like a host, or every controller test would run
    // under that host's rules.
    EXPECT_EQ(DetectHostType(), kHostUnknown) << path;
}

TEST(HostDetection, EveryKindHasItsDisplayName)
{
    // Some of these kinds, such as kHostGarageBand and kHostWaveBurner, are the result of no path
    // case above; they still need a name because the lookup goes by number alone.
    const std::pair<std::int32_t, const char*> names[] = {
        {kHostUnknown, "Unknown Host"},
        {kHostAbletonLive6, "Ableton Live 6"},
        {kHostAbletonLive, "Ableton Live"},
        {kHostAppleLogic, "Apple Logic"},
        {kHostArdour, "Ardour"},
        {kHostKestovaStandalone, "Kestova Standalone"},
        {kHostSonar8, "Cakewalk Sonar 8"},
        {kHostProTools, "ProTools"},
        {kHostDigitalPerformer, "DigitalPerformer"},
        {kHostFruityLoops, "FruityLoops"},
        {kHostGarageBand, "Garage Band"},
        {kHostMainStage, "Main Stage"},
        {kHostPyramix, "Pyramix"},
        {kHostMuseReceptor, "Muse Receptor"},
        {kHostCubase5Bridged, "Steinberg Cubase 5 Bridged"},
        {kHostNuendo3, "Steinberg Nuendo 3"},
        {kHostNuendo5, "Steinberg Nuendo 5"},
        {kHostNuendo, "Steinberg Nuendo"},
        {kHostWavelab, "Steinberg Wavelab"},
        {kHostTestHost, "Steinberg TestHost"},
        {kHostStudioOne, "Studio One"},
        {kHostWaveBurner, "WaveBurner"},
        {kHostVstScanner, "VBVSTScanner"},
        {kHostMaschine, "Maschine"},
    };
    // Compares the characters; EXPECT_EQ on two const char* would compare the addresses.
    for (const auto& [kind, name] : names)
        EXPECT_STREQ(GetHostTypeDisplayName(kind), name) << kind;

    // A name given to two kinds enters the set once, so the set would end up with fewer names than
    // there are kinds.
    std::set<std::string> distinct;
    for (std::int32_t kind = 0; kind < kHostKindCount; ++kind) {
        const std::string name = GetHostTypeDisplayName(kind);
        EXPECT_FALSE(name.empty()) << kind;
        distinct.insert(name);
    }
    EXPECT_EQ(distinct.size(), static_cast<std::size_t>(kHostKindCount)) << "one name per kind";
    // Numbers outside the range on either side fall back to the name of kHostUnknown;
    // kHostKindCount itself is the first one too high.
    EXPECT_STREQ(GetHostTypeDisplayName(-1), "Unknown Host");
    EXPECT_STREQ(GetHostTypeDisplayName(kHostKindCount), "Unknown Host");
}

TEST(HostDetection, HostDescriptionAndPublishedValue)
{
    // For a known kind the text comes from the kind: Reaper with a capital, though the file is
    // reaper. For an unknown one it is the part after the last '/', and an empty path leaves an
    // empty description.
    EXPECT_EQ(GetHostDescription(kHostReaper, "/opt/r/reaper"), "Reaper");
    EXPECT_EQ(GetHostDescription(kHostUnknown, "/usr/bin/carla-single"), "carla-single")
        << "an unknown host is described by its executable's name";
    EXPECT_EQ(GetHostDescription(kHostUnknown, ""), "");

    // The kind is spread over 0 to 1 in steps of 1/46, so the last of 47 kinds, kHostMaschine at
    // 46, gives 1. Both ends are compared exactly.
    EXPECT_EQ(HostKindToNormalized(kHostUnknown), 0.0f);
    EXPECT_EQ(HostKindToNormalized(kHostMaschine), 1.0f);
    // kHostReaper is 21: 21/46 is about 0.4565, and times 46 plus 0.5 gives about 21.5, which the
    // cast below cuts back to 21. The half absorbs a product that lands slightly under the whole
    // number.
    EXPECT_NEAR(HostKindToNormalized(kHostReaper), 21.0 * 0.02173913, 1e-6);
    // The value names the kind again on the 47-item list.
    for (std::int32_t kind = 0; kind < kHostKindCount; ++kind)
        EXPECT_EQ(static_cast<std::int32_t>(HostKindToNormalized(kind) * 46.0f + 0.5f), kind);

    // The bridged Cubase 5 belongs to the family although its executable is called VSTBridgeApp;
    // Nuendo 3 does not.
    EXPECT_TRUE(IsCubaseFamilyHost(kHostCubase4));
    EXPECT_TRUE(IsCubaseFamilyHost(kHostCubase5Bridged));
    EXPECT_TRUE(IsCubaseFamilyHost(kHostCubase));
    EXPECT_FALSE(IsCubaseFamilyHost(kHostReaper));
    EXPECT_FALSE(IsCubaseFamilyHost(kHostNuendo3));
    EXPECT_TRUE(IsWavelabFamilyHost(kHostWavelab5));
    EXPECT_TRUE(IsWavelabFamilyHost(kHostWavelab));
    EXPECT_FALSE(IsWavelabFamilyHost(kHostNuendo));
    EXPECT_FALSE(IsWavelabFamilyHost(kHostTestHost));
}
