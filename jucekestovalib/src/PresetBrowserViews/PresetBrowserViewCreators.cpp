// The element names the preset browser's views make. A builder without a preset manager (the
// screen viewer) shows the frames of the views that need one; a secondary slot's editor shows
// no browser and no preset viewer.

#include "basictools/log/Log.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilder.h"
#include "jucekestovalib/src/DeclarativeUI/WidgetFactory.h"
#include "jucekestovalib/src/Preset/IPresetManager.h"
#include "jucekestovalib/src/PresetBrowser/Playlists/PluginBrowserController.h"
#include "jucekestovalib/src/PresetBrowserViews/ActiveFilterList.h"
#include "jucekestovalib/src/PresetBrowserViews/BrowserCombobox.h"
#include "jucekestovalib/src/PresetBrowserViews/BrowserToolbarPreset.h"
#include "jucekestovalib/src/PresetBrowserViews/DropPresetComponent.h"
#include "jucekestovalib/src/PresetBrowserViews/EditableButton.h"
#include "jucekestovalib/src/PresetBrowserViews/EditableSmartFilledComponent.h"
#include "jucekestovalib/src/PresetBrowserViews/PlaylistComponent.h"
#include "jucekestovalib/src/PresetBrowserViews/PlaylistLivePanel.h"
#include "jucekestovalib/src/PresetBrowserViews/PresetBrowser.h"
#include "jucekestovalib/src/PresetBrowserViews/PresetBrowserResultList.h"
#include "jucekestovalib/src/PresetBrowserViews/PresetBrowserResultListHeader.h"
#include "jucekestovalib/src/PresetBrowserViews/PresetInfoViewer.h"
#include "jucekestovalib/src/PresetBrowserViews/PresetLoaderComponent.h"
#include "jucekestovalib/src/PresetBrowserViews/PresetMultiLoaderComponent.h"
#include "jucekestovalib/src/PresetBrowserViews/PresetSavePopup.h"
#include "jucekestovalib/src/PresetBrowserViews/SearchResultDialog.h"
#include "jucekestovalib/src/PresetBrowserViews/SmartFilledComponent.h"
#include "jucekestovalib/src/PresetBrowserViews/SmartFilledVariants.h"
#include "jucekestovalib/src/PresetBrowserViews/SmartSearchBar.h"
#include "jucekestovalib/src/dialogs/TopLevelComponent.h"

