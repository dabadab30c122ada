// The multi preset loader widget ("presetmultiloader") built from GUI XML over the product
// controller's preset manager and a copy of the bundle's factory bank: two voices with their
// loaders, step buttons, save, reset and single buttons and group components, the save form and
// the message box. Clicks go through JUCE mouse events; the menus are answered through their
// seams. What is checked is what the manager's edited preset says each voice plays.

#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"
#include "zeph/editor/EditorTestHelpers.h"
#include "support/MessageThreadCall.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilder.h"
#include "jucekestovalib/src/Preset/PresetData.h"
#include "jucekestovalib/src/Preset/PresetRootFolder.h"
#include "jucekestovalib/src/PresetBrowserViews/BrowserCombobox.h"
#include "jucekestovalib/src/PresetBrowserViews/PresetLoaderComponent.h"
#include "jucekestovalib/src/PresetBrowserViews/PresetMultiLoaderComponent.h"
#include "jucekestovalib/src/PresetBrowserViews/PresetPopupMenu.h"
#include "jucekestovalib/src/PresetBrowserViews/PresetSavePopup.h"
#include "jucekestovalib/src/dialogs/MessagePopup.h"
#include "jucekestovalib/src/widgets/Button.h"
#include "jucekestovalib/src/widgets/TextBox.h"
#include "support/TestSupport.h"
#include "support/gui/GuiTestSupport.h"
#include "support/vst3/BundleController.h"
#include "zeph/editor/FactoryBankRoot.h"
#include "support/vst3/HostObjects.h"
#include "wrapperlib/src/VST3/JuceMessageThread.h"
#include "jucekestovalib/src/PresetBrowser/Playlists/PluginBrowserController.h"

#include <gtest/gtest.h>

#include <boost/any.hpp>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Steinberg;
using namespace Kestova::JuceKestovaLib;
using namespace Kestova::JuceKestovaLib::DeclarativeUI;
using ZephTest::BundleController;
namespace fs = std::filesystem;

using ZephTest::OnMessageThread;

// A builder over the product's preset manager; the fixtures bind no parameters.
class PresetsBuilder : public UIBuilder
{
public:
    using UIBuilder::UIBuilder;
    // A null controller is an answer the builder has to accept here, since the fixtures' XML names
    // no parameter, and ChangeControllerParam can stay empty for the same reason.
    std::unique_ptr<IParameterController> CreateParameterController(std::uint32_t, SmartComponent*,
                                                                    IViewControlled*) override
    {
        return nullptr;
    }
    void ChangeControllerParam(IParameterController&, std::uint32_t) override {}
};

// The voice's components; `parts` selects the optional ones ("S" single, "P" previous, "N" next,
// "V" save, "R" reset, "G" group).
std::string Voice(int i, const std::string& parts, bool loader = true)
{
    // The XML titles count voices from 1 while GetVoiceParts and the signals count from 0, so
    // Voice(2, ...) declares what the tests read as voice index 1.
    const std::string n = std::to_string(i);
    // Each voice has a row 40 high holding parts 30 high, so rows do not overlap and a click or a
    // pixel count belongs to one voice: voice 1 starts at y 0, voice 3 at y 80.
    const int y = (i - 1) * 40;
    std::string xml;
    // The letters are a set: their order and repeats change nothing, and the XML order is fixed by
    // the ifs below.
    const auto has = [&](char c) { return parts.find(c) != std::string::npos; };
    // Leaving the loader out gives a voice that has buttons but no preset loader, which the
    // refused declarations test needs.
    if (loader)
        xml += "<presetloader title=\"PresetMultiLoader_Preset_Single" + n + "\" x=\"60\" y=\"" + std::to_string(y) +
               "\" w=\"200\" h=\"30\"/>";
    // Appends to xml by reference, so the buttons follow the loader in the order of the calls. For
    // voice 2, button("PresetMultiLoader_Button_next", 300) yields the title
    // PresetMultiLoader_Button_next2 at x 300, y 40.
    const auto button = [&](const char* name, int x) {
        xml += std::string("<button title=\"") + name + n + "\" x=\"" + std::to_string(x) + "\" y=\"" +
               std::to_string(y) + "\" w=\"30\" h=\"30\"/>";
    };
    if (has('S'))
        button("PresetMultiLoader_Button_Single", 0);
    if (has('P'))
        button("PresetMultiLoader_Button_previous", 270);
    if (has('N'))
        button("PresetMultiLoader_Button_next", 300);
    if (has('V'))
        button("PresetMultiLoader_Button_save", 330);
    if (has('R'))
        button("PresetMultiLoader_Button_reset", 360);
    // The group component is declared as an ordinary button too, placed between the single button
    // (0 to 30) and the loader, which starts at 60.
    if (has('G'))
        button("PresetMultiLoader_SC_Group", 30);
    return xml;
}

