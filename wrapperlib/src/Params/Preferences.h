#pragma once

// Values that outlive a host session independently of presets and host state (the parameters
// flagged "savedinpreffile"), and two tables of editor settings, kept in a small XML file.
// Message thread only.

#include "basictools/xml/XmlTools.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace Kestova::WrapperLib {

class Preferences
{
public:
    struct FloatEntry
    {
        std::string name;
        float value;
    };
    struct DataEntry
    {
        std::string name;
        std::vector<std::uint8_t> bytes;
    };

    virtual ~Preferences() = default;

    // The file becomes "<parent of folder>/tmp/plugin.pref.xml". Without a folder (no resources
    // folder known) it goes to the per-user product folder instead of a shared temporary one.
    void SetFilePath(const std::string& folder);
    const std::string& GetFilePath() const { return mFilePath; }

    void SetFloatPref(const std::string& name, float value);
    void SetDataPref(const std::string& name, const std::uint8_t* bytes, std::size_t count);
    void SetGuiPref(const std::string& name, float value);
    void SetGuiStringPref(const std::string& name, const std::string& text);

    // Replaces the whole content by the file's.
    bool Load();
    // Writes the whole content. Other writers of the same file (the other engine slots) keep
    // their entries: what the file holds is merged in, and only entries set here since the last
    // load or save replace the file's. The file is replaced in one rename. Nothing is written
    // when nothing was set to a new value since the file was read or written, unless a durable
    // save follows unsynced ones (it then writes once more, synced).
    bool Save(xml_tools::WriteSync sync = xml_tools::WriteSync::kDurable);
    // Whether a save would write: a value set anew, or a file that does not hold the content
    // (not read, not written, or another path).
    bool HasUnsavedChanges() const;
    // Whether a value was set anew since the file was read or written.
    bool HasNewValues() const;
    bool HasFloatPref(const std::string& name) const;
    bool HasDataPref(const std::string& name) const;

    const std::vector<FloatEntry>& GetFloatPrefs() const { return mFloats; }
    const std::vector<DataEntry>& GetDataPrefs() const { return mData; }
    const std::map<std::string, float>& GetGuiPrefs() const { return mGuiValues; }
    const std::map<std::string, std::string>& GetGuiStringPrefs() const { return mGuiTexts; }

private:
    struct Content
    {
        std::vector<FloatEntry> floats;
        std::vector<DataEntry> data;
        std::map<std::string, float> guiValues;
        std::map<std::string, std::string> guiTexts;
    };
    bool Read(Content& content) const;
    void Clear();

    std::vector<FloatEntry> mFloats;
    std::vector<DataEntry> mData;
    std::map<std::string, float> mGuiValues;
    std::map<std::string, std::string> mGuiTexts;
    std::string mFilePath;
    // Names set since the last load or save: these win over the file when saving.
    std::set<std::string> mChangedFloats, mChangedData, mChangedGuiValues, mChangedGuiTexts;
    // The file holds the content as of the last load or save (at this path).
    bool mFileHoldsContent = false;
    // The last write was not synced to the disk.
    bool mUnsynced = false;
};

} // namespace Kestova::WrapperLib
