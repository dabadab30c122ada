#pragma once

// The older parameter slider of the editor ("knob" and "fader" elements): by its style a rotary
// knob drawn from a frame of an image strip, a fader with a cursor image, a level bar, a fader
// with a bar, a draggable value text that can be typed, or a draggable icon. It edits one
// parameter through its binding; drags move a drawn position (1 - value on a reversed slider).
// HoverableSlider swaps to a larger strip under the pointer, DoubleSlider edits a second
// parameter while Shift or the right button is held. Message thread only.

#include "basictools/math/mapping/MappedRange.h"
#include "basictools/xml/XmlTools.h"
#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/DeclarativeUI/IViewControlled.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>
#include <string>

namespace Kestova::JuceKestovaLib {

enum SliderStyle : std::int32_t
{
    kRotaryKnob = 0,
    kVerticalFader = 1,
    kVerticalBar = 2,
    kVerticalFaderAndBar = 3,
    kHorizontalFader = 4,
    kHorizontalBar = 5,
    kHorizontalFaderAndBar = 6,
    kDraggableText = 7,
    kDraggableIcon = 8,
};

struct SSliderAttribute
{
    std::string mImageName;
    std::int32_t mImageCount = 0;
    std::int32_t mStyle = kRotaryKnob;
    MappingTools::MappedRange mValueRange;
    std::int32_t mPrecision = -1;
    std::int32_t mFinePrecision = -1;
    std::int32_t mResetTimeMs = -1;
    std::int32_t mFaderCursorSize = 0;
    bool mReversed = false;
    bool mRangeGiven = false;
    std::int32_t mDiscreteValueOffset = 0;
    float mOrigin = 0.0f;
    bool mFineTune = true;
    bool mFollowMouse = false;
    bool mUnboundedDrag = true;
    bool mCircular = false;
    bool mShowGhost = false;
    float mInnerWidth = 1.0f;
    std::int32_t mShift = 0;
    std::int32_t mCroppingMin = 0;
    std::int32_t mCroppingMax = 0;
};

class Slider;

class TimerReset : public juce::Timer
{
public:
    explicit TimerReset(Slider& slider) : mSlider(slider) {}
    void timerCallback() override;

