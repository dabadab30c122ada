/*
 * Shows the state of four parameters (on, edit, hover and region) on a target component, a label,
 * the background and an edit button, and lets the user add or remove the region. Create builds the
 * container, reads its attributes and registers it with the overlay; UpdateAfterChildrenLoading
 * then finds the target, and InitAfterAllGUILoaded the label, so the order of these stages
 * matters. From there, parameter changes arrive in UpdateViewFromModel, which refreshes the looks.
 * Mouse events from the container, its descendants and the desktop feed one hover flag, which
 * decides whether the edit button shows while no region is set. A click on that button writes or
 * clears the region.
 */
#include "jucekestovalib/src/widgets/HighlightContainer.h"

#include "basictools/Exception.h"
#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucekestovalib/src/graphics/KColour.h"
#include "jucekestovalib/src/graphics/KFont.h"
#include "jucekestovalib/src/widgets/Button.h"
#include "jucekestovalib/src/widgets/HighlightOverlay.h"
#include "jucekestovalib/src/widgets/sliders/HighlightFeatures.h"

#include <algorithm>
#include <cmath>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

namespace {

// Roles are used as indexes, as in GetRoleEntries()[kRegion], so the order here must match the
// values of Role.
const std::vector<std::string>& ContainerRoles()
{
    static const std::vector<std::string> roles = {"highlight-on", "highlight-edit", "highlight-hover",
                                                   "highlighted-region"};
    return roles;
}

constexpr const char* kEditGlyph = "\xEE\xA5\xBD"; // U+E97D, the icon font's plus
// Stands in, value by value, for edit button bounds given as -1.
constexpr int kDefaultEditBounds[4] = {6, 6, 24, 34};
constexpr float kEditGlyphPoints = 0.8f;

// Rounds to the nearest step: an alpha of 255 gives 127.5 and so 128, and 128 gives 64.
juce::Colour HalfAlpha(juce::Colour colour)
{
    const int alpha = std::min(255, static_cast<int>(std::lround(colour.getAlpha() * 0.5)));
    return colour.withAlpha(static_cast<juce::uint8>(alpha));
}

// An absent attribute reads as empty text, so callers that only test for empty treat both alike.
std::string TipAttributeText(const XmlAttribute* attribute, const BuilderContext& context)
{
    return attribute != nullptr ? ReplaceAliases(RawAttributeText(*attribute), context.mStringConstants) : std::string();
}

// Removes each " bg" wherever it stands, searching again from the start after each cut: "Cutoff
// bg" becomes "Cutoff".
std::string WithoutBg(std::string name)
{
    for (std::size_t at = name.find(" bg"); at != std::string::npos; at = name.find(" bg"))
        name.erase(at, 3);
    return name;
}

// Climbs to the outermost SmartComponent, passing over plain JUCE components on the way instead of
// stopping at them. Answers the component itself when no ancestor is one.
SmartComponent* ContainerViewRoot(juce::Component& component)
{
    SmartComponent* root = dynamic_cast<SmartComponent*>(&component);
    for (juce::Component* up = component.getParentComponent(); up != nullptr; up = up->getParentComponent())
        if (auto* smart = dynamic_cast<SmartComponent*>(up))
            root = smart;
    return root;
}

} // namespace

// ---- Creation -------------------------------------------------------------------------------------

std::unique_ptr<HighlightContainer> HighlightContainer::Create(XmlNode* element, const std::string& name,
                                                               BuilderContext& context)
{
    XmlNode* style =
        GetStyleNode(FindAttribute("predefined-style", element, nullptr), context.mStyles, context.mStringConstants);
    // The style supplies the parameter binding only when the element has no "multiple_params"
    // child of its own; without a style the element is used in either case.
    XmlNode* bindingNode = element->first_node("multiple_params") == nullptr && style != nullptr ? style : element;
    const ParametersAttributes parameters = GetParametersAttributes(bindingNode, name, context, "param");
    const XmlAttribute* comp = FindAttribute("comp", element, style);
    // The names follow from the container's own when not given: "Cutoff bg" looks for the target
    // "Cutoff" and the label "Cutoff Text". A given "comp" also changes the default label name.
    const std::string compName = comp != nullptr ? TipAttributeText(comp, context) : WithoutBg(name);
    const XmlAttribute* label = FindAttribute("label", element, style);
    const std::string labelName = label != nullptr ? TipAttributeText(label, context) : compName + " Text";
    auto container = std::make_unique<HighlightContainer>(name, compName, labelName, context.mGenerator,
                                                          parameters.mIds, parameters.mTitles);
    container->ReadAttributes(element, style, context);
    container->FindOverlay(context);
    return container;
}

