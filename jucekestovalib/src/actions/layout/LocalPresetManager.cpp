/*
 * Keeps section presets as XML files and applies them to the parameters of a numbered target, one
 * per controlled-block element. Create reads the blocks, picks the folders, builds the manager and
 * links the handlers. InitParamIdsFromTarget lists a target's parameters, and the ids in a file
 * are positions in that list, so saving and loading must build it in the same order. Preset
 * indexes count through the factory names, then the user names, as the last ScanPresets found
 * them. A target's preset name lives in a parameter or in mTargetNames, and SetPresetNameParam
 * passes a change on to the handlers.
 */
#include "jucekestovalib/src/actions/layout/LocalPresetManager.h"

#include "basictools/Exception.h"
#include "basictools/log/Log.h"
#include "basictools/resources/Paths.h"
#include "basictools/resources/Resources.h"
#include "basictools/xml/XMLReader.h"
#include "jucekestovalib/src/DeclarativeUI/ParameterStorage.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucekestovalib/src/Preset/IUndoSystem.h"
#include "jucekestovalib/src/Preset/IPresetManager.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>
#include <system_error>

namespace Kestova::JuceKestovaLib::Actions {

using namespace DeclarativeUI;
namespace fs = std::filesystem;

namespace {

constexpr const char* kLogCategory = "Local Preset Manager";
constexpr const char* kClass = "Kestova::JuceKestovaLib::LocalPresetManager::";
// Counted in bytes, not letters: an accented letter in UTF-8 takes two or more of them.
constexpr std::size_t kMaxNameBytes = 64;

// The root that Create falls back on when no preset manager gives one. Being a local static, it
// exists from its first use on, whatever the order in which other statics are set up.
std::string& DefaultPresetRoot()
{
    static std::string root;
    return root;
}

void LogError(const char* operation, const std::string& text)
{
    CLog::LogMessage(kLogCategory, LOG_ERROR, std::string(kClass) + operation + text);
}

// An absent attribute is false, and so is a number other than 1.
bool IsBool(const XmlNode* node, const char* name, const BuilderContext& context)
{
    const std::optional<std::string> text = ConstAttribute(node, name, context);
    return text && LeadingInt(*text) == 1;
}

// A folder name from the GUI XML: relative, without "..", "." or empty pieces.
bool IsSafeRelativePath(const std::string& path)
{
    // A backslash or a colon is refused as well, since on Windows they would make a separator or a
    // drive of what looks like a plain name.
    if (path.empty() || path.front() == '/' || path.find('\\') != std::string::npos || path.find(':') != std::string::npos)
        return false;
    std::size_t start = 0;
    // The loop also runs with start equal to the length, so that a slash at the end is noticed:
    // "Filters/" leaves an empty last piece and is refused, while "Filters/Env" passes.
    while (start <= path.size()) {
        const std::size_t slash = std::min(path.find('/', start), path.size());
        const std::string piece = path.substr(start, slash - start);
        if (piece.empty() || piece == "." || piece == "..")
            return false;
        start = slash + 1;
    }
    return true;
}

// Collects a component and its smart descendants, parents before children and children in their
// order in the tree. That order decides the positions in the preset files, so moving a component
// in the GUI changes what a stored id refers to. A component without a binding is not collected,
// but its children still are.
void AddComponentTree(SmartComponent* component, LocalPresetManager::Target& target, std::vector<std::uint32_t>& ids)
{
    if (auto* bound = dynamic_cast<IViewControlled*>(component)) {
        target.push_back({bound, component, 0});
        for (const ViewControlledEntry& entry : bound->GetEntries())
            ids.push_back(entry.mParamId);
    }
    for (int i = 0; i < component->getNumChildComponents(); ++i)
        if (auto* child = dynamic_cast<SmartComponent*>(component->getChildComponent(i)))
            AddComponentTree(child, target, ids);
}

// Cuts or pads with zero bytes: 5 bytes fitted to 8 get three zeros, 10 bytes lose their last two.
std::vector<std::uint8_t> FitTo(std::vector<std::uint8_t> bytes, std::size_t size)
{
    bytes.resize(size, 0);
    return bytes;
}

// A folder that does not exist sets the error code, which ends the loop at once and gives false.
// The extension is passed without its dot.
bool HoldsPresets(const std::string& folder, const std::string& extension)
{
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (it->path().extension().string() == "." + extension)
            return true;
    return false;
}

} // namespace

std::string LocalPresetManager::FactoryFolder() const
{
    // mRoot ends with a slash, so the name can be appended directly. Neither result ends with one;
    // callers add it where they need it.
    return mOptions.mFactoryFolder.empty() ? mRoot + "Factory" : mOptions.mFactoryFolder;
}

// ---- Building ------------------------------------------------------------------------------------

void LocalPresetManager::SetDefaultPresetRoot(const std::string& root) { DefaultPresetRoot() = root; }

// The slash at the end is part of the contract, as mRoot is joined with "Factory" and "User" by
// plain concatenation.
std::string LocalPresetManager::SectionFolder(const std::string& presetRoot, const std::string& path)
{
    return presetRoot + "/Local/" + path + "/";
}

// Decides what may become part of a file path; Create uses it for the extension too. A leading dot
// would make a hidden file on Unix systems.
bool LocalPresetManager::IsAcceptableName(const std::string& name)
{
    if (name.empty() || name.size() > kMaxNameBytes || name == "." || name == ".." || name.front() == '.' ||
        name.front() == ' ')
        return false;
    for (const char c : name) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed and would
        // fall under the test for control characters, so names with UTF-8 letters would be
        // refused.
        const auto u = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || c == ':' || u < 0x20 || u == 0x7F)
            return false;
    }
    // Two dots in a row are refused anywhere in the name, so "A..B" does not pass, while "A.B"
    // does.
    return name.find("..") == std::string::npos;
}

