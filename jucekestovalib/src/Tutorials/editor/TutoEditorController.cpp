/*
 * Edits one tutorial at a time, held twice: as a list of steps and as the XML document whose
 * "screen" nodes those steps point to. Loading builds both, adding or deleting a step changes both
 * in the same order, and saving writes the steps into their nodes before the document goes to
 * disk. The player learns of a change by having its whole list read again from the folders, which
 * is why the edits are saved before that reading. Component clicks arrive through one shared relay
 * and toggle names in the current step; steps.end() as the current step means that there is none.
 */
#include "jucekestovalib/src/Tutorials/editor/TutoEditorController.h"

#include "basictools/log/LogForms.h"
#include "basictools/resources/Resources.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilder.h"
#include "jucekestovalib/src/Preset/IPresetManager.h"
#include "jucekestovalib/src/Preset/InstrumentTable.h"
#include "jucekestovalib/src/PresetBrowser/PresetBrowserController.h"
#include "jucekestovalib/src/Tutorials/TutoZoneSelection.h"
#include "jucekestovalib/src/Tutorials/TutoListComponent.h"
#include "jucekestovalib/src/Tutorials/TutorialAction.h"
#include "jucekestovalib/src/Tutorials/TutorialFiles.h"
#include "jucekestovalib/src/Tutorials/TutorialFolders.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <unistd.h>

namespace Kestova::JuceKestovaLib::TutoEditor {

namespace fs = std::filesystem;

namespace {

constexpr const char* kDefaultTutorial =
    "<rootnode>\n\t<screen cond=\"next\" title=\"Empty Title\">\n\t</screen>\n</rootnode>";
constexpr std::uint32_t kOwnInstrument = 51;
constexpr std::size_t kMaxNameBytes = 100;

// Stores the text where the caller wants it and logs it. Callers that pass their own `message`
// copy it to `lastError` themselves.
void Fail(std::string& message, const std::string& text)
{
    message = text;
    KLOG_AT("Tutorials", LOG_ERROR, "[Tutorials] ", text);
}

bool Exists(const std::string& path)
{
    std::error_code error;
    return !path.empty() && fs::exists(path, error);
}

// Whether `path` lies inside `folder` (both made absolute and normal, links resolved where they exist).
bool IsInside(const std::string& path, const std::string& folder)
{
    if (path.empty() || folder.empty())
        return false;
    std::error_code error;
    const fs::path inner = fs::weakly_canonical(fs::absolute(path), error);
    if (error)
        return false;
    const fs::path outer = fs::weakly_canonical(fs::absolute(folder), error);
    if (error)
        return false;
    // Compares whole path components, not text: "/a/tutos2/x.xml" is not inside "/a/tutos", though
    // it begins with the same letters. The second test demands a component beyond the folder, so a
    // folder is not inside itself.
    const auto mismatch = std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end());
    return mismatch.first == outer.end() && mismatch.second != inner.end();
}

// Writes `bytes` to a temporary file beside `target` and renames it over `target`.
bool WriteThroughTemporary(const fs::path& target, const std::string& bytes, std::string& message)
{
    // A folder that could not be created is not reported here: opening the file below then fails
    // and gives the message.
    std::error_code error;
    fs::create_directories(target.parent_path(), error);
    // Lying beside the target, the file is on the same volume, so the rename can replace the
    // target in one step and readers never meet a half-written file. The process id keeps two
    // running processes from sharing one temporary file.
    const fs::path part = target.string() + ".part" + std::to_string(::getpid());
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Bytes still in the buffer could otherwise fail to be written only when the stream
        // closes, after the test below has passed.
        out.flush();
        if (!out) {
            out.close();
            fs::remove(part, error);
            Fail(message, "Could not write " + target.string());
            return false;
        }
    }
    fs::rename(part, target, error);
    if (error) {
        // A separate error code, because remove() would overwrite the reason that the message is
        // about to give.
        std::error_code ignored;
        fs::remove(part, ignored);
        Fail(message, "Could not write " + target.string() + ": " + error.message());
        return false;
    }
    return true;
}

