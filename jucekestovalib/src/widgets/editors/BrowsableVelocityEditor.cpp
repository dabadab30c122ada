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

#include <filesystem>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

namespace {

BrowsableVelocityEditor::MenuRunner& Runner()
{
    static BrowsableVelocityEditor::MenuRunner runner;
    return runner;
}

} // namespace

void BrowsableVelocityEditor::SetMenuRunner(MenuRunner runner)
{
    Runner() = std::move(runner);
}

BrowsableVelocityEditor::BrowsableVelocityEditor(const std::string& name)
    : SmartComponent(name)
    , ISmartComponentListener(name)
    , mCurveFolder(VelocityCurveFiles::DefaultCurveFolder())
    , mUserCurveFolder(VelocityCurveFiles::DefaultUserCurveFolder())
{
    VelocityCurveFiles::AdoptUserCurves(mCurveFolder, mUserCurveFolder);
}

BrowsableVelocityEditor::~BrowsableVelocityEditor()
{
    if (mListButton != nullptr)
        mListButton->RemoveListener(this);
}

std::unique_ptr<BrowsableVelocityEditor> BrowsableVelocityEditor::Create(XmlNode* node, const std::string& name,
                                                                         BuilderContext& context)
{
    auto widget = std::make_unique<BrowsableVelocityEditor>(name);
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
    const std::string name = getName().toStdString();
    mVelocityEditor = dynamic_cast<VelocityCurveEditor*>(GetChild(name + " Editor", false));
    mListButton = dynamic_cast<Button*>(GetChild(name + " List Button", false));
    if (mListButton != nullptr)
        mListButton->AddListener(this);
    ScanCurves();
    // The name the save dialog proposes before any curve was loaded.
    mCurrentName = "\xFF";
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

juce::PopupMenu BrowsableVelocityEditor::BuildMenu() const
{
    juce::PopupMenu menu;
    menu.addSectionHeader(kMenuTitle);
    const bool unchanged = mVelocityEditor != nullptr && !mVelocityEditor->IsModified();
    juce::PopupMenu deletions;
    for (std::size_t i = 0; i < mCurves.size(); ++i) {
        const int id = static_cast<int>(i) + 1;
        menu.addItem(id, mCurves[i].name, true, unchanged && static_cast<int>(i) == mCurrentIndex);
        if (mCurves[i].user)
            deletions.addItem(kDeleteIdBase + static_cast<int>(i), mCurves[i].name);
    }
    menu.addSeparator();
    menu.addItem(static_cast<int>(mCurves.size()) + 1, "Save As");
    if (deletions.getNumItems() > 0)
        menu.addSubMenu("Delete", deletions);
    return menu;
}

bool BrowsableVelocityEditor::Choose(int id)
{
    const int count = static_cast<int>(mCurves.size());
    if (id >= kDeleteIdBase && id < kDeleteIdBase + count) {
        const VelocityCurveFiles::Entry entry = mCurves[static_cast<std::size_t>(id - kDeleteIdBase)];
        if (entry.user && VelocityCurveFiles::DeleteUserCurve(mUserCurveFolder, entry.name))
            ScanCurves();
        return false;
    }
    if (id >= 1 && id <= count) {
        const VelocityCurveFiles::Entry entry = mCurves[static_cast<std::size_t>(id - 1)];
        LoadProfile(entry.name, entry.user, id - 1);
    } else if (id == count + 1) {
        OpenSaveDialog();
    }
    return true;
}

void BrowsableVelocityEditor::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    if (component == nullptr || component != mListButton)
        return;
    for (;;) {
        ScanCurves();
        juce::PopupMenu menu = BuildMenu();
        const int id = Runner() ? Runner()(menu, mListButton)
                                : menu.showMenu(juce::PopupMenu::Options().withTargetComponent(mListButton));
        if (Choose(id))
            break;
    }
    ScanCurves();
}

void BrowsableVelocityEditor::LoadProfile(const std::string& name, bool user, int index)
{
    if (mVelocityEditor == nullptr)
        return;
    std::vector<VelocityCurveFiles::Point> points;
    const VelocityCurveFiles::LoadStatus status = VelocityCurveFiles::Load(user ? mUserCurveFolder : mCurveFolder, name, user, points);
    if (status == VelocityCurveFiles::LoadStatus::kMalformed) {
        mCurrentName.clear();
        mCurrentIndex = -1;
        return;
    }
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
    return VelocityCurveFiles::SaveUserCurve(mUserCurveFolder, name, mVelocityEditor->GetCurvePoints(), error);
}

void BrowsableVelocityEditor::OpenSaveDialog()
{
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
    dialog->AddTextField("velcurve", "", mCurrentName);
    dialog->ShowModal();
}

} // namespace Kestova::JuceKestovaLib
