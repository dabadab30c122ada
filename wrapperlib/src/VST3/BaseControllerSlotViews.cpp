// The part slots' editor views: a part's own GUI XML built into the main editor's "Slot <n> View"
// container by a builder of the slot's own, shown when the preset manager edits the part and
// taken down when the part changes instrument, the editor is built again or goes.

#include "basictools/log/Log.h"
#include "basictools/log/LogForms.h"
#include "basictools/resources/Resources.h"
#include "jucekestovalib/src/graphics/OpenGLRenderedSmartComponent.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilder.h"
#include "jucekestovalib/src/widgets/Button.h"
#include "wrapperlib/src/GUI/JucedUIBuilder.h"
#include "wrapperlib/src/GUI/JucedViewComp.h"
#include "wrapperlib/src/VST3/BaseController.h"
#include "jucekestovalib/src/PresetBrowser/Playlists/PluginBrowserController.h"
#include "jucekestovalib/src/SoundStore/SoundStoreController.h"
#include "wrapperlib/src/VST3/PresetManager.h"
#include "wrapperlib/src/VST3/ReservedParamTables.h"
#include "wrapperlib/src/actions/SamplesManager/SamplesManager.h"

#include <algorithm>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace Kestova::WrapperLib {

using JuceKestovaLib::DeclarativeUI::SmartComponent;

namespace {

// Slot 0 is the main editor, which has no slot view; the view methods below return early for it
// and for any number beyond the two parts.
bool IsPartSlot(std::int32_t slot) { return slot == 1 || slot == 2; }

// BuildSlotView sets this parameter to 1 once the view is placed, and DeleteSlotView sets it back
// to 0.
constexpr std::int32_t kReservedGuiVisible = 13;

// Builds the names by which the main screen marks a part's places: slot 1 and "View" give "Slot 1
// View". The spelling must match the GUI XML.
std::string SlotName(std::int32_t slot, const char* what)
{
    return "Slot " + std::to_string(slot) + " " + what;
}

// Removes the connections from `owner`'s signals into any of `slotOwners`. The table is copied
// first: each removal erases its entry.
void DisconnectInto(JuceKestovaLib::DeclarativeUI::Signals* owner,
                    const std::set<const JuceKestovaLib::DeclarativeUI::Slots*>& slotOwners)
{
    // The editor tree is null when no editor is open; there is then nothing to disconnect.
    if (owner == nullptr)
        return;
    std::vector<JuceKestovaLib::DeclarativeUI::ConnectionKey> keys;
    for (const auto& [key, connection] : owner->GetConnectionTable())
        if (slotOwners.count(key.mSlotOwner) != 0)
            keys.push_back(key);
    for (const auto& key : keys)
    {
        // The table's key holds the slot owner as const while the connector wants it mutable,
        // hence the cast.
        JuceKestovaLib::DeclarativeUI::SignalConnector connector(
            owner, const_cast<JuceKestovaLib::DeclarativeUI::Slots*>(key.mSlotOwner));
        connector.Disconnect(key.mSignalName, key.mSlotName);
    }
}


// Moves `child` (taken out of its old parent already) into `parent` at `bounds`.
void PlaceIn(SmartComponent& parent, std::unique_ptr<SmartComponent> child, juce::Rectangle<int> bounds)
{
    // Ownership moves away in the last line, so the raw pointer is what the calls in between work
    // with.
    SmartComponent* moved = child.get();
    if (auto* old = moved->getParentComponent())
        old->removeChildComponent(moved);
    moved->setBounds(bounds);
    // JUCE's child list does not own the component, so it is entered there and then handed to the
    // smart parent, which does. addChildComponent leaves the visible flag alone; callers that need
    // the section shown set it themselves.
    parent.addChildComponent(moved);
    parent.AddSmartChild(std::move(child));
}

// Takes the child `name` out of whichever smart component in `context` holds it.
std::unique_ptr<SmartComponent> TakeOut(SmartComponent& parent, const std::string& name)
{
    // A component sits in two lists: the smart parent's, which owns it, and JUCE's, which draws
    // it. It must leave both, or the old parent would go on drawing a component it no longer owns.
    // Null when the parent has no child of that name.
    std::unique_ptr<SmartComponent> child = parent.ReleaseChild(name);
    if (child != nullptr)
        parent.removeChildComponent(child.get());
    return child;
}

// TakeOut needs the holder itself, not an ancestor, so sections found anywhere in the part are
// traced back to their direct parent. Null when that parent is not a smart component.
SmartComponent* ParentOf(SmartComponent* component)
{
    return component != nullptr ? dynamic_cast<SmartComponent*>(component->getParentComponent()) : nullptr;
}

// The throw is caught in MovePartSections, where a missing colour costs the colouring but not the
// placement.
juce::Colour RequireColour(const JuceKestovaLib::DeclarativeUI::BuilderContext& context, const std::string& name)
{
    const auto found = context.mColourConstants.find(name);
    if (found == context.mColourConstants.end())
        throw std::runtime_error("no colour " + name);
    return found->second;
}

} // namespace

