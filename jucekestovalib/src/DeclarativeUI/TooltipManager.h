#pragma once

// Tooltips of the editor: a manager watches the components the builder hands it, hears their
// mouse events and, from the moment the mouse enters one, shows its text in a display component
// and refreshes it every 50 ms until the mouse leaves. TooltipManager<SmartComponent> serves the components' own "tooltip" texts (the
// TextTooltipManager); TooltipManager<IViewControlled> the parameter tooltips. Message thread.

#include "jucekestovalib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"

#include "basictools/log/Log.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <string>

namespace Kestova::JuceKestovaLib::DeclarativeUI {

template <typename T>
class TooltipManager : public juce::Timer, public ISmartComponentListener
{
public:
    static constexpr int kRefreshMs = 50;

    // Starts nothing and watches nothing; `display` is not owned and must outlive the manager.
    explicit TooltipManager(juce::Component* display) : ISmartComponentListener("Tooltip_Listener"), mDisplay(display) {}

    ~TooltipManager() override
    {
        stopTimer();
        for (const auto& [component, value] : mWatched)
            component->RemoveListener(this);
    }

    TooltipManager(const TooltipManager&) = delete;
    TooltipManager& operator=(const TooltipManager&) = delete;

    // Adds the component once; false when it was already watched.
    bool Watch(SmartComponent* component, T* value)
    {
        if (!mWatched.emplace(component, value).second)
            return false;
        component->AddListener(this);
        return true;
    }
    bool IsWatched(const SmartComponent* component) const
    {
        return mWatched.count(const_cast<SmartComponent*>(component)) != 0;
    }
    std::size_t GetWatchedCount() const { return mWatched.size(); }
    juce::Component* GetDisplay() const { return mDisplay; }
    SmartComponent* GetCurrent() const { return mCurrent; }

    void timerCallback() override
    {
        if (mCurrent == nullptr)
            return;
        const auto found = mWatched.find(mCurrent);
        if (found != mWatched.end())
            ShowTooltip(found->second);
        else
            CLog::LogMessage("gui", LOG_ERROR,
                             "Component " + mCurrent->getName().toStdString() + " not found in map, should never happen");
        // A shown tooltip follows live values.
        startTimer(kRefreshMs);
    }
    virtual void ShowTooltip(T* /*value*/) {}
    virtual void HideTooltip()
    {
        if (mDisplay != nullptr)
            mDisplay->setVisible(false);
    }

    void onSmartComponentClicked(SmartComponent*, const juce::MouseEvent&) override { HideTooltip(); }
    void onSmartComponentMouseEnter(SmartComponent* component, const juce::MouseEvent&) override { ShowNow(component); }
    void onSmartComponentDoubleClicked(SmartComponent* component, const juce::MouseEvent&) override
    {
        ShowNow(component);
    }
    void onSmartComponentMouseDrag(SmartComponent* component, const juce::MouseEvent&) override
    {
        if (isTimerRunning())
            return;
        mCurrent = component;
        startTimer(kRefreshMs);
    }
    void onSmartComponentMouseExit(SmartComponent* component, const juce::MouseEvent&) override
    {
        if (component != mCurrent)
            return;
        stopTimer();
        HideTooltip();
        mCurrent = nullptr;
    }
    void onSmartComponentDeleted(SmartComponent* component) override
    {
        // The tip of a component that goes goes with it.
        if (component == mCurrent) {
            stopTimer();
            HideTooltip();
            mCurrent = nullptr;
        }
        mWatched.erase(component);
    }

protected:
    void ShowNow(SmartComponent* component)
    {
        mCurrent = component;
        timerCallback();
    }

    juce::Component* mDisplay;
    std::map<SmartComponent*, T*> mWatched;
    SmartComponent* mCurrent = nullptr;
};

// A display that shows tooltips as a line of text (the editor's message line, made by the widget
// set): the text tooltip manager writes into it rather than showing and hiding the display.
class ITooltipLine
{
public:
    virtual void ShowTooltipText(const std::string& text) = 0;
    virtual void HideTooltipText() = 0;
    // The pointer entered `component`; `watched`: the text tooltips show for it. A line with a
    // bubble of its own places the bubble there before the text comes.
    virtual void TooltipEntered(SmartComponent& /*component*/, bool /*watched*/) {}

protected:
    ~ITooltipLine() = default;
};

// Shows a component's "tooltip" text in its display; a drag shows nothing new.
class TextTooltipManager : public TooltipManager<SmartComponent>
{
public:
    using TooltipManager::TooltipManager;
    // A text still shown goes with the manager (its display outlives it).
    ~TextTooltipManager() override;
    TextTooltipManager(const TextTooltipManager&) = delete;
    TextTooltipManager& operator=(const TextTooltipManager&) = delete;
    void ShowTooltip(SmartComponent* component) override;
    // A tooltip line hides its text (a message line keeps a held notice); other displays are hidden.
    void HideTooltip() override;
    void onSmartComponentMouseDrag(SmartComponent*, const juce::MouseEvent&) override {}
    void onSmartComponentMouseEnter(SmartComponent* component, const juce::MouseEvent& e) override
    {
        if (auto* line = dynamic_cast<ITooltipLine*>(mDisplay); line != nullptr && component != nullptr)
            line->TooltipEntered(*component, IsWatched(component));
        TooltipManager::onSmartComponentMouseEnter(component, e);
    }
};

// The floating bubble of "text_tooltip": a JUCE bubble beside the hovered component, in a
// temporary desktop window, holding the text laid out at most 256 pixels wide. A hide waits 50 ms
// (checked every 77 ms) and then fades the bubble out over 150 ms; a press on the bubble cancels a
// pending hide, and so does a new show.
class TooltipBubble : public juce::BubbleComponent, private juce::Timer
{
public:
    static constexpr int kMaxTextWidth = 256;
    static constexpr int kHideDelayMs = 50;
    static constexpr int kCheckMs = 77;
    static constexpr int kFadeMs = 150;

    TooltipBubble();
    ~TooltipBubble() override;
    void ShowFor(juce::Component& component, const std::string& text);
    void Hide();
    const std::string& GetShownText() const { return mShownText; }
    bool IsHidePending() const { return mHideAt != 0; }
    void getContentSize(int& width, int& height) override;
    void paintContent(juce::Graphics& g, int width, int height) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void timerCallback() override;

private:
    std::string mShownText;
    juce::TextLayout mLayout;
    juce::uint32 mHideAt = 0; // millisecond counter; 0: no hide pending
};

} // namespace Kestova::JuceKestovaLib::DeclarativeUI