// Both popups start hidden, so a test that finds one visible knows the widget opened it. The save
// form must stay before the message popup: the refused declarations test keeps the text up to
// "<message-popup" to get the form alone.
constexpr const char* kPopups = R"(
  <preset-save-popup title="PresetSavePopup" x="100" y="100" w="420" h="250" hide="1">
    <button title="Toolbar_Save_Title" x="12" y="0" w="396" h="28" text="Save As"/>
    <textbox title="Save Preset Name Editor" x="104" y="36" w="304" h="24" editable="1"/>
    <textbox title="Save Author Name Editor" x="104" y="70" w="304" h="24" editable="1"/>
    <browsercombobox title="Save Pack Selector" x="104" y="104" w="304" h="24" item-type="Packs">
      <textbox title="Save Pack Selector text" x="0" y="0" w="280" h="24"/>
      <button title="Save Pack Selector button" x="280" y="0" w="24" h="24"/>
    </browsercombobox>
    <browsercombobox title="Save Type Selector" x="104" y="138" w="304" h="24" item-type="Types">
      <textbox title="Save Type Selector text" x="0" y="0" w="280" h="24"/>
      <button title="Save Type Selector button" x="280" y="0" w="24" h="24"/>
    </browsercombobox>
    <textbox title="Save Comment Name Editor" x="104" y="172" w="304" h="24" editable="1"/>
    <button title="Save Buttons Cancel" x="240" y="214" w="80" h="24"/>
    <button title="Save Buttons Ok" x="328" y="214" w="80" h="24"/>
  </preset-save-popup>
  <message-popup title="MessagePopup" x="120" y="120" w="360" h="160" hide="1">
    <button title="MessagePopup Title" x="0" y="0" w="360" h="30"/>
    <label title="MessagePopup Message" x="12" y="40" w="336" h="64"/>
    <button title="MessagePopup Buttons 1" x="268" y="124" w="80" h="24"/>
    <button title="MessagePopup Buttons 2" x="180" y="124" w="80" h="24"/>
  </message-popup>)";

// The popups are siblings of the multi loader, not its children. The loader attributes go in
// unchanged, so a caller can leave nb-child out, and the closing "</components>" is the text the
// refused declarations test cuts at.
std::string Gui(const std::string& loaderAttributes, const std::string& voices, bool popups = true)
{
    return "<rootnode><components x=\"0\" y=\"0\" w=\"640\" h=\"480\">"
           "<presetmultiloader title=\"Multi\" x=\"0\" y=\"0\" w=\"400\" h=\"160\" " +
           loaderAttributes + ">" + voices + "</presetmultiloader>" + (popups ? kPopups : "") +
           "</components></rootnode>";
}

// Collects what the widget's signals send.
struct SignalLog : Slots
{
    // The slot names are the ones Build connects to, and each signature must match its signal. The
    // lambdas hold this, so a log must stay where it was constructed. A state is kept as
    // "voice:state" with the voice counted from 0: voice index 1 turning on reads "1:1".
    SignalLog()
    {
        RegisterSlot<void(int, int)>("State", [this](int voice, int state) {
            states.push_back(std::to_string(voice) + ":" + std::to_string(state));
        });
        RegisterSlot<void(const std::string&)>("Name", [this](const std::string& text) { names.push_back(text); });
        RegisterSlot<void(const std::string&)>("Id", [this](const std::string& text) { ids.push_back(text); });
    }
    std::vector<std::string> states, names, ids;
};

// Calls a slot taking a text.
void CallTextSlot(Slots& owner, const std::string& name, const std::string& text)
{
    // The assertions return from this helper alone, so after a failure the calling test still runs
    // on.
    SignalSlotEntry entry;
    ASSERT_TRUE(owner.GetSlot(name, entry)) << name;
    // Casting the address of the holder gives null when the slot has another signature, where a
    // cast by value would throw; the next assertion then reports the slot by name.
    auto* slot = boost::any_cast<std::function<void(const std::string&)>>(&entry.mHolder);
    ASSERT_NE(slot, nullptr) << name;
    (*slot)(text);
}

using ZephTest::IdOf;

// Every step of the history, one a line (what a failed count shows).
std::string HistoryText(const IUndoSystem& undo)
{
    std::string text;
    for (std::int32_t i = 0; i <= undo.GetSize(); ++i)
        text += "\n  " + std::to_string(i) + ": " + undo.GetTransactionText(i);
    return text;
}

