#pragma once

// The filter value lists of the preset browser: a block of toggle buttons, one per value (bank,
// type, characteristic, designer ...). SimpleFilledComponent holds its own values and selection;
// SmartFilledComponent shows those of a browser filter controller once it is bound to one (the
// controller then owns the values, the selection and the set of values that still lead to
// results, and the list marks the others); ActiveFiltersComponent shows the filters in force as
// chips that remove their filter when clicked. Items are created on demand and only hidden when
// no longer needed. Message thread only.

#include "jucekestovalib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"
#include "jucekestovalib/src/PresetBrowser/FilterControllers.h"
#include "jucekestovalib/src/widgets/Button.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace Kestova::JuceKestovaLib {

namespace DeclarativeUI {
struct BuilderContext;
}

class ActiveFilterList;
class EditableButton;
class MessagePopup;

// What a list's XML node (or its style) says; defaults where it says nothing.
struct SmartFilledComponentAttributes
{
    std::int32_t mElementsPerRow = 0;
    bool mOneRowOnly = false;
    std::int32_t mPadding = 0;
    bool mBottomPadding = false;
    juce::Colour mItemActive{Button::kNoColour}, mTextActive{Button::kNoColour}, mBorderActive{Button::kNoColour},
        mTextHover{Button::kNoColour}, mItemHover{Button::kNoColour}, mItemBackground{Button::kNoColour},
        mItemDisable{Button::kNoColour}, mTitleText{Button::kNoColour}, mTitleTextSelected{Button::kNoColour};
    std::string mDefaultSelected;
    std::int32_t mItemHeight = 0;
    std::int32_t mNotMatching = 1; // 0 "show", 1 "obscure", 2 "hide"
    bool mMultipleSelection = true;
    bool mMultipleSelectionUsingCommand = true;
    bool mEnableIcon = false;
    std::int32_t mCharactersBeforeEllipsis = 0;
    std::string mImageOn, mImageOff, mImageOnHover, mImageOffHover, mImageDisable;
    bool mLastElement = false;
    std::string mLastElementName;
    bool mDynamicWidth = false;
    // Each item's value shown by a title beside it, at these four unscaled x, y, w, h relative
    // to the item (empty when the text did not give four numbers).
    bool mTitleOutOfElement = false;
    std::vector<std::int32_t> mTitleBounds;
    float mTitleFontRatio = 1.0f;
    std::int32_t mTitleJustification = 36; // centred
    // Each item drawn as a small element at these bounds in its cell (unscaled x, y, w, h).
    bool mElementResize = false;
    std::vector<std::int32_t> mElementBounds;
    // Per-value images: image path + value + "." + image type.
    std::string mImagePath;
    std::string mImageType = "png";
    bool mSeparator = false;
    juce::Colour mSeparatorColour{Button::kNoColour};
    bool mCross = false;
    // The node's icon attributes, as a button reads them; every item takes them.
    Button::IconAttributes mIcon;
};

class SimpleFilledComponent : public DeclarativeUI::SmartComponent, public DeclarativeUI::ISmartComponentListener
{
public:
    enum NotMatchingMode : std::int32_t
    {
        kShow = 0,
        kObscure = 1,
        kHide = 2,
    };
    struct ItemChange
    {
        std::string mName;
        bool mAdded = false;
    };

    static constexpr const char* kAddElementText = " + ";

    // Reads the node's attributes and those of its "predefined-style"; CException "Attribute
    // (item-h) required not defined" without an item height.
    static SmartFilledComponentAttributes GetSmartFilledComponentAttribute(XmlNode* node,
                                                                           DeclarativeUI::BuilderContext& context);
    static std::unique_ptr<DeclarativeUI::SmartComponent> Create(XmlNode* element, const std::string& name,
                                                                 DeclarativeUI::BuilderContext& context);

    SimpleFilledComponent(const std::string& name, const SmartFilledComponentAttributes& attributes);
    ~SimpleFilledComponent() override;