namespace Kestova::JuceKestovaLib::DeclarativeUI {

namespace {

// The preset toolbar's frame in a builder without a preset manager: it takes the connections
// the screen makes to the toolbar and does nothing with them.
class PresetToolbarFrame : public SmartComponent
{
public:
    // The handlers drop their text, and nothing in this class fires the signal. The names and
    // signatures matter all the same, since the screen's connections are made against them.
    explicit PresetToolbarFrame(const std::string& name) : SmartComponent(name)
    {
        RegisterSlot<void(const std::string&)>("ExportPack", [](const std::string&) {});
        RegisterSlot<void(const std::string&)>("ImportFile", [](const std::string&) {});
        RegisterSlot<void(const std::string&)>("ImportFiles", [](const std::string&) {});
        // The main menu's "Tutorials" entry (the screen opens the tutorial list with it).
        RegisterSignal("TutoClicked", &mTutoClicked);
    }

private:
    // Registered by its address, so it has to be a member that lives as long as the component.
    Signal<void()> mTutoClicked;
};

// The songs view's frame in a builder without a preset manager: it takes the connections the
// screen makes to the view.
class PlaylistFrame : public SmartComponent
{
public:
    explicit PlaylistFrame(const std::string& name) : SmartComponent(name)
    {
        RegisterSlot<void()>("CreateNewPlaylist", [] {});
        RegisterSlot<void()>("DeleteCurrent", [] {});
        RegisterSlot<void(const std::string&)>("SetSelectedPlaylistNotes", [](const std::string&) {});
        RegisterSignal("PlaylistNbChanged", &mPlaylistNbChanged);
        RegisterSignal("DisplayPlaylistNotes", &mDisplayPlaylistNotes);
        // Two names share one signal object. That works because this frame does not fire it; a
        // call would send the same text to the connections of both names.
        RegisterSignal("SetPlaylistNotesText", &mTexts);
        RegisterSignal("SetPlaylistNotesLabel", &mTexts);
    }

private:
    Signal<void(int)> mPlaylistNbChanged;
    Signal<void(int)> mDisplayPlaylistNotes;
    Signal<void(const std::string&)> mTexts;
};

// The stage view's frame without songs: it takes the connections the screen makes to the panel.
class LivePanelFrame : public SmartComponent
{
public:
    explicit LivePanelFrame(const std::string& name) : SmartComponent(name)
    {
        // These slots take no argument, so one loop with one empty handler covers them. A slot
        // with an argument needs its own RegisterSlot with that signature, as in PlaylistFrame.
        for (const char* slot : {"previous-preset", "next-preset", "previous-song", "next-song", "ChooseConcert"})
            RegisterSlot<void()>(slot, [] {});
        // The text signals share one object because nothing here fires it; a frame that sent texts
        // would need an object for each name.
        for (const char* signal : {"song-name-changed", "song-notes-changed", "preset-name-changed",
                                   "preset-comments-changed", "song-preset-name-changed"})
            RegisterSignal(signal, &mTexts);
    }

private:
    Signal<void(const std::string&)> mTexts;
};

} // namespace

// Maps element names to functions that build their components. The creators capture nothing and
// take the element, the slot index and the preset manager from the request, so the manager is
// looked up when an element is built and not at registration. The unique_ptr hands the component
// to the caller. Creators that need a manager pick a replacement when it is null, except the two
// loaders, which pass it on.
void RegisterPresetBrowserViewCreators(WidgetFactory& factory)
{
    factory.Register("presetbrowser", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        // The slot is tested before the manager, so the editor of a secondary slot, such as slot
        // 1, gets an empty component even where a manager exists. buildChildren is written back
        // into the request, so that the children the element lists are left out.
        if (r.context.mSlotIndex != 0) {
            r.buildChildren = false;
            return std::make_unique<SmartComponent>(r.componentName);
        }
        WrapperLib::IPresetManager* manager = r.builder.GetPresetManager();
        // buildChildren is left alone here, so the frame can still take the children its element
        // lists, unlike the empty component above.
        if (manager == nullptr)
            return std::make_unique<PresetBrowserFrame>(r.componentName);
        return PresetBrowser::Create(r.element, r.componentName, r.context, manager);
    });
    factory.Register("presetbrowserresultlist", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        WrapperLib::IPresetManager* manager = r.builder.GetPresetManager();
        // The plain component carries the element's name, so a search by name still finds
        // something in the place of the list.
        if (manager == nullptr)
            return std::make_unique<SmartComponent>(r.componentName);
        return PresetBrowserResultList::Create(r.element, r.componentName, r.context, manager);
    });
    // The header takes no preset manager, so it is built the same way with or without one. Its
    // element has to supply the Favorites and Featured buttons under the header's own name,
    // because UpdateAfterChildrenLoading throws when one is absent.
    factory.Register("presetbrowserresultlistheader", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return PresetBrowserResultListHeader::Create(r.element, r.componentName, r.context);
    });
    factory.Register("smartsearchbar", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return SmartSearchBar::Create(r.element, r.componentName, r.context);
    });
    factory.Register("smartsearchbarpresetbrowser", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        WrapperLib::IPresetManager* manager = r.builder.GetPresetManager();
        // Without a manager this falls back to the plain search bar and not to an empty frame, so
        // the element and its context are still handed to a real widget.
        if (manager == nullptr)
            return SmartSearchBar::Create(r.element, r.componentName, r.context);
        return SmartSearchBarPresetBrowser::Create(r.element, r.componentName, r.context, manager);
    });
    factory.Register("search-result-dialog", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        // Without a preset manager it is the named frame of its zones.
        WrapperLib::IPresetManager* manager = r.builder.GetPresetManager();
        if (manager == nullptr)
            return std::make_unique<SmartComponent>(r.componentName);
        return SearchResultDialog::Create(r.element, r.componentName, r.context, manager);
    });
    // One creator serves two element names and tells them apart by r.elementName. In slot 1 a
    // browser_toolbar_preset loses its children while a simple_browser_toolbar_preset keeps them;
    // in slot 0 both keep them. The child rule comes before the manager test, so it holds for the
    // frame as well.
    const WidgetCreator toolbar = [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        // In a part's editor the toolbar comes without the children its element lists.
        if (r.context.mSlotIndex != 0 && r.elementName == "browser_toolbar_preset")
            r.buildChildren = false;
        WrapperLib::IPresetManager* manager = r.builder.GetPresetManager();
        if (manager == nullptr)
            return std::make_unique<PresetToolbarFrame>(r.componentName);
        // The last argument is true for the simple toolbar. The builder goes along as a plain
        // pointer, so its ownership stays where it is.
        return BrowserToolbarPreset::Create(r.element, r.componentName, r.context, manager, &r.builder,
                                            r.elementName == "simple_browser_toolbar_preset");
    };
    factory.Register("browser_toolbar_preset", toolbar);
    factory.Register("simple_browser_toolbar_preset", toolbar);
    factory.Register("preset-save-popup", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        WrapperLib::IPresetManager* manager = r.builder.GetPresetManager();
        // Without a manager the popup is still a top-level component that opens in the centre. Its
        // constructor takes just the name and that flag, so the element's attributes have to be
        // read in a separate step before it is returned.
        if (manager == nullptr) {
            auto frame = std::make_unique<KTopLevelComponent>(r.componentName, KTopLevelComponent::kCenterOnOpening);
            frame->ReadTopLevelAttributes(r.element, r.componentName, r.context);
            return frame;
        }
        return PresetSavePopup::Create(r.element, r.componentName, r.context, manager);
    });
    // The manager is handed on as it comes, null included. This entry and the next one choose no
    // frame here, so that case is left to the Create functions.
    factory.Register("presetloader", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return PresetLoaderComponent::Create(r.element, r.componentName, r.context, r.builder.GetPresetManager());
    });
    factory.Register("presetmultiloader", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return PresetMultiLoaderComponent::Create(r.element, r.componentName, r.context, r.builder.GetPresetManager());
    });
    factory.Register("droppresetcomponent", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return DropPresetComponent::Create(r.element, r.componentName, r.context);
    });
    factory.Register("playlistcomponent", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        WrapperLib::IPresetManager* manager = r.builder.GetPresetManager();
        // Both cases end in the same frame. buildChildren stays untouched, so in contrast to the
        // preset browser a secondary slot does not drop the children of this element.
        if (manager == nullptr || r.context.mSlotIndex != 0)
            return std::make_unique<PlaylistFrame>(r.componentName);
        // Songs whose database could not be opened: the rest of the editor still opens, and the
        // view shows nothing and writes nothing.
        if (manager->GetBrowserController() != nullptr && manager->GetBrowserController()->FindPlaylistController() == nullptr) {
            // The message names the component, so each song view that is built in this state
            // writes its own line. The live panel below tests the same condition but logs nothing.
            CLog::LogMessage("gui", LOG_ERROR, "No playlist controller (its database could not be opened): " +
                                                   r.componentName + " shows no songs");
            return std::make_unique<PlaylistFrame>(r.componentName);
        }
        return PlaylistComponent::Create(r.element, r.componentName, r.context, manager);
    });
    factory.Register("liveplaylistpanel", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        WrapperLib::IPresetManager* manager = r.builder.GetPresetManager();
        // The order of the tests matters: the manager is checked for null before it is used, and
        // the browser controller before it is asked for its songs. A manager without a browser
        // controller does not count as a failed database and goes on to Create.
        if (manager == nullptr || r.context.mSlotIndex != 0 ||
            (manager->GetBrowserController() != nullptr && manager->GetBrowserController()->FindPlaylistController() == nullptr))
            return std::make_unique<LivePanelFrame>(r.componentName);
        return PlaylistLivePanel::Create(r.element, r.componentName, r.context, manager);
    });
    // In contrast to the panel, this component takes no manager and has no slot test, so the
    // request leads to the same Create call in every editor.
    factory.Register("liveplaylistcomponent", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return PlaylistLiveComponent::Create(r.element, r.componentName, r.context);
    });
    // From here to activefilterscomponent the creators use just the element, the name and the
    // context. They have no fallback, so these widgets are made the same way in a secondary slot
    // and in a builder without a preset manager.
    factory.Register("editablebutton", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return EditableButton::Create(r.element, r.componentName, r.context);
    });
    factory.Register("filteritem", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return FilterItem::Create(r.element, r.componentName, r.context);
    });
    factory.Register("simplefilledcomponent", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return SimpleFilledComponent::Create(r.element, r.componentName, r.context);
    });
    factory.Register("smartfilledcomponent", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return SmartFilledComponent::Create(r.element, r.componentName, r.context);
    });
    factory.Register("smartfilledicon", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return SmartFilledIcon::Create(r.element, r.componentName, r.context);
    });
    factory.Register("smartfilledtypes", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return SmartFilledTypes::Create(r.element, r.componentName, r.context);
    });
    factory.Register("smartfilledwithimage", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return SmartFilledWithImage::Create(r.element, r.componentName, r.context);
    });
    factory.Register("smartfilledbank", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return SmartFilledBank::Create(r.element, r.componentName, r.context);
    });
    factory.Register("editablesmartfilledcomponent", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return EditableSmartFilledComponent::Create(r.element, r.componentName, r.context);
    });
    factory.Register("activefilterscomponent", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return ActiveFiltersComponent::Create(r.element, r.componentName, r.context);
    });
    factory.Register("preset-viewer", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        // Same order as for the preset browser: a secondary slot gets the childless component
        // whether or not there is a manager, and only slot 0 goes on to choose between the frame
        // and the real viewer.
        if (r.context.mSlotIndex != 0) {
            r.buildChildren = false;
            return std::make_unique<SmartComponent>(r.componentName);
        }
        WrapperLib::IPresetManager* manager = r.builder.GetPresetManager();
        if (manager == nullptr)
            return std::make_unique<PresetInfoViewerFrame>(r.componentName);
        return PresetInfoViewer::Create(r.element, r.componentName, r.context, manager);
    });
    factory.Register("browsercombobox", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        WrapperLib::IPresetManager* manager = r.builder.GetPresetManager();
        // This plain component is no BrowserCombobox, so a lookup that casts to that type yields
        // null. Code that uses a combobox has to test its pointer, as PresetInfoViewer does with
        // its selectors.
        if (manager == nullptr)
            return std::make_unique<SmartComponent>(r.componentName);
        return BrowserCombobox::Create(r.element, r.componentName, r.context, manager);
    });
}

} // namespace Kestova::JuceKestovaLib::DeclarativeUI
