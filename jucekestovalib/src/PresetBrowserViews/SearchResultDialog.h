#pragma once

// The typeahead popup under the preset browser's search bar: for the text typed so far it looks up
// the filter values whose names hold it (instruments, types, subtypes, styles, banks, the store's
// packs and presets, designers) and shows them as clickable results, one zone per kind. Choosing a
// result toggles that value in its filter list (or opens the store on the pack) instead of
// searching preset names. The bar moves the popup to the root of the
// browser's GUI, so that it floats over everything, and moves the highlight with the arrow keys.
// Message thread only; the lookups run synchronously, after the bar's typing delay.

#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"
#include "jucekestovalib/src/PresetBrowser/Database.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Kestova::WrapperLib {
class IPresetManager;
class PluginBrowserController;
} // namespace Kestova::WrapperLib

namespace Kestova::JuceKestovaLib {

class SearchResultDialog;
class SmartSearchBarPresetBrowser;

// The nine kinds of typeahead result, in the order they are looked up.
enum class SearchFilterKind : std::int32_t
{
    Instrument = 0,
    Type = 1,
    Subtype = 2,
    Style = 3,
    UserBank = 4,
    Bank = 5,
    StoreBank = 6,
    StorePreset = 7,
    Designer = 8,
};
inline constexpr int kSearchFilterKindCount = 9;

// The zones of the popup, in display order.
enum SearchResultZone : int
{
    kZoneInstrument = 0,
    kZoneType,
    kZoneSubtype,
    kZoneStyle,
    kZoneBanks,
    kZoneSoundStore,
    kZoneDesigner,
    kSearchZoneCount,
};

// The kind's label ("Instrument", "Type", ... "Designer"); std::runtime_error
// "Invalid filter type conversion." outside 0-8.
std::string GetSearchFilterLabel(int kind);
// The table the kind's names come from; std::runtime_error "Invalid filter table conversion."
// outside 0-8.
std::string GetSearchFilterTable(int kind);
int GetSearchFilterZone(int kind);
int GetSearchResultsPerRow(int kind);

// The lookup of one kind. The typed text is bound as a LIKE pattern, never pasted into the SQL:
// a name matches when the text, lower-cased and without blanks, occurs anywhere in the name,
// lower-cased and without blanks ("_" stands for any one character, as LIKE has it).
struct TypeaheadQuery
{
    std::string mSql;
    SqlValues mValues;
};
TypeaheadQuery BuildTypeaheadQuery(int kind, const std::string& text, const std::vector<std::int64_t>& instrumentIds,
                                   const std::vector<std::int64_t>& productIds);

// One result: what it is, and what choosing it does to the browser.
struct SearchResultItem
{
    SearchFilterKind mKind = SearchFilterKind::Instrument;
    std::string mName;
    WrapperLib::PluginBrowserController* mController = nullptr;

    // Toggles the name in its kind's filter list and runs the filter again; the sound-store kinds
    // open the store on the pack (or on the pack holding the preset), and do nothing on a browser
    // without the store.
    void Run() const;
};

class SearchResultComponent : public DeclarativeUI::SmartComponent
{
public:
    // std::runtime_error "Filter callback not found" for a kind outside 0-8.
    SearchResultComponent(SearchFilterKind kind, const std::string& name, int index, juce::Colour background,
                          juce::Colour text, juce::Colour hover, WrapperLib::PluginBrowserController& controller,
                          SearchResultDialog& dialog);

    const SearchResultItem& GetItem() const { return mItem; }
    int GetIndex() const { return mIndex; }
    void RoundCorners(float radius);
    void mouseDown(const juce::MouseEvent& e) override;

private:
    SearchResultItem mItem;
    int mIndex;
    SearchResultDialog& mDialog;
};

class SearchResultDialog : public DeclarativeUI::SmartComponent
{
public:
    static std::unique_ptr<DeclarativeUI::SmartComponent> Create(XmlNode* element, const std::string& name,
                                                                 DeclarativeUI::BuilderContext& context,
                                                                 WrapperLib::IPresetManager* presetManager);

