/*
 * Builds the per-slot mapping model from parameter descriptors, tears it down again, and holds the
 * checked parameter reads and writes that this work goes through. Init resolves the framework ids,
 * then makes slot 0's macro list, loads the families and makes slot 0's source table, which looks
 * its families up by name. InitializeSlot walks a slot's internal parameters and groups them into
 * macro entries, whose lists run in parallel by mapping index. ClearSlot takes that model away and
 * empties the mapping parameters of other slots that point into the cleared one. A mapping is a
 * target id stored as four bytes in a data parameter, and -1 stands for no id throughout.
 */
#include "wrapperlib/src/Macros/ParamMappingMgr.h"

#include "basictools/Exception.h"
#include "basictools/log/LogForms.h"
#include "basictools/strings/MappingEntryMatch.h"
#include "wrapperlib/src/Params/IParamManager.h"
#include "wrapperlib/src/Params/InstrumentParamDescProxy.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace Kestova::WrapperLib {

namespace {

constexpr std::int32_t kOriginSystem = 2;
// The product's own instrument in the instrument table: slot 0's when none is given.
constexpr std::int32_t kDefaultInstrument = 51;

// The internal bit has to go before the division, or an internal parameter would land in a wrong
// slot. An id of -1 has no meaningful slot: ClearSlot tests for it first, and FindSourceInOwnSlot
// checks the range of the result.
std::int32_t SlotOf(std::int32_t id)
{
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(id) & ~kInternalParamBit) / kParamIdsPerSlot);
}

} // namespace

// Gives the key under which numbered parameters are grouped: "Macro1_Mapped3" becomes
// "Macro1_Mapped", while "Macro1_Mapped" stays as it is because its digit is not at the end.
std::string StripTrailingDigits(const std::string& text)
{
    std::size_t end = text.size();
    while (end > 0 && text[end - 1] >= '0' && text[end - 1] <= '9')
        --end;
    // A text of digits alone comes back whole, so a non-empty name never turns into an empty key.
    return end == 0 ? text : text.substr(0, end);
}

// Takes a 0-based position: 0 gives "Macro1_Mapped". The result has to equal the keys
// InitializeSlot makes with StripTrailingDigits, since IsMacroMapped looks entries up by it.
std::string MacroEntryName(std::size_t position)
{
    return "Macro" + std::to_string(position + 1) + "_Mapped";
}

ParamMappingMgr::ParamMappingMgr(IParamManager* paramManager, JuceKestovaLib::IMidiAssignmentManager* midiAssignments,
                                 InstrumentParamDescProxy* descriptors, OutputMidiManager* midiOutput)
    : mParamManager(paramManager)
    , mMidiAssignmentManager(midiAssignments)
    , mDescriptors(descriptors)
    , mMidiOutput(midiOutput)
{
    mTargetBaseValues.reserve(100);
    static_cast<void>(mMidiOutput);
}

ParamMappingMgr::~ParamMappingMgr()
{
    // Widgets still registered outlive the manager: they forget it now.
    if (mMacroPanel != nullptr)
        mMacroPanel->OnMappingManagerGone();
    mMacroPanel = nullptr;
    // The lists are walked while the views are told, so a view's OnMappingManagerGone must not add
    // or remove registrations.
    for (SlotMappingData& data : mSlots) {
        for (auto& [id, views] : data.selectors) {
            for (IMappingSelectorView* view : views)
                view->OnMappingManagerGone();
        }
        data.selectors.clear();
    }
    // No audio thread reads any more: the controller has stopped processing before it goes.
    delete mEngineSnapshot.exchange(nullptr);
    // The manager owns its snapshots through raw pointers, the published one as well as those
    // replaced but not freed yet.
    for (EngineSnapshot* retired : mRetiredSnapshots)
        delete retired;
}

// ---- Parameter access -------------------------------------------------------------------------

