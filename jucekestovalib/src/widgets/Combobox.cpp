// The parameter-bound combobox and its popup menu.

#include "jucekestovalib/src/widgets/Combobox.h"

#include "basictools/Exception.h"
#include "basictools/expr/ArithmeticExpression.h"
#include "basictools/log/LogForms.h"
#include "basictools/strings/StringUtils.h"
#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/graphics/KColour.h"
#include "jucekestovalib/src/graphics/KFont.h"
#include "jucekestovalib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucekestovalib/src/widgets/Tooltip.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <utility>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

namespace {

// One runner serves every combobox. While it is empty, ShowDropDown shows the JUCE menu itself.
// The function-local static is built on first use, so it does not depend on the order in which
// static objects are initialised.
Combobox::MenuRunner& ComboboxRunner()
{
    static Combobox::MenuRunner runner;
    return runner;
}

// Copies by stored length, so the value needs no terminator. The attribute must not be null;
// callers test for that first.
std::string ComboboxTextOf(const XmlAttribute* attribute)
{
    return std::string(attribute->value(), attribute->value_size());
}

// Cut at every separator; empty pieces dropped, blanks kept.
std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> pieces;
    Kestova::SplitString(text, std::string_view(&separator, 1), false, pieces);
    return pieces;
}

// Watches the pointer while a menu that a held press opened runs: another press anywhere, or the
// pointer leaving the press's place, makes the menu's next choice the hand's own.
struct OpeningPressWatch : juce::MouseListener
{
    // The desktop keeps the address of this object, so registration and removal are paired in
    // constructor and destructor, and copying is forbidden: a copy would never be registered, yet
    // its destructor would still remove itself.
    explicit OpeningPressWatch(juce::Point<int> at) : pressAt(at) { juce::Desktop::getInstance().addGlobalMouseListener(this); }
    ~OpeningPressWatch() override { juce::Desktop::getInstance().removeGlobalMouseListener(this); }
    OpeningPressWatch(const OpeningPressWatch&) = delete;
    OpeningPressWatch& operator=(const OpeningPressWatch&) = delete;

    void mouseDown(const juce::MouseEvent&) override { handActed = true; }
    void mouseMove(const juce::MouseEvent& e) override { Track(e.getScreenPosition()); }
    void mouseDrag(const juce::MouseEvent& e) override { Track(e.getScreenPosition()); }
    // handActed latches: once the pointer has been more than kStillPixels from pressAt, coming
    // back does not reset it. A pointer 2 pixels to the right still counts as still, one 3 pixels
    // to the right does not.
    void Track(juce::Point<int> at) { handActed = handActed || at.getDistanceFrom(pressAt) > kStillPixels; }
    // A choice with the pointer still where it pressed, no press since: the opening press's own
    // release (or the poll of it) took the row that the menu laid under the pointer.
    bool ChoseByOpeningRelease()
    {
        // Samples the pointer once more, because a move that no event reported would otherwise be
        // missed.
        Track(juce::Desktop::getMousePosition());
        return !handActed;
    }

    // The menu's own threshold for a pointer that moved.
    static constexpr int kStillPixels = 2;
    const juce::Point<int> pressAt;
    bool handActed = false;
};

} // namespace

// Replaces the runner for all comboboxes at once; passing an empty one brings the JUCE menu back.
void Combobox::SetMenuRunner(MenuRunner runner)
{
    ComboboxRunner() = std::move(runner);
}

// The order matters: the flags and the two maps must have one slot per value before
// UpdateViewFromModel looks up the current value in them. The closing UpdateTextValue sets the
// first text even if the refresh skipped it because mUpdateSelectedText is off.
Combobox::Combobox(const std::string& name, IParameterControllerGenerator* generator, std::uint32_t paramId)
    : SmartComponent(name), IViewControlled(generator, paramId, this)
{
    CheckParamIsDiscrete(-1);
    SetClickOnMouseDown(true);
    mDisabledItems.assign(static_cast<std::size_t>(GetNbValues(-1)), false);
    InitDisplayMapping();
    mDisplayValue = 0;
    UpdateViewFromModel(-1);
    UpdateTextValue();
}

// The slots made in CreateSlot capture this, so their connections are expired here while the
// members they use still exist.
Combobox::~Combobox()
{
    ExpireSlotConnections();
}

// Resets to the identity: value i sits at position i. Both maps hold one slot per value, a
// negative count being taken as 0. mDisplayedCount counts the positions in use, submenus included;
// mTopLevelCount counts only those listed directly in the menu.
void Combobox::InitDisplayMapping()
{
    const std::int32_t n = std::max(0, GetNbValues(-1));
    mParamToDisplay.resize(static_cast<std::size_t>(n));
    mDisplayToParam.resize(static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < n; ++i) {
        mParamToDisplay[static_cast<std::size_t>(i)] = i;
        mDisplayToParam[static_cast<std::size_t>(i)] = i;
    }
    mDisplayedCount = static_cast<std::uint32_t>(n);
    mTopLevelCount = static_cast<std::uint64_t>(n);
}