// Leaves `bytes` as it was when the file cannot be opened.
bool ReadBytes(const fs::path& path, std::string& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream text;
    text << in.rdbuf();
    bytes = text.str();
    return true;
}

bool CopyThroughTemporary(const fs::path& from, const fs::path& to, std::string& message)
{
    std::string bytes;
    if (!ReadBytes(from, bytes)) {
        Fail(message, "Could not read " + from.string());
        return false;
    }
    return WriteThroughTemporary(to, bytes, message);
}

// Passes the events of components on to the controllers in `targets`, which enter the list in
// their constructor and leave it in their destructor.
class Relay : public DeclarativeUI::ISmartComponentListener
{
public:
    Relay() : ISmartComponentListener("Tuto Editor Listener") {}
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override
    {
        // The loop runs over a copy so that a click may add or remove controllers; the search then
        // skips one that has left the list since the copy was made.
        const std::vector<TutoEditorController*> copy = targets;
        for (TutoEditorController* target : copy)
            if (std::find(targets.begin(), targets.end(), target) != targets.end())
                target->onSmartComponentClicked(component, event);
    }
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override
    {
        // Needs no copy: the controllers' handler for deleted components does not change
        // `targets`.
        for (TutoEditorController* target : targets)
            target->onSmartComponentDeleted(component);
    }
    std::vector<TutoEditorController*> targets;
};

Relay& TheRelay()
{
    // Never destroyed (see EditorClickRelay).
    static Relay* relay = new Relay;
    return *relay;
}

} // namespace

DeclarativeUI::ISmartComponentListener& EditorClickRelay() { return TheRelay(); }

// Guards the names that become file names, whether typed for a new tutorial or taken from the
// player's list for an export. `message` is set only on refusal.
bool IsAcceptableTutorialName(const std::string& name, std::string& message)
{
    if (name.empty()) {
        message = "The tutorial needs a name.";
        return false;
    }
    // The limit counts bytes, so a name with accented UTF-8 letters reaches it with fewer
    // characters. The explicit length 4 brings the zero byte into the set of refused characters;
    // without it the string would end before that byte.
    if (name.size() > kMaxNameBytes || !IsValidFileName(name) ||
        name.find_first_of(std::string("/\\:\0", 4)) != std::string::npos) {
        message = "\"" + name + "\" can't name a tutorial file: use a plain name without / \\ : or dots at its ends.";
        return false;
    }
    return true;
}

// Each of the four pointers may be null, and the work that needs it is then left out.
// `currentStep` is initialised from `steps`, so the class must declare `steps` first.
TutoEditorController::TutoEditorController(WrapperLib::IPresetManager* manager, TutorialAction* action,
                                           TutoZoneSelection* zones, DeclarativeUI::UIBuilder* builder)
    : ISmartComponentListener("Tuto Editor Listener"), currentStep(steps.end()), zoneSelection(zones),
      tutorialAction(action), presetManager(manager), document(std::make_unique<XmlDocument>()), uiBuilder(builder)
{
    // A dictionary that is not found leaves its path empty: for either of the first two Open()
    // then answers null, while the third is merely not added.
    std::string paths[3];
    const char* names[3] = {"dictionary/en_US.aff", "dictionary/en_US.dic", "dictionary/en_US_kestova.dic"};
    for (int i = 0; i < 3; ++i) {
        std::string folder;
        if (Resources::GetInstance()->FindResourceFile(names[i], folder, true))
            paths[i] = folder + names[i];
    }
    TheRelay().targets.push_back(this);
    userFolder = TutorialAction::UserTutorialsFolder();
    if (const std::string resources = Resources::GetInstance()->GetResourcesFolder(); !resources.empty())
        shippedFolder = resources + "/gui_xml/tutorials";
    spellChecker = Spelling::Open(paths[0], paths[1], paths[2]);
    if (spellChecker == nullptr)
        KLOG_AT("Tutorials", LOG_NOTICE, "[Tutorials] No dictionary: spelling is off.");
}

