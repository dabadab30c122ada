#pragma once

// Small smart components that complete the declarative core: a component painted over its
// children, the mouse group that turns the enter and exit events of a whole sub-tree into one
// enter and one exit (and its declared form with signals), a drag-hover group, a CPU meter bound
// to a parameter and the colour-picking window of the debug tools (the About panel is a dialog).
// Message thread only.

#include "jucekestovalib/src/DeclarativeUI/IViewControlled.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib::DeclarativeUI {

// Its background, image and text are drawn above its children.
class SmartComponentOver : public SmartComponent
{
public:
    using SmartComponent::SmartComponent;
    void PaintContent(juce::Graphics& g) override;
    void PaintDebugFrame(juce::Graphics& g) override;
};

// One enter when the mouse comes into the owner's sub-tree, one exit when it leaves it; moves
// between the owner and its children report nothing. Reports come asynchronously, once per burst.
class MouseEnterGroup
{
public:
    explicit MouseEnterGroup(SmartComponent& owner);
    virtual ~MouseEnterGroup();
    MouseEnterGroup(const MouseEnterGroup&) = delete;
    MouseEnterGroup& operator=(const MouseEnterGroup&) = delete;

    virtual void OnMouseEnterGroup(const juce::MouseEvent& /*event*/) {}
    virtual void OnMouseExitGroup(const juce::MouseEvent& /*event*/) {}

    // The listener the owner's sub-tree reports to; delivering pending reports at once.
    juce::MouseListener& GetMouseListener();
    void DeliverPendingReport();
    bool IsReportedInside() const { return mReportedInside; }

private:
    class Helper;
    friend class Helper;
    void Update();

    SmartComponent& mOwner;
    bool mReportedInside = false;
    bool mCurrentInside = false;
    std::unique_ptr<juce::MouseEvent> mLastEvent;
    std::unique_ptr<Helper> mHelper;
};

// Declared as "smartcomponentmousegroup": "MouseEnterVoid", "MouseExitVoid", "MouseIsOverGroup".
class SmartComponentMouseGroup : public SmartComponent, public MouseEnterGroup
{
public:
    explicit SmartComponentMouseGroup(const std::string& name);
    ~SmartComponentMouseGroup() override;

    bool CreateSignal(const std::string& name) override;
    void OnMouseEnterGroup(const juce::MouseEvent& event) override;
    void OnMouseExitGroup(const juce::MouseEvent& event) override;
    void InitAfterAllGUILoaded() override;

private:
    std::unique_ptr<Signal<void()>> mEnter;
    std::unique_ptr<Signal<void()>> mExit;
    std::unique_ptr<Signal<void(int)>> mIsOver;
};

// Declared as "dropcomponentmousegroup": "ItemDragEnterVoid", "ItemDragExitVoid",
// "ItemDragIsOverGroup".
class DropComponentMouseGroup : public SmartComponent, public juce::DragAndDropTarget
{
public:
    explicit DropComponentMouseGroup(const std::string& name);
    ~DropComponentMouseGroup() override;

    bool CreateSignal(const std::string& name) override;
    void InitAfterAllGUILoaded() override;
    bool IsDragInside() const { return mDragInside; }

    bool isInterestedInDragSource(const SourceDetails&) override { return true; }
    void itemDragEnter(const SourceDetails& details) override;
    void itemDragExit(const SourceDetails& details) override;
    void itemDragMove(const SourceDetails&) override {}
    void itemDropped(const SourceDetails&) override {}
    bool shouldDrawDragImageWhenOver() override { return true; }

private:
    bool mDragInside = false;
    std::unique_ptr<Signal<void()>> mEnter;
    std::unique_ptr<Signal<void()>> mExit;
    std::unique_ptr<Signal<void(int)>> mIsOver;
};

// Shows its parameter as a whole percentage ("42%"); only a new percentage repaints.
class CpuMeter : public SmartComponent, public IViewControlled
{
public:
    CpuMeter(const std::string& name, IParameterControllerGenerator* generator, std::uint32_t paramId);
    ~CpuMeter() override;

    void UpdateViewFromModel(std::int32_t paramId) override;
    void PaintContent(juce::Graphics& g) override;
    std::int32_t GetShownPercent() const { return mShownPercent; }

private:
    std::int32_t mShownPercent = 0;
};

// The colour-picking window of the debug tools: a list of named colours, one of them edited at a
// time; every change is written to "color.txt" in the desktop folder and emits "ColorChanged".
class ColorSelector : public juce::DocumentWindow, public Signals, public juce::ChangeListener
{
public:
    struct Entry
    {
        juce::Colour colour;
        std::string name;
    };

    // The builder's window: "MyColor" in opaque red, shown at once. `onDesktop` false keeps the
    // window off the screen (tests).
    explicit ColorSelector(bool onDesktop = true);
    ~ColorSelector() override;

    void ShowCurrent();
    // False when the file could not be written.
    bool SaveColours();
    void changeListenerCallback(juce::ChangeBroadcaster* source) override;
    // Backspace steps back, space forward, cyclically; every key is consumed.
    bool keyPressed(const juce::KeyPress& key) override;
    void closeButtonPressed() override { setVisible(false); }
    // The picker is as wide as the window and twice its height.
    void resized() override;

    std::vector<Entry>& GetColours() { return mColours; }
    std::int32_t GetCurrentIndex() const { return mCurrentIndex; }
    void SetCurrentIndex(std::int32_t index) { mCurrentIndex = index; }
    juce::ColourSelector& GetSelector() { return mSelector; }
    // Where "color.txt" goes; the desktop folder unless a test sets another.
    void SetOutputFolder(const std::string& folder) { mOutputFolder = folder; }

private:
    juce::ColourSelector mSelector;
    std::vector<Entry> mColours;
    std::int32_t mCurrentIndex = -1;
    Signal<void()> mColorChanged;
    std::string mOutputFolder;
};

} // namespace Kestova::JuceKestovaLib::DeclarativeUI
