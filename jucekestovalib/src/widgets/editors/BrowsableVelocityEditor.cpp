// The browsable velocity editor: the curve menu, loading a stored curve into the editor and the
// save dialog.

#include "jucekestovalib/src/widgets/editors/BrowsableVelocityEditor.h"

#include "basictools/log/Log.h"
#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/graphics/KColour.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucekestovalib/src/dialogs/KestovaDialog.h"
#include "jucekestovalib/src/widgets/Button.h"
#include "jucekestovalib/src/widgets/editors/VelocityCurveEditor.h"
#include "jucekestovalib/src/widgets/editors/VelocityCurveMenu.h"

#include <filesystem>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

// Links a list button to a popup of stored velocity curves and moves curves between files and the
// child curve editor. A click on the button rescans the folders, builds the menu from mCurves,
// runs it, scans again and hands the chosen id to Choose, which loads a curve or opens the save
// dialog. Menu ids are positions in mCurves plus one, so the list and the ids must come from the
// same folder contents. The child pointers are null until UpdateAfterChildrenLoading has looked
// them up, and the methods that use them check for that.
BrowsableVelocityEditor::BrowsableVelocityEditor(const std::string& name)
    : SmartComponent(name)
    , ISmartComponentListener(name)
    , mCurveFolder(VelocityCurveFiles::DefaultCurveFolder())
    , mUserCurveFolder(VelocityCurveFiles::DefaultUserCurveFolder())
{
    // Works on the default folders, since it runs before a caller can set others; folders named
    // later through the setters are not covered by this call.
    VelocityCurveFiles::AdoptUserCurves(mCurveFolder, mUserCurveFolder);
}

BrowsableVelocityEditor::~BrowsableVelocityEditor()
{
    // The pointer is null when no button was found or when onSmartComponentDeleted has already
    // cleared it.
    if (mListButton != nullptr)
        mListButton->RemoveListener(this);
}

std::unique_ptr<BrowsableVelocityEditor> BrowsableVelocityEditor::Create(XmlNode* node, const std::string& name,
                                                                         BuilderContext& context)
{
    auto widget = std::make_unique<BrowsableVelocityEditor>(name);
    // The style is looked up once and serves both colours; an attribute found on neither node nor
    // style leaves its colour at transparent black.
    const XmlNode* style =
        GetStyleNode(FindAttribute("predefined-style", node, nullptr), context.mStyles, context.mStringConstants);
    if (const XmlAttribute* a = FindAttribute("browser-text-color", node, style))
        widget->mTextColour = KColour::GetColourFromAttribute(a, context);
    if (const XmlAttribute* a = FindAttribute("browser-hover-color", node, style))
        widget->mHoverColour = KColour::GetColourFromAttribute(a, context);
    return widget;
}

void BrowsableVelocityEditor::UpdateAfterChildrenLoading()
{
    // The children are found by name: a widget called "Velo" needs "Velo Editor" and "Velo List
    // Button". A missing child or one of another type gives null.
    const std::string name = getName().toStdString();
    // The current editor: this product's builder makes it for "velocitycurveeditor" (the older one
    // only for the maker's other product), so that is the child the curve list loads into.
    mVelocityEditor = dynamic_cast<VelocityCurveEditor*>(GetChild(name + " Editor", false));
    mListButton = dynamic_cast<Button*>(GetChild(name + " List Button", false));
    if (mListButton != nullptr)
        mListButton->AddListener(this);
    ScanCurves();
    // The name the save dialog proposes before any curve was loaded.
    mCurrentName = "\xFF";
    // Fixes the ratio of row height to widget height at load: 52 / 208 = 0.25, so a widget later
    // grown to 416 gets rows of 104. With no height yet the ratio stays 0 and MenuItemHeight
    // answers 52.
    if (getHeight() > 0)
        mItemHeightScale = static_cast<float>(kLoadedItemHeight) / static_cast<float>(getHeight());
}

int BrowsableVelocityEditor::MenuItemHeight() const
{
    return mItemHeightScale > 0.0f ? static_cast<int>(static_cast<float>(getHeight()) * mItemHeightScale)
                                   : kLoadedItemHeight;
}

void BrowsableVelocityEditor::onSmartComponentDeleted(SmartComponent* component)
{
    if (component == mListButton)
        mListButton = nullptr;
}

void BrowsableVelocityEditor::ScanCurves()
{
    mCurves = VelocityCurveFiles::Scan(mCurveFolder, mUserCurveFolder);
}