TutoEditorController::~TutoEditorController()
{
    // Leaves the relay first, so that no further click or deletion is passed to an object being
    // taken down.
    auto& targets = TheRelay().targets;
    targets.erase(std::remove(targets.begin(), targets.end(), this), targets.end());
    // These are plain pointers: the loop relies on onSmartComponentDeleted() having taken out each
    // component that is gone.
    for (DeclarativeUI::SmartComponent* component : highlighted) {
        component->SetDebugFrame(false);
        component->repaint();
    }
    spellChecker.reset();
    if (zoneSelection != nullptr)
        zoneSelection->setVisible(false);
}

// The returned function asks the overlay at each call, so it gives the scale of that moment;
// without an overlay it answers 1.
std::function<float()> TutoEditorController::ScaleSource() const
{
    TutoZoneSelection* overlay = zoneSelection;
    return [overlay] { return overlay != nullptr ? overlay->GetScale() : 1.0f; };
}

// The steps point to nodes of the old document and must be gone before this is called. The text is
// cleared after the document that points into it, and `rootNode` is reset because its node went
// with that document.
void TutoEditorController::ResetDocument()
{
    document = std::make_unique<XmlDocument>();
    documentText.clear();
    rootNode = nullptr;
}

// Reads nothing by itself: the new folders count from the next save, reload or creation on.
void TutoEditorController::SetTutorialFolders(const std::string& user, const std::string& shipped)
{
    userFolder = user;
    shippedFolder = shipped;
}

// Keeps the order of the player's list, so that `currentTutorialIndex` can be used as an index
// into the answer, as the export does.
std::vector<std::string> TutoEditorController::GetTutorialNames() const
{
    std::vector<std::string> names;
    if (tutorialAction != nullptr)
        for (const Tutorial& tutorial : tutorialAction->GetTutorials())
            names.push_back(tutorial.mName);
    return names;
}

// Counted along the list from 0, so it is the step's place and not its `mNumber`; the two can
// differ once a step was inserted in the middle.
std::int32_t TutoEditorController::GetCurrentPosition() const
{
    if (currentStep == steps.end())
        return -1;
    return static_cast<std::int32_t>(std::distance(steps.begin(), std::list<TutoStep>::const_iterator(currentStep)));
}

void TutoEditorController::NotifyObservers()
{
    // The copy lets an observer's Update() change the list of observers without upsetting the
    // loop.
    const std::vector<TutoCompObserver*> copy = observers;
    for (TutoCompObserver* observer : copy)
        observer->Update();
}

// A null step empties the overlay.
void TutoEditorController::ShowZonesOf(const TutoStep* step)
{
    if (zoneSelection == nullptr)
        return;
    zoneSelection->zones.clear();
    if (step != nullptr)
        for (const juce::Rectangle<int>& zone : step->mZones)
            zoneSelection->zones.addWithoutMerging(zone);
    zoneSelection->Redraw();
}

void TutoEditorController::SelectStep(std::list<TutoStep>::iterator step)
{
    // The overlay holds what the user drew for the step being left. It is taken into that step
    // before ShowZonesOf() clears the overlay for the next one; in the other order the drawing
    // would be lost.
    if (zoneSelection != nullptr && currentStep != steps.end())
        currentStep->mZones.assign(zoneSelection->zones.begin(), zoneSelection->zones.end());
    currentStep = step;
    ShowZonesOf(GetCurrentStep());
    NotifyObservers();
    RefreshHighlights();
}

