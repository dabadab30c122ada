#include "zeph/src/controller/PolyConstrainer.h"

#include "wrapperlib/src/VST3/ParamChangeOrigins.h"
#include "wrapperlib/src/actions/ActionForms.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <set>

namespace Kestova::WrapperLib::Zeph {

using namespace ActionForms;

namespace {

constexpr const char* kSource = "zeph/src/controller/PolyConstrainer";
constexpr std::size_t kUnison = 0;
constexpr std::size_t kPolyphony = 1;
constexpr std::size_t kSuspend = 2;

[[noreturn]] void Refuse(const std::string& text, int line)
{
    throw CException("[PolyConstrainer] " + text, kSource, line);
}

// The step a normalised value selects among `count` steps, always inside 0 .. count - 1. A
// value written back as step / (count - 1) reads as that same step despite float rounding.
std::size_t Step(float value, std::size_t count)
{
    if (count <= 1 || !(value > 0.0f))
        return 0;
    const double scaled = static_cast<double>(count - 1) * static_cast<double>(value) + 1e-4;
    if (scaled >= static_cast<double>(count - 1))
        return count - 1;
    return static_cast<std::size_t>(scaled);
}

// The normalised value of step `step` among `steps`.
float StepValue(std::size_t step, std::size_t steps)
{
    if (steps <= 1)
        return 0.0f;
    return std::clamp(static_cast<float>(step) / static_cast<float>(steps - 1), 0.0f, 1.0f);
}

// The origin of a write made for a change of origin `origin`. A change the host (or its MIDI
// mapping) made is answered as the controller's own, so the host hears of the partner it did not
// set and sends it to the audio side; every other origin is kept.
std::int32_t WriteOrigin(std::int32_t origin)
{
    if (origin == static_cast<std::int32_t>(kChangeFromHost) || origin == static_cast<std::int32_t>(kChangeFromMidiController))
        return static_cast<std::int32_t>(kChangeFromController);
    return origin;
}

// Leading blanks, an optional sign and digits, like atoi; false when no digit follows.
bool ReadLeadingInteger(const std::string& text, long long& number)
{
    std::size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        negative = text[at++] == '-';
    if (at >= text.size() || !std::isdigit(static_cast<unsigned char>(text[at])))
        return false;
    number = 0;
    for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at)
        number = std::min<long long>(number * 10 + (text[at] - '0'), std::numeric_limits<std::int32_t>::max());
    if (negative)
        number = -number;
    return true;
}

} // namespace

const std::vector<std::int32_t>& PolyConstrainer::DefaultVoiceTable()
{
    static const std::vector<std::int32_t> table{1, 2, 3, 4, 5, 6, 7, 8, 12, 16};
    return table;
}

std::vector<std::int32_t> PolyConstrainer::ParseVoiceTable(const std::string& text)
{
    std::vector<std::int32_t> table;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t comma = std::min(text.find(',', start), text.size());
        const std::string piece = text.substr(start, comma - start);
        start = comma + 1;
        if (piece.empty())
            continue;
        long long number = 0;
        if (!ReadLeadingInteger(piece, number))
            Refuse("poly-voices entry '" + piece + "' is not a number.", __LINE__);
        if (number < 1)
            Refuse("poly-voices entry '" + piece + "' is below one voice.", __LINE__);
        table.push_back(static_cast<std::int32_t>(number));
    }
    if (table.empty())
        Refuse("poly-voices '" + text + "' lists no voice count.", __LINE__);
    std::sort(table.begin(), table.end());
    return table;
}

std::unique_ptr<PolyConstrainer> PolyConstrainer::Create(const XmlNode* element, const ParamNameResolver& resolve,
                                                         IParamActionController& controller,
                                                         const ConstantTables& constants)
{
    std::int32_t maxUnison = kDefaultMaxUnisonVoices;
    if (const XmlAttribute* attribute = Attr(element, "max-unison-voices")) {
        long long number = 0;
        if (!ReadLeadingInteger(Text(attribute), number))
            Refuse("max-unison-voices '" + Text(attribute) + "' is not a number.", __LINE__);
        if (number < 1)
            Refuse("max-unison-voices must be at least 1, not " + Text(attribute) + ".", __LINE__);
        maxUnison = static_cast<std::int32_t>(number);
    }
    std::vector<std::int32_t> table = DefaultVoiceTable();
    if (const XmlAttribute* attribute = Attr(element, "poly-voices"))
        table = ParseVoiceTable(Text(attribute));
    if (static_cast<std::size_t>(maxUnison) > table.size())
        Refuse("max-unison-voices " + std::to_string(maxUnison) + " exceeds the " + std::to_string(table.size()) +
                   " entries of the voice table.",
               __LINE__);

    std::vector<std::uint32_t> ids;
    std::set<std::uint32_t> seen;
    ForEachElement(element, [&](const XmlNode* child) {
        if (NodeName(child) != "param")
            return;
        const XmlAttribute* nameAttribute = Attr(child, "name");
        if (nameAttribute == nullptr)
            return;
        const std::string name = WithConstants(Text(nameAttribute), constants);
        const std::uint32_t id = resolve(name);
        if (id == kUnknownParamId)
            Refuse("unknown parameter '" + name + "'.", __LINE__);
        if (!seen.insert(id).second)
            Refuse("parameter '" + name + "' is given twice.", __LINE__);
        ids.push_back(id);
    });
    if (ids.size() != 3)
        Refuse("needs exactly 3 param children (unison, polyphony, suspend), not " + std::to_string(ids.size()) + ".",
               __LINE__);
    return std::make_unique<PolyConstrainer>(std::move(ids), maxUnison, std::move(table), controller);
}

