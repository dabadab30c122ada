// The filter value lists: attributes, items, selection and signals.

#include "jucekestovalib/src/PresetBrowserViews/SmartFilledComponent.h"

#include "basictools/Exception.h"
#include "basictools/expr/ArithmeticExpression.h"
#include "basictools/log/Log.h"
#include "basictools/xml/XmlTools.h"
#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/graphics/DrawableShapes.h"
#include "jucekestovalib/src/graphics/KColour.h"
#include "jucekestovalib/src/graphics/KFont.h"
#include "jucekestovalib/src/graphics/KestovaImageManager.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucekestovalib/src/dialogs/MessagePopup.h"
#include "jucekestovalib/src/PresetBrowserViews/ActiveFilterList.h"
#include "jucekestovalib/src/PresetBrowserViews/EditableButton.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <set>
#include <stdexcept>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

namespace {

// Turns a list of names into a grid or flow of toggle items and keeps their text, look, selection
// and place in step. XML attributes are read into a plain record that configures
// SimpleFilledComponent; SetNames then fills a pool of items, refreshes each through UpdateItem
// and places them through Reorganize. Surplus items are hidden for reuse, so mActiveCount, not
// mItems.size(), tells how many are in use. SmartFilledComponent overrides the query methods so
// that a controller supplies values, selection and availability, and ActiveFiltersComponent uses
// the same items as chips that remove a filter when clicked.
constexpr int kNameEditLength = 16;

// Packs names into the one text that the list's signals carry, so {"Lead", "Pad"} becomes
// "Lead,Pad". SplitNames takes such a text apart at the commas, so a name must not hold a comma
// itself if it is to survive the round trip.
std::string Join(const std::vector<std::string>& values)
{
    std::string text;
    for (const std::string& value : values) {
        if (!text.empty())
            text += ",";
        text += value;
    }
    return text;
}

// Drops the fraction towards zero, for negative values too: 7.9 gives 7 and -7.9 gives -7. Layout
// sizes go through here, so an item comes out up to a pixel smaller than computed rather than
// larger.
int Trunc(double value)
{
    return static_cast<int>(value);
}

// "x, y, w, h": four integers (leading blanks, trailing text ignored); any other number of
// pieces gives none. A piece without a leading number refuses the node.
std::vector<std::int32_t> ReadBounds(const std::string& text, const char* attribute, const std::string& nodeName)
{
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t comma = text.find(',', start);
        std::string piece = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        // Empty pieces are dropped before the count is checked, so "10,,20,30,40" still gives four
        // numbers, while "10,20,30" is logged and gives an empty result.
        if (!piece.empty())
            pieces.push_back(std::move(piece));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    if (pieces.size() != 4) {
        CLog::LogMessage("gui", LOG_ERROR, "Attribute (", attribute, ") of ", nodeName,
                         " needs four numbers x, y, w, h: \"", text, "\"");
        return {};
    }
    std::vector<std::int32_t> bounds;
    for (const std::string& piece : pieces) {
        try {
            std::size_t used = 0;
            const long value = std::stol(piece, &used, 10);
            // A long has 64 bits on some platforms and 32 on others, where std::stol itself
            // throws. The check makes both refuse a number beyond 32 bits, and the exception
            // thrown here is caught just below and reported like any other bad piece.
            if (value < INT32_MIN || value > INT32_MAX)
                throw std::out_of_range(piece);
            bounds.push_back(static_cast<std::int32_t>(value));
        } catch (const std::exception&) {
            throw CException(std::string("Attribute (") + attribute + ") of " + nodeName + ": \"" + piece +
                                 "\" is not a number in \"" + text + "\"",
                             "jucekestovalib/src/PresetBrowser/SmartFilledComponent", __LINE__);
        }
    }
    return bounds;
}

// An item of a list: an editable button whose corners the list rounds like its own.
class FilterValueItem : public EditableButton
{
public:
    using EditableButton::EditableButton;
    void RoundCorners(std::int32_t flags, float radius)
    {
        mCornerFlags = flags;
        SetCornerSize(radius);
    }
    // The list's border around the item: its thickness and outline colour, the active colour when
    // chosen and that colour faded otherwise.
    void ShowBorder(float thickness, juce::Colour outline, juce::Colour active)
    {
        mBorder = true;
        mBorderPixels = thickness;
        SetBorderThickness(thickness);
        mOutlineColour = outline;
        SetStateBorderColours(active.withAlpha(static_cast<std::uint8_t>(0x99)), active);
    }
    // The border keeps the list's thickness in pixels whatever size the layout gives the item.
    void UpdateLayout() override
    {
        // The thickness is set again after the base class has laid the item out, so that the
        // list's pixel value has the last word. An item that was given no border through
        // ShowBorder has 0 here and keeps what the base class set.
        EditableButton::UpdateLayout();
        if (mBorderPixels > 0.0f)
            SetBorderThickness(mBorderPixels);
    }

private:
    float mBorderPixels = 0.0f;
};

} // namespace

// ---- Attributes ---------------------------------------------------------------------------------------

SmartFilledComponentAttributes SimpleFilledComponent::GetSmartFilledComponentAttribute(XmlNode* node,
                                                                                      BuilderContext& context)
{
    // The helper lambdas below write to their target only when the attribute is found, so a
    // missing attribute leaves the default that the record was created with.
    SmartFilledComponentAttributes a;
    const XmlNode* style =
        GetStyleNode(FindAttribute("predefined-style", node, nullptr), context.mStyles, context.mStringConstants);
    const std::string nodeName = xml_tools::NodeName(node);
    // An attribute is looked up with both the node and its predefined style at hand, so a list can
    // take shared settings from a style. The style's own name was looked up without one.
    const auto text = [&](const char* name) -> const XmlAttribute* { return FindAttribute(name, node, style); };
    const auto integer = [&](const char* name, std::int32_t& target) {
        if (const XmlAttribute* at = text(name))
            target = static_cast<std::int32_t>(
                ArithmeticExpression::evaluate(std::string(at->value(), at->value_size()), context.mConstants));
    };
    const auto boolean = [&](const char* name, bool& target) {
        if (const XmlAttribute* at = text(name))
            target = xml_tools::GetBoolAttribute(at, nodeName, context.mConstants);
    };
    // Unlike the boolean helper, this one replaces string aliases first and then evaluates the
    // text as an expression. Any result above 0 counts as true, so 0.5 switches the flag on, while
    // 0 and -1 switch it off.
    const auto flag = [&](const char* name, bool& target) {
        if (const XmlAttribute* at = text(name))
            target = ArithmeticExpression::evaluate(ReplaceAliases(std::string(at->value(), at->value_size()),
                                                                   context.mStringConstants),
                                                    context.mConstants) > 0.0;
    };
    const auto string = [&](const char* name, std::string& target) {
        if (const XmlAttribute* at = text(name))
            target = ReplaceAliases(std::string(at->value(), at->value_size()), context.mStringConstants);
    };
    const auto colour = [&](const char* name, juce::Colour& target) {
        if (const XmlAttribute* at = text(name))
            target = KColour::GetColourFromAttribute(at, context);
    };

    integer("elem-by-row", a.mElementsPerRow);
    boolean("one-row-only", a.mOneRowOnly);
    integer("padding", a.mPadding);
    boolean("bottom-padding", a.mBottomPadding);
    colour("item-active-color", a.mItemActive);
    colour("text-color-active", a.mTextActive);
    colour("border-color-active", a.mBorderActive);
    colour("text-color-hover", a.mTextHover);
    colour("item-hover-color", a.mItemHover);
    colour("item-disable-color", a.mItemDisable);
    string("default-selected", a.mDefaultSelected);
    // The item height has to be given: the constructor's starting height, the row positions, the
    // height of the whole list and the size of the items' font are all worked out from it.
    if (text("item-h") == nullptr)
        throw CException("Attribute (item-h) required not defined",
                         "jucekestovalib/src/PresetBrowser/SmartFilledComponent", 1150);
    integer("item-h", a.mItemHeight);
    colour("item-bg-color", a.mItemBackground);
    colour("title-text-color", a.mTitleText);
    colour("title-text-selected-color", a.mTitleTextSelected);
    // A text other than the three known ones, or no attribute at all, keeps the record's default
    // mode. UpdateItem is where the three modes differ.
    std::string notMatching;
    string("not-matching", notMatching);
    if (notMatching == "show")
        a.mNotMatching = kShow;
    else if (notMatching == "hide")
        a.mNotMatching = kHide;
    else if (notMatching == "obscure")
        a.mNotMatching = kObscure;
    boolean("multiple-selection", a.mMultipleSelection);
    boolean("multiple-selection-using-command", a.mMultipleSelectionUsingCommand);
    boolean("enable-icon", a.mEnableIcon);
    if (const XmlAttribute* at = text("nb-char-before-ellipsize")) {
        const std::string value(at->value(), at->value_size());
        std::size_t digits = 0;
        // At most nine digits are taken, so std::stoi cannot overflow: the largest value is
        // 999999999, which fits a 32-bit int. Trailing text is ignored, so "12px" gives 12, and a
        // text that does not start with a digit gives 0.
        while (digits < value.size() && std::isdigit(static_cast<unsigned char>(value[digits])) != 0 && digits < 9)
            ++digits;
        a.mCharactersBeforeEllipsis = digits == 0 ? 0 : std::stoi(value.substr(0, digits));
    }
    string("item-bg-img-on", a.mImageOn);
    string("item-bg-img-off", a.mImageOff);
    string("item-bg-img-on-hover", a.mImageOnHover);
    string("item-bg-img-off-hover", a.mImageOffHover);
    string("item-bg-img-disable", a.mImageDisable);
    // The final element's name is read only along with "last-element" itself; given alone,
    // "last-element-name" has no effect.
    if (text("last-element") != nullptr) {
        flag("last-element", a.mLastElement);
        string("last-element-name", a.mLastElementName);
    }
    boolean("dynamic-width", a.mDynamicWidth);
    boolean("display-title-out-of-element", a.mTitleOutOfElement);
    // The errors below name the list as its node and title give it.
    std::string owner = nodeName;
    if (const XmlAttribute* title = node->first_attribute("title"))
        owner += " \"" + std::string(title->value(), title->value_size()) + "\"";
    std::string bounds;
    if (text("title-bounds") != nullptr) {
        string("title-bounds", bounds);
        a.mTitleBounds = ReadBounds(bounds, "title-bounds", owner);
    }
    if (const XmlAttribute* at = text("title-fontsize-ratio")) {
        const double ratio = ArithmeticExpression::evaluate(
            ReplaceAliases(std::string(at->value(), at->value_size()), context.mStringConstants), context.mConstants);
        // Zero, negative, infinite and NaN ratios are refused, since the ratio multiplies the
        // item's font height to give the title's. NaN fails the first comparison and lands in the
        // log branch as well.
        if (ratio > 0.0 && std::isfinite(ratio))
            a.mTitleFontRatio = static_cast<float>(ratio);
        else
            CLog::LogMessage("gui", LOG_ERROR, "Attribute (title-fontsize-ratio) of ", owner,
                             " must be above 0, not ", ratio, ": the ratio stays 1");
    }
    if (const XmlAttribute* at = text("title-justification"))
        a.mTitleJustification =
            KDrawable::GetJustificationFromAttribute(std::string(at->value(), at->value_size()), owner);
    boolean("element-resize", a.mElementResize);
    if (text("element-bounds") != nullptr) {
        bounds.clear();
        string("element-bounds", bounds);
        a.mElementBounds = ReadBounds(bounds, "element-bounds", owner);
    }
    string("image-path", a.mImagePath);
    string("image-type", a.mImageType);
    // A title or element placed without its four numbers would stand anywhere: it is not made.
    if (a.mTitleOutOfElement && a.mTitleBounds.size() != 4) {
        CLog::LogMessage("gui", LOG_ERROR, "Attribute (display-title-out-of-element) of ", owner,
                         " without four title-bounds: the items get no title");
        a.mTitleOutOfElement = false;
    }
    if (a.mElementResize && a.mElementBounds.size() != 4) {
        CLog::LogMessage("gui", LOG_ERROR, "Attribute (element-resize) of ", owner,
                         " without four element-bounds: the items keep their cells");
        a.mElementResize = false;
    }
    flag("separator", a.mSeparator);
    colour("separator-color", a.mSeparatorColour);
    flag("cross", a.mCross);
    a.mIcon = Button::GetIconAttribute(node, context);
    return a;
}