// Fixture shared by the tests below. SetUp opens the controller and its browser and collects
// presets, EditMulti sets the edited sound, and Build makes a fresh component tree and connects
// the log. A test normally calls EditMulti before Build, so the widget finds its parts when it is
// created.
class MultiLoaderBench : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The bank is copied before the browser opens over it, and presets saved by a test land in
        // this scratch copy rather than in the bundle.
        ZephTest::CopyFactoryBank(root.Path());
        controller = new BundleController();
        ASSERT_EQ(controller->initialize(&host), kResultOk);
        // An assertion inside the lambda would leave just the lambda, so failures return early
        // here and are asserted after the call, where they stop SetUp.
        OnMessageThread([&] {
            controller->setComponentHandler(&handler);
            browser = ZephTest::OpenBrowserOver(*controller, root.Path());
            if (browser == nullptr)
                return;
            browser->RefreshResults(true, false);
            // The presets as the loaders' menus list them (the identities a step looks for), for
            // an edited sound of this instrument.
            if (browser->GetModel().mResults.empty())
                return;
            controller->Presets().SetEditedPresetId(browser->GetModel().mResults.front().mIdentity);
            // A temporary menu lists the presets the way the loaders do; its entries are copied
            // out, so it can go at the end of the lambda.
            PresetPopupMenu menu(&controller->Presets(), PresetPopupMenu::kAll, true);
            menu.ShowPopupMenu(PresetPopupMenu::kByPack, false);
            for (const PresetMenuEntry& entry : menu.GetEntries()) {
                // A name listed more than once is kept the first time. The tests compare parts by
                // name, so two entries of presets must never share one.
                const bool seen = std::any_of(presets.begin(), presets.end(), [&](const PresetDataId& known) {
                    return known.mName == entry.mIdentity.mName;
                });
                // Entries without a name are not presets a voice could play, so they are left out.
                if (!seen && !entry.mIdentity.mName.empty())
                    presets.push_back(entry.mIdentity);
            }
        });
        ASSERT_NE(browser, nullptr);
        // The tests index presets up to [2], so this bound keeps those accesses in range.
        ASSERT_GE(presets.size(), 4u);
    }
    void TearDown() override
    {
        // The runners are static and outlive the test, while the lambdas set by the tests capture
        // its locals by reference. Without clearing them, a menu opened later would call into a
        // finished test.
        PresetPopupMenu::SetMenuRunner({});
        PresetMultiLoaderComponent::SetMenuRunner({});
        OnMessageThread([&] {
            // The builder was given a raw pointer to top, so it goes first. Both go before the
            // controller is terminated, because the builder also works over the controller's
            // preset manager.
            builder.reset();
            top.reset();
            controller->setComponentHandler(nullptr);
        });
        controller->terminate();
        // The controller is reference counted, so the reference from new is given back with
        // release and not with delete.
        controller->release();
    }

    // The edited sound: a multi preset whose parts are `parts`.
    void EditMulti(const std::vector<PresetDataId>& parts, std::int32_t mode = 1)
    {
        // Copies the first part's identity, so parts must not be empty. Mode 1 makes a multi and 0
        // a single sound. Nothing is notified here: with a widget already built, the caller must
        // follow with NotifyCurrentPresetChanged.
        OnMessageThread([&] {
            PresetDataId identity = parts.front();
            identity.mMode = mode;
            controller->Presets().SetEditedPresetId(identity);
            controller->Presets().SetEditedParts(parts);
        });
    }
    // Builds `xml`; answers whether the build succeeded (the error in `error`).
    bool Build(const std::string& xml)
    {
        bool built = false;
        OnMessageThread([&] {
            const fs::path file = gui.Path() / "gui.xml";
            // The stream is a temporary closed at the end of this statement, so the whole text is
            // on disk before BuildUI reads it.
            std::ofstream(file) << xml;
            // The old builder goes before the root it points to is replaced, the same order as in
            // TearDown.
            builder.reset();
            top = std::make_unique<SmartComponent>("root");
            top->setSize(640, 480);
            builder = std::make_unique<PresetsBuilder>(&controller->Presets(), nullptr, top.get(), 0);
            built = builder->BuildUI(file.string(), "", false);
            error = builder->GetLastError();
            // Looked up again on each build, since the previous widget died with the old tree. It
            // becomes null when there is no such component or it has another type, so tests assert
            // it before use.
            widget = dynamic_cast<PresetMultiLoaderComponent*>(builder->FindComponent("Multi"));
            if (widget != nullptr) {
                // Connecting happens after BuildUI, so signals sent while building are not logged.
                // The log is not emptied here, which is why tests clear it before they count.
                SignalConnector connect(widget, &signals);
                connect.Connect("Children_State_Changed", "State");
                connect.Connect("CurrentGroupChanged_PresetName", "Name");
                connect.Connect("CurrentGroupChanged_Id", "Id");
            }
        });
        return built;
    }
    std::vector<std::string> PartNames()
    {
        // Reads the manager's parts and not the loaders' texts, so it shows what the sound would
        // play even if the widget displayed something else.
        std::vector<std::string> names;
        OnMessageThread([&] {
            for (const PresetDataId& part : controller->Presets().GetEditedParts())
                names.push_back(part.mName);
        });
        return names;
    }
    // A click, the pointer over the component.
    static void Click(SmartComponent& component)
    {
        // The mouse events are synthetic and move no real pointer, so the highlight is forced for
        // the click and dropped again afterwards. The point (4, 4) is local and lies inside even
        // the smallest button, 24 by 24.
        component.SetForcedHighlight(true);
        ZephGuiTest::MouseEventBuilder(component).Click(4, 4);
        component.SetForcedHighlight(false);
    }
    SmartComponent* Find(const std::string& name) { return builder->FindComponent(name); }
    // The presets of the voice's loader's list, each name once, in list order.
    std::vector<PresetDataId> LoaderPresets(int voice)
    {
        std::vector<PresetDataId> listed;
        OnMessageThread([&] {
            PresetPopupMenu& menu = widget->GetVoiceParts(static_cast<std::size_t>(voice)).loader->GetMenu();
            // A menu has no entries until it has been filled once, so an empty one is filled by
            // pack; entries already present are used as they stand.
            if (menu.GetEntries().empty())
                menu.ShowPopupMenu(PresetPopupMenu::kByPack, false);
            for (const PresetMenuEntry& entry : menu.GetEntries())
                if (!entry.mIdentity.mName.empty() &&
                    std::none_of(listed.begin(), listed.end(),
                                 [&](const PresetDataId& known) { return known.mName == entry.mIdentity.mName; }))
                    listed.push_back(entry.mIdentity);
        });
        return listed;
    }
    // The preset the voice's loader lists after `identity` (its pack menu, as a step reads it).
    PresetDataId NextInLoader(int voice, const PresetDataId& identity)
    {
        PresetDataId next;
        OnMessageThread([&] {
            PresetPopupMenu& menu = widget->GetVoiceParts(static_cast<std::size_t>(voice)).loader->GetMenu();
            if (menu.GetEntries().empty())
                menu.ShowPopupMenu(PresetPopupMenu::kByPack, false);
            const auto& entries = menu.GetEntries();
            // Writing the bound as i + 1 < size keeps an empty list from wrapping below zero and
            // leaves the last entry without a successor. In that case, or when identity is not
            // listed, the result has an empty name, which callers must check.
            for (std::size_t i = 0; i + 1 < entries.size(); ++i) {
                // The whole identity is compared, not the name alone, and the first match wins. An
                // identity taken from elsewhere could miss, so callers pass one from the loader's
                // own list.
                if (entries[i].mIdentity == identity) {
                    next = entries[i + 1].mIdentity;
                    break;
                }
            }
        });
        return next;
    }

    // The preset bank and the generated gui.xml have separate folders, so the XML never appears
    // among the presets.
    ZephTest::ScratchFolder root;
    ZephTest::ScratchFolder gui;
    ZephTest::Vst3::HostContext host;
    ZephTest::EchoingHandler handler;
    BundleController* controller = nullptr;
    Kestova::WrapperLib::PluginBrowserController* browser = nullptr;
    std::vector<PresetDataId> presets;
    std::unique_ptr<SmartComponent> top;
    std::unique_ptr<PresetsBuilder> builder;
    // Owned by the component tree: it is valid from one Build to the next and dangles once top is
    // reset.
    PresetMultiLoaderComponent* widget = nullptr;
    // Still alive when TearDown destroys the widget connected to it.
    SignalLog signals;
    std::string error;
};

