#pragma once

// Small helpers for the menus the widgets and the browser build.

#include <juce_gui_basics/juce_gui_basics.h>

namespace Kestova::JuceKestovaLib {

// A separator, unless the menu is empty or already ends with one (so that optional groups of
// entries never leave two separators in a row, or one at the top).
inline void AddSeparator(juce::PopupMenu& menu)
{
    juce::PopupMenu::MenuItemIterator items(menu);
    const juce::PopupMenu::Item* last = nullptr;
    while (items.next())
        last = &items.getItem();
    if (last != nullptr && !last->isSeparator)
        menu.addSeparator();
}

} // namespace Kestova::JuceKestovaLib
