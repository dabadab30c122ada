// The cable manager's jack menus: the submenus the GUI XML declares, the menu of an input jack
// (connect to an output, remove, bypass) and of an output jack (connect an input, remove all),
// and the four slots that enable items and submenus at run time.

#include "jucekestovalib/src/widgets/CableManager.h"

#include "basictools/Exception.h"

#include <string>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

namespace {

// Ids share one number space: 0 is a dismissed menu, 1 and 2 are fixed commands, and from 10 up an
// id carries a position, so the entry for position 3 has id 13. Another command has to take an id
// from 3 to 9, or it would be read as a choice.
constexpr std::int32_t kRemoveId = 2;
constexpr std::int32_t kBypassId = 1;
constexpr std::int32_t kFirstChoiceId = 10;

// Adds nothing to an empty menu or after another separator, so a caller need not check what it has
// built so far.
void EndWithSeparator(std::vector<CableMenuEntry>& menu)
{
    if (!menu.empty() && menu.back().kind != CableMenuEntry::Kind::kSeparator)
        menu.push_back({CableMenuEntry::Kind::kSeparator, {}, 0, true, false, {}});
}

// Calls itself for the children of a submenu, which is complete before its parent receives it. Ids
// pass through unchanged, so a chosen id does not tell which submenu it came from.
void FillJuceMenu(juce::PopupMenu& menu, const std::vector<CableMenuEntry>& entries)
{
    for (const CableMenuEntry& e : entries) {
        switch (e.kind) {
        case CableMenuEntry::Kind::kHeader:
            menu.addSectionHeader(e.text);
            break;
        case CableMenuEntry::Kind::kSeparator:
            menu.addSeparator();
            break;
        case CableMenuEntry::Kind::kItem:
            menu.addItem(e.id, e.text, e.enabled, e.ticked);
            break;
        case CableMenuEntry::Kind::kSubMenu: {
            juce::PopupMenu sub;
            FillJuceMenu(sub, e.children);
            menu.addSubMenu(e.text, sub, e.enabled, nullptr, e.ticked);
            break;
        }
        }
    }
}

// The index runs through the items of all submenus as if they were one list: with submenus of 3
// and 2 items, index 3 is the first item of the second. A negative index or one past the last item
// changes nothing.
void SetItemEnabled(std::vector<CableSubMenu>& menus, int index, int enabled)
{
    if (index < 0)
        return;
    int n = 0;
    for (CableSubMenu& menu : menus)
        for (CableSubMenuItem& item : menu.items)
            if (n++ == index) {
                item.enabled = enabled != 0;
                return;
            }
}

// Here the index counts whole submenus in the order they were added. The flags of the items inside
// keep their values, and an index out of range is ignored.
void SetMenuEnabled(std::vector<CableSubMenu>& menus, int index, int enabled)
{
    if (index >= 0 && static_cast<std::size_t>(index) < menus.size())
        menus[static_cast<std::size_t>(index)].enabled = enabled != 0;
}

} // namespace

