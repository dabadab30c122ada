// The sample browser's list widget and its rows.

#include "jucekestovalib/src/SampleBrowser/SampleBrowserList.h"

#include "basictools/log/Log.h"
#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucekestovalib/src/dialogs/MessagePopup.h"
#include "jucekestovalib/src/graphics/KColour.h"
#include "jucekestovalib/src/graphics/KFont.h"
#include "jucekestovalib/src/widgets/Button.h"
#include "jucekestovalib/src/widgets/ZoomableComponent.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

namespace {

constexpr const char* kRemoveGlyph = "\xEE\xA4\x85"; // U+E905 of the product's icon font
constexpr const char* kLogoGlyph = "\xEE\xA4\x80";   // U+E900

// The product's icon font; a resource folder without it gives the default font (the glyphs then
// show as plain characters) rather than a row that cannot be made.
juce::Font IconFont()
{
    // A failure to get the font is logged and answered with a plain 15-point font, so the row
    // constructor and UpdateLayout can call this without handling an exception themselves.
    try {
        return KFont::GetInstance()->GetFont("Kestova.ttf");
    } catch (const std::exception& e) {
        CLog::LogMessage("gui", LOG_ERROR, "Sample browser rows: ", e.what());
        return juce::Font(15.0f);
    }
}

} // namespace

// ---- Row ----------------------------------------------------------------------------------------

SampleBrowserItem::SampleBrowserItem(const std::string& name, bool readOnly, bool withLogo, const SampleRowStyle& style,
                                     bool noSampleRow, bool soundDesign)
    : SmartComponent(name), ISmartComponentListener(name), MouseEnterGroup(static_cast<SmartComponent&>(*this)),
      mReadOnly(readOnly), mNoSampleRow(noSampleRow), mStyle(style)
{
    SetText(ShownText(name, style.showExtension));
    SetEllipsize(true);
    // The remove glyph exists for rows that may be deleted, and for read-only rows too in sound
    // design mode. Everything below tests mRemove for null because a plain read-only row has none.
    if (!readOnly || soundDesign) {
        mRemove = std::make_unique<Button>(name + "_Remove", false);
        mRemove->SetFont(IconFont());
        mRemove->SetText(kRemoveGlyph);
        mRemove->SetAlphaHitTestOff(true); // the whole square takes the click, not only the glyph's strokes
        mRemove->AddListener(this);
        // Added without being made visible: the glyph appears when the mouse enters the row and
        // goes when it leaves.
        addChildComponent(mRemove.get());
    }
    if (readOnly && withLogo) {
        mLogo = std::make_unique<SmartComponent>(name + "_Logo");
        mLogo->SetFont(IconFont());
        mLogo->SetText(kLogoGlyph);
        // Clicks on the logo fall through to the row, so pressing it selects the row like any
        // other spot.
        mLogo->setInterceptsMouseClicks(false, false);
        addAndMakeVisible(mLogo.get());
    }
    ApplyStyle(style);
}

SampleBrowserItem::~SampleBrowserItem()
{
    // Unregisters before the member is destroyed, so that the button's destruction cannot call
    // back into a row that is itself being torn down.
    if (mRemove != nullptr)
        mRemove->RemoveListener(this);
}

std::string SampleBrowserItem::ShownText(const std::string& name, bool withExtension)
{
    // Cuts after the last separator of either kind, then at the last dot only. Without extension,
    // "kits/a.b.wav" gives "a.b". A dot in first place is kept, so ".wav" stays ".wav" instead of
    // becoming empty.
    const std::size_t slash = name.find_last_of("/\\");
    std::string last = slash == std::string::npos ? name : name.substr(slash + 1);
    if (!withExtension) {
        const std::size_t dot = last.find_last_of('.');
        if (dot != std::string::npos && dot != 0)
            last.resize(dot);
    }
    return last;
}

void SampleBrowserItem::ApplyStyle(const SampleRowStyle& style)
{
    // The whole style is replaced, including the text colour that SetRowColours writes.
    // mBorderColour lives outside the style and keeps its value.
    mStyle = style;
    // The text is derived again from the component name, which holds the full name. A change of
    // showExtension therefore works in both directions, since nothing was cut from the name
    // itself.
    SetText(ShownText(getName().toStdString(), style.showExtension));
    SetTextColour(style.textColour);
    SetFont(style.font);
    SetJustification(style.justification);
    SetHoverColour(style.hoverColour);
    if (mRemove != nullptr)
        mRemove->SetStateTextColours(style.textColour.withAlpha(static_cast<std::uint8_t>(0x19)), style.textColour);
    if (mLogo != nullptr)
        mLogo->SetTextColour(style.textColour);
    repaint();
}

