/*
 * Keeps four tables of named settings (floats, byte blocks, editor numbers, editor texts) in
 * memory and mirrors them in one XML file. The setters update a table and note the name in that
 * table's set of changed names. Save reads the file again through Read, lets it override every
 * name not in those sets, then writes the merged tables out and empties the sets. Load drops what
 * is in memory and takes what Read delivers. SetFilePath has to run before either, as both work on
 * mFilePath.
 */
#include "wrapperlib/src/Params/Preferences.h"

#include "basictools/Exception.h"
#include "basictools/log/LogForms.h"
#include "basictools/resources/Paths.h"
#include "basictools/resources/Resources.h"
#include "basictools/strings/NumberParse.h"
#include "basictools/xml/XmlTools.h"

#include <juce_core/juce_core.h>
#include <utf8.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <iterator>

namespace Kestova::WrapperLib {

namespace {

std::string FixedSix(float value)
{
    // The longest float needs 47 characters (sign, 39 digits, point, six decimals), so 400 leaves
    // ample room. std::to_chars ignores the locale: 0.5 is "0.500000" even where the host has set
    // a decimal comma.
    char text[400];
    const auto [end, error] = std::to_chars(text, text + sizeof(text), static_cast<double>(value),
                                            std::chars_format::fixed, 6);
    return error == std::errc() ? std::string(text, end) : std::string("0.000000");
}

std::string ToBase64(const std::vector<std::uint8_t>& bytes)
{
    return juce::Base64::toBase64(bytes.data(), bytes.size()).toStdString();
}

// False when the text is not valid Base64; `bytes` holds what could be decoded.
bool FromBase64(const std::string& text, std::vector<std::uint8_t>& bytes)
{
    juce::MemoryOutputStream decoded;
    const bool ok = juce::Base64::convertFromBase64(decoded, juce::String::fromUTF8(text.data(), static_cast<int>(text.size())));
    const auto* data = static_cast<const std::uint8_t*>(decoded.getData());
    bytes.assign(data, data + decoded.getDataSize());
    return ok;
}

// Linear search; the first entry of that name wins. The pointer aims into the vector, so it is
// valid only until the next push_back.
template <typename Entry>
Entry* FindEntry(std::vector<Entry>& entries, const std::string& name)
{
    const auto found = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.name == name; });
    return found == entries.end() ? nullptr : &*found;
}

} // namespace

void Preferences::SetFilePath(const std::string& folder)
{
    std::string directory = folder.empty() ? std::string() : GetParentDirectory(folder);
    if (directory.empty()) {
        // A fixed name in the shared /tmp could be planted by another user: use our own folder.
        directory = Resources::GetInstance()->GetProductDataFolder();
        // The path added below starts with its own slash.
        if (!directory.empty() && directory.back() == '/')
            directory.pop_back();
        KLOG_WHEN_ENABLED("gui", LOG_NOTICE, "No resources folder: preferences go to ", directory);
    }
    const std::string path = directory + "/tmp/plugin.pref.xml";
    // Another path may hold other content or no file at all, so the next Save has to write even if
    // no value was set. Setting the same path again keeps the flag and costs no extra write.
    if (path != mFilePath)
        mFileHoldsContent = false;
    mFilePath = path;
}

void Preferences::SetFloatPref(const std::string& name, float value)
{
    if (FloatEntry* entry = FindEntry(mFloats, name)) {
        // The same value again (every store at the end of a session) changes nothing to write.
        if (entry->value == value)
            return;
        entry->value = value;
    } else {
        mFloats.push_back({name, value});
    }
    // Reached only for a new name or a different value. From here until the next successful save
    // or load, this value wins over the file's.
    mChangedFloats.insert(name);
}

void Preferences::SetDataPref(const std::string& name, const std::uint8_t* bytes, std::size_t count)
{
    std::vector<std::uint8_t> block;
    // A null pointer or a zero count stores an empty block: the entry still exists and HasDataPref
    // reports it.
    if (bytes != nullptr && count > 0)
        block.assign(bytes, bytes + count);
    if (DataEntry* entry = FindEntry(mData, name)) {
        if (entry->bytes == block)
            return;
        entry->bytes = std::move(block);
    } else {
        mData.push_back({name, std::move(block)});
    }
    mChangedData.insert(name);
}

void Preferences::SetGuiPref(const std::string& name, float value)
{
    const auto [entry, added] = mGuiValues.try_emplace(name, value);
    // A name just added already equals the argument, so equality alone would take its first value
    // for unchanged and never mark it.
    if (!added && entry->second == value)
        return;
    entry->second = value;
    mChangedGuiValues.insert(name);
}

