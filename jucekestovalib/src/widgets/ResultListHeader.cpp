// The result list's column header.

#include "jucekestovalib/src/widgets/ResultListHeader.h"

#include "jucekestovalib/src/DeclarativeUI/AttributeValue.h"
#include "jucekestovalib/src/graphics/KFont.h"
#include "jucekestovalib/src/widgets/Button.h"

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

namespace {

// Draws the column titles above a result list and turns button clicks into sort and title changes
// that listeners hear. The columns must exist before the children are loaded, because that step
// looks up the buttons of each one and only then lets painting begin. Layout turns relative column
// widths into pixels, which painting uses as they stand. Clicks change the column state first and
// then call the listeners. Deleted buttons are cleared from the columns, so the loops over buttons
// test for null. One menu runner is shared by all headers.
ResultListHeader::MenuRunner& ResultListHeaderRunner()
{
    static ResultListHeader::MenuRunner runner;
    return runner;
}

// The icon font's carets: up (U+F0D8) for ascending, down (U+F0D7) for descending.
constexpr const char* kCaretUp = "\xEF\x83\x98";
constexpr const char* kCaretDown = "\xEF\x83\x97";

} // namespace

// An empty runner brings back the popup menu's own display, since the click handler tests the
// runner before calling it.
void ResultListHeader::SetMenuRunner(MenuRunner runner)
{
    ResultListHeaderRunner() = std::move(runner);
}

ResultListHeader::ResultListHeader(const std::string& name, const ResultListAttributes& attributes)
    : SmartComponent(name), ISmartComponentListener(name + "_Listener"), mAttributes(attributes),
      mFontSize(attributes.mFontSize), mTitleFontSize(attributes.mTitleFontSize)
{
    RegisterSlot<void(const std::string&)>("SetTitleColor", [this](const std::string& text) {
        mAttributes.mTitleColour = AttributeValue::ParseUnsigned(text);
        repaint();
    });
    // In this class the colour reaches only the subtitle: the current sort button takes
    // GetTextColour() instead.
    RegisterSlot<void(const std::string&)>("SetTextActiveColor", [this](const std::string& text) {
        mAttributes.mActiveTextColour = AttributeValue::ParseUnsigned(text);
        repaint();
    });
}

ResultListHeader::~ResultListHeader()
{
    // The slots capture this, so their connections end before the members they write to are
    // destroyed.
    ExpireSlotConnections();
    for (Column& column : mColumns)
        for (Button* button : {column.mSortButton, column.mSelectorButton})
            if (button != nullptr)
                button->RemoveListener(this);
}

void ResultListHeader::UpdateAfterChildrenLoading()
{
    if (getWidth() > 0) {
        // Font sizes become fractions of the width at load, so text grows with the header: size 12
        // at width 300 gives 0.04, which paints at 24 when the width is 600. Zero width is left
        // out to avoid dividing by it.
        mTitleFontSize = mAttributes.mTitleFontSize / static_cast<float>(getWidth());
        mFontSize = mAttributes.mFontSize / static_cast<float>(getWidth());
    }
    const std::string name = getName().toStdString();
    for (std::size_t n = 0; n < mColumns.size(); ++n) {
        Column& column = mColumns[n];
        // Button names count from 1, columns from 0. A missing child or one that is no Button
        // gives null, and the column then works without that button.
        column.mSortButton = dynamic_cast<Button*>(GetChild(name + " Sort Button " + std::to_string(n + 1), true));
        column.mSelectorButton = dynamic_cast<Button*>(GetChild(name + " Sel Button " + std::to_string(n + 1), true));
        for (Button* button : {column.mSortButton, column.mSelectorButton})
            if (button != nullptr)
                button->AddListener(this);
    }
    // Needs the buttons found above, as it colours them.
    SetSortColumn(0);
    mLoaded = true;
}

// Changes only the current column and the button colours. It leaves the direction alone and calls
// no listener; an index out of range changes nothing.
void ResultListHeader::SetSortColumn(std::size_t column)
{
    if (column >= mColumns.size())
        return;
    mSortColumn = column;
    for (std::size_t j = 0; j < mColumns.size(); ++j) {
        Button* sort = mColumns[j].mSortButton;
        if (sort == nullptr)
            continue;
        const juce::Colour colour = j == column ? GetTextColour() : mAttributes.mSecondaryTextColour;
        sort->SetStateTextColours(colour, colour);
    }
}

// An unknown choice resets the index to 0 but keeps the current title. Repainting and telling
// listeners are left to the caller.
void ResultListHeader::SetColumnCell(std::size_t column, std::size_t choice)
{
    if (column >= mColumns.size())
        return;
    Column& c = mColumns[column];
    c.mChoiceIndex = 0;
    if (choice < c.mChoices.size()) {
        c.mChoiceIndex = choice;
        c.mTitle = c.mChoices[choice];
    }
}

void ResultListHeader::UpdateLayout()
{
    SmartComponent::UpdateLayout();
    for (Column& column : mColumns)
        for (Button* button : {column.mSortButton, column.mSelectorButton})
            if (button != nullptr)
                button->UpdateLayout();
    // Widths are cut to whole pixels. With width 400, padding 0.0625, relative width 0.5 and
    // margin 0.125: padding 25, total 350, column 175, margin 43, so text starts at 68, is 132
    // wide, and the next column starts at 200.
    const int w = getWidth();
    const int padding = static_cast<int>(static_cast<float>(w) * mAttributes.mPaddingX);
    const int total = w - 2 * padding;
    int x = padding;
    for (Column& column : mColumns) {
        column.mX = x;
        column.mWidth = static_cast<int>(static_cast<float>(total) * column.mRelativeWidth);
        const int margin = static_cast<int>(static_cast<float>(total) * column.mRelativeMargin);
        column.mTextX = x + margin;
        column.mTextWidth = column.mWidth - margin;
        x += column.mWidth;
    }
}

