// Shadow and glow around a wrapped child, probed on snapshots.

#include "jucekestovalib/src/widgets/Button.h"
#include "jucekestovalib/src/widgets/Decorators.h"
#include "jucekestovalib/DeclarativeUI/BuilderTestSupport.h"
#include "support/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

using namespace Kestova::JuceKestovaLib;
using namespace Kestova::JuceKestovaLib::DeclarativeUI;

namespace {

constexpr const char* kXml = R"(<rootnode><components x="0" y="0" w="200" h="100" bg-color="FF808080">
  <shadower title="Shade" x="0" y="0" w="100" h="100" radius="6" off-x="4" off-y="4" alpha="0.8">
    <button title="Key" x="30" y="30" w="40" h="40" bg-color="FF3A7BD5"/>
  </shadower>
  <glower title="Glow" x="100" y="0" w="100" h="100" glow-thickness="6" glow-color="FF40E0A0">
    <smartcomponent title="Core" x="30" y="30" w="40" h="40" bg-color="FF202020"/>
  </glower>
</components></rootnode>)";

int Brightness(juce::Colour colour)
{
    return colour.getRed() + colour.getGreen() + colour.getBlue();
}

} // namespace

TEST(Decorators, ShadowFollowsTheButtonAndGlowSurroundsTheChild)
{
    BuilderTest::GuiFiles files;
    ParameterTable table;
    BuilderTest::FillParameters(table);
    SmartComponent root("root");
    root.setSize(200, 100);
    BuilderTest::TestBuilder builder(table, &root);
    ASSERT_TRUE(builder.BuildUI(files.Write("deco.xml", kXml), "zeph", false)) << builder.GetLastError();
    auto* shade = dynamic_cast<Shadower*>(builder.FindComponent("Shade"));
    auto* key = dynamic_cast<Button*>(builder.FindComponent("Key"));
    ASSERT_NE(shade, nullptr);
    ASSERT_NE(key, nullptr);

    juce::Image image = ZephGuiTest::Snapshot(root);
    const int grey = Brightness(juce::Colour(0xFF808080u));
    EXPECT_LT(Brightness(image.getPixelAt(72, 72)), grey - 30) << "shadow below right of the key";
    EXPECT_EQ(Brightness(image.getPixelAt(20, 20)), grey) << "no shadow above left";
    // The skin's glow is faint (its four strokes add up to about a fifth of the colour) and fades
    // outwards.
    EXPECT_GT(image.getPixelAt(128, 50).getGreen(), 0x86) << "glow just outside the child";
    EXPECT_GT(image.getPixelAt(128, 50).getGreen(), image.getPixelAt(110, 50).getGreen()) << "fading outwards";
    EXPECT_TRUE(ZephGuiTest::ProbePixels(image, {{"far from the glow", 190, 50, juce::Colour(0xFF808080u), 2}}, "glow"));

    key->SetToggleState(true);
    EXPECT_FALSE(shade->IsShadowVisible());
    image = ZephGuiTest::Snapshot(root);
    EXPECT_EQ(Brightness(image.getPixelAt(72, 72)), grey) << "a switched-on button loses its shadow";
}

TEST(Decorators, ExactlyOneChild)
{
    BuilderTest::GuiFiles files;
    ParameterTable table;
    SmartComponent root("root");
    BuilderTest::TestBuilder builder(table, &root);
    EXPECT_FALSE(builder.BuildUI(files.Write("bad.xml", R"(<rootnode><components x="0" y="0" w="100" h="100">
      <shadower title="Shade" x="0" y="0" w="100" h="100"/></components></rootnode>)"), "zeph", false));
    EXPECT_NE(builder.GetLastError().find("Shadower component Shade must have only one child."), std::string::npos)
        << builder.GetLastError();
}
