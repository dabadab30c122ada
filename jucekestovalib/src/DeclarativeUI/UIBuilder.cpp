/*
 * Turns an XML description of the editor into a component tree under one root, then keeps the
 * root's size, the image set and the size parameter in step. A build reads one file and runs its
 * sections in a fixed order, each filling the shared context that later sections read; after that,
 * components and actions are told that the whole tree exists. An exception during that work undoes
 * what the build added. Later size changes, whether from zooming, fitting to a screen or the size
 * parameter, all pass through ApplyResolution, whose guard stops the parameter's echo from
 * starting a second change. The order of the resolution rows matters: zooming steps through it,
 * and the last row is the reference for the scale.
 */
#include "jucekestovalib/src/DeclarativeUI/UIBuilder.h"
#include "jucekestovalib/src/DeclarativeUI/XmlTemplating.h"

#include "jucekestovalib/src/graphics/KLookAndFeel.h"

#include "basictools/Exception.h"
#include "basictools/log/LogForms.h"
#include "basictools/log/Timing.h"
#include "basictools/resources/Resources.h"
#include "basictools/strings/NumberParse.h"
#include "jucekestovalib/src/graphics/KestovaImageManager.h"
#include "jucekestovalib/src/DeclarativeUI/IAboutPanel.h"
#include "jucekestovalib/src/DeclarativeUI/IResolutionFollower.h"
#include "jucekestovalib/src/DeclarativeUI/ITextFocus.h"
#include "jucekestovalib/src/DeclarativeUI/SmallComponents.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"
#include "jucekestovalib/src/DeclarativeUI/TooltipManager.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderFiles.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucekestovalib/src/Midi/IMidiAssignmentManager.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace Kestova::JuceKestovaLib::DeclarativeUI {

namespace {

// Key of the root in the name table, so FindComponent can return the root like other components.
constexpr const char* kViewComponent = kRootComponentName;

// The number of a resolution name or path: "150%" -> 150. Throws like std::stoi on a text without
// leading digits.
std::int32_t ResolutionNumber(const std::string& text)
{
    // The last character is dropped without a look at it, so a name must end in a sign such as
    // "%": a bare "150" would be read as 15. An empty text is passed on unchanged, because size()
    // - 1 would wrap around.
    return StoiLike(text.empty() ? text : text.substr(0, text.size() - 1));
}

} // namespace

UIBuilder::UIBuilder(WrapperLib::IPresetManager* presetManager, IMidiAssignmentManager* midiManager,
                     SmartComponent* root, std::int32_t slotIndex)
    : mRoot(root), mPresetManager(presetManager), mMidiManager(midiManager)
{
    // The root is required from the start: the context's component table is seeded with it below.
    if (mRoot == nullptr)
        KESTOVA_THROW("The UI builder needs a root component");
    ResetReservedNumberConstants();
    mContext.mSlotIndex = slotIndex;
    mContext.mGenerator = this;
    // The lookup captures this, so the context and whatever copies the function must not use it
    // after the builder is gone.
    mContext.mParamIdLookup = [this](const std::string& owner, const std::string& text, bool& internal) {
        return ResolveParamId(owner, text, internal);
    };
    // Takes the initial value of the flags; SetBuildFlags updates this copy later.
    mContext.mStrictParamLookup = (mBuildFlags & kFlagStrictParamLookup) != 0;
    // A MIDI manager is optional, but one that is given must cover 16 channels with 130
    // controllers each, or construction fails here.
    if (mMidiManager != nullptr && !mMidiManager->CheckAssignmentDimensions(16, 130))
        KESTOVA_THROW("MidiAssignmentConfig NbChannels/kNbControllersPerChannel not linked to values on VST3 side");
    mContext.mComponents.clear();
    mContext.mComponents[kViewComponent] = mRoot;
    KestovaImageManager::GetInstance()->InitImageRoot();
}

UIBuilder::~UIBuilder()
{
    // The members are taken down by hand, in an order that follows who points at whom, rather than
    // in the reverse order of their declaration.
    ForgetLoopLeftovers(mContext);
    // The watcher holds a reference to this builder and calls it when the parameter changes, so it
    // goes while the tables it would use still exist.
    mSizeWatcher.reset();
    // The context's table holds plain pointers to the actions owned here. Between this line and
    // the next those pointers dangle, so no lookup may come in between.
    mOwnedActions.clear();
    mContext.mActions.clear();
    mColorSelector.reset();
    // The managers go before their displays: their destructors still hide the text they show.
    mTextTooltipManager.reset();
    mParamTooltipManager.reset();
    mTooltipBubble.reset();
    mMessageLine.reset();
    mMessageManager = nullptr;
}