const ParamInterface* ParamMappingMgr::FindParam(std::int32_t id) const
{
    // The test comes before the cast, which would turn -1 into the ordinary-looking id 0xFFFFFFFF.
    if (mParamManager == nullptr || id == -1)
        return nullptr;
    // GetParam reports an unknown id by throwing; here that becomes null, so the readers below can
    // treat it as an absent parameter.
    try {
        return &mParamManager->GetParam(static_cast<std::uint32_t>(id));
    } catch (const std::exception&) {
        return nullptr;
    }
}

// Fails for an absent parameter and for one that holds data bytes instead of a number; `value` is
// then left untouched.
bool ParamMappingMgr::ReadFloat(std::int32_t id, float& value) const
{
    const ParamInterface* param = FindParam(id);
    if (param == nullptr || param->GetValue().HoldsData())
        return false;
    value = param->GetValue().GetFloat();
    return true;
}

float ParamMappingMgr::FloatOr(std::int32_t id, float fallback) const
{
    float value = fallback;
    return ReadFloat(id, value) ? value : fallback;
}

// The answer -1 covers both an absent parameter and a stored "no target", so callers cannot tell
// the two apart.
std::int32_t ParamMappingMgr::ReadInt32(std::int32_t id) const
{
    const ParamInterface* param = FindParam(id);
    if (param == nullptr)
        return -1;
    // A value shorter than four bytes reads as no mapping; a longer one by its first four.
    const ParamValue& value = param->GetValue();
    if (value.GetByteCount() < sizeof(std::int32_t))
        return -1;
    std::int32_t v = -1;
    // Copied bytewise because the data is a plain byte buffer, which need not be aligned for a
    // 32-bit read.
    std::memcpy(&v, value.GetDataBytes(), sizeof(v));
    return v;
}

// An id of -1 is dropped silently, so the padded places of a macro entry can be passed without a
// test.
void ParamMappingMgr::WriteFloat(std::int32_t origin, std::int32_t id, float value)
{
    if (mParamManager != nullptr && id != -1)
        mParamManager->SetParamValue(origin, static_cast<std::uint32_t>(id), ParamValue(value));
}

// Stores the number's four bytes in the machine's own order, the same form ReadInt32 copies back.
void ParamMappingMgr::WriteInt32(std::int32_t origin, std::int32_t id, std::int32_t value)
{
    if (mParamManager == nullptr || id == -1)
        return;
    ParamValue data;
    data.SetData(&value, sizeof(value));
    mParamManager->SetParamValue(origin, static_cast<std::uint32_t>(id), data);
}

void ParamMappingMgr::WriteText(std::int32_t origin, std::int32_t id, const std::string& text)
{
    const ParamInterface* param = FindParam(id);
    if (param == nullptr || !param->GetValue().HoldsData())
        return;
    // The parameter's present size decides the length: with 8 bytes, "Cutoff" is followed by two
    // zeros, while "Resonance" is cut to "Resonanc" and has no terminating zero.
    std::vector<char> bytes(static_cast<std::size_t>(param->GetValue().GetByteCount()), '\0');
    std::memcpy(bytes.data(), text.data(), std::min(text.size(), bytes.size()));
    ParamValue data;
    data.SetData(bytes.data(), bytes.size());
    mParamManager->SetParamValue(origin, static_cast<std::uint32_t>(id), data);
}

// Does no test for -1 or a null descriptor proxy, unlike the value readers; the caller has to hold
// a resolved id, as BuildMacroList checks for Macro Edited.
const ParamDescriptor& ParamMappingMgr::Descriptor(std::int32_t id) const
{
    return mDescriptors->GetDescriptor(static_cast<std::uint32_t>(id));
}

// On false `id` keeps what it held, so a caller can preset it to -1 and use it as the answer.
bool ParamMappingMgr::ResolveName(std::int32_t slot, const std::string& name, std::int32_t& id) const
{
    if (slot < 0 || slot >= static_cast<std::int32_t>(kSlotCount) || name.empty())
        return false;
    const std::optional<std::uint32_t> index = mDescriptors->FindParamIndex(slot, name);
    if (!index)
        return false;
    id = static_cast<std::int32_t>(MakeParamId(slot, *index));
    return true;
}

