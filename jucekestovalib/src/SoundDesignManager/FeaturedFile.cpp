/*
 * Keeps a list of presets in an XML file and reads it back. Writing parses the file already there,
 * appends items under its first element and writes the whole document again. Reading collects the
 * path texts first, then turns each into an identity through the browser's database; importing is
 * that reading with repeats removed. Parsing errors are logged here instead of reaching the caller
 * as exceptions.
 */
#include "jucekestovalib/src/SoundDesignManager/FeaturedFile.h"

#include "basictools/log/Log.h"
#include "basictools/xml/XmlTools.h"
#include "jucekestovalib/src/Preset/InstrumentTable.h"
#include "jucekestovalib/src/PresetBrowser/FeaturedPaths.h"
#include "jucekestovalib/src/PresetBrowser/PresetBrowserController.h"

#include <algorithm>
#include <filesystem>

namespace Kestova::JuceKestovaLib::SoundDesignManager::FeaturedFile {

namespace {

XmlNode* FirstElement(XmlDocument& document)
{
    // Top-level nodes can also be comments or a declaration, which are passed over.
    for (XmlNode* node = document.first_node(); node != nullptr; node = node->next_sibling())
        if (node->type() == rapidxml::node_element)
            return node;
    return nullptr;
}

} // namespace

std::string ItemPath(const PresetDataId& identity)
{
    return "/" + GetInstrumentFullName(static_cast<unsigned>(identity.mInstrumentId)) + "/" +
           (identity.mIsFactory ? "Factory" : "User") + "/" + identity.mPackName + "/" + identity.mName;
}

bool Export(const std::string& path, const std::vector<PresetDataId>& presets)
{
    XmlDocument document;
    std::string text;
    std::error_code missing;
    XmlNode* top = nullptr;
    try {
        if (std::filesystem::exists(path, missing) && xml_tools::ReadXMLFile(path, document, text, false))
            top = FirstElement(document);
    } catch (const std::exception& error) {
        CLog::LogMessage("common", LOG_ERROR, "Sound design: the featured file is replaced, it could not be read: ",
                         error.what());
        top = nullptr;
    }
    // Reached for a missing file, one without an element and one that threw; `clear` drops
    // whatever was parsed before the new root goes in.
    if (top == nullptr) {
        document.clear();
        top = xml_tools::AppendChildNode(document, "rootnode", &document);
    }
    // Repeats are not looked for: exporting the same list twice leaves two items per preset.
    for (const PresetDataId& identity : presets) {
        XmlNode* item = xml_tools::AppendChildNode(document, "item", top);
        xml_tools::AddAttribute(document, item, "path", ItemPath(identity));
    }
    return xml_tools::WriteDocumentToFile(path, &document);
}

bool ReadItems(const std::string& path, PresetBrowserController& browser, const std::string& root,
               std::vector<PresetDataId>& presets)
{
    presets.clear();
    XmlDocument document;
    std::string text;
    std::vector<std::string> items;
    try {
        if (!xml_tools::ReadXMLFile(path, document, text, false))
            return false;
        XmlNode* top = FirstElement(document);
        if (top == nullptr) {
            CLog::LogMessage("common", LOG_ERROR, "Sound design: the featured file has no element: ", path);
            return false;
        }
        // An item without its path throws here, before any identity is stored, so a failure leaves
        // `presets` empty.
        for (XmlNode* item = top->first_node(); item != nullptr; item = item->next_sibling())
            if (item->type() == rapidxml::node_element)
                items.push_back(xml_tools::GetRequiredAttribute(item, "path"));
    } catch (const std::exception& error) {
        CLog::LogMessage("common", LOG_ERROR, "Sound design: the featured file could not be read: ", error.what());
        return false;
    }
    for (const std::string& item : items) {
        // Items begin with '/', so `root` comes without a trailing one.
        const std::string full = root + item;
        if (!LiesInsideFolder(root, full)) {
            CLog::LogMessage("common", LOG_ERROR, "Sound design: featured item outside the preset folder refused: ",
                             item);
            continue;
        }
        PresetDataId identity = browser.GetPresetIdFromFilePath(full);
        // An unknown preset keeps its place in the order under this placeholder name.
        if (identity.mName.empty())
            identity.mName = "Preset Not Found";
        presets.push_back(identity);
    }
    return true;
}

std::vector<PresetDataId> Import(const std::string& path, PresetBrowserController& browser, const std::string& root)
{
    std::vector<PresetDataId> items, presets;
    // The result can be ignored: on failure `items` is empty, and so is the returned list.
    ReadItems(path, browser, root, items);
    for (PresetDataId& identity : items)
        if (std::find(presets.begin(), presets.end(), identity) == presets.end())
            presets.push_back(std::move(identity));
    return presets;
}

} // namespace Kestova::JuceKestovaLib::SoundDesignManager::FeaturedFile