    // In the compact view the sound-store and designer zones are not used.
    SearchResultDialog(const std::string& name, WrapperLib::PluginBrowserController& controller, bool compactView);
    ~SearchResultDialog() override;

    // "item-bg-color", "item-text-color", "item-text-color-active" and "search-result-width".
    void ReadAttributes(const XmlNode* element, DeclarativeUI::BuilderContext& context);
    void SetSearchBar(SmartSearchBarPresetBrowser* bar) { mSearchBar = bar; }
    SmartSearchBarPresetBrowser* GetSearchBar() const { return mSearchBar; }
    void SetCompactView(bool compact) { mKindsShown = compact ? 5 : kSearchZoneCount; }

    // Looks the text up and shows the results under (x, y) of the parent, `width` wide unless the
    // popup has a width of its own; hides the popup when nothing is found.
    void ShowResults(const std::string& text, int x, int y, int width);
    using DeclarativeUI::SmartComponent::Hide;
    void Hide();
    bool IsShown() const { return mShown; }

    void HighlightNext();
    void HighlightPrevious();
    void HighlightNextZone();
    void HighlightPreviousZone();
    void UpdateItemColours();
    int GetHighlightedIndex() const { return mHighlighted; }
    void SetHighlightedIndex(int index) { mHighlighted = index; }
    bool IsValidIndex(int index) const { return index >= 0 && static_cast<std::size_t>(index) < mItems.size(); }
    const std::vector<SearchResultComponent*>& GetItems() const { return mItems; }
    // The zone of item `index` (the zone whose container holds it); -1 when there is none.
    int GetItemZone(int index) const;
    int GetZonesShown() const { return mZonesShown; }
    DeclarativeUI::SmartComponent* GetZone(int zone) const { return mZones[static_cast<std::size_t>(zone)]; }
    DeclarativeUI::SmartComponent* GetContainer(int zone) const
    {
        return mContainers[static_cast<std::size_t>(zone)];
    }
    // Asks the dialog's search bar to apply item `index`; false for an index that is not an item.
    bool ApplyItem(int index);

    void focusLost(FocusChangeType cause) override;
    void UpdateAfterChildrenLoading() override;
    void UpdateLayout() override;

private:
    bool ZoneInUse(int zone) const { return zone >= 0 && zone < mKindsShown; }
    std::vector<std::string> RunQuery(int kind, const std::string& text);
    std::vector<std::string> KeepOffered(int kind, std::vector<std::string> names) const;
    std::vector<std::unique_ptr<SearchResultComponent>> CreateItems(int kind, const std::vector<std::string>& names,
                                                                    int firstIndex);
    void LayoutRow(int perRow);
    bool Fits(int index) const;
    juce::Colour HoverColourOf(juce::Colour background) const;
    void StackZones();

    bool mShown = false;
    bool mArranging = false;
    WrapperLib::PluginBrowserController& mController;
    SmartSearchBarPresetBrowser* mSearchBar = nullptr;
    std::array<DeclarativeUI::SmartComponent*, kSearchZoneCount> mContainers{};
    std::array<DeclarativeUI::SmartComponent*, kSearchZoneCount> mZones{};
    std::vector<SearchResultComponent*> mItems;
    int mHighlighted = -1;
    int mZonesShown = 0;
    int mGap = 6;
    int mMargin = 20;
    int mItemWidth = 0;
    int mItemHeight = 0;
    int mZoneHeight = 0;
    int mRowStart = 0;
    juce::Colour mItemBackground{0u};
    juce::Colour mItemText{0u};
    juce::Colour mItemTextActive{0u};
    int mResultWidth = 0;
    int mKindsShown = kSearchZoneCount;
};

} // namespace Kestova::JuceKestovaLib
