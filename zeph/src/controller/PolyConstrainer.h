#pragma once

// Keeps the unison and polyphony parameters consistent: raising the unison voice count above the
// polyphony raises the polyphony with it, lowering the polyphony below the unison lowers the
// unison. A third parameter suspends both rules while it is above 0.5 (the preset-loading switch
// in the product's actions file), and releasing it raises the polyphony once. A write keeps the
// origin of the change behind it, except that a host's change is answered as the controller's own
// so that the host learns the partner's new value. While the controller applies a preset the
// counts follow its values but nothing is written.
//
// Threads: created and notified on the controller's message thread, like every parameter action.

#include "jucekestovalib/src/DeclarativeUI/ConstantTables.h"
#include "wrapperlib/src/actions/IParamAction.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Kestova::WrapperLib::Zeph {

class PolyConstrainer : public IParamAction
{
public:
    static constexpr std::int32_t kDefaultMaxUnisonVoices = 8;
    // The voice counts the polyphony parameter's steps stand for, unless the element lists its own.
    static const std::vector<std::int32_t>& DefaultVoiceTable();

    // Reads a "polyconstrainer" element: attributes "max-unison-voices" and "poly-voices", and
    // three "param" children (unison, polyphony, suspending parameter). Data the rules cannot
    // index safely is refused with a CException: not exactly three known, distinct parameters,
    // an empty or non-numeric voice table, a count below 1, or more unison steps than table entries.
    static std::unique_ptr<PolyConstrainer> Create(const XmlNode* element, const ParamNameResolver& resolve,
                                                   IParamActionController& controller,
                                                   const JuceKestovaLib::DeclarativeUI::ConstantTables& constants);

    // "16, 8,4" -> {4, 8, 16}: comma-separated integers (leading blanks allowed, empty pieces
    // skipped), sorted ascending. Throws CException for a piece without a number or below 1.
    static std::vector<std::int32_t> ParseVoiceTable(const std::string& text);

    // Ids in the order unison, polyphony, suspending parameter. Registers on all three.
    PolyConstrainer(std::vector<std::uint32_t> paramIds, std::int32_t maxUnisonVoices,
                    std::vector<std::int32_t> voiceTable, IParamActionController& controller);

    void ParamChangedNotification(std::uint32_t paramId, const ParamValue& value, std::int32_t origin) override;

    std::int32_t GetUnisonCount() const { return mUnisonCount; }
    std::int32_t GetPolyphonyCount() const { return mPolyphonyCount; }
    bool IsSuspended() const { return mSuspended; }
    std::int32_t GetMaxUnisonVoices() const { return mMaxUnisonVoices; }
    const std::vector<std::int32_t>& GetVoiceTable() const { return mVoiceTable; }
    const std::vector<std::uint32_t>& GetParamIds() const { return mParamIds; }

private:
    // Polyphony up to the first table count that holds the unison; unison down to the last of
    // its counts the polyphony holds.
    void RaisePolyphony(std::int32_t origin);
    void LowerUnison(std::int32_t origin);

    IParamActionController& mController;
    std::vector<std::uint32_t> mParamIds;
    std::int32_t mMaxUnisonVoices;
    std::vector<std::int32_t> mVoiceTable;
    std::int32_t mUnisonCount = 1;
    std::int32_t mPolyphonyCount = 1;
    bool mSuspended = false;
    // The first unison change after creation only records the count: nothing read the
    // parameters at creation, so the polyphony count is not known yet.
    bool mFirstUnisonChange = true;
    // The last unison change was that first one: the next unison change acts even with the same
    // count, and so does the next polyphony change (the pair has not been checked yet).
    bool mUnisonOnlyRecorded = false;
    // Last, so the action leaves its parameters before anything else goes.
    std::vector<ParamRegistration> mRegistrations;
};

} // namespace Kestova::WrapperLib::Zeph
