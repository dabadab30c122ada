// The combobox whose popup is a panel of the GUI tree.

#include "jucekestovalib/src/widgets/ComboboxCustom.h"

#include "basictools/Exception.h"
#include "basictools/expr/ArithmeticExpression.h"
#include "basictools/log/LogForms.h"
#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucekestovalib/src/widgets/Button.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

namespace {

// The attribute is dereferenced untested, so callers pass one they have already found. Taking the
// length from value_size() means the value need not end in a null character.
std::string ComboboxCustomTextOf(const XmlAttribute* attribute)
{
    return std::string(attribute->value(), attribute->value_size());
}

// Used for the coordinates in the placement errors: 12.5 becomes "12.500000". The largest float
// takes 39 digits before the point, so 64 characters hold it with sign, point, decimals and
// terminator.
std::string SixDecimals(float value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%f", static_cast<double>(value));
    return text;
}

[[noreturn]] void ThrowBadPlacement(const std::string& text)
{
    KESTOVA_THROW("bad placement for custom comp: \"" + text + "\"");
}

// One code at `at`: "C" alone, or a letter and the next character; answers the characters read.
std::size_t ReadPlacementCode(const std::string& text, std::size_t at, std::int32_t& bits)
{
    // C adds no bits, which leaves its axis at zero, the centred case of ComputePlacement. It is
    // one character long, so a following code starts right after it.
    if (text[at] == 'C') {
        return 1;
    }
    // A letter without its second character is refused here, before text[at + 1] is read below.
    if (at + 1 >= text.size())
        ThrowBadPlacement(text);
    const char letter = text[at];
    const bool outside = text[at + 1] == 'O';
    // Vertical codes take the values 1 to 4 and horizontal ones the multiples of 8 from 8 to 32,
    // so one of each can be added and later separated with masks. "BO" and "LI" give 3 + 16 = 19.
    // The sum is unambiguous only with at most one code per axis.
    switch (letter) {
    case 'T': bits += outside ? 1 : 2; break;
    case 'B': bits += outside ? 3 : 4; break;
    case 'L': bits += outside ? 8 : 16; break;
    case 'R': bits += outside ? 32 : 24; break;
    default: ThrowBadPlacement(std::string(1, letter) + text[at + 1]);
    }
    return 2;
}

} // namespace

// Listens to the panel, its optional close button and its item buttons, none of which it owns. x
// and y are pixels at this point, and -1 in both means that no position was given.
ComboboxCustom::ComboboxCustom(const std::string& name, IParameterControllerGenerator* generator,
                               std::uint32_t paramId, SmartComponent* custom, float x, float y, bool relative,
                               bool changeCompPos, std::int32_t placement, std::int32_t padding)
    : Combobox(name, generator, paramId), ISmartComponentListener(name + "_Listener"), mCustomComponent(custom),
      mCompX(x), mCompY(y), mRelativeToCombobox(relative), mChangeCompPos(changeCompPos), mPlacement(placement),
      mPadding(padding)
{
    // Tested before anything is registered: when a constructor throws, the destructor that would
    // undo the registrations does not run.
    if (mCustomComponent == nullptr)
        KESTOVA_THROW("The window associated to ComboboxCustom " + name +
                      " has not been found. It needs to be defined in the root XML");
    mCustomComponent->AddListener(this);
    const std::string panel = mCustomComponent->getName().toStdString();
    // The cast gives null when the child is missing or is not a Button; the panel then works
    // without a close button.
    mCloseButton = dynamic_cast<Button*>(mCustomComponent->GetChild(panel + "_Close", true));
    if (mCloseButton != nullptr)
        mCloseButton->AddListener(this);
    RegisterSlot<void(const std::string&)>("OpenCustomComp", [this](const std::string&) { OpenCustomComponent(); });
    // Hides the panel without touching mIsOpen, which is cleared in
    // onSmartComponentVisibilityChange when the panel reports that it went invisible.
    RegisterSlot<void()>("CloseCustomComp", [this] {
        if (mCustomComponent != nullptr)
            mCustomComponent->Hide({});
    });
    BindItems();
}

ComboboxCustom::~ComboboxCustom()
{
    // The slots capture this, so their connections end before the members they use go away. The
    // timer stops next, and last the panel's parts lose their pointer to this listener, since they
    // may outlive it.
    ExpireSlotConnections();
    stopTimer();
    UnbindAll();
}

