#pragma once

// What the preset editor tests share: their preset root, a folder of the test's own holding a copy
// of the shipped factory bank with the browser's database beside it (so a test's saves, renames
// and favourites never reach the bundle or another test), and the note they listen to.

#include "support/vst3/BundleController.h"
#include "jucekestovalib/src/PresetBrowser/Playlists/PluginBrowserController.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace ZephTest {

inline void CopyFactoryBank(const std::filesystem::path& root)
{
    const std::filesystem::path bank = std::filesystem::path(ZEPH_VST3_BUNDLE) / "Contents" / "preset" / "Zeph V";
    std::filesystem::copy(bank, root / "Zeph V", std::filesystem::copy_options::recursive);
}

// Points the controller's preset manager at `root` and makes its browser over it, the browser
// then taking up what the folder pass stored. Message thread; null when no browser was made.
inline Kestova::WrapperLib::PluginBrowserController* OpenBrowserOver(BundleController& controller,
                                                                     const std::filesystem::path& root)
{
    controller.Presets().SetPresetRootFolder(root.string());
    controller.CreateBrowserController((root / "db.db3").string(), {"Zeph V"}, false);
    auto* browser = controller.Presets().GetBrowserController();
    if (browser != nullptr)
        browser->TakeUpDatabaseChanges();
    return browser;
}

// Plays A3 (velocity 0.9) through a processing controller: the handler's pending edits go in with
// the first block, the note starts after 0.3 s, is held 0.5 s and released for 3 s. Answers the
// held part from 0.2 s after the note on (left channel).
inline std::vector<float> PlayHeldNote(BundleController& controller, EchoingHandler& handler, double rate,
                                       Steinberg::int32 blockFrames)
{
    Vst3::ProcessDataBuilder data(blockFrames);
    std::vector<float> held;
    const int settleBlocks = static_cast<int>(0.3 * rate / blockFrames);
    const int heldBlocks = settleBlocks + static_cast<int>(0.5 * rate / blockFrames);
    const int releaseBlocks = static_cast<int>(3.0 * rate / blockFrames);
    for (int block = 0; block < heldBlocks + releaseBlocks; ++block) {
        data.inputEvents.Clear();
        data.inputChanges.Clear();
        if (block == 0)
            for (const auto& [id, value] : handler.Take())
                data.inputChanges.Set(id, 0, value);
        if (block == settleBlocks)
            data.inputEvents.AddNoteOn(0, 57, 0.9f);
        if (block == heldBlocks)
            data.inputEvents.AddNoteOff(0, 57);
        Steinberg::Vst::ProcessData& record = data.Block(blockFrames, false, rate);
        record.inputParameterChanges = &data.inputChanges;
        EXPECT_EQ(controller.process(record), Steinberg::kResultOk);
        if (block < heldBlocks && (block - settleBlocks) * blockFrames >= static_cast<int>(0.2 * rate))
            for (Steinberg::int32 frame = 0; frame < blockFrames; ++frame)
                held.push_back(data.OutputSample(0, 0, static_cast<std::size_t>(frame)));
    }
    return held;
}

} // namespace ZephTest
