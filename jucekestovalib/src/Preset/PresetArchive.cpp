// The text archive form of the preset record. The layout is frozen at what Boost 1.55 text
// archives produced (library version 10, floats with 8 significant digits in default
// notation), so the two archive classes below derive from Boost's text archives and change the
// header, the float form and how texts and containers are read. Containers are read element by
// element against a byte and element budget, so a damaged stream cannot make the reader
// allocate more than the stream could hold.

#include "jucekestovalib/src/Preset/PresetData.h"

#include "basictools/strings/StringUtils.h"

#include <boost/archive/archive_exception.hpp>
#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>
#include <boost/serialization/version.hpp>

#include <boost/archive/impl/archive_serializer_map.ipp>
#include <boost/archive/impl/basic_text_iarchive.ipp>
#include <boost/archive/impl/basic_text_oarchive.ipp>
#include <boost/archive/impl/text_iarchive_impl.ipp>
#include <boost/archive/impl/text_oarchive_impl.ipp>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <istream>
#include <limits>
#include <locale>
#include <optional>
#include <ostream>
#include <sstream>
#include <stdexcept>

namespace Kestova::JuceKestovaLib {

namespace {

constexpr unsigned int kArchiveLibraryVersion = 10;
constexpr unsigned int kHighestReadableVersion = 9;

[[noreturn]] void fail(const std::string& text)
{
    throw std::runtime_error(text);
}

// Numbers of the archive are in the classic locale whatever the stream or the process uses.
// A base of both archives, so the stream gets the classic locale before Boost's text
// primitives save it and gets its own locale back after they restored theirs.
class ClassicLocaleScope
{
protected:
    explicit ClassicLocaleScope(std::ios& stream) : mStream(stream), mSaved(stream.imbue(std::locale::classic())) {}
    ~ClassicLocaleScope() { mStream.imbue(mSaved); }
    ClassicLocaleScope(const ClassicLocaleScope&) = delete;
    ClassicLocaleScope& operator=(const ClassicLocaleScope&) = delete;

private:
    std::ios& mStream;
    std::locale mSaved;
};

} // namespace

class PresetTextOArchive : private ClassicLocaleScope, public boost::archive::text_oarchive_impl<PresetTextOArchive>
{
    using Base = boost::archive::text_oarchive_impl<PresetTextOArchive>;
    friend class boost::archive::detail::interface_oarchive<PresetTextOArchive>;
    friend class boost::archive::detail::common_oarchive<PresetTextOArchive>;
    friend class boost::archive::basic_text_oarchive<PresetTextOArchive>;
    friend class boost::archive::save_access;

public:
    explicit PresetTextOArchive(std::ostream& stream)
        : ClassicLocaleScope(stream), Base(stream, boost::archive::no_header | boost::archive::no_codecvt)
    {
        const std::string signature(boost::archive::BOOST_ARCHIVE_SIGNATURE());
        *this << signature;
        const unsigned int version = kArchiveLibraryVersion;
        *this << version;
    }

protected:
    template <class T>
    void save(const T& t)
    {
        Base::save(t);
    }
    void save(const float& t)
    {
        newtoken();
        if (os.fail())
            boost::serialization::throw_exception(
                boost::archive::archive_exception(boost::archive::archive_exception::output_stream_error));
        os.unsetf(std::ios_base::floatfield);
        os.precision(8);
        os << t;
    }
};

class PresetTextIArchive : private ClassicLocaleScope, public boost::archive::text_iarchive_impl<PresetTextIArchive>
{
    using Base = boost::archive::text_iarchive_impl<PresetTextIArchive>;
    friend class boost::archive::detail::interface_iarchive<PresetTextIArchive>;
    friend class boost::archive::detail::common_iarchive<PresetTextIArchive>;
    friend class boost::archive::basic_text_iarchive<PresetTextIArchive>;
    friend class boost::archive::load_access;

public:
    // `maxBytes` bounds what the archive may take from the stream, which must be seekable.
    PresetTextIArchive(std::istream& stream, std::uint64_t maxBytes, std::uint64_t maxEntries)
        : ClassicLocaleScope(stream),
          Base(stream, boost::archive::no_header | boost::archive::no_codecvt),
          mEntriesLeft(maxEntries)
    {
        std::streambuf& buffer = *stream.rdbuf();
        const auto here = buffer.pubseekoff(0, std::ios_base::cur, std::ios_base::in);
        const auto end = buffer.pubseekoff(0, std::ios_base::end, std::ios_base::in);
        if (here == std::streampos(-1) || end == std::streampos(-1) || end < here)
            fail("the preset stream cannot tell its size");
        buffer.pubseekpos(here, std::ios_base::in);
        const auto start = static_cast<std::uint64_t>(std::streamoff(here));
        mEnd = std::min<std::uint64_t>(static_cast<std::uint64_t>(std::streamoff(end)), start + maxBytes);

        std::string signature;
        *this >> signature;
        if (signature != boost::archive::BOOST_ARCHIVE_SIGNATURE())
            boost::serialization::throw_exception(
                boost::archive::archive_exception(boost::archive::archive_exception::invalid_signature));
        unsigned int version = 0;
        *this >> version;
        if (version > kArchiveLibraryVersion)
            boost::serialization::throw_exception(
                boost::archive::archive_exception(boost::archive::archive_exception::unsupported_version));
        set_library_version(boost::archive::library_version_type(version));
    }

