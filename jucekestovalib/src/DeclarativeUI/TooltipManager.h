#pragma once

// Tooltips of the editor: a manager watches the components the builder hands it, hears their
// mouse events and, while the mouse rests on one, shows its text in a display component every
// 50 ms. TooltipManager<SmartComponent> serves the components' own "tooltip" texts (the
// TextTooltipManager); TooltipManager<IViewControlled> the parameter tooltips. Message thread.

#include "jucekestovalib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>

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
    }
    virtual void ShowTooltip(T* /*value*/) {}
    virtual void HideTooltip()
    {
        if (mDisplay != nullptr)
            mDisplay->setVisible(false);
    }

    void onSmartComponentClicked(SmartComponent*, const juce::MouseEvent&) override { HideTooltip(); }
    void onSmartComponentMouseEnter(SmartComponent* component, const juce::MouseEvent&) override
    {
        mCurrent = component;
        startTimer(kRefreshMs);
    }
    void onSmartComponentMouseExit(SmartComponent* component, const juce::MouseEvent&) override
    {
        if (component != mCurrent)
            return;
        mCurrent = nullptr;
        stopTimer();
        HideTooltip();
    }
    void onSmartComponentDeleted(SmartComponent* component) override
    {
        mWatched.erase(component);
        if (component == mCurrent) {
            mCurrent = nullptr;
            stopTimer();
        }
    }

protected:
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

protected:
    ~ITooltipLine() = default;
};

// Shows a component's "tooltip" text in its display; a drag shows nothing new.
class TextTooltipManager : public TooltipManager<SmartComponent>
{
public:
    using TooltipManager::TooltipManager;
    void ShowTooltip(SmartComponent* component) override;
    // A tooltip line hides its text (a message line keeps a held notice); other displays are hidden.
    void HideTooltip() override;
    void onSmartComponentMouseDrag(SmartComponent*, const juce::MouseEvent&) override {}
};

// The floating bubble of "text_tooltip": a small text box near the mouse, on top of the editor.
class TooltipBubble : public SmartComponent
{
public:
    TooltipBubble();
    void ShowText(const std::string& text, juce::Point<int> screenPosition);
    const std::string& GetShownText() const { return mShownText; }
    void paint(juce::Graphics& g) override;

private:
    std::string mShownText;
};

} // namespace Kestova::JuceKestovaLib::DeclarativeUI