// The constructor already needs the parameter id, so the parameter attributes are parsed before
// the widget exists and then handed on to SetComboboxAttributes.
std::unique_ptr<Combobox> Combobox::Create(XmlNode* element, const std::string& name, BuilderContext& context)
{
    const ParametersAttributes parameters = GetParametersAttributes(element, name, context, "param");
    auto combobox = std::make_unique<Combobox>(name, context.mGenerator, parameters.mId);
    combobox->SetComboboxAttributes(element, context, parameters);
    return combobox;
}

// Reads the XML into the members. The order of steps counts for the entries: SetDisplayOrder
// rewrites both maps and the counts, so the submenus, which append positions to them, must come
// after it.
void Combobox::SetComboboxAttributes(XmlNode* element, BuilderContext& context, const ParametersAttributes& parameters)
{
    const std::string name = getName().toStdString();
    const std::string nodeName = xml_tools::NodeName(element);
    const XmlNode* style =
        GetStyleNode(FindAttribute("predefined-style", element, nullptr), context.mStyles, context.mStringConstants);
    const auto find = [&](std::string_view attribute) { return FindAttribute(attribute, element, style); };
    const auto boolOf = [&](const XmlAttribute* a) { return xml_tools::GetBoolAttribute(a, nodeName, context.mConstants); };
    const auto textOf = [&](const XmlAttribute* a) { return ReplaceAliases(ComboboxTextOf(a), context.mStringConstants); };

    ApplyParametersAttributes(element, name, context, parameters, *this, true);
    // A limit of -1 means no limit in UpdateTextValue. atoi yields 0 for text that does not start
    // with a number, and a limit of 0 leaves the shown text empty.
    if (const XmlAttribute* a = find("nb-char-max"))
        mNbCharMax = std::atoi(ComboboxTextOf(a).c_str());
    // The expression's result is truncated to an integer. Only a height above 0 has an effect;
    // otherwise the menu rows keep their default height.
    if (const XmlAttribute* a = find("item-height"))
        mItemHeight = static_cast<std::int32_t>(ArithmeticExpression::evaluate(ComboboxTextOf(a), context.mConstants));
    if (const XmlAttribute* a = find("header"))
        mShowHeader = boolOf(a);
    // A non-empty default text replaces the chosen entry on the widget for good, not just until
    // the first choice: UpdateTextValue shows it on every update.
    const XmlAttribute* defaultText = find("default-text");
    mDefaultText = defaultText != nullptr ? textOf(defaultText) : std::string();
    if (const XmlAttribute* a = find("uses-icon"))
        mUsesIcon = boolOf(a);
    // Only the icon rows of BuildMenu use this colour, so it is read only when they are on.
    if (mUsesIcon)
        if (const XmlAttribute* a = find("bg-active-color"))
            mActiveBgColour = KColour::GetColourFromAttribute(a, context);
    // An empty name counts as absent, so BuildMenu falls back to the parameter's name.
    if (const XmlAttribute* a = find("header-name"); a != nullptr && !textOf(a).empty())
        mHeaderName = textOf(a);

    const XmlAttribute* order = find("display-order");
    const XmlAttribute* exclude = find("exclude-elements");
    // Excluding elements is itself done by setting a display order, so the second of the two would
    // overwrite the first.
    if (order != nullptr && exclude != nullptr)
        throw CException(name + ": display-order and exclude-elements are not compatible",
                         "Kestova::JuceKestovaLib::Combobox::SetComboboxAttributes", __LINE__);
    if (order != nullptr)
        SetDisplayOrder(textOf(order));
    else if (exclude != nullptr)
        SetExcludeElements(Split(textOf(exclude), ','));
    if (const XmlAttribute* a = find("disable-elements"); a != nullptr && !textOf(a).empty())
        SetDisableElements(Split(textOf(a), ','));
    // Submenus take the positions that the top level left free. Without display-order or
    // exclude-elements the top level already holds every value, and AddSubMenu throws. With 5
    // values and the order "0_1", a submenu "3_4" gets positions 2 and 3. An entry lacking a title
    // or an order is skipped.
    for (XmlNode* child = element->first_node("submenu"); child != nullptr; child = child->next_sibling("submenu")) {
        const XmlAttribute* title = child->first_attribute("title");
        const XmlAttribute* childOrder = child->first_attribute("display-order");
        const std::string titleText = title != nullptr ? textOf(title) : std::string();
        const std::string orderText = childOrder != nullptr ? textOf(childOrder) : std::string();
        if (!titleText.empty() && !orderText.empty())
            AddSubMenu(titleText, orderText);
    }
    if (const XmlAttribute* a = find("show-popup"))
        mShowPopup = boolOf(a);
    if (const XmlAttribute* a = find("display-drop-down")) {
        const XmlAttribute* colour = find("drop-down-color");
        // The colour is required as soon as display-drop-down is present, even when its value is
        // false.
        if (colour == nullptr)
            KESTOVA_THROW("Attribute (drop-down-color) required not defined");
        mDisplayDropDown = boolOf(a);
        mDropDownColour = KColour::GetColourFromAttribute(colour, context);
        mDropDownFont = KFont::GetInstance()->GetFont("Kestova.ttf");
    }
    if (const XmlAttribute* a = find("update-selected-text"))
        mUpdateSelectedText = boolOf(a);
    if (const XmlAttribute* a = find("force-notify-param"))
        mForceNotifyParam = boolOf(a);
    if (parameters.mShowTooltip)
        WatchParamWidget(context.mParamTooltipManager, *this, *this);
}

