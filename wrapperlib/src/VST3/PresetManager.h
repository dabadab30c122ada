#pragma once

// The preset manager until preset management lands: it applies a preset record to one slot (by
// parameter name, around the audio side's hold state), keeps the session values, the modified
// flag, the current part and the usage counts, and owns the browser controller.
//
// Threads: message thread; Load waits on the caller's thread for the audio thread's release.

#include "jucekestovalib/src/Preset/PresetData.h"
#include "wrapperlib/src/VST3/IPresetManager.h"

#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <utility>

namespace Kestova::WrapperLib {

class BaseController;

class PresetManager : public IPresetManager
{
public:
    explicit PresetManager(BaseController& controller);
    ~PresetManager() override;

    bool Load(const JuceKestovaLib::PresetData& preset, std::int32_t slot) override;

    bool IsPresetLoading() const override;
    bool IsSlotPresetLoading(std::int32_t slot) const override;
    void SetPresetLoading(std::int32_t slot, bool loading) override;

    bool IsModified() const override { return mModified; }
    void SetModified(bool modified) override { mModified = modified; }
    void CurrentPresetChanged(std::int32_t part, std::int32_t variationIndex) override;
    void SetCurrentPart(std::int32_t part) override { mCurrentPart = part; }
    std::int32_t GetCurrentPart() const override { return mCurrentPart; }

    void SetSessionValue(const std::string& section, const std::string& key, const std::string& value) override;
    std::string GetSessionValue(const std::string& section, const std::string& key) const override;
    void AddSessionEvent(const std::string&) override {}
    void CountUsage(const std::string& category, const std::string& action) override;
    std::int32_t GetUsageCount(const std::string& category, const std::string& action) const;

    const std::string& GetPresetRootFolder() const override { return mRootFolder; }
    void SetPresetRootFolder(const std::string& folder) override { mRootFolder = folder; }
    PresetBrowserController* GetBrowserController() const override { return mBrowser.get(); }
    // Takes ownership; the earlier browser is deleted.
    void SetBrowserController(std::unique_ptr<PresetBrowserController> browser);
    void SetHardwareFilterDisplay(std::int32_t item) override;

    // ---- Undo of preset loads: the controller's history and bracket -------------------------
    IUndoSystem* GetUndoSystem() const override;
    void BeginPresetUndoStep(std::int32_t part) override;
    void EndPresetUndoStep() override;
    void CancelPresetUndoStep() override;
    JuceKestovaLib::PresetData GetCurrentPresetData() const override;

    // How long Load waits for the audio thread to release a held slot: 100 x 1 ms.
    static constexpr int kHoldWaitSteps = 100;

private:
    BaseController& mController;
    std::unique_ptr<PresetBrowserController> mBrowser;
    std::map<std::pair<std::string, std::string>, std::string> mSession;
    std::map<std::pair<std::string, std::string>, std::int32_t> mUsage;
    std::array<std::atomic<bool>, 3> mLoading{};
    std::string mRootFolder;
    std::int32_t mCurrentPart = 0;
    bool mModified = false;
    // Identity, parts and part children of the last whole-preset load (values live in the
    // parameters).
    JuceKestovaLib::PresetData mCurrentIdentity;
};

} // namespace Kestova::WrapperLib
