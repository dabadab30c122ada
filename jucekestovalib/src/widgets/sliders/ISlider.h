#pragma once

// The base of every slider of the editor: a smart component bound to one or more parameters, with
// the value model (which parameter is shown, how a shown value is mapped, rounded and written),
// the mouse and wheel editing, the reset and hover animations, the named slots and the signal
// GUI XML connects to, and the run-time attribute table. Views derive from it and only paint;
// a composition (SliderComposer.h) joins a view with the features of a type and routes the
// virtual hooks below to them. Message thread only.

#include "basictools/math/mapping/MappedRange.h"
#include "basictools/xml/XmlTools.h"
#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/DeclarativeUI/IViewControlled.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Kestova::JuceKestovaLib {
class IMidiAssignmentManager;
}

namespace Kestova::JuceKestovaLib::DeclarativeUI {

// A value mapping with the decimals written values are rounded to (-1: none) and the decimals of
// fine edits (-1: the same as the coarse ones).
struct SliderRange
{
    MappingTools::MappedRange mRange;
    std::int32_t mPrecision = -1;
    std::int32_t mFinePrecision = -1;

    float PlainOf(float normalised) const { return mRange.NormalizedToValue(normalised); }
    float NormalisedOf(float plain) const { return mRange.ValueToNormalized(plain); }
    // The part of `plain` below the coarse precision that the fine precision keeps.
    float FineRemainder(float plain) const;
};

// The attributes common to every slider view, read from the element before the slider exists.
struct ISliderAttribute
{
    std::int32_t mHorizontal = 0;
    SliderRange mMappedRange;
    std::int32_t mMappingPrecision = -1;
    std::int32_t mMappingPrecisionFinetune = -1;
    std::int32_t mAutomaticResetMs = -1;
    std::int32_t mDiscreteValueOffset = 0;
    bool mHoverAnimation = false;
    bool mHasMapping = false;
    bool mHasPrecision = false;
    bool mFineTune = true;
    bool mFollowMouse = false;
    bool mReverse = false;
    bool mValueWrap = false;
    bool mUseWheel = false;
    bool mDiscreteWheel = false;
    bool mUnboundedDrag = true;
    // Set while a click-and-drag selector drives the slider: its own drag leaves the value alone.
    bool mIsDrivenBySelector = false;
    bool mMoveInParent = false;
    bool mSliderTooltip = true;
    std::string mTooltipTemplate;
    std::int32_t mDragReleasePos = 0; // 0 click, 1 middle, 2 value, 3 clip-to-bounds
};

class ISlider;

// Where a drag ends up after the features had their say.
struct DeltaResult
{
    float mValue = 0.0f;
    bool mReanchor = false;
};

// Event kinds of OnMouseEvent.
enum SliderEvent : std::int32_t
{
    kSliderPress = 0,
    kSliderRelease = 1,
    kSliderDrag = 2,
    kSliderDoubleClick = 3,
    kSliderWheelDrag = 4,
    kSliderMove = 5,
};

class ISliderTimerReset : public juce::Timer
{
public:
    explicit ISliderTimerReset(ISlider& slider) : mSlider(slider) {}
    void timerCallback() override;
    // Steps of an animation of `durationMs`: the smallest whole number not below duration / 10.
    static std::int32_t StepsOf(std::int32_t durationMs);

    ISlider& mSlider;
    std::int32_t mDurationMs = 0;
    std::int32_t mRemaining = 0;
    float mReleaseValue = 0.0f;
    // The release left the edit open so that the animation's writes belong to it; the last tick
    // (or whatever stops the animation early) closes it.
    bool mGestureOpen = false;
    void CloseGesture();
};

class ISliderTimerHover : public juce::Timer
{
public:
    explicit ISliderTimerHover(ISlider& slider) : mSlider(slider) {}
    void timerCallback() override;
    void Restart(bool towardsOne);

