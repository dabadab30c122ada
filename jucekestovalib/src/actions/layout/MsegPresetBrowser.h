#pragma once

// A strip of buttons for the segment editor, one per factory section preset (a ready-made shape):
// a press loads that preset into the envelope (function) a parameter selects, as one undo step
// ("MSEG Envelope : Preset Load"). Only a window of the buttons shows, on placeholder slots; two
// scroll buttons move it. Children, by the browser's name N: N_ScrollLeft, N_ScrollRight,
// N_Slot1.., N_Preset1... GUI XML element "msegpresetbrowser". Message thread only.

#include "jucekestovalib/src/DeclarativeUI/IViewControlled.h"
#include "jucekestovalib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"
#include "jucekestovalib/src/actions/layout/LocalPresetManager.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib {
class MessagePopup;
}

namespace Kestova::JuceKestovaLib::Actions {

class MsegPresetBrowser : public DeclarativeUI::SmartComponent,
                          public DeclarativeUI::IViewControlled,
                          public DeclarativeUI::ISmartComponentListener,
                          public LocalPresetManager::GuiHandler
{
public:
    MsegPresetBrowser(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                      std::uint32_t paramId, unsigned scrollStep);
    ~MsegPresetBrowser() override;

    static std::unique_ptr<MsegPresetBrowser> Create(XmlNode* node, const std::string& name,
                                                     DeclarativeUI::BuilderContext& context);

    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded() override;
    void UpdateLayout() override;
    void UpdateViewFromModel(std::int32_t paramId) override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;
    bool CreateSignal(const std::string& name) override { return SmartComponent::CreateSignal(name); }
    bool CreateSignal(DeclarativeUI::SmartComponent* component, const std::string& name) override
    {
        return IViewControlled::CreateSignal(component, name);
    }

    void UpdateButtons();
    // What a press on preset button `index` does.
    void LoadPresetButton(std::size_t index);

    std::size_t GetFirstVisible() const { return mFirstVisible; }
    std::int64_t GetTargetId() const { return mTargetId; }
    std::size_t GetButtonCount() const { return mPresetButtons.size(); }
    std::size_t GetSlotCount() const { return mSlots.size(); }
    DeclarativeUI::SmartComponent* GetLeftScroll() const { return mLeftScrollButton; }
    DeclarativeUI::SmartComponent* GetRightScroll() const { return mRightScrollButton; }
    // The undo system loads are recorded in; the factory gives the builder's.
    void SetUndoSystem(IUndoSystem* undo) { mUndo = undo; }

private:
    std::vector<DeclarativeUI::SmartComponent*> mSlots;
    DeclarativeUI::SmartComponent* mLeftScrollButton = nullptr;
    DeclarativeUI::SmartComponent* mRightScrollButton = nullptr;
    std::vector<DeclarativeUI::SmartComponent*> mPresetButtons;
    MessagePopup* mMessagePopup = nullptr;
    std::size_t mFirstVisible = 0;
    std::int64_t mTargetId = 0;
    unsigned mScrollStep;
    IUndoSystem* mUndo = nullptr;
    DeclarativeUI::Signal<void()> mPresetLoaded;
};

} // namespace Kestova::JuceKestovaLib::Actions