// Leaves the panel and close button pointers set. Parts that died earlier were already forgotten
// by onSmartComponentDeleted, so no dead pointer is followed here.
void ComboboxCustom::UnbindAll()
{
    for (Button* item : mItems)
        if (item != nullptr)
            item->RemoveListener(this);
    mItems.clear();
    if (mCloseButton != nullptr)
        mCloseButton->RemoveListener(this);
    if (mCustomComponent != nullptr)
        mCustomComponent->RemoveListener(this);
}

// Finds the button of value index v under the name panel + "_Item" + (v + 1): with a panel "Menu"
// and three values, Menu_Item1 to Menu_Item3 serve v = 0 to 2. It can run again, as
// OpenCustomComponent does when the number of values has changed, because the earlier
// registrations are removed first.
void ComboboxCustom::BindItems()
{
    for (Button* item : mItems)
        if (item != nullptr)
            item->RemoveListener(this);
    mItems.clear();
    if (mCustomComponent == nullptr)
        return;
    const std::string panel = mCustomComponent->getName().toStdString();
    const std::int32_t n = GetNbItems();
    for (std::int32_t v = 0; v < n; ++v) {
        auto* item = dynamic_cast<Button*>(mCustomComponent->GetChild(panel + "_Item" + std::to_string(v + 1), true));
        if (item != nullptr)
            item->AddListener(this);
        // A missing button is stored as null rather than skipped, so that the position in mItems
        // stays equal to the value index. Loops over mItems therefore have to test for null.
        mItems.push_back(item);
    }
}

