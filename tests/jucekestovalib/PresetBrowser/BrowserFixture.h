#pragma once

// One indexed preset root shared by the browser tests of a program: the generated 2,000 presets,
// one preset whose name and bank hold an apostrophe, "%" and "_", and one preset of an instrument
// the browser does not show. Favourites, recently opened times and one hidden row are set on top,
// and a plain model of every preset answers what each filter should find.

#include "jucekestovalib/PresetBrowser/PresetRootGenerator.h"
#include "jucekestovalib/src/PresetBrowser/PresetBrowserController.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace BrowserTest {

using namespace Kestova::JuceKestovaLib;

inline const std::vector<std::string>& Instruments()
{
    static const std::vector<std::string> instruments{"Zeph V", "Poly Synth V"};
    return instruments;
}

constexpr std::size_t kGenerated = 2000;
constexpr std::size_t kQuoted = kGenerated;      // "O'Brien's 100% _x_" in "O'Brien's Pack"
constexpr std::size_t kOtherInstrument = 2001;   // instrument 18, never shown
constexpr std::size_t kHidden = 4;

struct ModelPreset
{
    PresetDataId mId;
    bool mFavorite = false;
    long mLastOpen = 0;
    bool mVisible = true;
};

inline bool IsFavorite(std::size_t i) { return i < kGenerated && i % 10 == 0; }
inline long LastOpen(std::size_t i) { return i < kGenerated && i % 13 == 0 ? 1000000 + static_cast<long>(i) : 0; }

inline PresetDataId QuotedIdentity()
{
    PresetDataId id = PresetRootTest::MakeIdentity(kQuoted);
    id.mName = "O'Brien's 100% _x_";
    id.mPackName = "O'Brien's Pack";
    id.mIsFactory = false;
    id.mSoundDesigner = "Solo Designer";
    return id;
}

inline PresetDataId OtherInstrumentIdentity()
{
    PresetDataId id = PresetRootTest::MakeIdentity(0);
    id.mName = "Old Organ";
    id.mInstrumentId = 18;
    return id;
}

class SharedRoot
{
public:
    static SharedRoot& Get()
    {
        static SharedRoot root;
        return root;
    }

    PresetBrowserController& Controller() { return *mController; }
    const std::vector<ModelPreset>& Model() const { return mModel; }
    const std::filesystem::path& Root() const { return mFolder.Path(); }
    std::int32_t KeyOf(const std::string& name) const { return mKeys.at(name); }

    // Back to no selection and the default request.
    void Reset()
    {
        PresetBrowserController& c = *mController;
        for (SmartFilledController* list : {static_cast<SmartFilledController*>(&c.GetPacks()),
                                            static_cast<SmartFilledController*>(&c.GetTypes()),
                                            static_cast<SmartFilledController*>(&c.GetSubtypes()),
                                            static_cast<SmartFilledController*>(&c.GetCharacteristics()),
                                            static_cast<SmartFilledController*>(&c.GetVariations()),
                                            static_cast<SmartFilledController*>(&c.GetTags()),
                                            static_cast<SmartFilledController*>(&c.GetDesigners()),
                                            static_cast<SmartFilledController*>(&c.GetUserBanks())})
            list->SetSelection({}, false);
        c.SetShuffle(false);
        c.filterPresetList({});
    }

private:
    SharedRoot()
    {
        const auto& root = mFolder.Path();
        mController = std::make_unique<PresetBrowserController>((root / "db.db3").string(), Instruments(),
                                                                kInstrumentZeph, "");
        // The rows of the generated root, written as the indexing writes them but without the
        // files (no pass runs on this root afterwards): a fraction of the time of writing and
        // reading 2,000 preset files in every test program.
        mController->InitFilters(false);
        Database& db = mController->GetModel().GetDatabase();
        {
            Database::Transaction transaction(db);
            for (std::size_t i = 0; i < kGenerated + 2; ++i) {
                const PresetDataId id = i == kQuoted           ? QuotedIdentity()
                                        : i == kOtherInstrument ? OtherInstrumentIdentity()
                                                                : PresetRootTest::MakeIdentity(i);
                mController->AddOrUpdatePreset(id, PresetRootTest::PresetPath(root, id).string(), 1000 + i, false);
            }
            transaction.Commit();
        }
        // Generated names are "Preset <i>"; the number drives the flags.
        const std::string number = "CAST(substr(name, 8) AS INTEGER)";
        db.execute("UPDATE Preset_Id SET favorite = 1 WHERE name LIKE 'Preset %' AND " + number + " % 10 = 0");
        db.execute("UPDATE Preset_Id SET time_last_open = 1000000 + " + number + " WHERE name LIKE 'Preset %' AND " +
                   number + " % 13 = 0");
        db.execute("UPDATE Preset_Id SET hide_in_browser = 1 WHERE name = 'Preset " + std::to_string(kHidden) + "'");
        std::vector<std::pair<std::string, std::string>> keys;
        db.execute("SELECT name, key_id FROM Preset_Id", &CollectTextPairs, &keys);
        for (const auto& [name, key] : keys)
            mKeys[name] = std::stoi(key);

        for (std::size_t i = 0; i < kGenerated; ++i)
            mModel.push_back({PresetRootTest::MakeIdentity(i), IsFavorite(i), LastOpen(i), i != kHidden});
        mModel.push_back({QuotedIdentity(), false, 0, true});
        mModel.push_back({OtherInstrumentIdentity(), false, 0, false});
        mController->UpdateSmartFilledControllers(true);
    }

    ZephTest::ScratchFolder mFolder;
    std::unique_ptr<PresetBrowserController> mController;
    std::vector<ModelPreset> mModel;
    std::map<std::string, std::int32_t> mKeys;
};

inline std::string Lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Lower-cased and without blanks, as the search compares.
inline std::string Folded(const std::string& text)
{
    std::string folded;
    for (char c : Lower(text))
        if (c != ' ')
            folded += c;
    return folded;
}

inline bool HasCharacteristic(const PresetDataId& id, const std::string& name)
{
    for (const auto& [category, names] : id.mCharacteristics)
        if (std::find(names.begin(), names.end(), name) != names.end())
            return true;
    return false;
}

inline std::vector<std::string> AllCharacteristics(const PresetDataId& id)
{
    std::vector<std::string> all;
    for (const auto& [category, names] : id.mCharacteristics)
        all.insert(all.end(), names.begin(), names.end());
    return all;
}

} // namespace BrowserTest