HighlightContainer::HighlightContainer(const std::string& name, const std::string& compName,
                                       const std::string& labelName, IParameterControllerGenerator* generator,
                                       const std::vector<std::uint32_t>& boundIds,
                                       const std::vector<std::string>& boundRoles)
    : SmartComponent(name)
    , IViewControlledWithParamList(generator, this, ContainerRoles().size(), ContainerRoles(), boundIds, boundRoles)
    , ISmartComponentListener(name)
    , mCompName(compName)
    , mLabelName(labelName)
{
    for (std::size_t role = kOn; role <= kRegion; ++role)
        CheckRequiredParam(name, role);
    // The container owns the button only until UpdateAfterChildrenLoading moves it into the child
    // list. mEditButton points to the same object before and after, so the code uses that pointer
    // throughout.
    mOwnedEditButton = std::make_unique<Button>(name + " Edit", true);
    mEditButton = mOwnedEditButton.get();
    mEditButton->SetFont(KFont::GetInstance()->GetFont("Kestova.ttf"));
    mEditButton->SetText(kEditGlyph);
    mEditButton->SetJustification(juce::Justification::centred);
    mEditButton->SetAlphaHitTestOff(true);
    // Needs the button created above, because it sets the button's colours as well.
    SetHighlightColour(mHighlightColour);
    RegisterSlot<void()>("RemoveHighlight", [this] { ClearRegion(); });
}

// The desktop, the overlay and the descendants each hold a plain pointer to this container, so it
// withdraws from all three before it goes. mOverlay is null if the overlay was forgotten first.
HighlightContainer::~HighlightContainer()
{
    if (mGlobalListening)
        juce::Desktop::getInstance().removeGlobalMouseListener(this);
    if (mOverlay != nullptr)
        mOverlay->UnregisterContainer(this);
    ListenToSubtree(*this, false);
}

void HighlightContainer::SetHighlightColour(juce::Colour colour)
{
    mHighlightColour = colour;
    // The first colour is for the off state and the second for the on state: a button without a
    // region is drawn at half strength.
    mEditButton->SetStateTextColours(HalfAlpha(colour), colour);
}

void HighlightContainer::ReadAttributes(XmlNode* element, const XmlNode* style, BuilderContext& context)
{
    const std::string name = getName().toStdString();
    if (const XmlAttribute* colour = FindAttribute("highlight-color", element, style))
        SetHighlightColour(KColour::GetColourFromAttribute(colour, context));
    // Turns a name into its position in the list, which is cast straight to the enum, so each list
    // must keep the enum's order. "border" gives 1; an absent or empty attribute gives 0, the
    // first entry; an unknown name throws.
    const auto method = [&](const char* attribute, const std::vector<std::string>& names) -> std::uint8_t {
        const std::string value = TipAttributeText(FindAttribute(attribute, element, style), context);
        if (value.empty())
            return 0;
        const auto found = std::find(names.begin(), names.end(), value);
        if (found == names.end())
            KESTOVA_THROW(name + ": highlight-method unknown: " + value);
        return static_cast<std::uint8_t>(found - names.begin());
    };
    mMethod = static_cast<Method>(method("highlight-method", {"knob", "border", "none"}));
    mLabelMethod = static_cast<LabelMethod>(method("label-highlight-method", {"text-colour", "toggle", "open-close"}));
    if (const XmlAttribute* hoverOnly = FindAttribute("hover-only", element, style))
        mHoverOnly = xml_tools::GetBoolAttribute(hoverOnly, xml_tools::NodeName(element), context.mConstants);
    const char* names[4] = {"enable-x", "enable-y", "enable-w", "enable-h"};
    // -1 marks a bound that was not given; SetEditButtonBounds swaps in the default when it places
    // the button.
    for (int i = 0; i < 4; ++i)
        mEditBounds[i] = GetIntAttribute(names[i], element, style, -1, context.mConstants);
    SetEditButtonBounds(mEditBounds[0], mEditBounds[1], mEditBounds[2], mEditBounds[3]);
}