std::unique_ptr<SmartComponent> SimpleFilledComponent::Create(XmlNode* element, const std::string& name,
                                                              BuilderContext& context)
{
    return std::make_unique<SimpleFilledComponent>(name, GetSmartFilledComponentAttribute(element, context));
}

// Whether four bounds are present is checked again here, although the attribute reader has done
// so, because PlaceElementAndTitle and LayoutSeparators index those vectors without looking. The
// list has no items after construction; SetNames creates them.
SimpleFilledComponent::SimpleFilledComponent(const std::string& name, const SmartFilledComponentAttributes& a)
    : SmartComponent(name), ISmartComponentListener(name + "_Listener"), mElementsPerRow(a.mElementsPerRow),
      mItemHeight(a.mItemHeight), mPadding(a.mPadding), mBottomPadding(a.mBottomPadding), mItemActive(a.mItemActive),
      mItemBackground(a.mItemBackground), mItemHover(a.mItemHover), mItemDisable(a.mItemDisable),
      mTitleText(a.mTitleText), mTitleTextSelected(a.mTitleTextSelected), mTextHover(a.mTextHover),
      mTextActive(a.mTextActive), mBorderActive(a.mBorderActive), mDefaultSelected(a.mDefaultSelected),
      mNotMatching(a.mNotMatching), mMultipleSelection(a.mMultipleSelection),
      mMultipleSelectionUsingCommand(a.mMultipleSelectionUsingCommand), mEnableIcon(a.mEnableIcon),
      mCharactersBeforeEllipsis(a.mCharactersBeforeEllipsis), mLastElement(a.mLastElement),
      mLastElementName(a.mLastElementName), mDynamicWidth(a.mDynamicWidth),
      mTitleOutOfElement(a.mTitleOutOfElement && a.mTitleBounds.size() == 4), mTitleBounds(a.mTitleBounds),
      mTitleFontRatio(a.mTitleFontRatio), mTitleJustification(a.mTitleJustification),
      mElementResize(a.mElementResize && a.mElementBounds.size() == 4), mElementBounds(a.mElementBounds),
      mImagePath(a.mImagePath), mImageType(a.mImageType), mSeparator(a.mSeparator),
      mSeparatorColour(a.mSeparatorColour), mCross(a.mCross)
{
    mItemImageOn = a.mImageOn;
    mItemImageOff = a.mImageOff;
    // Without a hover image the plain one is used for hovering too, so pointing at such an item
    // does not change its picture.
    mItemImageOnHover = a.mImageOnHover.empty() ? a.mImageOn : a.mImageOnHover;
    mItemImageOffHover = a.mImageOffHover.empty() ? a.mImageOff : a.mImageOffHover;
    mItemImageDisable = a.mImageDisable;
    mItemIcon = a.mIcon;
    // A value of 0 or more in mFirstVisible turns the list into a single row that scrolls:
    // LayoutGrid shows one row of items starting at that index, and Scroll moves it. A negative
    // value means that all rows are laid out and scrolling does nothing.
    if (a.mOneRowOnly)
        mFirstVisible = 0;
    setBounds(getX(), getY(), getWidth(), mItemHeight);

    RegisterSignal("UpdateListenersColor", &mUpdateListenersColor);
    RegisterSignal("IsEmpty", &mIsEmpty);
    RegisterSignal("Reorganized", &mReorganized);
    RegisterSignal("ElementClicked", &mElementClicked);
    RegisterSignal("LastAdditionalElementClicked", &mLastAdditionalElementClicked);
    RegisterSignal("AddOrRemoveNames", &mAddOrRemoveNames);
    RegisterSignal("SelectedNames", &mSelectedNames);
    RegisterSignal("ComponentChanged", &mComponentChanged);
    RegisterSignal("DisablePrevious", &mDisablePrevious);
    RegisterSignal("DisableNext", &mDisableNext);

    // Names arriving through this slot are shown and chosen at the same time. SetNames has to come
    // first, because SetSelectedNames only switches items that already carry a matching text.
    RegisterSlot<void(const std::string&)>("FillWithNames", [this](const std::string& text) {
        const std::vector<std::string> names = SplitNames(text);
        SetNames(names, false, true);
        SetSelectedNames(names, false);
    });
    RegisterSlot<void(const std::string&)>("SelectedNames", [this](const std::string& text) {
        SetSelectedNames(SplitNames(text), false);
    });
    RegisterSlot<void()>("ClearSelection", [this] { ClearSelection(); });
    RegisterSlot<void(const std::string&)>("SetTextColorActive",
                                           [this](const std::string& text) { ApplyActiveTextColour(text); });
    // Scroll only moves the start of the window and sends the arrow signals; the items change
    // place when Reorganize lays the row out again. ScrollNext needs the same pair of calls.
    RegisterSlot<void()>("ScrollPrevious", [this] {
        Scroll(false);
        Reorganize();
    });
    RegisterSlot<void()>("ScrollNext", [this] {
        Scroll(true);
        Reorganize();
    });
}

SimpleFilledComponent::~SimpleFilledComponent()
{
    // The slots registered in the constructor capture this, so their connections are ended before
    // anything else is taken apart.
    ExpireSlotConnections();
    // The items' own children (a value's title, image, subtype list) hear from here too: none may
    // tell this list of its end once the list is half gone.
    for (EditableButton* item : mItems) {
        item->RemoveListener(this);
        for (const ChildEntry& entry : item->GetChildEntries())
            if (entry.mChild != nullptr)
                entry.mChild->RemoveListener(this);
    }
}

// The counterpart of Join. Empty pieces are dropped, so ",Lead,,Pad," gives {"Lead", "Pad"}, but
// blanks around a name are kept. After a trailing comma the start equals the text's length, which
// substr accepts and answers with an empty piece.
std::vector<std::string> SimpleFilledComponent::SplitNames(const std::string& text) const
{
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t comma = text.find(',', start);
        const std::string piece = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (!piece.empty())
            names.push_back(piece);
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return names;
}

// ---- Values and selection ---------------------------------------------------------------------------------

std::vector<std::string> SimpleFilledComponent::GetSelectedItems() const
{
    // The set sorts the names and drops repeated ones, so the result follows the order of the
    // texts, not that of the items on screen. The add item and the final element are controls
    // rather than values and are left out even when toggled on.
    std::set<std::string> selected;
    for (const EditableButton* item : mItems)
        if (item->GetToggleState()) {
            const std::string& text = item->GetText();
            if (text != kAddElementText && !(mLastElement && text == mLastElementName))
                selected.insert(text);
        }
    return {selected.begin(), selected.end()};
}