    // Reads an element count and takes it from the element budget. Every element takes at
    // least two bytes of the stream, so a count the remaining bytes cannot hold is refused
    // before any element is made.
    std::size_t LoadCount(std::uint64_t maximum)
    {
        std::uint64_t count = 0;
        *this >> count;
        const std::uint64_t left = BytesLeft();
        if (count > left / 2 || count > maximum || count > mEntriesLeft)
            fail("a count of " + std::to_string(count) + " does not fit the " + std::to_string(left) +
                 " bytes left in the archive");
        mEntriesLeft -= count;
        if (get_library_version() > boost::archive::library_version_type(3)) {
            unsigned int itemVersion = 0;
            *this >> itemVersion;
        }
        return static_cast<std::size_t>(count);
    }

    void TakeIdentities(std::size_t count)
    {
        if (count > mIdentitiesLeft)
            fail("more than " + std::to_string(kPresetArchiveMaxIdentities) + " preset identities in one archive");
        mIdentitiesLeft -= count;
    }

protected:
    template <class T>
    void load(T& t)
    {
        Base::load(t);
    }

    void load(std::string& text)
    {
        std::uint64_t size = 0;
        *this >> size;
        if (size > BytesLeft())
            fail("a text of " + std::to_string(size) + " bytes is longer than the archive");
        text.clear();
        if (size == 0) {
            is.get(); // separator; the stream may end right after an empty last text
            return;
        }
        if (is.get() == std::char_traits<char>::eof())
            fail("the archive ends inside a text");
        text.resize(static_cast<std::size_t>(size));
        is.read(text.data(), static_cast<std::streamsize>(size));
        if (static_cast<std::uint64_t>(is.gcount()) != size)
            fail("a text is shorter than its length");
    }

    template <class T>
    void load_override(T& t)
    {
        Base::load_override(t);
    }
    void load_override(boost::archive::tracking_type& t)
    {
        Base::load_override(t);
        // Nothing of a preset is saved through a pointer: tracked objects (and the object ids
        // that come with them) mark a damaged or foreign stream.
        if (t)
            fail("a tracked object in a preset archive");
    }
    void load_override(boost::archive::class_name_type&) { fail("a class name in a preset archive"); }

private:
    std::uint64_t BytesLeft()
    {
        const auto here = is.rdbuf()->pubseekoff(0, std::ios_base::cur, std::ios_base::in);
        if (here == std::streampos(-1))
            fail("the preset stream lost its position");
        const auto position = static_cast<std::uint64_t>(std::streamoff(here));
        return position >= mEnd ? 0 : mEnd - position;
    }

