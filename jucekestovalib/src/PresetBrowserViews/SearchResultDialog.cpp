// The search bar's typeahead popup.

#include "jucekestovalib/src/PresetBrowserViews/SearchResultDialog.h"

#include "basictools/expr/ArithmeticExpression.h"
#include "basictools/log/Log.h"
#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/graphics/KColour.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucekestovalib/src/PresetBrowser/RowCollectors.h"
#include "jucekestovalib/src/PresetBrowserViews/PresetBrowserResultList.h"
#include "jucekestovalib/src/PresetBrowserViews/SmartSearchBar.h"
#include "jucekestovalib/src/PresetBrowser/Playlists/PluginBrowserController.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

namespace {

// One row holds the fixed facts of one search kind. The kind's number is the row's index, so
// callers cast a SearchFilterKind to int and read the row directly.
struct KindRow
{
    const char* mLabel;
    // This name is pasted into the SQL text rather than bound, so it has to be a literal table
    // name and never user input.
    const char* mTable;
    // Several kinds may share a zone: "User Bank" and "Bank" both fill kZoneBanks, and the two
    // store kinds both fill kZoneSoundStore.
    int mZone;
    // How many results share the container's width. LayoutRow divides by it, so it must stay above
    // zero.
    int mPerRow;
};

// The rows must stand in the order of SearchFilterKind. They also run in ascending zone order,
// which keeps the results of one zone next to each other in mItems; the zone-wise keyboard moves
// rely on that. A kind added to the count without a row here would get null strings.
constexpr KindRow kKinds[kSearchFilterKindCount] = {
    {"Instrument", "Variations", kZoneInstrument, 3},
    {"Type", "Types_V2", kZoneType, 3},
    {"Subtype", "Subtypes_V2", kZoneSubtype, 3},
    {"Style", "Characteristics", kZoneStyle, 3},
    {"User Bank", "Packs", kZoneBanks, 2},
    {"Bank", "Purchasable_Packs", kZoneBanks, 2},
    {"Store (Bank)", "Purchasable_Packs", kZoneSoundStore, 2},
    {"Store (Preset)", "Purchasable_Packs_Presets", kZoneSoundStore, 2},
    {"Designer", "Sound_Designers", kZoneDesigner, 3},
};

// Indexed by zone number. UpdateAfterChildrenLoading builds the names of the child components from
// these, for example "Banks Filter Result" and "Banks Filter Zone", so a change here must be
// matched in the GUI description.
constexpr const char* kZoneNames[kSearchZoneCount] = {"Instrument", "Type",       "Subtype", "Style",
                                                      "Banks",      "SoundStore", "Designer"};

// Guards each direct index into kKinds, as kinds arrive as plain ints and may be negative or too
// large.
bool ValidKind(int kind)
{
    return kind >= 0 && kind < kSearchFilterKindCount;
}

// "name matches the bound pattern", both sides lower-cased and without blanks.
std::string TextCondition(const std::string& column)
{
    // The column is concatenated while the pattern stays a bound "?". With blanks and case gone on
    // both sides, the pattern "%dpi%" finds "Grand Piano", which is compared as "grandpiano".
    return "REPLACE(LOWER(" + column + "), ' ', '') LIKE REPLACE(LOWER(?), ' ', '')";
}

// "?,?,?" for the ids, which are bound after the pattern values.
std::string Placeholders(std::size_t count)
{
    // Three ids give "?,?,?" and no ids give an empty text, so the caller's list then reads "()".
    std::string text;
    for (std::size_t i = 0; i < count; ++i)
        text += i == 0 ? "?" : ",?";
    return text;
}

// The instrument keys the browser shows, as numbers; a key that is not a number is left out.
std::vector<std::int64_t> InstrumentIds(WrapperLib::PluginBrowserController& controller)
{
    std::vector<std::int64_t> ids;
    for (const std::string& key : controller.GetModel().GetInstruments()) {
        try {
            std::size_t used = 0;
            const long long id = std::stoll(key, &used, 10);
            // stoll stops at the first character that is no digit, so "12a" yields 12 with used ==
            // 2 against a size of 3 and is dropped. A key without leading digits or beyond the
            // range throws and is skipped by the catch, and the loop goes on with the next key.
            if (used == key.size())
                ids.push_back(id);
        } catch (const std::exception&) {
        }
    }
    return ids;
}

// The result's component name; a kind without an action is refused before anything is made.
std::string ResultName(SearchFilterKind kind, const std::string& name)
{
    // This runs while the base class of SearchResultComponent is being initialised, so a bad kind
    // throws before any member exists. A valid one gives a name such as "Type Bass Filter Result".
    if (!ValidKind(static_cast<int>(kind)))
        throw std::runtime_error("Filter callback not found");
    return GetSearchFilterLabel(static_cast<int>(kind)) + " " + name + " Filter Result";
}

} // namespace