void TutoEditorController::LoadTutorial(const std::string& path)
{
    currentFile = path;
    if (!Exists(path))
        return;
    // Everything is read aside first: a file that cannot be read leaves the editor as it was.
    auto fresh = std::make_unique<XmlDocument>();
    std::string text;
    XmlNode* root = nullptr;
    std::list<TutoStep> read;
    try {
        root = xml_tools::ReadXMLFileRoot(path, *fresh, text, false);
        if (root == nullptr)
            throw std::runtime_error("no \"rootnode\" element");
        std::int32_t number = 0;
        for (XmlNode* screen = root->first_node("screen"); screen != nullptr; screen = screen->next_sibling("screen"))
            read.push_back(TutoStep::ReadFromScreen(number++, screen, ScaleSource()));
    } catch (const std::exception& error) {
        lastError = "The tutorial " + path + " could not be read: " + error.what();
        KLOG_AT("Tutorials", LOG_ERROR, "[Tutorials] ", lastError);
        return;
    }
    // The old steps go before the document their nodes lie in. This leaves `currentStep` pointing
    // to a step that no longer exists until it is set again below, so nothing in between may use
    // it.
    steps = std::move(read);
    document = std::move(fresh);
    // The document's nodes point into the text it was parsed from: both are kept together.
    documentText = std::move(text);
    rootNode = root;
    // The value doubles as the upper bound of the search, so that no index found can be mistaken
    // for it.
    currentTutorialIndex = kNotListed;
    if (tutorialAction != nullptr) {
        const std::vector<Tutorial>& tutorials = tutorialAction->GetTutorials();
        for (std::size_t i = 0; i < tutorials.size() && i < kNotListed; ++i)
            if (tutorials[i].mPath == path) {
                currentTutorialIndex = static_cast<std::int32_t>(i);
                break;
            }
    }
    tutorialLoaded = true;
    // A file without screens gives begin() == end(), hence no current step. SelectStep() is not
    // used here because it would first write the overlay's zones into a step of the tutorial just
    // replaced.
    currentStep = steps.begin();
    ShowZonesOf(GetCurrentStep());
    NotifyObservers();
    RefreshHighlights();
}

void TutoEditorController::AddStep()
{
    if (!tutorialLoaded || rootNode == nullptr)
        return;
    // The number is the count of steps before the insertion, whereas the place is after the
    // current step: with three steps and the first one current, the new step is given 3 and stands
    // second.
    TutoStep step = TutoStep::CreateWithScreen(static_cast<std::int32_t>(steps.size()), *document, ScaleSource());
    // Kept aside because the step itself is moved into the list before its node is placed in the
    // document.
    XmlNode* screen = step.mScreen;
    const auto where = currentStep == steps.end() ? steps.end() : std::next(currentStep);
    const auto added = steps.insert(where, std::move(step));
    // The new node goes before the node of the step that follows, so that the document has the
    // screens in list order, which is the order they are read back in. The parent is tested
    // because a node can serve as the position only if it is a child of the root.
    const auto following = std::next(added);
    if (following != steps.end() && following->mScreen != nullptr && following->mScreen->parent() == rootNode)
        rootNode->insert_node(following->mScreen, screen);
    else
        rootNode->append_node(screen);
    currentStep = added;
    ShowZonesOf(GetCurrentStep());
    NotifyObservers();
    RefreshHighlights();
}

void TutoEditorController::DeleteStep(std::int32_t number)
{
    const auto found =
        std::find_if(steps.begin(), steps.end(), [number](const TutoStep& step) { return step.mNumber == number; });
    if (found == steps.end())
        return;
    if (found->mScreen != nullptr && found->mScreen->parent() == rootNode && rootNode != nullptr)
        rootNode->remove_node(found->mScreen);
    // Moves off the step before erase() makes its iterator invalid: to the step before it, or from
    // the first step to the second. For a sole step, std::next() gives end(), which means no
    // current step.
    if (found == currentStep)
        currentStep = found == steps.begin() ? std::next(found) : std::prev(found);
    steps.erase(found);
    NotifyObservers();
    RefreshHighlights();
    ShowZonesOf(GetCurrentStep());
}

