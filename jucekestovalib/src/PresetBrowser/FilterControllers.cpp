/*
 * Fills the preset browser's filter lists from the database and turns what is selected in them
 * into SQL conditions with bound values. For each list, BuildValuesQuery composes the query,
 * LoadValues runs it, and ArrangeValues may reorder or thin out the result before the views are
 * told. Selection changes refresh the views and, on request, the owning PresetBrowserController.
 * LoadDescriptions has to succeed first, since it sets the owner through which the database is
 * reached. The derived controllers replace single steps for banks, types, subtypes,
 * characteristics, variations, tags and designers.
 */
#include "jucekestovalib/src/PresetBrowser/FilterControllers.h"

#include "basictools/log/Log.h"
#include "jucekestovalib/src/Preset/InstrumentTable.h"
#include "jucekestovalib/src/Preset/PresetTaxonomy.h"
#include "jucekestovalib/src/PresetBrowser/PresetBrowserController.h"

#include <algorithm>
#include <cstdlib>

namespace Kestova::JuceKestovaLib {

namespace {

// Inclusive limit used by FilterDesignersController::ArrangeValues: a designer with 11 presets is
// listed, one with 10 is not.
constexpr int kMinimumListedDesignerPresets = 11;

} // namespace

void SmartFilledController::LoadDescriptions(const FilterDescription& description, PresetBrowserController* owner)
{
    // These names are later pasted into SQL text, where they can't be bound as parameters, so they
    // must match the schema. A refusal returns before the description or the owner is changed. An
    // empty condition column is allowed and means the list has no extra condition.
    if (!IsKnownColumn(description.mTable, description.mConditionColumn) ||
        !IsKnownColumn("Preset_Id", description.mColumn)) {
        CLog::LogMessage("database", LOG_ERROR, "Filter list ", description.mDisplayName, " refused: ",
                         description.mTable, ".", description.mColumn, " is not a column of the preset database");
        return;
    }
    // A caller may pass the controller's own description to reload the texts, in which case there
    // is nothing to copy.
    if (&description != &mDescription)
        mDescription = description;
    mOwner = owner;
    if (Database* database = GetDatabase()) {
        mDescriptions.clear();
        database->execute("SELECT name, description FROM Descriptions WHERE table_display_name=?;",
                          {mDescription.mDisplayName}, &CollectTextMap, &mDescriptions);
    }
}

Database* SmartFilledController::GetDatabase() const
{
    return mOwner != nullptr ? &mOwner->GetModel().GetDatabase() : nullptr;
}

// The text and its bound values are joined in step, so the order of the pieces must match the
// order of their "?" marks. The joins have to define the given alias.
SqlText SmartFilledController::BuildValuesQuery(const std::string& joins, const SqlText& conditions,
                                                 const std::string& alias, const SqlText& searchClause) const
{
    SqlText query = SqlText("SELECT DISTINCT " + alias + ".name ") + searchClause + " FROM Preset_Id pi " + joins +
                    conditions;
    if (!mDescription.mConditionColumn.empty()) {
        // 0 compares for equality and 1 for inequality. Any other value adds no condition at all.
        const char* comparison = mDescription.mComparison == 0 ? " = ? " : mDescription.mComparison == 1 ? " != ? " : "";
        if (*comparison != '\0') {
            // Non-empty conditions are expected to bring their own WHERE, so this one continues
            // with AND. Without them it has to open the clause itself.
            query += (conditions.empty() ? " WHERE " : " AND ") + alias + "." + mDescription.mConditionColumn;
            query += SqlText(comparison, {mDescription.mConditionValue});
        }
    }
    if (mDescription.mOrderByName)
        query += " ORDER BY LOWER(" + alias + ".name) ASC";
    return query;
}

// Rebuilds the list, marks all of its values as available and then prunes the selection. The
// collector adds to its target, hence the clearing first. Without a database the list ends up
// empty, and so does the selection.
void SmartFilledController::LoadValues(const SqlText& valuesQuery)
{
    mValues.clear();
    if (Database* database = GetDatabase())
        database->execute(valuesQuery.mText, valuesQuery.mValues, &CollectTextList, &mValues);
    // Must run before the next steps: a value removed here is also neither available nor kept in
    // the selection.
    ArrangeValues(mValues);
    SetAvailableItems(mValues);
    // Drops selected names the list no longer holds, so they can't go on filtering unseen. The
    // owner is not notified of this.
    for (auto it = mSelection.begin(); it != mSelection.end();)
        it = std::find(mValues.begin(), mValues.end(), *it) == mValues.end() ? mSelection.erase(it) : std::next(it);
}

// By default the order of the query's rows is kept.
void SmartFilledController::ArrangeValues(TextList&) {}

// Null and already registered views are ignored, so a view is told once per change however often
// it is added.
void SmartFilledController::AddView(IView* view)
{
    if (view != nullptr && std::find(mViews.begin(), mViews.end(), view) == mViews.end())
        mViews.push_back(view);
}

void SmartFilledController::RemoveView(IView* view)
{
    mViews.erase(std::remove(mViews.begin(), mViews.end(), view), mViews.end());
}

TextList SmartFilledController::IView::GetShownValues(const SmartFilledController& controller) const
{
    return controller.GetValues();
}

void SmartFilledController::SetViewsEnabled(bool enabled)
{
    mViewsEnabled = enabled;
    // The loop runs over a copy because a callback may change mViews. The search before each call
    // skips a view that was removed in the meantime and may no longer exist.
    const std::vector<IView*> views = mViews;
    for (IView* view : views)
        if (std::find(mViews.begin(), mViews.end(), view) != mViews.end())
            view->OnViewsEnabled(*this, enabled);
}

void SmartFilledController::SetCurrentItem(std::int32_t index)
{
    // Stored without a range check; ToggleCurrentItem checks it against the list at the time of
    // use.
    mCurrentIndex = index;
    const std::vector<IView*> views = mViews;
    for (IView* view : views)
        if (std::find(mViews.begin(), mViews.end(), view) != mViews.end())
            view->OnCurrentItem(*this, index);
}

// Answers a copy of the values grouped under this kind by the last LoadValues, or an empty list
// for an unknown kind.
TextList FilterCharacteristicsController::GetKindValues(const std::string& kind) const
{
    for (const auto& [name, values] : mByKind)
        if (name == kind)
            return values;
    return {};
}

// Binds one view to one kind. Passing null only releases the kind's present view.
void FilterCharacteristicsController::RegisterKindView(const std::string& kind, IView* view)
{
    for (auto it = mKindViews.begin(); it != mKindViews.end();) {
        // Removes both the kind's former view and any other kind this view was bound to. If view V
        // served "A" and now registers for "B", the pair for "A" goes, as does whichever view held
        // "B".
        if (it->first == kind || (view != nullptr && it->second == view)) {
            RemoveView(it->second);
            it = mKindViews.erase(it);
        } else {
            ++it;
        }
    }
    if (view == nullptr)
        return;
    mKindViews.emplace_back(kind, view);
    AddView(view);
    // The new view is told at once so that it can show the values already loaded, without waiting
    // for the next change.
    view->OnFilterChanged(*this);
}

SmartFilledController::IView* FilterCharacteristicsController::GetKindView(const std::string& kind) const
{
    for (const auto& [name, view] : mKindViews)
        if (name == kind)
            return view;
    return nullptr;
}

void SmartFilledController::RefreshViews()
{
    // A view may add or remove views while it is told (a list that binds another).
    const std::vector<IView*> views = mViews;
    for (IView* view : views)
        if (std::find(mViews.begin(), mViews.end(), view) != mViews.end())
            view->OnFilterChanged(*this);
}

void SmartFilledController::NotifySelectionChanged()
{
    if (mOwner != nullptr)
        mOwner->OnFilterSelectionChanged();
}

// In a single-choice list holding "A", toggling "B" leaves only "B", or both when keepOthers is
// set; toggling "B" again removes it. Usage is counted on selecting only. The views are refreshed
// in either case, but the owner hears of it only with notify.
void SmartFilledController::ToggleItem(const std::string& value, bool keepOthers, bool notify)
{
    if (mSelection.count(value) == 0) {
        if (!mDescription.mMultiSelect && !keepOthers)
            mSelection.clear();
        mSelection.insert(value);
        if (mOwner != nullptr)
            mOwner->CountUsage("Filter " + mDescription.mDisplayName, value);
    } else {
        mSelection.erase(value);
    }
    RefreshViews();
    if (notify)
        NotifySelectionChanged();
}

// Replaces the selection as given, without checking the names against the list or the
// single-choice rule. Names the list lacks are dropped when the base LoadValues next runs.
void SmartFilledController::SetSelection(const std::vector<std::string>& values, bool notify)
{
    mSelection = {values.begin(), values.end()};
    RefreshViews();
    if (notify)
        NotifySelectionChanged();
}

void SmartFilledController::SetAvailableItems(const std::vector<std::string>& values)
{
    SetAvailableItems(std::set<std::string>(values.begin(), values.end()));
}

void SmartFilledController::SetAvailableItems(std::set<std::string> values)
{
    mAvailable = std::move(values);
    RefreshViews();
}

void SmartFilledController::ToggleCurrentItem()
{
    // An index outside the list, such as -1, does nothing. The owner is not notified, so the
    // caller has to trigger any new search itself.
    if (mCurrentIndex >= 0 && static_cast<std::size_t>(mCurrentIndex) < mValues.size())
        ToggleItem(mValues[static_cast<std::size_t>(mCurrentIndex)], false, false);
}

// Selected values count as active even while the views are disabled; available ones only while
// they are enabled. With values A, B, C, where B is selected and only A is available, the answer
// is 0 and 1 when enabled and just 1 when disabled.
std::vector<std::int32_t> SmartFilledController::GetActiveItemIndexes() const
{
    std::vector<std::int32_t> indexes;
    if (mOwner == nullptr)
        return indexes;
    for (std::size_t i = 0; i < mValues.size(); ++i)
        if (mSelection.count(mValues[i]) != 0 || (mViewsEnabled && IsAvailable(mValues[i])))
            indexes.push_back(static_cast<std::int32_t>(i));
    return indexes;
}

TextList SmartFilledController::GetActiveItems() const
{
    TextList items;
    // The indexes refer to mValues as it stands now and lose their meaning once LoadValues
    // rebuilds it.
    for (std::int32_t index : GetActiveItemIndexes())
        items.push_back(mValues[static_cast<std::size_t>(index)]);
    return items;
}

std::vector<std::int32_t> SmartFilledController::GetAvailableItemIndexes() const
{
    std::vector<std::int32_t> indexes;
    if (mOwner == nullptr)
        return indexes;
    for (std::size_t i = 0; i < mValues.size(); ++i)
        if (IsAvailable(mValues[i]))
            indexes.push_back(static_cast<std::int32_t>(i));
    return indexes;
}

// Looks up the keys of the selected names and joins them into one bracketed group, such as "(col=2
// OR col=7)" for the separator " OR ". The separator has to include its own spaces. The result is
// empty, meaning no restriction, when nothing is selected, there is no database or no name has a
// row.
SqlText SmartFilledController::BuildKeyCondition(const std::string& separator) const
{
    Database* database = GetDatabase();
    if (mSelection.empty() || database == nullptr)
        return {};
    SqlValues names(mSelection.begin(), mSelection.end());
    std::string query = "SELECT key_id FROM " + mDescription.mTable + " WHERE name IN (" +
                        SqlPlaceholders(names.size()) + ")";
    // Added only after the placeholders for the names were counted, so this value meets the last
    // "?" of the statement.
    if (!mDescription.mConditionColumn.empty()) {
        query += " AND " + mDescription.mConditionColumn + " = ?";
        names.emplace_back(mDescription.mConditionValue);
    }
    TextList keys;
    database->execute(query, names, &CollectSingleColumnList, &keys);
    if (keys.empty())
        return {};
    std::string condition = "(";
    // Keys arrive as text and are turned into numbers, so only digits and a sign can enter the
    // condition, which therefore needs no bound values.
    for (std::size_t i = 0; i < keys.size(); ++i)
        condition += (i == 0 ? "" : separator) + mDescription.mColumn + "=" + std::to_string(std::atoll(keys[i].c_str()));
    return condition + ")";
}

SqlText SmartFilledController::BuildCondition(const std::string& separator, std::string&)
{
    return BuildKeyCondition(separator);
}

// ---- Banks ----------------------------------------------------------------------------------

SqlText PacksController::BuildValuesQuery(const std::string& joins, const SqlText& conditions, const std::string& alias,
                                          const SqlText& searchClause) const
{
    // The comparison yields 1 for the bank "Factory" and 0 for others, so descending order puts it
    // first. Then come rows by their factory column and finally by name. The joins must define "p"
    // as well as the alias.
    return SqlText("SELECT DISTINCT p.name AS packname ") + searchClause + " FROM Preset_Id pi " + joins + conditions +
           " ORDER BY packname == 'Factory' DESC, LOWER(" + alias + ".factory) DESC, LOWER(p.name) ASC";
}

// Fetches the image data before the base class loads the names, because that step refreshes the
// views, which may ask for GetValueImage at once.
void PacksController::LoadValues(const SqlText& valuesQuery)
{
    mPackImages.clear();
    if (Database* database = GetDatabase()) {
        // The values query becomes a sub-select of IN, which accepts a single result column. Its
        // bound values are passed on unchanged, since the outer text adds no "?" of its own.
        const std::string query =
            "SELECT DISTINCT pp.name, pp.product_id, pp.icons_folder FROM Purchasable_Packs pp  WHERE pp.name IN (" +
            valuesQuery.mText + ");";
        database->execute(
            query, valuesQuery.mValues,
            [](void* target, int columns, char** texts, char**) {
                auto* self = static_cast<PacksController*>(target);
                if (columns >= 2 && texts[0] != nullptr && texts[1] != nullptr)
                    self->mPackImages[texts[0]] = std::atoi(texts[1]);
                // One folder serves all banks: the last row that has one decides.
                if (columns >= 3 && texts[2] != nullptr)
                    self->mIconsFolder = texts[2];
                return 0;
            },
            this);
    }
    SmartFilledController::LoadValues(valuesQuery);
}

std::string PacksController::GetValueImage(const std::string& value) const
{
    const auto found = mPackImages.find(value);
    if (found == mPackImages.end() || mIconsFolder.empty())
        return {};
    // The folder has to end with its separator: "icons/" and product 12 give "icons/12.png".
    return mIconsFolder + std::to_string(found->second) + ".png";
}

bool PacksController::DeleteBank(const std::string& bank)
{
    if (mOwner == nullptr)
        return false;
    // The bank must appear in this list, and "Factory" is refused even if it does.
    const TextList users = mOwner->GetPackNames(1);
    if (bank.empty() || bank == "Factory" || std::find(users.begin(), users.end(), bank) == users.end()) {
        CLog::LogMessage("database", LOG_ERROR, "Bank not deleted (only a user bank is): ", bank);
        return false;
    }
    mOwner->DeletePack(bank, mOwner->GetInstrumentIndex());
    mOwner->DeleteUnusedFilterValues(true);
    // The deleted bank must leave the selection before the lists and results are rebuilt, or their
    // queries would still be built with it selected.
    mSelection.erase(bank);
    mOwner->UpdateSmartFilledControllers(true);
    mOwner->RefreshResults(true, true);
    return true;
}

// ---- Types and subtypes -----------------------------------------------------------------------

void FilterTypesController::ArrangeValues(TextList& values)
{
    // Types named in TypeDisplayOrder come first in that order, the rest follow in query order.
    // With the order Bass, Keys, the values Zed, Keys, Bass become Bass, Keys, Zed.
    TextList arranged;
    for (const std::string& type : TypeDisplayOrder())
        if (std::find(values.begin(), values.end(), type) != values.end())
            arranged.push_back(type);
    for (const std::string& value : values)
        if (std::find(arranged.begin(), arranged.end(), value) == arranged.end())
            arranged.push_back(value);
    values = std::move(arranged);
}

// Also covers the subtypes controller's selection, so that a preset passes by its type or by its
// subtype. When only one of the two has a condition, the sum is simply that one.
SqlText FilterTypesController::BuildCondition(const std::string& separator, std::string& extraJoins)
{
    SqlText types = BuildKeyCondition(separator);
    const SqlText subtypes = mOwner != nullptr ? mOwner->GetSubtypes().BuildCondition(" OR ", extraJoins) : SqlText();
    if (types.empty() || subtypes.empty())
        return types + subtypes;
    // One group: "(type_v2=2 OR subtype_v2=7)".
    types.mText.pop_back();
    // The first group has lost its closing bracket and the second loses its opening one here, so
    // both conditions must be bracketed as BuildKeyCondition does it. The bound values follow in
    // the same order as the text.
    return types + SqlText(" OR " + subtypes.mText.substr(1), subtypes.mValues);
}

// Runs the query twice: the base class fills the flat list, then an extended form groups the
// subtypes by type.
void FilterSubtypesController::LoadValues(const SqlText& valuesQuery)
{
    SmartFilledController::LoadValues(valuesQuery);
    mSubtypesByType.clear();
    Database* database = GetDatabase();
    // The type's name is added as a second column just before the first " FROM ", so that must be
    // the one of the outer SELECT, and the joins must define "t".
    const std::size_t from = valuesQuery.mText.find(" FROM ");
    if (database == nullptr || from == std::string::npos)
        return;
    std::string query = valuesQuery.mText;
    query.insert(from, " , t.name ");
    database->execute(
        query, valuesQuery.mValues,
        [](void* target, int columns, char** texts, char**) {
            auto* byType = static_cast<std::vector<std::pair<std::string, TextList>>*>(target);
            if (columns < 2 || texts[0] == nullptr || texts[1] == nullptr)
                return 0;
            // Types are kept in the order they first appear. A subtype name that occurs under two
            // types is entered in both groups.
            auto entry = std::find_if(byType->begin(), byType->end(), [&](const auto& e) { return e.first == texts[1]; });
            if (entry == byType->end())
                entry = byType->insert(byType->end(), {texts[1], {}});
            entry->second.emplace_back(texts[0]);
            return 0;
        },
        &mSubtypesByType);
    // The base class refreshed the views before the groups were rebuilt, so they are told again
    // now that GetSubtypesOfType answers from the new data.
    RefreshViews();
}

TextList FilterSubtypesController::GetSubtypesOfType(const std::string& type) const
{
    for (const auto& [name, subtypes] : mSubtypesByType)
        if (name == type)
            return subtypes;
    return {};
}

// Gives a type its own view, replacing any former one; null only removes the binding. The view is
// told at once so it can fill itself.
void FilterSubtypesController::RegisterTypeView(const std::string& type, IView* view)
{
    auto entry = std::find_if(mTypeViews.begin(), mTypeViews.end(), [&](const auto& e) { return e.first == type; });
    if (entry != mTypeViews.end())
        mTypeViews.erase(entry);
    if (view == nullptr)
        return;
    DetachView(view); // one type per view
    mTypeViews.emplace_back(type, view);
    view->OnFilterChanged(*this);
}

SmartFilledController::IView* FilterSubtypesController::GetTypeView(const std::string& type) const
{
    for (const auto& [name, view] : mTypeViews)
        if (name == type)
            return view;
    return nullptr;
}

void FilterSubtypesController::DetachView(IView* view)
{
    // The entry stays with a null view instead of being erased, so GetTypeView answers null for
    // that type.
    for (auto& entry : mTypeViews)
        if (entry.second == view)
            entry.second = nullptr;
}

void FilterSubtypesController::RefreshViews()
{
    // Views bound to a type are not added to mViews, so the base class doesn't reach them and they
    // are told separately below.
    SmartFilledController::RefreshViews();
    if (mOwner == nullptr)
        return;
    // Only the types the types list shows; a view may detach another while it is told.
    const TextList types = mOwner->GetTypes().GetValues();
    for (const std::string& type : types)
        if (IView* view = GetTypeView(type))
            view->OnFilterChanged(*this);
}

// ---- Characteristics ----------------------------------------------------------------------------

SqlText FilterCharacteristicsController::BuildValuesQuery(const std::string& joins, const SqlText& conditions,
                                                          const std::string& alias, const SqlText& searchClause) const
{
    // The inner select finds the presets that match, the outer one collects the characteristics
    // they carry. Each row holds a name and its kind, the two columns LoadValues needs for
    // grouping. The alias must differ from "res", "pc" and "ct".
    return SqlText("SELECT DISTINCT " + alias + ".name, ct.name FROM (SELECT pi.Name AS pName, pi.key_id AS pKey ") +
           searchClause + " FROM Preset_Id pi " + joins + conditions +
           ") AS res JOIN Preset_Characteristics pc ON res.pKey = pc.preset_key JOIN Characteristics " + alias +
           " ON pc.characteristic_key = " + alias + ".key_id JOIN Characteristics_Types ct ON ct.key_id = " + alias +
           ".type_key ORDER BY LOWER(" + alias + ".name) ASC";
}

// Replaces the base version entirely: values are not rearranged, and selected names stay selected
// even if the new list lacks them. The groups are stored before SetAvailableItems, because the
// views it refreshes may read GetKindValues.
void FilterCharacteristicsController::LoadValues(const SqlText& valuesQuery)
{
    TextListAndGroups lists;
    if (Database* database = GetDatabase())
        database->execute(valuesQuery.mText, valuesQuery.mValues, &CollectTextListAndGroups, &lists);
    mValues = std::move(lists.mList);
    mByKind = std::move(lists.mGroups);
    SetAvailableItems(mValues);
}

// The separator is ignored, as selected characteristics always add up. With two selected, HAVING
// demands a count of 2, so a preset carrying just one of them is left out. The surrounding query
// must name Preset_Id "pi".
SqlText FilterCharacteristicsController::BuildCondition(const std::string&, std::string&)
{
    if (mSelection.empty())
        return {};
    // A preset passes when it has every selected characteristic. Counted in a sub-select of its
    // own, the condition holds wherever it is used (the result query and every list's values
    // query) and the tag and featured joins cannot multiply the count.
    return SqlText("pi.key_id IN (SELECT pc0.preset_key FROM Preset_Characteristics pc0 JOIN Characteristics c0 ON "
                   "pc0.characteristic_key = c0.key_id WHERE c0.name IN ( " +
                       SqlPlaceholders(mSelection.size()) + " ) GROUP BY pc0.preset_key HAVING COUNT(DISTINCT c0.key_id) = " +
                       std::to_string(mSelection.size()) + ")",
                   SqlValues(mSelection.begin(), mSelection.end()));
}

// ---- Instrument variations, tags, sound designers -----------------------------------------------

SqlText FilterVariationsController::BuildValuesQuery(const std::string& joins, const SqlText& conditions,
                                                     const std::string& alias, const SqlText& searchClause) const
{
    SqlText query = SqlText("SELECT DISTINCT " + alias + ".name AS variation_name ") + searchClause +
                    " FROM Preset_Id pi " + joins + conditions;
    if (mDescription.mOrderByName)
        query += " ORDER BY LOWER(variation_name) ASC";
    return query;
}

SqlText FilterVariationsController::BuildCondition(const std::string& separator, std::string& extraJoins)
{
    const SqlText variations = SmartFilledController::BuildCondition(separator, extraJoins);
    // The base condition looks "Multi" up like any other name; the host condition is added beside
    // it. The result looks like "((col=3) OR (v.name=?))", or is the host part alone when no key
    // was found. The surrounding query has to define "v".
    if (mSelection.count("Multi") == 0)
        return variations;
    // "Multi" stands for the presets of the multi-instrument host.
    const SqlText host("(v.name=?)", {GetInstrumentName(static_cast<unsigned>(kInstrumentHostV5))});
    if (variations.empty())
        return host;
    return SqlText("(") + variations + separator + host + ")";
}

SqlText FilterTagsController::BuildValuesQuery(const std::string& joins, const SqlText& conditions,
                                               const std::string& alias, const SqlText& searchClause) const
{
    // The inner select settles which presets match, so joining Preset_Tags outside it can't affect
    // the search. DISTINCT then lists a tag once however many presets carry it.
    return SqlText("SELECT DISTINCT " + alias + ".name FROM (SELECT pi.Name AS pName, pi.key_id AS pKey ") +
           searchClause + " FROM Preset_Id pi " + joins + conditions +
           ") AS res JOIN Preset_Tags pt ON res.pKey = pt.preset_key JOIN Tags " + alias + " ON pt.tag_key = " + alias +
           ".key_id ORDER BY LOWER(" + alias + ".name) ASC";
}

// The counts must be ready before the base class runs, since it calls ArrangeValues, which reads
// them. They cover the whole database, whatever filters are set.
void FilterDesignersController::LoadValues(const SqlText& valuesQuery)
{
    mDesignerCounts.clear();
    if (Database* database = GetDatabase())
        database->execute("SELECT sd.name, count(pi.key_id) FROM Sound_Designers sd JOIN Preset_Id pi ON "
                          "pi.sound_designer = sd.key_id GROUP BY sd.name ORDER BY count(pi.key_id) DESC;",
                          &CollectCountedNames, &mDesignerCounts);
    SmartFilledController::LoadValues(valuesQuery);
}

// Lists designers by falling preset count, leaving out those below the limit. With A at 40, C at
// 12 and B at 10 presets, and D without a count, the values A, B, C, D become A, C, D.
void FilterDesignersController::ArrangeValues(TextList& values)
{
    TextList arranged;
    for (const auto& [name, count] : mDesignerCounts)
        if (count >= kMinimumListedDesignerPresets && std::find(values.begin(), values.end(), name) != values.end())
            arranged.push_back(name);
    for (const std::string& value : values) {
        // Only values without any count are added here. A designer who was counted but fell below
        // the limit must not come back through this loop.
        const bool counted = std::any_of(mDesignerCounts.begin(), mDesignerCounts.end(),
                                         [&](const auto& entry) { return entry.first == value; });
        if (!counted)
            arranged.push_back(value);
    }
    values = std::move(arranged);
}

} // namespace Kestova::JuceKestovaLib