// Copies the flags the build code asks for into the context as booleans and passes the whole set
// to the components that exist now. Components built later are not reached from here.
void UIBuilder::SetBuildFlags(std::uint32_t flags)
{
    mBuildFlags = flags;
    mContext.mStrictParamLookup = (flags & kFlagStrictParamLookup) != 0;
    mContext.mRecordUsedNames = (flags & kFlagRecordUsedNames) != 0;
    mContext.mOlderVelocityEditor = (flags & kFlagOlderVelocityEditor) != 0;
    // The root is served on its own because RegisterRootComponent can put another component under
    // the root's name. When both are the same one, it simply gets the flags twice.
    if (mRoot != nullptr)
        mRoot->SetBuildFlags(flags);
    for (const auto& [name, component] : mContext.mComponents) {
        if (component != nullptr)
            component->SetBuildFlags(flags);
    }
}

// Changes just the entry in the name table. mRoot, which receives the built children and is
// resized with the resolution, stays the one given to the constructor.
void UIBuilder::RegisterRootComponent(SmartComponent* root)
{
    mContext.mComponents[kViewComponent] = root;
}

// Gives null for an unknown name and also for a name stored with a null component, so callers need
// one test for both.
SmartComponent* UIBuilder::FindComponent(const std::string& name) const
{
    const auto found = mContext.mComponents.find(name);
    return found == mContext.mComponents.end() ? nullptr : found->second;
}

ISmartComponentListener* UIBuilder::FindAction(const std::string& name) const
{
    const auto found = mContext.mActions.find(name);
    return found == mContext.mActions.end() ? nullptr : found->second;
}

void UIBuilder::OpenAboutBox()
{
    SmartComponent* panel = FindComponent("AboutPanel");
    // The cast of a null pointer gives null, so this one test covers both an absent panel and a
    // component of that name that is no about panel.
    if (dynamic_cast<IAboutPanel*>(panel) == nullptr) {
        KLOG_AT("gui", LOG_ERROR, "No component called AboutPanel");
        return;
    }
    panel->Show({});
}

void UIBuilder::FocusSearchBar()
{
    SmartComponent* found = FindComponent("searchbar");
    if (found == nullptr) {
        KLOG_AT("gui", LOG_ERROR, "No component called searchbar");
        return;
    }
    // A component of this name that takes no text focus is passed over without a log entry.
    if (auto* bar = dynamic_cast<ITextFocus*>(found))
        bar->FocusText();
}

// An absent attribute gives null unless it is required, but an attribute that is present must name
// a known component: a wrong name throws even when the attribute is optional.
SmartComponent* UIBuilder::GetComponentFromAttribute(const XmlAttribute* attribute, const std::string& attributeName,
                                                     const std::string& nodeName, bool required) const
{
    if (attribute == nullptr) {
        if (required)
            KESTOVA_THROW("Attribute (" + attributeName + ") required not defined");
        return nullptr;
    }
    // The text is taken with its length, so it need not end in a zero. Aliases are replaced before
    // the lookup, and the error below therefore shows the final name.
    const std::string value =
        ReplaceAliases(std::string(attribute->value(), attribute->value_size()), mContext.mStringConstants);
    SmartComponent* component = FindComponent(value);
    if (component == nullptr)
        KESTOVA_THROW("Widget (" + value + ") not found on node " + nodeName);
    return component;
}

// Accepts plain numbers and ignores the owner and the internal flag. The range is checked in 64
// bits before narrowing: "12" gives 12, while "-1" and "4294967296" give kNoParamId instead of
// wrapping to some other id.
std::uint32_t UIBuilder::ResolveParamId(const std::string&, const std::string& parameterText, bool&)
{
    const std::optional<std::int64_t> number = ScanInt64(parameterText);
    if (!number || *number < 0 || *number > 0xFFFFFFFFll)
        return kNoParamId;
    return static_cast<std::uint32_t>(*number);
}

// ---- BuildUI --------------------------------------------------------------------------------------