// ---- Display order ------------------------------------------------------------------------------

void Combobox::SetDisplayOrder(const std::string& text)
{
    // The pieces are value indices in the order of the rows: "2_0" puts value 2 first and value 0
    // second. std::stoi throws its own exception on a piece that does not start with a number.
    const std::vector<std::string> pieces = Split(text, '_');
    if (pieces.size() > static_cast<std::size_t>(GetNbValues(-1)))
        throw CException("display-order " + text + " attribute on component " + getName().toStdString() +
                             " not well formed (idxVstX_idxVstY_...)",
                         "Kestova::JuceKestovaLib::Combobox::SetDisplayOrder", __LINE__);
    std::vector<std::int32_t> indices;
    indices.reserve(pieces.size());
    for (const std::string& piece : pieces)
        indices.push_back(std::stoi(piece));
    SetDisplayOrder(indices);
}

// Rebuilds both maps so that they mirror each other, with -1 for a value that has no row and for a
// position that has no value. With 4 values and the indices 2, 0, mParamToDisplay becomes 1, -1,
// 0, -1 and mDisplayToParam becomes 2, 0, -1, -1. A value given twice keeps both rows but maps to
// the later one.
void Combobox::SetDisplayOrder(const std::vector<std::int32_t>& valueIndices)
{
    const auto n = static_cast<std::uint32_t>(std::max(0, GetNbValues(-1)));
    std::fill(mParamToDisplay.begin(), mParamToDisplay.end(), -1);
    std::fill(mDisplayToParam.begin(), mDisplayToParam.end(), -1);
    for (std::size_t j = 0; j < valueIndices.size(); ++j) {
        // The cast turns a negative index into a huge one, so the single comparison below rejects
        // both ends of the range.
        const auto v = static_cast<std::uint32_t>(valueIndices[j]);
        if (v >= n)
            throw CException("display-order attribute on component " + getName().toStdString() +
                                 " out of order for indexParam " + std::to_string(v),
                             "Kestova::JuceKestovaLib::Combobox::SetDisplayOrder", __LINE__);
        // The text overload has already checked the count; this guards the map when the indices
        // are passed in directly.
        if (j >= n)
            throw CException("display-order attribute on component " + getName().toStdString() +
                                 " out of order for indexDisplay " + std::to_string(j),
                             "Kestova::JuceKestovaLib::Combobox::SetDisplayOrder", __LINE__);
        mParamToDisplay[v] = static_cast<std::int32_t>(j);
        mDisplayToParam[j] = static_cast<std::int32_t>(v);
    }
    mDisplayedCount = static_cast<std::uint32_t>(valueIndices.size());
    mTopLevelCount = valueIndices.size();
    // mDisplayValue still holds a position of the former order, so it is looked up again; it
    // becomes -1 if the current value has no row any more.
    UpdateViewFromModel(-1);
}

// Turns the exclusion into a display order of the remaining values. With the entries A, B, C, D
// and B excluded, the kept indices are 0, 2, 3. All names are checked before anything changes, and
// entries that share an excluded text are all dropped.
void Combobox::SetExcludeElements(const std::vector<std::string>& names)
{
    const std::vector<std::string> items = GetParameterController(-1).GetTextArray();
    for (const std::string& name : names)
        if (std::find(items.begin(), items.end(), name) == items.end())
            KESTOVA_THROW(getName().toStdString() + ": exclude-elements: '" + name + "' not found in text array.");
    std::vector<std::int32_t> kept;
    for (std::size_t v = 0; v < items.size(); ++v)
        if (std::find(names.begin(), names.end(), items[v]) == names.end())
            kept.push_back(static_cast<std::int32_t>(v));
    SetDisplayOrder(kept);
}