void HighlightContainer::FindOverlay(BuilderContext& context)
{
    // The overlay must already be among the components when a container is created; if neither
    // name is found, creation fails with an exception.
    auto found = context.mComponents.find(HighlightOverlay::kName);
    if (found == context.mComponents.end())
        found = context.mComponents.find("SD Tips Overlay");
    if (found == context.mComponents.end() || found->second == nullptr)
        KESTOVA_THROW(std::string("highlightcontainer") + ": can't find component \"" + HighlightOverlay::kName + "\"");
    mOverlay = dynamic_cast<HighlightOverlay*>(found->second);
    if (mOverlay == nullptr)
        KESTOVA_THROW(std::string("highlightcontainer") + ": component \"" + HighlightOverlay::kName +
                      "\" doesn't have the right type.");
    mOverlay->RegisterContainer(this);
}

// The comparison keeps an overlay other than the registered one from detaching the container. Once
// cleared, the destructor and UpdateViewFromModel no longer call the overlay.
void HighlightContainer::ForgetOverlay(HighlightOverlay* overlay)
{
    if (mOverlay == overlay)
        mOverlay = nullptr;
}

void HighlightContainer::SetEditButtonBounds(int x, int y, int w, int h)
{
    // The bounds are kept as given, with -1 still in them, and nothing more happens while the
    // container has no size. UpdateAfterChildrenLoading calls again with the kept values.
    mEditBounds[0] = x;
    mEditBounds[1] = y;
    mEditBounds[2] = w;
    mEditBounds[3] = h;
    if (getWidth() < 1 || getHeight() < 1)
        return;
    int b[4] = {x, y, w, h};
    for (int i = 0; i < 4; ++i)
        if (b[i] == -1)
            b[i] = kDefaultEditBounds[i];
    mEditButton->setBounds(b[0], b[1], b[2], b[3]);
    SetChildRelativeBounds(mEditButton, b[0], b[1], b[2], b[3]);
    // The icon font's plus fills most of its em: 0.8 x the height in points keeps it inside the
    // button.
    mEditButton->UpdateFontHeight(kEditGlyphPoints * static_cast<float>(b[3]));
    // The glyph is larger than the button: its text box is twice the button's height square (at
    // least twice its width), centred on it, so that the glyph is drawn whole rather than dropped
    // as too wide.
    const int boxW = std::max(2 * b[2], 2 * b[3]);
    mEditButton->SetTextX(-(boxW - b[2]) / 2);
    mEditButton->SetTextY(-b[3] / 2);
    mEditButton->SetTextW(boxW);
    mEditButton->SetTextH(2 * b[3]);
}