TEST_F(MultiLoaderBench, TwoVoicesInTwoGroupsLoadStepAndShareAGroupThroughTheManagersParts)
{
    // These two presets just give the build a two-part multi. They are replaced below by
    // identities read from the loader's own list, which needs the widget to exist first.
    EditMulti({presets[0], presets[1]});
    ASSERT_TRUE(Build(Gui("nb-child=\"2\"", Voice(1, "PNVRG") + Voice(2, "PNVRG")))) << error;
    ASSERT_NE(widget, nullptr);
    ASSERT_EQ(widget->GetVoiceCount(), 2u);
    // The voices play presets as their loaders list them (what a step looks for).
    const std::vector<PresetDataId> listed = LoaderPresets(0);
    // Three are needed: a and b to start with, and c to choose in voice 2's menu.
    ASSERT_GE(listed.size(), 3u);
    const PresetDataId a = listed[0], b = listed[1];
    EditMulti({a, b});
    // EditMulti changed the manager behind a built widget, so the widget has to be told before its
    // texts are read.
    OnMessageThread([&] { controller->Presets().NotifyCurrentPresetChanged(); });
    OnMessageThread([&] {
        EXPECT_EQ(widget->GetVoiceParts(0).loader->GetText(), a.mName);
        EXPECT_EQ(widget->GetVoiceParts(1).loader->GetText(), b.mName);
        // The group label counts from 1, while GetCurrentGroup below counts from 0.
        EXPECT_EQ(widget->GetVoiceParts(0).group->GetText(), "1");
        EXPECT_EQ(widget->GetVoiceParts(1).group->GetText(), "2") << "different presets, different groups";
        EXPECT_EQ(widget->GetMultiLoader()->GetCurrentGroup(), 0);
    });

    // Both loaders show their preset's name (text drawn in their areas).
    OnMessageThread([&] {
        const juce::Image shot = ZephGuiTest::Snapshot(*top);
        // The image is written just when the variable names a folder; unset and empty both skip
        // it, and the checks below run either way.
        if (const char* keep = std::getenv("ZEPH_KEEP_SNAPSHOTS"); keep != nullptr && *keep != '\0')
            ZephGuiTest::WritePng(shot, fs::path(keep) / "multi-loader.png");
        for (std::size_t v = 0; v < 2; ++v) {
            const PresetLoaderComponent& loader = *widget->GetVoiceParts(v).loader;
            // The loader's bounds are converted to the root's coordinates because the snapshot is
            // of the root. Voice 2's loader covers x 60 to 259 and y 40 to 69, so its background
            // is sampled at (61, 41).
            const juce::Rectangle<int> area = top->getLocalArea(&loader, loader.getLocalBounds());
            const juce::Colour background = shot.getPixelAt(area.getX() + 1, area.getY() + 1);
            int textPixels = 0;
            for (int y = area.getY(); y < area.getBottom(); ++y)
                for (int x = area.getX(); x < area.getRight(); ++x)
                    if (shot.getPixelAt(x, y) != background)
                        ++textPixels;
            // The threshold leaves room for a few differing pixels, such as an edge, that are not
            // text.
            EXPECT_GT(textPixels, 20) << "voice " << v + 1 << "'s name is drawn";
        }
    });

    // A preset chosen in voice 2's loader (a click, its menu answered) goes onto voice 2 alone.
    const PresetDataId c = listed[2];
    PresetPopupMenu::SetMenuRunner([&](juce::PopupMenu& menu, PresetPopupMenu&) { return IdOf(menu, c.mName); });
    // The press alone is sent, with no release: the menu must open, be answered and have its
    // choice applied by the time the parts are read.
    OnMessageThread([&] { ZephGuiTest::MouseEventBuilder(*widget->GetVoiceParts(1).loader).Down(4, 4); });
    EXPECT_EQ(PartNames(), (std::vector<std::string>{a.mName, c.mName}));

    // Next on voice 1 steps its loader to the following preset of its list.
    const PresetDataId next = NextInLoader(0, a);
    // Fails here if a were the last entry or followed by a nameless one, before the step is
    // compared with an empty name.
    ASSERT_FALSE(next.mName.empty());
    OnMessageThread([&] { Click(*widget->GetVoiceParts(0).next); });
    EXPECT_EQ(PartNames(), (std::vector<std::string>{next.mName, c.mName}));
    OnMessageThread([&] { Click(*widget->GetVoiceParts(0).previous); });
    EXPECT_EQ(PartNames(), (std::vector<std::string>{a.mName, c.mName})) << "and back";

    // With every voice in a group of its own, "Create New group" has no free index: choosing it
    // anyway moves nothing.
    int createId = -1;
    PresetMultiLoaderComponent::SetMenuRunner([&](juce::PopupMenu& menu, PresetMultiLoaderComponent&) {
        for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
            if (it.getItem().text == "Create New group") {
                EXPECT_FALSE(it.getItem().isEnabled);
                createId = it.getItem().itemID;
            }
        // A real menu would not let a disabled item be chosen; returning its id anyway tests that
        // the widget itself refuses the move.
        return createId;
    });
    OnMessageThread([&] { Click(*widget->GetVoiceParts(1).group); });
    EXPECT_GT(createId, 0);
    EXPECT_EQ(PartNames(), (std::vector<std::string>{a.mName, c.mName}));
    OnMessageThread([&] { EXPECT_EQ(widget->GetVoiceParts(1).group->GetText(), "2"); });

    // Voice 2 joins group 1 through its group menu: it takes voice 1's preset.
    std::vector<std::string> items;
    PresetMultiLoaderComponent::SetMenuRunner([&](juce::PopupMenu& menu, PresetMultiLoaderComponent&) {
        for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
            if (it.getItem().itemID != 0 && it.getItem().isEnabled)
                items.push_back(it.getItem().text.toStdString());
        // Item id 1 stands for group 1, as voice 2's label turning to "1" confirms below.
        return 1;
    });
    IUndoSystem* undo = nullptr;
    std::int32_t steps = 0;
    OnMessageThread([&] {
        // The size is taken before the click, so the test counts what the move adds to whatever
        // earlier steps left in the history.
        undo = controller->Presets().GetUndoSystem();
        if (undo != nullptr)
            steps = undo->GetSize();
        Click(*widget->GetVoiceParts(1).group);
    });
    ASSERT_NE(undo, nullptr);
    OnMessageThread([&] {
        ASSERT_EQ(undo->GetSize(), steps + 1) << "the move is one step of the history" << HistoryText(*undo);
        // Step n of the history is at n (0 is where it starts); the values the move copies are
        // told in the same step.
        const std::string text = undo->GetTransactionText(steps + 1);
        // Compared as a prefix because the copied values follow in the same text. The move reads 2
        // --> 1 since both groups are named counting from 1.
        EXPECT_EQ(text.rfind("Assign Voice 2 to Group : 2 --> 1", 0), 0u) << text;
    });
    // The menu was filled before the move, so it still lists voice 2's old preset as group 2.
    EXPECT_EQ(items, (std::vector<std::string>{"G1: " + a.mName, "G2: " + c.mName}))
        << "every index is a group: no free one";
    EXPECT_EQ(PartNames(), (std::vector<std::string>{a.mName, a.mName}));
    OnMessageThread([&] { EXPECT_EQ(widget->GetVoiceParts(1).group->GetText(), "1"); });

    // A step of either voice now loads the whole group, as one step of the history.
    OnMessageThread([&] {
        steps = undo->GetSize();
        // Voice 2 now plays a, so its step leads to the same preset that voice 1 reached from a
        // earlier. Recording one step and not two means an undo takes the whole group back
        // together.
        Click(*widget->GetVoiceParts(1).next);
        ASSERT_EQ(undo->GetSize(), steps + 1) << HistoryText(*undo);
        EXPECT_EQ(undo->GetTransactionText(steps + 1), "Group 1 Load : " + next.mName);
    });
    EXPECT_EQ(PartNames(), (std::vector<std::string>{next.mName, next.mName}));

    // A dismissed group menu changes nothing and records nothing.
    PresetMultiLoaderComponent::SetMenuRunner([](juce::PopupMenu&, PresetMultiLoaderComponent&) { return 0; });
    OnMessageThread([&] {
        steps = undo->GetSize();
        Click(*widget->GetVoiceParts(1).group);
        EXPECT_EQ(undo->GetSize(), steps) << HistoryText(*undo);
    });
    EXPECT_EQ(PartNames(), (std::vector<std::string>{next.mName, next.mName}));
    OnMessageThread([&] { EXPECT_EQ(widget->GetVoiceParts(1).group->GetText(), "1"); });

    // A rename of a voice renames its whole group's parts through the manager.
    OnMessageThread([&] {
        SignalSlotEntry entry;
        ASSERT_TRUE(static_cast<Slots&>(*widget).GetSlot("SetSingleName", entry));
        // The voice index counts from 0, so 1 is voice 2. The text is then read from voice 1's
        // loader, which shows that the rename reached the other member of the group. The cast is
        // by value and throws if the slot's signature differs.
        boost::any_cast<std::function<void(const std::string&, int)>>(entry.mHolder)("Renamed", 1);
        EXPECT_EQ(widget->GetVoiceParts(0).loader->GetText().rfind("Renamed", 0), 0u);
    });
    EXPECT_EQ(PartNames(), (std::vector<std::string>{"Renamed", "Renamed"}));
}