std::unique_ptr<ComboboxCustom> ComboboxCustom::Create(XmlNode* element, const std::string& name,
                                                       BuilderContext& context)
{
    const char* origin = "jucekestovalib/src/widgets/ComboboxCustom";
    // The style name itself is looked up on the element alone, with no style to fall back on; the
    // attributes read through find below may come from either.
    const XmlNode* style =
        GetStyleNode(FindAttribute("predefined-style", element, nullptr), context.mStyles, context.mStringConstants);
    const ParametersAttributes parameters = GetParametersAttributes(element, name, context, "param");
    const auto find = [&](std::string_view attribute) { return FindAttribute(attribute, element, style); };
    const auto number = [&](const XmlAttribute* a) {
        return ArithmeticExpression::evaluate(ComboboxCustomTextOf(a), context.mConstants);
    };
    const XmlAttribute* customAttribute = find("custom-comp");
    if (customAttribute == nullptr)
        throw CException("Attribute (custom-comp) required not defined", origin, __LINE__);
    const std::string custom = ReplaceAliases(ComboboxCustomTextOf(customAttribute), context.mStringConstants);
    // Declared before anything reached the root, the panel cannot have been built yet.
    if (const auto root = context.mComponents.find(kRootComponentName);
        root != context.mComponents.end() && root->second != nullptr && root->second->getNumChildComponents() == 0)
        throw CException("The RootComponent has not yet loaded its children so the custom component " + custom +
                             " cannot be found. \nPlease move the custom component definition outside of this component",
                         origin, __LINE__);
    // The panel must already be registered under its name, so it has to be built before this
    // combobox.
    const auto found = context.mComponents.find(custom);
    if (found == context.mComponents.end() || found->second == nullptr)
        throw CException("The custom component " + custom + " has not been found.", origin, __LINE__);

    // -1 stands for "not given". The default position directly above the combobox applies when
    // both coordinates end up as -1.
    float xRel = -1.0f;
    float yRel = -1.0f;
    const XmlAttribute* xRelAttribute = find("custom-comp-x-rel");
    const XmlAttribute* yRelAttribute = find("custom-comp-y-rel");
    // The inner cast drops the fraction, so an expression that gives 12.7 becomes 12 whole pixels.
    if (xRelAttribute != nullptr)
        xRel = static_cast<float>(static_cast<std::int32_t>(number(xRelAttribute)));
    if (yRelAttribute != nullptr)
        yRel = static_cast<float>(static_cast<std::int32_t>(number(yRelAttribute)));
    float x = xRel;
    float y = yRel;
    // custom-comp-x and custom-comp-y win over their -rel forms when both are present.
    if (const XmlAttribute* a = find("custom-comp-x"))
        x = static_cast<float>(static_cast<std::int32_t>(number(a)));
    if (const XmlAttribute* a = find("custom-comp-y"))
        y = static_cast<float>(static_cast<std::int32_t>(number(a)));
    // One -rel attribute is enough to make both coordinates offsets from the combobox, including
    // one taken from custom-comp-x or custom-comp-y.
    const bool relative = xRelAttribute != nullptr || yRelAttribute != nullptr;
    std::int32_t placement = kNoPlacement;
    std::int32_t padding = 0;
    if (const XmlAttribute* a = find("custom-comp-placement")) {
        placement = ParsePlacement(ReplaceAliases(ComboboxCustomTextOf(a), context.mStringConstants));
        // A placement computes both coordinates itself, so an explicit position beside it is an
        // error. The text "0" switches placement off and may stand next to coordinates.
        if (placement != kNoPlacement && (x != -1.0f || y != -1.0f))
            throw CException(custom + " : custom-comp-placement is not compatible with custom-comp-{x|y}[-rel]",
                             origin, __LINE__);
        padding = GetIntAttribute("padding-around-comp", element, style, 0, context.mConstants);
    }
    bool changeCompPos = true;
    if (const XmlAttribute* a = find("change-comp-pos"))
        changeCompPos = xml_tools::GetBoolAttribute(a, xml_tools::NodeName(element), context.mConstants);
    auto combobox = placement == kNoPlacement
                        ? std::make_unique<ComboboxCustom>(name, context.mGenerator, parameters.mId, found->second, x,
                                                           y, relative, changeCompPos)
                        : std::make_unique<ComboboxCustom>(name, context.mGenerator, parameters.mId, found->second,
                                                           -1.0f, -1.0f, false, changeCompPos, placement, padding);
    combobox->SetComboboxAttributes(element, context, parameters);
    // The result is cut to a whole number before the comparison, so 0.5 counts as off and 1 as on.
    if (const XmlAttribute* a = find("close-on-click"))
        combobox->mCloseOnClick = static_cast<std::int64_t>(number(a)) > 0;
    if (const XmlAttribute* a = find("set-item-text"))
        combobox->mSetItemText = xml_tools::GetBoolAttribute(a, xml_tools::NodeName(element), context.mConstants);
    if (const XmlAttribute* a = find("custom-comp-text"))
        combobox->mCustomCompText = ReplaceAliases(ComboboxCustomTextOf(a), context.mStringConstants);
    if (const XmlAttribute* a = find("close-on-double-click"))
        combobox->mCloseOnDoubleClick = static_cast<std::int64_t>(number(a)) > 0;
    if (const XmlAttribute* a = find("close-timer")) {
        // A negative time leaves mCloseTimerMs as it was. Zero is accepted and becomes 1 ms where
        // the timer is started.
        const std::int32_t ms = GetIntAttribute("close-timer", element, style, 300, context.mConstants);
        (void)a;
        if (ms >= 0)
            combobox->mCloseTimerMs = ms;
    }
    return combobox;
}

// Accepts "0" for no placement, or one or two codes read left to right. "TOLI" gives 1 + 16 = 17,
// and "C" alone gives 0, centred on both axes. Empty text is refused before the reader looks at
// its first character.
std::int32_t ComboboxCustom::ParsePlacement(const std::string& text)
{
    if (text == "0")
        return kNoPlacement;
    if (text.empty())
        ThrowBadPlacement(text);
    std::int32_t bits = 0;
    std::size_t at = ReadPlacementCode(text, 0, bits);
    if (at < text.size())
        ReadPlacementCode(text, at, bits);
    return bits;
}