// Builds a manager from its XML element. Components, actions and handlers are looked up by name in
// the context, so they must have been built before. A wrong element ends in an exception and no
// manager.
std::unique_ptr<LocalPresetManager> LocalPresetManager::Create(XmlNode* node, const std::string& name,
                                                               BuilderContext& context,
                                                               WrapperLib::IPresetManager* presets)
{
    const auto findComponent = [&](const std::string& n) -> SmartComponent* {
        const auto found = context.mComponents.find(n);
        return found != context.mComponents.end() ? found->second : nullptr;
    };
    const auto findAction = [&](const std::string& n) -> ISmartComponentListener* {
        const auto found = context.mActions.find(n);
        return found != context.mActions.end() ? found->second : nullptr;
    };
    const auto resolve = [&](const std::string& parameter) {
        bool internal = false;
        // A context without a lookup function is treated like a parameter that was not found, and
        // both end in the exception below.
        const std::uint32_t id = context.mParamIdLookup ? context.mParamIdLookup(name, parameter, internal) : kNoParamId;
        if (id == kNoParamId)
            KESTOVA_THROW(name + ": unknown parameter " + parameter + ".");
        return id;
    };
    std::vector<std::uint32_t> ids;
    std::vector<Target> targets;
    std::vector<std::int32_t> nameParams;
    for (XmlNode* block = node->first_node("controlled-block"); block != nullptr;
         block = block->next_sibling("controlled-block")) {
        // The block's place in the XML is its target number. targets and nameParams grow together,
        // one entry per block, with -1 for a block without a name parameter.
        targets.emplace_back();
        Target& target = targets.back();
        const std::optional<std::string> nameParam = ConstAttribute(block, "preset-name-param", context);
        if (nameParam && !nameParam->empty()) {
            const std::uint32_t id = resolve(*nameParam);
            // Added to the bound ids so that a change from outside reaches UpdateViewFromModel. It
            // is not added to the target, so the preset's name is not itself stored in the preset.
            ids.push_back(id);
            nameParams.push_back(static_cast<std::int32_t>(id));
        } else {
            nameParams.push_back(-1);
        }
        for (XmlNode* controlled = block->first_node("controlled"); controlled != nullptr;
             controlled = controlled->next_sibling("controlled")) {
            const std::optional<std::string> componentName = ConstAttribute(controlled, "name", context);
            const std::optional<std::string> param = ConstAttribute(controlled, "param", context);
            if (componentName && param)
                KESTOVA_THROW(name + ": controlled can't have both 'name' and 'param' attribute.");
            if (!componentName && !param)
                KESTOVA_THROW(name + ": controlled requires either 'name' or 'param' attribute.");
            if (param) {
                const std::uint32_t id = resolve(*param);
                ids.push_back(id);
                // A parameter named directly has no component; AddEntryParams knows it by the null
                // pointer and takes the id from the entry.
                target.push_back({nullptr, nullptr, id});
                continue;
            }
            // Components are looked up before actions, so a component wins if both have the name.
            // A name known to neither adds nothing to the target.
            if (SmartComponent* component = findComponent(*componentName)) {
                if (IsBool(controlled, "recursive", context)) {
                    AddComponentTree(component, target, ids);
                } else if (auto* bound = dynamic_cast<IViewControlled*>(component)) {
                    target.push_back({bound, component, 0});
                    for (const ViewControlledEntry& entry : bound->GetEntries())
                        ids.push_back(entry.mParamId);
                }
            } else if (auto* bound = dynamic_cast<IViewControlled*>(findAction(*componentName))) {
                // An action has no view, so save-only-shown-targets cannot leave it out.
                target.push_back({bound, nullptr, 0});
                for (const ViewControlledEntry& entry : bound->GetEntries())
                    ids.push_back(entry.mParamId);
            }
        }
    }
    if (ids.empty())
        KESTOVA_THROW(name + ": no parameter to keep in presets.");

    Options options;
    options.mExtension = RequiredConstAttribute(node, "extension", context);
    const std::string path = RequiredConstAttribute(node, "path", context);
    if (path.empty())
        KESTOVA_THROW("Local Preset Manager : The preset path is empty.");
    if (!IsSafeRelativePath(path))
        KESTOVA_THROW("Local Preset Manager : The preset path " + path + " must be a relative folder name.");
    // The dot is added where paths are built, so the extension must come without it: "abc" passes,
    // ".abc" is refused for its leading dot.
    if (options.mExtension.empty() || !IsAcceptableName(options.mExtension))
        KESTOVA_THROW("Local Preset Manager : The preset extension " + options.mExtension + " is not a file extension.");
    options.mShowSubfolders = IsBool(node, "show-subfolders", context);
    options.mSaveOnlyShownTargets = IsBool(node, "save-only-shown-targets", context);
    options.mSaveAllTargets = IsBool(node, "save-all-targets", context);
    options.mHistoryDescription = ConstAttribute(node, "history-description", context).value_or("");
    options.mReverseUndo = IsBool(node, "reverse-undo", context);
    // Which binding of a component is moved to the front of the list; AddEntryParams applies it.
    if (const std::optional<std::string> text = RawAttribute(node, "prioritary-param"))
        options.mPrioritaryIndex = LeadingInt(*text);

    std::string root;
    // The root has three possible sources: the preset manager's folder, else the default root,
    // else the resources folder. Just the first gets the "Local" level in its path.
    if (presets != nullptr && !presets->GetPresetRootFolder().empty()) {
        root = SectionFolder(presets->GetPresetRootFolder(), path);
        // A shared preset folder (the user's program data) holds no factory section presets: the
        // bundle's own are listed then (its "preset" folder beside the resources).
        const std::string bundled =
            SectionFolder(GetParentDirectory(Resources::GetInstance()->GetResourcesFolder()) + "/preset", path) + "Factory";
        // The bundle's folder is taken only if the shared one has no factory preset with this
        // extension and the bundle has one. User presets stay below the shared root in either
        // case.
        if (!HoldsPresets(root + "Factory", options.mExtension) && HoldsPresets(bundled, options.mExtension))
            options.mFactoryFolder = bundled;
    } else if (!DefaultPresetRoot().empty()) {
        root = DefaultPresetRoot() + "/" + path + "/";
    } else {
        root = GetParentDirectory(Resources::GetInstance()->GetResourcesFolder()) + "/resources/" + path + "/";
        // The resources folder is read as it stands: the constructor is kept from adding Factory
        // and User folders to it.
        options.mCreateFolders = false;
    }
    auto manager = std::make_unique<LocalPresetManager>(name, context.mGenerator, ids, std::move(targets),
                                                        std::move(nameParams), root, std::move(options),
                                                        presets != nullptr ? presets->GetUndoSystem() : nullptr);
    // The attribute may be repeated, one handler in each, which is why the loop goes on to the
    // next attribute of the same name.
    for (const XmlAttribute* a = node->first_attribute("handler"); a != nullptr; a = a->next_attribute("handler")) {
        const std::string handlerName = ReplaceAliases(AttributeText(a), context.mStringConstants);
        SmartComponent* component = findComponent(handlerName);
        if (component == nullptr)
            KESTOVA_THROW("Local Preset Manager : handler " + handlerName + " not found.");
        auto* handler = dynamic_cast<GuiHandler*>(component);
        if (handler == nullptr)
            KESTOVA_THROW("Local Preset Manager : handler " + handlerName + " not a GuiHandler.");
        manager->AddHandler(handler);
    }
    return manager;
}

