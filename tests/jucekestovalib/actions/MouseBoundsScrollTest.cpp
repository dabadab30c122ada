// The mouse-bounds scroll: how far it scrolls a zoomed ruler for a point dragged near or past an
// edge of the window (a table), the scroll of a drag with its 33 ms ticks run by hand, the
// release that stops it, a deleted editor, and the build errors.

#include "basictools/Exception.h"
#include "jucekestovalib/src/actions/MouseBoundsScroll.h"
#include "jucekestovalib/src/widgets/editors/DraggablePoint.h"
#include "jucekestovalib/src/widgets/editors/IMouseBoundsScrollComp.h"
#include "jucekestovalib/src/widgets/editors/TimeRuler.h"
#include "support/gui/GuiTestSupport.h"
#include "tests/jucekestovalib/actions/ActionParamModel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using namespace ActionTest;
using Kestova::JuceKestovaLib::DraggablePoint;
using Kestova::JuceKestovaLib::IMouseBoundsScrollComp;
using Kestova::JuceKestovaLib::TimeRuler;
using Kestova::JuceKestovaLib::Actions::MouseBoundsScroll;

using ZephGuiTest::MouseEventOn;

// An editor with one 26-pixel point (a drawn dot of 10.4: half of it, 5 pixels, is the margin)
// that goes where it is dragged and tells the scroll where.
class OnePointEditor : public SmartComponent, public DraggablePoint::Owner, public IMouseBoundsScrollComp
{
public:
    OnePointEditor() : SmartComponent("Editor"), mPoint("Point 1", this, 1, {0, 0})
    {
        addAndMakeVisible(mPoint);
        mPoint.setBounds(0, 0, 26, 26);
    }
    ~OnePointEditor() override { removeChildComponent(&mPoint); }
    void PointDragged(DraggablePoint& point, int index, juce::Point<int> position, const juce::MouseEvent& e) override
    {
        point.SetCentre(position);
        SetLastDrag(position.x, index, e);
        const std::set<ISmartComponentListener*> listeners = GetListeners();
        for (ISmartComponentListener* listener : listeners)
            listener->onSmartComponentMouseDrag(this, e);
    }
    void PointReleased(DraggablePoint&, int, juce::Point<int>, const juce::MouseEvent& e) override
    {
        const std::set<ISmartComponentListener*> listeners = GetListeners();
        for (ISmartComponentListener* listener : listeners)
            listener->onSmartComponentMouseUp(this, e);
    }
    DraggablePoint* GetDraggedComponent(int index) override { return index == 1 ? &mPoint : nullptr; }
    int GetTimeAxisInset() override { return inset; }
    DraggablePoint mPoint;
    int inset = 0;
};

// A ruler zoomed to twice its 400-pixel window, and the editor the same width below it.
struct Scroll
{
    BuilderContext context;
    juce::Component window;
    std::unique_ptr<TimeRuler> ruler;
    std::unique_ptr<OnePointEditor> editor = std::make_unique<OnePointEditor>();
    std::unique_ptr<MouseBoundsScroll> scroll;

    explicit Scroll(float zoom = 2.0f)
    {
        Xml doc("<timeruler max_time=\"10\" ruler_height=\"20\"/>");
        ruler = TimeRuler::Create(doc.Root(), "Ruler", context);
        window.setBounds(0, 0, 400, 200);
        window.addAndMakeVisible(*ruler);
        window.addAndMakeVisible(*editor);
        ruler->setBounds(0, 0, 400, 20);
        ruler->UpdateAfterChildrenLoading();
        ruler->ApplyZoomFactor(zoom);
        editor->setBounds(0, 20, ruler->getWidth(), 100);
        context.mComponents["Ruler"] = ruler.get();
        context.mComponents["Editor"] = editor.get();
        Xml action("<mouseboundsscroll dragged-comp=\"Editor\" time-ruler=\"Ruler\"/>");
        scroll = MouseBoundsScroll::Create(action.Root(), "Scroll", context);
    }
    ~Scroll()
    {
        scroll.reset();
        window.removeAllChildren();
    }
    // The point dragged to centre x (no release).
    void DragTo(int x)
    {
        DraggablePoint& p = editor->mPoint;
        const juce::Point<float> down(13.0f, 13.0f);
        p.mouseDown(MouseEventOn(p, down, down));
        p.mouseDrag(MouseEventOn(p, down + juce::Point<float>(static_cast<float>(x - p.GetCentre().x), 0.0f), down));
    }
    void Release()
    {
        DraggablePoint& p = editor->mPoint;
        p.mouseUp(MouseEventOn(p, {13.0f, 13.0f}, {13.0f, 13.0f}));
    }
};

