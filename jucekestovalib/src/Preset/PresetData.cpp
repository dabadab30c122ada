/*
 * Builds and compares preset identities, rewrites the ids held in mapped string values, and forms
 * the names of slot parameters. The functions do not depend on one another and use no shared state
 * beyond the object they are called on.
 */
#include "jucekestovalib/src/Preset/PresetData.h"

#include "basictools/log/Log.h"

#include <cstring>
#include <stdexcept>

namespace Kestova::JuceKestovaLib {

PresetDataId::PresetDataId(std::string pack, std::string name, std::string type, std::string designer)
    : mName(std::move(name)), mPackName(std::move(pack)), mSoundDesigner(std::move(designer)), mType(std::move(type))
{
}

bool PresetDataId::operator==(const PresetDataId& other) const
{
    // Lists compare element by element, so the same tags in another order make two identities
    // unequal.
    return mName == other.mName && mSoundDesigner == other.mSoundDesigner && mPackName == other.mPackName &&
           mType == other.mType && mSubtype == other.mSubtype && mInstrumentId == other.mInstrumentId &&
           mIsFavorite == other.mIsFavorite && mCharacteristics == other.mCharacteristics &&
           mComment == other.mComment && mIsFactory == other.mIsFactory && mTimeLastSave == other.mTimeLastSave &&
           mInstrumentVersion == other.mInstrumentVersion && mReserved1 == other.mReserved1 &&
           mReserved2 == other.mReserved2 && mReserved3 == other.mReserved3 && mMode == other.mMode &&
           mTags == other.mTags;
}

void PresetData::RenumberMappedParameters(std::uint32_t first, std::uint32_t last)
{
    static constexpr char kPrefix[] = "__Mapped__";
    for (auto& [name, value] : mStringValues) {
        // The subtraction drops the array's closing NUL, so the first 10 characters are compared;
        // a shorter name cannot match.
        if (name.compare(0, sizeof kPrefix - 1, kPrefix) != 0)
            continue;
        // A mapped id is 4 little-endian bytes; a shorter value is damaged and stays as it is.
        if (value.size() < 4) {
            CLog::LogMessage("preset", LOG_WARNING, "mapped parameter ", name, " holds ", value.size(),
                             " bytes instead of a 4-byte id; left unchanged");
            continue;
        }
        // Read as unsigned: a signed byte such as 0x80 would widen to 0xFFFFFF80 and spoil the
        // higher bytes of the id.
        const auto* bytes = reinterpret_cast<const unsigned char*>(value.data());
        const std::uint32_t id = std::uint32_t(bytes[0]) | (std::uint32_t(bytes[1]) << 8) |
                                 (std::uint32_t(bytes[2]) << 16) | (std::uint32_t(bytes[3]) << 24);
        if (id == 0xFFFFFFFFu || id < first || id > last)
            continue;
        // With first 100 and last 199, id 150 becomes 0x80000032. The range test above keeps the
        // subtraction from wrapping.
        const std::uint32_t renumbered = (id - first) | 0x80000000u;
        // Written back in place, lowest byte first; a value longer than four bytes keeps the rest.
        for (int i = 0; i < 4; ++i)
            value[static_cast<std::size_t>(i)] = static_cast<char>((renumbered >> (8 * i)) & 0xFF);
    }
}

std::string MakeSlotParamName(std::int32_t slot, const std::string& name)
{
    if (slot == 0)
        return name;
    return "_Slot" + std::to_string(slot) + "_" + name;
}

} // namespace Kestova::JuceKestovaLib