// Throws for a kind outside the table, unlike the zone and per-row lookups below, which return a
// fallback.
std::string GetSearchFilterLabel(int kind)
{
    if (!ValidKind(kind))
        throw std::runtime_error("Invalid filter type conversion.");
    return kKinds[kind].mLabel;
}

std::string GetSearchFilterTable(int kind)
{
    if (!ValidKind(kind))
        throw std::runtime_error("Invalid filter table conversion.");
    return kKinds[kind].mTable;
}

int GetSearchFilterZone(int kind)
{
    // -1 stands for "no zone"; it must not be used as an index into mContainers or mZones.
    return ValidKind(kind) ? kKinds[kind].mZone : -1;
}

int GetSearchResultsPerRow(int kind)
{
    // The fallback is 1 and not 0 because the value ends up as a divisor in LayoutRow.
    return ValidKind(kind) ? kKinds[kind].mPerRow : 1;
}

// Builds the SQL text and its values side by side. The values are matched to the "?" marks by
// position, so each added condition must append its values in the order in which its marks appear.
// An unknown kind throws in GetSearchFilterTable before anything is built.
TypeaheadQuery BuildTypeaheadQuery(int kind, const std::string& text, const std::vector<std::int64_t>& instrumentIds,
                                   const std::vector<std::int64_t>& productIds)
{
    const std::string table = GetSearchFilterTable(kind);
    // The blanks are taken out by the SQL condition, not here. An empty text gives "%%", which
    // matches every name that is not null.
    const std::string pattern = "%" + text + "%";
    TypeaheadQuery query;
    query.mValues.assign(1, SqlValue{pattern});
    // Does two things at once: it appends the ids to mValues and returns the marks for them. It
    // must therefore be called only after the values of all earlier marks are in place.
    const auto bindIds = [&query](const std::vector<std::int64_t>& ids) {
        SqlValues bound(ids.size());
        for (std::size_t i = 0; i < ids.size(); ++i)
            bound[i].emplace<std::int64_t>(ids[i]);
        query.mValues.insert(query.mValues.end(), bound.begin(), bound.end());
        return Placeholders(ids.size());
    };
    if (kind == static_cast<int>(SearchFilterKind::StorePreset)) {
        // A preset belongs to its own pack: the two tables join on the product id, so that a
        // preset of an installed pack is no store result.
        query.mSql = "SELECT DISTINCT " + table + ".name FROM " + table + ",Purchasable_Packs WHERE (" +
                     TextCondition(table + ".name") + ") AND " + table +
                     ".product_id = Purchasable_Packs.product_id AND Purchasable_Packs.product_id NOT IN (" +
                     bindIds(productIds) + ")";
        return query;
    }
    // The bracket opened after WHERE is left open on purpose; each case below has to close it.
    // That lets the bank kinds add OR conditions inside it, before the AND that follows.
    query.mSql = "SELECT DISTINCT name FROM " + table + " WHERE (" + TextCondition(table + ".name");
    switch (static_cast<SearchFilterKind>(kind)) {
    case SearchFilterKind::Instrument:
        query.mSql += ") AND Variations.instrument_id IN (" + bindIds(instrumentIds) + ")";
        break;
    case SearchFilterKind::UserBank:
        query.mSql += ") AND factory = 0";
        break;
    case SearchFilterKind::Bank:
    case SearchFilterKind::StoreBank:
        // A bank is also found by its baseline and description. Each extra condition has a mark of
        // its own and so needs the pattern again: with two product ids the values are three
        // patterns followed by two ids, for five marks. Without the enclosing bracket, AND would
        // bind tighter than OR and the product filter would cover only the last condition.
        for (const char* column : {"baseline", "description"}) {
            query.mSql += " OR " + TextCondition(table + "." + column);
            query.mValues.insert(query.mValues.end(), SqlValue{pattern});
        }
        // The same id list splits the packs in two: "Bank" takes those in it and "Store (Bank)"
        // those outside it, so one product id cannot appear under both.
        query.mSql += std::string(") AND Purchasable_Packs.product_id ") +
                      (kind == static_cast<int>(SearchFilterKind::Bank) ? "IN (" : "NOT IN (") +
                      bindIds(productIds) + ")";
        break;
    // Type, Subtype, Style and Designer are filtered by name alone here; KeepOffered later narrows
    // Type and Style to what the browser lists.
    default:
        query.mSql += ")";
        break;
    }
    return query;
}

