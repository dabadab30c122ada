/*
 * Declares three listeners that arrange or watch widgets through plain SmartComponent pointers.
 * Each overrides onSmartComponentDeleted, the event after which such a pointer must no longer be
 * used. Positionner is driven by its parameter, through UpdateViewFromModel, and by the loading of
 * the GUI. RelativePositionner sends size, geometry, position and showing events to one method,
 * Reposition, which works from a list of entries. MultiComponentListener takes showing events and
 * has a signal that carries an int. Objects are built from an XML node by the static Create
 * methods, which hand ownership to the caller.
 */
#pragma once

// Placement actions. Positionner: a discrete parameter chooses one of several named layouts, each
// placing listed widgets at fractions of their parent's size and showing or hiding them.
// RelativePositionner: keeps a widget glued to a side of a reference widget, the first of its
// alternatives whose condition widget is visible winning. MultiComponentListener: reports the
// position of the first visible widget of a list whenever one of them is shown or hidden.
// Message thread only.

#include "basictools/xml/XmlTools.h"
#include "jucekestovalib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucekestovalib/src/DeclarativeUI/IViewControlled.h"
#include "jucekestovalib/src/DeclarativeUI/Signals.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib {

namespace DeclarativeUI {
class SmartComponent;
class UIBuilder;
} // namespace DeclarativeUI

class Positionner : public DeclarativeUI::ISmartComponentListener, public DeclarativeUI::IViewControlled
{
public:
    // The name and the pointer are kept apart and the pointer starts out null, so a placement can
    // exist before its widget is known. Test mComponent before using it.
    struct ComponentPlacement
    {
        std::string mName;
        DeclarativeUI::SmartComponent* mComponent = nullptr;
        float mXRatio = 0.0f;
        float mYRatio = 0.0f;
        bool mVisible = true;
    };
    struct LayoutEntry
    {
        std::string mName;
        std::vector<ComponentPlacement> mPlacements;
    };

    Positionner(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                std::uint32_t paramId, std::vector<LayoutEntry> layouts, std::vector<std::string> itemNames,
                DeclarativeUI::SmartComponent* parent);
    ~Positionner() override;

    static std::unique_ptr<Positionner> Create(XmlNode* node, const std::string& name,
                                               DeclarativeUI::UIBuilder& builder);

    // Places the widgets of the layout the parameter's current item names.
    void ApplyCurrentLayout();

    void UpdateViewFromModel(std::int32_t paramId) override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent*, const juce::MouseEvent&) override {}
    void onSmartComponentResized(DeclarativeUI::SmartComponent* component) override;
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;
    // Gives the widgets their first placement as soon as the GUI is loaded, without waiting for
    // the parameter to change.
    void onGuiLoaded() override { ApplyCurrentLayout(); }

private:
    std::vector<LayoutEntry> mLayouts;
    std::vector<std::string> mItemNames;
    DeclarativeUI::SmartComponent* mParent;
};

class RelativePositionner : public DeclarativeUI::ISmartComponentListener, public DeclarativeUI::Slots
{
public:
    // Unscoped with a fixed std::int32_t base, so a value goes into RepositionInfo::mDirection
    // without a cast. The way back needs one, and the type of that field does not keep it within 0
    // to 3.
    enum Direction : std::int32_t
    {
        kTop = 0,
        kBottom = 1,
        kLeft = 2,
        kRight = 3,
    };
    // A default entry has no reference and no condition widget, uses the top side with a zero
    // offset, and has only the visibility adaptation switched on.
    struct RepositionInfo
    {
        DeclarativeUI::SmartComponent* mReference = nullptr;
        std::int32_t mDirection = kTop;
        float mOffset = 0.0f;
        bool mAdaptSize = false;
        bool mAdaptVisibility = true;
        DeclarativeUI::SmartComponent* mCondition = nullptr;
    };

    RelativePositionner(const std::string& name, DeclarativeUI::SmartComponent* component,
                        std::vector<RepositionInfo> entries);
    ~RelativePositionner() override;

    static std::unique_ptr<RelativePositionner> Create(XmlNode* node, const std::string& name,
                                                       DeclarativeUI::UIBuilder& builder);
    static RepositionInfo GetInfo(const XmlNode* node, const std::string& name, DeclarativeUI::UIBuilder& builder);

    void Reposition();
    bool ApplyInfo(const RepositionInfo& entry);

    void onSmartComponentClicked(DeclarativeUI::SmartComponent*, const juce::MouseEvent&) override {}
    // It does not matter which widget reported the change or what changed: the position is worked
    // out afresh by Reposition, so the arguments go unused in this callback and the three after
    // it.
    void onSmartComponentResized(DeclarativeUI::SmartComponent*) override { Reposition(); }
    void onSmartComponentGeometryChanged(DeclarativeUI::SmartComponent*) override { Reposition(); }
    void onSmartComponentMoved(DeclarativeUI::SmartComponent*) override { Reposition(); }
    void onSmartComponentShowingChanged(DeclarativeUI::SmartComponent*, bool) override { Reposition(); }
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;
    void onGuiLoaded() override { Reposition(); }

private:
    void Unlisten();

    DeclarativeUI::SmartComponent* mComponent;
    std::vector<RepositionInfo> mEntries;
    std::vector<DeclarativeUI::SmartComponent*> mListened;
    bool mDisabled = false;
};

class MultiComponentListener : public DeclarativeUI::ISmartComponentListener,
                               public DeclarativeUI::Signals,
                               public DeclarativeUI::Slots
{
public:
    explicit MultiComponentListener(const std::string& name);
    ~MultiComponentListener() override;

    static std::unique_ptr<MultiComponentListener> Create(XmlNode* node, const std::string& name,
                                                          DeclarativeUI::UIBuilder& builder);
    void AddWatched(DeclarativeUI::SmartComponent* component);

    void onSmartComponentClicked(DeclarativeUI::SmartComponent*, const juce::MouseEvent&) override {}
    void onSmartComponentShowingChanged(DeclarativeUI::SmartComponent* component, bool showing) override;
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;

private:
    std::vector<DeclarativeUI::SmartComponent*> mWatched;
    // Carries a single int, so whatever is connected to it has to accept one.
    DeclarativeUI::Signal<void(int)> mSendFirstVisible;
};

} // namespace Kestova::JuceKestovaLib
