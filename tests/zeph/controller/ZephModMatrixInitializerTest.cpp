// The matrix initializer on the product controller: a preset whose grid routes sources to
// destinations loads with the engine amounts it was saved with, also when the engine's own amounts
// were changed in between, and a routing set on a knob's arc comes back with the preset (and with
// the grid's cell that shows it) instead of being reset; whenever a preset becomes current the
// grid's cells that are not neutral rewrite their engine amounts, the later cell winning, and the
// grid follows.

#include "support/MessageThreadCall.h"
#include "jucekestovalib/src/Preset/PresetData.h"
#include "jucekestovalib/src/PresetBrowser/PresetLoader.h"
#include "support/TestSupport.h"
#include "support/vst3/BundleController.h"
#include "support/vst3/HostObjects.h"
#include "wrapperlib/src/VST3/JuceMessageThread.h"
#include "jucekestovalib/src/PresetBrowser/Playlists/PluginBrowserController.h"
#include "wrapperlib/src/VST3/PresetManager.h"
#include "wrapperlib/src/VST3/UndoSystem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#ifndef ZEPH_VST3_BUNDLE
#error "ZEPH_VST3_BUNDLE must name the built bundle"
#endif

namespace {

using namespace Steinberg;
using namespace Kestova::WrapperLib;
using Kestova::JuceKestovaLib::PresetData;
using Kestova::JuceKestovaLib::PresetDataId;
using Kestova::JuceKestovaLib::PresetLoader;

using ZephTest::OnMessageThread;

std::string Amount(int destination, int source)
{
    return "Modulations_Dst" + std::to_string(destination) + "_Src" + std::to_string(source) + "_Amount";
}

// The product's controller whose editor's message line is a list of the texts it was given.
class NoticeKeepingController : public ZephTest::BundleController
{
public:
    void ShowEditorDisplayText(const std::string& text) override { notices.push_back(text); }
    std::vector<std::string> notices; // message thread
};

class ZephModMatrixInitializer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        controller = new NoticeKeepingController();
        ASSERT_EQ(controller->initialize(&host), kResultOk);
        OnMessageThread([&] {
            controller->setComponentHandler(&handler);
            controller->Presets().SetPresetRootFolder(root.Path().string());
            controller->CreateBrowserController((root.Path() / "db.db3").string(), {"Zeph V"}, false);
        });
    }
    void TearDown() override
    {
        OnMessageThread([&] { controller->setComponentHandler(nullptr); });
        controller->terminate();
        controller->release();
    }
    std::uint32_t Id(const std::string& name) { return controller->ResolveParamName(name); }
    float Value(const std::string& name)
    {
        float v = 0.0f;
        OnMessageThread([&] { v = controller->GetParamFloat(Id(name)); });
        return v;
    }
    void Set(const std::string& name, float value)
    {
        OnMessageThread([&] { controller->SetParamValue(10, Id(name), value); });
    }
    // Grid selectors store item k of their list (None first) as k / (items - 1).
    void Route(int row, int column, int source, int destination, float amount)
    {
        Set("ModMatrix_Source" + std::to_string(row), static_cast<float>(source) / 10.0f);
        Set("ModMatrix_Destination" + std::to_string(column), static_cast<float>(destination) / 50.0f);
        Set("ModMatrix_Amount" + std::to_string(row) + "_" + std::to_string(column), amount);
    }
    std::map<std::string, float> EngineAmounts()
    {
        std::map<std::string, float> amounts;
        for (int d = 1; d <= 50; ++d)
            for (int s = 1; s <= 10; ++s)
                amounts[Amount(d, s)] = Value(Amount(d, s));
        return amounts;
    }
    void Save(const std::string& name)
    {
        bool saved = false;
        OnMessageThread([&] {
            PresetDataId id;
            id.mName = name;
            id.mPackName = "Pack";
            id.mInstrumentId = 51;
            saved = controller->Presets().SaveCurrentPresetAs(id, 0, false);
        });
        ASSERT_TRUE(saved);
    }
    void Load(const std::string& name)
    {
        int result = -1;
        OnMessageThread([&] { result = controller->Presets().LoadPresetFromFile("Zeph V/User/Pack/" + name); });
        ASSERT_EQ(result, PresetLoader::kPrepared);
    }

    ZephTest::ScratchFolder root;
    ZephTest::Vst3::HostContext host;
    ZephTest::EchoingHandler handler;
    NoticeKeepingController* controller = nullptr;
};