// ---- One result -------------------------------------------------------------------------------------

namespace {

// The browser's filter list a result of `kind` selects in; none for the store's kinds (only a
// sound store shows packs, and this browser has none).
SmartFilledController* FilterListOf(SearchFilterKind kind, WrapperLib::PluginBrowserController& c)
{
    // The pointer refers to a list inside the controller and is not owned by the caller. A null
    // result has a meaning for both callers: Run goes on to the store actions, and
    // UpdateItemColours treats the result as not selected.
    switch (kind) {
    case SearchFilterKind::Instrument:
        return &c.GetVariations();
    case SearchFilterKind::Type:
        return &c.GetTypes();
    case SearchFilterKind::Subtype:
        return &c.GetSubtypes();
    case SearchFilterKind::Style:
        return &c.GetCharacteristics();
    case SearchFilterKind::UserBank:
    case SearchFilterKind::Bank:
        return &c.GetPacks();
    case SearchFilterKind::Designer:
        return &c.GetDesigners();
    case SearchFilterKind::StoreBank:
    case SearchFilterKind::StorePreset:
        break;
    }
    return nullptr;
}

} // namespace

// Does nothing without a controller. The kinds that have a filter list end at the first branch, so
// the store check further down concerns the store kinds only.
void SearchResultItem::Run() const
{
    if (mController == nullptr)
        return;
    if (SmartFilledController* list = FilterListOf(mKind, *mController)) {
        list->ToggleItem(mName, true, true);
        return;
    }
    // The store's kinds act only on a browser that has the store.
    if (!mController->HasSoundStore())
        return;
    if (mKind == SearchFilterKind::StoreBank)
        mController->SelectPackByName(mName);
    else if (mKind == SearchFilterKind::StorePreset)
        mController->SelectStorePreset(mName);
}

// The displayed text and the stored name can differ: a store preset shows its pack, while mItem
// keeps the preset's name, because Run needs that to select the preset. The index is the result's
// place in the dialog's mItems and comes back through ApplyItem.
SearchResultComponent::SearchResultComponent(SearchFilterKind kind, const std::string& name, int index,
                                             juce::Colour background, juce::Colour text, juce::Colour hover,
                                             WrapperLib::PluginBrowserController& controller,
                                             SearchResultDialog& dialog)
    : SmartComponent(ResultName(kind, name)), mIndex(index), mDialog(dialog)
{
    mItem.mKind = kind;
    mItem.mName = name;
    mItem.mController = &controller;
    // A store preset shows the pack it comes in (the pack the store opens on).
    SetText(kind == SearchFilterKind::StorePreset ? controller.FindPackOfStorePreset(name) : name);
    SetJustification(static_cast<std::int32_t>(juce::Justification::centred));
    SetTextColour(text);
    // A fully transparent text colour is used for the disabled state too, so the text stays
    // invisible in both.
    if (text.getAlpha() == 0)
        SetTextDisableColour(text);
    SetBackgroundColour(background);
    SetHoverColour(hover);
    // Clicking a result must not pull the keyboard focus to it, so that the focus remains where
    // the user is typing.
    setWantsKeyboardFocus(false);
    setMouseClickGrabsKeyboardFocus(false);
}

void SearchResultComponent::RoundCorners(float radius)
{
    mCornerFlags = kCornerAll;
    SetCornerSize(radius);
}

// The result is applied on the press, not on the release. The component passes only its index; the
// dialog looks up the item and hands it to the search bar.
void SearchResultComponent::mouseDown(const juce::MouseEvent& e)
{
    SmartComponent::mouseDown(e);
    // The dialog's search bar applies it; that rebuilds nothing until the next search.
    mDialog.ApplyItem(mIndex);
}

