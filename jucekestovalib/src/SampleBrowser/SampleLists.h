#pragma once

// The two lists of the sample browser: the factory and user banks (folders under the sample
// root's "Factory" and "User" folders) and the sample files of one bank. They find their rows on
// disk, place them, and hand clicks and confirmed deletions to the browser, their owner.
// Message thread only.

#include "jucekestovalib/src/SampleBrowser/SampleBrowserList.h"

#include <memory>
#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib {

class SampleBankList : public SampleBrowserList
{
public:
    class Owner
    {
    public:
        virtual void OnBankSelected(const std::string& bank, bool isFactory) = 0;
        virtual void OnBankDeleteRequested(const std::string& bank) = 0;

    protected:
        ~Owner() = default;
    };

    explicit SampleBankList(const std::string& name) : SampleBrowserList(name) {}
    // "samplebanklist".
    static std::unique_ptr<SampleBankList> Create(XmlNode* node, const std::string& name,
                                                  DeclarativeUI::BuilderContext& context);

    void SetOwner(Owner* owner) { mOwner = owner; }
    void SetDefaultUserBank(const std::string& bank) { mDefaultUserBank = bank; }
    const std::string& GetDefaultUserBank() const { return mDefaultUserBank; }
    void SetBankSubfolder(const std::string& folder) { mBankSubfolder = folder; }
    void SetIgnoredBanks(std::vector<std::string> banks) { mIgnored = std::move(banks); }
    void SetShownBanks(bool factory, bool user)
    {
        mShowFactory = factory;
        mShowUser = user;
    }
    // The folder's directories, minus the ignored names, in byte order.
    std::vector<std::string> CollectBanks(const std::string& folder) const;

    int LayoutRows() override;
    void FillRows(bool readOnly, bool withNoSampleRow) override;
    void DeleteItem(const std::string& name) override;
    void OnItemClicked(SampleBrowserItem& row) override;
    std::string GetDeleteConfirmationText(const std::string& name) override;

private:
    Owner* mOwner = nullptr;
    std::string mDefaultUserBank;
    std::string mBankSubfolder;
    std::vector<std::string> mIgnored;
    bool mShowFactory = true;
    bool mShowUser = true;
};

class SampleList : public SampleBrowserList
{
public:
    class Owner
    {
    public:
        virtual void OnSampleSelected(const std::string& path, bool isNoSampleRow) = 0;
        virtual void OnSampleDeleteRequested(const std::string& path) = 0;
        virtual void OnSampleDoubleClicked(const std::string& path) = 0;

    protected:
        ~Owner() = default;
    };

    explicit SampleList(const std::string& name) : SampleBrowserList(name) {}
    // "samplelist".
    static std::unique_ptr<SampleList> Create(XmlNode* node, const std::string& name,
                                              DeclarativeUI::BuilderContext& context);

    void SetOwner(Owner* owner) { mOwner = owner; }
    void SetNoSampleLabel(const std::string& label) { mNoSampleLabel = label; }
    void SetItemHeight(float height) { mItemHeight = height; }
    // "*.wav;*.aif" -> ".wav", ".aif" (lower case, empty pieces kept).
    void SetWildcard(const std::string& patterns);
    const std::vector<std::string>& GetExtensions() const { return mExtensions; }
    bool AcceptsExtension(std::string extension) const;

    int LayoutRows() override;
    void FillRows(bool readOnly, bool withNoSampleRow) override;
    void DeleteItem(const std::string& name) override;
    void OnItemClicked(SampleBrowserItem& row) override;
    std::string GetDeleteConfirmationText(const std::string& name) override;
    void onSmartComponentDoubleClicked(SmartComponent* component, const juce::MouseEvent& event) override;
    void PaintContent(juce::Graphics& g) override;

private:
    float mItemHeight = 30.0f;
    Owner* mOwner = nullptr;
    std::string mNoSampleLabel;
    std::vector<std::string> mExtensions{".wav"};
};

} // namespace Kestova::JuceKestovaLib
