#pragma once

// "sampleloader": a button that puts a chosen sample file into one of the instrument's sample
// parameters through the slot's samples manager. Other widgets emit a file path into its slots;
// it can check the file's duration first, shows failures in the editor's message popup, logs
// failed loads, reports the loaded name through signals, writes a short name of the sample into
// a second parameter, and empties its parameter when the file or its folder is deleted.
// Message thread only (the samples manager tells its listeners there too).

#include "jucekestovalib/src/DeclarativeUI/IViewControlled.h"
#include "jucekestovalib/src/widgets/Button.h"
#include "wrapperlib/src/actions/SamplesManager/ISamplesManager.h"
#include "wrapperlib/src/actions/SamplesManager/SampleFile.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <string>

namespace Kestova::JuceKestovaLib {

class MessagePopup;

class ISampleLoader : public Button, public ISamplesManager::IListener
{
public:
    // CException "[SAMPLE LOADER] Unable to find samples manager" without a manager.
    ISampleLoader(const std::string& name, ISamplesManager* manager);
    ~ISampleLoader() override;

    // The text of each load result ("" for values outside the table).
    static std::string ResultText(std::int32_t result);
    static bool IsSuccess(SampleLoadResult result) { return result == Success || result == EmptySample; }
    // "Sample is shorter than 1.5 seconds " / "Sample is longer than 2 seconds " for these limits.
    static std::string TooShortText(std::uint64_t minimumMs);
    static std::string TooLongText(std::uint64_t maximumMs);

    virtual bool LoadSampleChecked(const std::string& path);
    virtual void LoadSample(const std::string& path) = 0;
    virtual void ShowLoadResult(SampleLoadResult result, const std::string& path);

    void InitAfterAllGUILoaded() override;
    void SetDurationLimits(std::uint64_t minimumMs, std::uint64_t maximumMs)
    {
        mMinimumMs = minimumMs;
        mMaximumMs = maximumMs;
    }
    void SetShowMessagePopup(bool on) { mShowPopup = on; }
    const std::string& GetStatusText() const { return mStatus; }
    MessagePopup* GetPopup() const { return mPopup; }

protected:
    void ShowPopupMessage(const std::string& message);
    ISamplesManager* mManager;
    DeclarativeUI::Signal<void()> mSampleLoaded;

private:
    WrapperLib::SampleFile mProbe;
    std::uint64_t mMaximumMs = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t mMinimumMs = 0;
    MessagePopup* mPopup = nullptr;
    bool mShowPopup = true;
    std::string mStatus;
};

class SampleLoader : public ISampleLoader, public DeclarativeUI::IViewControlledWithParamList
{
public:
    SampleLoader(const std::string& name, ISamplesManager* manager, DeclarativeUI::IParameterControllerGenerator* generator,
                 const std::vector<std::uint32_t>& ids, const std::vector<std::string>& names);
    ~SampleLoader() override;

    static std::unique_ptr<SampleLoader> Create(XmlNode* node, const std::string& name,
                                                DeclarativeUI::BuilderContext& context);

    void LoadSample(const std::string& path) override;
    void LoadSampleIntoParam(const std::string& path, std::uint32_t paramId);
    void ClearIfMatch(const std::string& path, bool folder, std::uint32_t paramId);
    void SetShortName(const std::string& path);
    std::uint32_t GetSampleParamId() const;

    void UpdateAfterChildrenLoading() override;
    void UpdateViewFromModel(std::int32_t) override {}
    void OnSampleChanged(std::uint32_t sampleParamId, SampleLoadResult result, const std::string& fullPath) override;

private:
    DeclarativeUI::Signal<void(const std::string&)> mNameLoaded;
    DeclarativeUI::Signal<void(const std::string&)> mNameLoadedNoExt;
};

} // namespace Kestova::JuceKestovaLib