// ---- The dialog -------------------------------------------------------------------------------------

std::unique_ptr<SmartComponent> SearchResultDialog::Create(XmlNode* element, const std::string& name,
                                                           BuilderContext& context,
                                                           WrapperLib::IPresetManager* presetManager)
{
    WrapperLib::PluginBrowserController& controller = RequireBrowserController(presetManager);
    // This product's editor has one GUI file: there is no compact view.
    auto dialog = std::make_unique<SearchResultDialog>(name, controller, false);
    // Its bounds first, as the other browser views that read attributes of their own.
    SmartComponent::GetSmartComponentAttribute(element, *dialog, context);
    dialog->ReadAttributes(element, context);
    return dialog;
}

// The controller is held by reference and its address goes into each result, so it has to outlive
// the dialog.
SearchResultDialog::SearchResultDialog(const std::string& name, WrapperLib::PluginBrowserController& controller,
                                       bool compactView)
    : SmartComponent(name), mController(controller)
{
    SetCompactView(compactView);
    setWantsKeyboardFocus(false);
    setMouseClickGrabsKeyboardFocus(false);
    setAlwaysOnTop(true);
}

SearchResultDialog::~SearchResultDialog()
{
    ExpireSlotConnections();
}

// Each attribute is looked up on the element together with its predefined style. One that is found
// in neither leaves the member at the value it had.
void SearchResultDialog::ReadAttributes(const XmlNode* element, BuilderContext& context)
{
    XmlNode* node = const_cast<XmlNode*>(element);
    const XmlNode* style =
        GetStyleNode(FindAttribute("predefined-style", node, nullptr), context.mStyles, context.mStringConstants);
    const auto colour = [&](const char* attribute, juce::Colour& target) {
        if (const XmlAttribute* a = FindAttribute(attribute, node, style))
            target = KColour::GetColourFromAttribute(a, context);
    };
    colour("item-bg-color", mItemBackground);
    colour("item-text-color", mItemText);
    colour("item-text-color-active", mItemTextActive);
    // The width may be an expression over the GUI's constants, and its fraction is cut off. It is
    // unscaled: ShowResults multiplies it by the view's scale, and takes a width of 0 to mean the
    // width its caller passes.
    if (const XmlAttribute* a = FindAttribute("search-result-width", node, style))
        mResultWidth = static_cast<int>(
            ArithmeticExpression::evaluate(std::string(a->value(), a->value_size()), context.mConstants));
}

// Collects a container, which holds the results, and a surrounding zone for every zone name. Only
// the first mKindsShown zones are mandatory; the slots of the others may stay null, which is why
// later code tests the pointers. The loop finishes before anything is thrown, and missing
// containers are reported ahead of missing zones.
void SearchResultDialog::UpdateAfterChildrenLoading()
{
    bool containers = true;
    bool zones = true;
    for (int zone = 0; zone < kSearchZoneCount; ++zone) {
        const std::string prefix = kZoneNames[zone];
        SmartComponent* container = GetChild(prefix + " Filter Result", true);
        SmartComponent* area = GetChild(prefix + " Filter Zone", true);
        if (zone < mKindsShown) {
            containers = containers && container != nullptr;
            zones = zones && area != nullptr;
        }
        for (SmartComponent* part : {container, area})
            if (part != nullptr) {
                part->setWantsKeyboardFocus(false);
                part->setMouseClickGrabsKeyboardFocus(false);
            }
        if (container != nullptr)
            container->SetBackgroundColour(juce::Colours::transparentBlack);
        // A zone keeps its declared size (times the view's scale) while the popup's height
        // follows the zones shown.
        if (area != nullptr)
            area->SetLayoutMode(kLayoutRootScale);
        mContainers[static_cast<std::size_t>(zone)] = container;
        mZones[static_cast<std::size_t>(zone)] = area;
    }
    if (!containers)
        throw std::runtime_error("SearchResultDialog not all mandatory Results component have been found.");
    if (!zones)
        throw std::runtime_error("SearchResultDialog not all mandatory Zones component have been found.");
}

void SearchResultDialog::UpdateLayout()
{
    // A layout from outside (the editor resized) closes the popup; its own sizing does not.
    if (!mArranging)
        Hide();
    SmartComponent::UpdateLayout();
}