TEST_F(ZephModMatrixInitializer, APresetWithRoutingsLoadsWithTheEngineAmountsItWasSavedWith)
{
    // Velocity to the filter cutoff through the grid; function 1 to the resonance on a knob's arc.
    Route(2, 2, 5, 9, 0.8f);
    Set(Amount(10, 1), 0.6f);
    ASSERT_FLOAT_EQ(Value(Amount(9, 5)), 0.8f) << "the grid writes its engine amount as it changes";
    const std::map<std::string, float> saved = EngineAmounts();
    Save("Routed");

    // Another sound: the grid row cleared, the arc moved, the engine amount of the grid's pair
    // changed behind the grid's back.
    Route(2, 2, 0, 0, 0.5f);
    Set(Amount(10, 1), 0.5f);
    Set(Amount(9, 5), 0.3f);
    Set(Amount(20, 3), 0.9f);

    Load("Routed");
    const std::map<std::string, float> loaded = EngineAmounts();
    int differences = 0;
    for (const auto& [name, value] : saved) {
        if (loaded.at(name) != value && ++differences < 5)
            ADD_FAILURE() << name << ": saved " << value << ", loaded " << loaded.at(name);
    }
    EXPECT_EQ(differences, 0);
    EXPECT_FLOAT_EQ(loaded.at(Amount(9, 5)), 0.8f);
    EXPECT_FLOAT_EQ(loaded.at(Amount(10, 1)), 0.6f) << "the arc's routing is not reset by the load";
}

// The grid follows the engine's amounts (a ring moved on a routed pair, a pair no cell showed),
// and a current-preset change keeps what both agree on; two cells of one pair: the initializer's
// later cell wins and the grid's first cell makes up the rest.
TEST_F(ZephModMatrixInitializer, ACurrentPresetChangeKeepsWhatTheGridAndTheRingsAgreeOn)
{
    Route(3, 4, 10, 50, 0.7f);  // the last source to the last destination (selectors at 1.0)
    Route(4, 5, 1, 12, 0.5f);   // a neutral cell
    Route(5, 6, 2, 13, 0.65f);  // two cells on one pair: their sum routes it
    Route(6, 6, 2, 13, 0.45f);
    Set(Amount(50, 10), 0.2f);  // a ring moves a routed pair: its cell follows
    Set(Amount(12, 1), 0.35f);
    Set(Amount(30, 7), 0.9f);   // a pair no cell showed takes a free row and column
    EXPECT_FLOAT_EQ(Value("ModMatrix_Amount3_4"), 0.2f);
    EXPECT_FLOAT_EQ(Value("ModMatrix_Amount4_5"), 0.35f);
    EXPECT_NEAR(Value(Amount(13, 2)), 0.6f, 1e-6f) << "+0.3 and -0.1";
    EXPECT_FLOAT_EQ(Value("ModMatrix_Source2"), 0.7f) << "the first free row shows source 7";
    OnMessageThread([&] { controller->Presets().NotifyCurrentPresetChanged(); });
    EXPECT_FLOAT_EQ(Value(Amount(50, 10)), 0.2f);
    EXPECT_FLOAT_EQ(Value(Amount(12, 1)), 0.35f);
    EXPECT_FLOAT_EQ(Value(Amount(30, 7)), 0.9f);
    EXPECT_FLOAT_EQ(Value(Amount(13, 2)), 0.45f) << "the later cell";
    EXPECT_NEAR(Value("ModMatrix_Amount5_6"), 0.5f, 1e-6f) << "the first cell leaves the pair to it";
}

// A routing set on a knob's ring is in the grid when the preset is saved, and comes back with its
// cell when the preset loads after the ring took it away; the grid then edits the pair again.
TEST_F(ZephModMatrixInitializer, ARingRoutingComesBackWithThePresetAndItsCell)
{
    Set(Amount(9, 5), 0.7f); // velocity to the cutoff: row 1 (velocity) and the first free column
    ASSERT_FLOAT_EQ(Value("ModMatrix_Destination2"), 9.0f / 50.0f);
    ASSERT_FLOAT_EQ(Value("ModMatrix_Amount1_2"), 0.7f);
    Save("Arc");
    Set(Amount(9, 5), 0.5f);
    ASSERT_FLOAT_EQ(Value("ModMatrix_Amount1_2"), 0.5f) << "the cell follows the ring";
    Load("Arc");
    EXPECT_FLOAT_EQ(Value(Amount(9, 5)), 0.7f);
    EXPECT_FLOAT_EQ(Value("ModMatrix_Amount1_2"), 0.7f);
    Set("ModMatrix_Amount1_2", 0.9f);
    EXPECT_FLOAT_EQ(Value(Amount(9, 5)), 0.9f);
}


