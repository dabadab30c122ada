#pragma once

// A top-level component drawn as a small window inside the editor: a title bar with its title
// text, an optional separator line under it, and a close button (the icon font's cross) that
// hides the window. Message thread only.

#include "jucekestovalib/src/dialogs/TopLevelComponent.h"

#include <memory>
#include <string>

namespace Kestova::JuceKestovaLib {

class Button;

struct KWindowSettings
{
    std::string mTitle;
    int mTitleHeight = 26;
    bool mShowCloseButton = true;
    juce::Colour mTitleBackgroundColour;
    juce::Colour mTitleTextColour;
    juce::Colour mCloseButtonHoverColour{0x00FFFFFFu};
    juce::Colour mTitleSeparatorColour;
    float mTitleTextX = -1.0f; // negative: centred
    int mCloseButtonSize = 0;  // 0: automatic
};

class KWindow : public KTopLevelComponent
{
public:
    // The settings' colour defaults, taken from the colour table.
    static KWindowSettings DefaultSettings();
    // Fills `settings` from the node (and its predefined style); absent attributes keep their value.
    static void ReadWindowSettings(const XmlNode* element, DeclarativeUI::BuilderContext& context,
                                   KWindowSettings& settings);
    // Widget factory entry of "window".
    static std::unique_ptr<KWindow> Create(const XmlNode* element, const std::string& name,
                                           DeclarativeUI::BuilderContext& context);

    KWindow(const std::string& name, const KWindowSettings& settings);
    ~KWindow() override;

    void UpdateAfterChildrenLoading() override;
    void PaintContent(juce::Graphics& g) override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;

    const KWindowSettings& GetSettings() const { return mSettings; }
    float GetTitleFraction() const { return mTitleFraction; }
    Button* GetCloseButton() const { return mCloseButton; }

private:
    KWindowSettings mSettings;
    float mTitleFraction = 0.0f;
    Button* mCloseButton = nullptr;
    // Holds the close button until it joins the child list once the window's size is known.
    std::unique_ptr<Button> mPendingCloseButton;
};

} // namespace Kestova::JuceKestovaLib