    ISlider& mSlider;
    bool mTowardsOne = true;
};

class ISlider : public SmartComponent, public IViewControlled, public ISliderAttribute
{
public:
    ISlider(const std::string& name, const ISliderAttribute& attributes, IParameterControllerGenerator* generator,
            const std::vector<std::uint32_t>& paramIds);
    ~ISlider() override;

    // ---- Building ---------------------------------------------------------------------------------
    // Reads the common attributes into `record` (errors: CException, nothing caught).
    static void GetSliderAttribute(const XmlNode* node, BuilderContext& context, ISliderAttribute& record);
    // "left", "right", "middle", "ctrl", "cmd", "shift", "alt" joined by "+"; "any" clears.
    static std::int32_t ReadMouseModifiers(std::string_view name, const XmlNode* node, const XmlNode* style,
                                           std::int32_t defaultFlags, const BuilderContext& context);
    static std::int32_t DragReleasePosFromText(const std::string& text, const std::string& owner);

    // The seven element names that are slider views besides "slider".
    static bool IsSliderView(const std::string& elementName);
    // The one composition the element's view and type name; CException for unknown names.
    static std::unique_ptr<ISlider> Create(XmlNode* node, const std::string& componentName,
                                           IMidiAssignmentManager* midiManager, BuilderContext& context);

    // ---- Hooks of views and compositions -------------------------------------------------------
    virtual void SetParamIdxToPaint(std::uint64_t index);
    virtual juce::Rectangle<float> GetThumbBounds(float value, std::int32_t size);
    virtual void PaintValueRange(juce::Graphics&, float /*start*/, float /*span*/, juce::Colour, juce::Colour, bool) {}
    virtual void PaintRegion(juce::Graphics&, float, float, juce::Colour, juce::Colour, const bool[2]) {}
    virtual void PaintValueMarker(juce::Graphics&, float, juce::Colour, juce::Colour, std::int32_t) {}
    virtual void RepaintValueChange(float, float) { repaint(); }
    // A feedback range {minimum, maximum, mean, age of minimum, age of maximum}: by default the
    // marker at the mean.
    virtual void PaintSecondaryMarker(juce::Graphics& g, const float* range, juce::Colour colour, juce::Colour second,
                                      std::int32_t paramId)
    {
        PaintValueMarker(g, range[2], colour, second, paramId);
    }
    virtual void RepaintSecondaryChange(const float* /*oldRange*/, const float* /*newRange*/) { repaint(); }
    virtual void ReadViewAttributes(XmlNode* /*node*/, BuilderContext& /*context*/) {}
    virtual bool OnMouseEvent(std::int32_t /*kind*/, const juce::MouseEvent&, std::int32_t& /*paramId*/)
    {
        return false;
    }
    virtual bool IsDragEnabled() { return true; }
    // 1000 means automatic (ComputeSensitivity chooses the step).
    virtual float GetSensitivity(const juce::MouseEvent&, std::int32_t /*paramId*/) { return 1000.0f; }
    virtual DeltaResult ApplyDelta(float start, float delta, std::int32_t /*paramId*/) { return {start + delta, false}; }
    virtual float SetNormalizedValue(float shown, std::int32_t paramId, const SliderRange& range, bool fine);
    virtual bool IsHovered() { return isMouseOver(false); }

    // ---- IViewControlled -------------------------------------------------------------------------
    void UpdateViewFromModel(std::int32_t paramId) override;
    void GetTooltipTexts(std::vector<TooltipRecord>& records) override;
    void OnParamIdChanged(std::int32_t entryIndex, std::int32_t newParamId) override;
    virtual void SetGhostValue(std::int32_t /*paramId*/, float value) { mGhostValue = value; }
    // The parameter's controller hands over a value notified for display (the ghost) and, with -1,
    // a change of its MIDI assignment (which hides the ghost).
    void OnMidiAssignmentChanged(std::int32_t paramId, float value) override { SetGhostValue(paramId, value); }
    virtual std::string GetValueText(std::int32_t paramId);