TEST(MouseBoundsScroll, HowFarItScrolls)
{
    struct Case
    {
        const char* name;
        float zoom;
        int rulerX;
        int pointX;
        int amount;
    };
    const Case cases[] = {
        {"40 past the right edge: 45 left", 2.0f, 0, 440, -45},
        {"inside the window: nothing", 2.0f, 0, 200, 0},
        {"at the left edge of a scrolled ruler: at most its 10 pixels", 2.0f, -10, 0, 10},
        {"past the right end: only to the end", 2.0f, -380, 900, -20},
        {"an unzoomed ruler never scrolls", 1.0f, 0, 398, 0},
    };
    for (const Case& c : cases) {
        Scroll s(c.zoom);
        s.ruler->setTopLeftPosition(c.rulerX, 0);
        s.editor->SetLastDrag(c.pointX, 1, MouseEventOn(*s.editor, {0.0f, 0.0f}, {0.0f, 0.0f}));
        EXPECT_EQ(s.scroll->ComputeScrollAmount(), c.amount) << c.name;
    }
}

// An editor whose time axis starts 16 pixels inside its edges (its points' handle inset): the
// ruler spans the axis, so the editor's pixel x is the ruler's plus 16, and the scroll zone starts
// at the axis' ends, where the inset already holds the whole dot.
TEST(MouseBoundsScroll, WithAHandleInsetTheZoneStartsAtTheAxisEnds)
{
    struct Case
    {
        const char* name;
        int rulerX;
        int pointX; // in the editor, the inset included
        int amount;
    };
    const Case cases[] = {
        {"at the right end of the visible axis: nothing", 0, 16 + 400, 0},
        {"2 pixels short of it: nothing", 0, 16 + 398, 0},
        {"4 pixels past it: 4 left", 0, 16 + 404, -4},
        {"at the left end of a scrolled axis: nothing", -100, 16 + 100, 0},
        {"4 pixels left of it: 4 right", -100, 16 + 96, 4},
    };
    for (const Case& c : cases) {
        Scroll s;
        s.editor->inset = 16;
        s.ruler->setTopLeftPosition(c.rulerX, 0);
        s.editor->SetLastDrag(c.pointX, 1, MouseEventOn(*s.editor, {0.0f, 0.0f}, {0.0f, 0.0f}));
        EXPECT_EQ(s.scroll->ComputeScrollAmount(), c.amount) << c.name;
    }
}

TEST(MouseBoundsScroll, ADragPastTheEdgeScrollsUntilTheRelease)
{
    Scroll s;
    s.DragTo(420);
    EXPECT_EQ(s.ruler->getX(), -25) << "the first step scrolls the point back to 5 pixels inside";
    EXPECT_TRUE(s.scroll->isTimerRunning());
    // The editor follows the ruler (as the zoom signal moves it on the screen).
    s.editor->setTopLeftPosition(s.ruler->getX(), 20);
    s.Release();
    EXPECT_FALSE(s.scroll->isTimerRunning()) << "the release stops the ticks";
    // A new drag starts them again; the right end never leaves the window.
    s.DragTo(2000);
    s.scroll->timerCallback();
    s.scroll->timerCallback();
    EXPECT_GE(s.ruler->getRight(), 400);
    EXPECT_EQ(s.ruler->getX(), 400 - s.ruler->getWidth());
    EXPECT_TRUE(s.scroll->isTimerRunning());
    s.Release();
}

TEST(MouseBoundsScroll, ADeletedEditorLeavesItInert)
{
    Scroll s;
    s.DragTo(420);
    ASSERT_TRUE(s.scroll->isTimerRunning());
    s.window.removeChildComponent(s.editor.get());
    s.editor.reset();
    EXPECT_FALSE(s.scroll->isTimerRunning());
    const int x = s.ruler->getX();
    s.scroll->timerCallback();
    EXPECT_EQ(s.ruler->getX(), x);
}

TEST(MouseBoundsScroll, BuildErrors)
{
    BuilderContext context;
    TimeRuler ruler("Ruler", 10.0f, 20, 1.0f);
    SmartComponent plain("Plain");
    OnePointEditor editor;
    context.mComponents["Ruler"] = &ruler;
    context.mComponents["Plain"] = &plain;
    context.mComponents["Editor"] = &editor;
    struct Case
    {
        const char* attributes;
        const char* message;
    };
    const Case cases[] = {
        {"time-ruler=\"Ruler\"", "Attribute (dragged-comp) required not defined"},
        {"dragged-comp=\"Editor\"", "Attribute (time-ruler) required not defined"},
        {"dragged-comp=\"Nope\" time-ruler=\"Ruler\"", "Dragged Comp Nope not found for MouseBoundsScroll S"},
        {"dragged-comp=\"Plain\" time-ruler=\"Ruler\"", "Dragged Comp Plain is not a IMouseDragAutoComp "},
        {"dragged-comp=\"Editor\" time-ruler=\"Nope\"", "TimeRuler Nope not found for MouseBoundsScroll S"},
        {"dragged-comp=\"Editor\" time-ruler=\"Plain\"", "TimerRuler Plain is not a TimeRuler "},
    };
    for (const Case& c : cases) {
        Xml doc(std::string("<mouseboundsscroll ") + c.attributes + "/>");
        try {
            MouseBoundsScroll::Create(doc.Root(), "S", context);
            ADD_FAILURE() << c.attributes << " was built";
        } catch (const Kestova::CException& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
    }
}

} // namespace
