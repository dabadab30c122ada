#pragma once

// The About panel: a top-level component that covers and darkens its parent while shown, closes on
// a click beside it or on Escape, and centres itself. Labels named "<panel>_Version", "_Name",
// "_BuildArch" and "_BuildTime" that the GUI XML leaves empty get the product's texts; a click on
// its content ("AboutPanel_Content" among its children, "AboutPanel_ScrollableContent" anywhere
// below) hides it. Message thread only.

#include "jucekestovalib/src/DeclarativeUI/IAboutPanel.h"
#include "jucekestovalib/src/dialogs/TopLevelComponent.h"

namespace Kestova::JuceKestovaLib {

class AboutPanel : public KTopLevelComponent, public DeclarativeUI::IAboutPanel
{
public:
    // Closes on a click beside it and on Escape, darkens its parent, centres itself.
    static constexpr std::uint8_t kStyle = kCloseOnClick | kCloseOnEscape | kDarkeningParent | kCenterOnOpening;

    explicit AboutPanel(const std::string& name);
    ~AboutPanel() override;

    void UpdateAfterChildrenLoading() override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;

private:
    DeclarativeUI::SmartComponent* mContent = nullptr;
    DeclarativeUI::SmartComponent* mScrollableContent = nullptr;
};

} // namespace Kestova::JuceKestovaLib