// Only sets flags and never clears one, so repeated calls add up. An unknown name throws before
// the first flag is set.
void Combobox::SetDisableElements(const std::vector<std::string>& names)
{
    const std::vector<std::string> items = GetParameterController(-1).GetTextArray();
    for (const std::string& name : names)
        if (std::find(items.begin(), items.end(), name) == items.end())
            KESTOVA_THROW(getName().toStdString() + ": disable-elements: '" + name + "' not found in text array.");
    // The text array may be longer than the number of values that sized the flags, hence the
    // second bound.
    for (std::size_t v = 0; v < items.size() && v < mDisabledItems.size(); ++v)
        if (std::find(names.begin(), names.end(), items[v]) != names.end())
            mDisabledItems[v] = true;
}

// Gives each listed value the next unused display position and records these positions in the new
// submenu. mTopLevelCount stays as it is, which keeps the entries out of the main list. A value
// that already had a row maps to the new one from then on.
void Combobox::AddSubMenu(const std::string& title, const std::string& text)
{
    const std::vector<std::string> pieces = Split(text, '_');
    const auto n = static_cast<std::uint32_t>(std::max(0, GetNbValues(-1)));
    const char* origin = "Kestova::JuceKestovaLib::Combobox::AddSubMenu";
    if (pieces.size() > n)
        throw CException("display-order " + text + " attribute on component " + getName().toStdString() +
                             " not well formed (idxVstX_idxVstY_...)",
                         origin, __LINE__);
    SubMenu menu{title, {}, true};
    for (const std::string& piece : pieces) {
        const std::int32_t v = std::stoi(piece);
        // mDisplayToParam has exactly n slots, so no position may be handed out once n are in use.
        if (mDisplayedCount >= n)
            throw CException("display-order " + text + " attribute on component " + getName().toStdString() +
                                 " out of order for indexParam " + std::to_string(mDisplayedCount),
                             origin, __LINE__);
        if (v < 0 || static_cast<std::uint32_t>(v) >= n)
            throw CException("display-order attribute on component " + getName().toStdString() +
                                 " out of order for indexParam " + std::to_string(v),
                             origin, __LINE__);
        const auto p = static_cast<std::int32_t>(mDisplayedCount);
        menu.mPositions.push_back(p);
        mParamToDisplay[static_cast<std::size_t>(v)] = p;
        mDisplayToParam[static_cast<std::size_t>(p)] = v;
        ++mDisplayedCount;
    }
    mSubMenus.push_back(std::move(menu));
}

// ---- Model and text -----------------------------------------------------------------------------

std::int32_t Combobox::ValueIndexOf(float value)
{
    const std::int32_t n = GetNbValues(-1);
    if (n < 1)
        return 0;
    return std::clamp(static_cast<std::int32_t>(static_cast<float>(n) * value), 0, n - 1);
}

// Brings mDisplayValue in line with the parameter, then updates the text if wanted and tells the
// listeners. It emits even when nothing changed.
void Combobox::UpdateViewFromModel(std::int32_t)
{
    const std::int32_t n = std::max(0, GetNbValues(-1));
    // The number of values changed, so the old positions and flags no longer fit: the display
    // order returns to one row per value and every entry is enabled.
    if (mParamToDisplay.size() != static_cast<std::size_t>(n)) {
        InitDisplayMapping();
        mDisabledItems.assign(static_cast<std::size_t>(n), false);
    }
    float x = GetParameterController(-1).GetValue();
    const std::string name = getName().toStdString();
    // Written as a negation so that NaN, for which every comparison is false, is caught here too
    // and never reaches the integer conversion.
    if (!(x >= 0.0f)) {
        KLOG_AT("gui", LOG_ERROR, "Combobox updated to a negative value", KLOG_VAR(name), KLOG_VAR(x));
        x = 0.0f;
    } else if (x > 1.0f) {
        KLOG_AT("gui", LOG_ERROR, "Combobox updated to a > 1 value", KLOG_VAR(name), KLOG_VAR(x));
        x = 1.0f;
    }
    const std::int32_t v = ValueIndexOf(x);
    // The result is -1 when the display order leaves the current value out.
    mDisplayValue = mParamToDisplay.empty() ? 0 : mParamToDisplay[static_cast<std::size_t>(v)];
    if (mUpdateSelectedText)
        UpdateTextValue();
    // Listeners receive the value index, not the display position.
    if (Signal<void(int)>* signal = GetDiscreteParameterValueChangedSignal())
        (*signal)(v);
}

