#pragma once

// The menu of the browsable velocity editor's list button: a section header, one row per stored
// curve (custom rows: the curve's name, and for a user curve a delete mark at the row's right end),
// a separator and "Save As". A press on a delete mark deletes that user curve's file and shows the
// menu again without it; any other choice closes the menu. The row of the curve last loaded
// (unedited since) is drawn on a lightened hover colour. Rows are as tall as the editor's scale
// makes them. Lives on the stack while the menu is open; message thread only, modal.

#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib {

class VelocityCurveMenu;

// One curve's row; its name is the curve name.
class VelocityCurvePopupItem : public DeclarativeUI::SmartComponent
{
public:
    static constexpr const char* kDeleteGlyph = "\xEE\xA4\x85"; // U+E905 of the icon font

    VelocityCurvePopupItem(const std::string& name, bool isUserCurve, bool isCurrent, VelocityCurveMenu* menu);
    ~VelocityCurvePopupItem() override;

    // Puts a row at `id` of the menu's item list (replacing what was there) and into its JUCE menu.
    static void AddToMenu(VelocityCurveMenu& menu, int id, const std::string& name, bool isUserCurve, bool isCurrent);

    void mouseDown(const juce::MouseEvent& e) override;
    void PaintContent(juce::Graphics& g) override;

    bool IsUserCurve() const { return mIsUserPreset; }
    bool IsCurrent() const { return mIsCurrent; }
    // Where the delete mark stands, in the row's own pixels.
    juce::Rectangle<int> DeleteMarkBounds() const;

private:
    bool IsHighlightedInMenu() const;

    juce::Font mIconFont;
    bool mIsUserPreset;
    bool mIsCurrent;
    juce::Colour mHighlightedTextColour;
    VelocityCurveMenu* mMenu;
};

class VelocityCurveMenu
{
public:
    // Shows the menu and answers the chosen id (0: dismissed). Tests replace it; the default runs
    // JUCE's modal menu at the target.
    using Runner = std::function<int(VelocityCurveMenu& menu, juce::Component* target)>;
    static void SetRunner(Runner runner);

    // `userFolder`: the folder holding the user curves' "User" folder.
    VelocityCurveMenu(std::string userFolder, juce::Font font, juce::Colour hoverColour, juce::Colour textColour,
                      juce::Colour highlightedTextColour, int itemHeight);

    // Shows the menu until a choice that is not a deletion and answers it.
    int Run(juce::Component* listButton, int saveAsId);
    // Deletes the user curve of row `id` (1-based) from disk and from the rows; nothing for a
    // factory row or a file that is not there.
    void DeleteItem(int id);
    // The header, the rows 1..n, a separator and "Save As" with id n + 1.
    void Rebuild();

    juce::PopupMenu mMenu;
    std::string mUserFolder;
    std::vector<std::unique_ptr<VelocityCurvePopupItem>> mItems; // index id - 1
    bool mDeleteRequested = false;
    juce::Font mFont;
    juce::Colour mHoverColour;
    juce::Colour mTextColour;
    juce::Colour mHighlightedTextColour;
    int mItemHeight;
};

} // namespace Kestova::JuceKestovaLib