    std::uint64_t mEnd = 0;
    std::uint64_t mEntriesLeft;
    std::uint64_t mIdentitiesLeft = kPresetArchiveMaxIdentities;
};

// A fresh record read from the beginning of a preset archive: the legacy items of a version-0
// file and the identity, nothing after it.
struct PresetDataParseHelper
{
    PresetDataId mId;
};

} // namespace Kestova::JuceKestovaLib

BOOST_CLASS_VERSION(Kestova::JuceKestovaLib::PresetData, 7)
BOOST_CLASS_VERSION(Kestova::JuceKestovaLib::PresetDataId, 7)
BOOST_CLASS_VERSION(Kestova::JuceKestovaLib::PresetDataFactoryModified, 7)
BOOST_CLASS_VERSION(Kestova::JuceKestovaLib::FileToImport, 1)
BOOST_CLASS_VERSION(Kestova::JuceKestovaLib::SPresetState, 0)
BOOST_CLASS_VERSION(Kestova::JuceKestovaLib::PresetDataParseHelper, 0)

namespace Kestova::JuceKestovaLib {

using OArchive = PresetTextOArchive;
using IArchive = PresetTextIArchive;

// Boost finds these through the archive's namespace; declared before any use.
void serialize(OArchive& ar, PresetDataId& id, unsigned int version);
void serialize(IArchive& ar, PresetDataId& id, unsigned int version);
void serialize(OArchive& ar, PresetData& preset, unsigned int version);
void serialize(IArchive& ar, PresetData& preset, unsigned int version);
void serialize(IArchive& ar, PresetDataParseHelper& helper, unsigned int version);
void serialize(OArchive& ar, SPresetState& state, unsigned int version);
void serialize(IArchive& ar, SPresetState& state, unsigned int version);
void serialize(OArchive& ar, PresetDataFactoryModified& flag, unsigned int version);
void serialize(IArchive& ar, PresetDataFactoryModified& flag, unsigned int version);
void serialize(OArchive& ar, FileToImport& file, unsigned int version);
void serialize(IArchive& ar, FileToImport& file, unsigned int version);
template <class T>
void serialize(OArchive& ar, std::vector<T>& items, unsigned int version);
template <class T>
void serialize(IArchive& ar, std::vector<T>& items, unsigned int version);
template <class V>
void serialize(OArchive& ar, std::map<std::string, V>& map, unsigned int version);
template <class V>
void serialize(IArchive& ar, std::map<std::string, V>& map, unsigned int version);
template <class Archive, class V>
void serialize(Archive& ar, std::pair<std::string, V>& element, unsigned int version)
    requires(std::is_same_v<Archive, OArchive> || std::is_same_v<Archive, IArchive>);

namespace {

template <class T>
constexpr unsigned int ItemVersion()
{
    return static_cast<unsigned int>(boost::serialization::version<T>::value);
}

template <class T>
constexpr std::uint64_t ElementLimit()
{
    if constexpr (std::is_same_v<T, PresetDataId>)
        return kPresetArchiveMaxIdentities;
    return kPresetArchiveMaxEntries;
}

template <class T>
void CountIdentities(IArchive& ar, std::size_t count)
{
    if constexpr (std::is_same_v<T, PresetDataId>)
        ar.TakeIdentities(count);
}

// ---- containers: count, item version, elements ----

template <class T>
void SaveSequence(OArchive& ar, const std::vector<T>& items)
{
    const std::uint64_t count = items.size();
    const unsigned int itemVersion = ItemVersion<T>();
    ar << count << itemVersion;
    for (const T& item : items)
        ar << item;
}

template <class T>
void LoadSequence(IArchive& ar, std::vector<T>& items)
{
    const std::size_t count = ar.LoadCount(ElementLimit<T>());
    CountIdentities<T>(ar, count);
    items.clear();
    items.reserve(std::min<std::size_t>(count, 64));
    for (std::size_t i = 0; i < count; ++i) {
        T item{};
        ar >> item;
        items.push_back(std::move(item));
    }
}

template <class V>
void SaveMap(OArchive& ar, const std::map<std::string, V>& map)
{
    const std::uint64_t count = map.size();
    const unsigned int itemVersion = 0;
    ar << count << itemVersion;
    for (const auto& [key, value] : map) {
        const std::pair<std::string, V> element(key, value);
        ar << element;
    }
}

template <class V>
void LoadMap(IArchive& ar, std::map<std::string, V>& map)
{
    const std::size_t count = ar.LoadCount(kPresetArchiveMaxEntries);
    map.clear();
    for (std::size_t i = 0; i < count; ++i) {
        std::pair<std::string, V> element{};
        ar >> element;
        // Keys are written ascending, so the end is the right hint; a repeated key keeps the
        // first value.
        map.emplace_hint(map.end(), std::move(element.first), std::move(element.second));
    }
}

// The list of 32-bit integers is the one container written without a class preamble.
void SaveInt32List(OArchive& ar, const std::vector<std::int32_t>& items)
{
    const std::uint64_t count = items.size();
    const unsigned int itemVersion = 0;
    ar << count << itemVersion;
    for (const std::int32_t item : items)
        ar << item;
}

void LoadInt32List(IArchive& ar, std::vector<std::int32_t>& items)
{
    const std::size_t count = ar.LoadCount(kPresetArchiveMaxEntries);
    items.clear();
    items.reserve(std::min<std::size_t>(count, 64));
    for (std::size_t i = 0; i < count; ++i) {
        std::int32_t item = 0;
        ar >> item;
        items.push_back(item);
    }
}

// ---- metadata text forms ----

// Decimal with an optional sign, leading blanks skipped, stopping at the first non-digit.
std::int32_t ParseMetadataInteger(const std::string& name, const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    std::int64_t value = 0;
    std::size_t digits = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
        value = value * 10 + (text[i] - '0');
        if (value > std::int64_t(std::numeric_limits<std::int32_t>::max()) + 1)
            fail("metadata \"" + name + "\" is out of range: " + text);
    }
    if (digits == 0)
        fail("metadata \"" + name + "\" is not a number: " + text);
    value = negative ? -value : value;
    if (value > std::numeric_limits<std::int32_t>::max() || value < std::numeric_limits<std::int32_t>::min())
        fail("metadata \"" + name + "\" is out of range: " + text);
    return static_cast<std::int32_t>(value);
}

std::vector<std::string> SplitPieces(const std::string& text, const char* separator,
                                     std::size_t maximum = std::numeric_limits<std::size_t>::max())
{
    std::vector<std::string> pieces;
    SplitString(text, separator, false, maximum, pieces);
    return pieces;
}

std::string JoinTexts(const std::vector<std::string>& texts, char separator)
{
    std::string joined;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i > 0)
            joined += separator;
        joined += texts[i];
    }
    return joined;
}