// Texts set through the SetItemText slot win over the parameter's own. They are keyed by value
// index, so they stay with their value whatever the display order. An index outside the text array
// gives an empty string.
std::string Combobox::EntryText(std::int32_t valueIndex)
{
    if (const auto found = mItemTexts.find(valueIndex); found != mItemTexts.end())
        return found->second;
    const std::vector<std::string> items = GetParameterController(-1).GetTextArray();
    return valueIndex >= 0 && static_cast<std::size_t>(valueIndex) < items.size()
               ? items[static_cast<std::size_t>(valueIndex)]
               : std::string();
}

// Takes the entry from the parameter's value rather than from mDisplayValue, so a value without a
// row in the menu still shows its text.
void Combobox::UpdateTextValue()
{
    IParameterController& controller = GetParameterController(-1);
    const std::int32_t itemIndex = ValueIndexOf(controller.GetValue());
    const std::size_t itemCount = controller.GetTextArray().size();
    // The text array can be shorter than the number of values. In that case the previous text
    // stays and no signal goes out.
    if (static_cast<std::size_t>(itemIndex) >= itemCount) {
        const std::string name = getName().toStdString();
        KLOG_AT("parameters", LOG_ERROR, "Combobox::UpdateTextValue failed", KLOG_VAR(itemIndex), KLOG_VAR(name),
                KLOG_VAR(itemCount));
    } else {
        std::string text = EntryText(itemIndex);
        // With a limit of 3, "Sawtooth" becomes "Saw". Only -1 switches the limit off; other
        // negative limits act like 0.
        if (mNbCharMax != -1 && text.size() > static_cast<std::size_t>(std::max(0, mNbCharMax)))
            text.resize(static_cast<std::size_t>(std::max(0, mNbCharMax)));
        SetText(mDefaultText.empty() ? text : mDefaultText);
        // Listeners get the chosen entry on every update, also while the default text is shown.
        EmitTextChanged(text);
        EmitIfAny(mSwitchIdx, static_cast<int>(itemIndex));
    }
    repaint();
}

// Translates the current position back into a value index. It gives -1 when the value has no row
// or the position lies outside the map, and 0 when there are no values at all.
std::int32_t Combobox::GetParamIdxDisplayed()
{
    if (mDisplayValue == -1)
        return -1;
    if (mDisplayToParam.empty())
        return 0;
    if (mDisplayValue >= 0 && static_cast<std::size_t>(mDisplayValue) < mDisplayToParam.size())
        return mDisplayToParam[static_cast<std::size_t>(mDisplayValue)];
    const std::size_t size = mDisplayToParam.size();
    KLOG_AT("parameters", LOG_ERROR, "Combobox::UpdateTextValue failed - invalid mDisplayValue",
            KLOG_VAR(mDisplayValue), KLOG_VAR(size));
    return -1;
}

// Writes the value behind mDisplayValue to the parameter, so callers set mDisplayValue first.
// Every way out closes the gesture opened here.
void Combobox::SetParamFromDisplayValue()
{
    IParameterController& controller = GetParameterController(-1);
    controller.BeginGesture();
    std::int32_t v = 0;
    if (!mDisplayToParam.empty())
        v = mDisplayValue >= 0 && static_cast<std::size_t>(mDisplayValue) < mDisplayToParam.size()
                ? mDisplayToParam[static_cast<std::size_t>(mDisplayValue)]
                : -1;
    // A position without a value writes nothing and emits nothing.
    if (v == -1) {
        controller.EndGesture();
        return;
    }
    const std::int32_t n = GetNbValues(-1);
    // Spreads the indices evenly over 0..1: index 2 of 5 gives 2 / 4 = 0.5. A single value would
    // divide by zero and is written as 0.
    const float x = n - 1 == 0 ? 0.0f : static_cast<float>(v) / static_cast<float>(n - 1);
    // The write may refresh this widget and the listeners of its signals; the id is read first.
    const auto id = static_cast<int>(controller.GetParamId());
    // Choosing the current entry again does not write unless mForceNotifyParam asks for it; the
    // signal below is emitted either way.
    if (mForceNotifyParam || x != controller.GetValue())
        SetValue(x, true);
    controller.EndGesture();
    if (Signal<void(int, float)>* signal = GetParameterValueChangedWithParamIdSignal())
        (*signal)(id, x);
}

// Takes a value index, so it can also reach values that have no row in the menu. Unlike
// SetParamFromDisplayValue it opens no gesture and writes even if the value is unchanged.
void Combobox::SetValueIndex(std::int32_t valueIndex)
{
    const std::int32_t n = GetNbValues(-1);
    const float x = n - 1 == 0 ? 0.0f : static_cast<float>(valueIndex) / static_cast<float>(n - 1);
    const auto id = static_cast<int>(GetParameterController(-1).GetParamId());
    SetValue(x, true);
    if (Signal<void(int, float)>* signal = GetParameterValueChangedWithParamIdSignal())
        (*signal)(id, x);
}