// The target is required, and a missing one throws. The edit button joins the children before
// ListenToSubtree runs at the end, because its clicks reach onSmartComponentClicked only through
// that listening.
void HighlightContainer::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    mComp = GetChild(mCompName, true);
    if (mComp == nullptr)
        KESTOVA_THROW("HighlightContainer: can't find component '" + mCompName + "'");
    if (mMethod == Method::kKnob) {
        mHighlightable = dynamic_cast<Highlightable*>(mComp);
        if (mHighlightable == nullptr)
            KESTOVA_THROW("HighlightContainer: comp '" + mCompName + "' is not highlightable.");
        // In knob mode the region belongs to the knob's own parameter, so the region role is
        // rebound to that id, and the view is then refreshed from the value it already holds.
        const std::int32_t regionId = mHighlightable->GetHighlightParamId();
        const auto entry = static_cast<std::int32_t>(GetRoleEntries()[kRegion]);
        ChangeParamId(entry, regionId);
        OnParamIdChanged(entry, regionId);
        UpdateViewFromModel(regionId);
    } else if (mMethod == Method::kBorder) {
        // A target with a border gets its own colour back when the highlight ends. One without is
        // given a border in fully transparent white, at least visible in thickness, so that
        // highlighting only has to change the colour.
        if (mComp->HasBorder()) {
            mCompBorderColour = mComp->GetBorderColour();
        } else {
            if (const AttributeEntry* border = mComp->GetAttributes().Find("border"))
                border->setter(*mComp, AttributeValue(true));
            if (mComp->GetBorderThickness() == 0.0f)
                mComp->SetBorderThickness(2.0f);
            mCompBorderColour = juce::Colour(0x00FFFFFFu);
            mComp->SetBorderColour(mCompBorderColour);
        }
    }
    // The pointer is empty once the button has been handed over, so a second call does not add it
    // again.
    if (mOwnedEditButton != nullptr) {
        addChildComponent(*mOwnedEditButton);
        AddSmartChild(std::move(mOwnedEditButton));
    }
    SetEditButtonBounds(mEditBounds[0], mEditBounds[1], mEditBounds[2], mEditBounds[3]);
    mEditButton->UpdateAfterChildrenLoading();
    mEditButton->SetStateTextColours(HalfAlpha(mHighlightColour), mHighlightColour);
    // Keeps the button above its siblings without taking the keyboard focus.
    mEditButton->toFront(false);
    ListenToSubtree(*this, true);
}

// Adds or removes this container as a listener on all its descendants, at each depth, but not on
// the component passed in. Empty child entries are skipped.
void HighlightContainer::ListenToSubtree(SmartComponent& component, bool listen)
{
    for (const ChildEntry& entry : component.GetChildEntries()) {
        if (entry.mChild == nullptr)
            continue;
        if (listen)
            entry.mChild->AddListener(this);
        else
            entry.mChild->RemoveListener(this);
        ListenToSubtree(*entry.mChild, listen);
    }
}

void HighlightContainer::InitAfterAllGUILoaded()
{
    SmartComponent::InitAfterAllGUILoaded();
    if (mLabelName.empty())
        return;
    // The search starts at the root of the view because the label may lie outside the container,
    // which is also why it waits until the whole GUI is loaded. Unlike the target, the label may
    // be missing.
    SmartComponent* root = ContainerViewRoot(*this);
    mLabel = root != nullptr ? root->GetChild(mLabelName, true) : nullptr;
    if (mLabel == nullptr)
        return;
    // A button's caption keeps the colour of its off look, which it restores at every repaint.
    const auto* button = dynamic_cast<Button*>(mLabel);
    mLabelColour = button != nullptr && button->GetOffTextColour().getARGB() != Button::kNoColour
                       ? button->GetOffTextColour()
                       : mLabel->GetTextColour();
    ApplyLabelColour(IsTipHighlighted() ? mHighlightColour.interpolatedWith(mLabelColour, 0.2f) : mLabelColour);
}

// ---- State ----------------------------------------------------------------------------------------

float HighlightContainer::ValueOf(Role role) const
{
    // An unbound role reads as 0, and so does a value that is not finite, so the threshold tests
    // elsewhere see the role as off. The const_cast is needed because GetParameterController is
    // not const.
    const std::int32_t id = IdOf(role);
    if (id == -1)
        return 0.0f;
    const float value = const_cast<HighlightContainer*>(this)->GetParameterController(id).GetValue();
    return std::isfinite(value) ? value : 0.0f;
}

HighlightRegion HighlightContainer::GetRegion() const
{
    const std::int32_t id = IdOf(kRegion);
    if (id == -1)
        return HighlightRegion::None();
    IParameterController& controller = const_cast<HighlightContainer*>(this)->GetParameterController(id);
    // The decoding error is dropped here because this is called several times per refresh;
    // UpdateViewFromModel does the logging. Data that does not decode counts as no region.
    std::string error;
    return HighlightRegion::Decode(controller.GetData(), error).value_or(HighlightRegion::None());
}

