/*
 * Turns the state held in a list of parameters into the look of each list item, and the list's
 * selection back into those parameters. Create reads the XML and builds the widget;
 * UpdateAfterChildrenLoading sizes the per-item tables, and InitAfterAllGUILoaded then brings list
 * and parameters into line. After that, model changes, hovering and the end of a blink all pass
 * through UpdateItemStatus, which reads the parameters afresh, picks one look and sends the status
 * out. SetLastActive is the way back, writing the active partial and the selected flags. One timer
 * serves the blinking of all items.
 */
#include "jucekestovalib/src/widgets/instrument/PartialSelector.h"

#include "basictools/Exception.h"
#include "basictools/xml/XmlTools.h"
#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/graphics/KColour.h"
#include "jucekestovalib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucekestovalib/src/actions/layout/ComponentFlasher.h"

#include <algorithm>
#include <cstdlib>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

namespace {

constexpr const char* kPartialSelectorSource = "jucekestovalib/src/widgets/PartialSelector";
// A blink's length is a count of milliseconds that timerCallback lowers by the timer's interval:
// 800 at 200 gives four blinking ticks, 900 at 300 gives three.
constexpr int kBlinkMs = 800;
constexpr int kBlinkPeriodMs = 200;
constexpr int kBlinkActiveMs = 900;
constexpr int kBlinkActivePeriodMs = 300;

// The length comes from value_size(), so the value needs no terminating zero. The attribute must
// not be null; callers test it first.
std::string PartialSelectorTextOf(const XmlAttribute* attribute) { return std::string(attribute->value(), attribute->value_size()); }

} // namespace

PartialSelector::PartialSelector(const std::string& name, IParameterControllerGenerator* generator,
                                 const std::vector<std::uint32_t>& paramIds,
                                 const PartialSelectorAttributes& attributes)
    : SCList(name, false), IViewControlled(generator, this, paramIds), mAttributes(attributes)
{
    RegisterSignal("PartialSelect_ItemStatus", &mItemStatusSignal);
    RegisterSignal("PartialSelect_LastActiveSignal", &mLastActiveSignal);
    RegisterSlot<void(const std::string&, int)>("PartialSelect_LastActive",
                                                [this](const std::string&, int item) { SetLastActive(item); });
    // The second argument is accepted and dropped: the status is worked out again from the
    // parameters. The slot has the same (int, int) shape as the item status signal.
    RegisterSlot<void(int, int)>("PartialSelect_UpdateItemStatus", [this](int item, int) { UpdateItemStatus(item); });
    RegisterSlot<void()>("PartialSelect_SendAllStatus", [this] {
        // Runs over the configured count, which may exceed the number of items; UpdateItemStatus
        // ignores the surplus indices.
        for (int i = 0; i < mAttributes.mCount; ++i)
            UpdateItemStatus(i);
    });
    RegisterSlot<void(int)>("PartialSelect_Blink", [this](int item) { Blink(item); });
    RegisterSlot<void()>("PartialSelect_BlinkActive", [this] { BlinkActive(); });
}

PartialSelector::~PartialSelector()
{
    // The slots registered in the constructor capture this, so they are expired here, while the
    // members they use still exist.
    ExpireSlotConnections();
    stopTimer();
}