// Turns a normalised value into a list position: with 4 items, 0.5 gives 2, and 1.0 gives 4, which
// is capped to the last index 3. An absent parameter counts as 0.
std::int32_t ParamMappingMgr::ItemIndex(std::int32_t id) const
{
    const auto n = static_cast<std::int32_t>(Descriptor(id).GetItemCount());
    if (n < 1)
        return 0;
    const float v = FloatOr(id, 0.0f);
    const float scaled = static_cast<float>(n) * v;
    // Written as a negated comparison so that NaN, which fails each comparison, also ends at item
    // 0 and not in the conversion below.
    if (!(scaled >= 0.0f))
        return 0;
    // The float is limited before the cast because converting one beyond the integer's range is
    // undefined behaviour.
    return std::min(static_cast<std::int32_t>(std::min(scaled, 1.0e6f)), n - 1);
}

// A negative slot means "whichever slot is current", so the result can change with mCurrentSlot
// for the same source.
std::int32_t ParamMappingMgr::EffectiveSlot(const MappableInfo& info) const
{
    return info.slot < 0 ? static_cast<std::int32_t>(mCurrentSlot) : info.slot;
}

const MappableInfo* ParamMappingMgr::FindSourceInAnySlot(std::int32_t id) const
{
    for (const SlotMappingData& data : mSlots) {
        const auto found = data.mappables.find(id);
        if (found != data.mappables.end())
            return &found->second;
    }
    return nullptr;
}

// Looks only in the slot the id itself belongs to; BuildSourceTable files each source there. The
// pointer is into that slot's map and dies when the table is rebuilt or the part is cleared.
const MappableInfo* ParamMappingMgr::FindSourceInOwnSlot(std::int32_t id) const
{
    const std::int32_t slot = SlotOf(id);
    if (slot < 0 || slot >= static_cast<std::int32_t>(kSlotCount))
        return nullptr;
    const auto& mappables = mSlots[static_cast<std::size_t>(slot)].mappables;
    const auto found = mappables.find(id);
    return found != mappables.end() ? &found->second : nullptr;
}

// The answer points into mMappingFamilies and is void once that vector is replaced or grows; the
// first family of a name wins.
const MappingFamily* ParamMappingMgr::FindFamily(const std::string& name) const
{
    for (const MappingFamily& family : mMappingFamilies) {
        if (family.name == name)
            return &family;
    }
    return nullptr;
}

// Sources point into the family list: after it was replaced they find their family again.
void ParamMappingMgr::RelinkSources()
{
    // A source whose family no longer exists gets null here, which is why InitializeSlot tests the
    // pointer before it reads the family's name.
    for (SlotMappingData& data : mSlots) {
        for (auto& [id, info] : data.mappables)
            info.family = FindFamily(StripTrailingDigits(info.mappingParam));
    }
}

// ---- Life cycle -------------------------------------------------------------------------------

void ParamMappingMgr::ResolveFrameworkIds()
{
    mFramework = FrameworkIds{};
    // Both forms of "absent" have the same bits: -1 as a signed id is kNone as an unsigned one,
    // and IdOrMinus turns it back.
    const auto id = [&](const char* name) {
        std::int32_t found = -1;
        return ResolveName(0, name, found) ? static_cast<std::uint32_t>(found) : kNone;
    };
    mFramework.controllerTabSelect = id("ControllerTabSelect1");
    mFramework.mapAssignModeOn = id("MapAssignModeOn");
    mFramework.mapControllerTab = id("MapControllerTab");
    mFramework.macroEdited = id("Macro Edited");
    mFramework.macroMinMaxMode = id("MacroMinMaxMode");
    mFramework.currentMapAssignTarget = id("CurrentMapAssignTargetParamId");
    mFramework.macroAssignedChanged = id("MacroAssignedParamIdChanged");
    mFramework.midiAssign = id("MIDI Assign");
    mFramework.midiControllerName = id("MidiControllerName");
    mFramework.midiLearnTarget = id("CurrentParamIdSelectedForMidiCCAssignment");
    mFramework.midiController = id("MIDI Controller");
}

