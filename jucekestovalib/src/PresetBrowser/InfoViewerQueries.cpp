// What the preset info viewer and its type chooser offer: the subtypes of a type and the
// characteristics by category.

#include "jucekestovalib/src/Preset/PresetCharacteristicsTaxonomy.h"
#include "jucekestovalib/src/Preset/PresetTaxonomy.h"
#include "jucekestovalib/src/PresetBrowser/PresetBrowserController.h"

#include <algorithm>
#include <set>

namespace Kestova::JuceKestovaLib {

namespace {

bool Holds(const TextList& list, const std::string& value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

} // namespace

TextList PresetBrowserController::GetSubtypeNames(const std::string& type)
{
    TextList names;
    const auto& taxonomy = TypesToSubtypes();
    const auto standard = taxonomy.find(type);
    if (!mSoundDesignMode) {
        const std::string typeKey = GetTypeKey(type);
        TextList used;
        if (!typeKey.empty())
            mModel.GetDatabase().execute(
                "SELECT DISTINCT(st.name) FROM Subtypes_V2 st INNER JOIN Preset_Id pi ON pi.subtype_v2 = st.key_id "
                "INNER JOIN Types_V2 t ON t.key_id = st.type_key WHERE t.key_id = ? ORDER BY LOWER(st.name) ASC",
                {typeKey}, &CollectAllTexts, &used);
        for (std::string& name : used)
            if (!name.empty())
                names.push_back(std::move(name));
    }
    if (standard != taxonomy.end())
        for (const std::string& name : standard->second)
            if (!Holds(names, name))
                names.push_back(name);
    return names;
}

GroupedTexts PresetBrowserController::GetCharacteristicsByType()
{
    const CharacteristicsTable& standard = PresetCharacteristicsTaxonomy();
    if (mSoundDesignMode)
        return standard;
    GroupedTexts offered;
    mModel.GetDatabase().execute(
        "SELECT DISTINCT c.name, ct.name FROM Characteristics c INNER JOIN Characteristics_Types ct ON ct.key_id = "
        "c.type_key INNER JOIN Preset_Characteristics pc ON pc.characteristic_key = c.key_id INNER JOIN Preset_Id pi ON "
        "pi.key_id = pc.preset_key INNER JOIN Instruments i ON i.key_id = pi.instrument_key ORDER BY c.name == ? DESC, "
        "LOWER(c.name) ASC",
        {std::string(VintageFactoryTag)}, &CollectGroupedTexts, &offered);
    // A value the presets already file under one category is not offered under another too: a
    // choice there would file it twice.
    std::set<std::string> used;
    for (const auto& [category, values] : offered)
        used.insert(values.begin(), values.end());
    for (const auto& [category, values] : standard) {
        TextList& list = offered[category];
        for (const std::string& value : values)
            if (used.count(value) == 0)
                list.push_back(value);
    }
    return offered;
}

TextList PresetBrowserController::GetCharacteristicNames()
{
    TextList names;
    for (const auto& [category, values] : GetCharacteristicsByType())
        names.insert(names.end(), values.begin(), values.end());
    return names;
}

} // namespace Kestova::JuceKestovaLib