std::vector<std::string> SimpleFilledComponent::GetNames() const
{
    std::vector<std::string> names;
    names.reserve(mItems.size());
    for (const EditableButton* item : mItems)
        names.push_back(item->GetText());
    return names;
}

// A plain list knows of no other filters that could rule a value out. SmartFilledComponent
// overrides this to ask its controller, and UpdateItem, LayoutGrid and the titles all go by the
// answer.
bool SimpleFilledComponent::IsNameAvailable(const std::string&) const
{
    return true;
}

bool SimpleFilledComponent::IsNameSelected(const std::string& name) const
{
    const std::vector<std::string> selected = GetSelectedItems();
    return std::find(selected.begin(), selected.end(), name) != selected.end();
}

// The first active item with this text decides. A name that no active item shows counts as not
// disabled, so false does not prove that the name is in the list.
bool SimpleFilledComponent::IsNameDisabled(const std::string& name) const
{
    for (std::size_t i = 0; i < mActiveCount && i < mItems.size(); ++i) {
        const EditableButton* item = mItems[i];
        if (item->GetText() == name) {
            const juce::Component* parent = item->getParentComponent();
            return !item->isEnabled() || (parent != nullptr && !parent->isEnabled());
        }
    }
    return false;
}

// Replaces the whole selection: items not named are switched off, and names without an item are
// ignored. With notify, the signal carries what GetSelectedItems reports afterwards, not the names
// passed in.
void SimpleFilledComponent::SetSelectedNames(const std::vector<std::string>& names, bool notify)
{
    for (EditableButton* item : mItems)
        item->SetToggleState(std::find(names.begin(), names.end(), item->GetText()) != names.end());
    if (notify)
        mSelectedNames(Join(GetSelectedItems()));
}

void SimpleFilledComponent::ClearSelection()
{
    SetSelectedNames({}, false);
    // SetSelectedNames changes toggle states only. Colours, visibility and titles depend on the
    // selection as well, so each active item is refreshed here.
    for (std::size_t i = 0; i < mActiveCount; ++i)
        UpdateItem(i);
}

// Records and reports a toggle; it does not switch the item itself. While changes are recorded
// there is one entry per name, holding the latest state: adding "Lead" and then removing it leaves
// a single entry with mAdded false. The notify argument governs AddOrRemoveNames alone, and
// SelectedNames is sent either way.
void SimpleFilledComponent::AddOrRemoveName(bool added, const std::string& name, bool, bool notify)
{
    if (name.empty() || name == kAddElementText)
        return;
    if (mRecordChanges) {
        auto it = std::find_if(mChanges.begin(), mChanges.end(), [&](const ItemChange& c) { return c.mName == name; });
        if (it != mChanges.end())
            it->mAdded = added;
        else
            mChanges.push_back({name, added});
    }
    if (notify)
        mAddOrRemoveNames(name, added ? 1 : 0);
    mSelectedNames(Join(GetSelectedItems()));
}

void SimpleFilledComponent::AddNames(const std::vector<std::string>& names, bool withModifier, bool notify)
{
    for (const std::string& name : names)
        AddOrRemoveName(true, name, withModifier, notify);
}

// Sees to it that the list ends with an add item; the name is only compared, not appended. If the
// name also stands before the last item, the last item is turned back into the add item: {"A",
// "B", "A"} with "A" becomes "A", "B" and the add item. Otherwise one is appended, so {"A", "B"}
// with "B" keeps both names in front of it.
void SimpleFilledComponent::AddName(const std::string& name)
{
    std::vector<std::string> texts = GetNames();
    if (texts.empty() || texts.back() != kAddElementText) {
        const bool duplicate =
            !texts.empty() && std::find(texts.begin(), std::prev(texts.end()), name) != std::prev(texts.end());
        if (duplicate)
            texts.back() = kAddElementText;
        else
            texts.push_back(kAddElementText);
    }
    SetNames(texts, false, true);
}

// The rules are stored as well as applied, because SetItemCount gives the stored ones to items it
// creates later.
void SimpleFilledComponent::SetNameEditingRules()
{
    mMaxNameLength = kNameEditLength;
    mAllowedCharacters = EditableButton::kNameCharacters;
    for (EditableButton* item : mItems) {
        item->SetMaxLength(mMaxNameLength);
        item->SetAllowedCharacters(mAllowedCharacters);
    }
}

// The final element is recognised by its place as the last active item, not by its text, so a
// value that happens to have the same name is not taken for it.
bool SimpleFilledComponent::IsLastElementItem(const SmartComponent* component) const
{
    return mLastElement && mActiveCount > 0 && mActiveCount <= mItems.size() &&
           component == static_cast<const SmartComponent*>(mItems[mActiveCount - 1]);
}

// ---- Items ------------------------------------------------------------------------------------------------

void SimpleFilledComponent::ApplyItemStyle(Button& item)
{
    Button::ToggleAttributes toggle;
    toggle.mTextColourOn = mTextActive;
    toggle.mTextColourHover = mTextHover;
    Button::SetToggleAttributes(item, toggle);
    // Without an active text colour the list's normal one serves for both states, so choosing an
    // item then leaves its text colour alone.
    item.SetStateTextColours(ListTextColour(), IsSet(mTextActive) ? mTextActive : ListTextColour());
    // A click toggles the item before the list hears of it: its own on and off looks keep the
    // list's colours until the list refreshes it.
    const juce::Colour background = IsSet(mItemBackground) ? mItemBackground : juce::Colours::transparentBlack;
    item.SetStateBackgroundColours(background, IsSet(mItemActive) ? mItemActive : background);
    if (IsSet(mItemHover))
        item.SetHoverColour(mItemHover);
    // No grey veil over a disabled value unless the list asks for one: its dimmed text says it.
    item.SetDisableColour(mItemDisable);
    // This is how clicks on the items reach onSmartComponentClicked. The title buttons made in
    // UpdateTitle are styled here too and report the same way. The destructor and UpdateTitle take
    // the listener off again.
    item.AddListener(this);
}

void SimpleFilledComponent::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    // The drawables of the list's node are the items' own: each is moved to one grid cell,
    // keeping its size and place in pixels.
    std::vector<std::unique_ptr<IDrawable>> declared = TakeExtraDrawables();
    if (declared.empty())
        return; // (a second call finds the template made already)
    mItemTemplate = std::move(declared);
    // A flow list has no fixed cell width to convert to, so its template keeps the sizes it was
    // loaded with. mItemTemplate is already set at this point and is still copied into each new
    // item.
    if (mElementsPerRow < 1)
        return;
    const int n = mElementsPerRow;
    // The width left after the gaps is shared among the columns: a list 310 wide with 3 per row, a
    // padding of 5 and a scale of 1 gives cells of (310 - 10) / 3 = 100.
    const int cellW = Trunc((static_cast<float>(getWidth()) - static_cast<float>(n - 1) * mPadding * mScale) / n);
    const int cellH = static_cast<int>(mItemHeight);
    if (cellW <= 0 || cellH <= 0)
        return;
    for (const auto& drawable : mItemTemplate)
        if (auto* shape = dynamic_cast<KDrawable*>(drawable.get()); shape != nullptr && shape->GetParentWidth() > 0
                                                                    && shape->GetParentHeight() > 0) {
            // The pixel box and corner size are read before the parent size changes and set again
            // afterwards. Read later, they would already be measured against the small cell
            // instead of the whole list.
            const juce::Rectangle<float> pixels = shape->GetPixelBounds();
            const float corner = shape->GetCornerSize();
            shape->SetParentSize(cellW, cellH);
            shape->SetRelBounds(static_cast<std::int32_t>(pixels.getX()), static_cast<std::int32_t>(pixels.getY()),
                                static_cast<std::int32_t>(pixels.getWidth()),
                                static_cast<std::int32_t>(pixels.getHeight()));
            shape->SetCornerSize(corner);
        } else if (auto* line = dynamic_cast<DrawableLine*>(drawable.get());
                   line != nullptr && line->GetParentWidth() > 0 && line->GetParentHeight() > 0) {
            // A line keeps its end points in pixels.
            const juce::Point<float> start = line->GetPixelStart(), end = line->GetPixelEnd();
            line->SetParentSize(cellW, cellH);
            const auto pixel = [](float value) { return static_cast<std::int32_t>(std::lround(value)); };
            line->SetRelPoints(pixel(start.x), pixel(end.x), pixel(start.y), pixel(end.y));
        }
}