// ---- Popup ----------------------------------------------------------------------------------------

void Combobox::BuildMenu(juce::PopupMenu& menu, std::vector<std::unique_ptr<ComboboxIconItem>>& icons)
{
    const std::size_t s0 = mDisplayToParam.size();
    // Picks up the latest value, and also the positions AddSubMenu added, which does no refresh of
    // its own. This sends the same signals as any other update.
    UpdateViewFromModel(-1);
    const std::size_t s1 = mDisplayToParam.size();
    if (mShowHeader) {
        std::string header = mHeaderName;
        if (header.empty())
            GetParamName(header, -1);
        menu.addSectionHeader(juce::String::fromUTF8(header.c_str()));
    }
    // Indexes the map without a check, so callers must pass a position inside it.
    const auto textAt = [&](std::int32_t position) {
        return juce::String::fromUTF8(EntryText(mDisplayToParam[static_cast<std::size_t>(position)]).c_str());
    };
    for (std::uint64_t p = 0; p < mTopLevelCount && p < mDisplayToParam.size(); ++p) {
        const auto position = static_cast<std::int32_t>(p);
        const bool current = position == mDisplayValue;
        if (!mUsesIcon) {
            // The current entry stays selectable even if it is disabled. Its tick is left out when
            // the refresh above changed the number of values.
            menu.addItem(position + 1, textAt(position), current || !IsItemDisabled(p), current && s0 == s1);
            continue;
        }
        auto item = std::make_unique<ComboboxIconItem>(textAt(position).toStdString());
        item->SetText(textAt(position).toStdString());
        item->SetFont(GetFont());
        item->SetTextColour(GetTextColour());
        item->SetHoverColour(GetHoverColour());
        item->SetAlphaHitTestOff(true);
        if (current) {
            item->SetBackgroundColour(mActiveBgColour);
            item->mIsCurrent = true;
        }
        // The ratio lets rows scale with the widget: an item height of 30 on a combobox 20 high
        // gives 1.5, so at a height of 40 the row is 60 high.
        const int height =
            mItemHeight > 0 ? static_cast<int>(static_cast<float>(getHeight()) * mItemHeightRatio) : getHeight();
        menu.addCustomItem(position + 1, *item, getWidth(), height, true);
        icons.push_back(std::move(item));
    }
    // Submenu ids go on where the top level ended. AddSubMenu hands out positions in sequence from
    // there, so ++added equals position + 1: after 2 top-level rows, positions 2 and 3 get the ids
    // 3 and 4.
    std::int32_t added = static_cast<std::int32_t>(std::min<std::uint64_t>(mTopLevelCount, mDisplayToParam.size()));
    for (const SubMenu& sub : mSubMenus) {
        juce::PopupMenu nested;
        for (const std::int32_t q : sub.mPositions) {
            if (q < 0 || static_cast<std::size_t>(q) >= mDisplayToParam.size())
                continue;
            const bool current = q == mDisplayValue;
            nested.addItem(++added, textAt(q), current || !IsItemDisabled(static_cast<std::size_t>(q)), current);
        }
        menu.addSubMenu(juce::String::fromUTF8(sub.mTitle.c_str()), nested, sub.mEnabled);
    }
}

// Builds and runs the menu, then applies the choice. It tests neither mShowPopup nor whether the
// combobox is enabled; the mouse handlers do that before calling.
void Combobox::ShowDropDown()
{
    juce::PopupMenu menu;
    std::vector<std::unique_ptr<ComboboxIconItem>> icons;
    BuildMenu(menu, icons);
    menu.setLookAndFeel(&getLookAndFeel());
    // The host may close the editor while the menu runs its own loop: nothing of this combobox is
    // touched after the loop unless it still exists.
    juce::Component::SafePointer<Combobox> self(this);
    int result = 0;
    if (ComboboxRunner()) {
        result = ComboboxRunner()(menu, *this);
    } else {
        auto options = juce::PopupMenu::Options().withTargetScreenArea(getScreenBounds());
        // A fixed row height also forces a single column, and it is scaled because the menu is not
        // laid out inside the scaled editor.
        if (mItemHeight > 0)
            options = options.withMaximumNumColumns(1).withStandardItemHeight(
                static_cast<int>(GetScale() * static_cast<float>(mItemHeight)));
#if JUCE_MODAL_LOOPS_PERMITTED
        // A menu a held press opened lies over the pointer when it does not fit beside the
        // combobox, and takes a release that comes a quarter second after it showed as a choice
        // of the row under the pointer: a click that a busy loop reads late would choose a row
        // the hand never went to. Such a choice is none: the menu shows again and waits for a
        // click (a few times at most: that release may still be queued when it shows again).
        std::optional<OpeningPressWatch> watch;
        // mHeldPressAt is set only while mouseDown opens the menu. A menu opened on release or
        // through the slot needs no watch and accepts its first result.
        if (mHeldPressAt.has_value())
            watch.emplace(*mHeldPressAt);
        for (int round = 0;; ++round) {
            // A dismissed menu or a choice made by the hand ends the loop. A choice by the opening
            // release is set back to 0 first, so running out of rounds counts as no choice. The
            // menu shows at most kOpeningReleaseRounds + 1 times.
            result = menu.showMenu(options);
            if (self == nullptr || result <= 0 || !watch.has_value() || !watch->ChoseByOpeningRelease())
                break;
            result = 0;
            if (round == kOpeningReleaseRounds)
                break;
        }
#endif
    }
    if (self == nullptr) {
        // The icon rows go with the menu; `icons` is this frame's own.
        return;
    }
    // Each step below can run listeners that delete the combobox, so self is tested again before
    // the next member is touched.
    if (result > 0) {
        mDisplayValue = result - 1;
        SetParamFromDisplayValue();
        if (self == nullptr)
            return;
        EmitIfAny(mClickOnItem, mDisplayValue);
        if (self == nullptr)
            return;
        EmitIfAny(mClickOnItemString, GetText());
    }
}