// Losing the focus in another way than by a mouse click leaves the popup open but still drops the
// highlight.
void SearchResultDialog::focusLost(FocusChangeType cause)
{
    if (cause == focusChangedByMouseClick)
        Hide();
    // This has to follow Hide, which needs the old index to give the highlighted item its plain
    // text colour back.
    mHighlighted = -1;
    UpdateItemColours();
}

// Returns false when nothing was applied, either because the index is out of range or because no
// search bar is attached.
bool SearchResultDialog::ApplyItem(int index)
{
    if (!IsValidIndex(index) || mSearchBar == nullptr)
        return false;
    mSearchBar->ApplySearchResult(*mItems[static_cast<std::size_t>(index)]);
    return true;
}

// Only the visibility changes. The result components and mItems stay until the next ShowResults,
// and mHighlighted keeps its value too.
void SearchResultDialog::Hide()
{
    if (IsValidIndex(mHighlighted))
        mItems[static_cast<std::size_t>(mHighlighted)]->SetTextColour(mItemText);
    setVisible(false);
    mShown = false;
}

// Removes names that the database knows but the browser's own list does not offer. The comparison
// is exact, unlike the loose match of the query. Kinds without a list here pass through
// unfiltered.
std::vector<std::string> SearchResultDialog::KeepOffered(int kind, std::vector<std::string> names) const
{
    const SmartFilledController* list = nullptr;
    switch (static_cast<SearchFilterKind>(kind)) {
    case SearchFilterKind::Type:
        list = &mController.GetTypes();
        break;
    case SearchFilterKind::Style:
        list = &mController.GetCharacteristics();
        break;
    case SearchFilterKind::UserBank:
    case SearchFilterKind::Bank:
        list = &mController.GetPacks();
        break;
    default:
        break;
    }
    if (list != nullptr) {
        const TextList& offered = list->GetValues();
        names.erase(std::remove_if(names.begin(), names.end(),
                                   [&](const std::string& name) {
                                       return std::find(offered.begin(), offered.end(), name) == offered.end();
                                   }),
                    names.end());
    }
    // The cut comes after the filter, so names that are not offered do not use up the two places:
    // of five names with three offered, the first two of those three remain.
    if (kind == static_cast<int>(SearchFilterKind::Bank) || kind == static_cast<int>(SearchFilterKind::StoreBank) ||
        kind == static_cast<int>(SearchFilterKind::StorePreset))
        if (names.size() > 2)
            names.resize(2);
    return names;
}

// The installed product ids are fetched only for the three kinds whose query uses them. A failed
// lookup is logged and gives an empty list, so the other kinds still show their results.
std::vector<std::string> SearchResultDialog::RunQuery(int kind, const std::string& text)
{
    const bool storeKind = kind == static_cast<int>(SearchFilterKind::Bank) ||
                           kind == static_cast<int>(SearchFilterKind::StoreBank) ||
                           kind == static_cast<int>(SearchFilterKind::StorePreset);
    const std::vector<std::int64_t> productIds = storeKind ? mController.GetInstalledProductIds()
                                                           : std::vector<std::int64_t>();
    const TypeaheadQuery query = BuildTypeaheadQuery(kind, text, InstrumentIds(mController), productIds);
    TextList names;
    const int result = mController.GetModel().GetDatabase().execute(query.mSql, query.mValues, CollectTextList, &names);
    if (result != 0) {
        CLog::LogMessage("gui", LOG_ERROR,
                         "Search result lookup failed for " + GetSearchFilterLabel(kind) + " (" +
                             std::to_string(result) + ")");
        return {};
    }
    return KeepOffered(kind, std::move(names));
}

juce::Colour SearchResultDialog::HoverColourOf(juce::Colour background) const
{
    // Shortens each channel's distance to 255 to about 71 percent, so the colour gets lighter
    // without overflowing: 0 becomes 72, 100 becomes 144 and 255 stays 255. The alpha is passed on
    // unchanged.
    const auto lift = [](juce::uint8 c) {
        return static_cast<juce::uint8>(255.0 - (255.0 - static_cast<double>(c)) * 0.71428573);
    };
    return juce::Colour(lift(background.getRed()), lift(background.getGreen()), lift(background.getBlue()),
                        background.getAlpha());
}