// Brings the number of active items to the count without destroying any. Going from 5 names to 3
// and back to 5 hides the last two items and then shows them again, and no new item is made. The
// new items still need texts and places, which SetNames and Reorganize give them.
void SimpleFilledComponent::SetItemCount(std::size_t count)
{
    mItems.reserve(count);
    while (mItems.size() < count) {
        const std::size_t i = mItems.size();
        // The pool is filled with this type alone, and that is what makes the static_casts to
        // FilterValueItem in the layout methods valid.
        auto item = std::make_unique<FilterValueItem>(getName().toStdString() + " filters button " + std::to_string(i),
                                                      false);
        item->SetLayoutMode(kLayoutFixed);
        const int height = Trunc(mItemHeight * mScale);
        item->setBounds(0, 0, height, height);
        ApplyItemFont(*item);
        // The list's icon: its size, read in pixels, becomes a fraction of the item's width, as a
        // button's own does once it is laid out. Without an icon text the record draws nothing and
        // would only re-lay the item's text, so it is left out.
        // Its size is kept from here on: a flow item's width follows its text, and an icon growing
        // with that width would widen the item again at every layout. The boxes are placed when
        // the item is first laid out (its drawable has no size before).
        if (!mItemIcon.mIconText.empty()) {
            Button::IconAttributes icon = mItemIcon;
            // Without a size of its own the icon takes the height of the item's font. A size of 12
            // on an item 24 pixels high gives a ratio of 0.5; the item is still square here, so
            // its height can stand for its width.
            const float pixels = icon.mIconFontRatio > 0.0f ? icon.mIconFontRatio : item->GetFont().getHeight();
            if (height > 0)
                icon.mIconFontRatio = pixels / static_cast<float>(height);
            icon.mIconFont = KFont::GetInstance()->GetFont(icon.mIconFontName);
            icon.mIconFont.setHeight(std::max(0.1f, pixels));
            item->SetIconAttributes(icon);
            item->SetIconFontFollowsWidth(false);
        }
        // The item's own images by look, as a button's toggle images; the list sizes the item.
        const std::pair<const char*, const std::string*> images[] = {
            {"img-on", &mItemImageOn},           {"img-off", &mItemImageOff},
            {"img-hover-on", &mItemImageOnHover}, {"img-hover-off", &mItemImageOffHover},
            {"img-disable", &mItemImageDisable}};
        // Image names that are empty are skipped. One that is given but cannot be added ends the
        // fill with an exception, before the item at hand has joined mItems.
        for (const auto& [role, file] : images)
            if (!file->empty() && !item->AddImage(role, *file, true))
                KESTOVA_THROW("Can't find image for button " + item->getName().toStdString());
        ApplyItemStyle(*item);
        // Each item gets copies of its own, so the template stays whole for items created by a
        // later, longer fill.
        for (const auto& drawable : mItemTemplate)
            item->AddExtraDrawable(CopyDrawable(drawable.get()));
        if (HasBorder() && BorderThicknessPixels() > 0.0f)
            item->ShowBorder(BorderThicknessPixels(), mOutlineColour,
                             IsSet(mBorderActive) ? mBorderActive : mTextActive);
        if (mMaxNameLength > 0 || !mAllowedCharacters.empty()) {
            item->SetMaxLength(mMaxNameLength);
            item->SetAllowedCharacters(mAllowedCharacters);
        }
        item->SetMaxDisplayedCharacters(mCharactersBeforeEllipsis);
        item->SetJustification(GetJustification());
        item->setVisible(true);
        // The pointer is taken before the item is moved away. AddSmartChild receives the
        // ownership, addChildComponent puts the item into the component tree, and mItems keeps a
        // plain pointer that does not own it.
        EditableButton* shown = item.get();
        addChildComponent(shown);
        AddSmartChild(std::move(item));
        mItems.push_back(shown);
    }
    // One line is made per full row, and lines are kept when the list gets shorter. With 3 per
    // row, 6 items make 2 lines, of which LayoutSeparators hides the second because no row follows
    // it.
    if (mSeparator && mElementsPerRow > 0)
        while (mSeparators.size() < count / static_cast<std::size_t>(mElementsPerRow)) {
            auto separator = std::make_unique<SmartComponent>(getName().toStdString() + " filters button " +
                                                              std::to_string(mSeparators.size()));
            separator->SetLayoutMode(kLayoutFixed);
            separator->setBounds(0, 0, getWidth(), std::max(1, Trunc(mScale * 2.0f)));
            separator->SetBackgroundColour(mSeparatorColour);
            separator->setVisible(false);
            addChildComponent(separator.get());
            mSeparators.push_back(separator.get());
            AddSmartChild(std::move(separator));
        }
    // mActiveCount still holds the previous count in this loop, so the items coming back into use
    // can be told from those already active, whose visibility is left alone. It may be updated
    // only afterwards.
    for (std::size_t i = 0; i < mItems.size(); ++i)
        if (i >= count)
            HideItem(*mItems[i]);
        else if (i >= mActiveCount)
            mItems[i]->setVisible(true);
    mActiveCount = count;
    mIsEmpty(count == 0 ? 1 : 0);
}

void SimpleFilledComponent::SetNames(const std::vector<std::string>& given, bool recordChanges, bool clearChanges)
{
    // The final element is added to a copy of the names, so it takes an item and a place like any
    // value and always ends up as the last active one.
    std::vector<std::string> names = given;
    if (mLastElement)
        names.push_back(mLastElementName);
    SetItemCount(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        EditableButton& item = *mItems.at(i);
        item.SetText(names[i]);
        item.SetEditable(names[i] == kAddElementText);
        // A reused item keeps no text offset of the value it showed before; the decoration and
        // the layout give the new value its own.
        item.SetTextX(0);
        item.SetJustification(GetJustification());
        UpdateItem(i);
    }
    EmitListenersColour();
    // The order matters here. UpdateItem above has settled which items are visible, and hidden
    // ones take no cell in a grid; the separators in turn are placed by the positions that
    // Reorganize has just given the items.
    Reorganize();
    LayoutSeparators();
    // From here on AddOrRemoveName logs toggles in mChanges if recordChanges asks for it. With
    // clearChanges false, the log of earlier toggles outlives the new fill.
    mRecordChanges = recordChanges;
    if (clearChanges)
        mChanges.clear();
    // ComponentChanged carries only the chosen values that are on display. With "Lead" and "Pad"
    // chosen and the item of "Pad" hidden, it sends "Lead". The break keeps a value shown by two
    // items from being sent twice.
    std::vector<std::string> shown;
    for (const std::string& value : GetSelectedItems())
        for (std::size_t i = 0; i < mActiveCount; ++i)
            if (mItems[i]->isVisible() && mItems[i]->GetText() == value) {
                shown.push_back(value);
                break;
            }
    mComponentChanged(Join(shown));
}

// A chosen item gets the active background only when unmatched values are obscured; otherwise the
// plain one is returned. The index is not needed here, but SmartFilledComponent's override uses it
// to find the item marked by the keyboard.
juce::Colour SimpleFilledComponent::GetItemBackground(std::size_t, bool selected) const
{
    if (mNotMatching == kObscure && selected && IsSet(mItemActive))
        return mItemActive;
    return IsSet(mItemBackground) ? mItemBackground : juce::Colours::transparentBlack;
}

// Brings one item into line with its name's state: toggle, colours, visibility, image and title.
// The name comes from the item's own text, so the text has to be set first. The item's cell is not
// changed, and a caller that may alter visibility has to run Reorganize afterwards. An index
// outside the pool throws std::out_of_range.
void SimpleFilledComponent::UpdateItem(std::size_t index)
{
    if (index >= mItems.size())
        throw std::out_of_range("SmartFilledComponent: index out of range");
    const juce::ScopedValueSetter<bool> updating(mUpdatingItem, true);
    EditableButton& item = *mItems[index];
    const std::string name = item.GetText();
    bool selected = IsNameSelected(name);
    const bool available = IsNameAvailable(name);
    const juce::Colour activeText = IsSet(mTextActive) ? mTextActive : ListTextColour();
    switch (mNotMatching) {
    case kShow:
        item.setVisible(index < mActiveCount);
        item.SetToggleState(selected);
        item.SetBackgroundColour(GetItemBackground(index, selected));
        break;
    case kHide:
        item.setVisible(available && index < mActiveCount);
        // Only the item's toggle is switched off for an unavailable value. The controller's
        // selection is not touched, so the value shows as chosen again once it is available.
        if (!available)
            selected = false;
        item.SetToggleState(selected);
        break;
    default:
        item.setVisible(index < mActiveCount);
        item.SetToggleState(selected);
        // A chosen value stays enabled even when the other filters leave it without a match;
        // otherwise the user could not click it to switch it off again.
        if (available || selected) {
            item.SetStateTextColours(ListTextColour(), activeText);
            item.setEnabled(true);
        } else {
            // A value that leads to no preset under the other filters: dimmed and not clickable.
            const juce::Colour dimmed = ListTextColour().withAlpha(static_cast<std::uint8_t>(0x66));
            item.SetStateTextColours(dimmed, activeText);
            item.SetTextDisableColour(dimmed);
            item.setEnabled(false);
        }
        item.SetBackgroundColour(GetItemBackground(index, selected));
        break;
    }
    // Display mode 1 (selected values only) holds whatever the list does with unmatched values.
    if (index < mActiveCount) {
        if (mShowSelectedOnly && !item.GetToggleState())
            item.setVisible(false);
        else if (mNotMatching == kObscure)
            item.setVisible(true);
    }
    if (mElementResize) {
        // The element is placed in its cell by the layout; its text stands beside it.
        item.SetLayoutMode(kLayoutFixed);
        // The element's image is no state image: the whole element takes the pointer.
        item.SetAlphaHitTestOff(true);
        // The text starts 30 pixels to the right of the element. PlaceElementAndTitle sets this
        // again once the element has its final width.
        item.SetTextX(item.getWidth() + 30);
        const std::string image = GetItemImage(name, false);
        if (!image.empty()) {
            item.SetImageName("bg-image", image);
            item.SetImageCorners(true);
        } else {
            // A reused item may still carry the picture of the value it showed before, so both
            // looks are removed when the new value has none.
            item.RemoveImage("bg-image");
            item.RemoveImage("bg-image-hover");
        }
    }
    // The title copies the item's enabled and visible state, so it can be updated only after both
    // have been settled above.
    if (mTitleOutOfElement)
        UpdateTitle(item, name, selected, available);
    // The hook runs last so that an override can replace what was set above:
    // ActiveFiltersComponent uses it to switch the toggle off and to apply its own colours.
    DecorateItem(item, name, selected, available);
    item.repaint();
}

