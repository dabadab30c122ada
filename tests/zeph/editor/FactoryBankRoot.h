#pragma once

// The editor tests' preset root: a folder of the test's own holding a copy of the shipped factory
// bank, with the browser's database beside it, so a test's saves, renames and favourites never
// reach the bundle or another test.

#include "support/vst3/BundleController.h"
#include "wrapperlib/src/VST3/PresetBrowserController.h"

#include <filesystem>

namespace ZephTest {

inline void CopyFactoryBank(const std::filesystem::path& root)
{
    const std::filesystem::path bank = std::filesystem::path(ZEPH_VST3_BUNDLE) / "Contents" / "preset" / "Zeph V";
    std::filesystem::copy(bank, root / "Zeph V", std::filesystem::copy_options::recursive);
}

// Points the controller's preset manager at `root` and makes its browser over it, the browser
// then taking up what the folder pass stored. Message thread; null when no browser was made.
inline Kestova::WrapperLib::PresetBrowserController* OpenBrowserOver(BundleController& controller,
                                                                     const std::filesystem::path& root)
{
    controller.Presets().SetPresetRootFolder(root.string());
    controller.CreateBrowserController((root / "db.db3").string(), {"Zeph V"}, false);
    auto* browser = controller.Presets().GetBrowserController();
    if (browser != nullptr)
        browser->TakeUpDatabaseChanges();
    return browser;
}

} // namespace ZephTest
