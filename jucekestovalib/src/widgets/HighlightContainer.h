#pragma once

// "highlightcontainer": one sound design tip around one control. It wraps the control (its
// "comp") and shows the tip the control's region parameter holds: a knob draws its own region,
// a bordered control gets a border in the highlight colour, and the control's caption (its
// "label") is tinted, toggled or shown. A small edit button, visible in edit mode while the tip
// exists or the pointer is over the container, creates and removes the tip. Four parameters drive
// it: tips shown, edit mode and hover preview (shared by every container of the view) and the
// tip itself, an 8-byte data parameter (HighlightRegion). It registers with the view's
// HighlightOverlay, which darkens everything but the tips, and emits "HasHighlight" (1 or 0) when
// its tip starts or stops being shown in edit mode or in the preview. Message thread only.

#include "jucekestovalib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucekestovalib/src/DeclarativeUI/IViewControlled.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"
#include "jucekestovalib/src/widgets/HighlightRegion.h"

#include <memory>
#include <string>

namespace Kestova::JuceKestovaLib::DeclarativeUI {
struct BuilderContext;
class Highlightable;
} // namespace Kestova::JuceKestovaLib::DeclarativeUI

namespace Kestova::JuceKestovaLib {

class Button;
class HighlightOverlay;

class HighlightContainer : public DeclarativeUI::SmartComponent,
                           public DeclarativeUI::IViewControlledWithParamList,
                           public DeclarativeUI::ISmartComponentListener
{
public:
    enum Role : std::size_t
    {
        kOn = 0,
        kEdit = 1,
        kHover = 2,
        kRegion = 3,
    };
    enum class Method : std::uint8_t
    {
        kKnob = 0,
        kBorder = 1,
        kNone = 2,
    };
    enum class LabelMethod : std::uint8_t
    {
        kTextColour = 0,
        kToggle = 1,
        kOpenClose = 2,
    };
    static constexpr juce::uint32 kHighlightColour = 0xFFFFFF00u;
    static constexpr juce::uint32 kPreviewBackground = 0x90000000u;

    static std::unique_ptr<HighlightContainer> Create(XmlNode* element, const std::string& name,
                                                      DeclarativeUI::BuilderContext& context);
    HighlightContainer(const std::string& name, const std::string& compName, const std::string& labelName,
                       DeclarativeUI::IParameterControllerGenerator* generator,
                       const std::vector<std::uint32_t>& boundIds, const std::vector<std::string>& boundRoles);
    ~HighlightContainer() override;

    // ---- State ------------------------------------------------------------------------------
    // The tip the region parameter holds; bytes that are no valid tip read as none.
    HighlightRegion GetRegion() const;
    bool IsActive() const;
    bool IsTipHighlighted() const { return IsActive() && GetRegion().IsSet(); }
    bool IsShownAsTip() const { return mShown; }
    bool IsHovered() const { return mHovered; }
    Button& GetEditButton() const { return *mEditButton; }
    const std::string& GetCompName() const { return mCompName; }
    const std::string& GetLabelName() const { return mLabelName; }
    Method GetMethod() const { return mMethod; }
    juce::Colour GetHighlightColour() const { return mHighlightColour; }
    DeclarativeUI::SmartComponent* GetComp() const { return mComp; }
    DeclarativeUI::SmartComponent* GetLabel() const { return mLabel; }

    // Writes (-1, -1).
    void ClearRegion();
    void SetEditButtonBounds(int x, int y, int w, int h);
    // The overlay is going away first.
    void ForgetOverlay(HighlightOverlay* overlay);

    // ---- Hooks --------------------------------------------------------------------------------
    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded() override;
    void UpdateViewFromModel(std::int32_t paramId) override;
    virtual void UpdateBackground();
    virtual void SetHovered(bool hovered);
    virtual void UpdateEditButtonVisibility();

    void mouseMove(const juce::MouseEvent& e) override;
    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentMouseEnter(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentMouseExit(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;

    bool CreateSignal(const std::string& name) override;
    bool CreateSlot(const std::string& name) override;

private:
    void ReadAttributes(XmlNode* element, const XmlNode* style, DeclarativeUI::BuilderContext& context);
    void FindOverlay(DeclarativeUI::BuilderContext& context);
    void SetHighlightColour(juce::Colour colour);
    float ValueOf(Role role) const;
    std::int32_t IdOf(Role role) const { return GetRoleIds()[role]; }
    void WriteRegion(const HighlightRegion& region);
    void ApplyHighlight();
    void UpdateHasHighlight();
    void ApplyLabelColour(juce::Colour colour);
    bool PointerInside(const juce::MouseEvent& e, bool fullBounds) const;
    void ListenToSubtree(DeclarativeUI::SmartComponent& component, bool listen);

    std::string mCompName;
    std::string mLabelName;
    juce::Colour mHighlightColour{kHighlightColour};
    Method mMethod = Method::kKnob;
    LabelMethod mLabelMethod = LabelMethod::kTextColour;
    bool mHoverOnly = false;
    int mEditBounds[4] = {-1, -1, -1, -1};
    DeclarativeUI::SmartComponent* mComp = nullptr;
    DeclarativeUI::SmartComponent* mLabel = nullptr;
    DeclarativeUI::Highlightable* mHighlightable = nullptr;
    HighlightOverlay* mOverlay = nullptr;
    juce::Colour mCompBorderColour{0x00FFFFFFu};
    juce::Colour mLabelColour{0x00FFFFFFu};
    bool mHovered = false;
    bool mGlobalListening = false;
    bool mShown = false;
    std::unique_ptr<DeclarativeUI::Signal<void(int)>> mHasHighlight;
    Button* mEditButton = nullptr;
    std::unique_ptr<Button> mOwnedEditButton; // until it joins the smart children
};

} // namespace Kestova::JuceKestovaLib
