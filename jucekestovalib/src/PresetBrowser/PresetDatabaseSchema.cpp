// The tables of the preset database "db.db3": their columns and the statements that make them.
// A file made here has the same shape as one made by another program on the same preset root.

#include "jucekestovalib/src/PresetBrowser/Database.h"
#include "jucekestovalib/src/PresetBrowser/PresetBrowserModel.h"
#include "jucekestovalib/src/PresetBrowser/PresetDatabaseSchema.h"

#include <algorithm>

namespace Kestova::JuceKestovaLib {

namespace {

std::vector<TableSchema> BuildSchema()
{
    // Tables that another program may already have made are created with IF NOT EXISTS, except
    // the four that the shared file format makes with plain CREATE TABLE.
    return {
        {"Status", true, {{"name", "TEXT NOT NULL"}, {"value", "TEXT NOT NULL"}, {"timestamp", "TEXT NOT NULL"}},
         {"PRIMARY KEY(`name`)"}},
        {"Characteristics_Types", true, {{"key_id", "INTEGER"}, {"name", "TEXT UNIQUE NOT NULL"}}, {"PRIMARY KEY(`key_id`)"}},
        {"Characteristics",
         true,
         {{"key_id", "INTEGER"}, {"name", "TEXT UNIQUE NOT NULL"}, {"type_key", "INTEGER"}},
         {"PRIMARY KEY(`key_id`)", "FOREIGN KEY(`type_key`) REFERENCES `Characteristics_Types`(`key_id`)"}},
        {"Instruments",
         true,
         {{"key_id", "INTEGER"}, {"name", "TEXT NOT NULL"}, {"version", "TEXT NOT NULL"}, {"category_id", "INTEGER"}},
         {"PRIMARY KEY(`key_id`)"}},
        {"Packs",
         true,
         {{"key_id", "INTEGER"}, {"name", "TEXT NOT NULL"}, {"factory", "INTEGER DEFAULT 0"}},
         {"PRIMARY KEY(`key_id`)", "CONSTRAINT `uc_Pack` UNIQUE (`name`,`factory`)"}},
        {"Preset_Characteristics",
         true,
         {{"key_id", "INTEGER NOT NULL"}, {"preset_key", "INTEGER"}, {"characteristic_key", "INTEGER"}},
         {"PRIMARY KEY(`key_id`)", "FOREIGN KEY(`preset_key`) REFERENCES `Preset_Id`(`key_id`)",
          "FOREIGN KEY(`characteristic_key`) REFERENCES `Characteristics`(`key_id`)",
          "CONSTRAINT `uc_Preset_Char` UNIQUE (`preset_key`,`characteristic_key`)"}},
        {"Preset_Id",
         true,
         {{"key_id", "INTEGER"},
          {"name", "TEXT NOT NULL"},
          {"type", "INTEGER NOT NULL DEFAULT 0"},
          {"type_v2", "INTEGER NOT NULL DEFAULT 0"},
          {"subtype_v2", "INTEGER NOT NULL DEFAULT 0"},
          {"instrument_key", "INTEGER NOT NULL"},
          {"sound_designer", "INTEGER NOT NULL"},
          {"rating", "REAL NOT NULL DEFAULT 0.0"},
          {"pack", "INTEGER NOT NULL"},
          {"comment", "TEXT NOT NULL DEFAULT ''"},
          {"file_path", "TEXT UNIQUE NOT NULL"},
          {"time_last_save", "TEXT NOT NULL"},
          {"time_last_open", "TEXT NOT NULL DEFAULT 0"},
          {"favorite", "INTEGER DEFAULT 0"},
          {"instrument_variation_key_id", "INTEGER DEFAULT 1"},
          {"featured_idx", "INTEGER DEFAULT 10000"},
          {"mode", "INTEGER DEFAULT 0"},
          {"instrument_key_part1", "INTEGER DEFAULT 0"},
          {"instrument_key_part2", "INTEGER DEFAULT 0"},
          {"instrument_variation_part1_key_id", "INTEGER DEFAULT 1"},
          {"instrument_variation_part2_key_id", "INTEGER DEFAULT 1"},
          {"hide_in_browser", "INTEGER DEFAULT 0"},
          {"orvane_factory", "INTEGER DEFAULT 0"},
          {"sample_duration", "INTEGER DEFAULT 0"}},
         {"PRIMARY KEY(`key_id`)", "FOREIGN KEY(`instrument_key`) REFERENCES `Instruments`(`key_id`)"}},
        {"Preset_Recommendation_Names", true, {{"key_id", "INTEGER"}, {"file_path", "TEXT UNIQUE NOT NULL"}},
         {"PRIMARY KEY(`key_id`)"}},
        {"Preset_Recommendation_Coords",
         true,
         {{"key_id", "INTEGER"}, {"note_value", "INTEGER"}, {"coordinates", "BLOB"}, {"preset_id", "INTEGER"},
          {"version", "INTEGER DEFAULT 1"}},
         {"PRIMARY KEY(`key_id`)", "FOREIGN KEY(`preset_id`) REFERENCES `Preset_Recommendation_Names`(`key_id`)"}},
        {"Sound_Designers", true, {{"key_id", "INTEGER"}, {"name", "TEXT UNIQUE NOT NULL"}}, {"PRIMARY KEY(`key_id`)"}},
        {"Types", true, {{"key_id", "INTEGER"}, {"name", "TEXT UNIQUE NOT NULL"}}, {"PRIMARY KEY(`key_id`)"}},
        {"Variations",
         true,
         {{"key_id", "INTEGER"}, {"name", "TEXT NOT NULL"}, {"variation_idx", "INTEGER DEFAULT 0"},
          {"instrument_id", "INTEGER DEFAULT 0"}},
         {"PRIMARY KEY(`key_id`)", "CONSTRAINT `uc_Variation` UNIQUE (`variation_idx`,`name`,`instrument_id`)"}},
        {"Preset_Playlists",
         true,
         {{"key_id", "INTEGER NOT NULL"}, {"preset_key", "INTEGER DEFAULT -1"}, {"playlist_key", "INTEGER"},
          {"idx", "INTEGER DEFAULT 0"}},
         {"PRIMARY KEY(`key_id`)", "FOREIGN KEY(`preset_key`) REFERENCES `Preset_Id`(`key_id`)",
          "FOREIGN KEY(`playlist_key`) REFERENCES `Playlists`(`key_id`)"}},
        {"Playlists",
         true,
         {{"key_id", "INTEGER"}, {"name", "TEXT NOT NULL DEFAULT ''"}, {"idx", "INTEGER DEFAULT 0"},
          {"instrument_id", "INTEGER DEFAULT 0"}, {"factory", "INTEGER DEFAULT 0"}, {"notes", "TEXT NOT NULL DEFAULT ''"}},
         {"PRIMARY KEY(`key_id`)"}},
        {"Purchasable_Packs",
         false,
         {{"product_id", "INTEGER NOT NULL"},      {"instrument_id", "INTEGER DEFAULT 0"},
          {"name", "TEXT NOT NULL"},               {"buy_url", "TEXT NOT NULL"},
          {"baseline", "TEXT NOT NULL"},           {"description", "TEXT NOT NULL"},
          {"price", "TEXT"},                       {"is_free", "INTEGER DEFAULT 0"},
          {"preset_count", "INTEGER DEFAULT 0"},   {"icons_folder", "TEXT NOT NULL DEFAULT ''"},
          {"parents", "TEXT NOT NULL DEFAULT ''"}, {"title_color", "TEXT NOT NULL DEFAULT ''"},
          {"bg_color", "TEXT NOT NULL DEFAULT ''"}, {"base_price", "TEXT DEFAULT ''"},
          {"is_currently_free", "INTEGER DEFAULT 0"}, {"offer_label", "TEXT NOT NULL DEFAULT ''"},
          {"discount", "TEXT NOT NULL DEFAULT ''"}, {"owned", "INTEGER NOT NULL DEFAULT 0"},
          {"in_cart", "INTEGER NOT NULL DEFAULT 0"},
          {"is_new", "INTEGER NOT NULL DEFAULT 1"}, {"sound_designer", "TEXT NOT NULL DEFAULT ''"}},
         {"PRIMARY KEY(`product_id`,`instrument_id`)"}},
        {"Purchasable_Packs_Preview",
         false,
         {{"key_id", "INTEGER NOT NULL"}, {"product_id", "INTEGER NOT NULL"}, {"instrument_id", "INTEGER DEFAULT 0"},
          {"name", "TEXT NOT NULL"}},
         {"PRIMARY KEY(`key_id`)", "FOREIGN KEY(`product_id`) REFERENCES `Purchasable_Packs`(`product_id`)",
          "FOREIGN KEY(`instrument_id`) REFERENCES `Purchasable_Packs`(`instrument_id`)",
          "CONSTRAINT `uc_Pack_Preview` UNIQUE (`product_id`,`instrument_id`,`name`)"}},
        {"Purchasable_Packs_Presets",
         false,
         {{"key_id", "INTEGER NOT NULL"}, {"product_id", "INTEGER NOT NULL"}, {"name", "TEXT NOT NULL"}},
         {"PRIMARY KEY(`key_id`)", "FOREIGN KEY(`product_id`) REFERENCES `Purchasable_Packs`(`product_id`)",
          "CONSTRAINT `uc_Pack_Presets` UNIQUE (`product_id`,`name`)"}},
        {"Preset_Metadata",
         true,
         {{"key_id", "INTEGER NOT NULL"}, {"preset_key", "INTEGER NOT NULL"}, {"name", "TEXT NOT NULL"},
          {"value", "TEXT NOT NULL"}},
         {"PRIMARY KEY(`key_id`)", "FOREIGN KEY(`preset_key`) REFERENCES `Preset_Id`(`key_id`)",
          "CONSTRAINT `uc_Metadata` UNIQUE (`preset_key`,`name`)"}},
        {"Tags", true, {{"key_id", "INTEGER"}, {"name", "TEXT UNIQUE NOT NULL"}}, {"PRIMARY KEY(`key_id`)"}},
        {"Preset_Tags",
         false,
         {{"key_id", "INTEGER NOT NULL"}, {"preset_key", "INTEGER"}, {"tag_key", "INTEGER"}},
         {"PRIMARY KEY(`key_id`)", "FOREIGN KEY(`preset_key`) REFERENCES `Preset_Id`(`key_id`)",
          "FOREIGN KEY(`tag_key`) REFERENCES `Tags`(`key_id`)", "CONSTRAINT `uc_Preset_tags` UNIQUE (`preset_key`,`tag_key`)"}},
        {"Featured",
         true,
         {{"key_id", "INTEGER NOT NULL"}, {"featured_idx", "INTEGER NOT NULL"}, {"instrument_key", "INTEGER NOT NULL"},
          {"preset_key", "INTEGER NOT NULL"}},
         {"PRIMARY KEY(`key_id`)", "FOREIGN KEY(`instrument_key`) REFERENCES `Instruments`(`key_id`)",
          "FOREIGN KEY(`preset_key`) REFERENCES `Preset_Id`(`key_id`)",
          "CONSTRAINT `uc_Featured` UNIQUE(`preset_key`, `instrument_key`, `featured_idx`)"}},
        {"Types_V2", true, {{"key_id", "INTEGER"}, {"name", "TEXT UNIQUE NOT NULL"}}, {"PRIMARY KEY(`key_id`)"}},
        {"Subtypes_V2",
         true,
         {{"key_id", "INTEGER NOT NULL"}, {"name", "TEXT NOT NULL DEFAULT ''"}, {"type_key", "INTEGER NOT NULL"}},
         {"PRIMARY KEY(`key_id`)", "FOREIGN KEY(`type_key`) REFERENCES `Types_V2`(`key_id`)",
          "FOREIGN KEY(`type_key`) REFERENCES `Preset_Id`(`type`)", "CONSTRAINT `uc_Subtypes` UNIQUE (`name`, `type_key`)"}},
        {"Descriptions",
         true,
         {{"key_id", "INTEGER NOT NULL"}, {"table_display_name", "TEXT NOT NULL"}, {"name", "TEXT NOT NULL"},
          {"description", "TEXT"}},
         {"PRIMARY KEY(`key_id`)", "CONSTRAINT `uc_Descriptions` UNIQUE(`table_display_name`, `name`)"}},
    };
}

} // namespace

const std::vector<TableSchema>& PresetDatabaseSchema()
{
    static const std::vector<TableSchema> schema = BuildSchema();
    return schema;
}

std::string MakeCreateStatement(const TableSchema& table)
{
    std::string statement = std::string(table.mIfNotExists ? "CREATE TABLE IF NOT EXISTS `" : "CREATE TABLE `") +
                            table.mName + "` (";
    bool first = true;
    for (const auto& [name, declaration] : table.mColumns) {
        statement += (first ? "`" : ", `") + name + "` " + declaration;
        first = false;
    }
    for (const std::string& constraint : table.mConstraints)
        statement += ", " + constraint;
    return statement + ")";
}

const std::vector<std::string>& PresetDatabaseTables()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> list;
        for (const TableSchema& table : PresetDatabaseSchema())
            list.push_back(table.mName);
        return list;
    }();
    return names;
}

bool IsKnownColumn(const std::string& table, const std::string& column)
{
    for (const TableSchema& schema : PresetDatabaseSchema()) {
        if (schema.mName != table)
            continue;
        if (column.empty())
            return true;
        return std::any_of(schema.mColumns.begin(), schema.mColumns.end(),
                           [&](const auto& entry) { return entry.first == column; });
    }
    return false;
}

} // namespace Kestova::JuceKestovaLib
