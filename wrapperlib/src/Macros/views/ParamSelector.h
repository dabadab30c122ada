#pragma once

// The selector ("param-selector"): shows which parameter one mapping of a source drives (a macro
// or another mappable parameter) and lets the user change it. A click opens a menu of the targets
// the mapping configuration offers, by slot ("Main", "Part 1", "Part 2"), with "-" (clear the
// mapping) and "Assign" (assignment mode: the next parameter the user touches is the target).
// On the selector of a macro itself (mapping index -1) a click instead makes that macro the one
// the macro panel edits and opens the panel. The mapping manager drives its text and signals.
// Message thread only.

#include "basictools/xml/XmlTools.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"
#include "wrapperlib/src/Macros/MacroViewLinks.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Kestova::JuceKestovaLib::DeclarativeUI {
struct BuilderContext;
}

namespace Kestova::WrapperLib {

class ParamMappingMgr;

struct ParamSelectorAttributes
{
    std::string mSourceName;
    bool mShowPopup = true;
    std::int32_t mMappingIndex = -1;
    std::int32_t mIndirection = 0;
    bool mShowPrefix = false;
    juce::Colour mArrowColour{0x00FFFFFFu};
};

class ParamSelector : public JuceKestovaLib::DeclarativeUI::SmartComponent, public IMappingSelectorView
{
public:
    // Menu ids besides the targets' (1 ...).
    static constexpr int kClearId = -1;
    static constexpr int kAssignId = -2;

    ParamSelector(const std::string& name, ParamMappingMgr* manager, const ParamSelectorAttributes& attributes);
    ~ParamSelector() override;

    // Reads the element's attributes (its own, then its predefined style's). Throws CException for
    // a missing manager or a bad expression.
    // The attributes alone (a viewer without a controller shows the widget with them).
    static ParamSelectorAttributes ReadAttributes(XmlNode* element, const std::string& name,
                                                  JuceKestovaLib::DeclarativeUI::BuilderContext& context);
    static std::unique_ptr<ParamSelector> Create(XmlNode* element, const std::string& name, ParamMappingMgr* manager,
                                                 JuceKestovaLib::DeclarativeUI::BuilderContext& context);

    // Shows `menu` at `at` and answers the chosen id (0: dismissed). Without a runner the menu
    // opens asynchronously and its choice is handled when it comes; tests choose through one.
    using MenuRunner = std::function<int(juce::PopupMenu& menu, juce::Component& at)>;
    static void SetMenuRunner(MenuRunner runner);

    void mouseDown(const juce::MouseEvent& e) override;
    void UpdateAfterChildrenLoading() override;
    void PaintDebugFrame(juce::Graphics& g) override;
    void UpdateLayout() override;
    // Shows "-" and clears the mapping (also the slot "Reset").
    void Reset();

    // IMappingSelectorView
    std::int32_t GetMappingIndex() const override { return mAttributes.mMappingIndex; }
    bool ShowsPrefix() const override { return mAttributes.mShowPrefix; }
    void ShowMapping(const std::string& text, bool hasTarget) override;
    void ClearMapping() override;
    bool HasTarget() const override { return mHasTarget; }
    void EmitSelectorSignal(SelectorSignal signal, std::int32_t value) override;
    bool AcceptsClicks() const override { return mClickEnabled; }
    void EnableClicks() override;
    void OnMappingManagerGone() override { mMappingMgr = nullptr; }

    // ---- What tests read -------------------------------------------------------------------------
    const juce::Path& GetArrowPath() const { return mArrowPath; }
    const ParamSelectorAttributes& GetSelectorAttributes() const { return mAttributes; }
    std::int32_t GetSourceId() const { return mSourceId; }
    // The menu a click would open now (its sub-menus by slot, "-" and "Assign").
    void BuildMenu(juce::PopupMenu& menu, const std::string& shownText);

private:
    void HandleChoice(int choice, const std::string& shownText);
    std::int32_t ResolveSource() const;

    JuceKestovaLib::DeclarativeUI::Signal<void(int)> mParamDefined;
    JuceKestovaLib::DeclarativeUI::Signal<void(int)> mAssociatedMacroDefined;
    JuceKestovaLib::DeclarativeUI::Signal<void(int)> mNbDiscretizationSteps;
    JuceKestovaLib::DeclarativeUI::Signal<void(int)> mBipolar;
    JuceKestovaLib::DeclarativeUI::Signal<void(int)> mEnableClick;
    ParamMappingMgr* mMappingMgr;
    ParamSelectorAttributes mAttributes;
    std::int32_t mSourceId = -1;
    bool mHasTarget = true;
    bool mClickEnabled = true;
    juce::Path mArrowPath;
};

} // namespace Kestova::WrapperLib
