#pragma once

// "samplebrowser": lets the user choose the sample file a data parameter holds. The files lie in
// bank folders under two bank roots, "Factory" and "User" (each optionally followed by a bank
// sub-folder), below the samples manager's folder. The browser shows one bank root at a time
// through its bank lists and its sample list, writes the chosen file's full path into the
// parameter, follows the parameter when it changes elsewhere, steps to the previous or next
// sample across banks, imports files and folders into the banks (copies, never moves) and deletes
// user banks and samples, confined to the user's bank folders. With several parameters a discrete
// "current slot" parameter chooses which one it edits. It loads no audio: whoever listens to the
// parameter does. Message thread only.

#include "jucekestovalib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucekestovalib/src/DeclarativeUI/IViewControlled.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"
#include "jucekestovalib/src/SampleBrowser/SampleLists.h"

#include <juce_events/juce_events.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib {

class MessagePopup;

// Posted to the browser after a deletion, so that the lists rebuild after the popup's callback.
class SampleBrowserMessage : public juce::Message
{
public:
    enum Kind : std::int32_t
    {
        kBankDeleted = 0,
        kSampleDeleted = 1
    };
    explicit SampleBrowserMessage(std::int32_t kind) : mKind(kind) {}
    std::int32_t mKind;
};

class SampleBrowser : public DeclarativeUI::SmartComponent,
                      public DeclarativeUI::IViewControlled,
                      public DeclarativeUI::ISmartComponentListener,
                      public SampleBankList::Owner,
                      public SampleList::Owner,
                      public juce::MessageListener
{
public:
    // The longest path the parameter takes, in bytes.
    static constexpr std::size_t kMaxPathBytes = 256;
    // Folder imports stop after this many files.
    static constexpr std::size_t kMaxFolderImport = 4096;

    // Throws CException for a slot parameter whose item count is not the number of sample
    // parameters, a sample parameter that is not a data parameter, or an empty sample root.
    SampleBrowser(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                  const std::vector<std::uint32_t>& ids, const std::string& sampleRoot, const std::string& defaultBank,
                  const std::string& defaultSample, const std::string& defaultUserBank,
                  const std::string& bankSubfolder);
    ~SampleBrowser() override;

    static std::unique_ptr<SampleBrowser> Create(XmlNode* node, const std::string& name,
                                                 DeclarativeUI::BuilderContext& context);

    // ---- Browsing -----------------------------------------------------------------------------
    void SelectBank(const std::string& bankRoot, const std::string& bank);
    void SwitchBankList(bool factory, const std::string& bank);
    void ViewFactoryBankList(int value);
    void Refresh(bool reloadBanks, bool reloadSamples);
    void LoadAdjacentSample(int step);
    void LoadInSampleRoot(const std::string& text);
    void ShowLoadingFailed(const std::string& reason);
    std::string GetBankSubfolderSuffix() const;

    // ---- File operations ----------------------------------------------------------------------
    void ImportSample(const std::string& source, bool refresh, bool select);
    void ImportFolder(const std::string& source, bool refresh);
    void ImportSamples(const std::string& paths);
    void ImportMultiple(const std::string& paths);
    void OnBankDeleteRequested(const std::string& bank) override;
    void OnSampleDeleteRequested(const std::string& path) override;
    void handleMessage(const juce::Message& message) override;

    // ---- Lists' owner -------------------------------------------------------------------------
    void OnBankSelected(const std::string& bank, bool isFactory) override;
    void OnSampleSelected(const std::string& path, bool isNoSampleRow) override;
    void OnSampleDoubleClicked(const std::string& path) override;

    // ---- Component ----------------------------------------------------------------------------
    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded() override;
    void UpdateViewFromModel(std::int32_t paramId) override;
    void Show(const std::string& text) override;
    void Hide(const std::string& text) override;
    bool keyPressed(const juce::KeyPress& key) override;
    void onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentDeleted(SmartComponent* component) override;

    // Sound-design mode: factory banks take imports and show remove glyphs. The default asks
    // nothing and answers off.
    void SetSoundDesignQuery(std::function<bool()> query) { mSoundDesign = std::move(query); }
    bool IsSoundDesignMode() const { return mSoundDesign != nullptr && mSoundDesign(); }

    // ---- State, for the owner's views and the tests -------------------------------------------
    const std::string& GetSampleRoot() const { return mSampleRoot; }
    const std::string& GetViewedBankRoot() const { return mViewedBankRoot; }
    const std::string& GetViewedBank() const { return mViewedBank; }
    const std::string& GetParamBankRoot() const { return mParamBankRoot; }
    const std::string& GetParamBank() const { return mParamBank; }
    const std::string& GetParamSampleName() const { return mParamSampleName; }
    SampleBankList* GetCurrentBankList() const { return mCurrentBankList; }
    SampleBankList* GetFactoryBankList() const { return mFactoryBankList; }
    SampleBankList* GetUserBankList() const { return mUserBankList; }
    SampleList* GetSampleList() const { return mSampleList; }
    std::uint32_t GetCurrentSampleParamId() const;
    std::string ReadParameterText(std::uint32_t paramId);

private:
    std::string FactoryRoot() const { return "Factory" + GetBankSubfolderSuffix(); }
    std::string UserRoot() const { return "User" + GetBankSubfolderSuffix(); }
    std::string Join(const std::string& a, const std::string& b) const { return a + "/" + b; }
    // Relative moves of a list: the browser's stepping rule (see the .cpp).
    static std::int64_t RelativeIndex(std::int64_t selected, std::int64_t move, std::int64_t count);
    bool MoveInList(SampleBrowserList& list, std::int64_t move);
    void WriteSamplePath(const std::string& value);
    // Copies a checked sample file to a free name in `folder`; the full target path, or empty.
    std::string CopyIntoBank(const std::string& source, const std::string& folder);

    bool mSingle;
    std::uint32_t mSampleCount;
    std::string mSampleRoot;
    std::string mParamBankRoot, mParamBank, mParamSampleName;
    DeclarativeUI::Signal<void(const std::string&)> mFileNameChanged;
    DeclarativeUI::Signal<void()> mOpenFolderNavigator;
    DeclarativeUI::Signal<void()> mOpenFileNavigator;
    DeclarativeUI::Signal<void(const std::string&)> mRemovedSample;
    DeclarativeUI::Signal<void(const std::string&)> mRemovedFolder;
    DeclarativeUI::Signal<void(int)> mSwitchedToFactoryBankList;
    std::string mViewedBankRoot, mViewedBank;
    std::string mDefaultBank, mDefaultSample, mDefaultUserBank, mBankSubfolder;
    SampleBankList* mCurrentBankList = nullptr;
    SampleList* mSampleList = nullptr;
    SampleBankList* mFactoryBankList = nullptr;
    SampleBankList* mUserBankList = nullptr;
    SmartComponent* mClose = nullptr;
    SmartComponent* mImportFolder = nullptr;
    SmartComponent* mImportSample = nullptr;
    MessagePopup* mPopup = nullptr;
    bool mSlotUpdateGuard = false;
    bool mSwitchGuard = false;
    std::function<bool()> mSoundDesign;
};

} // namespace Kestova::JuceKestovaLib
