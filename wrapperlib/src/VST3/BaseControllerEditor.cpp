// The controller's side of the editor: the host's view requests, the root view and its tree, and
// whether the editor is in a host window.

#include "wrapperlib/src/VST3/BaseController.h"

#include "basictools/log/Log.h"
#include "basictools/log/LogForms.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilder.h"
#include "jucekestovalib/src/graphics/KestovaImageManager.h"
#include "wrapperlib/src/GUI/ComputerKeyboard.h"
#include "wrapperlib/src/GUI/JucedBaseView.h"
#include "wrapperlib/src/GUI/JucedGuiParamController.h"
#include "wrapperlib/src/GUI/JucedViewComp.h"
#include "wrapperlib/src/VST3/ControllerProcessing.h"
#include "wrapperlib/src/VST3/HostDetection.h"
#include "wrapperlib/src/VST3/NKSColorUpdaterTimer.h"
#include "wrapperlib/src/VST3/PresetManager.h"
#include "wrapperlib/src/actions/SamplesManager/SamplesManager.h"

#include <exception>

namespace Kestova::WrapperLib {

using namespace Steinberg;

namespace {
constexpr std::int32_t kReservedInternalGuiVisible = 13;
constexpr std::int32_t kReservedInternalPluginHostType = 15;
} // namespace

IPlugView* PLUGIN_API BaseController::createView(FIDString)
{
    CLog::LogMessage("init", LOG_DEBUG, "In : BaseControllerEditor.cpp createView");
    // JUCE's desktop and display start with the first editor, not with the plug-in.
    StartGuiServices();
    // An editor shown before any activation drives the hardware controllers too.
    StartMidiDeviceSearch();
    JucedBaseView* created = nullptr;
    OnMessageThread([&] {
        mCreatingView = true;
        // The macros do not follow the values the new view is shown (they are no edits).
        if (mParamMappingMgr)
            mParamMappingMgr->SetSuspended(0, true);
        try {
            bool built = true;
            if (mViewComp == nullptr || !mGuiBuilt)
                built = BuildGUI(false);
            const ViewRect size(0, 0, mViewComp->getWidth(), mViewComp->getHeight());
            created = new JucedBaseView(this, &size, mViewComp.get(), built, [this] { FlushHostCalls(); });
            created->SetHostQueries([] { return DetectHostType(); }, [this] { return IsVST2WrapperHost(); });
            // The editor's rebuild buttons build the tree again into this view.
            created->SetRebuild([this] { return RebuildGUI(); });
            // A minimised or hidden host window hides the editor from the plug-in as removing it does.
            created->SetVisibilityListener([this](bool visible) { SetGUIVisible(visible); });
            // In the maker's stand-alone host the letter rows play the instrument of slot 0.
            created->SetComputerKeyboard(std::make_unique<ComputerKeyboard>(
                IsStandaloneHost(), GetSlotInstrumentKind(0) != 0,
                [this](int note, bool on) { PlayKeyboardNote(note, on); }));
            mPlugView = created;
            mViewComp->SetHostView(created);
            // "GUI Size" already holds the size kept in the preferences (applied at initialisation):
            // the fit keeps that row when it fits the screen and shows the largest row that does
            // otherwise, without changing the kept size (an editor taller than its screen cannot
            // be used).
            FitEditorToScreen();
            // The new view shows the current values. A refresh is part of making the view, as
            // for a part's view: what listens for changes (the actions) takes it as no edit.
            GetSlot(0).mBuildingView = true;
            try {
                NotifySlotParams(0, kRefreshReasonView);
            } catch (...) {
                GetSlot(0).mBuildingView = false;
                throw;
            }
            GetSlot(0).mBuildingView = false;
            if (HasVendorCallbacksHost()) {
                mNKSColorUpdaterTimer = std::make_unique<NKSColorUpdaterTimer>(*this);
                mNKSColorUpdaterTimer->startTimer(NKSColorUpdaterTimer::kPeriodMs);
            }
            if (!mSampleRateSupported)
                ShowSampleRateWarning();
        } catch (const std::exception& error) {
            LogError("internal", std::string("exception caught when creating view :") + error.what());
        } catch (...) {
            LogError("internal", "non std exception caught when creating view");
        }
        // Resumed also when no view resulted: a later createView or rebuild starts afresh.
        if (mParamMappingMgr)
            mParamMappingMgr->SetSuspended(0, false);
        mCreatingView = false;
    });
    if (created != nullptr) {
        // Which host shows the editor, for whatever the GUI XML shows or decides by it.
        const std::uint32_t id = GetReservedInternalParamId(0, kReservedInternalPluginHostType);
        if (id != kNoParamId)
            OnMessageThread(
                [&] { SetParamValue(kOriginAction, id, ParamValue(HostKindToNormalized(DetectHostType()))); });
    }
    FlushHostCalls();
    if (created == nullptr) {
        LogError("gui", "gui not loaded");
        return nullptr;
    }
    CLog::LogMessage("init", LOG_DEBUG, "Out : BaseControllerEditor.cpp createView");
    return created;
}

void BaseController::CreateViewComp()
{
    // The old tree's widgets unregister from the parameters while these still exist.
    mViewComp = std::make_unique<JucedViewComp>();
    // A new root draws with the drawing settings the user chose (kept in the preferences).
    ApplyEditorRenderSetting(kNoParamId);
    const std::lock_guard lock(mFrameRequestsLock);
    mFrameRequests = mViewComp->GetFrameRequests();
}

void BaseController::CreateUIBuilder(std::int32_t, const std::string&, JucedViewComp*)
{
}

JucedGuiParamControllerFactory& BaseController::GetGuiParamFactory()
{
    if (mGuiParamFactory == nullptr)
        mGuiParamFactory = std::make_unique<JucedGuiParamControllerFactory>(*this);
    return *mGuiParamFactory;
}

void BaseController::PrepareUIBuilder(JuceKestovaLib::DeclarativeUI::UIBuilder& builder, std::int32_t slot, bool checkMode)
{
    JuceKestovaLib::DeclarativeUI::BuilderContext& context = builder.GetContext();
    context.mVendorHost = HasVendorCallbacksHost();
    context.mStandaloneHost = IsStandaloneHost();
    context.mIsPartView = slot != 0;
    context.mSamplesManager = slot >= 0 && slot < static_cast<std::int32_t>(kSlotCount)
                                  ? mSlots[static_cast<std::size_t>(slot)].mSamplesManager.get()
                                  : nullptr;
    if (checkMode)
        builder.SetBuildFlags(builder.GetBuildFlags() | JuceKestovaLib::DeclarativeUI::UIBuilder::kFlagRecordUsedNames);
    JuceKestovaLib::KestovaImageManager* images = JuceKestovaLib::KestovaImageManager::GetInstance();
    images->SetCaseCheck(checkMode);
    if (!checkMode)
        images->ClearVerifiedPaths();
}

void BaseController::EndBuilderChecks()
{
    JuceKestovaLib::KestovaImageManager* images = JuceKestovaLib::KestovaImageManager::GetInstance();
    images->SetCaseCheck(false);
    images->ClearVerifiedPaths();
}

bool BaseController::BuildGUI(bool checkMode)
{
    // The current view (a host may also have handed one of its own) lets go of the old root.
    if (auto* view = dynamic_cast<JucedBaseView*>(mPlugView))
        view->DetachRoot();
    // The part views live in the old tree's containers.
    DeleteAllSlotViews();
    CreateViewComp();
    ++mGuiBuildCount;
    mBuildGuiXml = ChooseGuiXml();
    GetSlot(0).mBuildingView = true;
    mBuildCheckMode = checkMode;
    try {
        CreateUIBuilder(0, "", mViewComp.get());
    } catch (...) {
        GetSlot(0).mBuildingView = false;
        mBuildCheckMode = false;
        EndBuilderChecks();
        throw;
    }
    GetSlot(0).mBuildingView = false;
    mBuildCheckMode = false;
    EndBuilderChecks();
    mGuiBuilt = mViewComp->GetContent() != nullptr;
    if (!mGuiBuilt)
        LogError("gui", "the editor's tree was not built\n");
    bool result = mGuiBuilt;
    // A check also runs every tutorial through its steps.
    if (checkMode && result)
        if (JuceKestovaLib::DeclarativeUI::UIBuilder* builder = mViewComp->GetUIBuilder())
            result = builder->CheckTutorialsAreValid();
    // A description of another version than ours leaves its message (the build goes on).
    CheckResourcesVersion();
    mViewComp->EmitGuiLoaded();
    if (mGuiBuilt) {
        ConnectAudioSettings();
        AttachSamplesManagersToPopup();
    }
    // A part shown before the build is shown again in the new tree (a small view shows none).
    if (mGuiBuilt && mPresetManager && !mPresetManager->IsMinimalisticView())
        if (const std::int32_t shown = mPresetManager->GetEditedPart(); shown == 1 || shown == 2)
        {
            try
            {
                BuildSlotGUI(shown);
            }
            catch (const std::exception& error)
            {
                LogError("gui", std::string("the part view was not built again: ") + error.what() + "\n");
            }
        }
    return result;
}

void BaseController::editorAttached(Vst::EditorView*)
{
    CLog::LogMessage("init", LOG_DEBUG, "In : editorAttached");
    SetGUIVisible(true);
}

void BaseController::editorRemoved(Vst::EditorView*)
{
    CLog::LogMessage("exit", LOG_DEBUG, "In : editorRemoved");
    SetGUIVisible(false);
}

void BaseController::editorDestroyed(Vst::EditorView* view)
{
    CLog::LogMessage("exit", LOG_DEBUG, "In : editorDestroyed");
    if (view == nullptr)
        LogError("gui", "inView is null");
    if (mPlugView == nullptr) {
        LogError("gui", "mPlugView already destroyed and null");
        return;
    }
    if (view == nullptr)
        LogWarning("gui", "mPlugView != null but inView == null -> we delete mPlugView anyway");
    // Another view than ours going leaves ours in place.
    if (view != nullptr && static_cast<IPlugView*>(view) != mPlugView)
        return;
    mPlugView = nullptr;
    if (mViewComp != nullptr)
        mViewComp->SetHostView(nullptr);
    CLog::LogMessage("exit", LOG_DEBUG, "Out : editorDestroyed");
}

void BaseController::SetGUIVisible(bool visible)
{
    if (mProcessing)
        mProcessing->SetSlotGuiVisible(0, visible);
    if (!mInitialised.load(std::memory_order_acquire))
        return;
    const std::uint32_t id = GetReservedInternalParamId(0, kReservedInternalGuiVisible);
    if (id != kNoParamId)
        SetParamValue(kOriginAction, id, ParamValue(visible ? 1.0f : 0.0f));
    // The part shown in the editor is in the host window with it.
    const std::int32_t shown = mPresetManager ? mPresetManager->GetEditedPart() : 0;
    if ((shown == 1 || shown == 2) && mSlots[static_cast<std::size_t>(shown)].mUIBuilder != nullptr)
    {
        if (mProcessing)
            mProcessing->SetSlotGuiVisible(shown, visible);
        const std::uint32_t partId = GetReservedInternalParamId(shown, kReservedInternalGuiVisible);
        if (partId != kNoParamId)
            SetParamValue(kOriginAction, partId, ParamValue(visible ? 1.0f : 0.0f));
    }
}

void BaseController::ReleaseEditor()
{
    // A host may release the plug-in with its editor open: the view it still holds lets go of
    // everything of the plug-in's now.
    if (auto* view = dynamic_cast<JucedBaseView*>(mPlugView))
        view->DetachFromController();
    // The part views' builders and widgets go before the tree that holds them.
    DeleteAllSlotViews();
    mNKSColorUpdaterTimer.reset();
    mPlugView = nullptr;
    {
        const std::lock_guard lock(mFrameRequestsLock);
        mFrameRequests.reset();
    }
    mViewComp.reset();
    mGuiParamFactory.reset();
    mGuiBuilt = false;
}

} // namespace Kestova::WrapperLib