// Sets up the folders and slots and reads the lists. The handlers come later through AddHandler,
// so none is told about this first scan.
LocalPresetManager::LocalPresetManager(const std::string& name, IParameterControllerGenerator* generator,
                                       const std::vector<std::uint32_t>& ids, std::vector<Target> targets,
                                       std::vector<std::int32_t> presetNameParams, const std::string& root,
                                       Options options, IUndoSystem* undo)
    : ActionBinding(generator, ids)
    , ISmartComponentListener(name)
    , mTargets(std::move(targets))
    , mPresetNameParams(std::move(presetNameParams))
    , mRoot(root)
    , mOptions(std::move(options))
    , mUndo(undo)
    , mGenerator(generator)
{
    // Brings the name parameters to one per target, so a target without an entry gets -1.
    mPresetNameParams.resize(mTargets.size(), -1);
    std::error_code error;
    for (const char* folder : {"", "Factory", "User"}) {
        if (!mOptions.mCreateFolders)
            break;
        const fs::path p = fs::path(mRoot) / folder;
        // create_directories returns false both for a failure and for a folder that is already
        // there, so the error code decides whether to throw.
        if (!fs::is_directory(p, error) && !fs::create_directories(p, error) && error)
            throw fs::filesystem_error("Local Preset Manager : cannot create the preset folder", p, error);
    }
    RegisterSlot<void()>("LoadPrevious", [this] {
        const std::size_t total = GetPresetCount();
        // From the first preset it goes round to the last. An index left over from a longer list
        // is pulled in first: with 3 presets, index 5 loads preset 2.
        if (total != 0)
            LoadPreset(mCurrentIndex == 0 ? total - 1 : std::min(mCurrentIndex, total) - 1, mCurrentTarget);
    });
    RegisterSlot<void()>("LoadNext", [this] {
        // With no preset at all there is nothing to go to.
        const std::size_t total = GetPresetCount();
        // With 3 presets, index 2 goes on to (2 + 1) % 3 = 0. The check for an empty list also
        // prevents a division by zero.
        if (total != 0)
            LoadPreset((mCurrentIndex + 1) % total, mCurrentTarget);
    });
    RegisterSlot<void(int)>("LoadIdx", [this](int index) {
        // The sign is checked before the cast, as -1 would turn into a huge unsigned number.
        if (index >= 0 && static_cast<std::size_t>(index) < GetPresetCount())
            LoadPreset(static_cast<std::size_t>(index), mCurrentTarget);
    });
    ScanPresets();
}

