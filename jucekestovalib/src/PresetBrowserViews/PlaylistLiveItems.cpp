// The stage view's item look, its buttons and its entry column.

#include "jucekestovalib/src/PresetBrowserViews/PlaylistLiveItems.h"

#include "basictools/Exception.h"
#include "basictools/log/Log.h"
#include "basictools/xml/XmlTools.h"
#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucekestovalib/src/DeclarativeUI/XmlTemplating.h"
#include "jucekestovalib/src/graphics/KColour.h"
#include "jucekestovalib/src/widgets/ZoomableComponent.h"

#include <algorithm>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

namespace {

// Left, vertically centred (the builder's "text-justify" 33).
constexpr std::int32_t kLeftCentred = juce::Justification::centredLeft;

} // namespace

// An attribute is looked up with the element and its predefined style. The style's own name is
// looked up with no style, since none is known yet.
void PlaylistLiveItemAttributes::ReadAttributes(const XmlNode* element, BuilderContext& context)
{
    const XmlNode* style =
        GetStyleNode(FindAttribute("predefined-style", element, nullptr), context.mStyles, context.mStringConstants);
    const auto colour = [&](const char* attribute, juce::Colour& target) {
        if (const XmlAttribute* a = FindAttribute(attribute, element, style))
            target = KColour::GetColourFromAttribute(a, context);
    };
    colour("item-text-color-active", mTextColourActive);
    colour("item-text-color-inactive", mTextColourInactive);
    colour("item-bg-color-active", mBackgroundActive);
    colour("item-hover-color", mHoverColour);
    colour("button-color", mButtonColour);
    // A number outside its range is held to it (a button of 0 or 10,000 pixels helps nobody).
    const auto number = [&](const char* attribute, std::int32_t& target, long long low, long long high) {
        if (const XmlAttribute* a = FindAttribute(attribute, element, style)) {
            const std::string text = ReplaceAliases(std::string(a->value(), a->value_size()), context.mStringConstants);
            try {
                // The clamp works on the wide type before the cast, so a huge number cannot wrap:
                // an item height of 5000 becomes 400 and 3 becomes 8. Text without a leading
                // number, or one too large for long long, throws before the assignment, and the
                // old value stays.
                target = static_cast<std::int32_t>(std::clamp<long long>(std::stoll(text), low, high));
            } catch (const std::exception&) {
                CLog::LogMessage("gui", LOG_WARNING,
                                 xml_tools::NodeName(element) + ": " + attribute + " is not a number: " + text);
            }
        }
    };
    number("item-height", mItemHeight, 8, 400);
    number("item-text-x-pos", mTextX, 0, 400);
}

void PlaylistLiveItemAttributes::ApplyTo(Button& button, float scale) const
{
    // The unlit look first: the button takes it as its off state.
    button.SetTextColour(mTextColourInactive);
    button.SetBackgroundColour(mButtonColour);
    button.SetHoverColour(mHoverColour);
    button.UpdateAfterChildrenLoading();
    Button::ToggleAttributes lit;
    lit.mTextColourOn = mTextColourActive;
    lit.mBackgroundColourOn = mBackgroundActive;
    Button::SetToggleAttributes(button, lit);
    button.SetStateTextColours(mTextColourInactive, mTextColourActive);
    button.SetJustification(kLeftCentred);
    // The offset is in unscaled pixels: 12 at scale 1.5 becomes 18.
    button.SetTextX(static_cast<std::int32_t>(static_cast<float>(mTextX) * scale));
}

std::unique_ptr<PlaylistLiveComponent> PlaylistLiveComponent::Create(XmlNode* element, const std::string& name,
                                                                     BuilderContext& context)
{
    auto component = std::make_unique<PlaylistLiveComponent>(name);
    SmartComponent::GetSmartComponentAttribute(element, *component, context);
    component->ReadAttributes(element, context);
    return component;
}

PlaylistLiveComponent::PlaylistLiveComponent(const std::string& name) : SmartComponent(name) {}

// Detaches the buttons first, so that none is destroyed while it is still a child of the column.
PlaylistLiveComponent::~PlaylistLiveComponent()
{
    for (auto& button : mButtons)
        removeChildComponent(button.get());
}

void PlaylistLiveComponent::InitAfterAllGUILoaded()
{
    SmartComponent::InitAfterAllGUILoaded();
    // Inside its scrolling view the column hangs under the viewport, not under a smart component.
    auto* root = dynamic_cast<SmartComponent*>(getTopLevelComponent());
    // The search starts at the top-level component and goes by name. A top level that is not a
    // SmartComponent, a missing child and a child of another type all give null, and so lead to
    // the exception below.
    mViewport = root != nullptr ? dynamic_cast<ZoomableComponent*>(root->GetChild(kViewportName, true)) : nullptr;
    if (mViewport == nullptr)
        throw CException("Cannot find zoomable parent of PlaylistLiveComponent(" + getName().toStdString()
                             + ") named Playlist Content Viewport",
                         "Kestova::JuceKestovaLib::PlaylistLiveComponent::InitAfterAllGUILoaded", __LINE__);
}

// The index counts buttons, not entry positions, and one out of range gives null. The column keeps
// ownership, and the pointer dies with the next SetSong.
PresetLiveComponent* PlaylistLiveComponent::GetEntryButton(int index) const
{
    return index >= 0 && index < GetEntryButtonCount() ? mButtons[static_cast<std::size_t>(index)].get() : nullptr;
}

// Replaces the whole column: the old buttons are detached and destroyed, new ones are built from
// the entries, and the layout then gives them their places. Pointers to earlier buttons must not
// be kept across this call.
void PlaylistLiveComponent::SetSong(const std::string& name, std::int32_t index,
                                    const std::vector<WrapperLib::PlaylistController::PlaylistEntry>& entries)
{
    mSongName = name;
    mSongIndex = index;
    mEntries = entries;
    for (auto& button : mButtons)
        removeChildComponent(button.get());
    mButtons.clear();
    const float scale = GetScale();
    for (const WrapperLib::PlaylistController::PlaylistEntry& entry : mEntries) {
        // A skipped entry leaves no gap in the column, but the others keep their positions: if the
        // entry at 1 of three has no name, buttons 0 and 1 carry positions 0 and 2. Use
        // GetPosition to get back to the entry, not the button's index.
        if (entry.mName.empty() || entry.mFilePath.empty())
            continue;
        auto button = std::make_unique<PresetLiveComponent>(entry.mName, index, entry.mPosition);
        button->SetTextColour(GetTextColour());
        button->SetText(entry.mName);
        button->SetFont(GetFont());
        ApplyTo(*button, scale);
        // The button becomes a child by reference here, while mButtons takes ownership in the next
        // step.
        addAndMakeVisible(*button);
        mButtons.push_back(std::move(button));
    }
    UpdateLayout();
}

// The base layout runs first because the buttons take the column's width; the column's height then
// follows from the buttons.
void PlaylistLiveComponent::UpdateLayout()
{
    SmartComponent::UpdateLayout();
    SizeToButtons();
}

void PlaylistLiveComponent::paintOverChildren(juce::Graphics& g)
{
    SmartComponent::paintOverChildren(g);
    // Drawn after the children, since the buttons fill the column and would cover lines painted
    // beneath them.
    PaintLiveSeparators(g, mButtons, GetBorderColour());
}

// The column is passed twice because it is both the component to size and, through its second base
// class, the look that gives item height and text offset.
void PlaylistLiveComponent::SizeToButtons() { LayOutLiveColumn(*this, mButtons, *this); }

} // namespace Kestova::JuceKestovaLib
