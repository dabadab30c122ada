#pragma once

// Layouts whose item moves slide instead of jumping, on the animation clock: AnimatedLayout is a
// full layout (shrinking the layout component waits until a move has finished; with a tabbed group
// a page being hidden stays visible until its slide is over); ComponentAnimator lays nothing out by
// itself and moves its items only on its "animate" slot, toggling the items given two positions
// between them. Moves are linear in time and end exactly on their targets. Message thread only.

#include "jucekestovalib/src/actions/layout/Layout.h"

#include <juce_events/juce_events.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib {

struct ItemMove
{
    std::int32_t mStartX = 0;
    std::int32_t mStartY = 0;
    std::int32_t mEndX = 0;
    std::int32_t mEndY = 0;
    std::int32_t mTicks = 0;     // -1 once finished
    std::int32_t mItemIndex = 0; // -1 once finished
    std::int64_t mStartTime = 0; // animation clock, ns; 0 until the first tick
    double mElapsed = 0.0;       // ms
};

// Shared by both animated layouts: the move list and its ticks.
class AnimatedLayoutBase : public Layout, public juce::Timer
{
public:
    AnimatedLayoutBase(const std::string& name, LayoutAttribute attribute);
    ~AnimatedLayoutBase() override;

    bool onSmartComponentVisibilityChange(DeclarativeUI::SmartComponent* component, bool visible) override;
    void SetLayoutSize(int width, int height) override;
    void timerCallback() override;

    void SetDuration(std::int32_t ms, std::int32_t steps);
    std::int32_t GetDuration() const { return mDuration; }
    const std::vector<ItemMove>& GetMoves() const { return mMoves; }

protected:
    void AddMove(std::int32_t itemIndex, juce::Point<int> start, juce::Point<int> end);
    void StepMove(ItemMove& move, std::int64_t now);
    std::int32_t ItemIndexByName(const DeclarativeUI::SmartComponent* component) const;
    // Steps 1 to 4 of a re-stack: relative bounds, the layout size, then each item placed through
    // `place` at its running position along the axis.
    void Restack(int mainSize, const std::function<void(DeclarativeUI::SmartComponent*, int, int, int, int)>& place,
                 const char* where);
    static void ReadChildren(XmlNode* node, const char* unknownPrefix,
                             const std::function<void(XmlNode*)>& eachChild);

    std::int32_t mPendingWidth = -1;
    std::int32_t mPendingHeight = -1;
    std::int32_t mDuration = 500;
    std::int32_t mSteps = 10;
    std::vector<ItemMove> mMoves;
};

class AnimatedLayout : public AnimatedLayoutBase
{
public:
    using AnimatedLayoutBase::AnimatedLayoutBase;
    static std::unique_ptr<AnimatedLayout> Create(XmlNode* node, const std::string& name,
                                                  DeclarativeUI::UIBuilder& builder);

    void ResizeLayout(DeclarativeUI::SmartComponent* component) override;
    void SetItemBounds(DeclarativeUI::SmartComponent* component, int x, int y, int width, int height) override;
};

class ComponentAnimator : public AnimatedLayoutBase
{
public:
    struct ComponentPositions
    {
        float mInitialX = 0.0f;
        float mInitialY = 0.0f;
        float mFinalX = 0.0f;
        float mFinalY = 0.0f;
    };

    ComponentAnimator(const std::string& name, LayoutAttribute attribute);
    static std::unique_ptr<ComponentAnimator> Create(XmlNode* node, const std::string& name,
                                                     DeclarativeUI::UIBuilder& builder);

    void SetComponentPositions(const std::string& name, std::int32_t duration, std::int32_t steps,
                               const ComponentPositions& positions);
    void AnimateLayout();
    void AnimateComponent(DeclarativeUI::SmartComponent* component, int x, int y, int width, int height);

    void DistributeItems(bool) override {}
    void ResizeLayout(DeclarativeUI::SmartComponent*) override {}
    int GetPreferredHeight() override;
    int GetPreferredWidth() override;

private:
    std::map<std::string, ComponentPositions> mPositions;
};

} // namespace Kestova::JuceKestovaLib