bool UIBuilder::BuildUI(const std::string& path, const std::string& instrumentName, bool addResourceFolders)
{
    CTiming timing("Kestova::JuceKestovaLib::DeclarativeUI::UIBuilder::BuildUI", LOG_NOTICE);
    mGuiPath = path;
    mInstrumentName = instrumentName;
    // False can mean two things. A section that reports failure leaves the built components in
    // place and mLastError empty; an unreadable file or an exception sets mLastError, and the
    // exception also rolls the build back.
    bool result = false;

    // The child count and the two tables are noted before anything changes. RollBack uses them to
    // tell this build's additions from what an earlier build left under the same root.
    const std::size_t rootChildren = mRoot != nullptr ? mRoot->GetChildEntries().size() : 0;
    const std::map<std::string, SmartComponent*> componentsBefore = mContext.mComponents;
    const std::map<std::string, ISmartComponentListener*> actionsBefore = mContext.mActions;
    mComponentCount = 0;
    mIncludeStack.clear();
    mLastError.clear(); // the base view reads a non-empty text as a failed build

    // Checked before any resource path is added or any node is built, so this exit has nothing to
    // roll back.
    if (!xml_tools::IsReadableDataFile(path, kMaxGuiFileBytes)) {
        mLastError = "[XML] File not existing " + path;
        KLOG_AT("gui", LOG_ERROR, mLastError);
        RecordUsedComponents();
        mExtraFiles.clear();
        return false;
    }
    CLog::LogMessage("gui", LOG_NOTICE, "[XML] Parse file ", path);
    if (addResourceFolders) {
        const std::string folder = std::filesystem::path(path).parent_path().string();
        if (instrumentName.empty()) {
            Resources::GetInstance()->AddNewResourcesPath(folder);
        } else {
            // <D>/<instrument>/resources, D three levels above the file; P/<instrument>/resources
            // too unless P (D's parent) is the "data" folder. Written with this system's path
            // separator, which the resource search reads.
            const std::filesystem::path d = std::filesystem::path(path).parent_path().parent_path().parent_path();
            // With "/inst/Pack/one/gui/main.xml" and the instrument "Bell", d is "/inst/Pack" and
            // p is "/inst". The paths added are "/inst/Bell/resources", then
            // "/inst/Pack/Bell/resources". If p were a folder named "data", both would be the
            // second path.
            const std::filesystem::path p = d.parent_path();
            const std::string second = (d / instrumentName / "resources").string();
            const std::string first =
                p.filename() == "data" ? second : (p / instrumentName / "resources").string();
            CLog::LogMessage("init", LOG_NOTICE, "[BuildUI Slot] Orvane : instrument_resources_path : ", first);
            Resources::GetInstance()->AddNewResourcesPath(first);
            Resources::GetInstance()->AddNewResourcesPath(second);
        }
    }

    try {
        auto file = std::make_unique<ParsedFile>();
        // The normal form gives one spelling per file: "gui/../gui/a.xml" and "gui/a.xml" become
        // the same entry.
        mIncludeStack.push_back(std::filesystem::weakly_canonical(path).string());
        if (!xml_tools::ReadXMLFile(path, file->document, file->text, false))
            KESTOVA_THROW("Node (rootnode) required not defined ");
        XmlNode* rootNode = file->document.first_node("rootnode");
        if (rootNode == nullptr) {
            KLOG_AT("gui", LOG_ERROR, " Error on opening XML document ", path);
            KESTOVA_THROW("Node (rootnode) required not defined ");
        }
        // Moving the pointer leaves the parsed file where it is in memory, so rootNode and the
        // nodes below it stay valid. The file is kept until the end of the build because later
        // steps still hold nodes of it.
        mExtraFiles.push_back(std::move(file));

        result = true;
        // The look and feel is one object shared by the whole process, so only the builder of slot
        // 0 sets it up.
        if (mContext.mSlotIndex == 0)
            result = InitLookAndFeel(rootNode->first_node("lookandfeel")) && result;
        // The call stands before "&& result" so that a section still runs after an earlier one has
        // failed. The other way round, the first failure would skip all later sections. The
        // constants come first because the sections after them can refer to them.
        result = BuildConstantsAndMacrosNode(rootNode->first_node("constants"), true) && result;
        result = BuildResolutionsNode(rootNode->first_node("resolutions")) && result;
        result = BuildPredefinedStylesNode(rootNode->first_node("predefined-styles")) && result;
        result = BuildSharedComponentsNode(rootNode->first_node("sharedcomponents")) && result;
        {
            CTiming componentsTiming("BuildComponentsNode", LOG_INFO);
            XmlNode* components = rootNode->first_node("components");
            if (components == nullptr)
                KESTOVA_THROW("Node (components) required not defined ");
            // A root that has no parent yet but already has a size offers it as PW and PH,
            // replacing values held under those names. This must come before the attributes and
            // children are read, as their expressions may use them. A zero size is left out.
            if (mRoot->getParentComponent() == nullptr) {
                if (mRoot->getWidth() != 0)
                    mContext.mConstants["PW"] = mRoot->getWidth();
                if (mRoot->getHeight() != 0)
                    mContext.mConstants["PH"] = mRoot->getHeight();
            }
            // The attributes of the components node belong to the root itself and are applied
            // before its children are built.
            SmartComponent::GetSmartComponentAttribute(components, *mRoot, mContext);
            result = BuildChildren(components, mRoot, 0) && result;
        }
        // Unlike the components, this section may be absent. It comes after them, so component
        // names an action refers to are already in the table.
        if (XmlNode* actions = rootNode->first_node("actions"))
            result = BuildActionsNode(actions) && result;
        AttachMessageManager();
        {
            CTiming loadedTiming("InitAfterAllGUILoaded", LOG_INFO);
            // Runs once the tree and the actions are complete, in the order of the names and not
            // of the document. The loop walks the live table, so a hook must not erase the entry
            // being visited. An exception from a hook still rolls back the whole build.
            for (const auto& [name, component] : mContext.mComponents) {
                if (component != nullptr)
                    component->InitAfterAllGUILoaded();
            }
            for (const auto& [name, action] : mContext.mActions) {
                if (action != nullptr)
                    action->onGuiLoaded();
            }
        }
        {
            CTiming lastTiming("InitAsynchronouslyAtTheEnd (not asynchronous for now)", LOG_INFO);
            // A separate pass, so that no component starts this last step before the other
            // components and the actions have finished the one above.
            for (const auto& [name, component] : mContext.mComponents) {
                if (component != nullptr)
                    component->InitAsynchronouslyAtTheEnd();
            }
        }
        ReportTimings();
    } catch (const std::exception& error) {
        const std::string text = error.what();
        // This is the XML parser's own text for a "<" without a name after it, compared word for
        // word. The hint is logged in addition to the general error below.
        if (text == "expected element name")
            KLOG_AT("gui", LOG_ERROR,
                    " Error parsing the XML document, you might have too many closing brackets ", path);
        mLastError = "[XML] Error on parse file " + path + " : " + text;
        KLOG_AT("gui", LOG_ERROR, mLastError);
        result = false;
        RollBack(rootChildren, componentsBefore, actionsBefore);
    } catch (...) {
        // Something not derived from std::exception was thrown, so there is no text to add, but
        // mLastError must still be set for the build to count as failed.
        mLastError = "[XML] Error on parse file " + path;
        KLOG_AT("gui", LOG_ERROR, mLastError);
        result = false;
        RollBack(rootChildren, componentsBefore, actionsBefore);
    }
    mIncludeStack.clear();
    // Also reached after a failure; the list then holds the names gathered up to that point.
    RecordUsedComponents();
    // Style nodes point into the documents released here.
    mContext.mStyles.clear();
    mExtraFiles.clear();
    return result;
}