// The components belong to the returned vector and have no parent yet. Their indexes continue from
// firstIndex: three names with firstIndex 4 get 4, 5 and 6.
std::vector<std::unique_ptr<SearchResultComponent>>
SearchResultDialog::CreateItems(int kind, const std::vector<std::string>& names, int firstIndex)
{
    std::vector<std::unique_ptr<SearchResultComponent>> items;
    const int zone = GetSearchFilterZone(kind);
    // The designers' zone shows its first name. The store's shows every pack found (at most two
    // per kind), so that a search that names two packs shows both.
    const std::size_t count = zone == kZoneDesigner ? std::min<std::size_t>(names.size(), 1) : names.size();
    // The hover colour is derived from the dialog's own background and stays with the item, while
    // UpdateItemColours later replaces the background and text colours given here.
    const juce::Colour background = GetBackgroundColour();
    const juce::Colour text = GetTextColour();
    for (std::size_t i = 0; i < count; ++i)
        items.push_back(std::make_unique<SearchResultComponent>(
            static_cast<SearchFilterKind>(kind), names[i], firstIndex + static_cast<int>(items.size()), background,
            text, HoverColourOf(background), mController, *this));
    return items;
}

// Measures one row and stores the result in members for ShowResults and StackZones. The instrument
// zone serves as the model for all zones, so they are expected to share its size. If it is
// missing, the earlier measures stay in force.
void SearchResultDialog::LayoutRow(int perRow)
{
    SmartComponent* container = mContainers[kZoneInstrument];
    SmartComponent* zone = mZones[kZoneInstrument];
    if (container == nullptr || zone == nullptr || perRow <= 0)
        return;
    const double s = GetScale();
    const int w = container->getWidth();
    const int h = container->getHeight();
    // Every item gives up the whole sum of the gaps, not its share. With a width of 600, three per
    // row, a gap of 10 and scale 1, an item is 200 - 20 = 180 wide. The rest is split evenly in
    // mRowStart: (600 - 20 - 540) / 2 = 20, so the items start at 20, 210 and 400 and end at 580.
    mItemWidth = static_cast<int>(static_cast<double>(w / perRow) - (perRow - 1) * mGap * s);
    mItemHeight = static_cast<int>(h - mMargin * s * 2.0);
    mZoneHeight = zone->getHeight();
    mRowStart = (w - static_cast<int>(mGap * s) * (perRow - 1) - perRow * mItemWidth) / 2;
}

// Reads each zone's own visible flag, so ShowResults must set those flags first. The flag does not
// depend on the dialog being visible, which lets the stacking run while the popup is still hidden.
// With a zone height of 40, a margin of 5 and scale 1, two shown zones land at 0 and 45, whatever
// zones lie between them.
void SearchResultDialog::StackZones()
{
    // The zones that hold results, one under the other in zone order, a margin apart.
    const int step = mZoneHeight + static_cast<int>(mMargin * GetScale());
    int y = 0;
    for (SmartComponent* zone : mZones)
        if (zone != nullptr && zone->isVisible()) {
            zone->setTopLeftPosition(zone->getX(), y);
            zone->UpdateRelativeBoundsInParent();
            y += step;
        }
}