TEST_F(MultiLoaderBench, StepsThroughTheGroupsAndSendsTheCurrentGroup)
{
    const PresetDataId a = presets[0], b = presets[1];
    // Voices 1 and 3 play the same preset, so three voices make two groups: indices 0, 1, 0.
    EditMulti({a, b, a});
    ASSERT_TRUE(Build(Gui("nb-child=\"3\"", Voice(1, "SG") + Voice(2, "SG") + Voice(3, "SG")))) << error;
    ASSERT_NE(widget, nullptr);
    OnMessageThread([&] {
        for (std::size_t v = 0; v < 3; ++v)
            widget->GetVoiceParts(v).single->SetToggleState(true);
        EXPECT_EQ(widget->GetVoiceParts(2).group->GetText(), "1") << "the same preset is the same group";
        // Emptied after the buttons are set, so the log holds just what the step to the next group
        // sends.
        signals.states.clear();
        signals.ids.clear();
        signals.names.clear();
        CallTextSlot(*widget, "EditNextGroup", "");
    });
    // The current group goes from 0 to 1, and voice index 1 is its sole member: it gets state 1
    // and the two voices of group 0 get 0.
    EXPECT_EQ(signals.states, (std::vector<std::string>{"0:0", "1:1", "2:0"}));
    // The id is sent counting from 1, so group index 1 arrives as "2", and it is sent once for the
    // step.
    EXPECT_EQ(signals.ids, std::vector<std::string>{"2"});
    ASSERT_EQ(signals.names.size(), 1u);
    EXPECT_EQ(signals.names[0].rfind(b.mName, 0), 0u);
    OnMessageThread([&] {
        CallTextSlot(*widget, "EditNextGroup", "");
        // With two groups, the step from index 1 comes back to 0.
        EXPECT_EQ(widget->GetMultiLoader()->GetCurrentGroup(), 0) << "the last group wraps to the first";
        // With group 1's single buttons off, a click on a single button (which turns it on) moves
        // on to group 2.
        widget->GetVoiceParts(0).single->SetToggleState(false);
        widget->GetVoiceParts(1).single->SetToggleState(false);
        widget->GetVoiceParts(2).single->SetToggleState(false);
        Click(*widget->GetVoiceParts(1).single);
        EXPECT_TRUE(widget->GetVoiceParts(1).single->GetToggleState());
        EXPECT_EQ(widget->GetMultiLoader()->GetCurrentGroup(), 1);
    });
}

