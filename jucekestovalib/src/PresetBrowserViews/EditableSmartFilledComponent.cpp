// The value list that takes new values in its last item.

#include "jucekestovalib/src/PresetBrowserViews/EditableSmartFilledComponent.h"

#include "basictools/xml/XmlTools.h"
#include "jucekestovalib/src/PresetBrowserViews/EditableButton.h"

#include <algorithm>
#include <cctype>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

// Toggle reports for the last active item drive this code. Switched on, that item widens to the
// edit width; switched off, its text is taken as the result of the typing. A value then passes
// through AddName, the change record if one is kept, the selection and, when it was not listed
// before, mAddOrRemoveNames, before the items are laid out again. The edit width comes from the
// node once, when the list is created.
std::unique_ptr<SmartComponent> EditableSmartFilledComponent::Create(XmlNode* element, const std::string& name,
                                                                     BuilderContext& context)
{
    return std::make_unique<EditableSmartFilledComponent>(name, GetSmartFilledComponentAttribute(element, context),
                                                          ReadEditWidth(element));
}

int EditableSmartFilledComponent::ReadEditWidth(const XmlNode* element)
{
    const XmlAttribute* at = element != nullptr ? element->first_attribute("edit-width") : nullptr;
    if (at == nullptr)
        return kDefaultEditWidth;
    const std::string text(at->value(), at->value_size());
    int value = 0;
    bool digits = false;
    // Stops at the first character that is not a digit: "120px" gives 120, while "px" or "-5"
    // gives the default. The cap is applied at each digit, so a long number cannot overflow the
    // int.
    for (const char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            break;
        digits = true;
        value = std::min(value * 10 + (c - '0'), 100000);
    }
    return digits ? value : kDefaultEditWidth;
}

EditableSmartFilledComponent::EditableSmartFilledComponent(const std::string& name,
                                                           const SmartFilledComponentAttributes& attributes,
                                                           int editWidth)
    : SmartFilledComponent(name, attributes), mEditWidth(editWidth)
{
    // A click never reads the Ctrl key: every click adds or drops one value.
    mModifierSelection = false;
}

void EditableSmartFilledComponent::onSmartComponentToggled(SmartComponent* component)
{
    auto* item = dynamic_cast<EditableButton*>(component);
    // The count tests must stand before the index: with no active item, mActiveCount - 1 would
    // point outside mItems.
    if (mUpdatingItem || item == nullptr || mActiveCount == 0 || mActiveCount > mItems.size() ||
        item != mItems[mActiveCount - 1])
        return;
    if (item->GetToggleState()) {
        item->setSize(static_cast<int>(static_cast<float>(mEditWidth) * GetScale()), item->getHeight());
        Reorganize();
        return;
    }
    const std::string text = item->GetText();
    if (text == kAddElementText) {
        Reorganize();
        return;
    }
    if (text.empty()) {
        item->SetText(kAddElementText);
        Reorganize();
        return;
    }
    // Selection and names are copied before AddName, so `known` and `listed` describe the list
    // without the new value.
    std::vector<std::string> selected = GetSelectedItems();
    const bool known = std::find(selected.begin(), selected.end(), text) != selected.end();
    const std::vector<std::string> names = GetNames();
    const bool listed = std::find(names.begin(), names.end(), text) != names.end();
    AddName(text);
    if (mRecordChanges)
        mChanges.push_back({text, true});
    if (!known)
        selected.push_back(text);
    SetSelectedNames(selected, false);
    if (!listed)
        mAddOrRemoveNames(text, 1);
    Reorganize();
}

} // namespace Kestova::JuceKestovaLib