// Leaves out three resolved ids, macroAssignedChanged, midiLearnTarget and midiController: changes
// of those do not reach OnParamChanged by this registration.
std::vector<std::uint32_t> ParamMappingMgr::ListenedFrameworkIds() const
{
    std::vector<std::uint32_t> ids;
    for (std::uint32_t id : {mFramework.midiAssign, mFramework.midiControllerName, mFramework.mapAssignModeOn,
                             mFramework.mapControllerTab, mFramework.macroEdited, mFramework.currentMapAssignTarget,
                             mFramework.macroMinMaxMode}) {
        if (id != kNone)
            ids.push_back(id);
    }
    // Just the first tab parameter is resolved by name, so the three must have consecutive ids: a
    // first id of 40 listens to 40, 41 and 42.
    if (mFramework.controllerTabSelect != kNone) {
        for (std::uint32_t k = 0; k < 3; ++k)
            ids.push_back(mFramework.controllerTabSelect + k);
    }
    return ids;
}

bool ParamMappingMgr::Init(IPresetManager* presetManager, std::int32_t instrument)
{
    // A repeated call changes nothing and answers true, even if the first one answered false for a
    // refused configuration.
    if (mInitDone)
        return true;
    mInitDone = true;
    mPresetManager = presetManager;
    mSlots[0].instrument = instrument;
    for (std::uint32_t s = 0; s < kSlotCount; ++s)
        mSlots[s].slot = static_cast<std::int32_t>(s);
    ResolveFrameworkIds();
    // The answer is not used: a mismatch in the macro counts is logged and the set-up goes on.
    BuildMacroList(0);
    bool loaded = false;
    try {
        loaded = LoadConfig();
    } catch (const std::exception& error) {
        // The instrument plays on: its macros keep working, without default targets.
        KLOG_AT("parameters", LOG_ERROR, "The mapping file was refused, the macros have no default targets: ",
                error.what());
        // Sources hold pointers into this vector, so relinking has to follow. It matters when Init
        // runs again after Terminate, because slot 0's sources survive ClearSlot.
        mMappingFamilies.clear();
        AppendBuiltInMacroFamilies(mMappingFamilies);
        RelinkSources();
    }
    BuildSourceTable(0);
    if (mParamManager != nullptr) {
        // The registered ids are kept so that Terminate withdraws from exactly these, without
        // resolving the names again.
        mListening = ListenedFrameworkIds();
        for (std::uint32_t id : mListening)
            mParamManager->RegisterParamListener(id, this);
    }
    return loaded;
}

// Clears the slots while the parameter manager is still in use, since ClearSlot writes -1 into
// mapping parameters and withdraws the target listeners through it.
void ParamMappingMgr::Terminate()
{
    for (std::uint32_t s = 0; s < kSlotCount; ++s)
        ClearSlot(s);
    if (mParamManager != nullptr) {
        for (std::uint32_t id : mListening)
            mParamManager->UnregisterParamListener(id, this);
    }
    mListening.clear();
    mPresetManager = nullptr;
    // A controller initialised again after its termination builds the model again.
    mInitDone = false;
}