// Links both ways with plain pointers: the list here and mManager in the handler. Neither side
// owns the other, so each has to undo the link when it goes: the manager in its destructor, a
// handler through RemoveHandler.
void LocalPresetManager::AddHandler(GuiHandler* handler)
{
    if (handler == nullptr || std::find(mHandlers.begin(), mHandlers.end(), handler) != mHandlers.end())
        return;
    mHandlers.push_back(handler);
    handler->mManager = this;
}

// Clearing the pointer behind mAlive turns the undo steps that are still in the history into
// no-ops. Handlers that live longer find mManager null and stop calling.
LocalPresetManager::~LocalPresetManager()
{
    *mAlive = nullptr;
    for (GuiHandler* handler : mHandlers)
        handler->mManager = nullptr;
}

// Takes the handler out of the list but leaves its mManager as it is, which suits the call from
// the browser's own destructor.
void LocalPresetManager::RemoveHandler(GuiHandler* handler)
{
    mHandlers.erase(std::remove(mHandlers.begin(), mHandlers.end(), handler), mHandlers.end());
}

// ---- Lists ---------------------------------------------------------------------------------------

void LocalPresetManager::AddPresetFiles(const std::string& folder, std::vector<std::string>& names, bool defaultFirst)
{
    const std::string extension = "." + mOptions.mExtension;
    std::error_code error;
    // Lists one folder without going deeper. A directory iterator gives no particular order, so
    // the names are sorted to keep the indexes the same from one scan to the next.
    const auto stems = [&](const fs::path& where, const std::string& prefix) {
        std::vector<std::string> found;
        for (fs::directory_iterator it(where, error), end; !error && it != end; it.increment(error)) {
            if (it->is_regular_file(error) && it->path().extension().string() == extension)
                found.push_back(prefix + it->path().stem().string());
        }
        std::sort(found.begin(), found.end());
        return found;
    };
    std::vector<std::string> top = stems(folder, {});
    // Moves "Default" to the front and keeps the order of the rest: Airy, Bass, Default, Zap
    // becomes Default, Airy, Bass, Zap. Only the top level gets this treatment.
    if (defaultFirst) {
        if (const auto at = std::find(top.begin(), top.end(), "Default"); at != top.end())
            std::rotate(top.begin(), at, at + 1);
    }
    names.insert(names.end(), top.begin(), top.end());
    // Subfolders are read one level down; a folder within a subfolder is not looked into.
    if (!mOptions.mShowSubfolders)
        return;
    std::vector<fs::path> folders;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (it->is_directory(error))
            folders.push_back(it->path());
    std::vector<std::string> deeper;
    for (const fs::path& sub : folders) {
        std::vector<std::string> found = stems(sub, sub.filename().string() + "/");
        deeper.insert(deeper.end(), found.begin(), found.end());
    }
    // Sorting whole "folder/name" strings puts the entries of one folder side by side, which the
    // menu relies on to show each folder's header once.
    std::sort(deeper.begin(), deeper.end());
    names.insert(names.end(), deeper.begin(), deeper.end());
}

// Rebuilds both lists from the disk. An index taken before the call may mean another preset
// afterwards, or none, so callers must check or look up the ones they keep. A missing folder gives
// an empty list.
void LocalPresetManager::ScanPresets()
{
    mFactoryNames.clear();
    mUserNames.clear();
    std::error_code error;
    if (fs::is_directory(FactoryFolder(), error))
        AddPresetFiles(FactoryFolder(), mFactoryNames, true);
    if (fs::is_directory(mRoot + "User", error))
        AddPresetFiles(mRoot + "User", mUserNames, false);
}

// Gives the name as shown, without its folder: "Pads/Warm" becomes "Warm". An index past the end
// returns an empty string and leaves an error behind.
std::string LocalPresetManager::GetPresetNameFromIdx(std::size_t index)
{
    if (index >= GetPresetCount()) {
        SetError(kFileNotFound, " Preset idx out of bounds.");
        return {};
    }
    const std::size_t f = mFactoryNames.size();
    // With 12 factory presets, index 11 is the last of them and index 12 the first user preset.
    std::string name = index < f ? mFactoryNames[index] : mUserNames[index - f];
    if (mOptions.mShowSubfolders)
        if (const std::size_t slash = name.find('/'); slash != std::string::npos)
            name = name.substr(slash + 1);
    return name;
}