void Preferences::SetGuiStringPref(const std::string& name, const std::string& text)
{
    const auto [entry, added] = mGuiTexts.try_emplace(name, text);
    if (!added && entry->second == text)
        return;
    entry->second = text;
    mChangedGuiTexts.insert(name);
}

// Empties the tables and the change marks together, since a mark without its entry would make Save
// ignore the file's value. The path stays, and Load sets the two flags itself.
void Preferences::Clear()
{
    mFloats.clear();
    mData.clear();
    mGuiValues.clear();
    mGuiTexts.clear();
    mChangedFloats.clear();
    mChangedData.clear();
    mChangedGuiValues.clear();
    mChangedGuiTexts.clear();
}

// Fills `content` only and leaves the members alone, so Load can replace the tables with the
// result while Save merges it into them.
bool Preferences::Read(Content& content) const
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(mFilePath, error)) {
        KLOG_WHEN_ENABLED("gui", LOG_NOTICE, " xml pref file not found : ", mFilePath);
        return false;
    }
    try {
        XmlDocument document;
        std::string text;
        const XmlNode* root = xml_tools::ReadXMLFileRoot(mFilePath, document, text, false);
        if (root == nullptr) {
            KLOG_WHEN_ENABLED("gui", LOG_ERROR, " Error on opening preferences XML file : ", mFilePath);
            return false;
        }
        for (const XmlNode* child = root->first_node(); child != nullptr; child = child->next_sibling()) {
            if (child->type() != rapidxml::node_element)
                continue;
            const std::string name = xml_tools::GetRequiredAttribute(child, "name");
            // The writer refuses what is not UTF-8: such an entry kept would stop every later save.
            if (!utf8::is_valid(name.begin(), name.end())) {
                KLOG_WHEN_ENABLED("Preferences ", LOG_ERROR, " preference dropped: its name is not valid UTF-8");
                continue;
            }
            // Tested before the element name because blocks and floats are both written as
            // "param"; only the "data" attribute tells them apart. A block whose text fails to
            // decode is logged and kept with the bytes obtained.
            if (const XmlAttribute* data = xml_tools::FindAttribute(child, "data")) {
                DataEntry entry{name, {}};
                if (!FromBase64(xml_tools::AttributeText(data), entry.bytes))
                    KLOG_WHEN_ENABLED("Preferences ", LOG_ERROR,
                                      " Error while reading preference (bad data for data pref ", name, ")");
                content.data.push_back(std::move(entry));
                continue;
            }
            const std::string value = xml_tools::GetRequiredAttribute(child, "value");
            const std::string element = xml_tools::NodeName(child);
            // Handled before the number parsing below, as the text can be anything. Invalid bytes
            // in a text are replaced, whereas an invalid name drops the whole entry.
            if (element == "guiStr") {
                std::string cleaned;
                utf8::replace_invalid(value.begin(), value.end(), std::back_inserter(cleaned));
                content.guiTexts[name] = std::move(cleaned);
                continue;
            }
            // Other elements are ignored and, as Save writes from the tables alone, vanish from
            // the file at the next save. A new kind of entry needs a branch both here and there.
            if (element != "param" && element != "gui")
                continue;
            // A number a float cannot hold (1e39, inf, nan) would be saved as "inf" or "nan".
            const auto number = static_cast<float>(LenientDouble(value));
            if (!std::isfinite(number)) {
                KLOG_WHEN_ENABLED("Preferences ", LOG_ERROR, " preference ", name, " dropped: ", value,
                                  " is not a finite number");
                continue;
            }
            if (element == "param")
                content.floats.push_back({name, number});
            else
                content.guiValues[name] = number;
        }
    } catch (const std::exception& e) {
        KLOG_WHEN_ENABLED("gui", LOG_ERROR, "[XML] Error on parse preferences file ", mFilePath, " : ", e.what());
        return false;
    }
    return true;
}

bool Preferences::Load()
{
    // Values set but not yet saved are lost here, even when the read then fails.
    Clear();
    Content content;
    const bool ok = Read(content);
    // Entries read before a failure stay.
    mFloats = std::move(content.floats);
    mData = std::move(content.data);
    mGuiValues = std::move(content.guiValues);
    mGuiTexts = std::move(content.guiTexts);
    // After a failed read, such as a first start with no file, this stays false and the next Save
    // writes even if nothing was set.
    mFileHoldsContent = ok;
    mUnsynced = false;
    return ok;
}

// A pending sync does not count: after a save without sync this is false, yet a durable Save still
// writes once more.
bool Preferences::HasUnsavedChanges() const
{
    return !mFileHoldsContent || !mChangedFloats.empty() || !mChangedData.empty() || !mChangedGuiValues.empty()
           || !mChangedGuiTexts.empty();
}

