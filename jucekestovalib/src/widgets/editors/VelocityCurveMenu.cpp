// The velocity curve menu: its custom rows (name, delete mark, current row) and the modal loop that
// shows it again after a deletion.

#include "jucekestovalib/src/widgets/editors/VelocityCurveMenu.h"

#include "basictools/log/Log.h"
#include "jucekestovalib/src/graphics/KFont.h"
#include "jucekestovalib/src/widgets/editors/BrowsableVelocityEditor.h"
#include "jucekestovalib/src/widgets/editors/VelocityCurveFiles.h"

#include <algorithm>
#include <utility>

namespace Kestova::JuceKestovaLib {

namespace {

VelocityCurveMenu::Runner& MenuRunner()
{
    // One runner for all menus, made at first use. It starts empty, and Run takes an empty runner
    // as the sign to show JUCE's own menu.
    static VelocityCurveMenu::Runner runner;
    return runner;
}

// The product's icon font; without it the mark shows as a plain character.
juce::Font IconFont()
{
    try {
        return KFont::GetInstance()->GetFont("Kestova.ttf");
    } catch (const std::exception& e) {
        CLog::LogMessage("gui", LOG_ERROR, "Velocity curve menu: ", e.what());
        return juce::Font(15.0f);
    }
}

// The current row's ground: the hover colour taken a sixth of the way to white, alpha kept.
juce::Colour CurrentRowGround(juce::Colour c)
{
    // Integer arithmetic that stays within 0..255: 0 becomes 255 - 1275 / 6 = 43, and 255 stays
    // 255.
    const auto towardWhite = [](juce::uint8 v) { return static_cast<juce::uint8>(255 - (255 - v) * 5 / 6); };
    return juce::Colour(towardWhite(c.getRed()), towardWhite(c.getGreen()), towardWhite(c.getBlue()), c.getAlpha());
}

} // namespace

// ---- Rows -----------------------------------------------------------------------------------------

VelocityCurvePopupItem::VelocityCurvePopupItem(const std::string& name, bool isUserCurve, bool isCurrent,
                                               VelocityCurveMenu* menu)
    : SmartComponent(name), mIconFont(IconFont()), mIsUserPreset(isUserCurve), mIsCurrent(isCurrent),
      mHighlightedTextColour(menu != nullptr ? menu->mHighlightedTextColour : juce::Colour()), mMenu(menu)
{
}

VelocityCurvePopupItem::~VelocityCurvePopupItem() = default;

void VelocityCurvePopupItem::AddToMenu(VelocityCurveMenu& menu, int id, const std::string& name, bool isUserCurve,
                                       bool isCurrent)
{
    // Ids start at 1 because JUCE answers 0 for a dismissed menu.
    if (id < 1)
        return;
    // An id past the end grows the list, and ids skipped on the way stay null. DeleteItem and
    // Rebuild both step over null entries.
    if (menu.mItems.size() < static_cast<std::size_t>(id))
        menu.mItems.resize(static_cast<std::size_t>(id));
    auto item = std::make_unique<VelocityCurvePopupItem>(name, isUserCurve, isCurrent, &menu);
    item->SetFont(menu.mFont);
    item->SetTextColour(menu.mTextColour);
    item->SetHoverColour(menu.mHoverColour);
    if (isCurrent)
        item->SetBackgroundColour(CurrentRowGround(menu.mHoverColour));
    // JUCE keeps only a reference to the row, so the row has to outlive its entry in the menu;
    // mItems owns it. The `true` lets a click on the row choose it and close the menu.
    menu.mMenu.addCustomItem(id, *item, item->getWidth(), menu.mItemHeight, true, nullptr, juce::String::fromUTF8(name.c_str()));
    menu.mItems[static_cast<std::size_t>(id - 1)] = std::move(item);
}

bool VelocityCurvePopupItem::IsHighlightedInMenu() const
{
    // While the menu is open, JUCE puts the row inside a holder of its own, and that holder knows
    // whether the mouse or keyboard is on it. Without such a parent the row counts as not
    // highlighted.
    const auto* holder = dynamic_cast<const juce::PopupMenu::CustomComponent*>(getParentComponent());
    return holder != nullptr && holder->isItemHighlighted();
}

juce::Rectangle<int> VelocityCurvePopupItem::DeleteMarkBounds() const
{
    const int w = getWidth();
    // The last tenth of the row: at a width of 200 the box starts at 180 and is 20 wide.
    return {static_cast<int>(static_cast<float>(w) * 0.9f), 0, static_cast<int>(static_cast<float>(w) * 0.1f), getHeight()};
}

void VelocityCurvePopupItem::PaintContent(juce::Graphics& g)
{
    SmartComponent::PaintContent(g);
    const int w = getWidth();
    const int h = getHeight();
    const float fh = static_cast<float>(h);
    g.setColour(IsHighlightedInMenu() || mIsCurrent ? mHighlightedTextColour : GetTextColour());
    g.setFont(GetFont().withHeight(fh * 0.55f));
    g.drawText(getName(), static_cast<int>(static_cast<float>(w) * 0.09f), 0, static_cast<int>(static_cast<float>(w) * 0.9f),
               h, juce::Justification::centredLeft, true);
    if (mIsUserPreset) {
        // Centred on its box; the glyph may be wider than the box, so the box is widened about
        // its centre rather than letting the text layout drop the glyph.
        const juce::Font icon = mIconFont.withHeight(fh * 0.7f);
        const juce::String glyph = juce::String::fromUTF8(kDeleteGlyph);
        const juce::Rectangle<int> box = DeleteMarkBounds();
        const int glyphW = juce::roundToInt(icon.getStringWidthFloat(glyph)) + 2;
        g.setFont(icon);
        g.drawText(glyph, box.withSizeKeepingCentre(std::max(box.getWidth(), glyphW), box.getHeight()),
                   juce::Justification::centred, false);
    }
}

void VelocityCurvePopupItem::mouseDown(const juce::MouseEvent& e)
{
    // A press on the delete mark; the release on the row then chooses it, and the menu deletes.
    if (mIsUserPreset && mMenu != nullptr
        && static_cast<float>(juce::roundToInt(e.position.x)) > 0.93f * static_cast<float>(getWidth()))
        mMenu->mDeleteRequested = true;
    SmartComponent::mouseDown(e);
}

// ---- The menu -------------------------------------------------------------------------------------

void VelocityCurveMenu::SetRunner(Runner runner)
{
    // Holds for every menu run from now on; an empty runner brings JUCE's menu back.
    MenuRunner() = std::move(runner);
}

VelocityCurveMenu::VelocityCurveMenu(std::string userFolder, juce::Font font, juce::Colour hoverColour,
                                     juce::Colour textColour, juce::Colour highlightedTextColour, int itemHeight)
    : mUserFolder(std::move(userFolder)), mFont(std::move(font)), mHoverColour(hoverColour), mTextColour(textColour),
      mHighlightedTextColour(highlightedTextColour), mItemHeight(itemHeight)
{
}

int VelocityCurveMenu::Run(juce::Component* listButton, int /*saveAsId*/)
{
    for (;;) {
        const int id = MenuRunner() ? MenuRunner()(*this, listButton)
                                    : mMenu.showMenu(juce::PopupMenu::Options().withTargetComponent(listButton));
        // The flag is raised by a row's mouseDown while the menu is open. With no deletion asked
        // for, the id goes to the caller. After a deletion the rows close up and "Save As" moves
        // with them, from 6 to 5 when five rows become four, so the id has to be read against the
        // present size of mItems.
        if (!mDeleteRequested)
            return id;
        DeleteItem(id);
        Rebuild();
        // Without this reset the next plain choice would be taken for a deletion too.
        mDeleteRequested = false;
    }
}

void VelocityCurveMenu::DeleteItem(int id)
{
    // Turns away 0 (dismissed) and the id of "Save As", which is one past the last row.
    if (id < 1 || static_cast<std::size_t>(id) > mItems.size())
        return;
    const std::unique_ptr<VelocityCurvePopupItem>& item = mItems[static_cast<std::size_t>(id - 1)];
    if (item == nullptr || !item->IsUserCurve())
        return;
    // The row goes only when its file has gone, so a failed deletion leaves it listed. Erasing
    // destroys the component that mMenu still refers to, so Rebuild has to run before the menu is
    // shown again. `item` names the slot, not the row, and must not be used after the erase.
    if (VelocityCurveFiles::DeleteUserCurve(mUserFolder, item->getName().toStdString()))
        mItems.erase(mItems.begin() + (id - 1));
}

void VelocityCurveMenu::Rebuild()
{
    // A new menu drops all references to the old rows. Ids are given out afresh from the
    // positions, which keeps id - 1 as the index into mItems after a deletion.
    mMenu = juce::PopupMenu();
    mMenu.addSectionHeader(BrowsableVelocityEditor::kMenuTitle);
    for (std::size_t i = 0; i < mItems.size(); ++i)
        if (mItems[i] != nullptr)
            mMenu.addCustomItem(static_cast<int>(i) + 1, *mItems[i], mItems[i]->getWidth(), mItemHeight, true, nullptr,
                                mItems[i]->getName());
    mMenu.addSeparator();
    mMenu.addItem(static_cast<int>(mItems.size()) + 1, "Save As");
}

} // namespace Kestova::JuceKestovaLib