void SimpleFilledComponent::DecorateItem(EditableButton&, const std::string&, bool, bool) {}

void SimpleFilledComponent::HideItem(EditableButton& item)
{
    item.setVisible(false);
    // Its title and lists stand in the list, outside the item.
    for (const ChildEntry& entry : item.GetChildEntries())
        entry.mChild->setVisible(false);
}

void SimpleFilledComponent::UpdateTitle(EditableButton& item, const std::string& name, bool selected, bool available)
{
    const std::string titleName = TitleName(name);
    const std::string subtypesName = SubtypesName(name);
    // The children of the value the item showed before go.
    std::vector<SmartComponent*> stale;
    // The children to remove are gathered first, because RemoveSmartChild changes the very list
    // that this loop walks.
    for (const ChildEntry& entry : item.GetChildEntries())
        if (entry.mName != titleName && entry.mName != subtypesName)
            stale.push_back(entry.mChild.get());
    for (SmartComponent* child : stale) {
        // A nested value list is taken off its controller before it is removed, so that the
        // controller no longer holds it as a view.
        if (auto* list = dynamic_cast<SmartFilledComponent*>(child); list != nullptr && list->GetController() != nullptr)
            list->SetController(nullptr);
        child->RemoveListener(this);
        item.RemoveSmartChild(child);
    }
    SmartComponent* title = item.GetChild(titleName, false);
    if (title == nullptr) {
        const juce::Font font = item.GetFont().withHeight(item.GetFont().getHeight() * mTitleFontRatio);
        std::unique_ptr<SmartComponent> made;
        // In a list of types the title is a button of its own, so a click on it chooses the type
        // just as a click on the element does. Other titles let the pointer through to whatever
        // lies below them.
        if (IsTypesList()) {
            auto button = std::make_unique<Button>(titleName, true);
            ApplyItemStyle(*button);
            made = std::move(button);
        } else {
            made = std::make_unique<SmartComponent>(titleName);
            made->setInterceptsMouseClicks(false, false);
            made->SetDisableColour(item.GetDisableColour());
        }
        made->SetJustification(mTitleJustification);
        made->SetFont(font);
        made->SetLayoutMode(kLayoutFixed);
        title = made.get();
        item.AddSmartChild(std::move(made));
        // A child of the item in the component tree, painted by the list: it stands outside the item.
        addChildComponent(title);
        PlaceElementAndTitle(item, false);
    }
    title->SetText(name);
    // A types title is a button: its face follows the value's choice, however it was made.
    if (auto* button = dynamic_cast<Button*>(title); button != nullptr && button->GetToggleState() != selected)
        button->SetToggleState(selected);
    title->SetTextColour(selected && IsSet(mTextActive) ? mTextActive : ListTextColour());
    const juce::Component* parent = item.getParentComponent();
    title->setEnabled(item.isEnabled() && (parent == nullptr || parent->isEnabled()));
    // The title goes away for an unavailable value even where the item itself stays on display.
    title->setVisible(available && item.isVisible());
    title->repaint();
}

// Moves an element from its cell to its bounds within that cell, then sets the title relative to
// the moved element. The offset is added to the item's present corner, so moveElement may be true
// only once after the layout has placed the cell: with an offset of 10 and a scale of 1, a cell at
// 100 puts the element at 110, and a second run would put it at 120.
void SimpleFilledComponent::PlaceElementAndTitle(EditableButton& item, bool moveElement)
{
    if (mElementResize && moveElement) {
        const auto& e = mElementBounds;
        item.setBounds(Trunc(e[0] * mScale + item.getX()), Trunc(e[1] * mScale + item.getY()), Trunc(e[2] * mScale),
                       Trunc(e[3] * mScale));
        // A round element with a thin ring.
        static_cast<FilterValueItem&>(item).RoundCorners(KDrawable::kCornerAll, 200.0f);
        item.SetBorderThickness(2.0f);
        item.SetTextX(item.getWidth() + 30);
    }
    if (mTitleOutOfElement)
        if (SmartComponent* title = item.GetChild(TitleName(item.GetText()), false)) {
            const auto& t = mTitleBounds;
            // A type's title button is as wide as its text plus 20, so a text of 45.2 pixels gives
            // 46 + 20 = 66. Other titles take the width given in title-bounds, scaled with the
            // list.
            const int width = IsTypesList()
                                  ? Trunc(std::ceil(title->GetFont().getStringWidthFloat(item.GetText()))) + 20
                                  : Trunc(t[2] * mScale);
            title->setBounds(Trunc(t[0] * mScale + item.getX()), Trunc(t[1] * mScale + item.getY()), width,
                             Trunc(t[3] * mScale));
        }
}

void SimpleFilledComponent::LayoutItem(std::size_t index)
{
    if (index < mItems.size() && (mElementResize || mTitleOutOfElement))
        PlaceElementAndTitle(*mItems[index], true);
}

// Looks for the value's image and then for the folder's default. With the path "icons/", the type
// "png" and the name "Bass", the hover look tries "icons/hover/Bass.png" and then
// "icons/hover/default.png"; no slash is added, so the path must end with one. The outcome is
// cached even when it is empty, so a missing image is searched for and logged once per look.
std::string SimpleFilledComponent::GetItemImage(const std::string& name, bool hover)
{
    const std::string key = hover ? name + "_hover" : name;
    if (const auto cached = mImageCache.find(key); cached != mImageCache.end())
        return cached->second;
    if (mImagePath.empty())
        return {};
    const std::string folder = mImagePath + (hover ? "hover/" : "");
    KestovaImageManager& images = *KestovaImageManager::GetInstance();
    const auto find = [&](const std::string& candidate) {
        std::string found;
        try {
            if (images.CheckImageExists(candidate, found, false, false))
                return found;
        } catch (const std::exception& error) {
            // A name of another letter case: the image is not taken.
            CLog::LogMessage("gui", LOG_ERROR, "Image of value ", name, " in ", getName(), ": ", error.what());
        }
        return std::string();
    };
    std::string image = find(folder + name + "." + mImageType);
    if (image.empty())
        image = find(folder + "default." + mImageType);
    if (image.empty())
        CLog::LogMessage("gui", LOG_WARNING, "No image for value ", name, " in ", getName(), " (", folder, name, ".",
                         mImageType, " nor its default)");
    mImageCache.emplace(key, image);
    return image;
}

// ---- Colours --------------------------------------------------------------------------------------------

void SimpleFilledComponent::EmitListenersColour()
{
    // Headings that listen to this list show whether anything is chosen in it. Each of the two
    // cases prefers its title colour and falls back to the list's text colours when none is set.
    juce::Colour colour;
    if (!GetSelectedItems().empty())
        colour = IsSet(mTitleTextSelected) ? mTitleTextSelected : mTextActive;
    else
        colour = IsSet(mTitleText) ? mTitleText : ListTextColour();
    // The colour travels as eight hexadecimal digits with the alpha first, so opaque red is
    // "FFFF0000". ApplyActiveTextColour reads that same form.
    mUpdateListenersColor(colour.toDisplayString(true).toStdString());
}

// Takes a colour as hexadecimal ARGB text and uses it for chosen items and for the selected title.
// Text that is no number, or one beyond 32 bits, leaves kNoColour in both. Existing items are
// restyled here; those created later get the colour through ApplyItemStyle.
void SimpleFilledComponent::ApplyActiveTextColour(const std::string& text)
{
    juce::Colour colour{Button::kNoColour};
    try {
        std::size_t used = 0;
        const unsigned long value = std::stoul(text, &used, 16);
        if (value <= 0xFFFFFFFFul)
            colour = juce::Colour(static_cast<juce::uint32>(value));
    } catch (const std::exception&) {
        // Not a number: no colour.
    }
    mTextActive = colour;
    mTitleTextSelected = colour;
    for (EditableButton* item : mItems) {
        Button::ToggleAttributes toggle;
        toggle.mTextColourOn = colour;
        toggle.mTextColourHover = mTextHover;
        Button::SetToggleAttributes(*item, toggle);
        item->SetStateTextColours(item->GetToggleState() ? ListTextColour() : item->GetTextColour(), colour);
    }
    EmitListenersColour();
    repaint();
}

// ---- Layout ------------------------------------------------------------------------------------------------

void SimpleFilledComponent::UpdateLayout()
{
    SmartComponent::UpdateLayout();
    // Reorganize sets the height of the list itself, which can lead straight back into this
    // method; mLayingOut ends that loop. Before InitAfterAllGUILoaded there is no reference width
    // to scale by, so nothing is laid out until then.
    if (!mInitialised || mLayingOut)
        return;
    // The scale follows the width alone: a list first laid out at 400 and now 600 wide has a scale
    // of 1.5, and items of height 24 become 36 high.
    mScale = mReferenceWidth > 0.0f ? static_cast<float>(getWidth()) / mReferenceWidth : 1.0f;
    for (EditableButton* item : mItems) {
        const int height = Trunc(mItemHeight * mScale);
        item->setSize(height, height);
    }
    Reorganize();
    LayoutSeparators();
}

