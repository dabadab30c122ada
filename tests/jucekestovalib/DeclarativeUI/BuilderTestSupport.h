#pragma once

// Helpers of the builder tests: a scratch resources folder holding GUI XML files, a parameter
// table, a builder with one action class of its own ("test_action") and the fixture GUI XML that
// uses every section.

#include "basictools/resources/Resources.h"
#include "jucekestovalib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucekestovalib/src/graphics/KestovaImageManager.h"
#include "jucekestovalib/src/DeclarativeUI/Signals.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"
#include "jucekestovalib/src/DeclarativeUI/StandaloneUIBuilder.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace BuilderTest {

using namespace Kestova::JuceKestovaLib::DeclarativeUI;

// An action with a slot "Count" (no argument) that counts its calls.
class CountingAction : public ISmartComponentListener, public Slots, public Signals
{
public:
    explicit CountingAction(const std::string& name) : ISmartComponentListener(name)
    {
        RegisterSlot<void()>("Count", [this] { ++calls; });
    }
    ~CountingAction() override { ExpireSlotConnections(); }
    void onSmartComponentClicked(SmartComponent*, const juce::MouseEvent&) override {}
    void onGuiLoaded() override { ++loaded; }
    int calls = 0;
    int loaded = 0;
};

class TestBuilder : public StandaloneUIBuilder
{
public:
    using StandaloneUIBuilder::StandaloneUIBuilder;
    // The builds set the process-wide skin and image set: the next test starts from a fresh
    // image manager, as a test program of its own would.
    ~TestBuilder() override { Kestova::JuceKestovaLib::KestovaImageManager::DestroyInstance(); }

protected:
    std::unique_ptr<ISmartComponentListener> CreateCustomAction(Kestova::XmlNode*, const std::string& name) override
    {
        return std::make_unique<CountingAction>(name);
    }
};

// The parameters the fixtures bind: a continuous one, the size parameter and an internal one.
inline void FillParameters(ParameterTable& table)
{
    table.Add(1, {"Cutoff", {}, 0.25f, 0.5f});
    table.Add(2, {"Size", {"100%", "150%", "200%"}, 1.0f, 1.0f});
    table.Add(3, {"Mode", {"a", "b", "c"}, 0.5f, 0.0f});
    table.Add(0x80000004u, {"Hidden", {}, 0.0f, 0.0f});
}

// A scratch folder in front of the resource search list, with files written into it.
class GuiFiles
{
public:
    GuiFiles() { Kestova::Resources::GetInstance()->AddNewResourcesPath(mFolder.Path().string()); }

    std::string Write(const std::string& relativePath, const std::string& text) const
    {
        const std::filesystem::path path = mFolder.Path() / relativePath;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }
    const std::filesystem::path& Path() const { return mFolder.Path(); }

private:
    ZephTest::ScratchFolder mFolder;
};

// The main fixture (reference size 800 x 480 at "200%") and the file its XML-file component reads.
inline constexpr const char* kFixtureSub = R"(<rootnode>
  <constants><double name="SUB_GAP" value="8"/></constants>
  <predefined-styles><predefined-style title="subcell" bg-color="FF30A050" h="32"/></predefined-styles>
  <components x="416" y="80" w="368" h="240" bg-color="FF303030">
    <smartcomponent title="Sub Cell A" predefined-style="subcell" x="SUB_GAP" y="SUB_GAP" w="160"/>
    <smartcomponent title="Sub Cell B" predefined-style="subcell" x="SUB_GAP" y="48" w="160" tooltip="Cell B"/>
  </components>
  <actions>
    <connect title="sub click" src="Sub Cell A" signal="MouseDownVoid" slot="OpenOrCloseVoid" dest="Counter"/>
  </actions>
</rootnode>)";

inline constexpr const char* kFixtureMain = R"(<rootnode>
  <constants>
    <double name="EDITOR_WIDTH" value="800"/>
    <double name="EDITOR_HEIGHT" value="480"/>
    <double name="MARGIN" value="16"/>
    <string name="PREFIX" value="Row"/>
    <string name="__SIZE__" param="Size"/>
    <color name="ACCENT" value="FF3060C0"/>
  </constants>
  <resolutions>
    <res name="100%" w="EDITOR_WIDTH / 2" h="EDITOR_HEIGHT / 2"/>
    <res name="150%" w="EDITOR_WIDTH * 0.75" h="EDITOR_HEIGHT * 0.75"/>
    <res name="200%" w="EDITOR_WIDTH" h="EDITOR_HEIGHT"/>
  </resolutions>
  <predefined-styles>
    <predefined-style title="panel" bg-color="FF404040" w="368" h="96"/>
    <predefined-style title="tallpanel:panel" h="160"/>
    <for src="ROWNUM" from="1" to="3">
      <predefined-style title="row_ROWNUM" y="8 + (ROWNUM - 1) * 48" h="40"/>
    </for>
  </predefined-styles>
  <sharedcomponents>
    <text_tooltip/>
    <dialog_midi_assign/>
  </sharedcomponents>
  <components x="0" y="0" w="EDITOR_WIDTH" h="EDITOR_HEIGHT" bg-color="FF101010">
    <label title="Title" x="MARGIN" y="MARGIN" w="384" h="48" text="Zeph" fontsize="28" text-color="FFFFFFFF"/>
    <smartcomponent title="Panel" predefined-style="tallpanel" x="MARGIN" y="80" bg-color="ACCENT">
      <for src="ROWNUM" from="1" to="3">
        <smartcomponent title="PREFIX ROWNUM" predefined-style="row_ROWNUM" x="8" w="352" bg-color="FF808080"/>
      </for>
    </smartcomponent>
    <components>
      <smartcomponent title="Grouped" x="MARGIN" y="256" w="200" h="64" bg-color="FF602020"/>
    </components>
    <cpumeter title="Meter" param="Cutoff" x="MARGIN" y="336" w="120" h="40"/>
    <smartcomponent title="Counter" x="152" y="336" w="120" h="40" tooltip="Counts clicks"/>
    <xmlfile_component title="Sub" filename="gui_xml/sub.xml"/>
  </components>
  <actions>
    <test_action title="Tracker"/>
    <connect title="panel click" src="Panel" signal="MouseDownVoid" slot="Count" dest="Tracker"/>
    <multi_connect title="row clicks" signal="MouseDownVoid" slot="Count">
      <src name="Row 1"/><src name="Row 2"/><dest name="Tracker"/>
    </multi_connect>
  </actions>
</rootnode>)";

// Named components of the fixture with their bounds in their parent at the reference size.
struct ExpectedBounds
{
    const char* name;
    int x, y, w, h;
};
inline constexpr ExpectedBounds kFixtureBounds[] = {
    {"Title", 16, 16, 384, 48},   {"Panel", 16, 80, 368, 160},  {"Row 1", 8, 8, 352, 40},
    {"Row 2", 8, 56, 352, 40},    {"Row 3", 8, 104, 352, 40},   {"Grouped", 16, 256, 200, 64},
    {"Meter", 16, 336, 120, 40},  {"Counter", 152, 336, 120, 40}, {"Sub", 416, 80, 368, 240},
    {"Sub Cell A", 8, 8, 160, 32}, {"Sub Cell B", 8, 48, 160, 32},
};
// The registered components: the root, the eleven above.
inline constexpr std::size_t kFixtureComponentCount = 12;

} // namespace BuilderTest