// Returns the panel's top left corner in its parent's coordinates, where p is the combobox's
// corner and parent the parent's size. The padding lets the panel pass the edge it is aligned to
// by that many pixels. With placement 17, p = (100, 200), a combobox of 80 x 20, a panel of 120 x
// 60 and padding 5, y = 200 - 60 + 5 = 145 and x = 100 + 80 - 120 + 5 = 65. The panel must exist.
juce::Point<float> ComboboxCustom::ComputePlacement(juce::Point<float> p, juce::Point<float> parent) const
{
    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());
    const auto cw = static_cast<float>(mCustomComponent->getWidth());
    const auto ch = static_cast<float>(mCustomComponent->getHeight());
    const auto d = static_cast<float>(mPadding);
    float y = 0.0f;
    // The low three bits hold the vertical code and the mask 56 below keeps the next three for the
    // horizontal one: 17 splits into 1 and 16.
    switch (mPlacement & 7) {
    case 1: y = p.y - ch + d; break;
    case 2: y = p.y + h - ch + d; break;
    case 3: y = p.y + h - d; break;
    case 4: y = p.y - d; break;
    default: y = p.y + h * 0.5f - ch * 0.5f; break;
    }
    float x = 0.0f;
    switch (mPlacement & 56) {
    // 8 puts the panel left of the combobox and 32 right of it. 16 aligns the right edges, so a
    // wider panel extends to the left; 24 aligns the left edges, so it extends to the right.
    case 8: x = p.x - cw + d; break;
    case 16: x = p.x + w - cw + d; break;
    case 24: x = p.x - d; break;
    case 32: x = p.x + w - d; break;
    default: x = p.x + w * 0.5f - cw * 0.5f; break;
    }
    // Pushes the panel back inside its parent: with a parent 300 high and a panel 60 high, y ends
    // between 0 and 240. A panel larger than its parent cannot be made to fit, and the caller's
    // range checks then throw.
    y = y < 0.0f ? 0.0f : std::min(parent.y - ch, y);
    x = x < 0.0f ? 0.0f : std::min(parent.x - cw, x);
    return {x, y};
}

// Works out the panel's position once the sizes are known, checks that it lies inside the parent
// and stores it as a fraction of the parent's size. The check for missing item buttons also waits
// until here, because the display order and exclusions are set after construction.
void ComboboxCustom::UpdateAfterChildrenLoading()
{
    Combobox::UpdateAfterChildrenLoading();
    if (mCustomComponent == nullptr)
        return;
    juce::Component* panelParent = mCustomComponent->getParentComponent();
    const std::string name = getName().toStdString();
    if (mChangeCompPos && panelParent != nullptr) {
        // The combobox and the panel may have different parents, so the combobox's corner is
        // converted into the coordinates in which the panel is placed.
        const juce::Point<int> corner = panelParent->getLocalPoint(this, juce::Point<int>(0, 0));
        const juce::Point<float> p = corner.toFloat();
        const auto pw = static_cast<float>(panelParent->getWidth());
        const auto ph = static_cast<float>(panelParent->getHeight());
        const auto cw = static_cast<float>(mCustomComponent->getWidth());
        const auto ch = static_cast<float>(mCustomComponent->getHeight());
        float x = 0.0f;
        float y = 0.0f;
        if (mPlacement == kNoPlacement) {
            if (mCompX == -1.0f && mCompY == -1.0f) {
                x = p.x;
                // The panel's bottom edge touches the combobox's top. This branch does not clamp:
                // at p.y = 40 a panel 60 high gives -20 and is rejected below.
                y = p.y - ch;
            } else if (mRelativeToCombobox) {
                x = p.x + mCompX;
                y = p.y + mCompY;
            } else {
                x = mCompX;
                y = mCompY;
            }
        } else {
            const juce::Point<float> placed = ComputePlacement(p, {pw, ph});
            x = placed.x;
            y = placed.y;
        }
        const char* origin = "Kestova::JuceKestovaLib::ComboboxCustom::UpdateAfterChildrenLoading";
        // Written as a negated comparison so that a NaN is rejected together with negative values.
        if (!(x >= 0.0f))
            throw CException("Custom Component not well positionned - x:" + SixDecimals(x), origin, __LINE__);
        if (x + cw > pw)
            throw CException("Custom Component too large - x:" + SixDecimals(x) + " w:" +
                                 std::to_string(static_cast<int>(cw)) + " pw:" + std::to_string(static_cast<int>(pw)) +
                                 " for component " + name,
                             origin, __LINE__);
        if (!(y >= 0.0f))
            throw CException("Custom Component not well positionned - y:" + SixDecimals(y), origin, __LINE__);
        if (y + ch > ph)
            throw CException("Custom Component too high - y:" + SixDecimals(y) + " h:" +
                                 std::to_string(static_cast<int>(ch)) + " ph:" + std::to_string(static_cast<int>(ph)) +
                                 " for component " + name,
                             origin, __LINE__);
        // From here on mCompX and mCompY hold fractions instead of pixels, which is what
        // PlaceOpenPanel expects: x = 200 in a parent 800 wide is stored as 0.25. A parent without
        // extent gives 0 rather than a division by zero.
        mCompX = pw > 0.0f ? x / pw : 0.0f;
        mCompY = ph > 0.0f ? y / ph : 0.0f;
    }
    const std::string panel = mCustomComponent->getName().toStdString();
    // A value left out of the display order, marked -1, may lack a button; a displayed one may
    // not.
    for (std::size_t v = 0; v < mItems.size(); ++v)
        if (mItems[v] == nullptr && GetParamToDisplay()[v] != -1)
            KESTOVA_THROW("The item has not been defined " + panel + "_Item" + std::to_string(v + 1) +
                          " for component " + name);
}