bool HighlightContainer::IsActive() const
{
    // With hover-only and edit off, the on parameter is ignored: on = 1, hover = 0 is inactive.
    // With edit at 1 the same values are active, so that regions can be edited without a preview.
    if (mHoverOnly && !(ValueOf(kEdit) > 0.5f))
        return ValueOf(kHover) > 0.5f;
    return ValueOf(kOn) > 0.5f || ValueOf(kHover) > 0.5f;
}

// ---- Reactions ------------------------------------------------------------------------------------

void HighlightContainer::ApplyLabelColour(juce::Colour colour)
{
    if (mLabel == nullptr)
        return;
    if (auto* button = dynamic_cast<Button*>(mLabel)) {
        // A button draws its text from its state colours, so the off colour is replaced and an on
        // colour of its own is kept. Without one, both states get the new colour.
        const juce::Colour on = button->GetOnTextColour();
        button->SetStateTextColours(colour, on.getARGB() != Button::kNoColour ? on : colour);
    } else
        mLabel->SetTextColour(colour);
    mLabel->repaint();
}

void HighlightContainer::ApplyHighlight()
{
    const bool highlighted = IsTipHighlighted();
    if (mMethod == Method::kBorder && mComp != nullptr) {
        // Only border mode touches the target; the colour saved in UpdateAfterChildrenLoading is
        // put back when the highlight ends.
        mComp->SetBorderColour(highlighted ? mHighlightColour : mCompBorderColour);
        mComp->repaint();
    }
    if (mLabel == nullptr)
        return;
    // The mix is 80% highlight colour and 20% label colour. It starts from the saved mLabelColour,
    // not the current colour, so repeated calls do not drift.
    const juce::Colour mixed = highlighted ? mHighlightColour.interpolatedWith(mLabelColour, 0.2f) : mLabelColour;
    switch (mLabelMethod) {
    case LabelMethod::kTextColour:
        ApplyLabelColour(mixed);
        break;
    case LabelMethod::kToggle:
        if (auto* button = dynamic_cast<Button*>(mLabel))
            button->SetToggleState(highlighted);
        break;
    case LabelMethod::kOpenClose:
        mLabel->ShowIfPositive(highlighted ? 1 : 0);
        break;
    }
    mLabel->repaint();
}

void HighlightContainer::UpdateBackground()
{
    // A previewed tip darkens the whole area, square; otherwise the container is clear and rounded.
    if (ValueOf(kHover) > 0.0f && GetRegion().IsSet()) {
        SetBackgroundColour(juce::Colour(kPreviewBackground));
        SetCornerFlags(0);
    } else {
        SetBackgroundColour(juce::Colour(0x00000000u));
        SetCornerFlags(KDrawable::kCornerAll);
    }
    repaint();
}

void HighlightContainer::UpdateEditButtonVisibility()
{
    // A container with a region shows its button whenever it is active and in edit mode; one
    // without shows it only while the pointer is over it.
    const bool visible = IsActive() && ValueOf(kEdit) > 0.5f && (GetRegion().IsSet() || mHovered);
    mEditButton->setVisible(visible);
    repaint();
}

// Signals only when the result changes. The state is tracked even while no signal has been
// created, since mHasHighlight stays null until CreateSignal makes it.
void HighlightContainer::UpdateHasHighlight()
{
    const bool shown = GetRegion().IsSet() &&
                       ((IsActive() && ValueOf(kEdit) > 0.5f) || (IdOf(kHover) != -1 && ValueOf(kHover) != 0.0f));
    if (shown == mShown)
        return;
    mShown = shown;
    if (mHasHighlight != nullptr)
        (*mHasHighlight)(mShown ? 1 : 0);
}