void SampleBrowserItem::SetRowColours(juce::Colour text, juce::Colour border)
{
    // Only this row's copy of the style changes; the list's own style keeps the normal colours,
    // from which a deselected row is coloured again.
    mStyle.textColour = text;
    SetTextColour(text);
    if (mLogo != nullptr)
        mLogo->SetTextColour(text);
    if (mRemove != nullptr)
        mRemove->SetStateTextColours(text.withAlpha(static_cast<std::uint8_t>(0xB3)), text);
    mBorderColour = border;
    repaint();
}

void SampleBrowserItem::UpdateLayout()
{
    SmartComponent::UpdateLayout();
    const int h = getHeight(), w = getWidth();
    // Glyphs take 60% of the row height: a 30 pixel row gives 18. The lower bound keeps the font
    // height above zero while the row has no size yet.
    const float fontHeight = std::clamp(0.6f * static_cast<float>(h), 0.1f, 10000.0f);
    if (mRemove != nullptr) {
        // A square as wide as the row is high, at the right edge. PaintContent leaves out the same
        // h pixels when it places the text, so the two must change together.
        mRemove->setBounds(w - h, 0, h, h);
        mRemove->SetFont(IconFont().withHeight(fontHeight));
        mRemove->SetParentSize(h, h);
    }
    if (mLogo != nullptr) {
        mLogo->setBounds(0, 0, h, h);
        mLogo->SetFont(IconFont().withHeight(fontHeight));
        mLogo->SetParentSize(h, h);
    }
}

void SampleBrowserItem::PaintContent(juce::Graphics& g)
{
    const juce::Rectangle<float> area = getLocalBounds().toFloat();
    // A fully transparent hover colour, the default, means no hover background.
    if (mHovered && mStyle.hoverColour.getAlpha() != 0) {
        g.setColour(mStyle.hoverColour);
        g.fillRoundedRectangle(area, mStyle.cornerSize);
    }
    if (mStyle.borderThickness > 0.0f && mBorderColour.getAlpha() != 0) {
        g.setColour(mBorderColour);
        const float t = mStyle.borderThickness;
        // The stroke is centred on the outline, so insetting by half the thickness keeps all of it
        // within the row's bounds.
        g.drawRoundedRectangle(area.reduced(t * 0.5f), mStyle.cornerSize, t);
    }
    // The text lies after the logo and the margin, before the remove glyph.
    const int h = getHeight();
    // The text may start at 90% of the logo's square. With a width of 200, a height of 40, a
    // margin of 10, a logo and a remove glyph, left is 36 + 10 = 46 and width is 200 - 10 - 36 -
    // 40 = 114.
    const int logo = mLogo != nullptr ? static_cast<int>(0.9f * static_cast<float>(h)) : 0;
    const int remove = mRemove != nullptr ? h : 0;
    const int left = logo + mStyle.textMargin;
    const int width = getWidth() - mStyle.textMargin - logo - remove;
    // A row too narrow for its glyphs and margin draws no text, but its background and border are
    // already painted.
    if (width <= 0)
        return;
    g.setColour(GetTextColour());
    g.setFont(mStyle.font);
    // A justification of 1 is JUCE's plain "left", which says nothing about the vertical position;
    // it is replaced by centredLeft so that the text sits in the middle of the row. Other values
    // pass unchanged.
    g.drawText(juce::String::fromUTF8(GetText().c_str()), left, 0, width, h,
               juce::Justification(mStyle.justification == 1 ? juce::Justification::centredLeft : mStyle.justification),
               true);
}

void SampleBrowserItem::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    // A row that was given no container ignores the click. The row does not delete anything
    // itself: the container decides.
    if (component == mRemove.get() && mContainer != nullptr)
        mContainer->OnRemoveClicked(*this);
}

void SampleBrowserItem::onSmartComponentDeleted(SmartComponent* component)
{
    // The null test matters because a null component would otherwise equal an empty mRemove.
    if (component != mRemove.get() || mRemove == nullptr)
        return;
    // The button is detached and then released, not reset, because it is already being destroyed;
    // letting the unique_ptr delete it as well would free it twice.
    removeChildComponent(mRemove.get());
    static_cast<void>(mRemove.release()); // its owner is deleting it
}

void SampleBrowserItem::OnMouseEnterGroup(const juce::MouseEvent&)
{
    if (mRemove != nullptr)
        mRemove->Show("");
    mHovered = true;
    repaint();
}

void SampleBrowserItem::OnMouseExitGroup(const juce::MouseEvent&)
{
    if (mRemove != nullptr)
        mRemove->Hide("");
    mHovered = false;
    repaint();
}

// ---- List ---------------------------------------------------------------------------------------