TEST_F(MultiLoaderBench, ASingleSoundPutsEveryVoiceInOneGroupAndNoChildrenDisablesTheVoices)
{
    // Mode 0 makes this a single sound. Its three parts are different presets, which in a multi
    // would give three groups, so the shared group comes from the mode and not from equal presets.
    EditMulti({presets[0], presets[1], presets[2]}, 0);
    ASSERT_TRUE(Build(Gui("nb-child=\"3\"", Voice(1, "") + Voice(2, "") + Voice(3, "")))) << error;
    ASSERT_NE(widget, nullptr);
    signals.states.clear();
    OnMessageThread([&] {
        controller->Presets().NotifyCurrentPresetChanged();
        for (std::size_t v = 0; v < 3; ++v)
            EXPECT_EQ(widget->GetMultiLoader()->GetVoices()[v].group, 0) << v;
    });
    // Although the three voices share group 0, just the first is reported with state 1.
    EXPECT_EQ(signals.states, (std::vector<std::string>{"0:1", "1:0", "2:0"}));

    // Without children every loader is disabled and every control hidden.
    EditMulti({presets[0], presets[1]});
    // A second Build replaces the widget, so the voice parts are fetched anew from here on.
    ASSERT_TRUE(Build(Gui("nb-child=\"2\"", Voice(1, "PNG") + Voice(2, "PNG")))) << error;
    OnMessageThread([&] {
        // Shows that the loaders start enabled, so the disabled state below comes from removing
        // the parts.
        EXPECT_TRUE(widget->GetVoiceParts(0).loader->isEnabled());
        // Set directly on the manager because EditMulti reads the first part and cannot take an
        // empty list.
        controller->Presets().SetEditedParts({});
        controller->Presets().NotifyCurrentPresetChanged();
        for (std::size_t v = 0; v < 2; ++v) {
            const auto& parts = widget->GetVoiceParts(v);
            EXPECT_FALSE(parts.loader->isEnabled()) << v;
            EXPECT_FALSE(parts.next->isVisible()) << v;
            EXPECT_FALSE(parts.previous->isVisible()) << v;
            EXPECT_FALSE(parts.group->isVisible()) << v;
        }
    });
}