    virtual std::vector<std::string> GetSelectedItems() const;
    virtual std::vector<std::string> GetNames() const;
    virtual bool IsNameAvailable(const std::string& name) const;
    virtual bool IsNameSelected(const std::string& name) const;
    virtual bool IsNameDisabled(const std::string& name) const;
    virtual void AddName(const std::string& name);
    virtual void SetNames(const std::vector<std::string>& names, bool recordChanges, bool clearChanges);
    virtual void UpdateItem(std::size_t index);
    virtual std::string GetAddElementText() const { return kAddElementText; }
    virtual void AddOrRemoveName(bool added, const std::string& name, bool withModifier, bool notify);
    virtual void AddNames(const std::vector<std::string>& names, bool withModifier, bool notify);
    virtual void ClearSelection();
    virtual juce::Colour GetItemBackground(std::size_t index, bool selected) const;
    // The image of a value found by the image manager, or the folder's "default" image, or empty
    // (no image path, or neither file found); every answer is kept for the list's life.
    virtual std::string GetItemImage(const std::string& name, bool hover);
    virtual void LayoutItem(std::size_t index);
    virtual void DecorateItem(EditableButton& item, const std::string& name, bool selected, bool available);

    void SetSelectedNames(const std::vector<std::string>& names, bool notify);
    void SetItemCount(std::size_t count);
    // Names typed into the items: at most 16 characters of the preset-name character set.
    void SetNameEditingRules();
    void ApplyActiveTextColour(const std::string& text);
    void EmitListenersColour();
    void Scroll(bool forward);
    void Reorganize();
    void LayoutSeparators();
    int LayoutGrid(int perRow);
    int LayoutFlow();

    const std::vector<EditableButton*>& GetItems() const { return mItems; }
    std::size_t GetActiveCount() const { return mActiveCount; }
    std::int32_t GetNotMatchingMode() const { return mNotMatching; }
    const std::vector<ItemChange>& GetChanges() const { return mChanges; }
    bool IsLastElementItem(const SmartComponent* component) const;
    // Items of the one-row window: -1 when the list shows every row.
    std::int32_t GetFirstVisible() const { return mFirstVisible; }
    void SetShowSelectedOnly(bool on) { mShowSelectedOnly = on; }
    std::string TitleName(const std::string& value) const { return getName().toStdString() + " title " + value; }
    std::string SubtypesName(const std::string& value) const
    {
        return getName().toStdString() + " subtypes filter " + value;
    }
    bool GetTitleOutOfElement() const { return mTitleOutOfElement; }
    bool GetElementResize() const { return mElementResize; }
    const std::vector<std::int32_t>& GetTitleBounds() const { return mTitleBounds; }
    const std::vector<std::int32_t>& GetElementBounds() const { return mElementBounds; }
    float GetTitleFontRatio() const { return mTitleFontRatio; }
    std::int32_t GetTitleJustification() const { return mTitleJustification; }
    const std::string& GetImagePath() const { return mImagePath; }
    const std::string& GetImageType() const { return mImageType; }
    bool GetShowSelectedOnly() const { return mShowSelectedOnly; }
    // The list's own corners (the items take them at the next layout) and its border.
    void SetCorners(std::int32_t flags) { mCornerFlags = flags; }
    void SetBorderShown(bool shown) { mBorder = shown; }

    void UpdateLayout() override;
    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded() override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentDoubleClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;

protected:
    void ApplyItemStyle(Button& item);
    void ApplyItemFont(EditableButton& item) const;
    std::vector<std::string> SplitNames(const std::string& text) const;
    juce::Colour ListTextColour() const { return GetTextColour(); }
    // The value's title beside the item: created on first need, then given the value's state.
    void UpdateTitle(EditableButton& item, const std::string& name, bool selected, bool available);
    // The layout moves the element into its cell; a new title only takes its place.
    void PlaceElementAndTitle(EditableButton& item, bool moveElement);
    void HideItem(EditableButton& item);
    bool IsTypesList() const { return getName() == "Types Filter"; }
    bool IsSet(juce::Colour colour) const { return colour.getARGB() != Button::kNoColour; }

