#pragma once

// The header row above the preset result list: the captions NAME, TYPE and DESIGNER or BANK with
// their sort buttons, the Favorites and Featured toggles, and the count texts ("12 presets",
// "Show results (12)") that it sends out through signals. Message thread only.

#include "jucekestovalib/src/widgets/ResultListHeader.h"

#include <memory>
#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib {

class PresetBrowserResultListHeader : public ResultListHeader
{
public:
    class IListener : public ResultListHeader::IListener
    {
    public:
        virtual void OnFavoritesFilterToggled(bool state, bool byUser) = 0;
        virtual void OnFeaturedFilterToggled(bool state, bool byUser) = 0;
    };

    static std::unique_ptr<DeclarativeUI::SmartComponent> Create(XmlNode* element, const std::string& name,
                                                                 DeclarativeUI::BuilderContext& context);

    PresetBrowserResultListHeader(const std::string& name, ResultListAttributes attributes);
    ~PresetBrowserResultListHeader() override;

    void AddPresetListener(IListener* listener);
    void RemovePresetListener(IListener* listener);

    // The two count texts: "<total> preset[s][ ( <selected> selected )]" and "Show results (<total>)".
    void SetResultCount(int selected, int total);
    // A line that follows the count (why the list may be incomplete); empty for none.
    void SetNotice(const std::string& notice) { mNotice = notice; }
    static std::string CountText(int selected, int total);
    void ResetSort(int thirdColumnTitle);
    void NotifyFavoritesFilterToggled(bool state, bool byUser);
    void NotifyFeaturedFilterToggled(bool state, bool byUser);
    Button* GetFavoritesButton() const { return mFavoritesButton; }
    Button* GetFeaturedButton() const { return mFeaturedButton; }

    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded() override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;

private:
    Button* mFavoritesButton = nullptr;
    Button* mFeaturedButton = nullptr;
    std::vector<IListener*> mPresetListeners;
    std::string mNotice;
    DeclarativeUI::Signal<void(const std::string&)> mNumSelectedText;
    DeclarativeUI::Signal<void(const std::string&)> mNumSelectedShowResultsText;
};

} // namespace Kestova::JuceKestovaLib