// Replaces the old results, runs one query per kind, places the items in their containers, then
// shows, stacks and measures the zones that got any. The order matters: the zone flags drive the
// stacking, and their count gives the popup's height.
void SearchResultDialog::ShowResults(const std::string& text, int x, int y, int width)
{
    for (int zone = 0; zone < kSearchZoneCount; ++zone)
        if (ZoneInUse(zone) && mContainers[static_cast<std::size_t>(zone)] != nullptr)
            mContainers[static_cast<std::size_t>(zone)]->DeleteAllChildren();
    // mItems holds plain pointers to components that the containers own. Deleting the children
    // above leaves these dangling, so the list and the highlight are reset before anything else
    // can use them.
    mItems.clear();
    mHighlighted = -1;

    const double s = GetScale();
    {
        // Marks the resize as the dialog's own, so that UpdateLayout does not hide the popup. The
        // setter restores the old value at the end of the scope, also when an exception leaves it.
        const juce::ScopedValueSetter<bool> arranging(mArranging, true);
        setBounds(x, y, mResultWidth != 0 ? static_cast<int>(mResultWidth * s) : width, getHeight());
    }

    // Gives each item its index. It also counts items dropped below for lack of a container, so
    // index and place in mItems agree only while no used zone follows a dropped one.
    int created = 0;
    // The store's zone names packs (a preset's result shows its pack): each pack once.
    std::vector<std::string> storePacks;
    for (int kind = 0; kind < kSearchFilterKindCount; ++kind) {
        // The store's two kinds need a sound store to act on; without one they are not looked up.
        if (!mController.HasSoundStore() && (kind == static_cast<int>(SearchFilterKind::StoreBank) ||
                                             kind == static_cast<int>(SearchFilterKind::StorePreset)))
            continue;
        std::vector<std::string> names = RunQuery(kind, text);
        // The predicate remembers the packs it has passed, across both store kinds. Banks are
        // looked up first, so if pack A was found by name, a preset from A is dropped, while a
        // preset from pack B stays and adds B.
        if (GetSearchFilterZone(kind) == kZoneSoundStore)
            names.erase(std::remove_if(names.begin(), names.end(),
                                       [&](const std::string& name) {
                                           const std::string pack = kind == static_cast<int>(SearchFilterKind::StorePreset)
                                                                        ? mController.FindPackOfStorePreset(name)
                                                                        : name;
                                           if (std::find(storePacks.begin(), storePacks.end(), pack) != storePacks.end())
                                               return true;
                                           storePacks.push_back(pack);
                                           return false;
                                       }),
                        names.end());
        std::vector<std::unique_ptr<SearchResultComponent>> items = CreateItems(kind, names, created);
        created += static_cast<int>(items.size());
        for (std::unique_ptr<SearchResultComponent>& item : items) {
            LayoutRow(GetSearchResultsPerRow(kind));
            const int zone = GetSearchFilterZone(kind);
            SmartComponent* container = ZoneInUse(zone) ? mContainers[static_cast<std::size_t>(zone)] : nullptr;
            if (container == nullptr)
                continue; // the zone is not used: the item goes
            // Counts what the container already holds, so a second kind sharing the zone continues
            // the row: after one "User Bank" result the first "Bank" result takes position 1.
            const int position = static_cast<int>(container->GetChildEntries().size());
            const int itemX = (static_cast<int>(mGap * s) + mItemWidth) * position + mRowStart;
            const int itemY = mZoneHeight / 2 - mItemHeight / 2 - static_cast<int>(s * mMargin);
            // The plain pointer is taken before the item is moved into the container, as the
            // unique_ptr is empty afterwards.
            SearchResultComponent* shown = item.get();
            container->addChildComponent(shown);
            shown->setBounds(itemX, itemY, mItemWidth, mItemHeight);
            // A result beyond the container's width is kept for its index but not shown.
            shown->setVisible(itemX + mItemWidth <= container->getWidth());
            shown->SetFont(container->GetEffectiveFont());
            shown->RoundCorners(10.0f * static_cast<float>(s));
            container->AddSmartChild(std::move(item));
            mItems.push_back(shown);
        }
    }

    mZonesShown = 0;
    for (int zone = 0; zone < kSearchZoneCount; ++zone) {
        SmartComponent* container = mContainers[static_cast<std::size_t>(zone)];
        SmartComponent* area = mZones[static_cast<std::size_t>(zone)];
        // A zone counts as filled as soon as its container has a child. Unused zones and those
        // without results are hidden and take no space.
        const bool filled = ZoneInUse(zone) && container != nullptr && !container->GetChildEntries().empty();
        mZonesShown += filled ? 1 : 0;
        if (area != nullptr)
            area->setVisible(filled);
    }
    if (mZoneHeight == 0)
        LayoutRow(3); // nothing found: the zones still give the height
    StackZones();
    {
        const juce::ScopedValueSetter<bool> arranging(mArranging, true);
        // Uses the same step as StackZones, so the height ends one margin below the last zone: two
        // zones of 40 with a margin of 5 give 90.
        setSize(getWidth(), (mZoneHeight + static_cast<int>(mMargin * s)) * mZonesShown);
    }
    if (mZonesShown > 0) {
        UpdateItemColours();
        setVisible(true);
        // Passing false brings the popup to the front without taking the keyboard focus.
        toFront(false);
        mShown = true;
    } else {
        setVisible(false);
        mShown = false;
    }
    repaint();
}