    MessagePopup* mMessagePopup = nullptr;
    bool mModifierSelection = true;
    std::int32_t mElementsPerRow;
    std::int32_t mFirstVisible = -1;
    std::int64_t mRowCount = 0;
    std::vector<EditableButton*> mItems;
    std::vector<DeclarativeUI::SmartComponent*> mSeparators;
    std::size_t mActiveCount = 0;
    std::string mAllowedCharacters;
    std::int32_t mMaxNameLength = 0;
    std::int32_t mItemHeight;
    float mReferenceWidth = 1.0f;
    float mScale = 1.0f;
    bool mInitialised = false;
    std::int32_t mPadding;
    bool mBottomPadding;
    juce::Colour mItemActive, mItemBackground, mItemHover, mItemDisable, mTitleText, mTitleTextSelected, mTextHover,
        mTextActive, mBorderActive;
    std::string mDefaultSelected;
    std::int32_t mNotMatching;
    bool mMultipleSelection, mMultipleSelectionUsingCommand, mEnableIcon;
    std::int32_t mCharactersBeforeEllipsis;
    bool mLayingOut = false;
    bool mUpdatingItem = false;
    bool mRecordChanges = false;
    std::vector<ItemChange> mChanges;
    bool mLastElement;
    std::string mLastElementName;
    bool mDynamicWidth;
    bool mTitleOutOfElement;
    std::vector<std::int32_t> mTitleBounds;
    float mTitleFontRatio;
    std::int32_t mTitleJustification;
    bool mElementResize;
    std::vector<std::int32_t> mElementBounds;
    std::string mImagePath;
    std::string mImageType;
    std::unordered_map<std::string, std::string> mImageCache;
    // The items' own images by look ("item-bg-img-*"); empty: the item draws its colours only.
    std::string mItemImageOn, mItemImageOff, mItemImageOnHover, mItemImageOffHover, mItemImageDisable;
    Button::IconAttributes mItemIcon;
    // The drawables declared inside the list's node, drawn by every item (one grid cell each).
    std::vector<std::unique_ptr<IDrawable>> mItemTemplate;
    bool mSeparator;
    juce::Colour mSeparatorColour;
    bool mCross;
    bool mShowSelectedOnly = false;

    DeclarativeUI::Signal<void(const std::string&)> mUpdateListenersColor;
    DeclarativeUI::Signal<void(int)> mIsEmpty;
    DeclarativeUI::Signal<void()> mReorganized;
    DeclarativeUI::Signal<void()> mElementClicked;
    DeclarativeUI::Signal<void()> mLastAdditionalElementClicked;
    DeclarativeUI::Signal<void(const std::string&, int)> mAddOrRemoveNames;
    DeclarativeUI::Signal<void(const std::string&)> mSelectedNames;
    DeclarativeUI::Signal<void(const std::string&)> mComponentChanged;
    DeclarativeUI::Signal<void(int)> mDisablePrevious;
    DeclarativeUI::Signal<void(int)> mDisableNext;
};

// A filter value list that shows a browser filter controller's list once bound to it.
class SmartFilledComponent : public SimpleFilledComponent, public SmartFilledController::IView, private juce::Timer
{
public:
    static std::unique_ptr<DeclarativeUI::SmartComponent> Create(XmlNode* element, const std::string& name,
                                                                 DeclarativeUI::BuilderContext& context);
    using SimpleFilledComponent::SimpleFilledComponent;
    ~SmartFilledComponent() override;