std::unique_ptr<VelocityCurveMenu> BrowsableVelocityEditor::BuildMenu()
{
    // The button's font and text colour are used so that the menu matches it; without a button the
    // widget's own stand in.
    const juce::Font font = mListButton != nullptr ? mListButton->GetEffectiveFont() : GetEffectiveFont();
    const juce::Colour text = mListButton != nullptr ? mListButton->GetTextColour() : GetTextColour();
    auto menu = std::make_unique<VelocityCurveMenu>(mUserCurveFolder, font, mHoverColour, text, mTextColour, MenuItemHeight());
    menu->mMenu.addSectionHeader(kMenuTitle);
    // The current curve is marked only while the editor still holds it unchanged. A mCurrentIndex
    // of -1 matches no row.
    const bool unchanged = mVelocityEditor != nullptr && !mVelocityEditor->IsModified();
    for (std::size_t i = 0; i < mCurves.size(); ++i)
        VelocityCurvePopupItem::AddToMenu(*menu, static_cast<int>(i) + 1, mCurves[i].name, mCurves[i].user,
                                          unchanged && static_cast<int>(i) == mCurrentIndex);
    menu->mMenu.addSeparator();
    menu->mMenu.addItem(static_cast<int>(mCurves.size()) + 1, "Save As");
    return menu;
}

void BrowsableVelocityEditor::Choose(int id)
{
    const int count = static_cast<int>(mCurves.size());
    // With three curves, id 2 loads mCurves[1] and id 4 opens the save dialog; 0 or any other
    // number does nothing.
    if (id >= 1 && id <= count) {
        // A copy, so that the name passed by reference does not point into mCurves, which
        // ScanCurves replaces.
        const VelocityCurveFiles::Entry entry = mCurves[static_cast<std::size_t>(id - 1)];
        LoadProfile(entry.name, entry.user, id - 1);
    } else if (id == count + 1) {
        OpenSaveDialog();
    }
}

void BrowsableVelocityEditor::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    // The null test matters when there is no button: a null component would otherwise equal the
    // null mListButton.
    if (component == nullptr || component != mListButton)
        return;
    ScanCurves();
    std::unique_ptr<VelocityCurveMenu> menu = BuildMenu();
    // Run is given the highest id, that of "Save As", which is the curve count plus one.
    const int id = menu->Run(mListButton, static_cast<int>(mCurves.size()) + 1);
    // The menu is destroyed before the choice is acted on, so it is gone when the save dialog
    // opens.
    menu.reset();
    // The listing again: the ids the menu answers count the curves left after its deletions.
    ScanCurves();
    Choose(id);
}

void BrowsableVelocityEditor::LoadProfile(const std::string& name, bool user, int index)
{
    if (mVelocityEditor == nullptr)
        return;
    std::vector<VelocityCurveFiles::Point> points;
    const VelocityCurveFiles::LoadStatus status = VelocityCurveFiles::Load(user ? mUserCurveFolder : mCurveFolder, name, user, points);
    // A malformed file makes the widget forget its current curve: no row is marked and the save
    // dialog proposes an empty name. The editor's points are not touched.
    if (status == VelocityCurveFiles::LoadStatus::kMalformed) {
        mCurrentName.clear();
        mCurrentIndex = -1;
        return;
    }
    // Other failures leave the editor, the current name and the index as they were.
    if (status != VelocityCurveFiles::LoadStatus::kLoaded)
        return;
    try {
        mVelocityEditor->SetCurvePoints(points);
    } catch (const std::exception& e) {
        CLog::LogMessage("description", LOG_ERROR,
                         "Kestova::JuceKestovaLib::BrowsableVelocityEditor::LoadProfile [XML] Error on parse midi config "
                         "file ",
                         name, " : ", e.what());
        mCurrentName.clear();
        mCurrentIndex = -1;
        return;
    }
    // Reached only when the editor accepted the points; BuildMenu reads this flag to decide
    // whether the loaded curve is marked.
    mVelocityEditor->ClearModified();
    mCurrentName = name;
    mCurrentIndex = index;
}

bool BrowsableVelocityEditor::SaveCurve(const std::string& name, std::string& error)
{
    if (mVelocityEditor == nullptr) {
        error = "no curve editor";
        return false;
    }
    // Saving changes neither the current name nor the index, and the new curve enters mCurves at
    // the next ScanCurves.
    return VelocityCurveFiles::SaveUserCurve(mUserCurveFolder, name, mVelocityEditor->GetCurvePoints(), error);
}

void BrowsableVelocityEditor::OpenSaveDialog()
{
    // The callback captures this widget, so the widget must outlive the dialog. A failed save
    // shows its message in the dialog and answers false.
    auto dialog = std::make_unique<OkCancelDialog>(
        "Save current velocity curve", "Please choose a new name \nfor this velocity curve", [this](KestovaDialog* d) {
            std::string error;
            if (SaveCurve(d->GetAttributeValue("velcurve"), error))
                return true;
            d->ShowError(error, true);
            return false;
        });
    dialog->setSize(300, 130);
    dialog->SetDescription("Please choose a new name \nfor this velocity curve", 50);
    // The key must match the one the callback reads with GetAttributeValue.
    dialog->AddTextField("velcurve", "", mCurrentName);
    dialog->ShowModal();
}

} // namespace Kestova::JuceKestovaLib
