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

// The one-pixel area at a point of the screen, where a menu opened at the pointer hangs (a
// rectangle made from a point and a size: juce's two-point constructor would span from the
// screen's corner).
inline juce::Rectangle<int> PointArea(juce::Point<int> point)
{
    return {point.x, point.y, 1, 1};
}

} // namespace Kestova::JuceKestovaLib