void SetOrErase(std::map<std::string, std::string>& metadata, const char* key, bool present, std::string text)
{
    if (present)
        metadata[key] = std::move(text);
    else
        metadata.erase(key);
}

std::vector<std::string> ParseTags(const std::string& text)
{
    std::vector<std::string> tags = SplitPieces(text, "|", 100);
    std::sort(tags.begin(), tags.end());
    tags.erase(std::unique(tags.begin(), tags.end()), tags.end());
    return tags;
}

std::map<std::string, std::vector<std::string>> ParseCharacteristics(const std::string& text)
{
    std::map<std::string, std::vector<std::string>> characteristics;
    for (const std::string& piece : SplitPieces(text, ";")) {
        const auto parts = SplitPieces(piece, ",");
        if (parts.empty())
            continue;
        characteristics[parts[0]] = parts.size() > 1 ? SplitPieces(parts[1], "|") : std::vector<std::string>{};
    }
    return characteristics;
}

// The stored text stays as it was read while it still reads as the members: a read-then-save
// cycle then leaves the file byte-identical, whatever spelling (order, empty items) it had.
void SetUnlessSame(std::map<std::string, std::string>& metadata, const char* key, bool present, std::string text,
                   const std::function<bool(const std::string&)>& readsAsMembers)
{
    const auto found = metadata.find(key);
    if (present && found != metadata.end() && readsAsMembers(found->second))
        return;
    SetOrErase(metadata, key, present, std::move(text));
}