// A macro is a mappable host parameter with more than one mapping; single-mapping controls are
// left to BuildSourceTable. The three lists run in parallel by macro position. On false they are
// built all the same, so the answer reports a mismatch and does not mean an empty slot.
bool ParamMappingMgr::BuildMacroList(std::uint32_t slot)
{
    if (slot >= kSlotCount)
        return false;
    SlotMappingData& data = mSlots[slot];
    data.macroParams.clear();
    data.macroNameParams.clear();
    data.macroNames.clear();
    const auto s = static_cast<std::int32_t>(slot);
    const std::size_t vstCount = mDescriptors->GetVstParamCount(s);
    for (std::uint32_t i = 0; i < vstCount; ++i) {
        const ParamDescriptor& d = mDescriptors->GetDescriptor(s, i);
        if (d.mMappable && d.mMappingCount > 1)
            data.macroParams.push_back(static_cast<std::int32_t>(MakeParamId(s, i)));
    }
    const std::size_t internalCount = mDescriptors->GetInternalParamCount(s);
    for (std::uint32_t i = 0; i < internalCount; ++i) {
        if (mDescriptors->GetDescriptor(s, i | kInternalParamBit).mIsMacroName)
            data.macroNameParams.push_back(static_cast<std::int32_t>(MakeParamId(s, i | kInternalParamBit)));
    }
    // An instrument without any name parameters is accepted: each macro gets -1 as its name id,
    // and no error is logged.
    if (data.macroNameParams.empty())
        data.macroNameParams.assign(data.macroParams.size(), -1);
    bool ok = true;
    if (data.macroNameParams.size() != data.macroParams.size()) {
        KLOG_AT("parameters", LOG_ERROR, "There is ", data.macroParams.size(), " macro parameters, but there is ",
                data.macroNameParams.size(),
                " parameters to give the name of these macros. These numbers should be equal.");
        // Forces the lists to equal length: 8 macros with 6 name parameters get two -1 at the end,
        // and surplus name parameters are cut off.
        data.macroNameParams.resize(data.macroParams.size(), -1);
        ok = false;
    }
    data.macroNames.resize(data.macroParams.size());
    const std::size_t items =
        mFramework.macroEdited != kNone ? Descriptor(static_cast<std::int32_t>(mFramework.macroEdited)).GetItemCount() : 0;
    // Counts the macros of mCurrentSlot, not of `slot`. They are the same slot when InitializeSlot
    // calls, since it sets mCurrentSlot first. The limit keeps the index valid because
    // SetCurrentSlot accepts any number.
    const std::size_t macros = mSlots[std::min(mCurrentSlot, kSlotCount - 1)].macroParams.size();
    if (items != macros) {
        KLOG_AT("parameters", LOG_ERROR, "The parameter Macro Edited has ", items, " macros, but there are actually ",
                macros,
                " macro parameters defined in the XML.\n[LOG] ## (A macro is a param with mappable=\"1\" and "
                "nb_mapping=\"X\", X > 1)");
        return false;
    }
    return ok;
}

// Needs the families to be loaded, as each source stores a pointer to its own. Rebuilding voids
// earlier pointers to this slot's MappableInfo records.
void ParamMappingMgr::BuildSourceTable(std::uint32_t slot)
{
    if (slot >= kSlotCount)
        return;
    SlotMappingData& data = mSlots[slot];
    data.mappables.clear();
    // Selectors already registered (an editor open while the table is built again) stay with
    // their source when it is still one.
    std::map<std::int32_t, std::vector<IMappingSelectorView*>> registered;
    registered.swap(data.selectors);
    const auto s = static_cast<std::int32_t>(slot);
    const std::size_t vstCount = mDescriptors->GetVstParamCount(s);
    for (std::uint32_t i = 0; i < vstCount; ++i) {
        const ParamDescriptor& d = mDescriptors->GetDescriptor(s, i);
        if (!d.mMappable)
            continue;
        const std::string mappingParam = d.mMappingParam.str();
        const std::string familyName = StripTrailingDigits(mappingParam);
        const MappingFamily* family = FindFamily(familyName);
        // A source without a family is left out of the table, so InitializeSlot later finds no
        // owner for its helper parameters either.
        if (family == nullptr) {
            KLOG_AT("parameters", LOG_ERROR, "Couldn't find parameter ", familyName, " in the list of mapped parameters.");
            continue;
        }
        const auto id = static_cast<std::int32_t>(MakeParamId(s, i));
        // A source of slot 0 takes its target slot from the descriptor, where a negative number
        // means the current slot; a part's source always maps within its own part.
        data.mappables[id] = MappableInfo{family, d.mName, mappingParam, d.mMappingCount, s == 0 ? d.mMappedSlot : s};
        auto& views = data.selectors[id];
        if (const auto kept = registered.find(id); kept != registered.end())
            views = std::move(kept->second);
    }
}