// A row let go of (its patch cable removed, None chosen) ends the routings it showed; one undo of
// that step brings back the row's source, its engine amounts and its cells as they were, in the
// same row although rows above it are free; redo ends them again.
TEST_F(ZephModMatrixInitializer, UndoOfARowLetGoBringsBackTheRoutingsItEnded)
{
    // Past the guard that follows the history's clearing at start-up.
    std::int64_t now = UndoSystem::SteadyNanoseconds() + 10'000'000'000;
    OnMessageThread([&] { controller->GetUndoSystem().SetClock([&now] { return now; }); });
    auto step = [&](const std::function<void()>& change) {
        now += 1'000'000'000; // a second apart: each step its own transaction
        OnMessageThread([&] {
            controller->GetUndoSystem().BeginTransaction("", true);
            change();
            controller->GetUndoSystem().EndTransaction(false);
        });
    };
    step([&] { Route(3, 2, 2, 9, 0.8f); });
    step([&] { Route(3, 3, 2, 13, 0.35f); });
    step([&] { Set("ModMatrix_Source1", 0.0f); Set("ModMatrix_Source2", 0.0f); });
    ASSERT_FLOAT_EQ(Value(Amount(9, 2)), 0.8f);
    ASSERT_FLOAT_EQ(Value(Amount(13, 2)), 0.35f);
    const std::map<std::string, float> routed = EngineAmounts();

    step([&] { Set("ModMatrix_Source3", 0.0f); });
    EXPECT_FLOAT_EQ(Value(Amount(9, 2)), 0.5f) << "the row let go of ends its routings";
    EXPECT_FLOAT_EQ(Value(Amount(13, 2)), 0.5f);

    OnMessageThread([&] { controller->GetUndoSystem().Undo(); });
    EXPECT_FLOAT_EQ(Value("ModMatrix_Source3"), 0.2f);
    EXPECT_FLOAT_EQ(Value("ModMatrix_Source1"), 0.0f) << "the free rows above stay free";
    EXPECT_FLOAT_EQ(Value("ModMatrix_Source2"), 0.0f);
    EXPECT_FLOAT_EQ(Value("ModMatrix_Amount3_2"), 0.8f);
    EXPECT_FLOAT_EQ(Value("ModMatrix_Amount3_3"), 0.35f);
    const std::map<std::string, float> undone = EngineAmounts();
    int differences = 0;
    for (const auto& [name, value] : routed)
        if (undone.at(name) != value && ++differences < 5)
            ADD_FAILURE() << name << ": routed " << value << ", after undo " << undone.at(name);
    EXPECT_EQ(differences, 0);

    OnMessageThread([&] { controller->GetUndoSystem().Redo(); });
    EXPECT_FLOAT_EQ(Value("ModMatrix_Source3"), 0.0f);
    EXPECT_FLOAT_EQ(Value(Amount(9, 2)), 0.5f) << "redo ends them again";
    EXPECT_FLOAT_EQ(Value(Amount(13, 2)), 0.5f);
    OnMessageThread([&] { controller->GetUndoSystem().Undo(); });
    EXPECT_FLOAT_EQ(Value(Amount(9, 2)), 0.8f);
    EXPECT_FLOAT_EQ(Value("ModMatrix_Amount3_2"), 0.8f);
}