void MetadataFromMembers(PresetDataId& id)
{
    auto& m = id.mMetadata;
    SetUnlessSame(m, "Tags", !id.mTags.empty(), JoinTexts(id.mTags, '|'),
                  [&](const std::string& text) { return ParseTags(text) == id.mTags; });
    SetOrErase(m, "PlaylistPreset", id.mPlaylistPreset > 0, std::to_string(id.mPlaylistPreset));
    SetOrErase(m, "PlaylistPresetMappingInitialized", id.mPlaylistPresetMappingInitialized, "1");
    SetOrErase(m, "InstrumentPart1", id.mInstrumentPart1 != 0,
               std::to_string(static_cast<std::uint32_t>(id.mInstrumentPart1)));
    SetOrErase(m, "InstrumentPart2", id.mInstrumentPart2 != 0,
               std::to_string(static_cast<std::uint32_t>(id.mInstrumentPart2)));
    SetOrErase(m, "InstrumentPart1VariationIdx", id.mInstrumentPart1VariationIdx != -1,
               std::to_string(id.mInstrumentPart1VariationIdx));
    SetOrErase(m, "InstrumentPart2VariationIdx", id.mInstrumentPart2VariationIdx != -1,
               std::to_string(id.mInstrumentPart2VariationIdx));
    SetOrErase(m, "OVVersionFirst", !id.mOVVersionFirst.empty(), id.mOVVersionFirst);
    SetOrErase(m, "OVVersionLast", !id.mOVVersionLast.empty(), id.mOVVersionLast);
    SetOrErase(m, "OriginalPackName", !id.mOriginalPackName.empty(), id.mOriginalPackName);
    SetOrErase(m, "OriginalPresetName", !id.mOriginalPresetName.empty(), id.mOriginalPresetName);
    SetOrErase(m, "Subtype", !id.mSubtype.empty(), id.mSubtype);
    SetOrErase(m, "Type", !id.mType.empty(), id.mType);
    std::string characteristics;
    for (const auto& [category, values] : id.mCharacteristics)
        characteristics += category + "," + JoinTexts(values, '|') + ";";
    SetUnlessSame(m, "Characteristics", !id.mCharacteristics.empty(), characteristics,
                  [&](const std::string& text) { return ParseCharacteristics(text) == id.mCharacteristics; });
}

void MembersFromMetadata(PresetDataId& id)
{
    const auto& m = id.mMetadata;
    auto text = [&](const char* key) -> std::optional<std::string> {
        const auto found = m.find(key);
        if (found == m.end())
            return std::nullopt;
        return found->second;
    };
    auto integer = [&](const char* key, std::int32_t absent) {
        const auto value = text(key);
        return value ? ParseMetadataInteger(key, *value) : absent;
    };

    id.mTags.clear();
    if (const auto tags = text("Tags"))
        id.mTags = ParseTags(*tags);
    id.mPlaylistPreset = integer("PlaylistPreset", 0);
    id.mPlaylistPresetMappingInitialized = integer("PlaylistPresetMappingInitialized", 0) > 0;
    id.mInstrumentPart1 = integer("InstrumentPart1", 0);
    id.mInstrumentPart2 = integer("InstrumentPart2", 0);
    id.mInstrumentPart1VariationIdx = integer("InstrumentPart1VariationIdx", -1);
    id.mInstrumentPart2VariationIdx = integer("InstrumentPart2VariationIdx", -1);
    id.mOVVersionFirst = text("OVVersionFirst").value_or("");
    id.mOVVersionLast = text("OVVersionLast").value_or("");
    id.mOriginalPackName = text("OriginalPackName").value_or("");
    id.mOriginalPresetName = text("OriginalPresetName").value_or("");
    id.mSubtype = text("Subtype").value_or("");
    id.mType = text("Type").value_or("");
    id.mCharacteristics.clear();
    if (const auto characteristics = text("Characteristics"))
        id.mCharacteristics = ParseCharacteristics(*characteristics);
}