// Unlike the shown name, the path keeps the subfolder. An empty result means failure, with the
// reason in mError.
std::string LocalPresetManager::GetPresetPathFromIdx(std::size_t index)
{
    if (index >= GetPresetCount()) {
        SetError(kFileNotFound, " Preset idx out of bounds.");
        return {};
    }
    const std::size_t f = mFactoryNames.size();
    const std::string path = index < f ? FactoryFolder() + "/" + mFactoryNames[index] + "." + mOptions.mExtension
                                       : mRoot + "User/" + mUserNames[index - f] + "." + mOptions.mExtension;
    std::error_code error;
    // The lists are as old as the last scan, so the file may have gone since and is checked here,
    // before use.
    if (!fs::is_regular_file(path, error)) {
        SetError(kCorrupted);
        return {};
    }
    return path;
}

std::string LocalPresetManager::GetErrorText() const
{
    switch (mError) {
    case kNoError: return "No error.";
    case kBadTarget: return "Could not load/save parameters.";
    case kFileNotFound: return "File not found.";
    case kCannotOpen: return "Could not open file.";
    case kCorrupted: return "Corrupted file.";
    case kCannotRead: return "Could not read file.";
    case kAlreadyExisting: return "Preset already existing. Please choose another name.";
    case kCannotCreate: return "Could not create file.";
    case kCannotWrite: return "Could not write in file.";
    case kFactoryProtected: return "Removing factory presets is not allowed.";
    default: return {};
    }
}

// Sets the code that GetErrorText turns into words. The log text is for the log alone; without one
// nothing is logged. Load, save and delete each reset the code when they start.
void LocalPresetManager::SetError(std::int32_t code, const std::string& logText)
{
    mError = code;
    if (!logText.empty())
        LogError("SetError", logText);
}

// ---- The working list ----------------------------------------------------------------------------

IParameterController* LocalPresetManager::Controller(std::uint32_t paramId)
{
    // The binding's own controllers come first. Others are made on demand and kept in
    // mExtraControllers, so the pointer stays good between calls. The result can be null, which
    // callers have to expect.
    if (IParameterController* own = ControllerOf(paramId))
        return own;
    auto& made = mExtraControllers[paramId];
    // A parameter the binding does not hold: a component that a block selector moved to another
    // instance after the build names one.
    if (made == nullptr && mGenerator != nullptr)
        made = mGenerator->CreateParameterController(paramId, nullptr, nullptr);
    return made.get();
}

// Adds an entry's parameters to the working list. The ids are read from the component now rather
// than at build time, so a component that has since moved to other parameters is stored with
// those.
void LocalPresetManager::AddEntryParams(const ControlledEntry& entry)
{
    if (entry.mComponent == nullptr) {
        mWorking.push_back({entry.mParamId, true});
        return;
    }
    // Unselected entries go into the list too. They hold the place, so the positions of the others
    // do not depend on what is visible when a preset is saved.
    bool selected = true;
    // isShowing is false as soon as a parent is hidden, so a control on a closed page counts as
    // not shown.
    if (mOptions.mSaveOnlyShownTargets && entry.mView != nullptr)
        selected = entry.mView->isShowing();
    const std::vector<ViewControlledEntry>& bindings = entry.mComponent->GetEntries();
    for (std::size_t i = 0; i < bindings.size(); ++i) {
        const WorkingEntry working{bindings[i].mParamId, selected};
        if (static_cast<std::int32_t>(i) == mOptions.mPrioritaryIndex)
            mWorking.insert(mWorking.begin(), working);
        else
            mWorking.push_back(working);
    }
}

// Fills mWorking, which SavePreset and LoadPreset both go by. They clear it again when they leave,
// so the list does not outlive the call that needed it.
bool LocalPresetManager::InitParamIdsFromTarget(std::size_t target)
{
    if (target >= mTargets.size()) {
        SetError(kBadTarget, " Trying to set param ids from an out of bounds target");
        return false;
    }
    mWorking.clear();
    // With all targets saved together, the target number matters only for the preset's name.
    if (mOptions.mSaveAllTargets) {
        for (const Target& t : mTargets)
            for (const ControlledEntry& entry : t)
                AddEntryParams(entry);
    } else {
        for (const ControlledEntry& entry : mTargets[target])
            AddEntryParams(entry);
    }
    // Positions are counted after this step, so dropping an entry moves the later ones down. It
    // also makes sure that what remains has a controller, which SavePreset counts on.
    mWorking.erase(std::remove_if(mWorking.begin(), mWorking.end(),
                                  [&](const WorkingEntry& entry) {
                                      IParameterController* c = Controller(entry.mParamId);
                                      return c == nullptr || c->GetParamId() != entry.mParamId ||
                                             !IsStorableParameter(*c);
                                  }),
                   mWorking.end());
    return true;
}

// ---- Load, save, delete --------------------------------------------------------------------------

