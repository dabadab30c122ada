#pragma once

// A combobox whose popup is an ordinary panel of the GUI tree (the custom component C) holding one
// button per value, "C_Item<v+1>", and optionally "C_Close". A press shows the panel placed next
// to the combobox; an item click writes that value and hides the panel after "close-timer" ms.
// Everything else is the combobox's. Message thread only.

#include "jucekestovalib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucekestovalib/src/widgets/Combobox.h"

namespace Kestova::JuceKestovaLib {

class Button;

class ComboboxCustom : public Combobox, public DeclarativeUI::ISmartComponentListener, public juce::Timer
{
public:
    static constexpr std::int32_t kNoPlacement = 128;

    ComboboxCustom(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                   std::uint32_t paramId, DeclarativeUI::SmartComponent* custom, float x, float y, bool relative,
                   bool changeCompPos, std::int32_t placement = kNoPlacement, std::int32_t padding = 0);
    ~ComboboxCustom() override;

    // Widget factory entry of "combobox-custom".
    static std::unique_ptr<ComboboxCustom> Create(XmlNode* element, const std::string& name,
                                                  DeclarativeUI::BuilderContext& context);
    // "0" is 128 (none); up to two codes such as "TO", "BO", "LO", "RO", "C" otherwise.
    static std::int32_t ParsePlacement(const std::string& text);
    // Where the panel goes for a combobox at `position` in the panel's parent of size `parentSize`.
    juce::Point<float> ComputePlacement(juce::Point<float> position, juce::Point<float> parentSize) const;

    void OpenCustomComponent();
    bool IsOpen() const { return mIsOpen; }
    DeclarativeUI::SmartComponent* GetCustomComponent() const { return mCustomComponent; }

    void mouseDown(const juce::MouseEvent& e) override;
    void UpdateAfterChildrenLoading() override;
    void UpdateLayout() override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentDoubleClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    bool onSmartComponentVisibilityChange(DeclarativeUI::SmartComponent* component, bool visible) override;
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;
    void timerCallback() override;

private:
    void BindItems();
    void UnbindAll();
    void RefreshItems();
    void PlaceOpenPanel();
    void Choose(std::int32_t valueIndex);
    std::int32_t ItemIndexOf(const DeclarativeUI::SmartComponent* component) const;

    DeclarativeUI::SmartComponent* mCustomComponent;
    std::string mCustomCompText;
    float mCompX;
    float mCompY;
    bool mRelativeToCombobox;
    bool mChangeCompPos;
    std::int32_t mPlacement;
    std::int32_t mPadding;
    bool mIsOpen = false;
    bool mCloseOnClick = true;
    bool mCloseOnDoubleClick = false;
    bool mSetItemText = false;
    std::vector<Button*> mItems;
    Button* mCloseButton = nullptr;
    std::int32_t mCloseTimerMs = 300;
};

} // namespace Kestova::JuceKestovaLib