    // ---- SmartComponent --------------------------------------------------------------------------
    void PaintContent(juce::Graphics&) override {}
    void UpdateAfterChildrenLoading() override { mHeightAtLoad = getHeight(); }
    const AttributeTable& GetAttributes() const override;

    // ---- Mouse -------------------------------------------------------------------------------------
    void mouseMove(const juce::MouseEvent& e) override;
    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

    // ---- Values ---------------------------------------------------------------------------------
    std::int32_t MainParamId() const { return GetParamIdFromIdx(0); }
    std::int32_t PaintedParamId() const { return GetParamIdFromIdx(static_cast<std::int32_t>(mPaintedIndex)); }
    // The parameter's normalised value, reversed with "reverse" (not clamped).
    float ShownValueOf(std::int32_t paramId);
    float PaintedValue() { return ShownValueOf(PaintedParamId()); }
    // The parameter's own mapping and decimals, as its controller gives them (linear 0..1 and no
    // rounding from a controller that gives none).
    SliderRange ParamRangeOf(std::int32_t paramId);
    float SetMainValue(float shown);
    float SetParamValue(float shown, std::int32_t paramId, bool ownRangeAllowed, bool fine);
    float SetValueThroughDelta(float shown, std::int32_t paramId);
    void MoveInParent(float shown);

    // ---- Input steps (features and views call them) -------------------------------------------------
    void BeginDrag(const juce::MouseEvent& e, std::int32_t paramId, float shown);
    float DragTo(const juce::MouseEvent& e, std::int32_t paramId, float shown, float step, bool write, bool restart);
    float GetDragOffset(const juce::MouseEvent& e) const;
    float ComputeSensitivity(const juce::MouseEvent& e, std::int32_t paramId);
    bool IsMainInAssignment() const;

    // The "ValueScaledChanged" signal: (parameter id, plain value).
    Signal<void(int, float)> mValueScaledChanged;

    float mGuiOldValueNormalized = 0.0f;
    std::int32_t mDragParamId = -1;
    float mDragSensitivity = 0.0f;
    float mScreenAnchor = 0.0f;
    float mLocalAnchor = 0.0f;
    bool mIncremental = false;
    float mWheelOffset = 0.0f;
    std::int32_t mDragEventKind = kSliderDrag;
    float mGhostValue = -1.0f;
    float mFineRemainder = 0.0f;
    ISliderTimerReset mResetTimer{*this};
    ISliderTimerHover mHoverTimer{*this};
    float mHoverAmount = 0.0f;
    bool mEditLocked = false;
    bool mDragging = false;
    // The press went to MIDI learn (its menu or a new target): its drag and release do nothing.
    bool mTakenByLearn = false;
    std::int32_t mHeightAtLoad = 0;
    std::uint64_t mPaintedIndex = 0;
    float mShownValue = -1.0f;
    std::int32_t mDisplayMode = 0;
    std::int32_t mEditedParamId = -1;

protected:
    float AxisPosition(juce::Point<float> p) const { return mHorizontal == 1 ? p.x : p.y; }
    // The MIDI-learn tint of the painted parameter's binding (transparent outside MIDI learn).
    juce::Colour LearnColour() const
    {
        const auto& entries = GetEntries();
        if (entries.empty())
            return UnsetColour();
        const std::size_t index = mPaintedIndex < entries.size() ? static_cast<std::size_t>(mPaintedIndex) : 0;
        return entries[index].mAssignable->GetOverlayColour();
    }

private:
    juce::Point<int> mPressScreenPosition;
};

// The name a composition's table carries: the view's own, except where a view reuses another
// view's table (SliderViews.h specialises it).
template <typename View>
struct ViewTableName
{
    static std::string Of(const std::string& tableName) { return tableName; }
};

// Colour helpers shared by the views: "has alpha" and the overlay of b drawn over a.
inline bool HasAlpha(juce::Colour c) { return c.getAlpha() != 0; }
inline juce::Colour Overlaid(juce::Colour a, juce::Colour b) { return a.overlaidWith(b); }

} // namespace Kestova::JuceKestovaLib::DeclarativeUI