// The match also depends on mCurrentSlot, so that has to be set before asking; InitializeSlot does
// this at its start.
bool ParamMappingMgr::MappingParamMatchesSource(const std::string& mappingParamName, std::int32_t slot,
                                                const MappableInfo& source) const
{
    return MatchesMappingEntry(MappingEntryKey{source.mappingParam, source.nbMapping, source.slot}, mappingParamName,
                               slot, static_cast<std::int32_t>(mCurrentSlot));
}

// Slot 0 should be set up before the parts, because they copy its hardware ranges. Without an
// instrument a part just loses its old entries. After a throw the entries stay partly built and
// data.instrument keeps its former value.
bool ParamMappingMgr::InitializeSlot(std::uint32_t slot, std::int32_t instrument)
{
    if (slot >= kSlotCount)
        return false;
    if (slot == 0 && instrument == 0)
        instrument = kDefaultInstrument;
    mCurrentSlot = slot;
    SlotMappingData& data = mSlots[slot];
    data.macros.clear();
    bool answer = true;
    const auto s = static_cast<std::int32_t>(slot);
    if (instrument != 0) {
        if (slot != 0) {
            answer = BuildMacroList(slot);
            BuildSourceTable(slot);
        }
        // The order of the walk carries meaning: the n-th mapping parameter, amount and curve of
        // an entry belong together by their order of appearance, not by the number in their names.
        const std::size_t internalCount = mDescriptors->GetInternalParamCount(s);
        for (std::uint32_t i = 0; i < internalCount; ++i) {
            const auto id = static_cast<std::int32_t>(MakeParamId(s, i | kInternalParamBit));
            const ParamDescriptor& d = mDescriptors->GetDescriptor(s, i | kInternalParamBit);
            if (d.mIsMappingParam) {
                MacroEntry& entry = data.macros[StripTrailingDigits(d.mName)];
                entry.mappingParams.push_back(id);
                // The first match wins, by slot and then by ascending id. With no match -1 is
                // still stored, so `sources` stays parallel to `mappingParams`.
                std::int32_t owner = -1;
                for (const SlotMappingData& other : mSlots) {
                    for (const auto& [sourceId, info] : other.mappables) {
                        if (owner == -1 && MappingParamMatchesSource(d.mName, s, info))
                            owner = sourceId;
                    }
                }
                entry.sources.push_back(owner);
                continue;
            }
            const bool helper = d.mIsMappingAmount || d.mIsMappingAmountEnv || d.mIsMappingBaseValue
                                || d.mIsMappingTotalValue || d.mIsMappingMinValue || d.mIsMappingMaxValue;
            if (!helper)
                continue;
            std::int32_t source = -1;
            if (!FindSourceByName(d.mMappableParam.str(), source, s))
                continue;
            // The source must be in this slot's own table: a part's helper parameter that names a
            // source of another slot is passed over.
            const auto found = data.mappables.find(source);
            if (found == data.mappables.end() || found->second.family == nullptr)
                continue;
            // The family's name is the key here, the mapping parameter's name without its digits
            // above; amounts and mappings share an entry because the two are equal.
            MacroEntry& entry = data.macros[found->second.family->name];
            if (d.mIsMappingAmount) {
                entry.amountParams.push_back(id);
            } else if (d.mIsMappingAmountEnv) {
                // The first curve parameter fixes the point count for all curves of the entry.
                if (entry.envelopes.empty()) {
                    entry.pointsPerEnvelope = static_cast<std::int64_t>(d.GetItemCount());
                    // A curve is drawn between points: one without its two ends cannot be
                    // reset or evaluated, and the description that declares it is refused.
                    if (entry.pointsPerEnvelope < MappingLimits::kMinEnvelopePoints)
                        throw CException("Curve parameter " + d.mName + " has " + std::to_string(entry.pointsPerEnvelope)
                                             + " points: a macro curve needs at least 2",
                                         "Kestova::WrapperLib::ParamMappingMgr::InitializeSlot", __LINE__);
                }
                // A curve takes 2n + 1 consecutive parameters: its own, then n X points, then n Y
                // points. With n = 3, counts 0, 1 to 3 and 4 to 6 fill these three groups, and the
                // eighth parameter opens the next curve.
                if (entry.envelopes.empty() || entry.envelopes.back().paramCount >= 2 * entry.pointsPerEnvelope + 1) {
                    MacroEnvelope envelope;
                    envelope.points = entry.pointsPerEnvelope;
                    entry.envelopes.push_back(envelope);
                }
                MacroEnvelope& envelope = entry.envelopes.back();
                if (envelope.paramCount == 0)
                    envelope.envParam = id;
                else if (envelope.paramCount <= envelope.points)
                    envelope.pointXParams.push_back(id);
                else
                    envelope.pointYParams.push_back(id);
                ++envelope.paramCount;
            } else if (d.mIsMappingBaseValue) {
                entry.baseValueParams.push_back(id);
            } else if (d.mIsMappingTotalValue) {
                entry.totalValueParams.push_back(id);
            } else if (d.mIsMappingMinValue) {
                entry.minValueParams.push_back(id);
            } else {
                entry.maxValueParams.push_back(id);
            }
        }
        // A part's hardware controls share slot 0's values and ranges (an instrument without
        // hardware controls has no such entry in either slot).
        const auto hardware = mSlots[0].macros.find("__HW_Mapped__");
        // Must run before the padding below, which fits the copied total values to the part's own
        // number of mappings. The minimum and maximum lists keep slot 0's length.
        if (slot != 0 && hardware != mSlots[0].macros.end()) {
            MacroEntry& own = data.macros["__HW_Mapped__"];
            own.totalValueParams = hardware->second.totalValueParams;
            own.minValueParams = hardware->second.minValueParams;
            own.maxValueParams = hardware->second.maxValueParams;
        }
        for (auto& [key, entry] : data.macros) {
            // Compared before the resizing, which would make both lists equally long and hide a
            // missing amount or curve.
            if (entry.amountParams.size() != entry.envelopes.size())
                throw CException("Inconsistency between macro amount and envelopes size",
                                 "Kestova::WrapperLib::ParamMappingMgr::InitializeSlot", 833);
            const std::size_t n = entry.mappingParams.size();
            // Makes the lists indexable by mapping number: 3 mappings with 1 amount give that id,
            // -1, -1. The access helpers treat -1 as absent.
            entry.amountParams.resize(n, -1);
            entry.envelopes.resize(n);
            entry.baseValueParams.resize(n, -1);
            entry.totalValueParams.resize(n, -1);
        }
    }
    data.instrument = instrument;
    return answer;
}