// Version-0 files keep string values that are numbers as texts.
void MoveNumericTexts(PresetData& preset)
{
    for (auto it = preset.mStringValues.begin(); it != preset.mStringValues.end();) {
        const char* begin = it->second.c_str();
        char* end = nullptr;
        errno = 0;
        const float value = std::strtof(begin, &end);
        // Infinite, NaN and out-of-range numbers stay texts: they are not values a parameter takes.
        if (end != begin && errno != ERANGE && std::isfinite(value)) {
            preset.mValues[it->first] = value;
            it = preset.mStringValues.erase(it);
        } else {
            ++it;
        }
    }
}

void ReplaceNonFiniteValues(PresetData& preset)
{
    for (auto& entry : preset.mValues) {
        if (!std::isfinite(entry.second))
            entry.second = 0.0f;
    }
}

void CheckReadableVersion(const char* className, unsigned int version)
{
    if (version > kHighestReadableVersion)
        fail(std::string(className) + " version " + std::to_string(version) + " is too high. Can't read preset.");
}

void AssignLegacyItems(PresetDataId& id, std::uint8_t a, std::uint8_t b, std::uint8_t c, std::int32_t m)
{
    id.mReserved2 = a;
    id.mReserved1 = b;
    id.mReserved3 = c;
    id.mMode = m < 2 ? m : 1;
}

struct LegacyItems
{
    std::uint8_t a = 0, b = 0, c = 0;
    std::int32_t m = 0;
};

LegacyItems LoadLegacyItems(IArchive& ar)
{
    LegacyItems items;
    bool ignored = false;
    ar >> items.a >> items.b >> items.c >> items.m >> ignored;
    return items;
}

} // namespace

// ---- classes (found through the archive's namespace by Boost's serialize lookup) ----

void serialize(OArchive& ar, PresetDataId& id, const unsigned int)
{
    ar << id.mName << id.mPackName << id.mInstrumentId << id.mSoundDesigner << id.mLegacyType
       << id.mLegacyCharacteristics << id.mIsFactory << id.mIsFavorite << id.mComment << id.mTimeLastSave
       << id.mInstrumentVersion;
    ar << id.mReserved1 << id.mReserved2 << id.mReserved3 << id.mMode;
    ar << id.mVariationIndex;
    SaveInt32List(ar, id.mReservedIds);
    ar << id.mReservedText;
    MetadataFromMembers(id);
    ar << id.mMetadata;
}

void serialize(IArchive& ar, PresetDataId& id, const unsigned int version)
{
    CheckReadableVersion("PresetDataId", version);
    id = PresetDataId();
    if (version == 0) {
        ar >> id.mName >> id.mSoundDesigner >> id.mLegacyType >> id.mIsFactory;
        id.mPackName = id.mIsFactory ? "Factory" : "User";
        return;
    }
    ar >> id.mName >> id.mPackName >> id.mInstrumentId >> id.mSoundDesigner >> id.mLegacyType
        >> id.mLegacyCharacteristics >> id.mIsFactory >> id.mIsFavorite >> id.mComment >> id.mTimeLastSave
        >> id.mInstrumentVersion;
    if (version >= 2)
        ar >> id.mReserved1 >> id.mReserved2 >> id.mReserved3 >> id.mMode;
    if (version >= 4)
        ar >> id.mVariationIndex;
    if (version >= 5) {
        LoadInt32List(ar, id.mReservedIds);
        ar >> id.mReservedText;
    }
    if (version == 6) {
        std::uint64_t sampleDuration = 0;
        ar >> sampleDuration;
        if (sampleDuration != 0)
            id.mMetadata["SampleDuration"] = std::to_string(sampleDuration);
    }
    if (version >= 7) {
        ar >> id.mMetadata;
        MembersFromMetadata(id);
    }
    if (version >= 8)
        ar >> id.mTags;
    if (version >= 9)
        ar >> id.mPlaylistPreset;
}