// Unlike HasUnsavedChanges, this stays false when only the path changed or the file could not be
// read.
bool Preferences::HasNewValues() const
{
    return !mChangedFloats.empty() || !mChangedData.empty() || !mChangedGuiValues.empty() || !mChangedGuiTexts.empty();
}

bool Preferences::HasFloatPref(const std::string& name) const
{
    return std::any_of(mFloats.begin(), mFloats.end(), [&](const FloatEntry& e) { return e.name == name; });
}

bool Preferences::HasDataPref(const std::string& name) const
{
    return std::any_of(mData.begin(), mData.end(), [&](const DataEntry& e) { return e.name == name; });
}

bool Preferences::Save(xml_tools::WriteSync sync)
{
    const bool durable = sync == xml_tools::WriteSync::kDurable;
    if (!HasUnsavedChanges() && !(durable && mUnsynced))
        return true;
    // Another slot may have written the file since we read it: keep its entries, except the
    // ones changed here since.
    Content file;
    std::error_code missing;
    // Checked first so that a first save does not log a missing file. Whatever Read got before a
    // failure is merged too.
    if (std::filesystem::exists(mFilePath, missing))
        Read(file);
    // Example: A was loaded as 0.2 and another slot has since saved 0.5. If A was not set here,
    // memory and file both end up with 0.5; if it was set to 0.7, 0.7 is written. Entries missing
    // from the file stay in memory and are written again.
    for (const FloatEntry& entry : file.floats) {
        if (mChangedFloats.count(entry.name) != 0)
            continue;
        if (FloatEntry* own = FindEntry(mFloats, entry.name))
            own->value = entry.value;
        else
            mFloats.push_back(entry);
    }
    for (const DataEntry& entry : file.data) {
        if (mChangedData.count(entry.name) != 0)
            continue;
        if (DataEntry* own = FindEntry(mData, entry.name))
            own->bytes = entry.bytes;
        else
            mData.push_back(entry);
    }
    for (const auto& [name, value] : file.guiValues) {
        if (mChangedGuiValues.count(name) == 0)
            mGuiValues[name] = value;
    }
    for (const auto& [name, text] : file.guiTexts) {
        if (mChangedGuiTexts.count(name) == 0)
            mGuiTexts[name] = text;
    }

    XmlDocument document;
    XmlNode* root = xml_tools::AddDeclarationAndRoot(&document);
    if (root == nullptr) {
        KLOG_WHEN_ENABLED("gui", LOG_ERROR, " Error on opening XML document.");
        return false;
    }
    try {
        // A value that is not finite would be written as a word no reader takes back.
        for (const FloatEntry& entry : mFloats)
            if (std::isfinite(entry.value))
                xml_tools::AppendChildNodeWithAttributes(document, "param", root, "name", entry.name, "value",
                                                         FixedSix(entry.value));
        for (const auto& [name, value] : mGuiValues)
            if (std::isfinite(value))
                xml_tools::AppendChildNodeWithAttributes(document, "gui", root, "name", name, "value", FixedSix(value));
        for (const auto& [name, text] : mGuiTexts)
            xml_tools::AppendChildNodeWithAttributes(document, "guiStr", root, "name", name, "value", text);
        for (const DataEntry& entry : mData)
            xml_tools::AppendChildNodeWithAttributes(document, "param", root, "name", entry.name, "data", ToBase64(entry.bytes));
    } catch (const std::exception& e) {
        // The file has not been touched yet, and the change marks remain for a later attempt.
        KLOG_WHEN_ENABLED("gui", LOG_ERROR, "[XML] Error on write preferences file ", mFilePath, " : ", e.what());
        return false;
    }
    std::error_code error;
    // Creates the "tmp" folder on the first save; an existing one is no error.
    std::filesystem::create_directories(std::filesystem::path(mFilePath).parent_path(), error);
    if (!xml_tools::WriteDocumentToFile(mFilePath, &document, sync)) {
        KLOG_WHEN_ENABLED("gui", LOG_ERROR, " Failed to save preferences on file ", mFilePath);
        return false;
    }
    // Only after a successful write: cleared earlier, a failed save would let the file's old
    // values override the new ones at the next attempt.
    mChangedFloats.clear();
    mChangedData.clear();
    mChangedGuiValues.clear();
    mChangedGuiTexts.clear();
    mFileHoldsContent = true;
    // Lets a later durable save pass the early return at the top even though nothing has changed
    // since.
    mUnsynced = !durable;
    return true;
}

} // namespace Kestova::WrapperLib
