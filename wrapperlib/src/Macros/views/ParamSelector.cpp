/*
 * Turns a click on a parameter label into a change of one mapping, and keeps label and arrow in
 * step with it. Creation reads the XML attributes, resolves the source's name to an id and
 * registers with the mapping manager, which pushes text and signals back through the view
 * interface. A click goes to mouseDown, which either hands over to the macro panel or builds a
 * menu whose answer HandleChoice applies. The manager pointer turns null once the manager is gone,
 * so methods test it before use; a source id of -1 marks a name that did not resolve.
 */
#include "wrapperlib/src/Macros/views/ParamSelector.h"

#include "basictools/Exception.h"
#include "basictools/expr/ArithmeticExpression.h"
#include "basictools/log/Log.h"
#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucekestovalib/src/graphics/KColour.h"
#include "jucekestovalib/src/Preset/IPresetManager.h"
#include "wrapperlib/src/Macros/ParamMappingMgr.h"
#include "wrapperlib/src/Params/IParamManager.h"
#include "wrapperlib/src/Params/InstrumentParamDescProxy.h"

#include <cmath>
#include <utility>

namespace Kestova::WrapperLib {

namespace {

using namespace JuceKestovaLib::DeclarativeUI;

const char* const kSourceFile = "wrapperlib/src/Macros/views/ParamSelector";

// One runner shared by all selectors, built on first use. It starts empty, which mouseDown takes
// as the order to open a real asynchronous menu.
ParamSelector::MenuRunner& Runner()
{
    static ParamSelector::MenuRunner runner;
    return runner;
}

// "0", "1", or a builder constant whose value is 0 or 1.
bool BoolOf(const XmlAttribute* attribute, bool fallback, const BuilderContext& context)
{
    if (attribute == nullptr)
        return fallback;
    const std::string text(attribute->value(), attribute->value_size());
    if (text == "0" || text == "1")
        return text == "1";
    // The literals were tried first, so a constant cannot redefine them. A constant of 0.5 is
    // refused with the exception below, not rounded.
    const auto constant = context.mConstants.find(text);
    if (constant != context.mConstants.end() && (constant->second == 0.0 || constant->second == 1.0))
        return constant->second == 1.0;
    throw CException("Bad boolean attribute (" + std::string(attribute->name(), attribute->name_size()) + ") " + text,
                     kSourceFile, __LINE__);
}

// Truncates toward zero: 2.9 gives 2, and -0.5 gives 0, not -1. That matters for the mapping
// index, where a negative value selects the macro's own behaviour in mouseDown.
std::int32_t ExpressionOf(const XmlAttribute* attribute, std::int32_t fallback, const BuilderContext& context)
{
    if (attribute == nullptr)
        return fallback;
    const std::string text(attribute->value(), attribute->value_size());
    return static_cast<std::int32_t>(std::trunc(ArithmeticExpression::evaluate(text, context.mConstants)));
}

} // namespace

// An empty function brings the asynchronous menu back.
void ParamSelector::SetMenuRunner(MenuRunner runner)
{
    Runner() = std::move(runner);
}

std::unique_ptr<ParamSelector> ParamSelector::Create(XmlNode* element, const std::string& name,
                                                     ParamMappingMgr* manager, BuilderContext& context)
{
    // The selector exists only in the controller's editor, which hands it the mapping manager.
    if (manager == nullptr)
        throw CException("[ParamSelector] RootComponent should be a JucedViewComp", kSourceFile, __LINE__);
    return std::make_unique<ParamSelector>(name, manager, ReadAttributes(element, name, context));
}

ParamSelectorAttributes ParamSelector::ReadAttributes(XmlNode* element, const std::string& name,
                                                      BuilderContext& context)
{
    const XmlNode* style = GetStyleNode(element->first_attribute("predefined-style"), context.mStyles,
                                        context.mStringConstants);
    ParamSelectorAttributes attributes;
    const XmlAttribute* param = FindAttribute("param", element, style);
    if (param == nullptr)
        throw CException("No parameter attribute for node " + name, kSourceFile, __LINE__);
    // Aliases are replaced before the name is stored, since this string is what ResolveSource
    // looks up and what SetMappingByName later receives.
    attributes.mSourceName = ReplaceAliases(std::string(param->value(), param->value_size()), context.mStringConstants);
    attributes.mShowPopup = BoolOf(FindAttribute("show-popup", element, style), true, context);
    attributes.mMappingIndex = ExpressionOf(FindAttribute("mapping-index", element, style), -1, context);
    attributes.mIndirection = ExpressionOf(FindAttribute("indirection", element, style), 0, context);
    attributes.mShowPrefix = BoolOf(FindAttribute("show-prefix", element, style), false, context);
    if (const XmlAttribute* colour = FindAttribute("arrow-color", element, style))
        attributes.mArrowColour = JuceKestovaLib::KColour::GetColourFromAttribute(colour, context);
    return attributes;
}

ParamSelector::ParamSelector(const std::string& name, ParamMappingMgr* manager, const ParamSelectorAttributes& attributes)
    : SmartComponent(name), mMappingMgr(manager), mAttributes(attributes)
{
    RegisterSignal<void(int)>("SetParamDefined", &mParamDefined);
    RegisterSignal<void(int)>("SetAssociatedMacroDefined", &mAssociatedMacroDefined);
    RegisterSignal<void(int)>("SetNbDiscretizationSteps", &mNbDiscretizationSteps);
    RegisterSignal<void(int)>("SetBipolar", &mBipolar);
    RegisterSignal<void(int)>("EnableClick", &mEnableClick);
    RegisterSlot<void()>("Reset", [this] { Reset(); });
    // Resolved once, here. With -1 the selector is not registered and its menu offers no targets,
    // though Reset still reaches the manager, because it works by name.
    mSourceId = ResolveSource();
    if (mMappingMgr != nullptr && mSourceId != -1)
        mMappingMgr->RegisterSelector(mSourceId, this);
}

ParamSelector::~ParamSelector()
{
    // The "Reset" slot captures this, so its connections end before anything else is torn down.
    ExpireSlotConnections();
    if (mMappingMgr != nullptr && mSourceId != -1)
        mMappingMgr->UnregisterSelector(mSourceId, this);
}

// Looks the name up in slot 0 only, so a source is a parameter of that slot. Missing manager,
// missing descriptors and unknown name all give -1.
std::int32_t ParamSelector::ResolveSource() const
{
    if (mMappingMgr == nullptr || mMappingMgr->GetDescriptors() == nullptr)
        return -1;
    std::uint32_t index = 0;
    if (!mMappingMgr->GetDescriptors()->GetParamIndexFromName(0, mAttributes.mSourceName, index))
        return -1;
    return static_cast<std::int32_t>(MakeParamId(0, index));
}

// Records whether the built element takes clicks, which is what AcceptsClicks reports.
// EnableClicks does not update this value.
void ParamSelector::UpdateAfterChildrenLoading()
{
    bool children = false;
    bool self = false;
    getInterceptsMouseClicks(self, children);
    mClickEnabled = self;
}

// The flag affects only the arrow: without a target PaintDebugFrame leaves it out.
void ParamSelector::ShowMapping(const std::string& text, bool hasTarget)
{
    mHasTarget = hasTarget;
    SetText(text);
    repaint();
}

// Empties the label only. Unlike Reset it does not write to the manager, so the mapping itself
// stays as it is.
void ParamSelector::ClearMapping()
{
    SetText("");
    UpdateLayout();
    repaint();
}

void ParamSelector::EmitSelectorSignal(SelectorSignal signal, std::int32_t value)
{
    switch (signal) {
    case SelectorSignal::kParamDefined:
        mParamDefined(value);
        break;
    case SelectorSignal::kAssociatedMacroDefined:
        mAssociatedMacroDefined(value);
        break;
    case SelectorSignal::kNbDiscretizationSteps:
        mNbDiscretizationSteps(value);
        break;
    case SelectorSignal::kBipolar:
        mBipolar(value);
        break;
    // Sends the signal alone; EnableClicks is the call that also makes the component take clicks.
    case SelectorSignal::kEnableClick:
        mEnableClick(value);
        break;
    }
}

void ParamSelector::EnableClicks()
{
    setInterceptsMouseClicks(true, true);
    mEnableClick(1);
}

void ParamSelector::BuildMenu(juce::PopupMenu& menu, const std::string& shownText)
{
    juce::PopupMenu slots[3];
    if (mMappingMgr != nullptr && mSourceId != -1) {
        const auto targets = mMappingMgr->GetSelectableTargets(mSourceId, mAttributes.mShowPrefix);
        // An item's id is its position in the list plus 1, as 0 means dismissed. Skipped targets
        // still use up their number, so HandleChoice can go back from id to position: id 3 is
        // targets[2].
        for (std::size_t i = 0; i < targets.size(); ++i) {
            const auto& target = targets[i];
            if (target.slot < 0 || target.slot > 2) {
                CLog::LogMessage("gui", LOG_ERROR, "Slot id = " + std::to_string(target.slot) + ", should never happened");
                continue;
            }
            slots[target.slot].addItem(static_cast<int>(i) + 1, target.shown, true, target.shown == shownText);
        }
    }
    // Slot 0 offers both parts, while slot 1 offers "Main" and "Part 1" only.
    const std::uint32_t selected = mMappingMgr != nullptr ? mMappingMgr->GetSelectedSlot() : 0;
    menu.addSubMenu("Main", slots[0]);
    if (selected == 0 || selected == 1)
        menu.addSubMenu("Part 1", slots[1]);
    if (selected == 0 || selected == 2)
        menu.addSubMenu("Part 2", slots[2]);
    menu.addItem(kClearId, "-", true, shownText == "-");
    menu.addItem(kAssignId, "Assign");
}

void ParamSelector::mouseDown(const juce::MouseEvent& e)
{
    if (mMappingMgr == nullptr)
        return;
    // Taken now and passed along by value, because the menu's answer may come after the label has
    // changed.
    const std::string shown = GetText();
    ParamMappingMgr& manager = *mMappingMgr;
    const std::int32_t modeId = manager.GetMapAssignModeId();
    // A macro's own selector: the macro panel edits that macro.
    // (The macro's number, counted from 1.)
    std::int32_t position = -1;
    if (mAttributes.mMappingIndex < 0 && mSourceId != -1 && manager.GetMacroPosition(mSourceId, position)
        && position >= 1) {
        // Assignment mode ends before the panel is pointed at another macro.
        if (modeId != -1)
            manager.WriteSystemFloat(modeId, 0.0f);
        if (IMacroPanelView* panel = manager.GetMacroPanel()) {
            panel->EmitOpenEditViewPanel(static_cast<std::int32_t>(manager.GetSelectedSlot()));
            panel->EmitOpenMacroPanel();
        }
        // Positions count from 1 and indices from 0, so position 3 edits index 2. Position 0 never
        // gets here and is treated like an ordinary selector.
        manager.SetEditedMacroIndex(position - 1);
        if (const IPresetManager* presets = manager.GetPresetManager();
            presets != nullptr && presets->GetEditedPresetId().mMode == 1
            && presets->GetEditedPresetId().mConvertedFromSingle)
            manager.SetMacroPickedSinceConversion(true);
        SmartComponent::mouseDown(e);
        return;
    }
    // A click during assignment mode ends the mode on both paths. If the pending target has at
    // most one mapping and SourceTargetsMacro denies it, the click does nothing more; otherwise
    // the macro panel is closed and the menu follows.
    if (modeId != -1 && manager.ReadFloatOr(modeId, 0.0f) > 0.0f) {
        const std::int32_t target = manager.GetAssignTargetParamId();
        if (target != -1 && manager.GetDescriptors() != nullptr
            && manager.GetDescriptors()->GetDescriptor(static_cast<std::uint32_t>(target)).mMappingCount <= 1
            && !manager.SourceTargetsMacro(target)) {
            manager.WriteSystemFloat(modeId, 0.0f);
            return;
        }
        if (IMacroPanelView* panel = manager.GetMacroPanel())
            panel->EmitCloseMacroPanel();
        manager.WriteSystemFloat(modeId, 0.0f);
    }
    // Tested this late so that a selector without a popup still opens the macro panel or ends
    // assignment mode.
    if (!mAttributes.mShowPopup) {
        CLog::LogMessage("gui", LOG_NOTICE, "[param selector] do not show popup");
        return;
    }
    juce::PopupMenu menu;
    BuildMenu(menu, shown);
    if (Runner()) {
        HandleChoice(Runner()(menu, *this), shown);
        return;
    }
    // The selector may be deleted while the menu is open; the safe pointer is then null and the
    // choice is dropped.
    juce::Component::SafePointer<ParamSelector> self(this);
    menu.setLookAndFeel(&getLookAndFeel());
    menu.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(this), [self, shown](int choice) {
        if (self != nullptr)
            self->HandleChoice(choice, shown);
    });
}