void serialize(OArchive& ar, PresetData& preset, const unsigned int)
{
    ReplaceNonFiniteValues(preset);
    ar << preset.mId << preset.mParts << preset.mPartChildren << preset.mValues << preset.mStringValues;
}

void serialize(IArchive& ar, PresetData& preset, const unsigned int version)
{
    CheckReadableVersion("PresetData", version);
    LegacyItems legacy;
    if (version == 0)
        legacy = LoadLegacyItems(ar);
    ar >> preset.mId >> preset.mParts;
    if (version >= 3)
        ar >> preset.mPartChildren;
    ar >> preset.mValues >> preset.mStringValues;
    if (version == 0) {
        AssignLegacyItems(preset.mId, legacy.a, legacy.b, legacy.c, legacy.m);
        MoveNumericTexts(preset);
    }
}

void serialize(IArchive& ar, PresetDataParseHelper& helper, const unsigned int version)
{
    CheckReadableVersion("PresetData", version);
    LegacyItems legacy;
    if (version == 0)
        legacy = LoadLegacyItems(ar);
    ar >> helper.mId;
    if (version == 0)
        AssignLegacyItems(helper.mId, legacy.a, legacy.b, legacy.c, legacy.m);
}

void serialize(OArchive& ar, SPresetState& state, const unsigned int)
{
    ar << state.mPreset << state.mIsModified;
}

void serialize(IArchive& ar, SPresetState& state, const unsigned int)
{
    ar >> state.mPreset >> state.mIsModified;
}

void serialize(OArchive& ar, PresetDataFactoryModified& flag, const unsigned int)
{
    ar << flag.mValue;
}

void serialize(IArchive& ar, PresetDataFactoryModified& flag, const unsigned int)
{
    ar >> flag.mValue;
}

void serialize(OArchive& ar, FileToImport& file, const unsigned int)
{
    std::string path = file.mPath.generic_string();
    std::replace(path.begin(), path.end(), '\\', '/');
    ar << path << file.mData;
}

void serialize(IArchive& ar, FileToImport& file, const unsigned int)
{
    std::string path;
    ar >> path >> file.mData;
    file.mPath = std::filesystem::path(path);
}

template <class T>
void serialize(OArchive& ar, std::vector<T>& items, const unsigned int)
{
    SaveSequence(ar, items);
}
template <class T>
void serialize(IArchive& ar, std::vector<T>& items, const unsigned int)
{
    LoadSequence(ar, items);
}
template <class V>
void serialize(OArchive& ar, std::map<std::string, V>& map, const unsigned int)
{
    SaveMap(ar, map);
}
template <class V>
void serialize(IArchive& ar, std::map<std::string, V>& map, const unsigned int)
{
    LoadMap(ar, map);
}
template <class Archive, class V>
void serialize(Archive& ar, std::pair<std::string, V>& element, const unsigned int)
    requires(std::is_same_v<Archive, OArchive> || std::is_same_v<Archive, IArchive>)
{
    ar & element.first & element.second;
}

// ---- stream entry points ----

