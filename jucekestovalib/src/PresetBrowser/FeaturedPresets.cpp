// The featured presets ("presets.featured.xml" in the instrument's preset folder) and the
// descriptions of filter values ("descriptions.xml" in the resources folder).

#include "basictools/log/Log.h"
#include "basictools/xml/XmlTools.h"
#include "jucekestovalib/src/Preset/InstrumentTable.h"
#include "jucekestovalib/src/PresetBrowser/FeaturedPaths.h"
#include "jucekestovalib/src/PresetBrowser/PresetBrowserController.h"

#include <filesystem>

namespace Kestova::JuceKestovaLib {

namespace fs = std::filesystem;

namespace {

// The document's first element, or null.
XmlNode* FirstElement(XmlDocument& document)
{
    // Only element nodes count, so a declaration or comment ahead of the root element is passed
    // over.
    for (XmlNode* node = document.first_node(); node != nullptr; node = node->next_sibling())
        if (node->type() == rapidxml::node_element)
            return node;
    return nullptr;
}

} // namespace

// Works on the text of the paths alone, without touching the disk, so neither has to exist. With
// root "/p/", "/p/a/../b" becomes "b" relative to "/p" and is accepted. "/p/../q" becomes "../q"
// and "/p" itself becomes ".", and both are refused by their first step.
bool LiesInsideFolder(const std::string& root, const std::string& path)
{
    fs::path base = fs::path(root).lexically_normal();
    // A normalized path keeps its trailing slash, which would count as an extra empty step in the
    // comparison. The second test leaves a bare "/" as it is, since it has no folder name to fall
    // back to.
    if (!base.has_filename() && base.has_relative_path())
        base = base.parent_path(); // "root/" is the folder "root"
    const fs::path inner = fs::path(path).lexically_normal();
    const fs::path relative = inner.lexically_relative(base);
    // The relative path is empty when no relation can be formed, for example between an absolute
    // and a relative path. That counts as outside.
    if (relative.empty() || relative.is_absolute())
        return false;
    const std::string first = relative.begin()->string();
    return first != ".." && first != ".";
}

// Replaces this instrument's rows in Featured with the list from the file. False means the file
// gave no list and the table was not touched. True means the list was processed, even if single
// items were logged and skipped.
bool PresetBrowserController::ImportFeaturedPresets()
{
    std::string root = NormalizePresetPath(GetPresetRoot());
    std::string file =
        (fs::path(root) / GetInstrumentFullName(static_cast<unsigned>(mInstrument)) / "presets.featured.xml").string();
    std::error_code missing;
    // The shipped list lies with the factory presets, unless the user's root has one of its own.
    if (!mFactoryFolder.empty() && !fs::exists(file, missing)) {
        // The root changes together with the file, because item paths are prefixed with it and
        // later checked against it.
        root = mFactoryFolder;
        file = (fs::path(root) / GetInstrumentFullName(static_cast<unsigned>(mInstrument)) / "presets.featured.xml").string();
    }
    XmlDocument document;
    std::string text;
    // Full paths in list order. Root and "path" attribute are joined without adding a separator,
    // so one of the two has to bring it.
    std::vector<std::string> paths;
    try {
        if (!xml_tools::ReadXMLFile(file, document, text, false))
            return false;
        XmlNode* top = FirstElement(document);
        if (top == nullptr)
            return false;
        // Every item is read before the old rows go: a bad item leaves the old list in place.
        for (auto item = xml_tools::FindFirstChildNamed(top, "item"); item; item.Next())
            paths.push_back(root + xml_tools::GetRequiredAttribute(item.node, "path"));
    } catch (const std::exception& error) {
        CLog::LogMessage("database", LOG_ERROR, "presets.featured.xml could not be read: ", error.what());
        return false;
    }
    Database& database = mModel.GetDatabase();
    // The delete and all inserts form one unit: other connections see either the old list or the
    // new one, and leaving before Commit() rolls back.
    Database::Transaction transaction(database);
    database.execute("DELETE FROM Featured WHERE instrument_key = ?", {std::int64_t{mInstrument}});
    std::int64_t position = 0;
    for (const std::string& path : paths) {
        // Counted before the checks, so a skipped item leaves a gap: if the second of three items
        // is refused, the others keep positions 1 and 3.
        ++position;
        // The list names presets of this root only: an item that climbs out of it is refused.
        if (!LiesInsideFolder(root, path)) {
            CLog::LogMessage("database", LOG_ERROR, "Preset ", path,
                             " from presets.featured.xml lies outside the preset folder: refused.");
            continue;
        }
        // A key of 0 is taken as "no such preset", so only presets already indexed in Preset_Id
        // can be featured.
        const std::int64_t key = QueryInt("SELECT key_id FROM Preset_Id WHERE file_path = ?", {path});
        if (key == 0) {
            CLog::LogMessage("database", LOG_ERROR, "Preset ", path, " from presets.featured.xml not found in db.");
            continue;
        }
        database.execute("INSERT INTO Featured (instrument_key, preset_key, featured_idx) VALUES (?, ?, ?)",
                         {std::int64_t{mInstrument}, key, position});
    }
    transaction.Commit();
    return true;
}

// Merges the file into Descriptions: known pairs of table and name get the new text, unknown pairs
// are added, and rows the file doesn't mention stay.
bool PresetBrowserController::ImportDescriptions()
{
    if (mResourcesFolder.empty())
        return false;
    const std::string file = (fs::path(NormalizePresetPath(mResourcesFolder)) / "descriptions.xml").string();
    std::error_code error;
    if (!fs::exists(file, error))
        return false;
    XmlDocument document;
    std::string text;
    struct Item
    {
        std::string mTable, mName, mDescription;
    };
    std::vector<Item> items;
    // All items are read before the transaction starts, so an exception here leaves the table
    // unchanged.
    try {
        if (!xml_tools::ReadXMLFile(file, document, text, false))
            return false;
        XmlNode* top = FirstElement(document);
        if (top == nullptr)
            return false;
        for (auto item = xml_tools::FindFirstChildNamed(top, "item"); item; item.Next())
            items.push_back({xml_tools::GetRequiredAttribute(item.node, "table_display_name"),
                             xml_tools::GetRequiredAttribute(item.node, "name"),
                             xml_tools::GetRequiredAttribute(item.node, "description")});
    } catch (const std::exception& failure) {
        CLog::LogMessage("database", LOG_ERROR, "descriptions.xml could not be read: ", failure.what());
        return false;
    }
    Database& database = mModel.GetDatabase();
    Database::Transaction transaction(database);
    // A flat list of bound values, three per new row in the order of the INSERT's columns.
    SqlValues newRows;
    for (const Item& item : items) {
        // Stays empty when the SELECT finds no row, which is what sends the item to the insert
        // list.
        std::string key;
        database.execute("SELECT key_id FROM Descriptions WHERE table_display_name = ? AND name = ?",
                         {item.mTable, item.mName}, key);
        if (!key.empty())
            database.execute("UPDATE Descriptions SET description = ? WHERE table_display_name = ? AND name = ?",
                             {item.mDescription, item.mTable, item.mName});
        else
            newRows.insert(newRows.end(), {item.mTable, item.mName, item.mDescription});
    }
    if (!newRows.empty()) {
        // One group of placeholders is written per three values: two new items give six values and
        // "(?, ?, ?), (?, ?, ?)". OR IGNORE skips a row that would break a uniqueness constraint
        // instead of failing the whole statement.
        std::string statement = "INSERT OR IGNORE INTO Descriptions (table_display_name, name, description) VALUES ";
        for (std::size_t i = 0; i < newRows.size() / 3; ++i)
            statement += i == 0 ? "(?, ?, ?)" : ", (?, ?, ?)";
        database.execute(statement, newRows);
    }
    transaction.Commit();
    return true;
}

} // namespace Kestova::JuceKestovaLib
