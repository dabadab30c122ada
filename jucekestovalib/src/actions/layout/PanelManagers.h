#pragma once

// Which editor panel shows for the envelope the user selected: EnvelopePanelManager picks one of
// three panels by the selected envelope's discrete parameter, MsegPanelManager one of two (and a
// preset strip with each) by whether its parameter is above zero, EnvelopeTabbedGroup one of three
// pages by one parameter (in its synced form the third choice is two pages, by a sync parameter).
// They hold nothing of the sound. GUI XML elements "envelopepanelmanager", "msegpanelmanager" and
// "env_tabbed_group". Message thread only.

#include "jucekestovalib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucekestovalib/src/actions/ActionSupport.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib::DeclarativeUI {
class SmartComponent;
}

namespace Kestova::JuceKestovaLib::Actions {

class EnvelopePanelManager : public ActionBinding, public DeclarativeUI::ISmartComponentListener
{
public:
    // `mseg`: the segment-editor form (two panels, preset components, shown by value > 0).
    EnvelopePanelManager(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                         const std::vector<std::uint32_t>& ids, std::int32_t envelopes, bool mseg);

    static std::unique_ptr<EnvelopePanelManager> Create(XmlNode* node, const std::string& name,
                                                        BuilderContext& context,
                                                        DeclarativeUI::SmartComponent* root, bool mseg);

    void onSmartComponentClicked(DeclarativeUI::SmartComponent*, const juce::MouseEvent&) override {}
    void onGuiLoaded() override;
    void UpdateViewFromModel(std::int32_t paramId) override;

    void ShowPanel(std::int32_t panel);
    std::int32_t GetShownPanel() const { return mShownPanel; }
    std::int32_t GetSelectedEnvelope() const { return mSelectedEnvelope; }

private:
    std::int32_t mEnvelopes;
    bool mMseg;
    std::int32_t mSelectedEnvelope = 0;
    std::int32_t mShownPanel = 0;
    std::vector<DeclarativeUI::SmartComponent*> mPanels;
    std::vector<DeclarativeUI::SmartComponent*> mPresets;
};

class EnvelopeTabbedGroup : public ActionBinding, public DeclarativeUI::ISmartComponentListener
{
public:
    EnvelopeTabbedGroup(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                        const std::vector<std::uint32_t>& ids, bool synced);

    static std::unique_ptr<EnvelopeTabbedGroup> Create(XmlNode* node, const std::string& name, BuilderContext& context,
                                                       DeclarativeUI::SmartComponent* root);

    void onSmartComponentClicked(DeclarativeUI::SmartComponent*, const juce::MouseEvent&) override {}
    void onGuiLoaded() override;
    void UpdateViewFromModel(std::int32_t paramId) override;

    std::int32_t GetShownPage() const { return mShownPage; }
    bool IsSyncOn() const { return mSyncOn; }

private:
    void ShowSyncedPage();

    std::vector<DeclarativeUI::SmartComponent*> mPages;
    std::int32_t mShownPage = 0;
    bool mSyncOn = false;
    bool mSynced;
};

} // namespace Kestova::JuceKestovaLib::Actions
