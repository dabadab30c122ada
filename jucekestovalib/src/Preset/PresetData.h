#pragma once

// The preset record: the values of a sound (`PresetData`) with its identity and metadata
// (`PresetDataId`), and the small records that travel with it. Plain values: copies are deep.
// The archive form (Boost text archives) is written and read by PresetArchive.cpp.

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib {

class PresetDataId
{
public:
    PresetDataId() = default;
    PresetDataId(std::string pack, std::string name, std::string type, std::string designer);

    // Compares the members a user sees (name, designer, pack, type, subtype, instrument,
    // favourite, characteristics, comment, factory flag, save time, version, reserved bytes,
    // mode, tags); metadata, reserved ids, variations, playlist and part fields are ignored.
    bool operator==(const PresetDataId& other) const;

    // Derives Type, Subtype and grouped characteristics from the legacy taxonomy. Answers
    // false, with an error logged and the identity unchanged, when a variation index does not
    // name one of its instrument's variations.
    bool UpgradeTypeAndCharacteristics();

    // The identity as log lines show it: mode, name, designer, pack, instrument and variation,
    // type, subtype, characteristics and the factory mark.
    std::string ToString() const;
    // As lists show it: "name [type][instrument]".
    std::string GetDisplayName() const;

    std::string mName;
    std::string mPackName;
    std::int32_t mInstrumentId = 0;
    std::string mSoundDesigner;
    std::string mLegacyType = "Unknown";
    std::string mFallbackType = "Custom"; // never archived
    std::vector<std::string> mLegacyCharacteristics;
    bool mIsFactory = false;
    bool mIsFavorite = false;
    std::string mComment;
    std::uint64_t mTimeLastSave = 0; // seconds since 1970-01-01 UTC
    std::string mInstrumentVersion;
    std::int32_t mVariationIndex = -1;
    std::uint8_t mReserved1 = 0;
    std::uint8_t mReserved2 = 0;
    std::uint8_t mReserved3 = 0;
    std::int32_t mMode = 0; // 0 single, 1 multi
    std::int32_t mHideInBrowser = 0; // from the preset database's row; never archived
    // Set while the edited multi is a single turned into a multi in this session; a save clears
    // it. Never archived, and ignored by operator==.
    bool mConvertedFromSingle = false;
    std::vector<std::int32_t> mReservedIds;
    std::string mReservedText;
    std::map<std::string, std::string> mMetadata;

    // Stored through mMetadata; in memory these members are authoritative.
    std::vector<std::string> mTags;
    std::int32_t mPlaylistPreset = 0;
    bool mPlaylistPresetMappingInitialized = false;
    std::string mOriginalPackName;
    std::string mOriginalPresetName;
    std::int32_t mInstrumentPart1 = 0;
    std::int32_t mInstrumentPart2 = 0;
    std::int32_t mInstrumentPart1VariationIdx = -1;
    std::int32_t mInstrumentPart2VariationIdx = -1;
    std::string mOVVersionFirst;
    std::string mOVVersionLast;
    std::string mSubtype;
    std::string mType;
    std::map<std::string, std::vector<std::string>> mCharacteristics;
};

class PresetData
{
public:
    // Reads one preset archive from the stream's position into this object. Throws on any
    // malformed item; this object is only replaced once the whole archive was read.
    PresetData& LoadFromStream(std::istream& stream);
    // Writes one preset archive with its closing line feed. Non-finite values of mValues become
    // 0 in this object first. Throws when the stream fails.
    void SaveToStream(std::ostream& stream);

    // LoadFromStream that never throws: on failure `preset` is unchanged and `error` says why.
    static bool TryLoadFromStream(std::istream& stream, PresetData& preset, std::string& error);

    // Reads only the archive's identity (the legacy items of a version-0 file included). Throws
    // like LoadFromStream; `identity` is only replaced on success.
    static void LoadIdFromStream(std::istream& stream, PresetDataId& identity);

    // File operations (PresetFiles.cpp). Paths are UTF-8; each answers false after an error line
    // in category "preset" instead of throwing.

    // Reads only the identity of the file; its name and pack follow the file's place on disk (the
    // file itself is not rewritten here: indexing reads factory and shared files).
    static bool ReadPresetId(const std::filesystem::path& path, PresetDataId& identity);
    static bool ReadPresetFile(const std::filesystem::path& path, PresetData& preset, bool checkAgainstFileSystem,
                               bool applyUpgrades);
    // Makes the identity's name and pack those of the file's place on disk; with `rewriteFile`
    // the file is saved again with them (through a temporary file). Throws when that save fails.
    static void CheckPresetDataAgainstFileSystem(const std::filesystem::path& path, PresetDataId& identity,
                                                 bool rewriteFile = true);
    // Writes through a temporary file beside the target, reads it back and compares, and only
    // then renames it over the target: a failed write leaves the previous file as it was.
    static bool WritePresetFile(const std::filesystem::path& path, PresetData& preset);
    bool SaveToFileFromFullPath(const std::filesystem::path& path);
    bool SaveToFile(const std::filesystem::path& libraryFolder);

    // Moves "__Mapped__" parameter ids in [first, last] to (id - first) | bit 31.
    void RenumberMappedParameters(std::uint32_t first, std::uint32_t last);

    // Brings a preset read from a file or a stored state up to date (taxonomy, then legacy
    // parameters, of the preset and of each part). Answers false, with the preset unchanged and
    // an error logged, when an identity cannot be upgraded.
    bool ApplyCompatibilityUpgrades();
    bool UpgradeLegacyParameters(unsigned part);

    // Sets mId.mVariationIndex from the instrument's variation parameter; false when the
    // instrument has a variation parameter but the preset holds no value for it.
    bool UpdateVariationFromParameters();

    // ---- Parts of the multi-instrument host's presets (PresetSlotConversions.cpp) -------------
    // The host keeps part n's values under "_Slot<n>_" + the plug-in's name. Each answers false,
    // after a line in category "preset", with the preset unchanged when it refuses.
    // Makes this preset part `slot` (1 or 2) of a host preset with the given multi mode.
    bool ConvertPresetToOrvaneSlot(unsigned slot, std::int32_t multiMode);
    // Replaces this host preset by its part `slot` as a preset of the part's own instrument.
    bool ConvertOrvaneSlotToPluginSingle(unsigned slot);
    // Clears part `slot` of this host preset: its identity, children and values.
    bool RemoveSlot(unsigned slot);
    // Keeps only the values of one numbered child and moves them to another child; refused for
    // instruments without numbered children (this product among them).
    bool ConvertPresetChildXToChildY(std::int32_t fromChild, std::int32_t toChild);
    // Removes every macro value of `part` (0: the preset's own); true when one was there.
    bool ResetMacros(std::int32_t part);
    // The instrument / variation of part `part` (0: the preset itself); 0 / -1 beyond the parts.
    std::int32_t GetPartInstrument(std::int32_t part) const;
    std::int32_t GetPartVariation(std::int32_t part) const;

    std::map<std::string, float> mValues;
    std::map<std::string, std::string> mStringValues; // may hold any bytes
    PresetDataId mId;
    std::vector<PresetDataId> mParts;                    // part n is element n - 1
    std::vector<std::vector<PresetDataId>> mPartChildren; // parts of part n, element n - 1
};

// Appends `value` to the list kept under `category` (made when missing); duplicates are kept.
void AddValueToCharacteristics(const std::string& value, const std::string& category,
                               std::map<std::string, std::vector<std::string>>& characteristics);

// The state of the preset manager's edited preset.
struct SPresetState
{
    PresetData mPreset;
    bool mIsModified = false;
};

// The favourite mark of a factory preset, kept in the ".info" side file.
struct PresetDataFactoryModified
{
    bool mValue = false;
};

// A file delivered with an imported preset (samples and the like).
struct FileToImport
{
    std::filesystem::path mPath;
    std::string mData; // the file's bytes
};

// A file to be put into an export.
struct FileToExport
{
    std::filesystem::path mSourcePath;
    std::string mStoredPath; // relative, '/' between components
    std::filesystem::path mRootFolder;
};

// "_Slot<n>_<name>" for slots 1 and 2 (the parts of a host preset); the plain name for slot 0.
std::string MakeSlotParamName(std::int32_t slot, const std::string& name);

// Archive limits: a preset archive may take at most kPresetArchiveMaxBytes of its stream and
// hold at most kPresetArchiveMaxEntries container elements (of which kPresetArchiveMaxIdentities
// identities); longer texts and larger counts fail before anything is allocated for them.
inline constexpr std::uint64_t kPresetArchiveMaxBytes = 16u << 20;
inline constexpr std::uint64_t kPresetArchiveMaxEntries = 1u << 18;
inline constexpr std::uint64_t kPresetArchiveMaxIdentities = 1024;
// Archives of additional files carry whole sample files.
inline constexpr std::uint64_t kFilesArchiveMaxBytes = 1u << 30;

// The SPresetState archive (the plug-in's stored state).
void SavePresetStateToStream(std::ostream& stream, SPresetState& state);
void LoadPresetStateFromStream(std::istream& stream, SPresetState& state);

// The archive of a list of additional files that follows a preset in an export entry.
void SaveFilesToStream(std::ostream& stream, const std::vector<FileToImport>& files);
void LoadFilesFromStream(std::istream& stream, std::vector<FileToImport>& files);

// The archive of the side file's flag.
void SaveFactoryModifiedToStream(std::ostream& stream, const PresetDataFactoryModified& flag);
void LoadFactoryModifiedFromStream(std::istream& stream, PresetDataFactoryModified& flag);

// R/D3/D2/D1/F -> R/"FactoryEdit"/D3/D2/D1/F.info; empty when fewer than four folders lie
// above the file.
std::filesystem::path GetPresetInfoFilePath(const std::filesystem::path& presetFile);
// Copies the side file's favourite mark into identity.mIsFavorite; false, identity unchanged,
// when the file is missing or damaged.
bool ReadPresetInfoFile(const std::filesystem::path& presetFile, PresetDataId& identity);
// Writes identity.mIsFavorite to the side file (through a temporary file and a rename),
// creating the FactoryEdit folders; false on any error.
bool WritePresetInfoFile(const std::filesystem::path& presetFile, const PresetDataId& identity);

} // namespace Kestova::JuceKestovaLib