PolyConstrainer::PolyConstrainer(std::vector<std::uint32_t> paramIds, std::int32_t maxUnisonVoices,
                                 std::vector<std::int32_t> voiceTable, IParamActionController& controller)
    : mController(controller)
    , mParamIds(std::move(paramIds))
    , mMaxUnisonVoices(maxUnisonVoices)
    , mVoiceTable(std::move(voiceTable))
{
    if (mParamIds.size() != 3 || mVoiceTable.empty() || mMaxUnisonVoices < 1 ||
        static_cast<std::size_t>(mMaxUnisonVoices) > mVoiceTable.size())
        Refuse("inconsistent parameters or voice table.", __LINE__);
    std::sort(mVoiceTable.begin(), mVoiceTable.end());
    mRegistrations.reserve(mParamIds.size());
    for (const std::uint32_t id : mParamIds)
        mRegistrations.emplace_back(controller, id, this);
}

void PolyConstrainer::ParamChangedNotification(std::uint32_t paramId, const ParamValue& value, std::int32_t origin)
{
    if (value.HoldsData())
        return;
    const float v = value.GetFloat();
    // While a preset is applied its values arrive one by one in any order: the counts follow
    // them, but nothing is written back into the preset being loaded.
    const bool loading = mController.IsPresetLoading();
    if (paramId == mParamIds[kSuspend]) {
        mSuspended = v > 0.5f;
        if (!mSuspended && !loading)
            RaisePolyphony(origin);
    }
    // A count that did not change rewrites nothing: a host (or the controller after a state or
    // preset load) that sends a value again would otherwise make the partner follow a pair the
    // load left as it was stored.
    if (paramId == mParamIds[kUnison]) {
        const std::int32_t count = mVoiceTable[Step(v, static_cast<std::size_t>(mMaxUnisonVoices))];
        const bool changed = count != mUnisonCount;
        mUnisonCount = count;
        if (mFirstUnisonChange || mSuspended || loading) {
            mUnisonOnlyRecorded = mFirstUnisonChange;
            mFirstUnisonChange = false;
        } else {
            if (changed || mUnisonOnlyRecorded)
                RaisePolyphony(origin);
            mUnisonOnlyRecorded = false;
        }
    } else if (paramId == mParamIds[kPolyphony]) {
        const std::int32_t count = mVoiceTable[Step(v, mVoiceTable.size())];
        const bool changed = count != mPolyphonyCount;
        mPolyphonyCount = count;
        // Notifications reach the rule through the controller's queue, which keeps a parameter's
        // latest value only: changes made faster than the queue is served arrive as one, so a
        // polyphony that looks unchanged may still be the first one seen against a unison count
        // that was only recorded. That pair has never been checked, so the rule checks it.
        if ((changed || mUnisonOnlyRecorded) && !mSuspended && !loading) {
            mUnisonOnlyRecorded = false;
            if (mPolyphonyCount < mUnisonCount)
                LowerUnison(origin);
        }
    }
}

// Written as table steps, which are the counts themselves with the default table (count c at
// step c - 1) and stay right with any other: the value read back is the count written.
void PolyConstrainer::RaisePolyphony(std::int32_t origin)
{
    if (mPolyphonyCount >= mUnisonCount)
        return;
    const auto at = std::lower_bound(mVoiceTable.begin(), mVoiceTable.end(), mUnisonCount);
    const std::size_t step = at == mVoiceTable.end() ? mVoiceTable.size() - 1 : static_cast<std::size_t>(at - mVoiceTable.begin());
    mPolyphonyCount = mVoiceTable[step];
    mController.SetParamValue(WriteOrigin(origin), mParamIds[kPolyphony], ParamValue(StepValue(step, mVoiceTable.size())));
}

void PolyConstrainer::LowerUnison(std::int32_t origin)
{
    const auto steps = static_cast<std::size_t>(mMaxUnisonVoices);
    std::size_t step = 0;
    while (step + 1 < steps && mVoiceTable[step + 1] <= mPolyphonyCount)
        ++step;
    mUnisonCount = mVoiceTable[step];
    mController.SetParamValue(WriteOrigin(origin), mParamIds[kUnison], ParamValue(StepValue(step, steps)));
}

} // namespace Kestova::WrapperLib::Zeph
