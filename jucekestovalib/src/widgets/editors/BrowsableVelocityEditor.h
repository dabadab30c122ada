#pragma once

// The browsable velocity editor ("browsablevelocityeditor"): a velocity curve editor (its child
// "<name> Editor") with a list button ("<name> List Button") whose menu lists the stored curves,
// factory ones first: choosing one loads it into the editor (and from there to the engine),
// "Save As" stores the editor's curve as a user curve under a name the user types, and a press on
// a user curve's delete mark removes it (the menu then shows again). The factory curves are the
// bundle's; the user's are kept in the per-user product folder. The folders are read again at
// every opening of the menu.
// Message thread only; the menu and the save dialog are modal.

#include "basictools/xml/XmlTools.h"
#include "jucekestovalib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"
#include "jucekestovalib/src/widgets/editors/VelocityCurveFiles.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib {

namespace DeclarativeUI {
struct BuilderContext;
}

class Button;
class VelocityCurveEditor;
class VelocityCurveMenu;

class BrowsableVelocityEditor : public DeclarativeUI::SmartComponent, public DeclarativeUI::ISmartComponentListener
{
public:
    static constexpr const char* kMenuTitle = "Velocity Curve Presets";
    static constexpr int kLoadedItemHeight = 52; // a menu row's height at the size the editor was loaded with

    explicit BrowsableVelocityEditor(const std::string& name);
    ~BrowsableVelocityEditor() override;

    // "browser-text-color" and "browser-hover-color", on the node then on its style.
    static std::unique_ptr<BrowsableVelocityEditor> Create(XmlNode* node, const std::string& name,
                                                           DeclarativeUI::BuilderContext& context);

    void UpdateAfterChildrenLoading() override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;

    void ScanCurves();
    // Loads a stored curve into the editor; a damaged file leaves the editor as it was.
    void LoadProfile(const std::string& name, bool user, int index);
    // Stores the editor's curve as "<name>.vel" among the user curves; false (with the message)
    // for a refused name or a failed write.
    bool SaveCurve(const std::string& name, std::string& error);
    // The menu of the current lists: the header, ids 1..n the curves, n + 1 "Save As".
    std::unique_ptr<VelocityCurveMenu> BuildMenu();
    // What a choice from the menu does: a curve's id loads it, n + 1 opens the save dialog.
    void Choose(int id);
    // A menu row's height now: 52 at the size the editor was loaded with, scaled with it.
    int MenuItemHeight() const;

    // The factory curves' folder; the user's curves then lie there too unless SetUserCurveFolder
    // names their own.
    void SetCurveFolder(const std::string& folder) { mCurveFolder = mUserCurveFolder = folder; }
    void SetUserCurveFolder(const std::string& folder) { mUserCurveFolder = folder; }
    const std::string& GetCurveFolder() const { return mCurveFolder; }
    const std::string& GetUserCurveFolder() const { return mUserCurveFolder; }
    const std::vector<VelocityCurveFiles::Entry>& GetCurves() const { return mCurves; }
    const std::string& GetCurrentName() const { return mCurrentName; }
    int GetCurrentIndex() const { return mCurrentIndex; }
    VelocityCurveEditor* GetEditor() const { return mVelocityEditor; }

    juce::Colour mTextColour{0x00000000u};
    juce::Colour mHoverColour{0x00000000u};

private:
    void OpenSaveDialog();

    VelocityCurveEditor* mVelocityEditor = nullptr;
    Button* mListButton = nullptr;
    std::vector<VelocityCurveFiles::Entry> mCurves;
    std::string mCurrentName;
    int mCurrentIndex = -1;
    float mItemHeightScale = 0.0f;
    std::string mCurveFolder;
    std::string mUserCurveFolder;
};

} // namespace Kestova::JuceKestovaLib
