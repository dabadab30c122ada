// How a smart component draws: the excluded region, snapshot mode, hover and disabled
// backgrounds, image roles and strips, and the clip arithmetic of the OpenGL tree.

#include "DrawableTestSupport.h"
#include "support/gui/PureColours.h"
#include "SmartComponentTestSupport.h"

#include "jucekestovalib/src/DeclarativeUI/RootViewState.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using Kestova::JuceKestovaLib::DeclarativeUI::RootViewState;
using Kestova::JuceKestovaLib::DeclarativeUI::SmartComponent;
using ZephGuiTest::PixelProbe;
using ZephGuiTest::ProbePixels;

using ZephTest::kRed;
using ZephTest::kGreen;
using ZephTest::kBlue;
using ZephTest::kClear;

TEST(SmartComponentDrawing, TheExcludedRegionIsLeftUnpainted)
{
    struct Case
    {
        const char* name;
        juce::Rectangle<float> region;
        juce::Rectangle<int> excluded;
    };
    const Case cases[] = {
        {"a quarter inside", {0.1f, 0.1f, 0.5f, 0.5f}, {10, 4, 50, 20}},
        {"no width: none", {0.1f, 0.1f, 0.0f, 0.5f}, {}},
    };
    for (const Case& c : cases) {
        SmartComponent component("panel");
        component.setSize(101, 41);
        component.SetBackgroundColour(kGreen);
        component.SetExcludedRegion(c.region);
        EXPECT_EQ(component.GetExcludedPixels(), c.excluded) << c.name;
        const juce::Image image = ZephGuiTest::Snapshot(component);
        if (c.excluded.isEmpty()) {
            EXPECT_TRUE(ProbePixels(image, {{"inside", 30, 14, kGreen}}, c.name));
            continue;
        }
        EXPECT_TRUE(ProbePixels(image,
                                {{"inside the region", 30, 14, kClear},
                                 {"region's first pixel", 10, 4, kClear},
                                 {"left of it", 9, 14, kGreen},
                                 {"right of it", 60, 14, kGreen},
                                 {"below it", 30, 24, kGreen}},
                                c.name));
    }
}

TEST(SmartComponentDrawing, UnderAParentInSnapshotModeOnlyTheSnapshotIsDrawn)
{
    SmartComponent parent("parent");
    parent.setSize(40, 40);
    SmartComponent child("child");
    child.setBounds(0, 0, 40, 40);
    child.SetBackgroundColour(kGreen);
    parent.addAndMakeVisible(child);
    juce::Image snapshot(juce::Image::ARGB, 4, 4, true);
    snapshot.clear(snapshot.getBounds(), kBlue);
    parent.SetSnapshotImage(snapshot);
    parent.SetSnapshotMode(true);
    parent.SetDebugFrame(true);
    EXPECT_TRUE(child.HasAncestorInSnapshotMode());
    EXPECT_TRUE(ProbePixels(ZephGuiTest::Snapshot(parent), {{"the stretched snapshot", 20, 20, kBlue}}, "snapshot"));

    // Out of snapshot mode the child paints again and the parent's debug frame lies over it.
    parent.SetSnapshotMode(false);
    const juce::Image live = ZephGuiTest::Snapshot(parent);
    EXPECT_TRUE(ProbePixels(live, {{"the child", 20, 20, kGreen.overlaidWith(kRed.withAlpha(0.2f)), 6},
                                   {"frame edge", 0, 20, kRed, 40}},
                            "live"));
}

TEST(SmartComponentDrawing, HoverAndDisabledColoursFillTheBackground)
{
    struct Case
    {
        const char* name;
        bool highlighted;
        bool enabled;
        juce::Colour expected;
    };
    const Case cases[] = {
        {"plain", false, true, kGreen},
        {"hovered", true, true, kRed},
        {"hovered but disabled", true, false, kBlue},
    };
    for (const Case& c : cases) {
        SmartComponent component("button");
        component.setSize(20, 20);
        component.SetBackgroundColour(kGreen);
        component.SetHoverColour(kRed);
        component.SetBackgroundDisableColour(kBlue);
        component.SetForcedHighlight(c.highlighted);
        component.setEnabled(c.enabled);
        EXPECT_TRUE(ProbePixels(ZephGuiTest::Snapshot(component), {{"centre", 10, 10, c.expected}}, c.name)) << c.name;
    }
}

TEST(SmartComponentImages, RolesStripsAndSizes)
{
    DeclarativeUITest::SearchedResources resources;
    resources.AddSolidImage("img/bg.png", 30, 20, kGreen);
    resources.AddImageStrip("img/knob", 12, 16, 16, [](int) { return kRed; });
    resources.AddSolidImage("img/knob.png", 8, 8, kRed);
    // Frame 12 of the strip is bigger than the others, to tell it apart.
    resources.AddSolidImage("img/knob12.png", 24, 18, kRed);

    SmartComponent component("knob");
    ASSERT_TRUE(component.AddImage("image", "img/knob.png", true));
    std::int32_t width = 0;
    std::int32_t height = 0;
    ASSERT_TRUE(component.GetImageStripFrameSize("image", 12, width, height));
    EXPECT_EQ(width, 24);
    EXPECT_EQ(height, 18);
    EXPECT_FALSE(component.GetImageStripFrameSize("unknown", 1, width, height));

    // A file the manager does not find leaves the role as it was.
    const std::string before = component.GetImageFileName("image");
    EXPECT_FALSE(component.AddImage("image", "img/missing.png", false));
    EXPECT_EQ(component.GetImageFileName("image"), before);
    EXPECT_FALSE(component.GetImage("unknown").isValid());

    ASSERT_TRUE(component.AddImage("bg-image", "img/bg.png", true));
    component.setBounds(3, 4, 50, 0);
    component.SetSizeFromImage("bg-image");
    EXPECT_EQ(component.getBounds(), juce::Rectangle<int>(3, 4, 50, 20)) << "a width above 0 is kept";
    EXPECT_TRUE(ProbePixels(ZephGuiTest::Snapshot(component), {{"background image", 25, 10, kGreen}}, "bg"));
}

