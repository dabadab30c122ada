#pragma once

// The records of the macro mapping model: what the mapping configuration file says (families,
// default targets with their conditions and curves, default macros, per-instrument lists) and
// what a slot's parameters make of it (sources, macro entries, curves). Plain values, owned by
// the mapping manager and used on the message thread.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace Kestova::WrapperLib {

// Bounds that a broken or hostile configuration file cannot pass. The file is product data but
// lies in a user-writable folder: every count it gives is checked before it sizes anything.
namespace MappingLimits {
// Repetitions of one "block" element.
constexpr std::uint32_t kMaxBlockCount = 64;
// Elements nested below "rootnode" through blocks.
constexpr int kMaxBlockDepth = 16;
// Families a file may define in all (blocks multiply).
constexpr std::size_t kMaxFamilies = 4096;
// Highest "id" of a "slot" page: the manager has three slots.
constexpr std::uint32_t kMaxSlotPageId = 2;
// Values one "for" element may run through.
constexpr std::int64_t kMaxForValues = 256;
// Steps of a stepped curve (a curve of n steps uses n + 1 of at most 32 points).
constexpr std::size_t kMaxEnvelopeSteps = 31;
// Single-mapping sources followed from one to the next before the chain is cut.
constexpr int kMaxChainSteps = 8;
// Points a curve needs at least: its two ends.
constexpr std::int64_t kMinEnvelopePoints = 2;
} // namespace MappingLimits

// Instrument indexes of the maker's instrument table.
constexpr std::int32_t kMappingInstrumentCount = 62;

// ---- Read from the configuration file -----------------------------------------------------

// Range and amount curve given to a mapping that takes a target. Texts: numbers or expressions
// over "_CUR_" (the target's value when the mapping is made); empty means the default.
struct MappingCurveValues
{
    std::string min;     // default 0
    std::string max;     // default 1
    std::string envYMin; // default 0
    std::string envXMid; // default 0.5
    std::string envYMid; // the middle point exists only when this is not empty
    std::string envYMax; // default 1
    std::vector<std::string> envSteps;
};

// One alternative target, chosen from other parameters' state. A float of -1 means "no test".
struct TargetCondition
{
    std::string ifParam; // "1": always
    float value = -1.0f;
    float greaterThan = -1.0f;
    float lessThan = -1.0f;
    float discreteValue = -1.0f;
    float notDiscreteValue = -1.0f;
    bool sampleActive = false;
    std::string param;
    std::string displayName;
    std::string andIfParam;
    float andDiscreteValue = -1.0f;
    float andNotDiscreteValue = -1.0f;
    float andValue = -1.0f;
    float andNotValue = -1.0f;
    float andGreaterThan = -1.0f;
    float andLessThan = -1.0f;
    std::string and2IfParam;
    float and2Value = -1.0f;
    float and2NotValue = -1.0f;
    float and2DiscreteValue = -1.0f;
    float and2NotDiscreteValue = -1.0f;
    std::string elseParam;
    std::string elseDisplayName;
    MappingCurveValues curve;
};

// The parameter used instead of a target's name while a controller model is selected.
struct LayoutAlternative
{
    std::string name;
    std::string param;
};

// One "dest" element: one default target of a mapping.
struct DefaultTarget
{
    std::string name; // "-": skipped by selector lists
    std::string displayName;
    bool selectable = true;
    MappingCurveValues curve;
    std::vector<TargetCondition> conditions;
    std::vector<LayoutAlternative> layouts;
};

using DefaultTargetPage = std::vector<DefaultTarget>;

struct DefaultMacro
{
    std::vector<DefaultTarget> targets;
    std::string name;
    std::string displayParamName;
};

struct FollowUpRule
{
    std::string sourceName;
    std::string dest1;
    float value1 = 0.0f;
    float condition1 = -1.0f;
    std::string dest2;
    float value2 = 1.0f;
    float condition2 = -1.0f;
};

struct NameParamLink
{
    std::string paramName;
    std::string nameParamName;
};

struct DisplayNameOverride
{
    std::string paramName;
    std::string displayName;
    std::string condParam; // empty: no condition
    std::int32_t condItemIndex = -1;
};

// ---- Families -----------------------------------------------------------------------------

enum MappingFamilyType : std::int32_t
{
    kFamilyDest = 0,
    kFamilyInstrument = 1,
    kFamilySlot = 2,
};

constexpr std::int32_t kDestSlotCurrent = -1;
constexpr std::int32_t kDestSlotAny = -2;

struct MappingFamily
{
    std::string name;
    std::int32_t type = kFamilyDest;
    std::vector<DefaultTargetPage> pages;
    bool defaultMapping = true;
    std::string slotPrefixes[3];
    std::int32_t index = -1;
    std::int32_t destSlot = kDestSlotCurrent;
};

// ---- Built from a slot's parameters ---------------------------------------------------------

struct MacroEnvelope
{
    std::int32_t envParam = -1; // its value selects the last active point
    std::vector<std::int32_t> pointXParams;
    std::vector<std::int32_t> pointYParams;
    std::int32_t paramCount = 0;
    std::int64_t points = 0;
};

// All mapping and helper parameters of one family within one slot; parallel vectors, one
// element per mapping in declaration order.
struct MacroEntry
{
    std::vector<std::int32_t> mappingParams;
    std::vector<std::int32_t> sources;
    std::vector<std::int32_t> amountParams;
    std::vector<std::int32_t> baseValueParams;
    std::vector<std::int32_t> totalValueParams;
    std::vector<std::int32_t> minValueParams;
    std::vector<std::int32_t> maxValueParams;
    std::vector<MacroEnvelope> envelopes;
    std::int64_t pointsPerEnvelope = 0;
    std::set<std::string> names;
};

struct MappableInfo
{
    const MappingFamily* family = nullptr;
    std::string name;
    std::string mappingParam;
    std::int32_t nbMapping = 1;
    std::int32_t slot = -1; // -1: the manager's current slot
};

class IMappingSelectorView;

struct SlotMappingData
{
    std::int32_t slot = 0;
    std::int32_t instrument = 0;
    bool selectButtonHeld = false;
    std::map<std::string, MacroEntry> macros;
    std::vector<std::int32_t> macroParams;
    std::vector<std::int32_t> macroNameParams;
    std::vector<std::string> macroNames;
    std::map<std::int32_t, MappableInfo> mappables;
    std::map<std::int32_t, std::vector<IMappingSelectorView*>> selectors;
    std::set<std::int32_t> listenedTargets;
};

// One mapping as seen from its target.
struct MappingAmountInfo
{
    std::int32_t source = -1;
    float sourceValue = -1.0f; // -1: the source's current value
    std::int32_t baseValueParam = -1;
    std::int32_t totalValueParam = -1;
    std::int32_t minValueParam = -1;
    std::int32_t maxValueParam = -1;
    std::int32_t amountParam = -1;
    MacroEnvelope curve;
};

// The text up to and including its last character that is not a decimal digit; a text made
// only of digits is returned whole.
std::string StripTrailingDigits(const std::string& text);

// The entry key of macro position k (0-based): "Macro" + (k + 1) + "_Mapped".
std::string MacroEntryName(std::size_t position);

} // namespace Kestova::WrapperLib
