/*
 * Gives one button two jobs: outside modulation mode a click works its own on/off value, inside it
 * the click flips a separate on/off modulation amount. The controllers sit in a fixed order,
 * value, amount and optional feedback, and the code addresses them by that index.
 * UpdateViewFromModel sorts changes by parameter id into the modulation signal, the enablement or
 * the plain button state. The mode and the feedback state together decide whether clicks are taken
 * and what is painted and described in the tooltip.
 */
#include "jucekestovalib/src/widgets/ModulableButton.h"

#include "basictools/Exception.h"
#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/graphics/KColour.h"
#include "jucekestovalib/src/graphics/KestovaImageManager.h"
#include "jucekestovalib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"

#include <utility>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

namespace {

constexpr const char* kSuffix = " (Controlled by an ASSIGN source)";

// Drops the first id, which ButtonControlled takes, and keeps at most two more: {7, 8, 9, 10}
// gives {8, 9}.
std::vector<std::uint32_t> Tail(const std::vector<std::uint32_t>& ids)
{
    return ids.size() > 1 ? std::vector<std::uint32_t>(ids.begin() + 1, ids.begin() + std::min<std::size_t>(ids.size(), 3))
                          : std::vector<std::uint32_t>{};
}

} // namespace

// The base is built before the id count is checked, so an empty list passes 0 instead of calling
// front() on it; the body then throws.
ModulableButton::ModulableButton(const std::string& name, bool latching, IParameterControllerGenerator* generator,
                                 const std::vector<std::uint32_t>& paramIds)
    : ButtonControlled(name, latching, generator, paramIds.empty() ? 0u : paramIds.front())
{
    RegisterSignal("HasModulation", &mHasModulation);
    if (paramIds.size() < 2)
        KESTOVA_THROW("ModulableButton need a param for the on/off value and a param for the modulation.");
    // Adds the amount as entry 1 and the feedback, if given, as entry 2; the checks below index
    // them directly.
    InitControllers(Tail(paramIds));
    if (GetEntries()[1].mController->GetNbValues() != 2)
        KESTOVA_THROW("ModulableButton: Mod Amount must be a On/Off parameter.");
    if (paramIds.size() >= 3) {
        mHasFeedback = true;
        if (GetEntries()[2].mController->GetNbValues() != 4)
            KESTOVA_THROW("ModulableButton: Feedback param must have 4 discrete values: Off, Not Assigned Off, Note "
                          "Assigned On, and On.");
        // Read before UpdateEnablement at the end, which depends on it.
        mFeedbackState = GetEntries()[2].mController->GetDiscreteValue();
    }
    // A source that drives the button's function already at build time takes the clicks away.
    UpdateEnablement();
}

ModulableButton::~ModulableButton() = default;

std::unique_ptr<ModulableButton> ModulableButton::CreateFromXml(XmlNode* element, const std::string& name,
                                                                BuilderContext& context)
{
    const XmlNode* style =
        GetStyleNode(FindAttribute("predefined-style", element, nullptr), context.mStyles, context.mStringConstants);
    ParametersAttributes parameters = GetParametersAttributes(element, name, context, "param");
    std::vector<std::uint32_t> ids = parameters.mIds;
    // The constructor expects the main parameter in front. With main id 5 and the list {8, 9} the
    // result is {5, 8, 9}; a list that already starts with 5 is left alone.
    if (ids.empty() || ids.front() != parameters.mId)
        ids.insert(ids.begin(), parameters.mId);
    const ToggleAttributes record = GetToggleAttribute(element, context);
    auto button = std::make_unique<ModulableButton>(name, record.mLatching, context.mGenerator, ids);
    SetToggleAttributes(*button, record);
    ApplyParametersAttributes(element, name, context, parameters, *button, false);
    button->SetButtonControlledAttributes(element, name, context);
    if (const XmlAttribute* a = FindAttribute("mod-color", element, style))
        button->mModColour = KColour::GetColourFromAttribute(a, context);
    for (const char* role : {"img-assigned-on", "img-assigned-off"}) {
        if (const XmlAttribute* a = FindAttribute(role, element, style)) {
            const std::string file = ReplaceAliases(std::string(a->value(), a->value_size()), context.mStringConstants);
            if (!file.empty())
                button->AddImage(role, file, true);
        }
    }
    RegisterParamComponent(*button, *button, nullptr, parameters);
    button->ButtonControlled::UpdateViewFromModel(-1);
    return button;
}

// Any value above zero counts as on.
bool ModulableButton::AmountOn() { return GetEntries()[1].mController->GetValue() > 0.0f; }

void ModulableButton::ToggleModAmount()
{
    GetEntries()[1].mController->SetValue(AmountOn() ? 0.0f : 1.0f, true);
}