// Tests the manager again, since it can go away between the click and an asynchronous answer.
void ParamSelector::HandleChoice(int choice, const std::string& shownText)
{
    if (mMappingMgr == nullptr || choice == 0)
        return;
    ParamMappingMgr& manager = *mMappingMgr;
    if (choice == kAssignId) {
        if (shownText.empty() && manager.GetSelectedSlot() == 0) {
            manager.SetMappingByName(mAttributes.mSourceName, "Empty", mAttributes.mMappingIndex,
                                     mAttributes.mIndirection);
            SetText("");
            repaint();
        }
        // A touched parameter goes to the edited macro: the macro of this selector.
        if (std::int32_t number = -1; mSourceId != -1 && manager.GetMacroPosition(mSourceId, number) && number >= 1)
            manager.SetEditedMacroIndex(number - 1);
        if (IPresetManager* presets = manager.GetPresetManager())
            presets->SetEditedPart(static_cast<std::int32_t>(manager.GetSelectedSlot()));
        if (IMacroPanelView* panel = manager.GetMacroPanel())
            panel->EmitOpenEditViewPanel(static_cast<std::int32_t>(manager.GetSelectedSlot()));
        manager.AnnounceAssignment(-1, false);
        // Comes last, once the edited macro, the edited part and the panel are set for the
        // parameter to be touched.
        manager.StartAssignFromSelector(mAttributes.mSourceName);
        return;
    }
    if (choice == kClearId) {
        Reset();
        return;
    }
    // Both negative menu ids are dealt with above, so what remains must be a target's id.
    if (choice < 0 || mSourceId == -1)
        return;
    // The list is fetched anew and may be shorter than the one the menu showed, hence the bounds
    // test on the index.
    const auto targets = manager.GetSelectableTargets(mSourceId, mAttributes.mShowPrefix);
    const auto index = static_cast<std::size_t>(choice - 1);
    if (index >= targets.size())
        return;
    SetText(targets[index].shown);
    repaint();
    // The label shows the display text, but the mapping is set by the target's plain name. If the
    // manager refuses it, Reset puts "-" in place of the text just shown.
    if (!manager.SetMappingByName(mAttributes.mSourceName, targets[index].name, mAttributes.mMappingIndex,
                                  mAttributes.mIndirection))
        Reset();
    CLog::LogMessage("gui", LOG_NOTICE, "[param selector] update text to  " + GetText());
}

