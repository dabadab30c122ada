#pragma once

// The model and file half of the tutorial editor. It edits one tutorial file at a time in place:
// the file's parsed document is kept, each "screen" element is mirrored by a TutoStep, and saving
// writes every step back into its element and the whole document to the file (through a
// temporary file and a rename), so that everything else the file holds passes through. Around
// that: creating, duplicating, loading, deleting and exporting tutorial files (only in the user's
// tutorial folder; names must be plain file names), saving the current sound as a step's preset,
// marking the current step's components on the running GUI and letting clicks add or remove
// them, spell-checking step texts, and making the player read the files again. The views observe
// it (TutoCompObserver). Message thread only.

#include "jucekestovalib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucekestovalib/src/Tutorials/editor/Spelling.h"
#include "jucekestovalib/src/Tutorials/editor/TutoStep.h"

#include "basictools/xml/XmlTools.h"

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

namespace Kestova::WrapperLib {
class IPresetManager;
}

namespace Kestova::JuceKestovaLib {
class TutorialAction;
class TutoZoneSelection;
namespace DeclarativeUI {
class SmartComponent;
class UIBuilder;
} // namespace DeclarativeUI
} // namespace Kestova::JuceKestovaLib

namespace Kestova::JuceKestovaLib::TutoEditor {

class TutoCompObserver
{
public:
    virtual ~TutoCompObserver() = default;
    virtual void Update() = 0;
};

class TutoEditorController : public DeclarativeUI::ISmartComponentListener
{
public:
    static constexpr std::int32_t kNotListed = 255;

    // Every pointer may be null.
    TutoEditorController(WrapperLib::IPresetManager* presetManager, TutorialAction* tutorialAction,
                         TutoZoneSelection* zoneSelection, DeclarativeUI::UIBuilder* uiBuilder);
    ~TutoEditorController() override;

    std::vector<std::string> GetTutorialNames() const;
    void LoadTutorial(const std::string& path);
    void AddStep();
    void DeleteStep(std::int32_t number);
    // A click on a component of this controller's GUI (others are ignored).
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;
    void RefreshHighlights();
    void SetHighlighted(bool on);
    bool SaveTutorial();
    bool ReloadTutorials();
    // False with `message` set when the name is refused or a file of that name exists.
    bool CreateTutorial(const std::string& name, bool duplicate, std::string& message);
    bool CreateTutorial(const std::string& name, bool duplicate)
    {
        std::string ignored;
        return CreateTutorial(name, duplicate, ignored);
    }
    void DeleteTutorial();
    // False (with `message`) when something could not be copied.
    bool ExportTutorials(const std::string& folder, bool all, std::string& message);
    void SaveStepPreset();
    void CheckSpelling(const std::string& text);

    // The folder the editor writes tutorial files into (the per-user one), and the shipped one
    // that is read after it; both default to the product's own.
    std::string GetTutorialsFolder() const { return userFolder; }
    void SetTutorialFolders(const std::string& user, const std::string& shipped);
    // Makes another step current: the overlay's zones go into the step being left first.
    void SelectStep(std::list<TutoStep>::iterator step);
    void ShowZonesOf(const TutoStep* step);
    void NotifyObservers();
    TutoStep* GetCurrentStep() { return currentStep == steps.end() ? nullptr : &*currentStep; }
    std::int32_t GetCurrentPosition() const;
    XmlDocument& GetDocument() { return *document; }
    XmlNode* GetRootNode() const { return rootNode; }
    const std::string& GetCurrentFile() const { return currentFile; }
    const std::vector<DeclarativeUI::SmartComponent*>& GetHighlighted() const { return highlighted; }
    bool HasSpellChecker() const { return spellChecker != nullptr; }
    DeclarativeUI::UIBuilder* GetBuilder() const { return uiBuilder; }
    // The message of the last refused or failed operation (shown by the toolbar).
    const std::string& GetLastError() const { return lastError; }

    // The members the views use directly.
    std::list<TutoStep> steps;
    std::list<TutoStep>::iterator currentStep;
    bool tutorialLoaded = false;
    bool componentPickMode = false;
    std::vector<std::string> spellWarnings;
    std::vector<TutoCompObserver*> observers;
    TutoZoneSelection* zoneSelection;
    TutorialAction* tutorialAction;
    std::int32_t currentTutorialIndex = 0;

private:
    std::function<float()> ScaleSource() const;
    void ResetDocument();

    WrapperLib::IPresetManager* presetManager;
    std::unique_ptr<XmlDocument> document;
    std::string documentText;
    XmlNode* rootNode = nullptr;
    std::vector<DeclarativeUI::SmartComponent*> highlighted;
    std::string currentFile;
    std::unique_ptr<Spelling> spellChecker;
    DeclarativeUI::UIBuilder* uiBuilder;
    std::string lastError;
    std::string userFolder;
    std::string shippedFolder;
};

// The listener the builder's components report to while a tutorial editor is open: it passes
// clicks and deletions on to every live controller. It is never destroyed, so that components
// that outlive an editor (the GUI being taken down with the window open) never reach a freed one.
DeclarativeUI::ISmartComponentListener& EditorClickRelay();

// Whether `name` may name a tutorial file: a plain file name (IsValidFileName) of at most 100
// bytes without any separator; `message` says why not.
bool IsAcceptableTutorialName(const std::string& name, std::string& message);

} // namespace Kestova::JuceKestovaLib::TutoEditor