// A preset whose routings no grid cell holds (set on a knob's ring where the grid had no room, or
// written so by another program) shows them in the grid as soon as the preset manager loads it:
// each in a free row and column with its amount, the preset not marked modified; the cell then
// edits the routing. (A restored state takes another path: the hosted parts checks hold it.)
TEST_F(ZephModMatrixInitializer, RoutingsAPresetBringsWithoutCellsShowInTheGridOnceItLoads)
{
    Route(2, 2, 5, 9, 0.8f);  // velocity to the cutoff
    Set(Amount(20, 3), 0.9f); // a ring: it takes the first free row and column
    Save("Rings");
    const auto file = root.Path() / "Zeph V" / "User" / "Pack" / "Rings";
    PresetData preset;
    ASSERT_TRUE(PresetData::ReadPresetFile(file, preset, false, false));
    int cleared = 0;
    for (auto& [name, value] : preset.mValues)
        if (name.rfind("ModMatrix_", 0) == 0) {
            value = name.rfind("ModMatrix_Amount", 0) == 0 ? 0.5f : 0.0f;
            ++cleared;
        }
    ASSERT_EQ(cleared, 8 + 8 + 64) << "every row, column and cell of the grid is in the file";
    ASSERT_FLOAT_EQ(preset.mValues.at(Amount(9, 5)), 0.8f);
    ASSERT_FLOAT_EQ(preset.mValues.at(Amount(20, 3)), 0.9f);
    ASSERT_TRUE(PresetData::WritePresetFile(file, preset));

    // Another sound first: the grid's rows hold other sources.
    Route(1, 1, 7, 30, 0.3f);
    Route(2, 2, 0, 0, 0.5f);
    Load("Rings");
    EXPECT_FLOAT_EQ(Value(Amount(9, 5)), 0.8f) << "the engine keeps what the preset stored";
    EXPECT_FLOAT_EQ(Value(Amount(20, 3)), 0.9f);
    EXPECT_FLOAT_EQ(Value(Amount(30, 7)), 0.5f);
    bool modified = true;
    OnMessageThread([&] { modified = controller->Presets().IsModified(); });
    EXPECT_FALSE(modified) << "showing what the preset holds is no edit";
    struct Shown
    {
        int source, destination;
        float amount;
    };
    for (const Shown& routing : {Shown{5, 9, 0.8f}, Shown{3, 20, 0.9f}}) {
        int row = 0, column = 0;
        for (int k = 1; k <= 8; ++k) {
            if (row == 0 && std::abs(Value("ModMatrix_Source" + std::to_string(k)) - routing.source / 10.0f) < 1e-4f)
                row = k;
            if (column == 0
                && std::abs(Value("ModMatrix_Destination" + std::to_string(k)) - routing.destination / 50.0f) < 1e-4f)
                column = k;
        }
        ASSERT_NE(row, 0) << "a row shows source " << routing.source;
        ASSERT_NE(column, 0) << "a column shows destination " << routing.destination;
        EXPECT_NEAR(Value("ModMatrix_Amount" + std::to_string(row) + "_" + std::to_string(column)), routing.amount,
                    1e-5f);
        if (routing.source == 3) {
            Set("ModMatrix_Amount" + std::to_string(row) + "_" + std::to_string(column), 0.6f);
            EXPECT_FLOAT_EQ(Value(Amount(20, 3)), 0.6f) << "the cell edits the routing";
        }
    }
}

// A routing set on a knob's ring while every row of the grid holds another source plays on the
// ring alone, and the editor's message line says so with the names the grid's lists use; the
// preset that holds it loads without a word.
TEST_F(ZephModMatrixInitializer, ARingRoutingTheFullGridCannotShowIsToldInTheMessageLine)
{
    for (int row = 1; row <= 8; ++row) // functions 1 to 4, velocity, key, aftertouch, mod wheel
        Set("ModMatrix_Source" + std::to_string(row), static_cast<float>(row) / 10.0f);
    auto notices = [&] {
        std::vector<std::string> texts;
        OnMessageThread([&] { texts = controller->notices; });
        return texts;
    };
    ASSERT_TRUE(notices().empty()) << "rows taken one by one tell nothing";

    Set(Amount(9, 9), 0.8f); // vibrato to the cutoff, on the cutoff knob's ring
    EXPECT_FLOAT_EQ(Value(Amount(9, 9)), 0.8f) << "the routing plays";
    for (int row = 1; row <= 8; ++row)
        EXPECT_FLOAT_EQ(Value("ModMatrix_Source" + std::to_string(row)), static_cast<float>(row) / 10.0f)
            << "row " << row << " keeps its source";
    EXPECT_EQ(notices(), std::vector<std::string>{"Grid full: Vibrato > Filter Cutoff plays but has no cell"});

    Save("Full");
    OnMessageThread([&] { controller->notices.clear(); });
    Load("Full");
    EXPECT_FLOAT_EQ(Value(Amount(9, 9)), 0.8f);
    EXPECT_TRUE(notices().empty()) << "a preset's routing without a cell loads without a notice";
}

} // namespace
