#pragma once

// "stomps": a row of effect slots, each showing the panel of the effect its selector chooses. An
// effect sits in one slot only: choosing for a slot the effect another slot holds gives that
// other slot the effect this one had (a swap). Two notification parameters ("Start Loading
// Stomps", "Stop Loading Stomps") bracket a preset load; when it ends, slots left on the empty
// value receive an effect no slot holds, and the widgets of every effect no slot holds go back to
// their defaults. "stomp-cable": a plain component that records the two slots its picture joins.
// Message thread only.

#include "basictools/xml/XmlTools.h"
#include "jucekestovalib/src/DeclarativeUI/IViewControlled.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib {

namespace DeclarativeUI {
struct BuilderContext;
}

class Stomps : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    static constexpr std::int32_t kMaxSlots = 64;

    // `ids` and `names`: the binding in XML order (a name per id, empty where none was given); the
    // first `slotCount` ids are the slot selectors. Throws CException for fewer ids than slots and
    // for a slot count outside 0..kMaxSlots.
    Stomps(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
           const std::vector<std::uint32_t>& ids, const std::vector<std::string>& names, std::int32_t slotCount);
    ~Stomps() override;

    // The widget factory's entry: the binding, "nb-effects" (required), then "empty-index".
    static std::unique_ptr<Stomps> Create(XmlNode* element, const std::string& name,
                                          DeclarativeUI::BuilderContext& context);

    void UpdateAfterChildrenLoading() override;
    void UpdateLayout() override;
    void UpdateViewFromModel(std::int32_t paramId) override;
    // Hides every panel, then shows in each slot the panel its selector chooses.
    void ShowSelectedPanels();

    void SetEmptyIndex(std::int32_t index) { mEmptyIndex = index; }
    std::int32_t GetEmptyIndex() const { return mEmptyIndex; }
    std::int32_t GetSlotCount() const { return static_cast<std::int32_t>(mSlotIds.size()); }
    const std::vector<DeclarativeUI::SmartComponent*>& GetPanels(std::size_t slot) const { return mPanels[slot]; }
    bool IsLoading() const { return mLoading; }
    std::int32_t GetStartLoadingId() const { return mStartLoadingId; }
    std::int32_t GetStopLoadingId() const { return mStopLoadingId; }

private:
    DeclarativeUI::IParameterController* ControllerOf(std::uint32_t paramId);
    std::int32_t ValueIndex(std::uint32_t paramId);
    // True when some slot's selector holds `index`.
    bool IsHeld(std::int32_t index);
    void ResetEffectWidgets(std::int32_t index);
    void EndOfLoad();

    std::vector<std::vector<DeclarativeUI::SmartComponent*>> mPanels;
    std::vector<std::uint32_t> mSlotIds;
    std::map<std::uint32_t, float> mStored;
    bool mLoaded = false;
    bool mLoading = false;
    std::int32_t mStartLoadingId = -1;
    std::int32_t mStopLoadingId = -1;
    std::int32_t mEmptyIndex = -1;
};

class StompCable : public DeclarativeUI::SmartComponent
{
public:
    StompCable(const std::string& name, std::int32_t fromSlot, std::int32_t toSlot)
        : SmartComponent(name), mFromSlot(fromSlot), mToSlot(toSlot)
    {
    }

    // Reads "from-slot" and "to-slot" (both required); throws CException for a missing one.
    static std::unique_ptr<StompCable> Create(XmlNode* element, const std::string& name);

    std::int32_t GetFromSlot() const { return mFromSlot; }
    std::int32_t GetToSlot() const { return mToSlot; }

private:
    std::int32_t mFromSlot;
    std::int32_t mToSlot;
};

} // namespace Kestova::JuceKestovaLib