// "3_0__12" gives 3, 0 and 12: the empty token between two underscores is skipped, and so is one
// at either end. An empty order gives an empty list. A token without a leading number makes
// std::stoi throw, and that exception goes on to the caller.
std::vector<std::int32_t> CableManager::ParseDisplayOrder(const std::string& order)
{
    std::vector<std::int32_t> values;
    std::size_t at = 0;
    while (at < order.size()) {
        const std::size_t end = order.find('_', at);
        const std::string token = order.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (!token.empty())
            values.push_back(std::stoi(token));
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    return values;
}

// The values are input positions. The submenu is built in a local and appended after every value
// has passed, so a throw leaves the existing submenus as they were. A position listed twice is
// accepted and gives two items with the same id.
void CableManager::AddInputSubMenu(const std::string& title, const std::string& order)
{
    const std::string head = "display-order " + order + " attribute on component " + getName().toStdString();
    const char* where = "Kestova::JuceKestovaLib::CableManager::AddInputSubMenu";
    const std::vector<std::int32_t> values = ParseDisplayOrder(order);
    const auto names = static_cast<std::size_t>(mInputIds.empty() ? 0 : ItemCount(static_cast<std::int32_t>(mInputIds[0])));
    if (values.size() > names)
        throw CException(head + " not well formed (idxVstX_idxVstY_...)", where, 519);
    CableSubMenu menu{title, {}, true};
    for (const std::int32_t v : values) {
        // The cast turns a negative value into a huge one (-1 becomes 4294967295), so this one
        // comparison rejects both ends of the range.
        if (static_cast<std::uint32_t>(v) >= mInputIds.size())
            throw CException(head + " out of order for indexParam " + std::to_string(v), where, 527);
        menu.items.push_back({v, true});
    }
    mInputSubMenus.push_back(std::move(menu));
}

// The values are value indices of the first input's parameter, whose item count stands for all
// inputs: with 4 items, 0 to 3 are accepted. As with the input submenus, nothing is stored when a
// value is rejected.
void CableManager::AddOutputSubMenu(const std::string& title, const std::string& order)
{
    const std::string head = "display-order " + order + " attribute on component " + getName().toStdString();
    const char* where = "Kestova::JuceKestovaLib::CableManager::AddOutputSubMenu";
    const std::vector<std::int32_t> values = ParseDisplayOrder(order);
    const auto names = static_cast<std::uint32_t>(mInputIds.empty() ? 0 : ItemCount(static_cast<std::int32_t>(mInputIds[0])));
    if (values.size() > mInputIds.size())
        throw CException(head + " not well formed (idxVstX_idxVstY_...)", where, 548);
    CableSubMenu menu{title, {}, true};
    for (std::size_t j = 0; j < values.size(); ++j) {
        if (static_cast<std::uint32_t>(values[j]) >= names)
            throw CException(head + " out of order for indexParam " + std::to_string(values[j]), where, 556);
        if (j >= names)
            throw CException(head + " out of order for indexDisplay " + std::to_string(j), where, 560);
        menu.items.push_back({values[j], true});
    }
    mOutputSubMenus.push_back(std::move(menu));
}

// The items name inputs, and their ids carry the input's position. Names and enabled flags are
// copied at this moment, so the menu has to be built anew for each click.
std::vector<CableMenuEntry> CableManager::BuildOutputMenu(std::size_t j)
{
    std::vector<CableMenuEntry> menu;
    const std::vector<std::string> names = OutputNames();
    menu.push_back({CableMenuEntry::Kind::kHeader, j < names.size() ? names[j] : std::string(), 0, true, false, {}});
    for (const CableSubMenu& sub : mInputSubMenus) {
        CableMenuEntry entry{CableMenuEntry::Kind::kSubMenu, sub.title, 0, sub.enabled, false, {}};
        for (const CableSubMenuItem& item : sub.items)
            entry.children.push_back({CableMenuEntry::Kind::kItem, InputName(static_cast<std::size_t>(item.index)),
                                      item.index + kFirstChoiceId, item.enabled, false, {}});
        menu.push_back(std::move(entry));
    }
    // An output keeps no list of its cables: it is connected when some input's current value
    // equals its position. Once one is found, the remaining inputs are not read.
    bool connected = false;
    for (std::size_t k = 0; k < mInputIds.size(); ++k)
        connected = connected || GetValueIndex(k) == static_cast<std::int32_t>(j);
    if (connected) {
        EndWithSeparator(menu);
        menu.push_back({CableMenuEntry::Kind::kItem, "Remove Connections", kRemoveId, true, false, {}});
    }
    return menu;
}

// The items name outputs, and the one equal to the input's current value is ticked.
std::vector<CableMenuEntry> CableManager::BuildInputMenu(std::size_t k)
{
    std::vector<CableMenuEntry> menu;
    const std::int32_t current = GetValueIndex(k);
    menu.push_back({CableMenuEntry::Kind::kHeader, InputName(k), 0, true, false, {}});
    // The jack's own parameter names the values (all inputs share the list in a well-made bay).
    IParameterController* own = k < mInputIds.size() ? ControllerOf(static_cast<std::int32_t>(mInputIds[k])) : nullptr;
    const std::vector<std::string> names = own != nullptr ? own->GetTextArray() : OutputNames();
    for (const CableSubMenu& sub : mOutputSubMenus) {
        CableMenuEntry entry{CableMenuEntry::Kind::kSubMenu, sub.title, 0, sub.enabled, false, {}};
        for (const CableSubMenuItem& item : sub.items) {
            const auto index = static_cast<std::size_t>(item.index);
            entry.children.push_back({CableMenuEntry::Kind::kItem, index < names.size() ? names[index] : std::string(),
                                      item.index + kFirstChoiceId, item.enabled, item.index == current, {}});
            // The tick is passed up to the submenu, so the current connection can be found without
            // opening each one. With value 3, the item with id 13 and the submenu holding it are
            // both ticked.
            entry.ticked = entry.ticked || item.index == current;
        }
        menu.push_back(std::move(entry));
    }
    EndWithSeparator(menu);
    // Removal is judged by the jack's own none index, the bypass entry below by the manager's.
    // Without a jack at this position neither is offered.
    const CableInput* jack = GetInputJack(k);
    if (jack != nullptr && current != jack->GetNoneIndex())
        menu.push_back({CableMenuEntry::Kind::kItem, "Remove Connection", kRemoveId, true, false, {}});
    if (jack != nullptr && jack->GetBypassIndex() != -1 && current == mNoneIndex)
        menu.push_back({CableMenuEntry::Kind::kItem, "Bypass Default Connection", kBypassId, true, false, {}});
    return menu;
}

// Several inputs may hold the same output, so removal visits them all. The undo group is opened by
// the caller, which makes those writes one step.
void CableManager::ApplyOutputMenuResult(std::size_t j, std::int32_t id)
{
    if (id == kRemoveId) {
        for (std::size_t k = 0; k < mInputIds.size(); ++k)
            if (GetValueIndex(k) == static_cast<std::int32_t>(j))
                WriteConnection(k, mNoneIndex);
    } else if (id >= kFirstChoiceId) {
        // Id 12 from the menu of output 1 writes 1 to input 2. An input holds one value, so this
        // replaces the cable it had.
        WriteConnection(static_cast<std::size_t>(id - kFirstChoiceId), static_cast<std::int32_t>(j));
    }
}

// Removal writes the jack's own none index, matching the test that offered the entry. Ids 3 to 9
// do nothing.
void CableManager::ApplyInputMenuResult(std::size_t k, std::int32_t id)
{
    const CableInput* jack = GetInputJack(k);
    if (jack == nullptr)
        return;
    if (id == kRemoveId)
        WriteConnection(k, jack->GetNoneIndex());
    else if (id == kBypassId)
        WriteConnection(k, jack->GetBypassIndex());
    else if (id >= kFirstChoiceId)
        WriteConnection(k, id - kFirstChoiceId);
}

void CableManager::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event)
{
    if (!event.mods.isRightButtonDown())
        return;
    // Both positions are looked up before the menu opens, and a negative one means the component
    // is not a jack of that kind. An input match takes precedence.
    const std::int32_t k = InputPosition(component);
    const std::int32_t j = OutputPosition(component);
    if (k < 0 && j < 0)
        return;
    const std::vector<CableMenuEntry> entries = k >= 0 ? BuildInputMenu(static_cast<std::size_t>(k))
                                                       : BuildOutputMenu(static_cast<std::size_t>(j));
    // The menu runs its own loop: the editor may be closed meanwhile.
    juce::Component::SafePointer<CableManager> self(this);
    // Stays 0 where modal loops are not permitted and no replacement is set, so the click then
    // ends without a change.
    std::int32_t id = 0;
    if (mShowMenu) {
        id = mShowMenu(entries, *component);
    } else {
        juce::PopupMenu menu;
        FillJuceMenu(menu, entries);
        menu.setLookAndFeel(&getLookAndFeel());
#if JUCE_MODAL_LOOPS_PERMITTED
        id = menu.showMenu(juce::PopupMenu::Options().withTargetComponent(component));
#endif
    }
    // This test has to come before any member is touched, because the manager may have been
    // deleted while the menu was open. A dismissed menu leaves here too, so it adds no empty undo
    // step.
    if (self == nullptr || id == 0)
        return;
    // One step of the history per choice, with whatever the connection changes besides.
    OpenUndoGroup();
    if (k >= 0)
        ApplyInputMenuResult(static_cast<std::size_t>(k), id);
    else
        ApplyOutputMenuResult(static_cast<std::size_t>(j), id);
    CloseUndoGroup();
}

// These slots change stored flags, which are read when a menu is next built; a menu already open
// keeps the state it was built with.
void CableManager::SetInputMenuItemEnabled(int index, int enabled) { SetItemEnabled(mInputSubMenus, index, enabled); }
void CableManager::SetInputSubMenuEnabled(int index, int enabled) { SetMenuEnabled(mInputSubMenus, index, enabled); }
void CableManager::SetOutputMenuItemEnabled(int index, int enabled) { SetItemEnabled(mOutputSubMenus, index, enabled); }
void CableManager::SetOutputSubMenuEnabled(int index, int enabled) { SetMenuEnabled(mOutputSubMenus, index, enabled); }

} // namespace Kestova::JuceKestovaLib