void SimpleFilledComponent::Reorganize()
{
    const juce::ScopedValueSetter<bool> layingOut(mLayingOut, true);
    const int rows = mElementsPerRow > 0 ? LayoutGrid(mElementsPerRow) : LayoutFlow();
    mRowCount = rows;
    // There is one padding above, below and between the rows. With 3 rows of height 20, a padding
    // of 4 and a scale of 1, the padding is 16 and the list 76 high; with bottom padding it is 2 *
    // 16 + 10 = 42 and the list 102 high. An empty list shrinks to about a pixel.
    int pad = (rows + 1) * mPadding;
    if (mBottomPadding)
        pad = 2 * pad + mItemHeight / 2;
    const int height = rows != 0 ? Trunc((rows * mItemHeight + pad) * mScale) : Trunc(mScale);
    setBounds(getX(), getY(), getWidth(), height);
    mReorganized();
}

void SimpleFilledComponent::ApplyItemFont(EditableButton& item) const
{
    // The list's font as it is at the height of one item (the list itself grows with its rows),
    // scaled with the list's width.
    const juce::Font font = mResizeFont && mFontRatio >= 0.0f
                                ? mFont.withPointHeight(static_cast<float>(mItemHeight) * mScale * mFontRatio)
                                : mFont;
    // A font without height is not handed on, and the item then keeps the one it has.
    if (font.getHeight() > 0.0f)
        item.SetFont(font);
}

int SimpleFilledComponent::LayoutGrid(int perRow)
{
    if (perRow <= 0)
        return 0;
    // The cell width is rounded down, and the pixels lost are spread over the gaps, so that the
    // last column ends at the list's edge. At width 320 with 3 per row, a padding of 5 and a scale
    // of 1, the cell is 103 and each gap (320 - 309) / 2 = 5.5; the columns start at 0, 108 and
    // 217.
    const double gap0 = std::max(static_cast<double>(mPadding) * mScale, 1.0);
    const int cell = Trunc((getWidth() - (perRow - 1) * gap0) / perRow);
    const double gap = perRow >= 2 ? static_cast<double>(getWidth() - perRow * cell) / (perRow - 1) : gap0;
    const bool window = mFirstVisible >= 0;
    std::size_t begin = 0;
    std::size_t end = mActiveCount;
    if (window) {
        begin = static_cast<std::size_t>(mFirstVisible);
        end = std::min(mActiveCount, begin + static_cast<std::size_t>(perRow));
    }
    const int height = Trunc(mItemHeight * mScale);
    const float radius = CornerRadiusPixels();
    int placed = 0;
    int rows = 0;
    for (std::size_t i = begin; i < end; ++i) {
        EditableButton& item = *mItems[i];
        ApplyItemFont(item);
        // Hidden items take no cell, so those after them close up. A scrolling row counts them all
        // the same, because its visibility is worked out from the window after this loop.
        if (!item.isVisible() && !window)
            continue;
        const int col = placed % perRow;
        const int row = placed / perRow;
        if (col == 0) {
            if (window && rows == 1)
                break;
            ++rows;
        }
        int width = cell;
        // The text's width, with room for the rounded corners only where the list rounds any.
        if (mDynamicWidth)
            width = std::min(cell, Trunc(std::ceil(item.GetFont().getStringWidthFloat(item.GetText()))) + 10 +
                                       (GetCornerFlags() != 0 ? Trunc(radius) : 0));
        item.setBounds(Trunc((cell + gap) * col), Trunc(row * mItemHeight * mScale + row * gap), width, height);
        static_cast<FilterValueItem&>(item).RoundCorners(GetCornerFlags(), radius);
        LayoutItem(i);
        ++placed;
    }
    // In a scrolling row the window alone decides what is seen. Items inside it are shown, with
    // their titles and lists only for available values; items outside it are hidden together with
    // those children.
    if (window) {
        for (std::size_t i = 0; i < mActiveCount; ++i) {
            if (i >= begin && i < end) {
                mItems[i]->setVisible(true);
                const bool available = IsNameAvailable(mItems[i]->GetText());
                for (const ChildEntry& entry : mItems[i]->GetChildEntries())
                    entry.mChild->setVisible(available);
            } else {
                HideItem(*mItems[i]);
            }
        }
    }
    return rows;
}

int SimpleFilledComponent::LayoutFlow()
{
    // The gap is at least one pixel, so items do not touch even without padding or at a small
    // scale.
    const double gap = std::max(static_cast<double>(mPadding) * mScale, 1.0);
    const double h = mItemHeight * mScale;
    const float radius = CornerRadiusPixels();
    const int extra = GetCornerFlags() != 0 ? Trunc(radius) : 0;
    int row = 1;
    int x = 0;
    int placed = 0;
    for (std::size_t i = 0; i < mActiveCount; ++i) {
        EditableButton& item = *mItems[i];
        ApplyItemFont(item);
        item.setSize(item.getWidth(), Trunc(h));
        if (item.GetText().empty()) {
            item.setVisible(false);
            continue;
        }
        // In hide mode, and for unselected items while only chosen values are shown, the
        // visibility that UpdateItem settled stands. Other items that have a text are shown.
        if (!item.isVisible() && mNotMatching != kHide && !(mShowSelectedOnly && !item.GetToggleState()))
            item.setVisible(true);
        int w = extra + Trunc(std::ceil(item.GetFont().getStringWidthFloat(item.GetShownText()))) + 10;
        // An icon text beside the text takes its own width and room around it.
        const Button::IconAttributes& icon = item.GetIcon();
        if (icon.mIconOn && !icon.mIconText.empty() && !icon.mVertical) {
            const juce::String glyphs = juce::String::fromUTF8(icon.mIconText.c_str());
            w += Trunc(std::ceil(icon.mIconFont.getStringWidthFloat(glyphs))) + 18;
        }
        if (item.GetText() == kAddElementText && w < item.getWidth())
            w = item.getWidth();
        if (!item.isVisible())
            continue;
        // An item is at least twice as wide as it is high, so at a height of 24 even a one-letter
        // name gets 48 pixels.
        w = std::max(w, 2 * item.getHeight());
        // Values get 30 scaled pixels more for their cross. The final element is no value that
        // could be removed, so it gets none.
        const bool crossed = mCross && !(mLastElement && i + 1 == mActiveCount);
        if (crossed)
            w = Trunc(w + 30 * mScale);
        else if (mCross)
            item.RemoveDeleteButton(); // the final element may reuse a value's item and its cross
        // The gap after the item counts as well: in a list 300 wide with a gap of 5, an item of 95
        // at x = 200 still fits, while one of 96 starts the next row.
        if (x + w + gap > getWidth()) {
            ++row;
            x = 0;
        }
        item.setBounds(x, Trunc((h + gap) * (row - 1)), w, Trunc(h));
        static_cast<FilterValueItem&>(item).RoundCorners(GetCornerFlags(), radius);
        // The text moves left of the cross; an item with an icon places its text right of it.
        item.SetTextX(crossed ? Trunc(-24 * mScale) : 0);
        if (!crossed && !icon.mIconText.empty())
            item.UpdateLayout();
        LayoutItem(i);
        x += w + Trunc(gap);
        ++placed;
    }
    // The row counter starts at 1, so a flow in which nothing was placed has to be told apart
    // here. Returning 0 lets Reorganize collapse the list.
    return row == 1 && placed == 0 ? 0 : row;
}

void SimpleFilledComponent::LayoutSeparators()
{
    if (!mSeparator || mElementsPerRow == 0)
        return;
    // Rows are counted over the visible items, since hidden ones have no cell. With 3 per row, the
    // first line stands at the top of visible item 3, the second at that of item 6. The positions
    // must be final, so this runs after Reorganize.
    std::vector<EditableButton*> visible;
    for (EditableButton* item : mItems)
        if (item->isVisible())
            visible.push_back(item);
    const std::size_t n = static_cast<std::size_t>(std::max(mElementsPerRow, 1));
    // A placed element stands below its cell's top by its own offset: the line goes at the cell's top.
    const int offset = mElementResize ? Trunc(static_cast<float>(mElementBounds[1]) * mScale) : 0;
    for (std::size_t r = 1; r <= mSeparators.size(); ++r) {
        SmartComponent& separator = *mSeparators[r - 1];
        if (r * n < visible.size()) {
            separator.setBounds(0, visible[r * n]->getY() - offset, getWidth(), std::max(1, Trunc(2 * mScale)));
            separator.setVisible(true);
        } else {
            separator.setVisible(false);
        }
    }
}

// Moves the window by one item less than it holds and keeps it within the list. With 4 per row and
// 10 items, scrolling forward starts the window at 0, 3 and 6, where it stays; scrolling back goes
// through 3 to 0. The arrow signals follow from the new start, and the caller has to lay the row
// out.
void SimpleFilledComponent::Scroll(bool forward)
{
    if (mFirstVisible < 0)
        return;
    const std::int32_t n = std::max(mElementsPerRow, 1);
    // One item short of a full window, so the last item stays in sight; at least one, or a
    // one-item window could never move.
    const std::int32_t step = std::max(n - 1, 1);
    const std::int32_t count = static_cast<std::int32_t>(mActiveCount);
    if (forward)
        mFirstVisible = std::min(mFirstVisible + step, std::max(0, count - n));
    else
        mFirstVisible = std::max(mFirstVisible - step, 0);
    mDisablePrevious(mFirstVisible == 0 ? 1 : 0);
    mDisableNext(mFirstVisible == count - n ? 1 : 0);
}