// Acts as a toggle: a click on a framed component takes it out of the current step, a click on an
// unframed one puts it in. Outside pick mode, or without a current step, clicks change nothing.
void TutoEditorController::onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent&)
{
    if (!tutorialLoaded || !componentPickMode || component == nullptr || currentStep == steps.end())
        return;
    // The zone overlay is the editor's own tool, never a step's component.
    if (zoneSelection != nullptr && component == zoneSelection)
        return;
    const std::string name = component->getName().toStdString();
    // A step stores only the name, and RefreshHighlights() finds the component again by it. A
    // component whose name leads the builder to another one could not be found again, so it is not
    // picked.
    if (uiBuilder != nullptr && uiBuilder->FindComponent(name) != component)
        return;
    TutoStep& step = *currentStep;
    const auto marked = std::find(highlighted.begin(), highlighted.end(), component);
    if (marked != highlighted.end()) {
        component->SetDebugFrame(false);
        component->repaint();
        // The name may stand in either list or in both, since RefreshHighlights() frames the
        // components of both.
        if (auto at = std::find(step.mComponents.begin(), step.mComponents.end(), name); at != step.mComponents.end())
            step.mComponents.erase(at);
        if (auto at = std::find(step.mListeners.begin(), step.mListeners.end(), name); at != step.mListeners.end())
            step.mListeners.erase(at);
        highlighted.erase(marked);
    } else {
        component->SetDebugFrame(true);
        component->repaint();
        // A step can name a component that is not framed, for example one that did not exist yet
        // when RefreshHighlights() looked for it. It then gets its frame, but its name is not
        // added a second time.
        const bool named = std::find(step.mComponents.begin(), step.mComponents.end(), name) != step.mComponents.end() ||
                           std::find(step.mListeners.begin(), step.mListeners.end(), name) != step.mListeners.end();
        if (!named)
            step.mComponents.push_back(name);
        highlighted.push_back(component);
    }
    NotifyObservers();
}

void TutoEditorController::onSmartComponentDeleted(DeclarativeUI::SmartComponent* component)
{
    // Only pointers are compared here; nothing is called on the component, which is going away.
    highlighted.erase(std::remove(highlighted.begin(), highlighted.end(), component), highlighted.end());
    if (component != nullptr && component == zoneSelection)
        zoneSelection = nullptr;
}

// Switches the frames but keeps the list, so that they can be switched back; callers that are done
// with the components clear it themselves.
void TutoEditorController::SetHighlighted(bool on)
{
    for (DeclarativeUI::SmartComponent* component : highlighted) {
        component->SetDebugFrame(on);
        component->repaint();
    }
}

void TutoEditorController::RefreshHighlights()
{
    // The old frames must go off before the list is cleared, as nothing else knows which
    // components carry one.
    SetHighlighted(false);
    highlighted.clear();
    if (currentStep == steps.end() || uiBuilder == nullptr)
        return;
    std::vector<std::string> names = currentStep->mComponents;
    names.insert(names.end(), currentStep->mListeners.begin(), currentStep->mListeners.end());
    for (const std::string& name : names) {
        if (name.empty())
            continue;
        DeclarativeUI::SmartComponent* component = uiBuilder->FindComponent(name);
        // A name found both among the components and among the listeners is entered once: a later
        // click erases a single entry, and a second one would keep the component marked.
        if (component != nullptr && std::find(highlighted.begin(), highlighted.end(), component) == highlighted.end())
            highlighted.push_back(component);
    }
    SetHighlighted(true);
}