// Turns the stored fractions back into pixels of the parent's present size, so the panel keeps its
// relative place after a resize: 0.25 of a width of 1000 is 250. With mChangeCompPos off, the
// panel stays where its own layout put it.
void ComboboxCustom::PlaceOpenPanel()
{
    if (!mChangeCompPos || mCustomComponent == nullptr)
        return;
    if (juce::Component* parent = mCustomComponent->getParentComponent())
        mCustomComponent->setTopLeftPosition(static_cast<int>(static_cast<float>(parent->getWidth()) * mCompX),
                                             static_cast<int>(static_cast<float>(parent->getHeight()) * mCompY));
}

void ComboboxCustom::OpenCustomComponent()
{
    if (mCustomComponent == nullptr)
        return;
    // Set before Show, so that a layout pass during the call already treats the panel as open.
    mIsOpen = true;
    // The parameter's item list can have changed length since the last binding; the buttons are
    // then matched again before RefreshItems walks them.
    if (mItems.size() != static_cast<std::size_t>(GetNbItems()))
        BindItems();
    RefreshItems();
    mCustomComponent->Show({});
    // false brings the panel to the front without giving it the keyboard focus.
    mCustomComponent->toFront(false);
    PlaceOpenPanel();
}

// Brings the buttons in line with the parameter: the current value is toggled on, disabled values
// are greyed out and values outside the display order are hidden. Indexing GetParamToDisplay()
// with v relies on mItems having one entry per value.
void ComboboxCustom::RefreshItems()
{
    if (mCustomComponent == nullptr)
        return;
    if (!mCustomCompText.empty())
        mCustomComponent->SetText(mCustomCompText);
    const std::int32_t shown = GetParamIdxDisplayed();
    const std::vector<std::string> names = GetParameterController(-1).GetTextArray();
    for (std::size_t v = 0; v < mItems.size(); ++v) {
        Button* item = mItems[v];
        if (item == nullptr)
            continue;
        item->SetToggleState(static_cast<std::int32_t>(v) == shown);
        item->setEnabled(!IsItemDisabled(v));
        item->setVisible(GetParamToDisplay()[v] != -1);
        // The bound protects against a text list shorter than the buttons; those beyond it keep
        // their text.
        if (mSetItemText && v < names.size())
            item->SetText(names[v]);
    }
    if (shown != -1 && static_cast<std::size_t>(shown) < mItems.size() && mItems[static_cast<std::size_t>(shown)])
        mItems[static_cast<std::size_t>(shown)]->SetToggleState(true);
}

// The base class lays out first; an open panel then follows the parent's new size. A closed one is
// placed when it next opens.
void ComboboxCustom::UpdateLayout()
{
    Combobox::UpdateLayout();
    if (mIsOpen)
        PlaceOpenPanel();
}

// Opens the panel in place of the popup menu, which is why it calls SmartComponent::mouseDown
// further down and not the version in Combobox.
void ComboboxCustom::mouseDown(const juce::MouseEvent& e)
{
    IParameterController& controller = GetParameterController(-1);
    // The parameter hears of the press first (the last touched parameter, MIDI learn's target);
    // when MIDI learn takes it, the panel stays shut.
    if (!GetEntries().empty() && controller.NotifyTouched(e.mods.isRightButtonDown(), false))
        return;
    if (isEnabled() && controller.IsValid() && !controller.GetTextArray().empty()) {
        // The press is passed on to code that may delete this combobox, so the pointer is tested
        // before the panel is opened.
        juce::Component::SafePointer<ComboboxCustom> self(this);
        SmartComponent::mouseDown(e);
        if (self != nullptr)
            OpenCustomComponent();
        return;
    }
    // Reached when the press is refused. If both logged values are 1, the reason was an empty item
    // list.
    const int enabled = isEnabled() ? 1 : 0;
    const int valid = controller.IsValid() ? 1 : 0;
    KLOG_WHEN_ENABLED("parameters", LOG_ERROR, "\n[LOG] ## isEnabled() = ", enabled,
                      "\n[LOG] ## GetParameterController().IsValid() = ", valid);
}