// The part's own toolbar, bottom toolbar and settings sections move into the places the main
// screen keeps for them (each only when the part has the section and the screen the place);
// false when the toolbar section is wider than its place (it is placed all the same).
bool BaseController::MovePartSections(std::int32_t slot)
{
    SlotData& data = mSlots[static_cast<std::size_t>(slot)];
    SmartComponent* tree = GetEditorTree();
    // Without a part builder or an editor there is nothing to move, which is not a failure.
    if (data.mUIBuilder == nullptr || tree == nullptr)
        return true;
    JuceKestovaLib::DeclarativeUI::UIBuilder& part = *data.mUIBuilder;
    bool result = true;
    const auto mainChild = [&](const std::string& name) { return tree->GetChild(name, true); };

    SmartComponent* toolbarFile = part.FindComponent("toolbarfile");
    // This component merely shows that the part has a toolbar section, with Toolbar_BG as the
    // second choice; what moves is "Toolbar_Specific".
    SmartComponent* section = part.FindComponent("Toolbar_Right_Section");
    if (section == nullptr)
        section = part.FindComponent("Toolbar_BG");
    SmartComponent* place = mainChild(SlotName(slot, "Toolbar_Specific"));
    if (toolbarFile != nullptr && section != nullptr && place != nullptr)
    {
        SmartComponent* specific = part.FindComponent("Toolbar_Specific");
        SmartComponent* holder = ParentOf(specific);
        if (std::unique_ptr<SmartComponent> moved = holder != nullptr ? TakeOut(*holder, "Toolbar_Specific") : nullptr)
        {
            if (moved->getWidth() > place->getWidth())
            {
                LogError("gui", "Error when loading specific toolbar - w:" + std::to_string(moved->getWidth()) +
                                    " must be < " + std::to_string(place->getWidth()));
                result = false;
            }
            // The farthest right edge among the children becomes the section's new width, so empty
            // space to the right of its last widget does not push the widgets left.
            int right = 0;
            for (const auto& entry : moved->GetChildEntries())
                right = std::max(right, entry.mChild->getRight());
            const int height = moved->getHeight();
            // Right-aligned with a gap of a quarter of the height, and centred vertically. In a
            // place 400 by 40, children ending at 150 with a height of 32 give x = 400 - 150 - 8 =
            // 242 and y = 4. The max keeps a section taller than its place from starting above it.
            const juce::Rectangle<int> bounds(place->getWidth() - right - height / 4,
                                              std::max(0, (place->getHeight() - height) / 2), right, height);
            // Kept because moved is null once PlaceIn has taken it.
            SmartComponent* placed = moved.get();
            PlaceIn(*place, std::move(moved), bounds);
            placed->setVisible(true);
            // Colours are decoration: a part that lacks one of the two constants is logged, and
            // the section stays where it was placed.
            try
            {
                const juce::Colour first = RequireColour(part.GetContext(), "BROWSER_SPEC_COLOR_1");
                const juce::Colour second = RequireColour(part.GetContext(), "BROWSER_SPEC_COLOR_2");
                for (const auto& entry : placed->GetChildEntries())
                    if (auto* button = dynamic_cast<JuceKestovaLib::Button*>(entry.mChild.get()))
                        button->SetStateTextColours(second, second);
                if (auto* close = dynamic_cast<JuceKestovaLib::Button*>(mainChild("Close Instrument View " + std::to_string(slot))))
                {
                    close->SetBackgroundColour(first);
                    close->SetStateTextColours(first, second);
                    close->repaint();
                }
            }
            catch (const std::exception& error)
            {
                LogError("gui", std::string("Error when loading color on slot ui ") + error.what());
            }
            // Hidden only when the section really moved, so a part whose section could not be
            // taken keeps its own toolbar.
            toolbarFile->setVisible(false);
        }
    }

    SmartComponent* bottomFile = part.FindComponent("bottomtoolbarfile");
    SmartComponent* bottomPlace = mainChild(SlotName(slot, "Toolbar_bottom_Specific"));
    if (bottomFile != nullptr && part.FindComponent("Toolbar_bottom_BG") != nullptr && bottomPlace != nullptr)
    {
        SmartComponent* specific = part.FindComponent("Toolbar_bottom_Specific");
        SmartComponent* holder = ParentOf(specific);
        if (std::unique_ptr<SmartComponent> moved = holder != nullptr ? TakeOut(*holder, "Toolbar_bottom_Specific") : nullptr)
        {
            // Here the place adapts to the section, the other way round from the toolbar above,
            // and the section keeps its own y.
            bottomPlace->setSize(moved->getWidth() - 1, bottomPlace->getHeight());
            const juce::Rectangle<int> bounds(0, moved->getY(), moved->getWidth(), moved->getHeight());
            SmartComponent* placed = moved.get();
            PlaceIn(*bottomPlace, std::move(moved), bounds);
            placed->setVisible(true);
            bottomFile->setVisible(false);
            // The part's message manager follows only when its bottom section moved. It goes into
            // the main bottom bar itself, not into a place of the slot's own, so
            // ReturnPartSections must check whose it is.
            SmartComponent* messages = part.FindComponent("Message Manager");
            SmartComponent* mainBottom = mainChild("Toolbar_bottom_BG");
            SmartComponent* messagesHolder = ParentOf(messages);
            if (messages != nullptr && mainBottom != nullptr && messagesHolder != nullptr)
                if (std::unique_ptr<SmartComponent> manager = TakeOut(*messagesHolder, "Message Manager"))
                {
                    const juce::Rectangle<int> own = manager->getBounds();
                    SmartComponent* shown = manager.get();
                    PlaceIn(*mainBottom, std::move(manager), own);
                    shown->setVisible(true);
                }
        }
    }

    SmartComponent* settings = part.FindComponent("Settings_Content");
    SmartComponent* settingsPlace = mainChild("Settings Slot " + std::to_string(slot) + " Content");
    // "Settings_Content_Fixed" is just the sign that the part has settings to lend; the component
    // that moves is "settingsPanel".
    if (settings != nullptr && settings->GetChild("Settings_Content_Fixed", true) != nullptr && settingsPlace != nullptr)
    {
        SmartComponent* panel = part.FindComponent("settingsPanel");
        SmartComponent* holder = ParentOf(panel);
        if (std::unique_ptr<SmartComponent> moved = holder != nullptr ? TakeOut(*holder, "settingsPanel") : nullptr)
        {
            const juce::Rectangle<int> bounds(0, 0, moved->getWidth(), moved->getHeight());
            SmartComponent* placed = moved.get();
            PlaceIn(*settingsPlace, std::move(moved), bounds);
            placed->setVisible(true);
            // The place takes the panel's height and keeps its own width.
            settingsPlace->setSize(settingsPlace->getWidth(), placed->getHeight());
        }
    }
    return result;
}