TEST(SmartComponentOpenGL, ChildrenAreClippedToTheirBoxesAndRotatedOnesToWhatTheySweep)
{
    SmartComponent target("target");
    target.setSize(200, 100);
    RootViewState root;
    root.mOpenGLTarget = &target;
    std::vector<juce::Rectangle<int>> clips;
    root.mOnPushClip = [&](const juce::Rectangle<int>& clip, const juce::Rectangle<int>&) { clips.push_back(clip); };
    target.SetRootViewState(&root);

    struct Case
    {
        const char* name;
        juce::Rectangle<int> bounds;
        float rotation;
        juce::Rectangle<int> expected; // OpenGL's y axis runs upwards
    };
    const Case cases[] = {
        {"upright", {10, 20, 40, 20}, 0.0f, {10, 100 - 20 - 20, 40, 20}},
        {"quarter turn", {50, 30, 40, 20}, 90.0f, {50 - 10, 100 - 20 - 30 - 30, 60, 80}},
    };
    for (const Case& c : cases) {
        clips.clear();
        auto child = std::make_unique<SmartComponent>("child");
        child->setBounds(c.bounds);
        child->SetRotation(c.rotation);
        target.addAndMakeVisible(*child);
        child->AttachToRootView();
        target.RenderOpenGLTree(0, 0);
        ASSERT_EQ(clips.size(), 1u) << c.name;
        EXPECT_EQ(clips[0], c.expected) << c.name;
        EXPECT_TRUE(root.IsClipStackEmpty()) << c.name << ": every push is popped";
        target.removeChildComponent(child.get());
    }
}

TEST(SmartComponentOpenGL, NestedClipsIntersectAndScaleWithTheRenderScale)
{
    RootViewState root;
    root.mRenderScale = 2.0f;
    root.PushClip({0, 0, 50, 50});
    root.PushClip({40, 40, 50, 50});
    EXPECT_EQ(root.TopClip(), juce::Rectangle<int>(80, 80, 20, 20));
    root.PushClip({100, 100, 5, 5});
    EXPECT_EQ(root.TopClip(), juce::Rectangle<int>()) << "no overlap: the empty clip";
    root.PopClip();
    EXPECT_EQ(root.TopClip(), juce::Rectangle<int>(80, 80, 20, 20));
    root.PopClip();
    root.PopClip();
    EXPECT_TRUE(root.IsClipStackEmpty());

    // At a fractional scale the clip holds every pixel the scaled rectangle touches: 1.5 .. 4.5
    // becomes 1 .. 5 (rounding each edge would start it at 2 and lose the first column).
    root.mRenderScale = 1.5f;
    root.PushClip({1, 1, 2, 2});
    EXPECT_EQ(root.TopClip(), juce::Rectangle<int>(1, 1, 4, 4));
    root.PushClip({0, 0, 3, 1});
    EXPECT_EQ(root.TopClip(), juce::Rectangle<int>(1, 1, 4, 1)) << "0 .. 4.5 by 0 .. 1.5, within the outer clip";
    root.PopClip();
    root.PopClip();
    EXPECT_TRUE(root.IsClipStackEmpty());
}

TEST(SmartComponentOpenGL, TheNeedForOpenGLGrowsFromRenderedComponentsOnly)
{
    struct GlComponent : SmartComponent
    {
        GlComponent() : SmartComponent("gl") { SetOpenGLRendered(true); }
    };
    SmartComponent root("root");
    RootViewState state;
    root.SetRootViewState(&state);
    auto plain = std::make_unique<SmartComponent>("plain");
    root.addAndMakeVisible(*plain);
    plain->AttachToRootView();
    plain->UpdateOpenGLFlag();
    EXPECT_FALSE(state.mOpenGLNeeded);
    EXPECT_FALSE(root.NeedsOpenGLRendering());
    auto gl = std::make_unique<GlComponent>();
    root.addAndMakeVisible(*gl);
    gl->AttachToRootView();
    gl->UpdateOpenGLFlag();
    root.AddSmartChild(std::move(plain));
    root.AddSmartChild(std::move(gl));
    EXPECT_TRUE(state.mOpenGLNeeded);
    EXPECT_TRUE(root.NeedsOpenGLRendering());
    root.GetChild("gl", false)->setVisible(false);
    EXPECT_FALSE(root.NeedsOpenGLRendering()) << "a hidden child renders nothing";
}

} // namespace