std::unique_ptr<PartialSelector> PartialSelector::Create(XmlNode* element, const std::string& name,
                                                         BuilderContext& context)
{
    // The main parameter (when the element names one), then the listed ones.
    const ParametersAttributes parameters = GetParametersAttributes(element, name, context, "param");
    std::vector<std::uint32_t> ids;
    // Position alone gives an id its role later on, so the main parameter has to go in first.
    // Without "param" the first listed id takes position 0 and with it the active partial's role.
    if (element->first_attribute("param") != nullptr && parameters.mId != kNoParamId)
        ids.push_back(parameters.mId);
    for (const std::uint32_t id : parameters.mIds)
        if (id != kNoParamId)
            ids.push_back(id);
    // SetLastActive uses entry 0 without testing for it, so a selector with no parameter is
    // refused here.
    if (ids.empty())
        throw CException("Partial selector " + name + ": no parameter bound", kPartialSelectorSource, __LINE__);
    const XmlNode* style =
        GetStyleNode(FindAttribute("predefined-style", element, nullptr), context.mStyles, context.mStringConstants);
    const std::string nodeName = xml_tools::NodeName(element);
    const auto text = [&](const char* attribute) -> const XmlAttribute* {
        return FindAttribute(attribute, element, style);
    };
    const auto flag = [&](const char* attribute, bool fallback) {
        const XmlAttribute* a = text(attribute);
        return a != nullptr ? xml_tools::GetBoolAttribute(a, nodeName, context.mConstants) : fallback;
    };
    PartialSelectorAttributes attributes;
    if (const XmlAttribute* a = text("partial-img-path")) {
        attributes.mImageMode = true;
        attributes.mImagePath = ReplaceAliases(PartialSelectorTextOf(a), context.mStringConstants);
    }
    // Text that is not a number reads as 0 and a negative number is raised to 0, giving a selector
    // with no partials. A missing attribute keeps the default of 12.
    if (const XmlAttribute* a = text("nb-partial"))
        attributes.mCount = std::max(0, static_cast<int>(std::strtol(PartialSelectorTextOf(a).c_str(), nullptr, 10)));
    attributes.mUsesAlphas = flag("uses-alphas", false);
    if (attributes.mImageMode) {
        const XmlAttribute* fallback = text("partial-default-img");
        if (fallback == nullptr)
            throw CException("Partial Editor - Missing default image suffix", kPartialSelectorSource, __LINE__);
        attributes.mDefaultImage = PartialSelectorTextOf(fallback);
        // The default suffix must be read before this runs, because each look without a suffix of
        // its own falls back to it.
        const auto suffix = [&](const char* attribute) {
            const XmlAttribute* a = text(attribute);
            return a != nullptr ? PartialSelectorTextOf(a) : attributes.mDefaultImage;
        };
        attributes.mSelectedImage = suffix("partial-selected-img");
        attributes.mDisabledImage = suffix("partial-disabled-img");
        attributes.mActiveImage = suffix("partial-active-img");
    } else {
        // A colour that is not given becomes fully transparent.
        const auto colour = [&](const char* attribute) {
            const XmlAttribute* a = text(attribute);
            return a != nullptr ? KColour::GetColourFromAttribute(a, context) : juce::Colour(0u);
        };
        attributes.mDefaultColour = colour("partial-default-color");
        attributes.mHoverColour = colour("partial-hover-color");
        attributes.mSelectedColour = colour("partial-selected-color");
        attributes.mActiveColour = colour("partial-active-color");
    }
    attributes.mFlashPartial = flag("flash-partial", false);
    auto selector = std::make_unique<PartialSelector>(name, context.mGenerator, ids, attributes);
    // The fallback is the list's own value, so a missing attribute leaves the list's behaviour as
    // it was.
    selector->mAllowEmptySelection = flag("allow-empty-selection", selector->mAllowEmptySelection);
    selector->mAllowMultipleSelection = flag("allow-multiple-selection", selector->mAllowMultipleSelection);
    // The stored mode runs opposite to the flag: true gives 0, false gives 1. A missing attribute
    // keeps the list's mode.
    if (const XmlAttribute* a = text("multi-select-order"))
        selector->mOrderMode = xml_tools::GetBoolAttribute(a, nodeName, context.mConstants) ? 0 : 1;
    return selector;
}

// ---- Parameters --------------------------------------------------------------------------------------

float PartialSelector::Flag(std::size_t entry) const
{
    return entry < GetEntries().size() ? GetEntries()[entry].mController->GetValue() : 0.0f;
}

int PartialSelector::ActivePartial() const
{
    // Value 0 gives -1, which matches no item index, and value 4 gives item 3. Having no entries
    // also gives -1.
    return GetEntries().empty() ? -1 : GetEntries()[0].mController->GetDiscreteValue() - 1;
}

// Sends the signal first, then writes entry 0, then one selected flag per partial from the list's
// current selection. The selection must therefore be up to date before this is called.
void PartialSelector::SetLastActive(int item)
{
    if (item >= mAttributes.mCount)
        return;
    mLastActiveSignal(item);
    IParameterController& active = *GetEntries()[0].mController;
    const std::int32_t n = active.GetNbValues();
    // SetValue takes a fraction of the range, with item -1 landing on 0. With 13 values for 12
    // partials, item 3 is written as 4 / 12. The test on n avoids dividing by zero when there is a
    // single value.
    active.SetValue(n > 1 ? static_cast<float>(item + 1) / static_cast<float>(n - 1) : 0.0f, true);
    const std::vector<int>& selection = GetActiveIndices();
    for (int i = 0; i < mAttributes.mCount; ++i) {
        const auto entry = static_cast<std::size_t>(i + 1);
        // The parameter list may hold fewer selected flags than there are partials; the rest have
        // nowhere to be written.
        if (entry >= GetEntries().size())
            break;
        const bool chosen = std::find(selection.begin(), selection.end(), i) != selection.end();
        GetEntries()[entry].mController->SetValue(chosen ? 1.0f : 0.0f, true);
    }
}

