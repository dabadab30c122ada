#pragma once

// Tabbed groups: a set of pages of which one is shown at a time, each with an optional toggle
// button that selects it. A group of one page is an on/off switch whose "off" widget stands in
// for the page while it is off. TabbedGroupControlled follows a discrete parameter (the shown
// page is the parameter's item) and its buttons write it. The resizable variants fit a base
// widget around the shown page; the sliding variant animates page changes. Message thread only.

#include "basictools/xml/XmlTools.h"
#include "jucekestovalib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucekestovalib/src/DeclarativeUI/IViewControlled.h"
#include "jucekestovalib/src/DeclarativeUI/Signals.h"

#include <juce_events/juce_events.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib {

class Button;

namespace DeclarativeUI {
class SmartComponent;
class UIBuilder;
} // namespace DeclarativeUI

class TabbedGroup : public DeclarativeUI::ISmartComponentListener,
                    public DeclarativeUI::Signals,
                    public DeclarativeUI::Slots
{
public:
    struct Connection
    {
        Button* mButton = nullptr;
        DeclarativeUI::SmartComponent* mPage = nullptr;
    };

    explicit TabbedGroup(const std::string& name);
    ~TabbedGroup() override;

    // The action factory's entry for "tabbed_group" (and "resizable_tabbed_group",
    // "sliding_tabbed_group"): the group, its attributes and its pages. Throws CException.
    static std::unique_ptr<TabbedGroup> Create(XmlNode* node, const std::string& elementName, const std::string& name,
                                               DeclarativeUI::UIBuilder& builder);

    virtual void CheckParameter() {}
    virtual void SelectPage(std::int32_t index, bool byClick);
    virtual void OnButtonActivated(DeclarativeUI::SmartComponent* widget);
    virtual void SetSinglePageOn(bool on);
    virtual void ReadAttributes(const XmlNode* node, const std::string& name, DeclarativeUI::UIBuilder& builder);

    // Appends page i with its button; an off widget makes the group a single-page switch.
    void AddConnection(Button* button, DeclarativeUI::SmartComponent* page, DeclarativeUI::SmartComponent* offWidget);
    void ShowPage(std::int32_t index);
    void HidePage(std::int32_t index);
    void AllVisible();

    const std::vector<Connection>& GetConnections() const { return mConnections; }
    DeclarativeUI::SmartComponent* GetOffComponent() const { return mOffComponent; }
    bool IsSetActiveOnShow() const { return mSetActiveOnShow; }

    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentMouseEnter(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;

protected:
    // The page the rule of a click selects: the clicked page, or the all-off page when the button
    // went off and one is set.
    std::int32_t ClickedIndex(std::int32_t connection, bool buttonOn) const;
    void ForgetAll();

    std::vector<Connection> mConnections;
    DeclarativeUI::SmartComponent* mOffComponent = nullptr;
    bool mSelectOnMouseEntry = false;
    bool mSetActiveOnShow = true;
    std::int32_t mAllOffIndex = -1;

    DeclarativeUI::Signal<void(int)> mSwitchVisible;
    DeclarativeUI::Signal<void(int)> mSwitchVisibleByClick;
    DeclarativeUI::Signal<void()> mChangeFinished;
    DeclarativeUI::Signal<void(int)> mChangeFinishedForComponent;

private:
    void Listen(DeclarativeUI::SmartComponent* component);
    std::vector<DeclarativeUI::SmartComponent*> mListened;
};

class TabbedGroupControlled : public TabbedGroup, public DeclarativeUI::IViewControlled
{
public:
    TabbedGroupControlled(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                          std::uint32_t paramId);
    ~TabbedGroupControlled() override;

    // index = trunc(n x value) within 0..n-1; 0 without items.
    std::int32_t GetCurrentIndex();
    // The parameter's edit: begin, the value of item `index` with notification, end.
    void WriteIndex(std::int32_t index);

    void CheckParameter() override;
    void SelectPage(std::int32_t index, bool byClick) override;
    void OnButtonActivated(DeclarativeUI::SmartComponent* widget) override;
    void ReadAttributes(const XmlNode* node, const std::string& name, DeclarativeUI::UIBuilder& builder) override;
    void UpdateViewFromModel(std::int32_t paramId) override;
    void onGuiLoaded() override;

    bool IsInitialised() const { return mInitialised; }

protected:
    bool mInitialised = false;
    bool mNoChangeAfterInit = false;

private:
    void ActivateParameter(std::int32_t index);
};

// The base widget fitted around the shown page plus a margin.
class ResizableTabbedGroupBase
{
public:
    virtual ~ResizableTabbedGroupBase() = default;
    virtual void SetBaseComponent(DeclarativeUI::SmartComponent* widget, std::int32_t width, std::int32_t height);
    void ResizeBase(DeclarativeUI::SmartComponent* shown);
    void ReadResizeAttributes(const XmlNode* node, DeclarativeUI::UIBuilder& builder);
    DeclarativeUI::SmartComponent* GetBase() const { return mBase; }

protected:
    DeclarativeUI::SmartComponent* mBase = nullptr;
    std::int32_t mBaseWidth = 0;
    std::int32_t mBaseHeight = 0;
    std::int32_t mResizeFlags = 2;
    DeclarativeUI::SmartComponent* mShown = nullptr;
};

class ResizableTabbedGroup : public TabbedGroup, public ResizableTabbedGroupBase
{
public:
    using TabbedGroup::TabbedGroup;
    void SetBaseComponent(DeclarativeUI::SmartComponent* widget, std::int32_t width, std::int32_t height) override;
    void SelectPage(std::int32_t index, bool byClick) override;
    void SetSinglePageOn(bool on) override;
    void ReadAttributes(const XmlNode* node, const std::string& name, DeclarativeUI::UIBuilder& builder) override;
    void onSmartComponentResized(DeclarativeUI::SmartComponent* component) override;
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;
};

class ResizableTabbedGroupControlled : public TabbedGroupControlled, public ResizableTabbedGroupBase
{
public:
    using TabbedGroupControlled::TabbedGroupControlled;
    void SetBaseComponent(DeclarativeUI::SmartComponent* widget, std::int32_t width, std::int32_t height) override;
    void UpdateViewFromModel(std::int32_t paramId) override;
    void onSmartComponentResized(DeclarativeUI::SmartComponent* component) override;
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;
};

// Page changes slide: the old page moves out while the new one moves in, over "time-ms" in
// 50 ms steps along an easing curve.
class SlidingTabbedGroupControlled : public TabbedGroupControlled, public juce::Timer
{
public:
    static constexpr std::int32_t kPeriodMs = 50;

    using TabbedGroupControlled::TabbedGroupControlled;
    ~SlidingTabbedGroupControlled() override;

    void SelectPage(std::int32_t index, bool byClick) override;
    void ReadAttributes(const XmlNode* node, const std::string& name, DeclarativeUI::UIBuilder& builder) override;
    void UpdateViewFromModel(std::int32_t paramId) override;
    void timerCallback() override;

    std::int32_t GetSteps() const { return mSteps; }
    std::int32_t GetEasing() const { return mEasing; }
    bool IsTowardsLower() const { return mTowardsLower; }

private:
    void SetSlideBlur(DeclarativeUI::SmartComponent* page, float delta);
    void ResetSlideBlur(DeclarativeUI::SmartComponent* page);
    DeclarativeUI::SmartComponent* PageAt(std::int32_t index) const;

    std::int32_t mDuration = 0;
    std::int32_t mSteps = 1;
    std::int32_t mEasing = 0;
    std::int32_t mFrom = 0;
    std::int32_t mTo = 0;
    std::int32_t mStep = 0;
    float mPreviousProgress = 0.0f;
    bool mTowardsLower = true;
    bool mStarted = false;
    bool mCircular = false;
    bool mHorizontal = false;
};

} // namespace Kestova::JuceKestovaLib
