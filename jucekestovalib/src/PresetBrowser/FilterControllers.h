#pragma once

// The filter lists of the preset browser, without their views: each controller holds its list's
// values from the database, the user's selection, the values that still lead to results under the
// other lists' selections (the available set) and the values' descriptions. It builds the SQL of
// its list (the values query) and its part of the filter run's WHERE clause (the condition).
// Message thread only; no locks.

#include "jucekestovalib/src/PresetBrowser/FilterQuery.h"
#include "jucekestovalib/src/PresetBrowser/RowCollectors.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Kestova::JuceKestovaLib {

class PresetBrowserController;

struct FilterDescription
{
    std::string mTable;  // a table of the preset database
    std::string mColumn; // the Preset_Id column that refers to it; empty for characteristics and tags
    std::string mDisplayName;
    std::string mConditionColumn; // an extra fixed condition; empty in every list of this product
    std::string mConditionValue;
    std::int32_t mComparison = 0; // 0 " = ", 1 " != "
    bool mOrderByName = true;
    bool mMultiSelect = false;
};

class SmartFilledController
{
public:
    // A view that shows a list (the editor's filter lists): told after every change of the list's
    // values, selection or available set. Not owned; a view removes itself before it goes.
    class IView
    {
    public:
        virtual ~IView() = default;
        virtual void OnFilterChanged(SmartFilledController& controller) = 0;
        // The list's views were enabled or disabled (SetViewsEnabled): a disabled list with a
        // selection stays shown with its selected values only, one without hides.
        virtual void OnViewsEnabled(SmartFilledController& /*controller*/, bool /*enabled*/) {}
        // The keyboard's or the encoder's position in the list moved: the view marks that value
        // and scrolls it into sight.
        virtual void OnCurrentItem(SmartFilledController& /*controller*/, std::int32_t /*index*/) {}
        // The values this view shows: all of them, or one characteristic kind's.
        virtual TextList GetShownValues(const SmartFilledController& controller) const;
    };
    void AddView(IView* view);
    void RemoveView(IView* view);
    bool HasViews() const { return !mViews.empty(); }

    SmartFilledController() = default;
    virtual ~SmartFilledController() = default;
    SmartFilledController(const SmartFilledController&) = delete;
    SmartFilledController& operator=(const SmartFilledController&) = delete;

    // Refuses (error logged, nothing stored) a description whose table or column is not a schema
    // name: both end up in SQL text.
    virtual void LoadDescriptions(const FilterDescription& description, PresetBrowserController* owner);
    virtual SqlText BuildValuesQuery(const std::string& joins, const SqlText& conditions, const std::string& alias,
                                     const SqlText& searchClause) const;
    virtual void LoadValues(const SqlText& valuesQuery);
    virtual void ArrangeValues(TextList& values);
    // Tells the views (a headless controller has none).
    virtual void RefreshViews();
    void NotifySelectionChanged();
    // Stores the position and tells the views (a position outside the values marks none).
    virtual void SetCurrentItem(std::int32_t index);
    void ToggleCurrentItem();
    std::vector<std::int32_t> GetActiveItemIndexes() const;
    TextList GetActiveItems() const;
    std::vector<std::int32_t> GetAvailableItemIndexes() const;
    // The list's part of the filter run's WHERE clause: empty without a selection.
    virtual SqlText BuildCondition(const std::string& separator, std::string& extraJoins);

    void ToggleItem(const std::string& value, bool keepOthers, bool notify);
    void SetSelection(const std::vector<std::string>& values, bool notify);
    void SetAvailableItems(const std::vector<std::string>& values);
    void SetAvailableItems(std::set<std::string> values);
    bool IsAvailable(const std::string& value) const { return mAvailable.count(value) != 0; }
    TextList GetSelectedItems() const { return {mSelection.begin(), mSelection.end()}; }
    // Stores the flag and tells every view (OnViewsEnabled).
    void SetViewsEnabled(bool enabled);

    const TextList& GetValues() const { return mValues; }
    const std::set<std::string>& GetSelection() const { return mSelection; }
    const std::set<std::string>& GetAvailable() const { return mAvailable; }
    const std::map<std::string, std::string>& GetDescriptions() const { return mDescriptions; }
    const FilterDescription& GetDescription() const { return mDescription; }
    bool IsInUse() const { return mInUse; }
    void SetInUse(bool inUse) { mInUse = inUse; }
    bool GetViewsEnabled() const { return mViewsEnabled; }
    std::int32_t GetCurrentIndex() const { return mCurrentIndex; }
    // The browser controller the list belongs to; null for a list on its own.
    PresetBrowserController* GetOwner() const { return mOwner; }

protected:
    Database* GetDatabase() const;
    // The Preset_Id keys of the selected names, as "(column=k1<separator>column=k2)".
    SqlText BuildKeyCondition(const std::string& separator) const;