void HighlightContainer::UpdateViewFromModel(std::int32_t paramId)
{
    // Unbound roles also have the id -1, so without this return such a call would match one of
    // them.
    if (paramId == -1)
        return;
    if (paramId == IdOf(kOn) || paramId == IdOf(kHover)) {
        mHovered = false;
        UpdateBackground();
        UpdateEditButtonVisibility();
        ApplyHighlight();
        UpdateHasHighlight();
    } else if (paramId == IdOf(kEdit)) {
        mHovered = false;
        UpdateBackground();
        UpdateEditButtonVisibility();
        // IsActive looks at the edit parameter only in hover-only mode.
        if (mHoverOnly)
            ApplyHighlight();
        UpdateHasHighlight();
    } else if (paramId == IdOf(kRegion)) {
        // Logs a stored value that is no tip (a damaged preset) once per change.
        const HighlightRegion region =
            HighlightRegion::Read(GetParameterController(paramId).GetData(), getName().toStdString());
        UpdateBackground();
        UpdateEditButtonVisibility();
        // Keeps the toggle in step with the data, since the click handler reads it to choose
        // between adding and removing.
        mEditButton->SetToggleState(region.IsSet());
        ApplyHighlight();
        UpdateHasHighlight();
        if (mOverlay != nullptr)
            mOverlay->repaint();
    }
}

void HighlightContainer::WriteRegion(const HighlightRegion& region)
{
    const std::int32_t id = IdOf(kRegion);
    if (id == -1)
        return;
    SetDataForParam(id, region.Encode(), true);
    repaint();
}

// Removes the region by the path that owns it: through the knob in knob mode, otherwise by writing
// an empty region to the parameter.
void HighlightContainer::ClearRegion()
{
    if (mHighlightable != nullptr && mMethod == Method::kKnob) {
        // The knob keeps its own copy of the bounds: it clears and redraws itself.
        mHighlightable->RemoveHighlight();
        // The knob made the change, so the container brings its own view up to date here.
        UpdateViewFromModel(IdOf(kRegion));
        repaint();
        return;
    }
    WriteRegion(HighlightRegion::None());
}

// ---- Mouse ----------------------------------------------------------------------------------------

bool HighlightContainer::PointerInside(const juce::MouseEvent& e, bool fullBounds) const
{
    // Events may come from a child or, through the desktop, from an unrelated component, so the
    // position is first converted to this container's coordinates.
    const juce::Point<int> at = e.getEventRelativeTo(const_cast<HighlightContainer*>(this)).getPosition();
    // The narrower area leaves out a border of one pixel: in a 100 x 50 container it covers x 1 to
    // 98 and y 1 to 48, so a pointer at x = 0 is outside. max keeps the size from going negative
    // in a tiny container.
    const juce::Rectangle<int> area =
        fullBounds ? getLocalBounds() : juce::Rectangle<int>(1, 1, std::max(0, getWidth() - 2), std::max(0, getHeight() - 2));
    return area.contains(at);
}

void HighlightContainer::SetHovered(bool hovered)
{
    if (mHovered == hovered)
        return;
    mHovered = hovered;
    // The desktop listener is attached while hovered so that the pointer is still followed over
    // other components. Its own flag is needed because UpdateViewFromModel can clear mHovered
    // without detaching; the flag then prevents a second registration.
    if (hovered && !mGlobalListening) {
        juce::Desktop::getInstance().addGlobalMouseListener(this);
        mGlobalListening = true;
    } else if (!hovered && mGlobalListening) {
        juce::Desktop::getInstance().removeGlobalMouseListener(this);
        mGlobalListening = false;
    }
    UpdateEditButtonVisibility();
}

void HighlightContainer::mouseMove(const juce::MouseEvent& e)
{
    // The base class handles only the container's own events. Moves over other components serve
    // just to notice that the pointer has left.
    if (e.eventComponent == this)
        SmartComponent::mouseMove(e);
    else if (mHovered)
        SetHovered(PointerInside(e, true));
}

