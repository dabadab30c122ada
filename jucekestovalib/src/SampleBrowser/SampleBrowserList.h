#pragma once

// The list widget under both lists of the sample browser: it owns its rows (one per bank folder or
// per sample file), lays them out inside a zoomable, scrollable parent, highlights one selected
// row, reports clicks on the others, and asks the editor's message popup for a confirmation
// before its owner deletes a row. What a row stands for and the geometry belong to the concrete
// lists (SampleLists.h). Message thread only.

#include "jucekestovalib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucekestovalib/src/DeclarativeUI/SmallComponents.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib {

namespace DeclarativeUI {
struct BuilderContext;
}
class Button;
class MessagePopup;
class ZoomableComponent;

// How a list draws its rows; taken from the list's own drawable settings.
struct SampleRowStyle
{
    juce::Font font{15.0f};
    juce::Colour textColour{juce::Colours::white};
    juce::Colour selectedTextColour{juce::Colours::white};
    std::int32_t justification = 1;
    int textMargin = 0;
    juce::Colour hoverColour{juce::Colours::transparentWhite};
    float borderThickness = 0.0f;
    juce::Colour borderColour{juce::Colours::transparentWhite};
    juce::Colour selectedBorderColour{juce::Colours::transparentWhite};
    float cornerSize = 0.0f;
    bool showExtension = true;
};

// One row: a bank name or a sample file's full path ('/' separators) as its component name.
class SampleBrowserItem : public DeclarativeUI::SmartComponent,
                          public DeclarativeUI::ISmartComponentListener,
                          public DeclarativeUI::MouseEnterGroup
{
public:
    class Container
    {
    public:
        virtual void OnRemoveClicked(SampleBrowserItem& row) = 0;

    protected:
        ~Container() = default;
    };

    // `soundDesign`: read-only rows get a remove glyph too.
    SampleBrowserItem(const std::string& name, bool readOnly, bool withLogo, const SampleRowStyle& style,
                      bool noSampleRow, bool soundDesign);
    ~SampleBrowserItem() override;

    void ApplyStyle(const SampleRowStyle& style);
    void SetRowColours(juce::Colour text, juce::Colour border);
    void SetContainer(Container* container) { mContainer = container; }

    bool IsReadOnly() const { return mReadOnly; }
    bool IsNoSampleRow() const { return mNoSampleRow; }
    Button* GetRemoveGlyph() const { return mRemove.get(); }
    SmartComponent* GetLogoGlyph() const { return mLogo.get(); }
    bool IsHovered() const { return mHovered; }
    // The text a row shows of `name`: its last path element, without its extension when asked.
    static std::string ShownText(const std::string& name, bool withExtension);

    void UpdateLayout() override;
    void PaintContent(juce::Graphics& g) override;
    void onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentDeleted(SmartComponent* component) override;
    void OnMouseEnterGroup(const juce::MouseEvent& event) override;
    void OnMouseExitGroup(const juce::MouseEvent& event) override;

private:
    void PlaceText();

    bool mReadOnly;
    bool mNoSampleRow;
    std::unique_ptr<Button> mRemove;
    std::unique_ptr<SmartComponent> mLogo;
    Container* mContainer = nullptr;
    SampleRowStyle mStyle;
    juce::Colour mBorderColour{juce::Colours::transparentWhite};
    bool mHovered = false;
};

class SampleBrowserList : public DeclarativeUI::SmartComponent,
                          public DeclarativeUI::ISmartComponentListener,
                          public SampleBrowserItem::Container
{
public:
    explicit SampleBrowserList(const std::string& name);
    ~SampleBrowserList() override;

    // Re-creates the rows for `folder` unless it does not exist, or it is the folder shown and
    // force is off. The selection is left to the caller.
    void Rebuild(const std::string& folder, bool force, bool readOnly, bool withNoSampleRow);
    void SelectItemByName(const std::string& name);
    void ClearSelection();
    // The row selected by a click would be: reports it as a click does and marks it selected.
    void ClickRow(std::size_t index);
    // "text-color-selected" and "border-color-selected" from the node or its style.
    void ReadSelectionColours(XmlNode* node, DeclarativeUI::BuilderContext& context);
    // The outermost smart component above `from`, through plain components between (a viewport).
    static SmartComponent* OutermostSmartComponent(juce::Component* from);

    const std::string& GetFolder() const { return mFolder; }
    const std::string& GetSelectedName() const { return mSelectedName; }
    std::int64_t GetSelectedIndex() const { return mSelectedIndex; }
    void SetSelectedIndex(std::int64_t index) { mSelectedIndex = index; }
    const std::vector<std::unique_ptr<SampleBrowserItem>>& GetRows() const { return mRows; }
    const SampleRowStyle& GetStyle() const { return mStyle; }
    SampleRowStyle& GetStyle() { return mStyle; }
    MessagePopup* GetPopup() const { return mPopup; }
    ZoomableComponent* GetZoomableParent() const { return mZoomable; }
    void SetSampleType(const std::string& word) { mSampleType = word; }
    const std::string& GetSampleType() const { return mSampleType; }
    void SetSoundDesignMode(bool on) { mSoundDesign = on; }
    bool IsSoundDesignMode() const { return mSoundDesign; }

    virtual int LayoutRows() = 0;
    virtual void FillRows(bool readOnly, bool withNoSampleRow) = 0;
    virtual void DeleteItem(const std::string& name) = 0;
    virtual void OnItemClicked(SampleBrowserItem& row) = 0;
    virtual std::string GetDeleteConfirmationText(const std::string& name) = 0;

    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded() override;
    void UpdateLayout() override;
    void PaintContent(juce::Graphics&) override {}
    void onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event) override;
    void OnRemoveClicked(SampleBrowserItem& row) override;

protected:
    // Appends a row: visible, a child of the list, heard by it.
    SampleBrowserItem& AddRow(std::unique_ptr<SampleBrowserItem> row, bool atFront = false, std::size_t position = 0);
    // Brings the clicked row into the zoomable parent's view.
    void AutoScrollTo(const SampleBrowserItem& row);
    void RemoveRows();

private:
    void RefreshStyleSizes();

    std::string mFolder;
    std::string mSelectedName;
    std::int64_t mSelectedIndex = -1;
    std::vector<std::unique_ptr<SampleBrowserItem>> mRows;
    std::string mSampleType = "sample";
    ZoomableComponent* mZoomable = nullptr;
    SampleRowStyle mStyle;
    bool mRebuilding = false;
    bool mSoundDesign = false;
    MessagePopup* mPopup = nullptr;
};

} // namespace Kestova::JuceKestovaLib