// Puts the component table back first, so that no name leads to a component destroyed further
// down, then drops the new actions, the shared objects and finally the new children of the root.
void UIBuilder::RollBack(std::size_t rootChildren, const std::map<std::string, SmartComponent*>& components,
                         const std::map<std::string, ISmartComponentListener*>& actions)
{
    mContext.mComponents = components;
    for (auto it = mContext.mActions.begin(); it != mContext.mActions.end();) {
        // An action whose name existed before the build is kept. For a new one the owner's entry
        // goes first; the iterator belongs to the other map and stays valid until it is replaced
        // by the erase below.
        if (actions.count(it->first) == 0) {
            mOwnedActions.erase(it->first);
            it = mContext.mActions.erase(it);
        } else {
            ++it;
        }
    }
    // Must come before the children go: the destructor of a tooltip manager still calls
    // RemoveListener on the components it watches.
    ClearSharedObjects();
    if (mRoot == nullptr)
        return;
    // With no earlier children everything can go at once. Otherwise children are removed from the
    // end: with 3 before and 5 now, the fifth goes, then the fourth.
    if (rootChildren == 0) {
        mRoot->DeleteAllChildren();
        return;
    }
    // Newest first: nothing later may still point into what goes.
    while (mRoot->GetChildEntries().size() > rootChildren)
        mRoot->RemoveSmartChild(mRoot->GetChildEntries().back().mChild.get());
}