TEST_F(MultiLoaderBench, SaveOpensTheFormForTheVoiceAndResetAsksFirst)
{
    EditMulti({presets[0], presets[1]});
    ASSERT_TRUE(Build(Gui("nb-child=\"2\" single-type=\"voice\"", Voice(1, "VR") + Voice(2, "VR")))) << error;
    ASSERT_NE(widget, nullptr);
    // Both popups are found by title in the built tree and belong to it, so the pointers hold
    // until the next Build.
    auto* save = dynamic_cast<PresetSavePopup*>(Find("PresetSavePopup"));
    auto* message = dynamic_cast<MessagePopup*>(Find("MessagePopup"));
    ASSERT_NE(save, nullptr);
    ASSERT_NE(message, nullptr);
    OnMessageThread([&] {
        Click(*widget->GetVoiceParts(1).save);
        EXPECT_TRUE(save->isVisible());
        EXPECT_EQ(widget->GetSaveVoice(), 1);
        // The form opens filled in with the name of the voice whose button was clicked, here the
        // second part.
        EXPECT_EQ(save->GetNameEditor()->GetEditor().getText().toStdString(), presets[1].mName);
        EXPECT_EQ(save->GetTitleText().rfind("Save As (", 0), 0u) << save->GetTitleText();
        save->Hide("");

        // Reset asks; Cancel leaves the voice as it was.
        Click(*widget->GetVoiceParts(0).reset);
        EXPECT_TRUE(message->isVisible());
        EXPECT_EQ(Find("MessagePopup Message")->GetText(), "Are you sure you want to reset this voice ?");
        // Button 1 cancels and button 0 confirms, as the reset at the end of the test shows.
        Click(*message->GetButton(1));
        EXPECT_FALSE(message->isVisible());
        EXPECT_EQ(widget->GetVoiceParts(0).loader->GetText(), presets[0].mName);
        message->Hide("");
        // Saved under a new name from the form: the file is written and the voice plays it.
        Click(*widget->GetVoiceParts(0).save);
        // The false argument sets the text without a change message, so the saved name and pack
        // have to come from the editors when OK is clicked.
        save->GetNameEditor()->GetEditor().setText("Voice Kept", false);
        save->GetPackSelector()->GetTextBox()->GetEditor().setText("Voices", false);
        Click(*save->GetOkButton());
        EXPECT_FALSE(save->isVisible());
        EXPECT_EQ(widget->GetVoiceParts(0).loader->GetText(), "Voice Kept");
        // Guards the index below; the assertion leaves the lambda, so the reset steps would be
        // skipped too.
        ASSERT_FALSE(controller->Presets().GetEditedParts().empty());
        EXPECT_EQ(controller->Presets().GetEditedParts()[0].mName, "Voice Kept");
        // The pack name becomes a folder under User, and the file carries the preset's name with
        // no extension.
        EXPECT_TRUE(fs::exists(root.Path() / "Zeph V" / "User" / "Voices" / "Voice Kept"));

        // Reset: the loader forgets its preset and the widget says so.
        Click(*widget->GetVoiceParts(0).reset);
        Click(*message->GetButton(0));
        EXPECT_FALSE(message->isVisible());
        EXPECT_EQ(widget->GetVoiceParts(0).loader->GetText(), "");
    });
}