void ParamSelector::Reset()
{
    CLog::LogMessage("gui", LOG_NOTICE, "[param selector] reset");
    SetText("-");
    repaint();
    if (mMappingMgr != nullptr)
        mMappingMgr->SetMappingByName(mAttributes.mSourceName, "-", mAttributes.mMappingIndex, mAttributes.mIndirection);
}

void ParamSelector::UpdateLayout()
{
    SmartComponent::UpdateLayout();
    const int w = getWidth();
    const int h = getHeight();
    SetTextW(static_cast<std::int32_t>(std::trunc(static_cast<float>(w) * 0.9f)));
    // A transparent colour, the default, means no arrow: the path stays empty and nothing is
    // painted.
    if (mAttributes.mArrowColour.isTransparent())
        return;
    // The products in single precision: 100 x 0.08f is 8 there (7.99... in double precision).
    const int a = static_cast<int>(std::trunc(static_cast<float>(w) * -0.02f)) / 2;
    const int b = static_cast<int>(std::trunc(static_cast<float>(w) * 0.08f)) / 2;
    // For 100 x 24, a is -1, b is 4, r is 95 and y is 10. The triangle runs from (91, 10) to (99,
    // 10) with its tip at (95, 14), just right of the 90 pixels left to the text.
    const int r = a + w - b;
    const int y = h / 2 - h / 12;
    mArrowPath.clear();
    mArrowPath.startNewSubPath(static_cast<float>(r - b), static_cast<float>(y));
    mArrowPath.lineTo(static_cast<float>(a + w), static_cast<float>(y));
    mArrowPath.lineTo(static_cast<float>(r), static_cast<float>(y + h / 6));
    mArrowPath.closeSubPath();
}

// Draws the arrow over the base class's painting, and only while the selector itself takes clicks,
// so the arrow tells the user that a click will do something.
void ParamSelector::PaintDebugFrame(juce::Graphics& g)
{
    SmartComponent::PaintDebugFrame(g);
    bool self = false;
    bool children = false;
    getInterceptsMouseClicks(self, children);
    if (!self || !mHasTarget || mArrowPath.isEmpty())
        return;
    g.setColour(mAttributes.mArrowColour.isTransparent() ? GetTextColour() : mAttributes.mArrowColour);
    g.fillPath(mArrowPath);
}

} // namespace Kestova::WrapperLib
