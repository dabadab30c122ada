#pragma once

// "cablemanager": a patch bay of input jacks (one discrete parameter each) and output jacks (one
// value of those parameters each). An input's value index at or below the none index means no
// cable; a higher index v is a cable from output v, drawn as a rope. The cables follow the
// parameters (automation, presets and undo move them); a drag from a jack to another writes the
// input's parameter inside one undo transaction; a right click opens the jack's menu. The ropes
// are simulated on a 25 ms timer only while one of them moves or the pointer pushes one: resting
// cables cost a pointer read per tick and repaint nothing. Message thread only.

#include "basictools/xml/XmlTools.h"
#include "jucekestovalib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucekestovalib/src/DeclarativeUI/IViewControlled.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"
#include "jucekestovalib/src/widgets/CableJacks.h"
#include "jucekestovalib/src/widgets/CableRope.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib {

class IUndoSystem;

namespace DeclarativeUI {
struct BuilderContext;
}

struct CableSubMenuItem
{
    std::int32_t index = 0;
    bool enabled = true;
};

struct CableSubMenu
{
    std::string title;
    std::vector<CableSubMenuItem> items;
    bool enabled = true;
};

// One entry of a jack's menu as it is offered (a submenu holds its items).
struct CableMenuEntry
{
    enum class Kind { kHeader, kSubMenu, kItem, kSeparator };
    Kind kind = Kind::kItem;
    std::string text;
    std::int32_t id = 0;
    bool enabled = true;
    bool ticked = false;
    std::vector<CableMenuEntry> children;
};