// What MovePartSections lent the main screen goes back into the part's own tree (before the part
// view goes, so nothing of it outlives its builder in the main screen).
void BaseController::ReturnPartSections(std::int32_t slot)
{
    SlotData& data = mSlots[static_cast<std::size_t>(slot)];
    SmartComponent* tree = GetEditorTree();
    // The part's components are found through its builder, so this has to run while the builder
    // still exists.
    if (data.mUIBuilder == nullptr || tree == nullptr)
        return;
    JuceKestovaLib::DeclarativeUI::UIBuilder& part = *data.mUIBuilder;
    // The section goes under the named home, which need not be the component it was taken from.
    // When place, home or section is missing nothing happens, so a part that lent nothing passes
    // through unchanged.
    const auto giveBack = [&](const std::string& placeName, const std::string& sectionName, const std::string& homeName) {
        SmartComponent* place = tree->GetChild(placeName, true);
        SmartComponent* home = part.FindComponent(homeName);
        if (place == nullptr || home == nullptr)
            return;
        if (std::unique_ptr<SmartComponent> section = TakeOut(*place, sectionName))
        {
            const juce::Rectangle<int> bounds = section->getBounds();
            PlaceIn(*home, std::move(section), bounds);
        }
    };
    // These names mirror the ones MovePartSections uses; a place or section renamed there must be
    // renamed here too.
    giveBack(SlotName(slot, "Toolbar_Specific"), "Toolbar_Specific", "toolbarfile");
    giveBack(SlotName(slot, "Toolbar_bottom_Specific"), "Toolbar_bottom_Specific", "bottomtoolbarfile");
    giveBack("Settings Slot " + std::to_string(slot) + " Content", "settingsPanel", "Settings_Content");
    // The bottom bar is shared by the parts, so the manager is taken back only if this part's own
    // one now sits in it. It returns to the part's root with its bounds unchanged.
    if (SmartComponent* mainBottom = tree->GetChild("Toolbar_bottom_BG", true))
        if (SmartComponent* messages = part.FindComponent("Message Manager"); messages != nullptr && ParentOf(messages) == mainBottom)
            if (std::unique_ptr<SmartComponent> manager = TakeOut(*mainBottom, "Message Manager"))
                if (SmartComponent* home = part.GetRootComponent())
                {
                    const juce::Rectangle<int> bounds = manager->getBounds();
                    PlaceIn(*home, std::move(manager), bounds);
                }
}