bool LocalPresetManager::LoadPreset(std::size_t index, std::size_t target)
{
    // Runs in three stages: build the parameter list, read the file into records, then apply them.
    // Failures end in the first two, before an undo transaction is open.
    mError = kNoError;
    if (!InitParamIdsFromTarget(target))
        return false;
    const std::string path = GetPresetPathFromIdx(index);
    if (path.empty()) {
        LogError("OpenPreset", " OpenPreset : specified path is empty.");
        mWorking.clear();
        return false;
    }
    // Read and checked whole before anything is applied: a bad file changes no parameter.
    std::vector<std::pair<std::size_t, std::string>> records;
    try {
        XMLReader reader(path);
        XmlNode* root = reader.IsLoaded() ? reader.RootNode() : nullptr;
        if (root == nullptr || xml_tools::NodeName(root) != "rootnode") {
            SetError(kCannotOpen, " Error on opening XML file (" + path + ")");
            mWorking.clear();
            return false;
        }
        // The stored count is compared with the param nodes really there, so a file that lost or
        // gained a node is refused: nb-params of 12 with 11 nodes does not load.
        const XmlNode* size = root->first_node("size");
        const std::optional<std::string> count = size != nullptr ? RawAttribute(size, "nb-params") : std::nullopt;
        std::size_t params = 0;
        for (XmlNode* p = root->first_node("param"); p != nullptr; p = p->next_sibling("param"))
            ++params;
        // The order of the cases matters: the count can be read only if there is a size node, and
        // its sign is tested before the cast to unsigned.
        const char* invalid = size == nullptr    ? " Invalid preset : no size node found."
                              : !count           ? " Invalid preset : invalid size node format."
                              : LeadingInt(*count) < 0 || static_cast<std::size_t>(LeadingInt(*count)) != params
                                  ? " Invalid preset : inconsistent nb of param between size node and param nodes."
                                  : nullptr;
        if (invalid != nullptr) {
            SetError(kCorrupted, invalid);
            mWorking.clear();
            return false;
        }
        for (XmlNode* p = root->first_node("param"); p != nullptr; p = p->next_sibling("param")) {
            const std::optional<std::string> value = RawAttribute(p, "value");
            if (!value) {
                mWorking.clear();
                return false;
            }
            const std::optional<std::string> id = RawAttribute(p, "id");
            // A record without an id takes its place in the file as its position, so the third
            // param node stands for entry 2.
            const std::int32_t position = id ? LeadingInt(*id) : static_cast<std::int32_t>(records.size());
            // A negative position addresses no entry.
            records.emplace_back(position < 0 ? std::size_t(-1) : static_cast<std::size_t>(position), *value);
        }
    } catch (const std::exception& error) {
        SetError(kCannotOpen, " Error on opening XML file (" + path + "): " + error.what());
        mWorking.clear();
        return false;
    }

    const std::string displayName = GetPresetNameFromIdx(index);
    // Within a transaction that someone else opened, the changes join that one, and it is left to
    // its owner to close. Otherwise the load opens its own, so that one undo step takes back all
    // the values.
    const bool transaction = mUndo != nullptr && !mUndo->IsInTransaction();
    if (transaction)
        mUndo->BeginTransaction(
            (mOptions.mHistoryDescription.empty() ? std::string("Load") : mOptions.mHistoryDescription) + " " + displayName,
            mOptions.mReverseUndo);
    std::set<std::size_t> carried;
    for (std::size_t r = 0; r < records.size(); ++r) {
        const auto& [position, text] = records[r];
        // Skips records past the end of the list, such as those of a file saved when the target
        // had more parameters.
        if (position >= mWorking.size())
            continue;
        // Noted here so that the loop below does not put the entry back to its default.
        carried.insert(position);
        const std::uint32_t id = mWorking[position].mParamId;
        IParameterController* c = Controller(id);
        if (c == nullptr)
            continue;
        // The parameter decides how the text is read, not the file: Base64 for data, a decimal
        // number for the rest.
        if (c->IsData()) {
            juce::MemoryOutputStream decoded;
            if (!juce::Base64::convertFromBase64(decoded, juce::String(text)))
                LogError("LoadPreset", " Error while reading preset (bad data for param index " + std::to_string(r) +
                                           " - name " + c->GetName() + ")");
            const auto* bytes = static_cast<const std::uint8_t*>(decoded.getData());
            // The stored block may have another length than the parameter has now, so it is cut or
            // filled with zeros to fit.
            c->SetData(FitTo(std::vector<std::uint8_t>(bytes, bytes + decoded.getDataSize()), c->GetDataSize()), true);
        } else {
            // Text without a number gives 0. The next statement takes 1.7 as 1 and -0.2 as 0. NaN
            // is tested separately because clamp would hand it on unchanged.
            const float value = static_cast<float>(std::strtod(text.c_str(), nullptr));
            // A value outside 0..1 or not a number is taken at the nearest end (NaN: the default).
            c->SetValue(std::isnan(value) ? c->GetDefaultValue() : std::clamp(value, 0.0f, 1.0f), true);
        }
    }
    // What the file does not carry goes back to its default (a file saved with only the shown
    // entries keeps their positions, so the entries it does carry are never reset).
    for (std::size_t i = 0; i < mWorking.size(); ++i) {
        if (carried.count(i) != 0)
            continue;
        IParameterController* c = Controller(mWorking[i].mParamId);
        // A data parameter that the file does not mention keeps its present content.
        if (c != nullptr && !c->IsData())
            c->SetValue(c->GetDefaultValue(), true);
    }
    mWorking.clear();
    // The old name must be read before the new one is written, and mCurrentIndex must still hold
    // the old index when RecordNameChange gets it. Both happen before EndTransaction, so the name
    // belongs to the same undo step as the values.
    const std::string before = GetTargetPresetName(target);
    SetPresetNameParam(target, displayName);
    RecordNameChange(target, before, mCurrentIndex, displayName, index);
    mCurrentTarget = target;
    mCurrentIndex = index;
    if (transaction)
        mUndo->EndTransaction(false);
    return true;
}