std::int32_t ComboboxCustom::ItemIndexOf(const SmartComponent* component) const
{
    // Without the null test, a null component would match the gap left by a missing button.
    for (std::size_t v = 0; v < mItems.size(); ++v)
        if (mItems[v] != nullptr && mItems[v] == component)
            return static_cast<std::int32_t>(v);
    return -1;
}

// Writes the value and then either keeps the panel open or starts its delayed closing. With five
// values, index 2 is written as 2 / 4 = 0.5. Writing can run code that deletes this combobox,
// hence the test before members are used again.
void ComboboxCustom::Choose(std::int32_t valueIndex)
{
    juce::Component::SafePointer<ComboboxCustom> self(this);
    SetValueIndex(valueIndex);
    if (self == nullptr)
        return;
    // In double-click mode a single click selects but does not close, so the buttons are refreshed
    // to show the new choice.
    if (mCloseOnDoubleClick) {
        RefreshItems();
    } else {
        startTimer(std::max(1, mCloseTimerMs));
        // Cleared at once although the panel stays visible until the timer fires, so that further
        // clicks during the delay are ignored.
        mIsOpen = false;
    }
    // Comes last, so that no member is read here after the signal's handlers have run.
    EmitClickOnItem(valueIndex);
}

void ComboboxCustom::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    if (!mIsOpen || mCustomComponent == nullptr)
        return;
    // A click on the panel's own surface closes it only with mCloseOnClick; the close button does
    // so regardless. The null test matters because mCloseButton may itself be null and would equal
    // a null component.
    if ((component == mCustomComponent && mCloseOnClick) ||
        (component != nullptr && component == static_cast<SmartComponent*>(mCloseButton))) {
        mCustomComponent->Hide({});
        mIsOpen = false;
        return;
    }
    const std::int32_t v = ItemIndexOf(component);
    if (v >= 0)
        Choose(v);
}

// Closes the panel in the mode where Choose leaves it open. The value is written and the item
// signal emitted here as well, so a handler can hear of the same item from both the click and the
// double-click.
void ComboboxCustom::onSmartComponentDoubleClicked(SmartComponent* component, const juce::MouseEvent&)
{
    if (!mIsOpen || !mCloseOnDoubleClick)
        return;
    const std::int32_t v = ItemIndexOf(component);
    if (v < 0)
        return;
    juce::Component::SafePointer<ComboboxCustom> self(this);
    SetValueIndex(v);
    if (self == nullptr)
        return;
    startTimer(std::max(1, mCloseTimerMs));
    mIsOpen = false;
    EmitClickOnItem(v);
}

// Keeps mIsOpen true to the screen when something else hides the panel. After a choice the flag is
// already false when the timer hides it, so nothing changes then.
bool ComboboxCustom::onSmartComponentVisibilityChange(SmartComponent* component, bool visible)
{
    if (mIsOpen && component == mCustomComponent && !visible)
        mIsOpen = false;
    return true;
}

// The loss of one button is handled like the loss of the panel: the whole binding is dropped. The
// part being deleted is itself left out of the RemoveListener calls.
void ComboboxCustom::onSmartComponentDeleted(SmartComponent* component)
{
    // Whichever part goes, the panel is no longer ours to place or open; the parts that stay stop
    // calling us.
    for (Button* item : mItems)
        if (item != nullptr && item != component)
            item->RemoveListener(this);
    if (mCloseButton != nullptr && mCloseButton != component)
        mCloseButton->RemoveListener(this);
    if (mCustomComponent != nullptr && mCustomComponent != component)
        mCustomComponent->RemoveListener(this);
    // With this null, the methods that open, place or refresh the panel return early, so a later
    // press on the combobox opens nothing.
    mCustomComponent = nullptr;
    mCloseButton = nullptr;
    mItems.clear();
    mIsOpen = false;
    // A pending delayed close no longer has a panel to hide.
    stopTimer();
}

void ComboboxCustom::timerCallback()
{
    // JUCE timers repeat until stopped; stopping here makes the delayed close happen once per
    // choice.
    stopTimer();
    if (mCustomComponent != nullptr)
        mCustomComponent->Hide({});
}

} // namespace Kestova::JuceKestovaLib
