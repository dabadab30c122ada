#pragma once

// A switch matrix: each MatrixLine ("matrixline") is one row of on/off cells bound to one
// parameter whose value is a bit field (bit i = cell i on); a MatrixHighlight
// ("matrixhighlight") holds the rows, draws the grid lines behind them and a crosshair through
// the cell under the mouse, which the rows report to it ("mouse-to-parent"). Message thread only.

#include "jucekestovalib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucekestovalib/src/DeclarativeUI/IViewControlled.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"

#include <memory>
#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib {

class IMidiAssignmentManager;

class MatrixLine : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    struct Attributes
    {
        std::string mImageOn;
        std::string mImageOff;
        std::uint32_t mMask = 0;
        std::uint32_t mColumns = 24;
        bool mMouseToParent = true;
    };

    MatrixLine(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator, std::uint32_t paramId);
    ~MatrixLine() override;

    // CException for an image the image manager cannot confirm.
    static std::unique_ptr<MatrixLine> Create(XmlNode* element, const std::string& name,
                                              DeclarativeUI::BuilderContext& context);
    static Attributes GetMatrixLineAttribute(const XmlNode* element, const std::string& name,
                                             const DeclarativeUI::BuilderContext& context);

    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void UpdateAfterChildrenLoading() override;
    void PaintContent(juce::Graphics& g) override;
    void UpdateLayout() override;
    bool IsHighlighted() override { return isMouseOver(false); }
    void UpdateViewFromModel(std::int32_t) override { repaint(); }

    // The cell a press at x (line coordinates) toggles.
    std::int32_t ColumnAt(float x) const;
    std::uint32_t GetLastBits() const { return mLastBits; }
    float GetPitch() const { return mPitch; }

private:
    std::uint32_t Bits();

    std::uint32_t mParamId;
    std::uint32_t mLastBits = 0;
    std::uint32_t mMask = 0;
    std::uint32_t mColumns = 24;
    float mPitch = 0.0f;
    std::int32_t mCellSize = 0;
    std::int32_t mHalf = 0;
    bool mMouseToParent = true;
};

class MatrixHighlight : public DeclarativeUI::SmartComponent, public DeclarativeUI::ISmartComponentListener
{
public:
    MatrixHighlight(const std::string& name, std::uint32_t columns, juce::Colour lineColour, juce::Colour highlight);
    // Leaves its rows first: they outlive this part of the object while the base deletes them.
    ~MatrixHighlight() override;

    static std::unique_ptr<MatrixHighlight> Create(XmlNode* element, const std::string& name,
                                                   DeclarativeUI::BuilderContext& context);

    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void UpdateAfterChildrenLoading() override;
    void PaintContent(juce::Graphics& g) override;
    void UpdateLayout() override;

    void onSmartComponentClicked(DeclarativeUI::SmartComponent*, const juce::MouseEvent&) override {}
    void onSmartComponentMouseEnter(DeclarativeUI::SmartComponent*, const juce::MouseEvent&) override { mInside = true; }
    void onSmartComponentMouseExit(DeclarativeUI::SmartComponent*, const juce::MouseEvent&) override { mInside = false; }
    void onSmartComponentMouseMove(DeclarativeUI::SmartComponent* line, const juce::MouseEvent& e) override;

    std::int32_t GetHoveredColumn() const { return mHoveredColumn; }
    std::int32_t GetHoveredRowY() const { return mHoveredRowY; }
    bool IsMouseInside() const { return mInside; }
    const std::vector<std::int32_t>& GetColumnXs() const { return mColumnX; }

private:
    std::uint32_t mColumns;
    std::uint32_t mRows = 0;
    juce::Colour mLineColour;
    juce::Colour mHighlightColour;
    std::vector<std::int32_t> mColumnX;
    std::vector<std::int32_t> mRowY;
    float mPitch = 0.0f;
    std::int32_t mCellSize = 0;
    std::int32_t mHalf = 0;
    std::int32_t mFirstX = 0;
    std::int32_t mHoveredColumn = 0;
    std::int32_t mHoveredRowY = 0;
    bool mInside = false;
};

} // namespace Kestova::JuceKestovaLib
