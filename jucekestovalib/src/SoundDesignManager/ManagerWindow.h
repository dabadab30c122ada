#pragma once

// The sound design manager's window content: the manager object, the toolbar with the pack chooser
// and "Validate / Refresh", the tabbed pages on the left, and the bottom bar with the status line,
// the running task's progress and "CANCEL"; the small look-and-feel of the tool's buttons, scroll
// bars and collapse triangles. Colours are fixed in code. Message thread only: the worker never
// calls these components, the bottom bar's timer reads the manager's atomics and status.

#include "jucekestovalib/src/SoundDesignManager/ControllerSoundDesigner.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace Kestova::WrapperLib {
class IPresetManager;
}

namespace Kestova::JuceKestovaLib::SoundDesignManager {

inline constexpr juce::uint32 kWindowBackground = 0xFF1B1B20u;
inline constexpr juce::uint32 kPageBackground = 0xFF27272Du;
inline constexpr juce::uint32 kProgressColour = 0xFF03BCFAu;

// The tool's look: white-on-black scroll bars, flat buttons with a saturation cue for focus, and
// the collapse toggle drawn as a white triangle. Its own instance per widget group: it holds no
// editor resources (the editor's look-and-feel owns the skin's colour table and fonts).
class SDLookAndFeel : public juce::LookAndFeel_V3
{
public:
    void drawScrollbar(juce::Graphics& g, juce::ScrollBar& bar, int x, int y, int width, int height, bool vertical,
                       int thumbStart, int thumbSize, bool mouseOver, bool mouseDown) override;
    void drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour& background, bool mouseOver,
                              bool down) override;
    void drawToggleButton(juce::Graphics& g, juce::ToggleButton& button, bool mouseOver, bool down) override;
};

// The pack chooser: re-reads the packs of the manager's instrument at every press.
class ComboBoxSoundDesigner : public juce::ComboBox
{
public:
    explicit ComboBoxSoundDesigner(ControllerSoundDesigner& manager);
    void mouseDown(const juce::MouseEvent& event) override;
    // The packs in the database's order with ids 1 to n, then "Result List" (n + 1). Throws
    // std::runtime_error when the preset manager has no browser controller.
    void RefillPackList();

private:
    ControllerSoundDesigner& mManager;
};

class ToolbarSoundDesigner : public juce::Component, public juce::Button::Listener, public juce::ComboBox::Listener
{
public:
    explicit ToolbarSoundDesigner(ControllerSoundDesigner& manager);
    ~ToolbarSoundDesigner() override;
    void resized() override;
    void paint(juce::Graphics& g) override;
    void comboBoxChanged(juce::ComboBox* box) override;
    void buttonClicked(juce::Button* button) override;
    // "Result List" loads the browser's result list as the pack; any other text that pack.
    void OnPackChosen();

    ComboBoxSoundDesigner& GetPackChooser() { return mPackChooser; }
    juce::TextButton& GetValidateButton() { return mValidateButton; }

private:
    ComboBoxSoundDesigner mPackChooser;
    juce::TextButton mValidateButton{"Validate / Refresh"};
    SDLookAndFeel mLook;
    ControllerSoundDesigner& mManager;
};

// The "Leveling" page: empty in this instrument; an observer that ignores what it is told.
class TabLeveling : public juce::Component, public juce::Button::Listener, public ObserverSoundDesigner
{
public:
    explicit TabLeveling(ControllerSoundDesigner& manager);
    ~TabLeveling() override { mManager.RemoveObserver(this); }
    void paint(juce::Graphics& g) override { g.fillAll(juce::Colour(kPageBackground)); }
    void buttonClicked(juce::Button*) override {}
    void OnPackLoaded() override {}
    void OnStateChanged(std::int32_t&) override {}

private:
    ControllerSoundDesigner& mManager;
    SDLookAndFeel mLook;
};

class Tab : public juce::TabbedComponent
{
public:
    Tab(ControllerSoundDesigner& manager, ToolbarSoundDesigner& toolbar, int width, int height);
    void currentTabChanged(int index, const juce::String& name) override;

private:
    ControllerSoundDesigner& mManager;
    ToolbarSoundDesigner& mToolbar;
};

class BottomInfoBar : public juce::Component,
                      public juce::Button::Listener,
                      public ObserverSoundDesigner,
                      private juce::Timer
{
public:
    explicit BottomInfoBar(ControllerSoundDesigner& manager);
    ~BottomInfoBar() override;
    void resized() override;
    void paint(juce::Graphics& g) override;
    void buttonClicked(juce::Button* button) override;
    void OnPackLoaded() override {}
    void OnStateChanged(std::int32_t& mode) override;

    // One tick of the timer (tests step it).
    void Tick() { timerCallback(); }
    const juce::Label& GetLabel() const { return mLabel; }
    juce::TextButton& GetCancelButton() { return mCancel; }
    juce::Colour GetStatusColour() const { return mStatusColour; }
    float GetFade() const { return mFade; }
    bool IsTicking() const { return isTimerRunning(); }
    // The fill colour of the idle bar: the status colour at the fade's alpha.
    juce::Colour FadedStatusColour() const;

private:
    void timerCallback() override;
    void LayOut(bool withCancel);

    juce::Label mLabel;
    ControllerSoundDesigner& mManager;
    juce::Colour mStatusColour{0xFF000000u};
    juce::TextButton mCancel{"CANCEL"};
    SDLookAndFeel mLook;
    float mFade = 0.0f;
};

class ContentWindow : public juce::Component
{
public:
    // `width` and `height`: the main display's, which the pages lay themselves out in.
    ContentWindow(WrapperLib::IPresetManager& presetManager, int width, int height, SoundDesignSettings settings = {});
    ~ContentWindow() override;

    int GetDisplayWidth() const { return mDisplayWidth; }
    int GetDisplayHeight() const { return mDisplayHeight; }
    void paint(juce::Graphics& g) override;
    void resized() override;

    ControllerSoundDesigner& GetManager() { return *mManager; }
    ToolbarSoundDesigner& GetToolbar() { return *mToolbar; }
    Tab& GetTabs() { return *mTabs; }
    BottomInfoBar& GetBottomBar() { return *mBottomBar; }

private:
    int mDisplayWidth;
    int mDisplayHeight;
    // Created in this order, destroyed in the reverse one: the manager goes last.
    std::unique_ptr<ControllerSoundDesigner> mManager;
    std::unique_ptr<ToolbarSoundDesigner> mToolbar;
    std::unique_ptr<Tab> mTabs;
    std::unique_ptr<BottomInfoBar> mBottomBar;
};

} // namespace Kestova::JuceKestovaLib::SoundDesignManager