// Repaints the state of every item from the highlight and the browser's current selection, so it
// must run after either changes. The highlighted item gets only a new background and keeps its
// text colour, which leaves an active result recognisable.
void SearchResultDialog::UpdateItemColours()
{
    for (std::size_t i = 0; i < mItems.size(); ++i) {
        SearchResultComponent& item = *mItems[i];
        const SearchResultItem& result = item.GetItem();
        if (static_cast<int>(i) == mHighlighted) {
            item.SetBackgroundColour(item.GetHoverColour());
        } else {
            bool active = false;
            if (result.mController != nullptr) {
                const SmartFilledController* list = FilterListOf(result.mKind, mController);
                // Store kinds have no filter list and so are never drawn as active.
                active = list != nullptr && list->GetSelection().count(result.mName) != 0;
            }
            item.SetBackgroundColour(mItemBackground);
            item.SetTextColour(active ? mItemTextActive : mItemText);
        }
        item.repaint();
    }
}

// Finds the zone through the item's parent container rather than its kind. Returns -1 for an
// invalid index.
int SearchResultDialog::GetItemZone(int index) const
{
    if (!IsValidIndex(index))
        return -1;
    juce::Component* parent = mItems[static_cast<std::size_t>(index)]->getParentComponent();
    for (int zone = 0; zone < kSearchZoneCount; ++zone)
        if (mContainers[static_cast<std::size_t>(zone)] == parent)
            return zone;
    return -1;
}

// Does not check the index, so callers must pass a valid one.
bool SearchResultDialog::Fits(int index) const
{
    const SearchResultComponent& item = *mItems[static_cast<std::size_t>(index)];
    return item.getX() + item.getWidth() <= getWidth();
}

// Starts at item 0 when nothing is highlighted, does not wrap at the end and stays at -1 when
// there are no results. Items that do not fit are stepped over: from 1, with 2 and 3 too far
// right, it moves to 4.
void SearchResultDialog::HighlightNext()
{
    const int last = static_cast<int>(mItems.size()) - 1;
    if (mHighlighted < last) {
        ++mHighlighted;
        while (mHighlighted < last && !Fits(mHighlighted))
            ++mHighlighted;
    }
    UpdateItemColours();
}

// Stops at item 0 and does not return to the search bar; HighlightPreviousZone does that.
void SearchResultDialog::HighlightPrevious()
{
    if (mHighlighted > 0) {
        --mHighlighted;
        while (mHighlighted > 0 && !Fits(mHighlighted))
            --mHighlighted;
    }
    UpdateItemColours();
}

// Jumps to the first item of the next zone that has results. With items in zones 0, 0, 2, 2 it
// goes from item 0 to item 2, and from there to no highlight, after which the next call begins at
// item 0 again. In the designers' zone the highlight stays put.
void SearchResultDialog::HighlightNextZone()
{
    if (mHighlighted < 0) {
        if (!mItems.empty())
            mHighlighted = 0;
    } else if (IsValidIndex(mHighlighted) && GetItemZone(mHighlighted) != kZoneDesigner) {
        const int zone = GetItemZone(mHighlighted);
        const int count = static_cast<int>(mItems.size());
        int next = mHighlighted;
        while (next < count && GetItemZone(next) == zone)
            ++next;
        mHighlighted = next < count ? next : -1;
    }
    UpdateItemColours();
}

// Goes back to the search bar when nothing is highlighted, from the instrument zone, and from any
// zone that has no results before it.
void SearchResultDialog::HighlightPreviousZone()
{
    const auto toBar = [this] {
        mHighlighted = -1;
        if (mSearchBar != nullptr)
            mSearchBar->FocusText();
    };
    if (!IsValidIndex(mHighlighted) || GetItemZone(mHighlighted) == kZoneInstrument) {
        toBar();
    } else {
        const int zone = GetItemZone(mHighlighted);
        // Walks back in two steps, first out of the current zone and then to the start of the one
        // before. With zones 0, 0, 1, 1, 4 and item 4 highlighted, the first walk stops at item 3
        // and the second at item 2.
        int previous = mHighlighted;
        while (previous >= 0 && GetItemZone(previous) == zone)
            --previous;
        if (previous < 0) {
            toBar();
        } else {
            // The first item of that earlier zone.
            const int earlier = GetItemZone(previous);
            while (previous > 0 && GetItemZone(previous - 1) == earlier)
                --previous;
            mHighlighted = previous;
        }
    }
    UpdateItemColours();
}

} // namespace Kestova::JuceKestovaLib