// Nothing is recorded while the history itself is moving, since a step added during an undo would
// be a new change.
void LocalPresetManager::RecordNameChange(std::size_t target, const std::string& before, std::size_t indexBefore,
                                          const std::string& after, std::size_t indexAfter)
{
    // The load's undo step takes the menu's name back with the values (a name kept outside any
    // parameter is no part of the values' history). The history may outlive this manager: a
    // step of a manager that went does nothing.
    if (mUndo == nullptr || !mUndo->IsEnabled() || mUndo->IsNavigating() || before == after)
        return;
    // The lambdas hold a weak pointer, so the history does not keep the token alive. lock fails
    // once the token is gone, and a null behind it means the destructor has already run; both are
    // tested.
    const std::weak_ptr<LocalPresetManager*> alive = mAlive;
    const auto apply = [alive, target](const std::string& name, std::size_t index) {
        if (const auto self = alive.lock(); self != nullptr && *self != nullptr) {
            (*self)->SetPresetNameParam(target, name);
            (*self)->mCurrentTarget = target;
            (*self)->mCurrentIndex = index;
        }
        return true;
    };
    // The first function applies the new name and index, for a redo, and the second the old ones,
    // for an undo.
    mUndo->AddLambdaChange([apply, after, indexAfter] { return apply(after, indexAfter); },
                           [apply, before, indexBefore] { return apply(before, indexBefore); }, "Preset Name " + after);
}

// Writes the selected parameters of a target to a file in the user folder. With refuseExisting a
// file of that name stays untouched; without it, it is written over.
bool LocalPresetManager::SavePreset(const std::string& name, std::size_t target, bool refuseExisting)
{
    mError = kNoError;
    if (name.empty() || !InitParamIdsFromTarget(target))
        return false;
    // Has to come before the name is joined into a path.
    if (!IsAcceptableName(name)) {
        SetError(kCannotCreate, " Refused preset name " + name + " (a file name without separators or \"..\")");
        mWorking.clear();
        return false;
    }
    std::error_code error;
    // The folder may be missing, as the constructor does not create it in every setup. An error is
    // not looked at here, because the write below then fails and reports it.
    fs::create_directories(mRoot + "User", error);
    const std::string path = mRoot + "User/" + name + "." + mOptions.mExtension;
    // symlink_status looks at the link itself, so a link whose target is gone still counts as an
    // existing file.
    if (refuseExisting && fs::exists(fs::symlink_status(path, error))) {
        SetError(kAlreadyExisting);
        mWorking.clear();
        return false;
    }
    XmlDocument document;
    XmlNode* root = xml_tools::AddDeclarationAndRoot(&document);
    if (root == nullptr) {
        SetError(kCannotCreate, " Error on creating XML document.");
        mWorking.clear();
        return false;
    }
    xml_tools::AddAttribute(document, xml_tools::AppendChildNode(document, "protection", root), "flag", "User");
    // nb-params must equal the number of param nodes written below, or LoadPreset refuses the
    // file. That is why the selected entries are counted, not the whole list.
    std::size_t selected = 0;
    for (const WorkingEntry& entry : mWorking)
        selected += entry.mSelected ? 1 : 0;
    xml_tools::AddAttribute(document, xml_tools::AppendChildNode(document, "size", root), "nb-params",
                            std::to_string(selected));
    // The id is the position in the whole list. With three entries and the second hidden, the file
    // has nb-params 2 and the ids 0 and 2; on loading, entry 1 goes to its default.
    for (std::size_t i = 0; i < mWorking.size(); ++i) {
        if (!mWorking[i].mSelected)
            continue;
        // Needs no null test, as InitParamIdsFromTarget has dropped the entries without a
        // controller.
        IParameterController* c = Controller(mWorking[i].mParamId);
        std::string value;
        if (c->IsData()) {
            const std::vector<std::uint8_t> bytes = c->GetData();
            value = juce::Base64::toBase64(bytes.data(), bytes.size()).toStdString();
        } else {
            char text[64];
            // "%f" writes six decimals, so 0.123456789 comes back as 0.123457.
            std::snprintf(text, sizeof text, "%f", static_cast<double>(c->GetValue()));
            value = text;
        }
        xml_tools::AppendChildNodeWithAttributes(document, "param", root, "id", std::to_string(i), "value", value);
    }
    mWorking.clear();
    if (!xml_tools::WriteDocumentToFile(path, &document)) {
        SetError(kCannotCreate, " Failed to save preset " + path);
        return false;
    }
    // The scan must come before the name is set: the handlers look the new name up in the lists as
    // soon as they are told of it.
    ScanPresets();
    SetPresetNameParam(target, name);
    return true;
}