class CableManager : public DeclarativeUI::SmartComponent,
                     public DeclarativeUI::ISmartComponentListener,
                     public DeclarativeUI::IViewControlled,
                     private juce::Timer
{
public:
    enum DragState : std::int32_t { kNone = 0, kFromFreeInput = 1, kFromConnectedInput = 2, kFromOutput = 3 };
    static constexpr int kTimerMs = 25;

    // `ids` and `titles`: the binding, the inputs in order, optionally followed by the preset-loading
    // parameter (titled "PresetLoading"). Throws CException for a count that fits neither form and
    // for an input parameter without items.
    CableManager(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                 const std::vector<std::uint32_t>& ids, const std::vector<std::string>& titles, std::int32_t inputs,
                 std::int32_t outputs, std::int32_t noneIndex, const CablePhysics& physics, IUndoSystem* undo);
    ~CableManager() override;

    // Factory entry of "cablemanager" (the submenu children included).
    static std::unique_ptr<CableManager> Create(XmlNode* element, const std::string& name,
                                                DeclarativeUI::BuilderContext& context, IUndoSystem* undo);
    // The physics record from the element's attributes; throws for a value that is not a number.
    static CablePhysics ReadPhysics(const XmlNode* element);

    void UpdateAfterChildrenLoading() override;
    void UpdateLayout() override;
    void UpdateViewFromModel(std::int32_t paramId) override;
    void UpdateCable(std::size_t k);

    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentMouseUp(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentMouseDrag(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentShowingChanged(DeclarativeUI::SmartComponent* component, bool showing) override;
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;

    // ---- Menus (the jack's right-click menu, the four enabling slots) ------------------------
    // Throw CException for an order that is not well formed or that names a position out of range.
    void AddInputSubMenu(const std::string& title, const std::string& order);
    void AddOutputSubMenu(const std::string& title, const std::string& order);
    // The tokens of an order: runs of characters between "_", each read as std::stoi does.
    static std::vector<std::int32_t> ParseDisplayOrder(const std::string& order);
    std::vector<CableMenuEntry> BuildInputMenu(std::size_t k);
    std::vector<CableMenuEntry> BuildOutputMenu(std::size_t j);
    // What a chosen id does (0: dismissed, nothing).
    void ApplyInputMenuResult(std::size_t k, std::int32_t id);
    void ApplyOutputMenuResult(std::size_t j, std::int32_t id);
    void SetInputMenuItemEnabled(int index, int enabled);
    void SetInputSubMenuEnabled(int index, int enabled);
    void SetOutputMenuItemEnabled(int index, int enabled);
    void SetOutputSubMenuEnabled(int index, int enabled);
    const std::vector<CableSubMenu>& GetInputSubMenus() const { return mInputSubMenus; }
    const std::vector<CableSubMenu>& GetOutputSubMenus() const { return mOutputSubMenus; }
    // Shows a menu and answers the chosen id; tests replace it to choose without a modal loop.
    std::function<std::int32_t(const std::vector<CableMenuEntry>&, juce::Component&)> mShowMenu;

    // ---- Reads for tests and the idle measure -------------------------------------------------
    std::int32_t GetValueIndex(std::size_t k);
    void WriteConnection(std::size_t k, std::int32_t value);
    DragState GetDragState() const { return mDragState; }
    CableRope& GetCable(std::size_t k) { return *mCables[k]; }
    CableRope& GetDragCable() { return *mDragCable; }
    std::size_t GetInputCount() const { return mInputIds.size(); }
    CablePhysics& GetPhysics() { return mPhysics; }
    std::int32_t GetNoneIndex() const { return mNoneIndex; }
    CableInput* GetInputJack(std::size_t k) const { return k < mInputs.size() ? mInputs[k] : nullptr; }
    CableOutput* GetOutputJack(std::size_t j) const { return j < mOutputs.size() ? mOutputs[j] : nullptr; }
    // Ticks that simulated at least one rope, and all ticks, since creation.
    std::int64_t GetSimulatedTicks() const { return mSimulatedTicks; }
    std::int64_t GetTicks() const { return mTicks; }
    // One timer tick at `nowMs` with the pointer at `pointer` (manager pixels) and the buttons as
    // given; timerCallback calls it with the real clock and mouse.
    void Tick(std::int64_t nowMs, juce::Point<int> pointer, bool buttonDown);
    // The logged reason a value index draws no cable (beyond the outputs table), for tests.
    std::int32_t GetOutOfRangeReports() const { return mOutOfRangeReports; }

private:
    void timerCallback() override;
    std::int32_t InputPosition(const DeclarativeUI::SmartComponent* component) const;
    std::int32_t OutputPosition(const DeclarativeUI::SmartComponent* component) const;
    juce::Point<int> CentreOf(const juce::Component& jack) const;
    juce::Point<int> PointerOf(const DeclarativeUI::SmartComponent& jack, const juce::MouseEvent& event) const;
    void HighlightAll(bool inputs, bool outputs, bool on);
    bool PresetLoading();
    DeclarativeUI::IParameterController* ControllerOf(std::int32_t paramId);
    std::int32_t ItemCount(std::int32_t paramId);
    std::vector<std::string> OutputNames();
    std::string InputName(std::size_t k);
    void OpenUndoGroup();
    void CloseUndoGroup();

    std::vector<std::uint32_t> mInputIds;
    std::int32_t mInputCount;
    std::int32_t mOutputCount;
    std::int32_t mNoneIndex;
    std::int32_t mRememberedOutput;
    CablePhysics mPhysics;
    std::vector<std::unique_ptr<CableRope>> mCables;
    std::unique_ptr<CableRope> mDragCable;
    std::vector<CableInput*> mInputs;
    std::vector<CableOutput*> mOutputs;
    DragState mDragState = kNone;
    bool mUndoGroup = false;
    std::vector<CableSubMenu> mInputSubMenus;
    std::vector<CableSubMenu> mOutputSubMenus;
    std::optional<std::uint32_t> mPresetLoadingId;
    IUndoSystem* mUndo;
    juce::Point<double> mLastFinger{-1e9, -1e9};
    std::int64_t mSimulatedTicks = 0;
    std::int64_t mTicks = 0;
    std::int32_t mOutOfRangeReports = 0;
};

} // namespace Kestova::JuceKestovaLib