bool ParamMappingMgr::ClearSlot(std::uint32_t slot)
{
    if (slot >= kSlotCount)
        return true;
    // Delays the engine's snapshot until this function returns, or until an enclosing scope ends,
    // so the audio thread is not given a half-cleared slot.
    PublishScope scope(*this);
    if (mMacroPanel != nullptr)
        mMacroPanel->BindToSlot(slot);
    ResetSlotSelectors(slot);
    SlotMappingData& data = mSlots[slot];
    // Takes the id by value, so it stays valid whatever happens to the set it came from. It drops
    // both the listener and the base value kept for the target.
    const auto forgetTarget = [&](std::int32_t target) {
        if (mParamManager != nullptr)
            mParamManager->UnregisterParamListener(static_cast<std::uint32_t>(target), this);
        mTargetBaseValues.erase(std::remove_if(mTargetBaseValues.begin(), mTargetBaseValues.end(),
                                               [&](const auto& entry) { return entry.first == target; }),
                                mTargetBaseValues.end());
    };
    for (std::int32_t target : data.listenedTargets)
        forgetTarget(target);
    data.listenedTargets.clear();
    // Emptied before the loop below, which therefore leaves the slot's own mapping parameters as
    // they are and resets those of the other slots.
    data.macros.clear();
    data.macroParams.clear();
    data.macroNameParams.clear();
    data.macroNames.clear();
    // A part's sources go with its parameters (its set-up makes them again); slot 0's are made
    // once, with the configuration.
    if (slot != 0) {
        data.mappables.clear();
        data.selectors.clear();
    }
    const auto cleared = static_cast<std::int32_t>(slot);
    for (SlotMappingData& other : mSlots) {
        for (const auto& [key, entry] : other.macros) {
            for (std::int32_t mappingParam : entry.mappingParams) {
                // When slot 1 is cleared, a mapping parameter of slot 0 that holds an id of slot 1
                // becomes -1, while one that targets slot 2 is kept.
                const std::int32_t v = ReadInt32(mappingParam);
                if (v != -1 && SlotOf(v) == cleared)
                    WriteInt32(kOriginSystem, mappingParam, -1);
            }
        }
        for (auto it = other.listenedTargets.begin(); it != other.listenedTargets.end();) {
            if (SlotOf(*it) == cleared) {
                forgetTarget(*it);
                // Erasing voids the iterator, so the walk goes on from the one erase returns.
                it = other.listenedTargets.erase(it);
            } else {
                ++it;
            }
        }
    }
    return true;
}