void UIBuilder::ReportTimings()
{
    std::int64_t sum = 0;
    for (const auto* table : {&mComponentBuildTimes, &mActionBuildTimes}) {
        for (const auto& [name, micros] : *table) {
            CLog::LogMessage("timing", LOG_INFO, "[", name, "] BuildUI Loading time : ", micros / 1000, " ms.");
            // Added up in microseconds and divided once at the end. Three entries of 600 are each
            // logged as 0 ms, yet their sum shows as 1 ms.
            sum += micros;
        }
    }
    CLog::LogMessage("timing", LOG_INFO, "[CONSTANTS] BuildUI Loading time : ", mConstantsBuildTime / 1000, " ms.");
    CLog::LogMessage("timing", LOG_INFO, "[COMPONENTS+ACTIONS] BuildUI Loading time : ", sum / 1000, " ms.");
    CLog::LogMessage("timing", LOG_NOTICE, "[IMAGES] BuildUI Loading time : ",
                     KestovaImageManager::GetInstance()->GetLoadTime() / 1000, " ms.");
    CLog::LogMessage("timing", LOG_NOTICE, "[XML] Parse file OK. (", mContext.mComponents.size(), " Components)");
}

void UIBuilder::RecordUsedComponents()
{
    if (!mContext.mRecordUsedNames)
        return;
    const std::filesystem::path gui(mGuiPath);
    // The list is written beside the GUI file: "skins/main.xml" gives
    // "skins/usedcomponents_main.csv".
    const std::filesystem::path file = gui.parent_path() / ("usedcomponents_" + gui.stem().string() + ".csv");
    CLog::LogMessage("description", LOG_NOTICE, "Record all used components on file ", file.string());
    std::string text;
    for (const std::string& name : mContext.mUsedNames)
        text += name + ",";
    // The null line ending tells JUCE to write the text without converting line breaks.
    if (!juce::File(file.string()).replaceWithText(text, false, false, nullptr))
        KLOG_AT("description", LOG_ERROR, "Could not write ", file.string());
}

void UIBuilder::ClearSharedObjects()
{
    // The managers before the displays they show into.
    mParamTooltipManager.reset();
    mTextTooltipManager.reset();
    mTooltipBubble.reset();
    // The entry is found by the line's own name, so it has to be erased while the line still
    // exists; otherwise the table would keep a dangling pointer.
    if (mMessageLine != nullptr)
        mContext.mComponents.erase(mMessageLine->getName().toStdString());
    mMessageLine.reset();
    mMessageManager = nullptr;
    mMessageManagerNode = nullptr;
    mColorSelector.reset();
    // The context holds plain pointers to objects just destroyed, so they are cleared before
    // anyone can read them.
    mContext.mTextTooltipManager = nullptr;
    mContext.mParamTooltipManager = nullptr;
    mContext.mMessagePanel = nullptr;
    mContext.mSharedBindings.clear();
    mSharedBindings.clear();
}

// ---- Resolutions ----------------------------------------------------------------------------------

const Resolution* UIBuilder::FindResolution(const std::string& name) const
{
    // The result points into mResolutions, and callers subtract data() from it to get the row's
    // index. It is valid until the table changes. With duplicate names the first row wins.
    for (const Resolution& row : mResolutions) {
        if (row.mName == name)
            return &row;
    }
    return nullptr;
}

// Gives null when there is no size parameter, which callers treat as nothing to read or write. The
// controller is made on first use and stays owned by the builder.
IParameterController* UIBuilder::SizeController()
{
    if (mContext.mSizeParamId == kNoParamId)
        return nullptr;
    if (mSizeController == nullptr)
        mSizeController = CreateParameterController(mContext.mSizeParamId, nullptr, nullptr);
    return mSizeController.get();
}