// Opens the popup at once while the button is really down, or leaves that to mouseUp. Nothing
// opens without a valid controller and at least one entry text.
void Combobox::mouseDown(const juce::MouseEvent& e)
{
    IParameterController& controller = GetParameterController(-1);
    // MIDI learn may take the press (its menu, a new learn target) instead of the popup.
    const bool takenByLearn = controller.NotifyTouched(e.mods.isRightButtonDown(), false) && controller.IsMidiAssignable();
    if (isEnabled() && !takenByLearn && controller.IsValid() && !controller.GetTextArray().empty()) {
        // The base class handles the click on the press, and its listeners may delete this
        // combobox.
        juce::Component::SafePointer<Combobox> self(this);
        SmartComponent::mouseDown(e);
        if (self == nullptr || !mShowPopup)
            return;
        // A message loop that fell behind handles a click's press after the hand let go. A menu
        // opened now would see the press still down in the events, and the release handled once
        // it shows would choose the row under the pointer: the menu opens on that release instead.
        mOpenOnRelease = !ComboboxRunner() && !juce::ModifierKeys::getCurrentModifiersRealtime().isAnyMouseButtonDown();
        if (!mOpenOnRelease) {
            // Tells ShowDropDown where the held press began. It is cleared afterwards so that
            // later openings are not taken for a held press.
            mHeldPressAt = e.getScreenPosition();
            ShowDropDown();
            if (self != nullptr)
                mHeldPressAt.reset();
        }
        return;
    }
    if (!controller.IsValid())
        KLOG_WHEN_ENABLED("parameters", LOG_ERROR, "invalid controller for param ", controller.GetParamId());
}

void Combobox::mouseUp(const juce::MouseEvent& e)
{
    juce::Component::SafePointer<Combobox> self(this);
    SmartComponent::mouseUp(e);
    // The flag is cleared on every release, so one deferred press opens the menu at most once.
    if (self == nullptr || !std::exchange(mOpenOnRelease, false))
        return;
    // Checked again because the state may have changed between press and release.
    if (isEnabled() && mShowPopup)
        ShowDropDown();
}

// ---- Drawing and layout ---------------------------------------------------------------------------

void Combobox::PaintContent(juce::Graphics& g)
{
    const juce::Image background = GetImage("bg-image");
    SmartComponent::PaintContent(g);
    if (mDisplayDropDown) {
        const float height = static_cast<float>(getHeight());
        // The glyph is as tall in points as the box (a point height sizes the glyph itself); a
        // glyph wider than its square is placed whole, not dropped as a curtailed line would be.
        juce::GlyphArrangement glyph;
        glyph.addLineOfText(mDropDownFont.withPointHeight(height), juce::String::fromUTF8("\xEE\xA4\x88"), 0.0f, 0.0f);
        // The glyph goes into a square as high as the box at its right edge: in a box of 120 by 20
        // the square starts at x = 100.
        glyph.justifyGlyphs(0, glyph.getNumGlyphs(), static_cast<float>(getWidth()) - height, 0.0f, height, height,
                            juce::Justification::centredLeft);
        g.setColour(mDropDownColour);
        glyph.draw(g);
    }
    const auto& entries = GetEntries();
    // The last argument of drawImage fills the image's alpha shape with the current brush instead
    // of drawing its pixels, so the overlay follows the outline of the background. Without an
    // image the whole area is filled. An active overlay takes the place of the disabled tint.
    if (!entries.empty() && entries.front().mAssignable != nullptr && entries.front().mAssignable->PaintOverlay(g)) {
        if (background.isValid())
            g.drawImage(background, 0, 0, getWidth(), getHeight(), 0, 0, background.getWidth(),
                        background.getHeight(), true);
        else
            g.fillAll();
    } else if (!isEnabled()) {
        g.fillAll(GetDisableColour());
    }
}