// Null when there is no view component, or when its content is not a smart component. The methods
// here use it as the test for an open editor.
SmartComponent* BaseController::GetEditorTree() const
{
    return mViewComp != nullptr ? dynamic_cast<SmartComponent*>(mViewComp->GetContent()) : nullptr;
}

// Gives the full parameter id, with the slot worked into it, or -1 for an unknown name, a slot out
// of range or a slot without descriptors.
std::int32_t BaseController::ResolveSlotParamName(std::int32_t slot, const std::string& name) const
{
    if (slot < 0 || slot >= kSlotCount || !SlotHasDescriptorSet(mParamDescProxy, slot))
        return -1;
    const std::optional<std::uint32_t> index = mParamDescProxy.FindParamIndex(slot, name);
    return index ? static_cast<std::int32_t>(MakeParamId(slot, *index)) : -1;
}

void BaseController::CreateSlotUIBuilder(std::int32_t slot, const std::string&, SmartComponent* root)
{
    if (!IsPartSlot(slot) || root == nullptr)
        return;
    SlotData& data = mSlots[static_cast<std::size_t>(slot)];
    // Assigning alone would construct the new builder before destroying the old one; the reset
    // makes the old one go first.
    data.mUIBuilder.reset();
    // Names are resolved within this slot, so two parts that use the same parameter name reach
    // different parameters. The root is passed as a raw pointer and stays owned by the caller.
    data.mUIBuilder = std::make_unique<JucedUIBuilder>(
        *this, [this, slot](const std::string& name) { return ResolveSlotParamName(slot, name); }, mPresetManager.get(),
        this, root, slot);
}

