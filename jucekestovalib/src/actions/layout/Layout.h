#pragma once

// The layout action: the direct children of one component (its items) in a row or a column.
// Fixed items keep their declared length times the view scale, keep-ratio items follow the cross
// size, and the flexible ones share the rest in proportion to their lengths within their limits;
// hidden items take no room. The layout re-arranges when an item or the layout component is
// resized, shown or hidden, wraps the layout component around its visible items unless its main
// axis is fixed, and may follow a tabbed group's finished page changes. Message thread only.

#include "basictools/xml/XmlTools.h"
#include "jucekestovalib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucekestovalib/src/DeclarativeUI/Signals.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib {

class TabbedGroup;

namespace DeclarativeUI {
class SmartComponent;
class UIBuilder;
} // namespace DeclarativeUI

struct LayoutItem
{
    DeclarativeUI::SmartComponent* mComponent = nullptr;
    bool mFixed = false;
    bool mKeepRatio = false;
    bool mForceUpdate = false;
    std::int32_t mMinLength = 0;
    std::int32_t mMaxLength = 2147483647;
    float mLength = 0.0f;
    // The component's width and height as its element declared them, before any scaling.
    float mDeclaredWidth = 0.0f;
    float mDeclaredHeight = 0.0f;
};

struct LayoutAttribute
{
    DeclarativeUI::SmartComponent* mComponent = nullptr;
    std::vector<LayoutItem> mItems;
    TabbedGroup* mTabbedGroup = nullptr;
    bool mHorizontal = false;
    bool mListenComponents = true;
    bool mFitToScreen = false;
    std::int32_t mFixedHeight = -1;
    std::int32_t mFixedWidth = -1;
};

class Layout : public DeclarativeUI::ISmartComponentListener, public DeclarativeUI::Slots
{
public:
    Layout(const std::string& name, LayoutAttribute attribute);
    ~Layout() override;

    // Reads the "layout" element (also the animated layouts'). Throws CException.
    static LayoutAttribute GetLayoutAttribute(XmlNode* node, DeclarativeUI::UIBuilder& builder);

    void onSmartComponentClicked(DeclarativeUI::SmartComponent*, const juce::MouseEvent&) override {}
    void onSmartComponentResized(DeclarativeUI::SmartComponent* component) override;
    bool onSmartComponentVisibilityChange(DeclarativeUI::SmartComponent* component, bool visible) override;
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;
    void onGuiLoaded() override;

    virtual void DistributeItems(bool stretchCrossSize);
    virtual void ResizeLayout(DeclarativeUI::SmartComponent* component);
    virtual void SetItemBounds(DeclarativeUI::SmartComponent* component, int x, int y, int width, int height);
    virtual void SetLayoutSize(int width, int height);
    virtual int GetPreferredHeight();
    virtual int GetPreferredWidth();

    const std::vector<LayoutItem>& GetItems() const { return mItems; }
    DeclarativeUI::SmartComponent* GetLayoutComponent() const { return mComponent; }
    bool IsHorizontal() const { return mHorizontal; }

protected:
    float AxisLength(const DeclarativeUI::SmartComponent* component) const;
    float CrossLength(const DeclarativeUI::SmartComponent* component) const;
    float DeclaredLength(const LayoutItem& item) const;
    float Scale() const;
    bool MainAxisFixed() const { return (mHorizontal ? mFixedWidth : mFixedHeight) >= 0; }
    std::int32_t ItemIndexOf(const DeclarativeUI::SmartComponent* component) const;
    void StopListening();

    bool mInitialising = false;
    bool mHorizontal = false;
    std::int32_t mFixedHeight = -1;
    std::int32_t mFixedWidth = -1;
    bool mListenComponents = true;
    bool mLayingOut = false;
    bool mResizing = false;
    bool mFitToScreen = false;
    DeclarativeUI::SmartComponent* mComponent = nullptr;
    std::vector<LayoutItem> mItems;
    TabbedGroup* mTabbedGroup = nullptr;
};

} // namespace Kestova::JuceKestovaLib
