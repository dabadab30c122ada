#pragma once

// What several of the editor's tests share: pixel probes of a rendered screen and the look-up of
// a context menu's items.

#include <juce_graphics/juce_graphics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <string>

namespace ZephTest {

// True when one pixel of `area` is within `tolerance` of `colour` in each of red, green and blue.
inline bool AreaHolds(const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x) {
            const juce::Colour p = image.getPixelAt(x, y);
            if (std::abs(p.getRed() - colour.getRed()) <= tolerance &&
                std::abs(p.getGreen() - colour.getGreen()) <= tolerance &&
                std::abs(p.getBlue() - colour.getBlue()) <= tolerance)
                return true;
        }
    return false;
}

// The id of the first enabled item of `menu` (its submenus included) whose text is `text`; 0 when none is.
inline int IdOf(const juce::PopupMenu& menu, const std::string& text)
{
    juce::PopupMenu::MenuItemIterator it(menu, true);
    while (it.next())
        if (it.getItem().text.toStdString() == text && it.getItem().isEnabled)
            return it.getItem().itemID;
    return 0;
}

} // namespace ZephTest