// Called when a part is to be edited: announces the slot, then replaces the view if the part's
// instrument is no longer the one shown.
void BaseController::BuildSlotGUI(std::int32_t slot)
{
    if (!IsPartSlot(slot))
        return;
    SlotData& data = mSlots[static_cast<std::size_t>(slot)];
    const bool editor = GetEditorTree() != nullptr;
    if (editor)
    {
        // Emitted even when the view already fits and nothing is built below.
        mViewComp->EmitSlotEdited(slot);
        RequireBrowser();
        // The instrument's picture while its view is made. (Nothing here waits for it to be
        // painted: the build runs on the message thread, which paints once it is done.)
        mViewComp->SetGuiVariation(data.mInstrumentName);
    }
    const std::string name = data.mInstrumentName;
    if (!editor)
        return;
    bool failed = false;
    // mViewInstrumentName remembers what the present view was built for. Editing the same
    // instrument again finds equal names and keeps the view with its state.
    if (data.mViewInstrumentName != name)
    {
        DeleteSlotView(slot);
        // In minimalistic view, or with no instrument in the part, the old view goes and none
        // replaces it; that is not reported as a failure.
        const bool minimalistic = mPresetManager != nullptr && mPresetManager->IsMinimalisticView();
        if (!minimalistic && data.mInstrumentIndex != 0 && !name.empty())
        {
            if (BuildSlotView(slot, name, false))
            {
                // Recorded only after success, so a failed build is tried again on the next call.
                data.mViewInstrumentName = name;
            }
            else
            {
                LogError("gui", "Building gui failed for " + name);
                // A false result can also come with a view already in place, when its toolbar was
                // too wide. The deletion then takes back the lent sections, the builder and the
                // widgets.
                DeleteSlotView(slot);
                failed = true;
            }
        }
    }
    // Reached after good and failed builds alike, so the instrument's picture does not stay up.
    // The invalid signal follows once the failed view is gone.
    mViewComp->SetGuiVariation("");
    if (failed)
        mViewComp->EmitGuiBuildInvalid();
}

