/*
 * Turns a preset identity into a one-line description or a short display name, and collects
 * characteristic values by category.
 */
#include "jucekestovalib/src/Preset/InstrumentTable.h"
#include "jucekestovalib/src/Preset/PresetData.h"

namespace Kestova::JuceKestovaLib {

std::string PresetDataId::ToString() const
{
    const std::string mode = mMode == 1 ? "Multi" : "Single";
    std::string text = mode + "p : " + mName + " sd : " + mSoundDesigner + " pk : " + mPackName + " i : " +
                       GetInstrumentName(static_cast<unsigned>(mInstrumentId)) + " " + std::to_string(mVariationIndex) +
                       " t : " + mType + " st : " + mSubtype + " m : " + mode + " c : [";
    // Values "Warm" and "Dark" under "Mood" give " [Mood, Warm, Dark] "; a category without values
    // still appears, as " [Mood, ] ".
    for (const auto& [category, values] : mCharacteristics) {
        std::string joined;
        for (const std::string& value : values)
            joined += (joined.empty() ? "" : ", ") + value;
        text += " [" + category + ", " + joined + "] ";
    }
    return text + "] (" + (mIsFactory ? "Factory" : "User") + ")";
}

std::string PresetDataId::GetDisplayName() const
{
    return mName + " [" + mType + "][" + GetInstrumentName(static_cast<unsigned>(mInstrumentId)) + "]";
}

// The category is created on its first value; values keep their order of arrival and repeats are
// kept.
void AddValueToCharacteristics(const std::string& value, const std::string& category,
                               std::map<std::string, std::vector<std::string>>& characteristics)
{
    characteristics[category].push_back(value);
}

} // namespace Kestova::JuceKestovaLib