    Slider& mSlider;
    std::int32_t mResetTimeMs = 0;
    std::int32_t mRemaining = 0;
    float mTarget = 0.0f;
};

class Slider : public DeclarativeUI::SmartComponent,
               public DeclarativeUI::IViewControlled,
               public juce::TextEditor::Listener
{
public:
    Slider(const std::string& name, const SSliderAttribute& record,
           DeclarativeUI::IParameterControllerGenerator* generator, std::uint32_t paramId);
    ~Slider() override;

    // "knob" and "fader"; CException on a bad attribute or a missing image.
    static std::unique_ptr<Slider> Create(XmlNode* node, const std::string& name, DeclarativeUI::BuilderContext& context);
    static void GetSliderAttribute(const XmlNode* node, DeclarativeUI::BuilderContext& context, SSliderAttribute& record);
    // Registers the record's image (single or strip) under "image"; `owner` names the widget kind in errors.
    void AddRecordImage(const SSliderAttribute& record, const std::string& owner);

    // ---- Values -----------------------------------------------------------------------------------
    // The value as drawn: the discrete item's position, mirrored on a reversed slider.
    float GetDisplayPosition(float value);
    virtual void SetPosition(float position);
    // Pixels of drag for the whole range; sets or clears fine mode.
    virtual float GetSensitivity(const juce::MouseEvent& e);
    std::string GetValueText(std::int32_t paramId = -1);
    bool IsVertical() const;
    bool IsHorizontal() const;
    std::int32_t GetCurrentFrame() const { return mCurrentFrame; }
    std::int32_t GetStyle() const { return mStyle; }
    // Frames of the image strip (0 without one).
    std::int32_t GetImageCount() const { return mImageCount; }
    bool IsFineMode() const { return mFineMode; }
    // The return to the default after a release is still stepping.
    bool IsResetRunning() const { return mResetTimer.isTimerRunning(); }
    juce::TextEditor* GetTextEditor() const { return mTextEditor.get(); }
    void ShowTextEditor();
    void HideTextEditor();

    // ---- IViewControlled / SmartComponent -------------------------------------------------------
    void UpdateViewFromModel(std::int32_t paramId) override;
    virtual void SetGhostValue(float position);
    // "ValueScaledChanged" (parameter id, mapped value), made when a connection asks for it.
    bool CreateSignal(DeclarativeUI::SmartComponent* component, const std::string& name) override;
    // A value notified for display (the ghost) or, with -1, a change of the MIDI assignment.
    void OnMidiAssignmentChanged(std::int32_t, float value) override { SetGhostValue(value); }
    void UpdateAfterChildrenLoading() override;
    void PaintContent(juce::Graphics& g) override;
    void UpdateLayout();
    void resized() override;
    bool hitTest(int x, int y) override;
    void SetSizeFromImage(const std::string& role);

    // ---- Mouse and text entry -------------------------------------------------------------------
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void inputAttemptWhenModal() override;
    void textEditorReturnKeyPressed(juce::TextEditor& editor) override;
    void textEditorEscapeKeyPressed(juce::TextEditor& editor) override;
    void textEditorFocusLost(juce::TextEditor& editor) override { textEditorEscapeKeyPressed(editor); }

    bool mDragLocked = false;
    bool mUnboundedDrag = true;
    // Set while a click-and-drag selector drives the slider: its own drag leaves the value alone.
    bool mIsDrivenBySelector = false;
    // A press moves the value to the pointer only when it lies farther than half the cursor from
    // it; cleared (every press jumps) while a selector hands a gesture over.
    bool mJumpOnlyWhenFar = true;
    bool mTypeValue = false;
    juce::Colour mFocusedBackground = UnsetColour();
    juce::Colour mFocusedBorder = UnsetColour();

protected:
    juce::Image CurrentImage(const std::string& role, std::int32_t frame);
    void DrawImageRole(juce::Graphics& g, juce::Colour learn);
    void DrawFaderCursor(juce::Graphics& g, juce::Colour learn);
    juce::Rectangle<int> GetCursorRect(std::int32_t imageWidth, std::int32_t imageHeight, float position);
    // Where the pointer is put back after a drag that hid it: on the drawn value.
    juce::Point<int> PointerRestPosition(float position);
    juce::Colour LearnColour();
    void DrawTinted(juce::Graphics& g, const juce::Image& image, juce::Rectangle<int> area, juce::Colour tint);

    friend class TimerReset;
    bool mMoved = false;
    std::int32_t mImageCount = 0;
    std::int32_t mItemCount = -1;
    std::int32_t mDiscretizationSteps = -1;
    float mGuiOldValueNormalized = 0.0f;
    juce::Point<float> mLastPointer;
    std::int32_t mStyle = kRotaryKnob;
    bool mReversed = false;
    bool mCircular = false;
    std::int32_t mFaderCursorSize = 0;
    MappingTools::MappedRange mValueRange;
    std::int32_t mPrecision = -1;
    std::int32_t mFinePrecision = -1;
    float mFineOffset = 0.0f;
    bool mFineMode = false;
    bool mFineTune = true;
    bool mFollowMouse = false;
    TimerReset mResetTimer{*this};
    std::int32_t mDiscreteValueOffset = 0;
    float mOrigin = 0.0f;
    std::int32_t mCurrentFrame = 1;
    std::int32_t mCroppingMin = 0;
    std::int32_t mCroppingMax = 0;
    std::unique_ptr<juce::TextEditor> mTextEditor;
    bool mShowGhost = false;
    float mGhostValue = -1.0f;
    std::unique_ptr<DeclarativeUI::Signal<void(int, float)>> mValueScaledChanged;
    std::int32_t mGhostFrame = 1;
    float mInnerWidth = 1.0f;
    std::int32_t mShift = 0;
    std::int32_t mReferenceHeight = 0;
    bool mEditBegun = false;
    // The press went to MIDI learn (its menu or a new target): its drag and release do nothing.
    bool mTakenByLearn = false;

private:
    float FineRemainder(float plain) const;
};

class HoverableSlider : public Slider
{
public:
    using Slider::Slider;
    static std::unique_ptr<HoverableSlider> Create(XmlNode* node, const std::string& name,
                                                   DeclarativeUI::BuilderContext& context);
    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    bool hitTest(int x, int y) override;
    void PaintContent(juce::Graphics& g) override;
    const std::string& GetShownRole() const { return mShownRole; }

    std::string mShownRole = "image";
    float mHitRadius = 1.0f;
};

class DoubleSlider : public Slider
{
public:
    using Slider::Slider;
    static std::unique_ptr<DoubleSlider> Create(XmlNode* node, const std::string& name,
                                                DeclarativeUI::BuilderContext& context);
    void SelectEditedParam(std::int32_t index);
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    float GetSensitivity(const juce::MouseEvent& e) override;
};

} // namespace Kestova::JuceKestovaLib