void ResultListHeader::PaintContent(juce::Graphics& g)
{
    if (!mLoaded)
        return;
    const int w = getWidth();
    const int h = getHeight();
    const int padding = static_cast<int>(static_cast<float>(w) * mAttributes.mPaddingX);
    const int usable = w - 2 * padding;
    const int quarter = mTitleText.empty() ? 0 : h / 4;
    const int top = 2 * quarter;
    g.setColour(GetBackgroundColour());
    g.fillRect(g.getClipBounds());
    // The sizes are font heights, as the result list sets its own: header and rows keep one size.
    if (mAttributes.mDisplayTitle && !mTitleText.empty()) {
        juce::Font font = KFont::GetInstance()->GetFont(mAttributes.mTitleFont);
        font.setHeight(static_cast<float>(w) * mTitleFontSize);
        g.setFont(font);
        g.setColour(mAttributes.mTitleColour);
        g.drawText(juce::String::fromUTF8(mTitleText.c_str()), padding, quarter, usable, top - quarter,
                   juce::Justification(33), false);
    }
    // Needs a title too: without one, the title line has no height.
    if (mAttributes.mDisplayTitle && !mSubtitleText.empty()) {
        juce::Font font = KFont::GetInstance()->GetFont(mAttributes.mFont);
        font.setHeight(static_cast<float>(w) * mTitleFontSize);
        g.setFont(font);
        g.setColour(mAttributes.mActiveTextColour);
        const int c = static_cast<int>(static_cast<float>(usable) * 0.25f);
        g.drawText(juce::String::fromUTF8(mSubtitleText.c_str()), c, quarter, usable - c, top - quarter,
                   juce::Justification(33), false);
    }
    juce::Font font = KFont::GetInstance()->GetFont(mAttributes.mFont);
    font.setHeight(static_cast<float>(w) * mFontSize);
    g.setFont(font);
    g.setColour(mAttributes.mHeaderColour);
    for (const Column& column : mColumns)
        g.drawText(juce::String::fromUTF8(column.mTitle.c_str()), column.mTextX, top, column.mTextWidth, h - top,
                   juce::Justification(column.mJustification), false);
    // Painted after the titles, so the one-pixel gaps between columns also cut through text that
    // reaches them.
    g.setColour(GetBackgroundColour());
    for (std::size_t j = 1; j < mColumns.size(); ++j)
        if (top < h)
            g.fillRect(mColumns[j].mX, top, 1, h - top);
    g.setColour(mAttributes.mBarColour);
    if (padding < w - padding)
        g.fillRect(padding, static_cast<int>(static_cast<float>(h) - 4.0f * GetScale()), w - 2 * padding, 1);
}

void ResultListHeader::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    for (std::size_t j = 0; j < mColumns.size(); ++j) {
        Column& column = mColumns[j];
        // The null test keeps a null component from matching a column that has no button.
        if (component != nullptr && component == static_cast<SmartComponent*>(column.mSortButton)) {
            // Only a click on the current sort column reverses it. Another column keeps its stored
            // direction, so its first click reports ascending and a second one descending.
            if (j == mSortColumn)
                column.mAscending = !column.mAscending;
            column.mSortButton->SetText(column.mAscending ? kCaretUp : kCaretDown);
            column.mSortButton->UpdateTextLayout();
            // Iterates over a copy, so a listener may add or remove listeners during the call.
            // GetSortColumn() still answers the previous column here.
            for (IListener* listener : std::set<IListener*>(mListeners))
                listener->OnSortChanged(static_cast<int>(j), static_cast<int>(column.mChoiceIndex), column.mAscending);
            SetSortColumn(j);
            return;
        }
        if (component != nullptr && component == static_cast<SmartComponent*>(column.mSelectorButton)) {
            juce::PopupMenu menu;
            for (std::size_t c = 0; c < column.mChoices.size(); ++c)
                menu.addItem(static_cast<int>(c) + 1, juce::String::fromUTF8(column.mChoices[c].c_str()), true,
                             c == column.mChoiceIndex);
            // The header can be deleted while the menu is open, so no member is touched afterwards
            // until this pointer has been tested.
            juce::Component::SafePointer<ResultListHeader> self(this);
            int result = 0;
            if (ResultListHeaderRunner()) {
                result = ResultListHeaderRunner()(menu, *column.mSelectorButton);
            } else {
#if JUCE_MODAL_LOOPS_PERMITTED
                result = menu.showMenu(juce::PopupMenu::Options().withTargetComponent(column.mSelectorButton));
#endif
            }
            if (self == nullptr || result <= 0)
                return;
            SetColumnCell(j, static_cast<std::size_t>(result - 1));
            for (IListener* listener : std::set<IListener*>(mListeners))
                listener->OnColumnChoiceChanged(static_cast<int>(j), result - 1, true);
            repaint();
            return;
        }
    }
}

// Forgets the button, so that later layouts, recolouring and the destructor skip it.
void ResultListHeader::onSmartComponentDeleted(SmartComponent* component)
{
    for (Column& column : mColumns) {
        if (component == static_cast<SmartComponent*>(column.mSortButton))
            column.mSortButton = nullptr;
        if (component == static_cast<SmartComponent*>(column.mSelectorButton))
            column.mSelectorButton = nullptr;
    }
}

} // namespace Kestova::JuceKestovaLib