// Builds a part's view into its container and returns whether it can stay. False covers a missing
// file or container, a failed build and a toolbar section that is too wide.
bool BaseController::BuildSlotView(std::int32_t slot, const std::string& name, bool checkMode)
{
    if (!IsPartSlot(slot))
        return false;
    SlotData& data = mSlots[static_cast<std::size_t>(slot)];
    if (mPresetManager)
        mPresetManager->CountUsage("GUI", "Edit Slot View");
    data.mBuildingView = true;
    bool result = false;
    SmartComponent* tree = GetEditorTree();
    // An instrument "Organ" is looked up as "Organ_gui.xml".
    const std::string fileName = name + "_gui.xml";
    std::string folder;
    Resources* resources = Resources::GetInstance();
    if (tree != nullptr && !name.empty() && resources->FindResourceFile(fileName, folder, false))
    {
        // Noted before the build and handed back to the resources below, after a successful build
        // and a failed one alike.
        const std::string remembered = resources->GetResourcesFolder();
        SmartComponent* container = tree->GetChild(SlotName(slot, "View"), true);
        if (container == nullptr)
        {
            LogError("gui", "The GUI file does not contain any instrument View");
        }
        else
        {
            // The old view's builder goes before the widgets it made.
            data.mUIBuilder.reset();
            container->DeleteAllChildren();
            // The root of the part's tree. It stays owned by this local until the build has
            // succeeded, so a failed build never enters the container.
            auto adapter = std::make_unique<JuceKestovaLib::DeclarativeUI::BaseViewOpenGLAdapter>(SlotName(slot, "View Comp"));
            // The part is shown at the main editor's size.
            const JuceKestovaLib::DeclarativeUI::UIBuilder* mainBuilder =
                mViewComp != nullptr ? mViewComp->GetUIBuilder() : nullptr;
            // Empty when the main editor has no builder; the part then keeps the resolution it was
            // built at.
            const std::string resolution = mainBuilder != nullptr ? mainBuilder->GetCurrentResolution() : std::string();
            CreateSlotUIBuilder(slot, name, adapter.get());
            if (data.mUIBuilder != nullptr)
            {
                // The part's file reaches the main editor under "View Component".
                data.mUIBuilder->RegisterRootComponent(tree);
                // A widget naming a parameter the part's instrument lacks is an error, as on the main
                // screen.
                data.mUIBuilder->SetBuildFlags(JuceKestovaLib::DeclarativeUI::UIBuilder::kFlagStrictParamLookup);
                // Paired with EndBuilderChecks, which has to run on the normal path and before an
                // exception goes on to the caller.
                PrepareUIBuilder(*data.mUIBuilder, slot, checkMode);
                try
                {
                    result = data.mUIBuilder->BuildUI(folder + fileName, name, false);
                }
                catch (...)
                {
                    EndBuilderChecks();
                    throw;
                }
                EndBuilderChecks();
                // A part's file without sizes of its own keeps the size it was built at.
                if (result && !resolution.empty() && !data.mUIBuilder->GetResolutions().empty())
                    data.mUIBuilder->SetResolution(resolution);
            }
            if (result)
            {
                // The result is replaced after a good build: false now means the toolbar section
                // was too wide. The view is still placed in full below, and BuildSlotGUI takes it
                // down again.
                result = MovePartSections(slot);
                // The container keeps its place and takes the part's size.
                const int width = adapter->getWidth();
                const int height = adapter->getHeight();
                container->setSize(width, height);
                adapter->setBounds(0, 0, width, height);
                adapter->setVisible(true);
                SmartComponent* placed = adapter.get();
                // JUCE's list takes the component first through the raw pointer, then the
                // container takes ownership; adapter is null after that.
                container->addAndMakeVisible(placed);
                container->AddSmartChild(std::move(adapter));
                // Comes after placing, so the new widgets receive the current values.
                // mBuildingView is still set, which marks this refresh as part of the build, as in
                // RebuildGUI.
                NotifySlotParams(slot, kRefreshReasonView);
                container->UpdateLayout();
                if (mProcessing)
                    mProcessing->SetSlotGuiVisible(slot, true);
                // A slot without this reserved parameter is skipped; the view works without it.
                const std::uint32_t id = GetReservedInternalParamId(slot, kReservedGuiVisible);
                if (id != kNoParamId)
                    SetParamValue(kOriginAction, id, ParamValue(1.0f));
            }
            else
            {
                // Nothing of a failed build stays: its builder went with what it made.
                data.mUIBuilder.reset();
            }
        }
        resources->AddNewResourcesPath(remembered);
    }
    data.mBuildingView = false;
    return result;
}