void HighlightContainer::mouseEnter(const juce::MouseEvent& e)
{
    if (e.eventComponent == this)
        SmartComponent::mouseEnter(e);
    // The first enter sets the hover at once. When already hovered, the enter may belong to a
    // component elsewhere on the desktop, so the position decides.
    SetHovered(mHovered ? PointerInside(e, true) : true);
}

void HighlightContainer::mouseExit(const juce::MouseEvent& e)
{
    if (e.eventComponent == this)
        SmartComponent::mouseExit(e);
    // Moving onto a child also counts as an exit, so the position is checked before the hover is
    // dropped. The full bounds apply while hovered, the narrower ones otherwise.
    SetHovered(PointerInside(e, mHovered));
}

// Here and in the handlers for drag, release and double click, events of other components are
// dropped: they arrive through the desktop listener and would otherwise be handled as the
// container's own.
void HighlightContainer::mouseDown(const juce::MouseEvent& e)
{
    if (e.eventComponent == this)
        SmartComponent::mouseDown(e);
}

void HighlightContainer::mouseDrag(const juce::MouseEvent& e)
{
    if (e.eventComponent == this)
        SmartComponent::mouseDrag(e);
}

void HighlightContainer::mouseUp(const juce::MouseEvent& e)
{
    if (e.eventComponent == this)
        SmartComponent::mouseUp(e);
}

void HighlightContainer::mouseDoubleClick(const juce::MouseEvent& e)
{
    if (e.eventComponent == this)
        SmartComponent::mouseDoubleClick(e);
}

void HighlightContainer::mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (e.eventComponent != this)
        return;
    // The container does not use the wheel itself; its parent gets the event with the position
    // converted to the parent's coordinates.
    if (juce::Component* parent = getParentComponent())
        parent->mouseWheelMove(e.getEventRelativeTo(parent), wheel);
}

void HighlightContainer::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    if (component != mEditButton)
        return;
    // The toggle state is read as the state after the click: on asks for a region, off removes it.
    // In knob mode the knob supplies its default region; otherwise the region from 0 to 1 is
    // written.
    if (mEditButton->GetToggleState()) {
        if (mMethod == Method::kKnob && mHighlightable != nullptr) {
            mHighlightable->AddDefaultHighlight();
            UpdateViewFromModel(IdOf(kRegion));
        } else {
            WriteRegion({0.0f, 1.0f});
        }
        repaint();
    } else {
        ClearRegion();
    }
}

void HighlightContainer::onSmartComponentMouseEnter(SmartComponent*, const juce::MouseEvent&) { SetHovered(true); }

void HighlightContainer::onSmartComponentMouseExit(SmartComponent*, const juce::MouseEvent& e)
{
    // Containers can be nested, so the walk goes up from the component under the pointer. Meeting
    // another container before this one means the pointer is in an inner or separate container,
    // and this one stops being hovered even if its bounds contain the pointer. In the other cases
    // the position decides.
    juce::Component* under = juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse();
    for (juce::Component* c = under; c != nullptr; c = c->getParentComponent()) {
        if (c == this)
            break;
        if (dynamic_cast<HighlightContainer*>(c) != nullptr) {
            SetHovered(false);
            return;
        }
    }
    SetHovered(PointerInside(e, false));
}

// The target and label are not owned, so their pointers are cleared here; ApplyHighlight and
// ApplyLabelColour test for null before using them.
void HighlightContainer::onSmartComponentDeleted(SmartComponent* component)
{
    if (component == mComp)
        mComp = nullptr;
    if (component == mLabel)
        mLabel = nullptr;
}

// "HasHighlight" is built only when asked for by name; other names go to the base class.
bool HighlightContainer::CreateSignal(const std::string& name)
{
    if (name == "HasHighlight") {
        mHasHighlight = std::make_unique<Signal<void(int)>>();
        RegisterSignal(name, mHasHighlight.get());
        return true;
    }
    return SmartComponent::CreateSignal(name);
}

bool HighlightContainer::CreateSlot(const std::string& name) { return SmartComponent::CreateSlot(name); }

} // namespace Kestova::JuceKestovaLib