void ModulableButton::UpdateEnablement()
{
    // States 1 and 2 mean that a source drives the button, so its own value cannot be clicked
    // then. In modulation mode the click edits the amount instead, so the button stays enabled in
    // every state.
    setEnabled(mModulationMode || mFeedbackState == 0 || mFeedbackState == 3);
    repaint();
}

void ModulableButton::mouseDown(const juce::MouseEvent& e)
{
    if (!mModulationMode) {
        ButtonControlled::mouseDown(e);
        return;
    }
    if (!isEnabled())
        return;
    // The controller hears of the touch first and may claim the click. The result is remembered
    // because the matching mouseUp must not toggle either.
    mTakenByLearn = !GetEntries().empty() && GetParameterController(-1).NotifyTouched(e.mods.isRightButtonDown(), false);
    if (mTakenByLearn || InLearn())
        return;
    if (GetClickOnMouseDown())
        ToggleModAmount();
    SmartComponent::mouseDown(e);
}

void ModulableButton::mouseUp(const juce::MouseEvent& e)
{
    if (!mModulationMode) {
        ButtonControlled::mouseUp(e);
        return;
    }
    // The exchange stands first so that the flag is cleared on every release in this mode, even
    // when the button is disabled; otherwise it could swallow a later click.
    if (std::exchange(mTakenByLearn, false) || !isEnabled() || InLearn())
        return;
    if (!GetClickOnMouseDown())
        ToggleModAmount();
    SmartComponent::mouseUp(e);
}

void ModulableButton::SetModulationMode(bool on)
{
    if (on == mModulationMode)
        return;
    // Set before the update below, which ignores the amount while the mode is off. Entering the
    // mode thus sends the current amount as a signal, and leaving it sends 0.
    mModulationMode = on;
    UpdateViewFromModel(GetParamIdFromIdx(1));
    UpdateEnablement();
    if (!on)
        mHasModulation(0);
}

void ModulableButton::UpdateViewFromModel(std::int32_t paramId)
{
    if (paramId == GetParamIdFromIdx(1)) {
        // Outside the mode the amount is neither shown nor signalled; SetModulationMode catches up
        // on entry.
        if (!mModulationMode)
            return;
        mHasModulation(AmountOn() ? 1 : 0);
        repaint();
        return;
    }
    if (mHasFeedback && paramId == GetParamIdFromIdx(2)) {
        const std::int32_t state = GetEntries()[2].mController->GetDiscreteValue();
        // A repeated state needs no new enablement or repaint.
        if (state == mFeedbackState)
            return;
        mFeedbackState = state;
        UpdateEnablement();
        return;
    }
    ButtonControlled::UpdateViewFromModel(paramId);
}

void ModulableButton::PaintContent(juce::Graphics& g)
{
    juce::Image image;
    // An assigned state overrides the button's own toggle state, since the source decides what is
    // in effect.
    if (mFeedbackState == 2)
        image = GetImage("img-assigned-on");
    else if (mFeedbackState == 1)
        image = GetImage("img-assigned-off");
    else
        image = GetStateImage(GetToggleState());
    DrawStateImage(g, image);
    // The amount is painted over the state image, so both can be read at once.
    if (mModulationMode && AmountOn()) {
        PaintBackground(g, isMouseButtonDown(), isMouseOver(), mModColour, false);
        PaintBorder(g);
    }
    const auto& entries = GetEntries();
    if (!entries.empty() && entries.front().mAssignable != nullptr && entries.front().mAssignable->mLearnOn) {
        g.setColour(juce::Colour(0x80E0A030u));
        // Without a visible image the whole area is tinted. Otherwise the last argument of
        // drawImage uses the image's alpha as a mask for the half-transparent colour, so the tint
        // keeps the button's shape.
        if (!image.isValid() || IsFullyTransparent(image))
            g.fillAll();
        else
            g.drawImage(image, 0, 0, getWidth(), getHeight(), 0, 0, image.getWidth(), image.getHeight(), true);
    }
}

void ModulableButton::GetTooltipTexts(std::vector<TooltipRecord>& records)
{
    records.clear();
    // While a source drives the button the text comes from the feedback: state 2 gives "On
    // (Controlled by an ASSIGN source)". In modulation mode the suffix is left out, and the amount
    // follows as a second record.
    if (mFeedbackState == 1 || mFeedbackState == 2) {
        TooltipRecord record;
        record.mParamId = GetParamIdFromIdx(0);
        record.mTitle = GetDisplayName(0);
        record.mText = mFeedbackState == 1 ? "Off" : "On";
        if (!mModulationMode)
            record.mText += kSuffix;
        records.push_back(std::move(record));
    } else {
        IViewControlled::GetTooltipTexts(records);
    }
    if (mModulationMode) {
        TooltipRecord record;
        record.mParamId = GetParamIdFromIdx(1);
        GetParamDisplayName(record.mTitle, record.mParamId);
        record.mText = AmountOn() ? "On" : "Off";
        records.push_back(std::move(record));
    }
}

} // namespace Kestova::JuceKestovaLib