// ---- Start and input -------------------------------------------------------------------------------------

void SimpleFilledComponent::InitAfterAllGUILoaded()
{
    // The popup is searched for from the top-level component, so the list must already be attached
    // to the complete GUI. A missing popup is treated as a broken layout and throws.
    auto* root = dynamic_cast<SmartComponent*>(getTopLevelComponent());
    mMessagePopup = root != nullptr ? dynamic_cast<MessagePopup*>(root->GetChild("MessagePopup", true)) : nullptr;
    if (mMessagePopup == nullptr)
        throw std::runtime_error("Mandatory component MessagePopup not found");
    // With the window still at the start this moves nothing, but it sends the arrow signals for
    // the first time.
    if (mFirstVisible >= 0)
        Scroll(false);
    // The width at this moment counts as scale 1, and later widths are measured against it. A list
    // without a width uses 1, so that the division in UpdateLayout stays defined. mInitialised
    // comes last because it lets UpdateLayout start working.
    mReferenceWidth = getWidth() > 0 ? static_cast<float>(getWidth()) : 1.0f;
    mInitialised = true;
}

void SimpleFilledComponent::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    if (IsLastElementItem(component)) {
        mLastAdditionalElementClicked();
        return;
    }
    auto* item = dynamic_cast<Button*>(component);
    // Besides the items, only buttons whose name holds the list's own name followed by " title "
    // count as a choice, which are the title buttons of a types list. Clicks from other children
    // end here.
    if (item == nullptr || (dynamic_cast<EditableButton*>(component) == nullptr &&
                            item->getName().indexOf(juce::String(getName() + " title ")) < 0))
        return;
    bool withModifier = false;
    // JUCE's command key is Command on macOS and Ctrl elsewhere. It is read at the moment of the
    // click rather than from the event.
    if (mModifierSelection && mMultipleSelectionUsingCommand)
        withModifier = juce::ModifierKeys::getCurrentModifiersRealtime().isCommandDown();
    // The button has already switched itself when the click arrives, so its toggle state tells
    // whether the value was added or removed.
    AddOrRemoveName(item->GetToggleState(), item->GetText(), withModifier, true);
    mElementClicked();
}

void SimpleFilledComponent::onSmartComponentDoubleClicked(SmartComponent*, const juce::MouseEvent& e)
{
    // A double click on an item reads as one on the list.
    SmartComponent::mouseDoubleClick(e.getEventRelativeTo(this));
}

// ---- The smart list ---------------------------------------------------------------------------------------

std::unique_ptr<SmartComponent> SmartFilledComponent::Create(XmlNode* element, const std::string& name,
                                                             BuilderContext& context)
{
    return std::make_unique<SmartFilledComponent>(name, GetSmartFilledComponentAttribute(element, context));
}

SmartFilledComponent::~SmartFilledComponent()
{
    // The timer is stopped first because its callback uses the controller. Leaving the controller
    // here, while this class is still whole, keeps it from calling a view that no longer exists.
    stopTimer();
    SetController(nullptr);
}

// Leaves the old controller in each way the view may have been registered with it, then joins the
// new one in exactly one way: as the view of a kind, as the view of a type's subtypes or as a
// plain view. Null just detaches. The controller is not owned and must outlive its use here.
void SmartFilledComponent::SetController(SmartFilledController* controller)
{
    // The kind is given up only while this list is still the view registered for it. If another
    // list has taken the kind over, clearing the entry would cut that one off.
    if (auto* characteristics = dynamic_cast<FilterCharacteristicsController*>(mController);
        characteristics != nullptr && !mKind.empty() && characteristics->GetKindView(mKind) == this)
        characteristics->RegisterKindView(mKind, nullptr);
    if (auto* subtypes = dynamic_cast<FilterSubtypesController*>(mController); subtypes != nullptr)
        subtypes->DetachView(this);
    if (mController != nullptr)
        mController->RemoveView(this);
    mController = controller;
    if (mController == nullptr)
        return;
    if (auto* characteristics = dynamic_cast<FilterCharacteristicsController*>(mController);
        characteristics != nullptr && !mKind.empty())
        characteristics->RegisterKindView(mKind, this); // tells this view at once
    else if (auto* subtypes = dynamic_cast<FilterSubtypesController*>(mController);
             subtypes != nullptr && !mSubtypesOf.empty())
        subtypes->RegisterTypeView(mSubtypesOf, this); // tells this view at once
    else
        mController->AddView(this);
    RefreshFromController();
}

std::vector<std::string> SmartFilledComponent::GetShownValues(const SmartFilledController& controller) const
{
    // A kind view shows its kind's part of the values and a subtype view those of one type; any
    // other view shows them all. An index into this list is therefore not an index into the
    // controller's values, and OnCurrentItem and SelectItem translate between the two by name.
    if (const auto* characteristics = dynamic_cast<const FilterCharacteristicsController*>(&controller);
        characteristics != nullptr && !mKind.empty())
        return characteristics->GetKindValues(mKind);
    if (const auto* subtypes = dynamic_cast<const FilterSubtypesController*>(&controller);
        subtypes != nullptr && !mSubtypesOf.empty())
        return subtypes->GetSubtypesOfType(mSubtypesOf);
    return controller.GetValues();
}

void SmartFilledComponent::RefreshFromController()
{
    // SetNames sends signals, and a listener that changes the controller can bring a new refresh
    // back in here. The flag drops that nested call, so the items are not refilled in the middle
    // of a fill.
    if (mController == nullptr || mRefreshing)
        return;
    const juce::ScopedValueSetter<bool> refreshing(mRefreshing, true);
    SetNames(GetShownValues(*mController), false, false);
}

void SmartFilledComponent::OnViewsEnabled(SmartFilledController& controller, bool enabled)
{
    // A disabled list keeps its chosen values in sight (display mode 1); without any it hides.
    const bool chosen = !controller.GetSelection().empty();
    setVisible(enabled || chosen);
    SetDisplayMode(!enabled && chosen);
}

namespace {

// A pointer event at the item's corner, for hover looks that follow the keyboard.
juce::MouseEvent HoverEvent(juce::Component& item)
{
    const juce::Time now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {}, juce::ModifierKeys(),
                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                            juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                            juce::MouseInputSource::defaultTiltY, &item, &item, now, {}, now, 0, false);
}

} // namespace

// Marks the controller's current item in this view. The index counts the controller's whole list
// and is translated by name: with values A, B, C, D and a view that shows B and D, index 3 marks
// the view's second item. A negative index, or a value that this view does not show, removes the
// mark.
void SmartFilledComponent::OnCurrentItem(SmartFilledController& controller, std::int32_t index)
{
    const TextList& values = controller.GetValues();
    const std::vector<std::string> shown = GetShownValues(controller);
    // All active items are refreshed, because GetItemBackground depends on the current index and
    // the item marked before has to lose its colour.
    for (std::size_t i = 0; i < mActiveCount && i < mItems.size(); ++i)
        UpdateItem(i);
    EditableButton* marked = nullptr;
    std::size_t place = 0;
    if (index >= 0 && static_cast<std::size_t>(index) < values.size()) {
        const auto at = std::find(shown.begin(), shown.end(), values[static_cast<std::size_t>(index)]);
        place = static_cast<std::size_t>(at - shown.begin());
        if (at != shown.end() && place < mActiveCount && place < mItems.size())
            marked = mItems[place];
    }
    // The keyboard's item takes the whole hover look (its text colour too), the one before loses
    // it unless the pointer is over it.
    if (EditableButton* before = mKeyboardItem.getComponent(); before != nullptr && before != marked &&
                                                             !before->isMouseOver(true))
        before->mouseExit(HoverEvent(*before));
    mKeyboardItem = marked;
    if (marked == nullptr)
        return;
    marked->mouseEnter(HoverEvent(*marked));
    ScrollToItem(place);
}

// Scrolls no further than needed to show the item. The bottom and right edges are checked before
// the top and left ones, so an item larger than the view shows its beginning: with a view from 0
// to 100, an item from 120 to 140 scrolls to 40, while one from 20 to 170 gives 70 at first and
// then 20. A list outside a viewport's content is left alone.
void SmartFilledComponent::ScrollToItem(std::size_t index)
{
    if (index >= mActiveCount || index >= mItems.size())
        return;
    auto* viewport = findParentComponentOfClass<juce::Viewport>();
    juce::Component* content = viewport != nullptr ? viewport->getViewedComponent() : nullptr;
    if (content == nullptr || !content->isParentOf(this))
        return;
    const juce::Rectangle<int> item = content->getLocalArea(mItems[index], mItems[index]->getLocalBounds());
    const juce::Rectangle<int> view = viewport->getViewArea();
    int x = view.getX();
    int y = view.getY();
    if (item.getBottom() > view.getBottom())
        y = item.getBottom() - view.getHeight();
    if (item.getY() < y)
        y = item.getY();
    if (item.getRight() > view.getRight())
        x = item.getRight() - view.getWidth();
    if (item.getX() < x)
        x = item.getX();
    viewport->setViewPosition(std::max(0, x), std::max(0, y));
}

void SmartFilledComponent::OnFilterChanged(SmartFilledController&)
{
    RefreshFromController();
}