void PartialSelector::UpdateViewFromModel(std::int32_t paramId)
{
    const std::int32_t position = GetParamIdxFromId(paramId);
    const auto n = static_cast<std::int32_t>(mAttributes.mCount);
    if (position == 0) {
        // Every item: the one that stopped being active changes too.
        for (int i = 0; i < GetItemCount(); ++i)
            UpdateItemStatus(i);
    } else if (position >= 1 && position <= n) {
        // A selected flag concerns one item only: position 4 refreshes item 3.
        UpdateItemStatus(position - 1);
    } else if (position > n) {
        // A mute or solo flag changed. With 12 partials these are positions 13 to 24 and 25 to 36.
        // One solo alters the look of the other items, so the shared flag is rebuilt from the
        // whole solo block before any item is refreshed.
        mSoloActive = false;
        const auto soloFirst = static_cast<std::size_t>(2 * n + 1);
        for (int i = 0; i < n; ++i)
            mSoloActive = mSoloActive || (HasBlock(soloFirst) && Flag(soloFirst + static_cast<std::size_t>(i)) == 1.0f);
        for (int i = 0; i < n; ++i)
            UpdateItemStatus(i);
    }
    repaint();
}

// ---- Looks -------------------------------------------------------------------------------------------

std::string PartialSelector::ImageFile(int item, const std::string& suffix) const
{
    // File names count from 1: item 3 with suffix "_on" gives "<path>/4_on.png".
    return mAttributes.mImagePath + "/" + std::to_string(item + 1) + suffix + ".png";
}

std::string PartialSelector::GetItemImage(int item) const
{
    return item >= 0 && static_cast<std::size_t>(item) < mImages.size() ? mImages[static_cast<std::size_t>(item)]
                                                                        : std::string();
}

void PartialSelector::ShowImage(int item, const std::string& suffix)
{
    SmartComponent* component = GetItem(item);
    if (component == nullptr)
        return;
    const std::string file = ImageFile(item, suffix);
    if (static_cast<std::size_t>(item) < mImages.size())
        mImages[static_cast<std::size_t>(item)] = file;
    component->AddImage("bg-image", file, false);
}

int PartialSelector::GetItemStatus(int item) const
{
    return item >= 0 && static_cast<std::size_t>(item) < mStatuses.size() ? mStatuses[static_cast<std::size_t>(item)]
                                                                          : -1;
}

// Chooses the look by rank: active, then selected, then audible (hovered or default), then
// disabled. It relies on mSoloActive, which UpdateViewFromModel keeps current.
void PartialSelector::UpdateItemStatus(int i)
{
    if (i < 0 || i >= GetItemCount())
        return;
    SmartComponent* item = GetItem(i);
    if (item == nullptr)
        return;
    const auto n = static_cast<std::size_t>(mAttributes.mCount);
    const auto index = static_cast<std::size_t>(i);
    const int active = ActivePartial();
    // With 12 partials, item 3 has its selected flag at entry 4, its mute at 16 and its solo at
    // 28. A missing mute or solo block counts as all zero.
    const bool selected = Flag(index + 1) != 0.0f;
    const float soloed = HasBlock(2 * n + 1) ? Flag(2 * n + 1 + index) : 0.0f;
    const float muted = HasBlock(n + 1) ? Flag(n + 1 + index) : 0.0f;

    juce::Colour colour = mAttributes.mDefaultColour;
    std::string suffix = mAttributes.mDefaultImage;
    int status = kDefault;
    // The size test covers both saved colour lists, as they are filled in pairs. Until they are
    // filled, items are drawn as if alphas were off.
    const bool alphas = mAttributes.mUsesAlphas && index < mSavedForeground.size();
    if (alphas && i != active)
        item->SetForegroundColour(juce::Colour(0u));
    if (i == active) {
        status = kActive;
        // With alphas the active item is marked by getting its own foreground back, while the
        // others have a transparent one. Its background stays the default colour.
        if (alphas) {
            item->SetForegroundColour(mSavedForeground[index]);
        } else {
            colour = mAttributes.mActiveColour;
            suffix = mAttributes.mActiveImage;
        }
    } else if (selected) {
        status = kSelected;
        colour = alphas ? mSavedBackground[index] : mAttributes.mSelectedColour;
        suffix = mAttributes.mSelectedImage;
    } else if (soloed != 0.0f || (!mSoloActive && muted == 0.0f)) {
        if (item->isMouseOver(true)) {
            status = kHovered;
            colour = mAttributes.mHoverColour;
        }
    } else {
        // Only the image tells a disabled item apart: its status stays kDefault and its colour
        // stays the default one.
        suffix = mAttributes.mDisabledImage;
    }
    if (index < mStatuses.size())
        mStatuses[index] = status;
    // Sent on every call, even when the status has not changed.
    mItemStatusSignal(i, status);
    if (mAttributes.mImageMode)
        ShowImage(i, suffix);
    else
        item->SetBackgroundColour(colour);
    item->repaint();
}

// ---- Lifecycle -----------------------------------------------------------------------------------------