bool TutoEditorController::SaveTutorial()
{
    if (!tutorialLoaded || !Exists(currentFile))
        return false;
    // A shipped tutorial is never written: its edited copy goes to the user's folder under the
    // same name, where the player finds it first.
    const std::string folder = GetTutorialsFolder();
    // From here on `currentFile` is the copy, and later saves go there: with the user folder "/u",
    // "/b/Intro.xml" becomes "/u/Intro.xml". IsInside() also answers false for an empty folder,
    // which is why that case is caught within this branch.
    if (!IsInside(currentFile, folder)) {
        if (folder.empty()) {
            Fail(lastError, "There is no user folder for tutorials: " + currentFile + " is not written.");
            return false;
        }
        std::error_code error;
        fs::create_directories(folder, error);
        currentFile = (fs::path(folder) / fs::path(currentFile).filename()).string();
    }
    // All steps go into the document before the file is touched, so a step that throws leaves the
    // file on disk as it was.
    try {
        for (TutoStep& step : steps)
            TutoStep::WriteToScreen(step, *document);
    } catch (const std::exception& error) {
        Fail(lastError, std::string("The tutorial could not be saved: ") + error.what());
        return false;
    }
    if (!xml_tools::WriteDocumentToFile(currentFile, document.get())) {
        Fail(lastError, "The tutorial could not be written to " + currentFile);
        return false;
    }
    return true;
}

bool TutoEditorController::ReloadTutorials()
{
    // The tutorials are read from disk below, so edits not yet saved would be missing from the
    // player's list.
    SaveTutorial();
    if (tutorialAction != nullptr && uiBuilder != nullptr) {
        std::vector<Tutorial> tutorials;
        std::vector<std::int32_t> parameters;
        TutorialFiles::ReadTutorialsRefusingBadFiles(TutorialFolders::ListTutorialFiles(userFolder, shippedFolder),
                                                     tutorials, parameters, uiBuilder->GetContext());
        tutorialAction->ReplaceTutorials(std::move(tutorials));
        if (TutoListComponent* list = tutorialAction->GetTutorialList()) {
            for (const auto& [category, names] : tutorialAction->GetTutorialsByCategory())
                list->AddGroup(category, names, true);
            list->LayoutGroups();
        }
        // The list may have moved: the edited file is looked up again.
        if (tutorialLoaded) {
            // Saving may have turned `currentFile` from a shipped file into the user's copy. That
            // copy is also the one the new list holds for the name, so the comparison of paths
            // finds it.
            currentTutorialIndex = kNotListed;
            const std::vector<Tutorial>& tutorials = tutorialAction->GetTutorials();
            for (std::size_t i = 0; i < tutorials.size() && i < kNotListed; ++i)
                if (tutorials[i].mPath == currentFile) {
                    currentTutorialIndex = static_cast<std::int32_t>(i);
                    break;
                }
        }
    }
    return true;
}

bool TutoEditorController::CreateTutorial(const std::string& name, bool duplicate, std::string& message)
{
    SetHighlighted(false);
    if (!IsAcceptableTutorialName(name, message)) {
        Fail(lastError, message);
        return false;
    }
    const std::string folder = GetTutorialsFolder();
    if (folder.empty()) {
        Fail(message, "There is no user folder for tutorials.");
        lastError = message;
        return false;
    }
    const fs::path target = fs::path(folder) / (name + ".xml");
    // Looks in the user's folder only. The name of a shipped tutorial is therefore accepted, and
    // the new file takes that tutorial's place in the list.
    if (Exists(target.string())) {
        message = "Name already exists, save under another name.";
        lastError = message;
        return false;
    }
    std::string bytes = kDefaultTutorial;
    // A duplicate is made from the file, so the edits are saved into it first; `currentFile` is
    // read only afterwards, as the save may change it. With no tutorial loaded, a duplicate starts
    // from the default text.
    if (duplicate && tutorialLoaded) {
        SaveTutorial();
        if (!ReadBytes(currentFile, bytes)) {
            Fail(message, "Could not read " + currentFile);
            lastError = message;
            return false;
        }
    }
    if (!WriteThroughTemporary(target, bytes, message)) {
        lastError = message;
        return false;
    }
    // The list is read again before the file is loaded, because LoadTutorial() looks the path up
    // in that list.
    ReloadTutorials();
    LoadTutorial(target.string());
    return true;
}

