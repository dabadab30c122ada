#pragma once

// The popup that lists the samples the samples managers cannot find and lets the user fix each
// one: between its top and bottom parts it holds one row per missing sample, a box with the
// sample's path and a "Locate" button (or "Reimport" with "copy-no-relocate"). Locate points the
// manager to a file picked elsewhere; Reimport copies the picked file back into the folder where
// the sample is expected (through a temporary name and a rename) and points the manager there.
// The popup shows itself with the first missing sample and hides with the last one. The file
// chooser is modal and runs from a message the popup posts to itself; tests answer it through
// SetChooser. Message thread only.

#include "jucekestovalib/src/dialogs/TopLevelComponent.h"
#include "wrapperlib/src/actions/SamplesManager/ISamplesManager.h"

#include <juce_events/juce_events.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib {

class Button;
class TextBox;

struct SampleMissingPopupSettings
{
    juce::Colour mTextBoxTextColour{0x00000000u};
    juce::Colour mTextBoxBackground{0x00000000u};
    juce::Font mTextBoxFont;
    juce::Colour mButtonTextColour{0x00000000u};
    juce::Colour mButtonBackground{0x00000000u};
    juce::Colour mButtonHoverColour{0x00000000u};
    juce::Font mButtonFont;
};

class SampleMissingPopup : public KTopLevelComponent, public ISamplesManager::IListener, public juce::MessageListener
{
public:
    struct ChooserRequest
    {
        std::string mTitle;
        std::string mStartPath;
        std::string mPatterns;
    };
    // Answers the chosen file; none when cancelled. The default shows the platform's chooser.
    using Chooser = std::function<std::optional<std::string>(const ChooserRequest& request)>;
    static void SetChooser(Chooser chooser);

    struct Entry
    {
        std::uint32_t mSampleId = 0;
        std::string mPath;
    };

    SampleMissingPopup(const std::string& name, SampleMissingPopupSettings settings, bool reimport);
    ~SampleMissingPopup() override;

    // "sample-missing-popup"; attaches the build's samples manager when it has one.
    static std::unique_ptr<SampleMissingPopup> Create(const XmlNode* node, const std::string& name,
                                                      DeclarativeUI::BuilderContext& context);
    static SampleMissingPopupSettings ReadSettings(const XmlNode* node, DeclarativeUI::BuilderContext& context);

    // A manager attached already is ignored. The manager's ids are taken now.
    void AttachSamplesManager(ISamplesManager* manager);
    // Removes the manager, its ids' rows and the popup from its listeners (for an owner that
    // destroys a manager before the popup).
    void DetachSamplesManager(ISamplesManager* manager);
    void RemoveEntry(std::uint32_t sampleId);

    // ISamplesManager::IListener: 0 (found) and 9 (no sample) remove the row, anything else adds
    // or updates it.
    void OnSampleChanged(std::uint32_t sampleId, SampleLoadResult status, const std::string& path) override;

    void UpdateAfterChildrenLoading() override;
    void UpdateLayout() override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void handleMessage(const juce::Message& message) override;

    // The chooser, then the relinking of every row with the same path.
    void Locate(std::uint32_t sampleId, const std::string& path);

    const std::vector<Entry>& GetEntries() const { return mEntries; }
    Button* GetRowButton(std::size_t row) const { return mRowButtons.at(row).get(); }
    JuceKestovaLib::TextBox* GetRowTextBox(std::size_t row) const { return mRowTextBoxes.at(row).get(); }
    Button* GetOkButton() const { return mOkButton; }
    bool IsReimportMode() const { return mReimport; }
    // The file patterns a chooser for this id offers ("*" without extensions).
    std::string PatternsFor(std::uint32_t sampleId) const;
    // The height the rows, top and bottom take at width `width`.
    int WantedHeight(int width) const;

private:
    struct Attached
    {
        ISamplesManager* mManager = nullptr;
        std::vector<std::uint32_t> mIds;
    };
    void AddOrUpdateEntry(std::uint32_t sampleId, const std::string& path);
    ISamplesManager* ManagerOf(std::uint32_t sampleId) const;
    // Where a Reimport places `chosen` for a sample expected at `oldPath`; the chosen file when the
    // copy cannot be made.
    std::string Reimport(const std::string& oldPath, const std::string& chosen, const ISamplesManager& manager);

    bool mReimport = false;
    std::vector<Entry> mEntries;
    std::vector<std::unique_ptr<Button>> mRowButtons;
    std::vector<std::unique_ptr<JuceKestovaLib::TextBox>> mRowTextBoxes;
    std::vector<Attached> mManagers;
    float mTopRatio = 0.0f, mBottomRatio = 0.0f, mRowRatio = 0.0f;
    float mTextBoxPointRatio = 1.0f, mButtonPointRatio = 1.0f;
    DeclarativeUI::SmartComponent* mTop = nullptr;
    DeclarativeUI::SmartComponent* mBottom = nullptr;
    Button* mOkButton = nullptr;
    bool mInLayout = false;
    SampleMissingPopupSettings mSettings;
    bool mNotified = false;
};

} // namespace Kestova::JuceKestovaLib