void PartialSelector::UpdateAfterChildrenLoading()
{
    // The base class goes first, since the tables below are sized from the item count.
    SCList::UpdateAfterChildrenLoading();
    mStatuses.assign(static_cast<std::size_t>(GetItemCount()), kDefault);
    mImages.assign(static_cast<std::size_t>(GetItemCount()), std::string());
    if (mAttributes.mUsesAlphas) {
        for (int i = 0; i < GetItemCount(); ++i) {
            SmartComponent* item = GetItem(i);
            // Colours are saved before the foreground is cleared, otherwise the transparent one
            // would be saved. A missing item still gets a placeholder so that positions in the
            // lists match item indices.
            mSavedForeground.push_back(item != nullptr ? item->GetForegroundColour() : juce::Colour(0u));
            mSavedBackground.push_back(item != nullptr ? item->GetBackgroundColour() : juce::Colour(0u));
            if (item != nullptr)
                item->SetForegroundColour(juce::Colour(0u));
        }
    }
    if (mAttributes.mFlashPartial) {
        ComponentFlasherAttributes flash;
        flash.mFlashColour = 0xFFFFFFFFu;
        flash.mFlashAlpha = 1.0f;
        flash.mFadeInSteps = 2;
        flash.mFadeOutSteps = 4;
        flash.mRefreshRate = 20;
        flash.mIsFadingIn = true;
        mFlasher = std::make_unique<ComponentFlasher>(getName().toStdString() + "flash-box-opt-", flash);
        for (int i = 0; i < GetItemCount(); ++i)
            if (SmartComponent* item = GetItem(i))
                mFlasher->AddComponent(item, ComponentFlasher::kBackground, ComponentFlasher::kNoColour);
    }
}

void PartialSelector::InitAfterAllGUILoaded()
{
    const int a = ActivePartial();
    // The list is given the active partial before SetLastActive copies the list's selection into
    // the flags.
    SetCurrentIndex(a);
    SCList::SetLastActive(a, true);
    SetLastActive(a);
    for (int i = 0; i < GetItemCount(); ++i)
        UpdateItemStatus(i);
}

void PartialSelector::OnItemHover(SmartComponent* component)
{
    // Entering and leaving share this path because UpdateItemStatus asks the item itself whether
    // the mouse is over it. The list's current item is skipped.
    for (int i = 0; i < GetItemCount(); ++i)
        if (GetItem(i) == component && i != GetCurrentIndex())
            UpdateItemStatus(i);
}

void PartialSelector::onSmartComponentMouseEnter(SmartComponent* component, const juce::MouseEvent&)
{
    OnItemHover(component);
}

void PartialSelector::onSmartComponentMouseExit(SmartComponent* component, const juce::MouseEvent&)
{
    OnItemHover(component);
}

// ---- Blinking ------------------------------------------------------------------------------------------

void PartialSelector::Blink(int item)
{
    if (item < 0 || item >= kBlinkCounters || item >= GetItemCount())
        return;
    // Blinking again restarts the count. A timer already running keeps its interval, and this
    // count is then lowered by that interval.
    mBlink[static_cast<std::size_t>(item)] = kBlinkMs;
    if (!isTimerRunning())
        startTimer(kBlinkPeriodMs);
}

void PartialSelector::BlinkActive()
{
    const int item = ActivePartial();
    if (item < 0 || item >= kBlinkCounters || item >= GetItemCount())
        return;
    mBlink[static_cast<std::size_t>(item)] = kBlinkActiveMs;
    if (!isTimerRunning())
        startTimer(kBlinkActivePeriodMs);
}

void PartialSelector::timerCallback()
{
    // Counts go down by the interval in force, whichever of the two blinks started the timer.
    const int period = getTimerInterval();
    bool any = false;
    for (int i = 0; i < kBlinkCounters; ++i) {
        int& counter = mBlink[static_cast<std::size_t>(i)];
        // An idle or finished counter puts the item's normal look back. The count can pass below
        // zero: 900 lowered in steps of 200 ends at -100.
        if (counter <= 0) {
            UpdateItemStatus(i);
            continue;
        }
        any = true;
        SmartComponent* item = GetItem(i);
        if (item != nullptr) {
            if (mFlasher != nullptr)
                mFlasher->FlashComponent(item);
            // The images alternate from tick to tick. At 200 ms the counts 800, 600, 400, 200
            // leave 0, 200, 0, 200 modulo 400, so disabled, active, disabled, active.
            if (mAttributes.mImageMode)
                ShowImage(i, counter % (2 * period) != 0 ? mAttributes.mActiveImage : mAttributes.mDisabledImage);
            item->repaint();
        }
        counter -= period;
    }
    // The timer stops one tick after the last count runs out, so that this extra tick can restore
    // the looks.
    if (!any)
        stopTimer();
}

} // namespace Kestova::JuceKestovaLib