SmartComponent* SampleBrowserList::OutermostSmartComponent(juce::Component* from)
{
    // Climbs to the very top and keeps the last match, so plain components in between do not stop
    // the search. `from` itself counts; the result is null when the chain holds no smart
    // component.
    SmartComponent* top = nullptr;
    for (juce::Component* c = from; c != nullptr; c = c->getParentComponent())
        if (auto* smart = dynamic_cast<SmartComponent*>(c))
            top = smart;
    return top;
}

SampleBrowserList::SampleBrowserList(const std::string& name) : SmartComponent(name), ISmartComponentListener(name) {}

// Rows go while the list is still whole, each one unregistered first.
SampleBrowserList::~SampleBrowserList() { RemoveRows(); }

void SampleBrowserList::RemoveRows()
{
    // Listener and child links are cut before clear() destroys the rows, so neither the list nor
    // JUCE's child array refers to a deleted row. The selected index and name are left as they
    // were.
    for (const std::unique_ptr<SampleBrowserItem>& row : mRows) {
        row->RemoveListener(this);
        removeChildComponent(row.get());
    }
    mRows.clear();
}

SampleBrowserItem& SampleBrowserList::AddRow(std::unique_ptr<SampleBrowserItem> row, bool atFront, std::size_t position)
{
    // Taken before the pointer is moved: the move transfers ownership, not the object, so the
    // reference stays good for the caller.
    SampleBrowserItem& added = *row;
    row->setVisible(true);
    addAndMakeVisible(row.get());
    row->AddListener(this);
    // `position` counts only with atFront, and is capped at the number of rows, so a value that is
    // too large appends.
    if (atFront)
        mRows.insert(mRows.begin() + static_cast<std::ptrdiff_t>(std::min(position, mRows.size())), std::move(row));
    else
        mRows.push_back(std::move(row));
    return added;
}

void SampleBrowserList::Rebuild(const std::string& folder, bool force, bool readOnly, bool withNoSampleRow)
{
    std::error_code error;
    // The error_code overload reports a failing lookup as "does not exist" instead of throwing. In
    // that case the old rows and mFolder stay.
    if (!std::filesystem::exists(std::filesystem::path(folder), error) || (folder == mFolder && !force))
        return;
    // Set before FillRows, which reads the folder through GetFolder().
    mFolder = folder;
    RemoveRows();
    FillRows(readOnly, withNoSampleRow);
    // Resizing the list can lead back into UpdateLayout; the flag makes that call return early, as
    // the rows have just been placed. The height comes from LayoutRows, so it has to run before
    // setBounds.
    mRebuilding = true;
    const int h = LayoutRows();
    setBounds(getX(), getY(), getWidth(), h);
    mRebuilding = false;
    repaint();
}

void SampleBrowserList::SelectItemByName(const std::string& name)
{
    if (name.empty()) {
        ClearSelection();
        return;
    }
    // Reset first, so a name that matches no row leaves nothing selected and the loop below gives
    // every row its normal colours.
    mSelectedName.clear();
    mSelectedIndex = -1;
    for (std::size_t i = 0; i < mRows.size(); ++i) {
        const std::string shown = [&] {
            // With extensions hidden the text is cut twice: "a.b.wav" becomes "a.b", then "a". The
            // name passed in must have the same short form to match.
            std::string text = SampleBrowserItem::ShownText(mRows[i]->getName().toStdString(), mStyle.showExtension);
            if (!mStyle.showExtension) // a.b.wav compares as a
                text = SampleBrowserItem::ShownText(text, false);
            return text;
        }();
        // The loop does not stop at a match, so if several rows show the same text, the last one
        // is selected.
        if (std::filesystem::path(name) == std::filesystem::path(shown)) {
            mSelectedName = name;
            mSelectedIndex = static_cast<std::int64_t>(i);
        }
    }
    for (std::size_t i = 0; i < mRows.size(); ++i) {
        const bool selected = static_cast<std::int64_t>(i) == mSelectedIndex;
        mRows[i]->SetRowColours(selected ? mStyle.selectedTextColour : mStyle.textColour,
                                selected ? mStyle.selectedBorderColour : mStyle.borderColour);
    }
    repaint();
}

void SampleBrowserList::ClearSelection()
{
    // The index is checked against the current rows because it can be left over from a longer
    // list: RemoveRows does not reset it.
    if (mSelectedIndex >= 0 && static_cast<std::size_t>(mSelectedIndex) < mRows.size())
        mRows[static_cast<std::size_t>(mSelectedIndex)]->SetRowColours(mStyle.textColour, mStyle.borderColour);
    mSelectedIndex = -1;
    mSelectedName.clear();
    repaint();
}

void SampleBrowserList::ClickRow(std::size_t index)
{
    if (index >= mRows.size())
        return;
    // Calls the concrete list directly, so the already-selected test in onSmartComponentClicked
    // does not apply. Only the index is stored afterwards; the name and the row colours are not
    // touched here.
    OnItemClicked(*mRows[index]);
    mSelectedIndex = static_cast<std::int64_t>(index);
}