void UIBuilder::SetResolution(const std::string& name)
{
    ApplyResolution(name, true);
}

// With store set, the row is a real choice: it is written to the size parameter and ends a screen
// fit. Without it, the row is merely shown and the parameter keeps its value.
void UIBuilder::ApplyResolution(const std::string& name, bool store)
{
    // Writing the size parameter below can bring the watcher back here before the first change is
    // finished. Such a nested call is dropped.
    if (mResolutionGuard)
        return;
    mResolutionGuard = true;
    // Frees the guard on each way out, the early return and exceptions included. A guard left set
    // would block all later size changes.
    struct Release
    {
        bool& guard;
        ~Release() { guard = false; }
    } release{mResolutionGuard};

    // Stored before the lookup, so an unknown name becomes current too. The zoom methods then
    // count as standing behind the last row.
    mCurrentResolution = name;
    if (store)
        mScreenFitFrom.clear();
    const Resolution* row = FindResolution(name);
    if (row == nullptr) {
        if (!name.empty())
            KLOG_AT("gui", LOG_ERROR, "Resolution ", name, " not found in UIBuilder");
        // An unknown name still gives the root a usable size, that of the last row, but the
        // parameter, the images and the listeners are left alone.
        if (!mResolutions.empty() && mRoot != nullptr)
            mRoot->SetSize(mResolutions.back().mWidth, mResolutions.back().mHeight);
        return;
    }
    if (IParameterController* size = store ? SizeController() : nullptr) {
        const std::int32_t n = size->GetNbValues();
        // The row index becomes a value from 0 to 1: with 5 values, row 2 gives 2 / 4 = 0.5. With
        // one value or none the result is 0, which avoids a division by zero.
        const float wanted = n > 1 ? static_cast<float>(row - mResolutions.data()) / static_cast<float>(n - 1) : 0.0f;
        if (size->GetValue() != wanted)
            size->SetValue(wanted, false);
    }
    // The image set is switched before the root is resized, so whatever the resize sets off
    // already finds the new images.
    UpdateImageResolution();
    UpdateRootCompSize();
    // Listeners hear of the change once images and size are both in place. The guard is still
    // held, so a resolution change asked for by a listener is ignored.
    for (IResolutionListener* listener : mResolutionListeners)
        listener->OnResolutionChanged();
}

void UIBuilder::UpdateRootCompSize()
{
    const Resolution* row = FindResolution(mCurrentResolution);
    if (row == nullptr)
        return;
    std::int32_t number = 0;
    std::int32_t reference = 0;
    try {
        number = ResolutionNumber(row->mName);
        // The last row serves as full size: "75%" with a last row of "150%" gives a scale of 0.5.
        // The table cannot be empty here, since a row was found in it.
        reference = ResolutionNumber(mResolutions.back().mName);
    } catch (const std::exception&) {
        KLOG_AT("gui", LOG_ERROR, "Resolution ", row->mName, " Invalid name, should be of type 90% ");
        return;
    }
    // The root is scaled and sized just for slot 0; for other slots the method ends after checking
    // the names.
    if (mContext.mSlotIndex != 0 || mRoot == nullptr)
        return;
    mScale = reference != 0 ? static_cast<float>(number) / static_cast<float>(reference) : 1.0f;
    // Set before SetSize, so layout code that runs during the resize reads the new scale.
    if (RootViewState* state = mRoot->GetRootViewState())
        state->mScale = mScale;
    mRoot->SetSize(row->mWidth, row->mHeight);
    // What the built widgets add to the editor's size (a strip a button shows) comes on top, at
    // the new scale.
    const std::function<void(juce::Component&)> follow = [&](juce::Component& component) {
        // Goes depth first, so nested followers apply their state before the component that
        // contains them.
        for (juce::Component* child : component.getChildren())
            follow(*child);
        if (auto* follower = dynamic_cast<IResolutionFollower*>(&component))
            follower->ApplyInitialState();
    };
    follow(*mRoot);
    OnScaleChanged(mScale);
}

bool UIBuilder::InitLookAndFeel(XmlNode* node)
{
    return KLookAndFeel::GetInstance()->InitFromXML(node, mContext);
}