void TutoEditorController::DeleteTutorial()
{
    if (Exists(currentFile)) {
        if (IsInside(currentFile, GetTutorialsFolder())) {
            std::error_code error;
            fs::remove(currentFile, error);
            if (error)
                Fail(lastError, "Could not remove " + currentFile + ": " + error.message());
        } else {
            Fail(lastError, "A shipped tutorial is not removed: " + currentFile);
        }
    }
    // The editor closes the tutorial even if its file stays on disk. The steps go before
    // ResetDocument() because they point into the document, and `currentStep` is set anew because
    // clear() has destroyed the step it referred to.
    steps.clear();
    currentStep = steps.end();
    // Needs the list that the next line clears.
    SetHighlighted(false);
    highlighted.clear();
    currentFile.clear();
    currentTutorialIndex = 0;
    ResetDocument();
    tutorialLoaded = false;
    NotifyObservers();
}

bool TutoEditorController::ExportTutorials(const std::string& folder, bool all, std::string& message)
{
    SaveTutorial();
    if (folder.empty())
        return false;
    bool done = true;
    // A tutorial that fails does not stop the others: the answer becomes false and `message` keeps
    // the last failure.
    const auto copyOne = [&](const std::string& from, const std::string& name) {
        std::string refused;
        // The name becomes a file name in the chosen folder, so it has to pass the same test as a
        // typed one.
        if (!IsAcceptableTutorialName(name, refused)) {
            Fail(message, refused);
            done = false;
            return;
        }
        if (!CopyThroughTemporary(from, fs::path(folder) / (name + ".xml"), message))
            done = false;
    };
    if (all) {
        if (tutorialAction != nullptr)
            for (const Tutorial& tutorial : tutorialAction->GetTutorials())
                copyOne(tutorial.mPath, tutorial.mName);
    } else if (Exists(currentFile)) {
        const std::vector<std::string> names = GetTutorialNames();
        // Not (or no longer) listed: exported under its own file name.
        const std::string name = currentTutorialIndex >= 0 && currentTutorialIndex < static_cast<std::int32_t>(names.size())
                                     ? names[static_cast<std::size_t>(currentTutorialIndex)]
                                     : fs::path(currentFile).stem().string();
        copyOne(currentFile, name);
    }
    if (!done)
        lastError = message;
    return done;
}

void TutoEditorController::SaveStepPreset()
{
    if (presetManager == nullptr || currentStep == steps.end() || currentFile.empty())
        return;
    std::string written;
    presetManager->SaveCurrentPresetToFile(written);
    if (written.empty() || !Exists(written)) {
        Fail(lastError, "The current sound could not be written as a preset.");
        return;
    }
    // The step at position 2 of "Intro.xml" gives a path ending in "/Tutorials/Intro_Step2";
    // positions count from 0. The step stores this part without the root folder. It is joined to
    // the root as text, because the "/" of fs::path would let a part with a leading slash replace
    // the root.
    const std::string relative = "/" + GetInstrumentFullName(kOwnInstrument) + "/Tutorials/" +
                                 fs::path(currentFile).stem().string() + "_Step" + std::to_string(GetCurrentPosition());
    const fs::path target = presetManager->GetPresetRootFolder() + relative;
    std::error_code error;
    fs::create_directories(target.parent_path(), error);
    // A preset saved earlier under the same name is replaced.
    fs::rename(written, target, error);
    if (error) {
        // Across volumes: copied through a temporary file, then the written file goes.
        std::string message;
        if (!CopyThroughTemporary(written, target, message)) {
            lastError = message;
            return;
        }
        fs::remove(written, error);
    }
    // Comes last, so that a preset that could not be put in place leaves the step with the one it
    // had.
    TutoStep::SetPreset(*currentStep, relative, *document);
}

void TutoEditorController::CheckSpelling(const std::string& text)
{
    if (spellChecker == nullptr)
        return;
    // Warnings are added to those of earlier calls; nothing is cleared here.
    for (std::string& line : SpellWarnings(*spellChecker, text))
        spellWarnings.push_back(std::move(line));
}

} // namespace Kestova::JuceKestovaLib::TutoEditor