void SampleBrowserList::ReadSelectionColours(XmlNode* node, BuilderContext& context)
{
    // An attribute found in neither place leaves the colour as it was.
    const XmlNode* style = GetStyleNode(node->first_attribute("predefined-style"), context.mStyles, context.mStringConstants);
    if (const XmlAttribute* a = FindAttribute("text-color-selected", node, style))
        mStyle.selectedTextColour = KColour::GetColourFromAttribute(a, context);
    if (const XmlAttribute* a = FindAttribute("border-color-selected", node, style))
        mStyle.selectedBorderColour = KColour::GetColourFromAttribute(a, context);
}

void SampleBrowserList::RefreshStyleSizes()
{
    // Kept apart from the colours because these values are read again at each layout, while the
    // colours are taken once after loading. Negative sizes become 0, and a list without a border
    // gives thickness 0, which makes the rows skip theirs.
    mStyle.font = GetFont();
    mStyle.textMargin = GetTextX();
    mStyle.borderThickness = HasBorder() ? std::max(0.0f, GetBorderThickness()) : 0.0f;
    mStyle.cornerSize = std::max(0.0f, GetCornerSize());
}

void SampleBrowserList::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    RefreshStyleSizes();
    mStyle.textColour = GetTextColour();
    mStyle.justification = GetJustification();
    mStyle.hoverColour = GetHoverColour();
    mStyle.borderColour = GetBorderColour();
}

void SampleBrowserList::InitAfterAllGUILoaded()
{
    SmartComponent::InitAfterAllGUILoaded();
    // The popup is searched from the outermost component, as it need not be an ancestor or sibling
    // of the list. A missing popup is an error here, at start-up, rather than at the first
    // deletion.
    SmartComponent* root = OutermostSmartComponent(this);
    mPopup = root != nullptr ? dynamic_cast<MessagePopup*>(root->GetChild("MessagePopup", true)) : nullptr;
    if (mPopup == nullptr)
        throw std::runtime_error("Mandatory component MessagePopup not found");
    // Only the nearest smart ancestor is considered. Plain JUCE components such as a viewport are
    // skipped, but a smart component of another kind in between makes the check below throw.
    for (juce::Component* c = getParentComponent(); c != nullptr; c = c->getParentComponent()) {
        if (dynamic_cast<SmartComponent*>(c) == nullptr)
            continue;
        mZoomable = dynamic_cast<ZoomableComponent*>(c);
        break;
    }
    if (mZoomable == nullptr)
        throw std::runtime_error("Parent of SampleBrowserList \"" + getName().toStdString() +
                                 "\" should be a zoomablecomponent");
}

void SampleBrowserList::UpdateLayout()
{
    SmartComponent::UpdateLayout();
    if (mRebuilding)
        return;
    RefreshStyleSizes();
    LayoutRows();
}

void SampleBrowserList::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    auto* row = dynamic_cast<SampleBrowserItem*>(component);
    // A row whose name equals the selected name is not reported again.
    if (row == nullptr || row->getName().toStdString() == mSelectedName)
        return;
    OnItemClicked(*row);
}

void SampleBrowserList::AutoScrollTo(const SampleBrowserItem& row)
{
    // Null until InitAfterAllGUILoaded has found the parent.
    if (mZoomable == nullptr)
        return;
    juce::Viewport& viewport = mZoomable->GetViewport();
    const juce::Rectangle<int> inViewport = viewport.getLocalArea(&row, row.getLocalBounds());
    // autoScroll is made for dragging: it scrolls when a mouse position comes near an edge. The
    // row's centre is passed as that position and half its height as the border, so a 30 pixel row
    // centred at y = 10 moves by 5 and is then fully in view. The list's height as top speed lets
    // one call cover the distance.
    viewport.autoScroll(inViewport.getX(), inViewport.getCentreY(), std::max(1, row.getHeight() / 2),
                        std::max(1, getHeight()));
}

void SampleBrowserList::OnRemoveClicked(SampleBrowserItem& row)
{
    if (mPopup == nullptr)
        return;
    // A copy of the name, not the row, goes into the callback: the popup answers later, and the
    // row may have been replaced by then.
    const std::string name = row.getName().toStdString();
    mPopup->Reset();
    mPopup->SetTitle("Warning");
    mPopup->SetMessage(GetDeleteConfirmationText(name));
    mPopup->SetButton(0, "Ok", [this, name] {
        DeleteItem(name);
        return true;
    }, true);
    mPopup->SetButton(1, "Cancel", [] { return true; }, true);
    mPopup->Show("");
}

} // namespace Kestova::JuceKestovaLib
