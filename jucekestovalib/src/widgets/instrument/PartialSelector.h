#pragma once

// "partialselector": a row (or column) of partial items, the list's children <name>_Item_1 ...,
// each shown in one of five looks: active (the partial being edited), selected, hovered, normal or
// disabled (muted, or silenced by another partial's solo). The states live in parameters: entry 0
// is the active partial (item 0 none, item k partial k - 1), entries 1 .. N the selected flags,
// and optionally N + 1 .. 2N the muted and 2N + 1 .. 3N the soloed flags. The list's selection
// reaches the parameters through the slot "PartialSelect_LastActive" (which the GUI XML connects
// to the list's "SCList_LastActive"); every item's status goes out on "PartialSelect_ItemStatus"
// (item, status), which the copy icons follow. Items can blink. Message thread only.

#include "jucekestovalib/src/DeclarativeUI/IViewControlled.h"
#include "jucekestovalib/src/DeclarativeUI/Signals.h"
#include "jucekestovalib/src/widgets/SCList.h"

#include <juce_events/juce_events.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib {

class ComponentFlasher;

struct PartialSelectorAttributes
{
    int mCount = 12; // "nb-partial"
    bool mUsesAlphas = false;
    bool mImageMode = false; // "partial-img-path" given
    std::string mImagePath;
    std::string mDefaultImage;
    std::string mSelectedImage;
    std::string mDisabledImage;
    std::string mActiveImage;
    juce::Colour mDefaultColour{0u};
    juce::Colour mHoverColour{0u};
    juce::Colour mSelectedColour{0u};
    juce::Colour mActiveColour{0u};
    bool mFlashPartial = false;
};

class PartialSelector : public SCList, public DeclarativeUI::IViewControlled, public juce::Timer
{
public:
    enum ItemStatus : std::int32_t { kDefault = 0, kSelected = 1, kHovered = 2, kActive = 3 };
    static constexpr int kBlinkCounters = 12;

    PartialSelector(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                    const std::vector<std::uint32_t>& paramIds, const PartialSelectorAttributes& attributes);
    ~PartialSelector() override;

    // Widget factory entry of "partialselector". Throws CException "Partial Editor - Missing
    // default image suffix" in image mode without "partial-default-img".
    static std::unique_ptr<PartialSelector> Create(XmlNode* element, const std::string& name,
                                                   DeclarativeUI::BuilderContext& context);

    using SCList::SetLastActive;
    // The list's selection into the parameters, `item` the active one (-1: none); an item at or
    // past N is ignored.
    void SetLastActive(int item);
    // Item i's look and the status it sends; nothing for an index that is no item.
    void UpdateItemStatus(int item);
    void Blink(int item);
    void BlinkActive();

    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded() override;
    void UpdateViewFromModel(std::int32_t paramId) override;
    void onSmartComponentMouseEnter(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentMouseExit(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void timerCallback() override;

    // What the widget last gave each item (for tests): status, colour or image file.
    int GetItemStatus(int item) const;
    // Image mode: the file last given to the item's "bg-image" (whether or not it exists).
    std::string GetItemImage(int item) const;
    bool IsSoloActive() const { return mSoloActive; }
    const PartialSelectorAttributes& GetPartialAttributes() const { return mAttributes; }

private:
    float Flag(std::size_t entry) const; // 0 past the list
    int ActivePartial() const; // value index of entry 0 - 1
    bool HasBlock(std::size_t first) const { return first < GetEntries().size(); }
    std::string ImageFile(int item, const std::string& suffix) const;
    void OnItemHover(DeclarativeUI::SmartComponent* component);

    PartialSelectorAttributes mAttributes;
    bool mSoloActive = false;
    std::vector<juce::Colour> mSavedForeground;
    std::vector<juce::Colour> mSavedBackground;
    std::vector<int> mStatuses;
    std::vector<std::string> mImages;
    void ShowImage(int item, const std::string& suffix);
    std::array<int, kBlinkCounters> mBlink{};
    std::unique_ptr<ComponentFlasher> mFlasher;
    DeclarativeUI::Signal<void(int, int)> mItemStatusSignal;
    DeclarativeUI::Signal<void(int)> mLastActiveSignal;
};

} // namespace Kestova::JuceKestovaLib
