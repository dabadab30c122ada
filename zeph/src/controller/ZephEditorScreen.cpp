/*
 * Builds the editor's widget tree into this component and keeps the reason as text when that
 * fails. Build makes the builder, lets the caller prepare it, reads the GUI XML and then settles
 * the size; the toolbar comes last because it takes its width from the screen. An empty mError is
 * what marks success, so the steps after the build test it first. Signal and slot names the screen
 * cannot create itself are borrowed from the root through mSignalSource and mSlotSource. Button
 * clicks arrive in onSmartComponentClicked, which acts through the builder or the base view.
 */
#include "zeph/src/controller/ZephEditorScreen.h"

#include "basictools/log/Log.h"

#include <exception>
#include <utility>

namespace Kestova::Zeph {

ZephEditorScreen::ZephEditorScreen() : SmartComponent("View Component"), ISmartComponentListener("Editor Tools")
{
    setOpaque(true);
}

ZephEditorScreen::~ZephEditorScreen()
{
    // The built widgets report to the toolbar until they go (after this body): they stop first.
    if (mBuilder != nullptr)
        mBuilder->ReportComponentClicksTo(nullptr);
    // The builder's actions and tooltip manager reach into the tree: they go first.
    mBuilder.reset();
    mToolbar.reset();
}

bool ZephEditorScreen::Build(WrapperLib::IParamManager& manager, WrapperLib::JucedUIBuilder::NameResolver resolve,
                             WrapperLib::IPresetManager* presetManager, const std::string& guiPath, std::int32_t slot,
                             JuceKestovaLib::IMidiAssignmentManager* midi,
                             const std::function<void(ZephUIBuilder&)>& prepare)
{
    // Build can run again on the same screen: the last error and the old toolbar go first, so
    // neither outlasts the build it belonged to.
    mError.clear();
    if (mToolbar != nullptr) {
        removeChildComponent(mToolbar.get());
        mToolbar.reset();
    }
    try {
        mBuilder = std::make_unique<ZephUIBuilder>(manager, std::move(resolve), presetManager, midi, this, slot);
        // A widget naming a parameter the description lacks is an error, not a dead control.
        mBuilder->SetBuildFlags(JuceKestovaLib::DeclarativeUI::UIBuilder::kFlagStrictParamLookup);
        if (prepare)
            prepare(*mBuilder);
        // One of three cases applies: no path, a failed build with the builder's own reason, or a
        // finished tree. Only a tree with resolutions has its size selected here; one without them
        // must have got its size during the build.
        if (guiPath.empty())
            mError = "the editor's GUI XML file was not found";
        else if (!mBuilder->BuildUI(guiPath, "", true))
            mError = mBuilder->GetLastError();
        else if (!mBuilder->GetResolutions().empty()) {
            mBuilder->SelectResolutionFromSizeParameter();
            mBuilder->FollowSizeParameter();
        }
    } catch (const std::exception& error) {
        mError = error.what();
    } catch (...) {
        mError = "unknown exception";
    }
    // Tested after the resolution is selected, since that can be what sizes the screen. A build
    // that succeeded but left, say, 800 by 0 counts as failed.
    if (mError.empty() && (getWidth() <= 0 || getHeight() <= 0))
        mError = "the GUI XML gives the editor no size";
    if (mError.empty() && mBuilder->IsDeveloperToolbarOn())
        ShowDeveloperToolbar();
    // Thrown, reported and size errors all end here. GetBuilder returns null from now on, so
    // callers have to test it even though the screen itself lives on.
    if (!mError.empty()) {
        CLog::LogMessage("gui", LOG_ERROR, "the editor could not be built: " + mError);
        // (A failed build has taken down whatever it made.)
        mBuilder.reset();
        setSize(kErrorWidth, kErrorHeight);
        return false;
    }
    return true;
}

bool ZephEditorScreen::CreateSignal(const std::string& name)
{
    if (SmartComponent::CreateSignal(name))
        return true;
    using namespace JuceKestovaLib::DeclarativeUI;
    SignalSlotEntry entry;
    if (mSignalSource == nullptr || !mSignalSource->GetSignal(name, entry))
        return false;
    // The root's own signal object, registered here too: connections made through either reach it.
    try {
        // The holder is type-erased, so the cast must name the exact type stored in it. A mismatch
        // throws bad_any_cast, which ends as false, just as an unsupported signature does.
        switch (entry.mType) {
        case e_void_void:
            RegisterSignal(name, boost::any_cast<Signal<void()>*>(entry.mHolder));
            return true;
        case e_void_int:
            RegisterSignal(name, boost::any_cast<Signal<void(int)>*>(entry.mHolder));
            return true;
        case e_void_string:
            RegisterSignal(name, boost::any_cast<Signal<void(const std::string&)>*>(entry.mHolder));
            return true;
        default:
            return false;
        }
    } catch (const boost::bad_any_cast&) {
        return false;
    }
}

bool ZephEditorScreen::CreateSlot(const std::string& name)
{
    if (SmartComponent::CreateSlot(name))
        return true;
    using namespace JuceKestovaLib::DeclarativeUI;
    SignalSlotEntry entry;
    if (mSlotSource == nullptr || !mSlotSource->GetSlot(name, entry))
        return false;
    // The root's callable, registered here too (the root outlives this screen).
    try {
        // A signal is shared by pointer, but here the cast copies the std::function. Only slots
        // taking nothing or an int are passed on; one taking a string is refused, though a signal
        // of that kind is accepted.
        switch (entry.mType) {
        case e_void_void:
            RegisterSlot<void()>(name, boost::any_cast<std::function<void()>>(entry.mHolder));
            return true;
        case e_void_int:
            RegisterSlot<void(int)>(name, boost::any_cast<std::function<void(int)>>(entry.mHolder));
            return true;
        default:
            return false;
        }
    } catch (const boost::bad_any_cast&) {
        return false;
    }
}

void ZephEditorScreen::ShowDeveloperToolbar()
{
    mToolbar = std::make_unique<JuceKestovaLib::DebugToolbar>();
    mToolbar->AttachTo(this);
    mToolbar->setBounds(0, 0, getWidth(), mToolbar->getHeight());
    addAndMakeVisible(mToolbar.get());
    // False leaves the keyboard focus where it is.
    mToolbar->toFront(false);
    mBuilder->ReportComponentClicksTo(mToolbar.get());
}

void ZephEditorScreen::onSmartComponentClicked(JuceKestovaLib::DeclarativeUI::SmartComponent* component,
                                               const juce::MouseEvent&)
{
    if (component == nullptr || mBuilder == nullptr)
        return;
    if (component->getName() == "Rebuild_Button") {
        // The editor's base view builds it again once this click has been handled.
        if (auto* base = findParentComponentOfClass<JuceKestovaLib::DeclarativeUI::BaseView>())
            base->AskForRebuild();
        return;
    }
    if (component->getName() != "Save_Button")
        return;
    if (JuceKestovaLib::DeclarativeUI::SmartComponent* selected = mBuilder->GetSelectedComponent())
        mBuilder->SaveComponentBoundsInFile(selected);
    else
        CLog::LogMessage("gui", LOG_ERROR,
                         "Could not save the current component's position since no current component is set");
}

} // namespace Kestova::Zeph