// Runs once the layout has given the widget its size, since both results depend on it. A height of
// 0 leaves the ratio untouched and avoids a division by zero.
void Combobox::UpdateAfterChildrenLoading()
{
    if (mItemHeight > 0 && getHeight() > 0)
        mItemHeightRatio = static_cast<float>(mItemHeight) / static_cast<float>(getHeight());
    if (mDisplayDropDown) {
        // The text stops where the arrow's square starts, counted from the text's own left edge.
        const float D = GetPixelWidth();
        const float width = static_cast<float>(getWidth() - getHeight() / 2) - std::trunc((mRelX + mTextBoxX) * D);
        // Converts pixels back into the unscaled units of mTextBoxX: 100 pixels at D = 2 are
        // stored as 50. Without a positive D the pixel width is kept.
        mTextBoxWidth = D > 0.0f ? width / D : width;
    }
}

// ---- Signals and slots ------------------------------------------------------------------------------

bool Combobox::CreateSignal(const std::string& name)
{
    // Signals are created on first request, so one that nobody asked for costs nothing and is not
    // emitted. A second request finds the existing object and does not register it again.
    const auto make = [&](auto& signal) {
        using SignalType = typename std::remove_reference_t<decltype(signal)>::element_type;
        if (signal == nullptr) {
            signal = std::make_unique<SignalType>();
            RegisterSignal(name, signal.get());
        }
        return true;
    };
    if (name == "SwitchIdx")
        return make(mSwitchIdx);
    if (name == "ClickOnItem")
        return make(mClickOnItem);
    if (name == "ClickOnItemString")
        return make(mClickOnItemString);
    return SmartComponent::CreateSignal(name);
}

// Registers a slot by name; names not handled here go to the base class. The next and previous
// slots step through display positions, submenu entries included, while SwitchToIdx takes a value
// index.
bool Combobox::CreateSlot(const std::string& name)
{
    if (name == "SetNextItem") {
        RegisterSlot<void()>(name, [this] {
            // Guards the modulo below against a count of 0.
            if (mDisplayedCount == 0)
                return;
            // The unsigned sum makes a position of -1, a value without a row, wrap to 0, so the
            // step lands on the first entry. With 5 entries, position 4 also goes to 0.
            mDisplayValue = static_cast<std::int32_t>((static_cast<std::uint32_t>(mDisplayValue) + 1u) % mDisplayedCount);
            SetParamFromDisplayValue();
        });
    } else if (name == "SetPreviousItem") {
        RegisterSlot<void()>(name, [this] {
            if (mDisplayedCount == 0)
                return;
            const auto count = static_cast<std::int32_t>(mDisplayedCount);
            std::int32_t p = (mDisplayValue - 1) % count;
            // In C++ the remainder keeps the sign of the dividend: from position 0 of 5, -1 % 5 is
            // -1, and adding 5 gives the last position, 4.
            if (p < 0)
                p += count;
            mDisplayValue = p;
            SetParamFromDisplayValue();
        });
    } else if (name == "SwitchToIdx") {
        RegisterSlot<void(int)>(name, [this](int v) { SetValueIndex(v); });
    } else if (name == "SetItemDisabled") {
        // Positions outside the flags are ignored.
        RegisterSlot<void(int, int)>(name, [this](int position, int flag) {
            if (position >= 0 && static_cast<std::size_t>(position) < mDisabledItems.size())
                mDisabledItems[static_cast<std::size_t>(position)] = flag != 0;
        });
    } else if (name == "SetAllItemDisabled") {
        RegisterSlot<void(int)>(name, [this](int flag) { std::fill(mDisabledItems.begin(), mDisabledItems.end(), flag != 0); });
    } else if (name == "SetItemText") {
        // Stores the override, then refreshes at once in case it belongs to the entry being shown;
        // this emits the text signals again.
        RegisterSlot<void(const std::string&, int)>(name, [this](const std::string& text, int v) {
            mItemTexts[v] = text;
            UpdateTextValue();
        });
    } else if (name == "OpenDropDown") {
        // Opens the menu without a mouse press, so it also works when show-popup is off.
        RegisterSlot<void()>(name, [this] { ShowDropDown(); });
    } else {
        return SmartComponent::CreateSlot(name);
    }
    return true;
}

} // namespace Kestova::JuceKestovaLib