// Opens the file before removing it, since whether it may go is written inside. A file that cannot
// be read is not deleted.
bool LocalPresetManager::DeletePreset(std::size_t index)
{
    mError = kNoError;
    const std::string path = GetPresetPathFromIdx(index);
    if (path.empty())
        return false;
    try {
        XMLReader reader(path);
        XmlNode* root = reader.IsLoaded() ? reader.RootNode() : nullptr;
        if (root == nullptr) {
            SetError(kCannotOpen, " Error on opening XML file (" + path + ")");
            return false;
        }
        if (const XmlNode* protection = root->first_node("protection")) {
            // SavePreset writes "User" here. "Factory" stops the delete, and a missing or unknown
            // flag is taken as "User", as is a file without a protection node.
            const std::string flag = RawAttribute(protection, "flag").value_or("User");
            if (flag == "Factory") {
                SetError(kFactoryProtected);
                return false;
            }
            if (flag != "User")
                LogError("IsFactory", " Unkonwn protection flag. Set to User by default");
        }
    } catch (const std::exception& error) {
        SetError(kCannotOpen, " Error on opening XML file (" + path + "): " + error.what());
        return false;
    }
    std::error_code error;
    // The reader belongs to the try block above, so it is gone before the file is removed. The
    // error-code form keeps a failing removal from throwing.
    fs::remove(path, error);
    // The presets behind the deleted one move down by one, so the lists are brought up to date
    // before the caller uses an index again.
    ScanPresets();
    return true;
}

// ---- Preset names --------------------------------------------------------------------------------

std::int32_t LocalPresetManager::GetPresetNameParam(std::size_t target) const
{
    // A result of -1 means that the target's name is kept in mTargetNames instead of a parameter.
    return target < mPresetNameParams.size() ? mPresetNameParams[target] : -1;
}

// An unknown target or one without a name gives an empty string.
std::string LocalPresetManager::GetTargetPresetName(std::size_t target)
{
    const std::int32_t id = GetPresetNameParam(target);
    if (id == -1) {
        const auto found = mTargetNames.find(target);
        return found != mTargetNames.end() ? found->second : std::string();
    }
    IParameterController* c = Controller(static_cast<std::uint32_t>(id));
    if (c == nullptr)
        return {};
    const std::vector<std::uint8_t> bytes = c->GetData();
    std::string text(bytes.begin(), bytes.end());
    // The parameter's block has a fixed size and the name is padded with zeros, so the text ends
    // at the first one.
    text.erase(std::find(text.begin(), text.end(), '\0'), text.end());
    return text;
}

// Stores the name where the target keeps it, then tells the handlers. Load, save, undo steps and
// SetTargetPresetName all come through here.
void LocalPresetManager::SetPresetNameParam(std::size_t target, const std::string& name)
{
    if (target >= mTargets.size())
        return;
    const std::int32_t id = GetPresetNameParam(target);
    if (id == -1) {
        mTargetNames[target] = name;
    } else if (IParameterController* c = Controller(static_cast<std::uint32_t>(id))) {
        // A name longer than the parameter's block is cut: of 40 bytes, a block of 32 keeps the
        // first 32.
        c->SetData(FitTo(std::vector<std::uint8_t>(name.begin(), name.end()), c->GetDataSize()), false);
    }
    // The write above reaches no binding of ours: the handlers are told here.
    const std::vector<GuiHandler*> handlers = mHandlers;
    // The name is read back for the call, so the handlers get it as stored, cut or not. The loop
    // runs over a copy of the list, because a handler may add or remove one while it is being
    // told.
    for (GuiHandler* handler : handlers)
        handler->PresetNameChanged(target, GetTargetPresetName(target));
}

// Changes just the name: no preset is loaded and no undo step is recorded. An empty name marks the
// target as having no preset.
void LocalPresetManager::SetTargetPresetName(std::size_t target, const std::string& name)
{
    SetPresetNameParam(target, name);
}

// Called when a bound parameter changes. Only name parameters matter here, so that a name changed
// from outside, such as by a loaded session, gets to the handlers.
void LocalPresetManager::UpdateViewFromModel(std::int32_t paramId)
{
    if (mHandlers.empty())
        return;
    for (std::size_t t = 0; t < mPresetNameParams.size(); ++t) {
        // -1 marks a target without a name parameter and must not match, even if the id passed in
        // is -1 as well.
        if (mPresetNameParams[t] != -1 && mPresetNameParams[t] == paramId) {
            const std::string text = GetTargetPresetName(t);
            // Copied for the same reason as in SetPresetNameParam.
            const std::vector<GuiHandler*> handlers = mHandlers;
            for (GuiHandler* handler : handlers)
                handler->PresetNameChanged(t, text);
            return;
        }
    }
}

} // namespace Kestova::JuceKestovaLib::Actions
