#pragma once

// "effect-pedals": a pedal board of n effect slots from left to right. Each slot has an effect
// selector (value index 0: no effect). Slot 0 shows one of the board's "Pedal" children, chosen by
// its selector; every other slot shows one of the "Effect" children, moved to the slot. Picture
// cables join the board's input to the first occupied slot, each occupied slot to the next one and
// the last one to the output; the routing parameter chooses the "out" or the "direct out" cables.
// With no slot occupied a "no stomp" cable (or its direct variant) shows instead. An effect sits in
// one of the slots 1..n-1 at most. Message thread only.

#include "basictools/xml/XmlTools.h"
#include "jucekestovalib/src/DeclarativeUI/IViewControlled.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib {

namespace DeclarativeUI {
struct BuilderContext;
}

struct EffectPedalsAttributes
{
    std::string inImage;
    std::int32_t slotCount = 0;
    std::int32_t slotWidth = 0;
    std::vector<std::string> outImages;       // slot k's image at k
    std::vector<std::string> directOutImages; // slot k's image at k
    std::vector<std::string> linkImages;      // the cable spanning s slots at s - 1
    std::string noStompImage;
    std::string noStompDirectImage;
};

class EffectPedals : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    // `ids`: the routing parameter, then the selectors of slots 0 .. n-1. Throws CException for
    // fewer than two ids and for a slot count other than the attributes' "nb-slots".
    EffectPedals(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                 const std::vector<std::uint32_t>& ids, const EffectPedalsAttributes& attributes);
    ~EffectPedals() override;

    // The attribute record from the element (then its predefined style); throws CException for a
    // missing "nb-slots" or "slot-width" and for values that are not numbers.
    static EffectPedalsAttributes GetEffectPedalsAttribute(const XmlNode* element, DeclarativeUI::BuilderContext& context);
    static std::unique_ptr<EffectPedals> Create(XmlNode* element, const std::string& name,
                                                DeclarativeUI::BuilderContext& context);

    void UpdateAfterChildrenLoading() override;
    void UpdateLayout() override;
    void UpdateViewFromModel(std::int32_t paramId) override;
    // Shows exactly the cables of the current chain.
    void UpdateCables();

    // ---- Reads for tests --------------------------------------------------------------------------
    // The names of the cables shown, in the order the board made them (a direct-out cable, named
    // as its slot's out cable, with " (direct)" added).
    std::vector<std::string> GetShownCables() const;
    std::size_t GetSlotCount() const { return mSelectorIds.size(); }
    const std::vector<DeclarativeUI::SmartComponent*>& GetPedals() const { return mPedals; }
    const std::vector<DeclarativeUI::SmartComponent*>& GetEffects() const { return mEffects; }
    // The occupied slots of the last cable choice, ascending.
    const std::vector<std::int32_t>& GetOccupiedSlots() const { return mOccupied; }

private:
    std::int32_t ValueIndex(std::uint32_t paramId);
    // A cable of the board's own: null when its image is missing (logged with `what`).
    DeclarativeUI::SmartComponent* MakeCable(const std::string& name, const std::string& image, const char* what,
                                             int line);
    void Place(DeclarativeUI::SmartComponent& cable, juce::Rectangle<int> bounds, bool front);

    EffectPedalsAttributes mAttributes;
    float mSlotFraction;
    std::uint32_t mRoutingId;
    std::uint32_t mPedalSelectorId;
    std::vector<std::uint32_t> mSelectorIds; // slots 1 .. n-1
    std::vector<DeclarativeUI::SmartComponent*> mPedals;
    std::vector<DeclarativeUI::SmartComponent*> mEffects;
    std::vector<std::int32_t> mOccupied;
    // Per slot (null where its image was missing); the link list of slot a holds the cables to
    // a+1 .. n-1.
    std::vector<DeclarativeUI::SmartComponent*> mInCables;
    std::vector<DeclarativeUI::SmartComponent*> mOutCables;
    std::vector<DeclarativeUI::SmartComponent*> mDirectOutCables;
    std::vector<std::vector<DeclarativeUI::SmartComponent*>> mLinkCables;
    DeclarativeUI::SmartComponent* mNoStomp = nullptr;
    DeclarativeUI::SmartComponent* mNoStompDirect = nullptr;
    std::vector<DeclarativeUI::SmartComponent*> mAllCables;
    bool mBuilt = false;
};

} // namespace Kestova::JuceKestovaLib