void UIBuilder::OnScaleChanged(float scale)
{
    KLookAndFeel& lookAndFeel = *KLookAndFeel::GetInstance();
    const juce::Font menu = lookAndFeel.GetMenuFont();
    // The factor is applied to the menu font and not to the popup font set last time, so
    // GetMenuFont must stay unscaled: a height of 14 gives 7 at 0.5 and is 14 again at 1.0.
    // Otherwise the factors would multiply.
    lookAndFeel.SetPopupMenuFont(menu.withHeight(menu.getHeight() * scale));
}

void UIBuilder::UpdateImageResolution()
{
    const Resolution* row = FindResolution(mCurrentResolution);
    if (row == nullptr)
        return;
    // A name or image set that is not a number is logged and changes nothing: an exception here
    // would leave the zoom key or the host's resize that asked for the size.
    std::int32_t wanted = 0;
    // Holds the image set number of each row at the row's own index, which the search below relies
    // on.
    std::vector<std::int32_t> numbers;
    try {
        wanted = ResolutionNumber(row->mName);
        for (const Resolution& candidate : mResolutions)
            numbers.push_back(ResolutionNumber(candidate.mPath));
    } catch (const std::exception&) {
        KLOG_AT("gui", LOG_ERROR, "Resolution ", row->mName, " Invalid name, should be of type 90% ");
        return;
    }
    double displayScale = 1.0;
    if (mRoot != nullptr) {
        if (const juce::Displays::Display* display = juce::Desktop::getInstance().getDisplays().getDisplayForPoint(
                mRoot->getScreenPosition()))
            displayScale = display->scale;
    }
    const double s = displayScale > 0.0 ? 1.0 / displayScale : 1.0;
    for (std::size_t i = 0; i < mResolutions.size(); ++i) {
        // Takes the first row whose images, divided by the display scale, reach the wanted number.
        // For 100 on a display of scale 2, the sets 100, 150 and 200 count as 50, 75 and 100, so
        // the third is used. If none is large enough, the current set stays.
        if (s * numbers[i] >= wanted) {
            if (mImagesFollowResolution)
                KestovaImageManager::GetInstance()->SetResolution(mResolutions[i].mPath);
            return;
        }
    }
}

bool UIBuilder::ZoomIn()
{
    const Resolution* row = FindResolution(mCurrentResolution);
    // An unknown current name counts as the position behind the last row, so zooming in is
    // refused. Comparing i + 1 with the size also works for an empty table, where size() - 1 would
    // wrap.
    const std::size_t i = row != nullptr ? static_cast<std::size_t>(row - mResolutions.data()) : mResolutions.size();
    if (i + 1 < mResolutions.size()) {
        SetResolution(mResolutions[i + 1].mName);
        return true;
    }
    return false;
}

bool UIBuilder::ZoomOut()
{
    const Resolution* row = FindResolution(mCurrentResolution);
    const std::size_t i = row != nullptr ? static_cast<std::size_t>(row - mResolutions.data()) : mResolutions.size();
    // From the position behind the last row this leads to the last row, so zooming out recovers
    // from an unknown name. On the first row it returns false.
    if (i >= 1 && !mResolutions.empty()) {
        SetResolution(mResolutions[std::min(i, mResolutions.size()) - 1].mName);
        return true;
    }
    return false;
}

// Keeps the row of the size parameter if it is smaller than the screen in both directions;
// otherwise it shows another row without changing the parameter.
void UIBuilder::SelectResolutionForScreen(std::int32_t width, std::int32_t height, float scale)
{
    if (mResolutions.empty())
        return;
    // The row the size parameter names (without a parameter, or out of range: the last one).
    std::string chosen = mResolutions.back().mName;
    if (IParameterController* size = SizeController()) {
        const std::int32_t index = size->GetDiscreteValue();
        if (index >= 0 && static_cast<std::size_t>(index) < mResolutions.size()) {
            const Resolution& row = mResolutions[static_cast<std::size_t>(index)];
            chosen = row.mName;
            if (row.mWidth < width && row.mHeight < height) {
                SetResolution(row.mName);
                return;
            }
        }
    }
    // The first row is the fallback when none fits, even if it is too large itself. Among rows
    // that fit, the last in the table wins: of 800x500, 1200x750 and 1600x1000, a 1440x900 screen
    // at scale 1 gets 1200x750.
    const Resolution* candidate = &mResolutions.front();
    for (const Resolution& row : mResolutions) {
        if (static_cast<float>(row.mWidth) < static_cast<float>(width) * scale && row.mHeight < height)
            candidate = &row;
    }
    // Not stored, so the user's choice survives in the parameter and can be used again on a larger
    // screen.
    ApplyResolution(candidate->mName, false);
    // Remembers which row the parameter still names, so the watcher does not take the difference
    // for a new choice. It is empty when the fitted row is the chosen one.
    mScreenFitFrom = candidate->mName == chosen ? std::string() : chosen;
}

