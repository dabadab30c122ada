/*
 * Writes tutorial files into scratch folders, builds the GUI XML under a root component and hands
 * the parts found in it to a tutorial editor controller, so that tests work on real files and
 * widgets. The constructor runs in a fixed order: files first, then the build, then the lookups by
 * title, then the controller, which takes what the lookups gave. A failed build is only recorded
 * in built and error, so a test checks built before it follows a looked-up pointer.
 */
#pragma once

// A small editor built from GUI XML with the real tutorial widgets (player, list, text display,
// focus overlay) and the zone overlay, a user tutorials folder of its own, and the tutorial
// editor's controller on them.

#include "jucekestovalib/DeclarativeUI/BuilderTestSupport.h"
#include "support/gui/GuiTestSupport.h"

#include "jucekestovalib/src/Tutorials/TutoFocusComponent.h"
#include "jucekestovalib/src/Tutorials/TutoZoneSelection.h"
#include "jucekestovalib/src/Tutorials/TutorialAction.h"
#include "jucekestovalib/src/Tutorials/editor/TutoEditorController.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

namespace TutoEditorTest {

using namespace Kestova::JuceKestovaLib;
using namespace Kestova::JuceKestovaLib::DeclarativeUI;

// The titles are the keys of the lookups below, so a title changed here must change there and in
// the tests. Both overlays start at 0,0 and cover the full 400 by 300, so a point on an overlay
// has the same coordinates in the whole GUI.
inline constexpr const char* kGui = R"(<rootnode><components x="0" y="0" w="400" h="300">
  <button title="Osc Knob" x="10" y="10" w="100" h="50"/>
  <button title="Filter Knob" x="150" y="10" w="100" h="50"/>
  <tuto-list title="Tuto_List" x="270" y="10" w="120" h="150"/>
  <smartcomponent title="Tutorial_Main" x="0" y="200" w="400" h="100">
    <smartcomponent title="Tutorial_Title" x="0" y="0" w="200" h="20"/>
    <zoomablecomponent title="Tuto Text Viewport" x="0" y="20" w="300" h="80" attached_comp="Tutorial_TextDisplay" zooming="0">
      <tuto_text_display title="Tutorial_TextDisplay" x="0" y="0" w="300" h="10"/>
    </zoomablecomponent>
    <smartcomponent title="tuto_TextBox" x="300" y="0" w="100" h="100">
      <smartcomponent title="tuto_TextBox_Steps" x="0" y="0" w="100" h="20"/>
      <button title="tuto_TextBox_Close" x="0" y="30" w="100" h="20"/>
      <button title="tuto_TextBox_Next" x="0" y="60" w="100" h="20" text="Next"/>
    </smartcomponent>
  </smartcomponent>
  <tuto_focus_component title="Tutorial_Focus" x="0" y="0" w="400" h="300"/>
  <tuto_zones_selection title="Tuto Zones" x="0" y="0" w="400" h="300" visible="0"/>
</components>
<actions><tuto_action title="Tutorial" param="Host"/></actions></rootnode>)";

// Gives an empty string for a file that cannot be opened as well as for an empty one. Binary mode
// keeps line ends as they are, which the byte comparisons need.
inline std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void WriteFile(const std::filesystem::path& path, const std::string& text)
{
    std::filesystem::create_directories(path.parent_path());
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // next step reads it; an existing file is replaced.
    std::ofstream(path, std::ios::binary) << text;
}

class Editor
{
public:
    // `shipped`: tutorial files of the resources (name -> text); `user`: of the user's folder.
    explicit Editor(const std::map<std::string, std::string>& shipped = {},
                    const std::map<std::string, std::string>& user = {}, bool withController = true)
    {
        table.Add(1, {"Host", {"Unknown", "Ableton Live 11 Suite"}, 0.0f, 0.0f});
        table.Add(2, {"Cutoff", {}, 0.25f, 0.5f});
        for (const auto& [name, body] : shipped)
            files.Write("gui_xml/tutorials/" + name + ".xml", body);
        // The user's folder comes into being only with its first file; with an empty map it does
        // not exist yet.
        for (const auto& [name, body] : user)
            WriteFile(UserFolder() / (name + ".xml"), body);
        root = std::make_unique<SmartComponent>("View Component");
        root->setSize(400, 300);
        root->setVisible(true);
        builder = std::make_unique<BuilderTest::TestBuilder>(table, root.get());
        built = builder->BuildUI(files.Write("gui.xml", kGui), "", false);
        error = builder->GetLastError();
        action = dynamic_cast<TutorialAction*>(builder->FindAction("Tutorial"));
        zones = dynamic_cast<TutoZoneSelection*>(builder->FindComponent("Tuto Zones"));
        focus = dynamic_cast<TutoFocusComponent*>(builder->FindComponent("Tutorial_Focus"));
        // A test that has to put files in place before the controller exists passes false and
        // calls MakeController later.
        if (withController)
            controller = MakeController();
    }
    // A controller on this editor's folders, the player having read them.
    std::unique_ptr<TutoEditor::TutoEditorController> MakeController()
    {
        auto made = std::make_unique<TutoEditor::TutoEditorController>(nullptr, action, zones, builder.get());
        made->SetTutorialFolders(UserFolder().string(), ShippedFolder().string());
        made->ReloadTutorials();
        return made;
    }
    std::filesystem::path UserFolder() const { return userFolder.Path() / "tutorials"; }
    std::filesystem::path ShippedFolder() const { return files.Path() / "gui_xml" / "tutorials"; }
    SmartComponent* Component(const std::string& name) const { return builder->FindComponent(name); }

    // Members go in reverse order of declaration: the controller first, then the builder it was
    // given, then the root given to the builder, and the folders last.
    ZephTest::ScratchFolder userFolder;
    BuilderTest::GuiFiles files;
    ParameterTable table;
    std::unique_ptr<SmartComponent> root;
    std::unique_ptr<BuilderTest::TestBuilder> builder;
    bool built = false;
    std::string error;
    TutorialAction* action = nullptr;
    TutoZoneSelection* zones = nullptr;
    TutoFocusComponent* focus = nullptr;
    std::unique_ptr<TutoEditor::TutoEditorController> controller;
};

} // namespace TutoEditorTest