std::vector<std::string> SmartFilledComponent::GetSelectedItems() const
{
    // With a controller, its selection is what counts and the items' toggles merely mirror it
    // through UpdateItem. Without one, the toggles themselves hold the selection.
    return mController != nullptr ? mController->GetSelectedItems() : SimpleFilledComponent::GetSelectedItems();
}

std::vector<std::string> SmartFilledComponent::GetNames() const
{
    return mController != nullptr ? GetShownValues(*mController) : SimpleFilledComponent::GetNames();
}

bool SmartFilledComponent::IsNameAvailable(const std::string& name) const
{
    return mController == nullptr || mController->IsAvailable(name);
}

bool SmartFilledComponent::IsNameSelected(const std::string& name) const
{
    return mController != nullptr ? mController->GetSelection().count(name) != 0
                                  : SimpleFilledComponent::IsNameSelected(name);
}

void SmartFilledComponent::AddName(const std::string& name)
{
    if (mController == nullptr) {
        SimpleFilledComponent::AddName(name);
        return;
    }
    std::vector<std::string> values = mController->GetValues();
    values.push_back(name);
    std::vector<std::string> selection = mController->GetSelectedItems();
    selection.push_back(name);
    // The controller has no way to take a value of its own: the view keeps it until the next fill.
    mController->SetSelection(selection, false);
    // Both this call and the one before can make the controller refresh its views from its own
    // values, which lack the new name. SetNames therefore has to come last.
    mController->SetAvailableItems(values);
    SetNames(values, false, false);
}

void SmartFilledComponent::AddOrRemoveName(bool added, const std::string& name, bool withModifier, bool notify)
{
    if (name.empty() || name == kAddElementText)
        return;
    if (mController != nullptr)
        mController->ToggleItem(name, withModifier, true);
    // The controller is changed before the base method runs, because that method sends
    // SelectedNames from GetSelectedItems, which asks the controller. In the other order the
    // signal would carry the old selection.
    SimpleFilledComponent::AddOrRemoveName(added, name, withModifier, notify);
    if (mController != nullptr && mAfterToggle)
        mAfterToggle();
}

void SmartFilledComponent::ClearSelection()
{
    if (mController == nullptr) {
        SimpleFilledComponent::ClearSelection();
        return;
    }
    mController->SetSelection({}, false);
}

// The keyboard's item is found by its text, since this index counts the shown items and the
// controller's counts all values. It is checked before the selection, so the mark wins over the
// active colour. Without a hover colour it is white at 0x66 of 0xFF, which is 40 percent.
juce::Colour SmartFilledComponent::GetItemBackground(std::size_t index, bool selected) const
{
    const std::int32_t current = mController != nullptr ? mController->GetCurrentIndex() : -1;
    if (current >= 0 && static_cast<std::size_t>(current) < mController->GetValues().size() &&
        index < mItems.size() &&
        mItems[index]->GetText() == mController->GetValues()[static_cast<std::size_t>(current)])
        return IsSet(mItemHover) ? mItemHover : juce::Colours::white.withAlpha(static_cast<std::uint8_t>(0x66));
    return SimpleFilledComponent::GetItemBackground(index, selected);
}

void SmartFilledComponent::SetDisplayMode(bool showSelectedOnly)
{
    // The mode has to be set before the items are refreshed, as UpdateItem hides the unchosen ones
    // by it. Reorganize then closes the gaps they leave.
    SetShowSelectedOnly(showSelectedOnly);
    for (std::size_t i = 0; i < mActiveCount; ++i)
        UpdateItem(i);
    Reorganize();
    repaint();
}

// Takes an index among the values this view shows. An index beyond them, or a value the controller
// does not list, becomes -1, which OnCurrentItem answers by removing the mark.
void SmartFilledComponent::SelectItem(std::size_t index)
{
    if (mItems.empty() || mController == nullptr)
        return;
    // The shown item's place in the controller's whole list (a kind view shows a part of it).
    const std::vector<std::string> shown = GetShownValues(*mController);
    const TextList& values = mController->GetValues();
    std::int32_t at = -1;
    if (index < shown.size())
        if (const auto it = std::find(values.begin(), values.end(), shown[index]); it != values.end())
            at = static_cast<std::int32_t>(it - values.begin());
    mController->SetCurrentItem(at); // marks the item and scrolls it into sight
}

void SmartFilledComponent::InitAfterAllGUILoaded()
{
    SimpleFilledComponent::InitAfterAllGUILoaded();
    if (!mDefaultSelected.empty()) {
        // The default replaces the controller's whole selection with this one name. It is taken as
        // it stands, without being split at commas.
        if (mController != nullptr)
            mController->SetSelection({mDefaultSelected}, true);
        mSelectedNames(Join(GetSelectedItems()));
    }
    // UpdateLayout did nothing until the base method above set mInitialised, so the first full
    // layout has to be asked for here.
    Reorganize();
    mIsEmpty(mActiveCount == 0 ? 1 : 0);
}

void SmartFilledComponent::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& e)
{
    // A list that keeps one value: the choice is made, the panels over the presets close.
    if (mController != nullptr && mSingleChoiceClick && !mController->GetDescription().mMultiSelect &&
        dynamic_cast<EditableButton*>(component) != nullptr &&
        !juce::ModifierKeys::getCurrentModifiersRealtime().isCommandDown())
        mSingleChoiceClick();
    // The choice itself is made here, after the callback above, so the callback must not count on
    // the new selection. A click with the command key held goes straight to this call.
    SimpleFilledComponent::onSmartComponentClicked(component, e);
}

void SmartFilledComponent::onSmartComponentMouseEnter(SmartComponent* component, const juce::MouseEvent&)
{
    // Hover reports are given only by scrolling one-row lists that have both a controller and a
    // hover callback.
    if (mController == nullptr || mFirstVisible < 0 || !mHover)
        return;
    mHoveredItem = dynamic_cast<EditableButton*>(component);
    // Starting a running timer begins its interval anew, so the pointer has to rest on one item
    // for half a second; crossing several items quickly reports none of them.
    startTimer(500);
}

void SmartFilledComponent::onSmartComponentMouseExit(SmartComponent*, const juce::MouseEvent&)
{
    if (mHoveredItem != nullptr && isTimerRunning())
        stopTimer();
}

void SmartFilledComponent::timerCallback()
{
    // JUCE timers repeat until they are stopped. Stopping this one and clearing mHoveredItem
    // before the callback makes one stay on an item give one report.
    stopTimer();
    EditableButton* item = std::exchange(mHoveredItem, nullptr);
    if (item != nullptr && mController != nullptr && mHover)
        mHover(*mController, *item, mElementResize ? 100 : Trunc(10 * mScale));
}

// ---- The active filters ---------------------------------------------------------------------------------

std::unique_ptr<SmartComponent> ActiveFiltersComponent::Create(XmlNode* element, const std::string& name,
                                                               BuilderContext& context)
{
    return std::make_unique<ActiveFiltersComponent>(name, GetSmartFilledComponentAttribute(element, context));
}

// Gives a chip the look of a button rather than of a choice: its toggle is switched off at each
// refresh, so a click does not leave it lit. The base method has already coloured the item as a
// selected or unselected value, and this replaces those colours. The final element is set apart as
// a button that does not latch.
void ActiveFiltersComponent::DecorateItem(EditableButton& item, const std::string&, bool, bool)
{
    item.SetToggleState(false);
    Button::ToggleAttributes toggle;
    toggle.mTextColourHover = mTextActive;
    const bool last = mLastElement && mActiveCount > 0 && &item == mItems[mActiveCount - 1];
    if (last) {
        toggle.mLatching = false;
        Button::SetToggleAttributes(item, toggle);
        item.SetStateTextColours(ListTextColour(), ListTextColour());
        if (mActiveCount == 1)
            item.setVisible(false);
        return;
    }
    Button::SetToggleAttributes(item, toggle);
    const juce::Colour text = IsSet(mTitleText) ? mTitleText : ListTextColour();
    item.SetStateTextColours(text, text);
    item.SetBackgroundColour(IsSet(mItemBackground) ? mItemBackground : juce::Colours::transparentBlack);
    // The cross of the icon font, in the chip's hover text colour.
    if (mCross && item.GetDeleteButton() == nullptr)
        item.CreateDeleteButton(juce::String::charToString(static_cast<juce::juce_wchar>(0xE905)).toStdString());
}

// A click on a chip removes its filter, while one on the final element is only signalled onwards.
// Unlike the base method, this one does not go through AddOrRemoveName, and without a connected
// filter list a click on a chip does nothing.
void ActiveFiltersComponent::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    if (IsLastElementItem(component)) {
        mLastAdditionalElementClicked();
        return;
    }
    auto* clicked = dynamic_cast<EditableButton*>(component);
    if (clicked == nullptr || mActiveFilters == nullptr)
        return;
    // Two chips can carry the same text, so the position is compared as well. The chip's place
    // among those shown may differ from its entry's index in the filter list, which
    // GetEntryIndexOfShown translates; a negative answer removes nothing. The loop ends right
    // after the removal, because that may refill the items it walks.
    for (std::size_t k = 0; k < mActiveCount; ++k) {
        const EditableButton* item = mItems[k];
        if (item->GetText() == clicked->GetText() && item->getPosition() == clicked->getPosition()) {
            const int entry = mActiveFilters->GetEntryIndexOfShown(static_cast<int>(k));
            if (entry >= 0)
                mActiveFilters->RemoveAt(entry, true);
            return;
        }
    }
}

} // namespace Kestova::JuceKestovaLib