// An index outside the table, or no parameter at all, leads to the last row. The row goes through
// SetResolution, so it is stored and ends a screen fit.
void UIBuilder::SelectResolutionFromSizeParameter()
{
    if (mResolutions.empty())
        return;
    if (IParameterController* size = SizeController()) {
        const std::int32_t index = size->GetDiscreteValue();
        if (index >= 0 && static_cast<std::size_t>(index) < mResolutions.size()) {
            SetResolution(mResolutions[static_cast<std::size_t>(index)].mName);
            return;
        }
    }
    SetResolution(mResolutions.back().mName);
}

namespace {

// Hears the size parameter and selects the row it names when that is not the current one (the
// builder's own write of the parameter, while it selects a row, comes back here as a no-op).
class SizeParameterWatcher : public IViewControlled
{
public:
    // Keeps a reference to the builder, which owns the watcher and outlives it.
    SizeParameterWatcher(UIBuilder& builder, std::uint32_t paramId)
        : IViewControlled(&builder, paramId, nullptr), mBuilder(builder)
    {
    }
    void UpdateViewFromModel(std::int32_t) override
    {
        const std::vector<Resolution> rows = mBuilder.GetResolutions();
        const std::int32_t index = GetParameterController(-1).GetDiscreteValue();
        const std::string wanted = index >= 0 && static_cast<std::size_t>(index) < rows.size()
                                       ? rows[static_cast<std::size_t>(index)].mName
                                       : (rows.empty() ? std::string() : rows.back().mName);
        // A row shown to fit the screen stands in for the one the parameter still names.
        if (wanted.empty() || wanted == mBuilder.GetScreenFitFrom())
            return;
        // If the parameter now names the row already on screen, there is nothing to resize, but a
        // fit may still be noted. For example, "150%" was fitted to "100%" and the parameter is
        // then set to "100%": both agree again, so the fit ends.
        if (wanted != mBuilder.GetCurrentResolution())
            mBuilder.SelectResolutionFromSizeParameter();
        else
            mBuilder.EndScreenFit();
    }

private:
    UIBuilder& mBuilder;
};

} // namespace

// Can be called repeatedly: once a watcher exists, nothing happens. Slots other than 0 get none,
// as they do not resize the root.
void UIBuilder::FollowSizeParameter()
{
    if (mSizeWatcher != nullptr || mContext.mSizeParamId == kNoParamId || mContext.mSlotIndex != 0 || mRoot == nullptr)
        return;
    mSizeWatcher = std::make_unique<SizeParameterWatcher>(*this, mContext.mSizeParamId);
}

// ---- Builder-wide listeners -----------------------------------------------------------------------

void UIBuilder::SetBuilderWideListener(ISmartComponentListener*& stored, ISmartComponentListener* listener)
{
    // Setting the same listener again changes nothing, which spares a round of removing and adding
    // it on all components.
    if (listener == stored)
        return;
    // The old listener is detached before the slot is overwritten, since the slot is where its
    // pointer is kept. The slot is passed by reference, so one routine serves both kinds of
    // listener.
    for (const auto& [name, component] : mContext.mComponents) {
        if (component != nullptr && stored != nullptr)
            component->RemoveListener(stored);
    }
    stored = listener;
    if (listener == nullptr)
        return;
    // Reaches the components in the table at this moment. A null listener has returned above,
    // which is how listening is switched off.
    for (const auto& [name, component] : mContext.mComponents) {
        if (component != nullptr)
            component->AddListener(listener);
    }
}

void UIBuilder::SetDebugToolsListener(ISmartComponentListener* listener)
{
    // Has its own slot, so replacing this listener does not detach the tutorial editor's.
    SetBuilderWideListener(mDebugToolsListener, listener);
}

void UIBuilder::SetTutorialEditorListener(ISmartComponentListener* listener)
{
    SetBuilderWideListener(mTutorialEditorListener, listener);
}

} // namespace Kestova::JuceKestovaLib::DeclarativeUI