// ---- What the controller asks -----------------------------------------------------------------

bool ParamMappingMgr::IsMappedParam(std::uint32_t paramId) const
{
    const std::vector<std::int32_t> sources = GetSourcesMappedTo(static_cast<std::int32_t>(paramId));
    return !sources.empty();
}

void ParamMappingMgr::SetSuspended(std::int32_t slot, bool suspended)
{
    if (slot >= 0 && slot < static_cast<std::int32_t>(kSlotCount))
        mSuspended[static_cast<std::size_t>(slot)].store(suspended, std::memory_order_relaxed);
    // Message-thread copy of the combined state, renewed on each call: it stays true until the
    // last suspended slot is released.
    mReloadSuspended = IsAnySuspended();
}

bool ParamMappingMgr::IsAnySuspended() const
{
    for (const auto& flag : mSuspended) {
        // Relaxed order is enough, as each flag is read for its own value and guards no other
        // data.
        if (flag.load(std::memory_order_relaxed))
            return true;
    }
    return false;
}

void ParamMappingMgr::SetHardwareSelected(std::int32_t slot, bool selected)
{
    if (slot >= 0 && slot < static_cast<std::int32_t>(kSlotCount))
        mHardwareSelected[static_cast<std::size_t>(slot)] = selected;
}

bool ParamMappingMgr::IsHardwareSelected(std::int32_t slot) const
{
    return slot >= 0 && slot < static_cast<std::int32_t>(kSlotCount) && mHardwareSelected[static_cast<std::size_t>(slot)];
}

// Asks about the selected slot, which is set separately from the current one. False for a position
// beyond the slot's macros or a macro without an entry.
bool ParamMappingMgr::IsMacroMapped(std::int32_t macro) const
{
    if (macro < 0 || mSelectedSlot >= kSlotCount)
        return false;
    const SlotMappingData& data = mSlots[mSelectedSlot];
    if (static_cast<std::size_t>(macro) >= data.macroParams.size())
        return false;
    const auto found = data.macros.find(MacroEntryName(static_cast<std::size_t>(macro)));
    if (found == data.macros.end())
        return false;
    // One stored target is enough. A mapping parameter that cannot be read gives -1 and so counts
    // as unmapped.
    return std::any_of(found->second.mappingParams.begin(), found->second.mappingParams.end(),
                       [&](std::int32_t id) { return ReadInt32(id) != -1; });
}

} // namespace Kestova::WrapperLib