    PresetBrowserController* mOwner = nullptr;
    FilterDescription mDescription;
    bool mInUse = true;
    bool mViewsEnabled = true;
    std::int32_t mCurrentIndex = -1;
    TextList mValues;
    std::set<std::string> mSelection;
    std::set<std::string> mAvailable;
    std::map<std::string, std::string> mDescriptions;
    std::vector<IView*> mViews;
};

class PacksController : public SmartFilledController
{
public:
    SqlText BuildValuesQuery(const std::string& joins, const SqlText& conditions, const std::string& alias,
                             const SqlText& searchClause) const override;
    void LoadValues(const SqlText& valuesQuery) override;
    // icons folder + product id + ".png" for a bank of the store's catalogue, else empty.
    std::string GetValueImage(const std::string& value) const;
    // Deletes a user bank of the browser's instrument with its presets and their files (never
    // "Factory" or a factory bank: false, with an error logged), then removes the values no
    // preset uses any more and runs the results again.
    bool DeleteBank(const std::string& bank);

    const std::map<std::string, std::int32_t>& GetPackImages() const { return mPackImages; }

private:
    std::map<std::string, std::int32_t> mPackImages;
    std::string mIconsFolder;
};

class FilterTypesController : public SmartFilledController
{
public:
    void ArrangeValues(TextList& values) override;
    SqlText BuildCondition(const std::string& separator, std::string& extraJoins) override;
};

class FilterSubtypesController : public SmartFilledController
{
public:
    void LoadValues(const SqlText& valuesQuery) override;
    TextList GetSubtypesOfType(const std::string& type) const;

    // The type views: under each type of the types list, a view of that type's subtypes only.
    // Registering a type again replaces its entry (the old view is no longer told); the new view
    // is told at once. A null view empties the type's entry.
    void RegisterTypeView(const std::string& type, IView* view);
    // The view shown under `type`, null when none.
    IView* GetTypeView(const std::string& type) const;
    // The view goes: its entry keeps the type and loses the view.
    void DetachView(IView* view);
    const std::vector<std::pair<std::string, IView*>>& GetTypeViews() const { return mTypeViews; }
    // The views of the whole list, then the view of each type the types list shows.
    void RefreshViews() override;

private:
    std::vector<std::pair<std::string, TextList>> mSubtypesByType;
    std::vector<std::pair<std::string, IView*>> mTypeViews;
};

class FilterCharacteristicsController : public SmartFilledController
{
public:
    SqlText BuildValuesQuery(const std::string& joins, const SqlText& conditions, const std::string& alias,
                             const SqlText& searchClause) const override;
    void LoadValues(const SqlText& valuesQuery) override;
    SqlText BuildCondition(const std::string& separator, std::string& extraJoins) override;
    const GroupedTexts& GetCharacteristicsByKind() const { return mByKind; }
    // The names of one kind ("Styles", "Genres", "Characteristics"), empty for a kind without any.
    TextList GetKindValues(const std::string& kind) const;
    // `view` shows the kind's names from now on; a view registered earlier for the kind is
    // detached. A null view only detaches.
    void RegisterKindView(const std::string& kind, IView* view);
    // The registered view of `kind`, null when none.
    IView* GetKindView(const std::string& kind) const;

private:
    GroupedTexts mByKind;
    std::vector<std::pair<std::string, IView*>> mKindViews;
};

class FilterVariationsController : public SmartFilledController
{
public:
    SqlText BuildValuesQuery(const std::string& joins, const SqlText& conditions, const std::string& alias,
                             const SqlText& searchClause) const override;
    SqlText BuildCondition(const std::string& separator, std::string& extraJoins) override;
};

class FilterTagsController : public SmartFilledController
{
public:
    SqlText BuildValuesQuery(const std::string& joins, const SqlText& conditions, const std::string& alias,
                             const SqlText& searchClause) const override;
    SqlText BuildCondition(const std::string&, std::string&) override { return {}; }
};

class FilterDesignersController : public SmartFilledController
{
public:
    void LoadValues(const SqlText& valuesQuery) override;
    void ArrangeValues(TextList& values) override;

private:
    std::vector<std::pair<std::string, int>> mDesignerCounts; // whole database, most presets first
};

} // namespace Kestova::JuceKestovaLib