namespace {

// A stream that cannot seek is read into memory first (at most `maxBytes` of it), so that every
// archive reads from a stream of known size.
template <class Load>
void LoadSeekable(std::istream& stream, std::uint64_t maxBytes, Load&& load)
{
    if (!stream.good())
        fail("the preset stream is not readable");
    if (stream.rdbuf()->pubseekoff(0, std::ios_base::cur, std::ios_base::in) != std::streampos(-1)) {
        load(stream);
        return;
    }
    std::string bytes;
    char block[8192];
    while (stream.read(block, sizeof block) || stream.gcount() > 0) {
        bytes.append(block, static_cast<std::size_t>(stream.gcount()));
        if (bytes.size() > maxBytes)
            fail("the preset stream is longer than " + std::to_string(maxBytes) + " bytes");
    }
    std::istringstream copy(bytes);
    load(copy);
}

// Boost hands the object on as non-const to the class's save; only PresetData's changes it.
template <class T>
void SaveObject(std::ostream& stream, T& object)
{
    {
        OArchive ar(stream);
        ar << object;
    }
    if (!stream)
        fail("the preset stream could not be written");
}

template <class T>
void LoadObject(std::istream& stream, T& object, std::uint64_t maxBytes)
{
    LoadSeekable(stream, maxBytes, [&](std::istream& seekable) {
        IArchive ar(seekable, maxBytes, kPresetArchiveMaxEntries);
        ar >> object;
    });
}

} // namespace

PresetData& PresetData::LoadFromStream(std::istream& stream)
{
    PresetData staged;
    LoadObject(stream, staged, kPresetArchiveMaxBytes);
    *this = std::move(staged);
    return *this;
}

void PresetData::SaveToStream(std::ostream& stream)
{
    SaveObject(stream, *this);
}

bool PresetData::TryLoadFromStream(std::istream& stream, PresetData& preset, std::string& error)
{
    try {
        preset.LoadFromStream(stream);
        return true;
    } catch (const std::exception& e) {
        error = e.what();
    } catch (...) {
        error = "unknown error";
    }
    return false;
}

void PresetData::LoadIdFromStream(std::istream& stream, PresetDataId& identity)
{
    PresetDataParseHelper helper;
    LoadObject(stream, helper, kPresetArchiveMaxBytes);
    identity = std::move(helper.mId);
}

void SavePresetStateToStream(std::ostream& stream, SPresetState& state)
{
    SaveObject(stream, state);
}

void LoadPresetStateFromStream(std::istream& stream, SPresetState& state)
{
    SPresetState staged;
    LoadObject(stream, staged, kPresetArchiveMaxBytes);
    state = std::move(staged);
}

void SaveFilesToStream(std::ostream& stream, const std::vector<FileToImport>& files)
{
    SaveObject(stream, files);
}

void LoadFilesFromStream(std::istream& stream, std::vector<FileToImport>& files)
{
    std::vector<FileToImport> staged;
    LoadObject(stream, staged, kFilesArchiveMaxBytes);
    files = std::move(staged);
}

void SaveFactoryModifiedToStream(std::ostream& stream, const PresetDataFactoryModified& flag)
{
    SaveObject(stream, flag);
}

void LoadFactoryModifiedFromStream(std::istream& stream, PresetDataFactoryModified& flag)
{
    PresetDataFactoryModified staged;
    LoadObject(stream, staged, kPresetArchiveMaxBytes);
    flag = staged;
}

} // namespace Kestova::JuceKestovaLib

template class boost::archive::text_oarchive_impl<Kestova::JuceKestovaLib::PresetTextOArchive>;
template class boost::archive::basic_text_oarchive<Kestova::JuceKestovaLib::PresetTextOArchive>;
template class boost::archive::detail::archive_serializer_map<Kestova::JuceKestovaLib::PresetTextOArchive>;
template class boost::archive::text_iarchive_impl<Kestova::JuceKestovaLib::PresetTextIArchive>;
template class boost::archive::basic_text_iarchive<Kestova::JuceKestovaLib::PresetTextIArchive>;
template class boost::archive::detail::archive_serializer_map<Kestova::JuceKestovaLib::PresetTextIArchive>;