TEST_F(MultiLoaderBench, RefusedDeclarationsStopTheBuildWithTheirReason)
{
    EditMulti({presets[0], presets[1]});
    struct Case
    {
        // The reason is searched for inside the error and not compared whole, so text around it
        // does not matter.
        std::string xml;
        const char* reason;
    };
    // Each case lacks one thing: the voice count, the second voice's loader, or the popups. The
    // last has no save button, so it shows that the save form is required even then.
    const Case cases[] = {
        {Gui("", Voice(1, "")), "Multi: Attribute (nb-child) required not defined"},
        {Gui("nb-child=\"2\"", Voice(1, "") + Voice(2, "N", false)),
         "The PresetLoaderComponent has not been defined - PresetMultiLoader_Preset_Single2"},
        {Gui("nb-child=\"1\"", Voice(1, ""), false),
         "Mandatory component preset save popup not found in PresetMultiLoaderComponent"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(Build(c.xml)) << c.reason;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    // A reset button needs the message box.
    const std::string noMessage = Gui("nb-child=\"1\"", Voice(1, "R"), false);
    // Rebuilds the document with the save form but no message box: the text before the closing
    // tags, then kPopups up to its message popup, then the closing tags again. With neither popup
    // the build would stop at the missing save form and never reach the check wanted here.
    const std::string withSaveOnly = noMessage.substr(0, noMessage.find("</components>")) +
                                     std::string(kPopups).substr(0, std::string(kPopups).find("<message-popup")) +
                                     "</components></rootnode>";
    EXPECT_FALSE(Build(withSaveOnly));
    EXPECT_NE(error.find("PresetMultiLoaderComponent: Mandatory component MessagePopup not found. (Required if you "
                         "have Reset buttons)"),
              std::string::npos)
        << error;
    // Zero or fewer voices: a widget without voices.
    for (const char* count : {"0", "-2"}) {
        ASSERT_TRUE(Build(Gui(std::string("nb-child=\"") + count + "\"", ""))) << error;
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->GetVoiceCount(), 0u) << count;
    }
}

} // namespace
