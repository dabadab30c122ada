#pragma once

// Section presets: the values of one group of parameters (an effect slot, a function's shape)
// kept as small XML files of their own, apart from the instrument's presets. A manager has one or
// more targets (groups), a "Factory" and a "User" folder under its preset root, and one list of
// presets, factory ones first. Loads are one undo transaction; saves go to a temporary file that
// is renamed over the preset; a name that could leave the "User" folder is refused. GUI XML
// element "localpresetmanager". Message thread only.

#include "jucekestovalib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucekestovalib/src/DeclarativeUI/Signals.h"
#include "jucekestovalib/src/actions/ActionSupport.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib {
class IUndoSystem;
}

namespace Kestova::WrapperLib {
class IPresetManager;
}

namespace Kestova::JuceKestovaLib::Actions {

class LocalPresetManager : public ActionBinding, public DeclarativeUI::ISmartComponentListener, public DeclarativeUI::Slots
{
public:
    // A widget that shows a manager's presets; the manager links it when it is built.
    class GuiHandler
    {
    public:
        virtual ~GuiHandler() { mManager = nullptr; }
        // The stored preset name of `target` changed (a load, a save, a clear).
        virtual void PresetNameChanged(std::size_t /*target*/, const std::string& /*name*/) {}
        LocalPresetManager* mManager = nullptr;
    };

    enum Error : std::int32_t
    {
        kNoError = 0,
        kBadTarget = 1,
        kFileNotFound = 2,
        kCannotOpen = 3,
        kCorrupted = 4,
        kCannotRead = 5,
        kAlreadyExisting = 6,
        kCannotCreate = 7,
        kCannotWrite = 8,
        kFactoryProtected = 9,
    };

    struct ControlledEntry
    {
        DeclarativeUI::IViewControlled* mComponent = nullptr;
        // Bound components that are not shown count as not selected with save-only-shown-targets.
        DeclarativeUI::SmartComponent* mView = nullptr;
        std::uint32_t mParamId = 0;
    };
    using Target = std::vector<ControlledEntry>;

    struct Options
    {
        std::string mExtension;
        bool mShowSubfolders = false;
        bool mSaveOnlyShownTargets = false;
        bool mSaveAllTargets = false;
        std::string mHistoryDescription;
        bool mReverseUndo = false;
        std::int32_t mPrioritaryIndex = -1;
        // Off for a manager without a preset root of its own (a screen viewer): nothing is made
        // beside the resources until a save needs its folder.
        bool mCreateFolders = true;
        // Where the factory presets are read (empty: the root's "Factory" folder).
        std::string mFactoryFolder;
    };

    // `root`: the folder that holds "Factory" and "User" (created when missing), with a trailing
    // separator. `ids`: every parameter the targets name, then the preset-name parameters.
    LocalPresetManager(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                       const std::vector<std::uint32_t>& ids, std::vector<Target> targets,
                       std::vector<std::int32_t> presetNameParams, const std::string& root, Options options,
                       IUndoSystem* undo);
    // The handlers outlive it when the actions of a screen go before its widgets: they are told.
    ~LocalPresetManager() override;

    // `presets`: the editor's preset manager (its preset root and undo system), or null.
    static std::unique_ptr<LocalPresetManager> Create(XmlNode* node, const std::string& name,
                                                      BuilderContext& context, WrapperLib::IPresetManager* presets);

    // Where managers of a builder without a preset manager keep their folders (tests, viewers):
    // "<root>/<path>/". Empty: beside the resources folder, "<parent>/resources/<path>/".
    static void SetDefaultPresetRoot(const std::string& root);
    // The folder of a manager whose "path" is `path` under `presetRoot` ("<root>/Local/<path>/").
    static std::string SectionFolder(const std::string& presetRoot, const std::string& path);
    // A name a user may give: not empty, no "." or ".." alone, no separator, no control
    // character, not starting with a dot or a blank, at most 64 bytes.
    static bool IsAcceptableName(const std::string& name);

    void onSmartComponentClicked(DeclarativeUI::SmartComponent*, const juce::MouseEvent&) override {}
    void UpdateViewFromModel(std::int32_t paramId) override;

    bool LoadPreset(std::size_t index, std::size_t target);
    bool SavePreset(const std::string& name, std::size_t target, bool refuseExisting);
    bool DeletePreset(std::size_t index);
    void ScanPresets();

    std::string GetErrorText() const;
    std::int32_t GetErrorCode() const { return mError; }
    std::string GetPresetNameFromIdx(std::size_t index);
    std::string GetPresetPathFromIdx(std::size_t index);
    const std::vector<std::string>& GetFactoryNames() const { return mFactoryNames; }
    const std::vector<std::string>& GetUserNames() const { return mUserNames; }
    std::size_t GetPresetCount() const { return mFactoryNames.size() + mUserNames.size(); }
    std::size_t GetTargetCount() const { return mTargets.size(); }
    const std::string& GetPresetRoot() const { return mRoot; }
    std::string FactoryFolder() const;
    std::size_t GetCurrentIndex() const { return mCurrentIndex; }
    std::size_t GetCurrentTarget() const { return mCurrentTarget; }
    // -1 when the target has none (or is out of range).
    std::int32_t GetPresetNameParam(std::size_t target) const;
    std::string GetTargetPresetName(std::size_t target);
    void SetPresetNameParam(std::size_t target, const std::string& name);
    // Puts the name (and the current entry) a load replaced into the load's undo step.
    void RecordNameChange(std::size_t target, const std::string& before, std::size_t indexBefore,
                          const std::string& after, std::size_t indexAfter);
    // The name stored for a target becomes empty (or `name`), and the handlers are told.
    void SetTargetPresetName(std::size_t target, const std::string& name);

    void AddHandler(GuiHandler* handler);
    void RemoveHandler(GuiHandler* handler);
    IUndoSystem* GetUndoSystem() const { return mUndo; }
    void SetUndoSystem(IUndoSystem* undo) { mUndo = undo; }

private:
    struct WorkingEntry
    {
        std::uint32_t mParamId = 0;
        bool mSelected = true;
    };

    bool InitParamIdsFromTarget(std::size_t target);
    void AddEntryParams(const ControlledEntry& entry);
    // A controller for any id: the binding's own, else one made for the manager.
    DeclarativeUI::IParameterController* Controller(std::uint32_t paramId);
    void AddPresetFiles(const std::string& folder, std::vector<std::string>& names, bool defaultFirst);
    void SetError(std::int32_t code, const std::string& logText = {});

    std::vector<Target> mTargets;
    std::vector<std::int32_t> mPresetNameParams;
    std::string mRoot;
    Options mOptions;
    IUndoSystem* mUndo;
    DeclarativeUI::IParameterControllerGenerator* mGenerator;
    std::vector<WorkingEntry> mWorking;
    std::vector<std::string> mFactoryNames;
    std::vector<std::string> mUserNames;
    std::int32_t mError = kNoError;
    std::vector<GuiHandler*> mHandlers;
    std::size_t mCurrentTarget = 0;
    std::size_t mCurrentIndex = 0;
    // Names reported when a target has no preset-name parameter.
    std::map<std::size_t, std::string> mTargetNames;
    // Cleared at destruction: the undo steps' way back to this manager.
    std::shared_ptr<LocalPresetManager*> mAlive = std::make_shared<LocalPresetManager*>(this);
    std::map<std::uint32_t, std::unique_ptr<DeclarativeUI::IParameterController>> mExtraControllers;
};

} // namespace Kestova::JuceKestovaLib::Actions
