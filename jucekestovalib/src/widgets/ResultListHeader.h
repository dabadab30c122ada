#pragma once

// The column header above a result list: an optional title line, one title per column at the
// list's column positions, per column a sort button ("<name> Sort Button <n>") and a selector
// button ("<name> Sel Button <n>") declared as children in the GUI XML, and a bar along the
// bottom. A sort button makes its column the sort column (again: reverses it); a selector opens a
// menu of alternative column titles. Listeners hear both. Message thread only.

#include "jucekestovalib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucekestovalib/src/widgets/ResultList.h"

#include <functional>
#include <set>

namespace Kestova::JuceKestovaLib {

class Button;

class ResultListHeader : public DeclarativeUI::SmartComponent, public DeclarativeUI::ISmartComponentListener
{
public:
    struct Column : ResultListColumn
    {
        Button* mSortButton = nullptr;
        Button* mSelectorButton = nullptr;
        bool mAscending = true;
        std::uint64_t mChoiceIndex = 0;
        std::string mTitle;
        std::vector<std::string> mChoices;
    };

    class IListener
    {
    public:
        virtual ~IListener() = default;
        virtual void OnColumnChoiceChanged(int column, int choice, bool flag) = 0;
        virtual void OnSortChanged(int column, int choice, bool ascending) = 0;
    };

    // Answers the chosen menu id (0: dismissed); tests and scripted input put their own in place.
    using MenuRunner = std::function<int(juce::PopupMenu& menu, Button& selector)>;
    static void SetMenuRunner(MenuRunner runner);

    ResultListHeader(const std::string& name, const ResultListAttributes& attributes);
    ~ResultListHeader() override;

    void AddListener(IListener* listener) { mListeners.insert(listener); }
    void RemoveListener(IListener* listener) { mListeners.erase(listener); }
    void SetSortColumn(std::size_t column);
    std::size_t GetSortColumn() const { return mSortColumn; }
    void SetColumnCell(std::size_t column, std::size_t choice);
    void SetTitle(const std::string& title) { mTitleText = title; }
    // Drawn in the active text colour on the title line, a quarter of the width in.
    void SetSubtitle(const std::string& subtitle) { mSubtitleText = subtitle; }
    const ResultListAttributes& GetListAttributes() const { return mAttributes; }
    std::vector<Column>& GetColumns() { return mColumns; }

    // The width the header had once the whole GUI was loaded (0 before), for headers that derive
    // their own column widths from the designed one.
    int GetWidthAtGuiLoad() const { return mWidthAtGuiLoad; }

    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded() override { mWidthAtGuiLoad = getWidth(); }
    void UpdateLayout() override;
    void PaintContent(juce::Graphics& g) override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    bool onSmartComponentVisibilityChange(DeclarativeUI::SmartComponent*, bool) override { return true; }
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;

protected:
    std::vector<Column> mColumns;

private:
    std::set<IListener*> mListeners;
    ResultListAttributes mAttributes;
    std::string mTitleText;
    std::string mSubtitleText;
    bool mLoaded = false;
    float mFontSize = 0.0f;
    float mTitleFontSize = 0.0f;
    std::size_t mSortColumn = 0;
    int mWidthAtGuiLoad = 0;
};

} // namespace Kestova::JuceKestovaLib