// Takes a part's view down in a fixed order: connections from the main editor, lent sections,
// builder, widgets. It also runs for a slot without a view, where the steps that need a builder
// are skipped.
void BaseController::DeleteSlotView(std::int32_t slot)
{
    if (!IsPartSlot(slot))
        return;
    SlotData& data = mSlots[static_cast<std::size_t>(slot)];
    // Cleared first, so the next BuildSlotGUI sees a different name and builds again.
    data.mViewInstrumentName.clear();
    SmartComponent* tree = GetEditorTree();
    if (data.mUIBuilder != nullptr)
    {
        // The part's widgets and actions may listen to the main editor's signals: those
        // connections go with them.
        std::set<const JuceKestovaLib::DeclarativeUI::Slots*> owners;
        const auto& context = data.mUIBuilder->GetContext();
        // The main tree was registered with this builder by BuildSlotView and may appear among its
        // components. Counting it as an owner would cut the main screen's own connections, so it
        // is left out. The part's root is added separately below.
        for (const auto& [componentName, component] : context.mComponents)
            if (component != nullptr && component != tree && component != data.mUIBuilder->GetRootComponent())
                owners.insert(component);
        if (SmartComponent* root = data.mUIBuilder->GetRootComponent())
            owners.insert(root);
        // Actions are not components; those that can receive signals are found by casting to
        // Slots, and the rest have no connections to remove.
        for (const auto& [actionName, action] : context.mActions)
            if (auto* slots = dynamic_cast<const JuceKestovaLib::DeclarativeUI::Slots*>(action))
                owners.insert(slots);
        // Both the tree and the view component send signals a part may listen to, so both tables
        // are cleared of its receivers while those still exist.
        DisconnectInto(tree, owners);
        DisconnectInto(mViewComp.get(), owners);
        // Must come before the reset, since it finds the part's components through the builder. It
        // also brings the lent sections home, so they go with the part instead of staying in the
        // main screen.
        ReturnPartSections(slot);
    }
    // The builder goes before the widgets it made.
    data.mUIBuilder.reset();
    if (tree != nullptr)
    {
        if (SmartComponent* container = tree->GetChild(SlotName(slot, "View"), true))
            container->DeleteAllChildren();
        // Pictures only the part used are not kept.
        juce::ImageCache::releaseUnusedImages();
    }
    // Told even when no editor or builder was there, so the processing side does not go on taking
    // the view as visible.
    if (mProcessing)
        mProcessing->SetSlotGuiVisible(slot, false);
    // The part's own "GUI Visible" says its view is gone (not while the controller goes: its
    // parameters are on their way out).
    if (IsTerminating())
        return;
    const std::uint32_t id = GetReservedInternalParamId(slot, kReservedGuiVisible);
    if (id != kNoParamId)
        SetParamValue(kOriginAction, id, ParamValue(0.0f));
}

// Starts at 1 because slot 0 is the main editor. A slot with neither a builder nor a recorded name
// is passed over, which spares it a needless parameter change.
void BaseController::DeleteAllSlotViews()
{
    for (std::int32_t slot = 1; slot < kSlotCount; ++slot)
        if (mSlots[static_cast<std::size_t>(slot)].mUIBuilder != nullptr || !mSlots[static_cast<std::size_t>(slot)].mViewInstrumentName.empty())
            DeleteSlotView(slot);
}

// Points each slot's samples manager at the folder of the store's current product.
void BaseController::UpdateSampleFolders()
{
    // Only a sound store knows the folder of its current product: with another browser every slot
    // keeps the folder its samples declaration names.
    const auto* store = mPresetManager != nullptr
                            ? dynamic_cast<const SoundStore::SoundStoreController*>(mPresetManager->GetBrowserController())
                            : nullptr;
    if (store == nullptr)
        return;
    // One product name serves every slot; it is read once, before the loop.
    const std::string product = store->GetCurrentProductFolderName();
    for (std::int32_t slot = 0; slot < kSlotCount; ++slot)
    {
        SlotData& data = mSlots[static_cast<std::size_t>(slot)];
        if (data.mSamplesManager == nullptr)
            continue;
        // Without a product or a temporary directory no meaningful path can be formed, so the slot
        // keeps its folder and a notice is logged.
        if (product.empty() || store->TemporaryDirectory().empty())
        {
            CLog::LogMessage("samples", LOG_NOTICE, "no store product holds samples for part ", slot);
            continue;
        }
        // With a temporary directory "/data/tmp" and a product "Organ", the manager is given
        // "/data/tmp/Organ".
        data.mSamplesManager->GetSamplesFolderForInstrument((store->TemporaryDirectory() / product).string());
    }
}

} // namespace Kestova::WrapperLib