    // Binds the list to `controller` (null unbinds); the list then shows the controller's values.
    // `afterToggle` runs after a click changed the controller's selection (the browser shows the
    // new rows); `hover` shows a value's description.
    void SetController(SmartFilledController* controller);
    SmartFilledController* GetController() const { return mController; }
    void SetAfterToggle(std::function<void()> afterToggle) { mAfterToggle = std::move(afterToggle); }
    using HoverHandler = std::function<void(SmartFilledController&, EditableButton&, int offset)>;
    void SetHoverHandler(HoverHandler hover) { mHover = std::move(hover); }
    // Told of a click on a list whose controller keeps one value (no Ctrl held), before the
    // value toggles: the browser closes its hover and filter panels.
    void SetSingleChoiceClickHandler(std::function<void()> handler) { mSingleChoiceClick = std::move(handler); }
    // Refills the items from the controller.
    void RefreshFromController();

    // A list of one characteristic kind ("Styles", "Genres", "Characteristics"): bound to the
    // characteristics list it shows that kind's names only, one such view per kind. Given before
    // SetController; empty (the default) shows every value.
    void SetCharacteristicKind(std::string kind) { mKind = std::move(kind); }
    const std::string& GetCharacteristicKind() const { return mKind; }
    // A list of one type's subtypes (under that type in the types list): bound to the subtypes
    // list it shows that type's subtypes only, as the subtypes list's view of the type. Given
    // before SetController.
    void SetSubtypesOfType(std::string type) { mSubtypesOf = std::move(type); }
    const std::string& GetSubtypesOfType() const { return mSubtypesOf; }
    const std::function<void()>& GetAfterToggle() const { return mAfterToggle; }

    void SetDisplayMode(bool showSelectedOnly);
    // Makes item `index` (of the shown names) the controller's current item, which marks it and
    // scrolls it into sight.
    void SelectItem(std::size_t index);
    // Moves the enclosing scrolled view (when there is one) just far enough that item `index` is
    // wholly in sight; nothing for an index outside the shown names.
    void ScrollToItem(std::size_t index);

    std::vector<std::string> GetSelectedItems() const override;
    std::vector<std::string> GetNames() const override;
    bool IsNameAvailable(const std::string& name) const override;
    bool IsNameSelected(const std::string& name) const override;
    void AddName(const std::string& name) override;
    void AddOrRemoveName(bool added, const std::string& name, bool withModifier, bool notify) override;
    void ClearSelection() override;
    juce::Colour GetItemBackground(std::size_t index, bool selected) const override;

    void InitAfterAllGUILoaded() override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentMouseEnter(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentMouseExit(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void OnFilterChanged(SmartFilledController& controller) override;
    void OnViewsEnabled(SmartFilledController& controller, bool enabled) override;
    void OnCurrentItem(SmartFilledController& controller, std::int32_t index) override;
    std::vector<std::string> GetShownValues(const SmartFilledController& controller) const override;

private:
    void timerCallback() override;

    SmartFilledController* mController = nullptr;
    EditableButton* mHoveredItem = nullptr;
    // The item the keyboard's browsing marks: it wears the pointer's hover look.
    juce::Component::SafePointer<EditableButton> mKeyboardItem;
    std::function<void()> mAfterToggle;
    HoverHandler mHover;
    std::function<void()> mSingleChoiceClick;
    std::string mKind;
    std::string mSubtypesOf;
    bool mRefreshing = false;
};

// The filters in force, as chips: every chip is shown as selected; a click on a chip removes its
// filter through the bound active filter list.
class ActiveFiltersComponent : public SimpleFilledComponent
{
public:
    static std::unique_ptr<DeclarativeUI::SmartComponent> Create(XmlNode* element, const std::string& name,
                                                                 DeclarativeUI::BuilderContext& context);
    using SimpleFilledComponent::SimpleFilledComponent;

    void SetActiveFilterList(ActiveFilterList* list) { mActiveFilters = list; }
    ActiveFilterList* GetActiveFilterList() const { return mActiveFilters; }

    bool IsNameAvailable(const std::string&) const override { return true; }
    bool IsNameSelected(const std::string&) const override { return true; }
    void DecorateItem(EditableButton& item, const std::string& name, bool selected, bool available) override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;

private:
    ActiveFilterList* mActiveFilters = nullptr;
};

} // namespace Kestova::JuceKestovaLib
