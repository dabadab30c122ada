#pragma once

// Keeps the voice count chosen in the editor within what the unison setting allows: with u unison
// voices the count may not exceed (largest offered count) / u, rounded down to an offered count.
// While the constraint is on it lowers the voice count above that cap (remembering the value it
// replaced) and tells a component which voice-count items to disable ("DisableItem"); switched
// off, it puts the remembered count back. Bound to five parameters: poly mode, unison voices,
// voice count, hold, constraint. GUI XML element "unisonpolyconstrainer". Message thread only.

#include "jucekestovalib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucekestovalib/src/DeclarativeUI/Signals.h"
#include "jucekestovalib/src/actions/ActionSupport.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib::Actions {

class UnisonPolyConstrainer : public DeclarativeUI::ISmartComponentListener,
                              public ActionBinding,
                              public DeclarativeUI::Signals
{
public:
    UnisonPolyConstrainer(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                          const std::vector<std::uint32_t>& ids, bool invertPolyMode, std::vector<std::int32_t> voices);

    static std::unique_ptr<UnisonPolyConstrainer> Create(XmlNode* node, const std::string& name, BuilderContext& context);
    // "4,2,,8" -> 2, 4, 8: empty pieces skipped, each piece's leading integer, sorted; a count
    // below 1 or an empty list is refused.
    static std::vector<std::int32_t> ParseVoices(const std::string& text);

    void onSmartComponentClicked(DeclarativeUI::SmartComponent*, const juce::MouseEvent&) override {}
    void UpdateViewFromModel(std::int32_t paramId) override;
    void ApplyConstraint();

    std::int32_t GetCurrentVoices() const { return mCurrentVoices; }
    std::int32_t GetSavedVoices() const { return mSavedVoices; }
    std::int32_t GetUnisonCount() const { return mUnisonCount; }
    bool IsPolyModeOn() const { return mPolyModeOn; }
    const std::vector<std::int32_t>& GetVoiceList() const { return mVoices; }

private:
    std::uint32_t Id(std::size_t position) const { return GetEntries()[position].mParamId; }
    void SetVoiceIndex(std::size_t index);

    bool mPolyModeOn = false;
    bool mInvertPolyMode;
    bool mConstraintOn = true;
    bool mHoldOn = false;
    std::int32_t mUnisonCount = 1;
    std::int32_t mCurrentVoices = 1;
    std::int32_t mSavedVoices = 1;
    bool mVoicesReported = false;
    std::vector<std::int32_t> mVoices;
    std::vector<std::int32_t> mUnison;
    // (item index, disabled as 1 or 0): the signal table has no (int, bool) signature.
    DeclarativeUI::Signal<void(int, int)> mDisableItem;
};

} // namespace Kestova::JuceKestovaLib::Actions
