#pragma once

// The parameter-bound selector: shows the current item of a discrete parameter, opens a popup
// menu of its items when pressed and writes the chosen item back as a normalised value. Which
// items the menu shows, in which order, which are greyed out and which sit in submenus comes from
// the GUI XML. Three index spaces meet here: the value index v (position in the parameter's item
// list), the display position p (place in the combobox's own order, top level first, then the
// submenus) and the written value v / (N - 1). Message thread only.

#include "jucekestovalib/src/DeclarativeUI/IViewControlled.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"
#include "jucekestovalib/src/DeclarativeUI/XmlTemplating.h"

#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace Kestova::JuceKestovaLib {

namespace DeclarativeUI {
struct BuilderContext;
struct ParametersAttributes;
} // namespace DeclarativeUI
class MidiConfigManager;

// One popup row of a combobox with "uses-icon"; lives only while the popup is open.
class ComboboxIconItem : public DeclarativeUI::SmartComponent
{
public:
    explicit ComboboxIconItem(const std::string& name) : SmartComponent(name) {}
    void PaintContent(juce::Graphics& g) override { SmartComponent::PaintContent(g); }
    bool mIsCurrent = false;
};

class Combobox : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    struct SubMenu
    {
        std::string mTitle;
        std::vector<std::int32_t> mPositions;
        bool mEnabled = true;
    };

    // Runs a popup and answers the chosen id (0: dismissed). The default shows the menu modally
    // at the combobox; tests put their own in place so that no modal loop blocks them.
    using MenuRunner = std::function<int(juce::PopupMenu& menu, Combobox& owner)>;
    static void SetMenuRunner(MenuRunner runner);

    // Throws CException when the parameter has no item list.
    Combobox(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator, std::uint32_t paramId);
    ~Combobox() override;

    // Widget factory entry of "combobox".
    static std::unique_ptr<Combobox> Create(XmlNode* element, const std::string& name,
                                            DeclarativeUI::BuilderContext& context);
    void SetComboboxAttributes(XmlNode* element, DeclarativeUI::BuilderContext& context,
                               const DeclarativeUI::ParametersAttributes& parameters);

    void SetDisplayOrder(const std::string& text);
    void SetDisplayOrder(const std::vector<std::int32_t>& valueIndices);
    void SetExcludeElements(const std::vector<std::string>& names);
    void SetDisableElements(const std::vector<std::string>& names);
    void AddSubMenu(const std::string& title, const std::string& text);

    // Value index of the entry shown; -1 when none.
    std::int32_t GetParamIdxDisplayed();
    // Writes v / (N - 1) without a gesture or a change test.
    void SetValueIndex(std::int32_t valueIndex);
    virtual void UpdateTextValue();
    virtual void SetParamFromDisplayValue();
    // Opens the popup and waits for the choice; safe when the combobox is deleted meanwhile.
    void ShowDropDown();

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void UpdateAfterChildrenLoading() override;
    void PaintContent(juce::Graphics& g) override;
    void UpdateViewFromModel(std::int32_t paramId) override;
    bool CreateSignal(const std::string& name) override;
    bool CreateSlot(const std::string& name) override;

    // ---- Reads for tests and other widgets ----------------------------------------------------
    std::int32_t GetDisplayValue() const { return mDisplayValue; }
    const std::vector<std::int32_t>& GetDisplayToParam() const { return mDisplayToParam; }
    const std::vector<std::int32_t>& GetParamToDisplay() const { return mParamToDisplay; }
    std::uint32_t GetDisplayedCount() const { return mDisplayedCount; }
    std::uint64_t GetTopLevelCount() const { return mTopLevelCount; }
    bool IsItemDisabled(std::size_t position) const { return position < mDisabledItems.size() && mDisabledItems[position]; }
    // The entries shown disabled in the popup, one flag per value index (an index beyond them: nothing).
    std::size_t GetDisabledItemCount() const { return mDisabledItems.size(); }
    void SetItemDisabled(std::size_t valueIndex, bool disabled)
    {
        if (valueIndex < mDisabledItems.size())
            mDisabledItems[valueIndex] = disabled;
    }
    const std::vector<SubMenu>& GetSubMenus() const { return mSubMenus; }
    std::int32_t GetNbItems() { return GetNbValues(-1); }

protected:
    // The entry text of value index v: a "SetItemText" replacement or the item name.
    std::string EntryText(std::int32_t valueIndex);
    std::vector<bool> mDisabledItems;

private:
    void InitDisplayMapping();
    std::int32_t ValueIndexOf(float value);
    void BuildMenu(juce::PopupMenu& menu, std::vector<std::unique_ptr<ComboboxIconItem>>& icons);

    std::int32_t mDisplayValue = 0;
    std::int32_t mNbCharMax = -1;
    bool mShowHeader = true;
    bool mUsesIcon = false;
    juce::Colour mActiveBgColour{0x00FFFFFFu};
    std::int32_t mItemHeight = -1;
    std::string mDefaultText;
    bool mUpdateSelectedText = true;
    bool mForceNotifyParam = false;
    std::vector<std::int32_t> mParamToDisplay;
    std::vector<std::int32_t> mDisplayToParam;
    std::uint32_t mDisplayedCount = 0;
    std::uint64_t mTopLevelCount = 0;
    bool mDisplayDropDown = false;
    juce::Colour mDropDownColour{0x00FFFFFFu};
    juce::Font mDropDownFont;
    std::unordered_map<std::int32_t, std::string> mItemTexts;
    std::string mHeaderName;
    bool mShowPopup = true;
    // The press was handled after its release (the loop fell behind): the menu opens on the release.
    bool mOpenOnRelease = false;
    // Where the press that is opening the menu, still held, went down (screen pixels); empty
    // otherwise.
    std::optional<juce::Point<int>> mHeldPressAt;
    // The times a menu shows again after a choice made by the release of the press that opened it.
    static constexpr int kOpeningReleaseRounds = 3;
    float mItemHeightRatio = 1.0f;
    std::vector<SubMenu> mSubMenus;
    std::unique_ptr<DeclarativeUI::Signal<void(int)>> mSwitchIdx;
    std::unique_ptr<DeclarativeUI::Signal<void(int)>> mClickOnItem;
    std::unique_ptr<DeclarativeUI::Signal<void(const std::string&)>> mClickOnItemString;

protected:
    template <typename Signature, typename... Args>
    static void EmitIfAny(const std::unique_ptr<DeclarativeUI::Signal<Signature>>& signal, Args... args)
    {
        if (signal != nullptr)
            (*signal)(args...);
    }
    void EmitClickOnItem(int value) { EmitIfAny(mClickOnItem, value); }
};

} // namespace Kestova::JuceKestovaLib
