#pragma once

// The slider views: rotary knobs drawn from colours (SoftKnob) or images (SoftImageKnob), a knob
// with a sliding thumb (SlidingKnob), a bar (SoftBar), an image strip (ImageSlider), a text value
// that can be typed (TextSlider) and a value shown as glyphs of a strip (ImageTextSlider). Views
// only paint and supply geometry; dragging is the slider base's. Message thread only.

#include "jucekestovalib/src/widgets/sliders/ISlider.h"

#include <map>
#include <memory>

namespace Kestova::JuceKestovaLib::DeclarativeUI {

class SoftKnob : public ISlider
{
public:
    using ISlider::ISlider;

    virtual void PaintKnobBackground(juce::Graphics& g);
    virtual void PaintCenter(juce::Graphics& g, bool hoverLook, bool enabled);

    void PaintContent(juce::Graphics& g) override;
    juce::Rectangle<float> GetThumbBounds(float value, std::int32_t size) override;
    void PaintValueRange(juce::Graphics& g, float start, float span, juce::Colour colour, juce::Colour overlay,
                         bool bothSides) override;
    void PaintRegion(juce::Graphics& g, float from, float to, juce::Colour colour, juce::Colour overlay,
                     const bool flags[2]) override;
    void PaintValueMarker(juce::Graphics& g, float value, juce::Colour colour, juce::Colour overlay,
                          std::int32_t paramId) override;
    void RepaintValueChange(float oldValue, float newValue) override;
    // Only the ring's area under the old and the new range.
    void RepaintSecondaryChange(const float* oldRange, const float* newRange) override;
    // A feedback history: the ring between its lowest and highest values, each end as strong as
    // it is recent, and the marker at the mean.
    void PaintSecondaryMarker(juce::Graphics& g, const float* range, juce::Colour colour, juce::Colour second,
                              std::int32_t paramId) override;
    void ReadViewAttributes(XmlNode* node, BuilderContext& context) override;
    bool OnMouseEvent(std::int32_t kind, const juce::MouseEvent& e, std::int32_t& paramId) override;
    bool IsDragEnabled() override { return mFeaturesInterceptCenter || !mHasCenter || mHoverZone != 0; }
    bool IsHovered() override { return isEnabled() && mHoverZone == 1; }
    void mouseMove(const juce::MouseEvent& e) override;
    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    const AttributeTable& GetAttributes() const override;

    // ---- Geometry ---------------------------------------------------------------------------
    // Angle of a value, clockwise from 12 o'clock.
    float AngleOf(float value) const { return (2.0f * value - 1.0f) * mAngle; }
    float Radius();
    float CurrentRingThickness();
    float CurrentCenterSize();
    bool IsKnobHovered();
    juce::Point<float> PointAt(float angle, float distance) const;
    void PaintArc(juce::Graphics& g, float from, float span, juce::Colour colour, float outerScale, float thickness,
                  bool filled, float strokeWidth, float glow, bool clamp);
    void PaintCenterValue(juce::Graphics& g, juce::Colour learn);
    void UpdateHasCenter();

    float mAngle = 2.6703539f;
    float mRadius = 1.0f;
    float mHoverRadius = 1.0f;
    float mRingThickness = 0.4f;
    float mHoverRingThickness = 0.4f;
    float mInnerRingThickness = 0.133f;
    bool mBipolar = false;
    bool mHoverColorOnRing = true;
    bool mHasCenter = false;
    bool mShowSpanOutline = false;
    float mSpanGlow = 0.0f;
    float mSpanHoverGlow = 0.0f;
    bool mCenterShadow = false;
    bool mCenterHoverShadow = false;
    bool mFeaturesInterceptCenter = false;
    std::int32_t mHoverZone = 2;
    float mCenterSize = 0.0f;
    float mHoverCenterSize = 0.0f;
    juce::Colour mCenterColor = UnsetColour();
    juce::Colour mCenterHoverColor = UnsetColour();
    juce::Colour mCenterValueColor = UnsetColour();
    juce::Colour mCenterValueMinColor = UnsetColour();
    juce::Colour mCenterValueMaxColor = UnsetColour();
    juce::Colour mMaxAngleColor = UnsetColour();
    juce::Colour mShadowColor{0x90000000u};
    juce::Colour mShadowHoverColor{0x90000000u};
    float mCenterValueThickness = 0.2f;
    float mCenterValueWidth = 0.6f;
    juce::Colour mBorderHoverColor = UnsetColour();
};

class SoftImageKnob : public SoftKnob
{
public:
    using SoftKnob::SoftKnob;
    void PaintKnobBackground(juce::Graphics& g) override;
    void PaintCenter(juce::Graphics& g, bool hoverLook, bool enabled) override;
    void ReadViewAttributes(XmlNode* node, BuilderContext& context) override;
    void UpdateAfterChildrenLoading() override;
    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    const AttributeTable& GetAttributes() const override;

    juce::Colour mBgImageColor = UnsetColour();
    juce::Colour mSpanHoverImageColor = UnsetColour();
    std::int32_t mCenterImageX = 0;
    std::int32_t mCenterImageY = 0;
    std::int32_t mCenterImageW = 0;
    std::int32_t mCenterImageH = 0;
};

class SlidingKnob : public SoftKnob
{
public:
    using SoftKnob::SoftKnob;
    void PaintContent(juce::Graphics& g) override;
    void ReadViewAttributes(XmlNode* node, BuilderContext& context) override;
    const AttributeTable& GetAttributes() const override;
    static std::int32_t ThumbPositionFromText(const std::string& text, const std::string& owner);

    float mThumbAngle = 0.15707964f;
    std::int32_t mThumbPosition = 0; // standard, centered, left, right
};

class SoftBar : public ISlider
{
public:
    using ISlider::ISlider;
    void PaintContent(juce::Graphics& g) override;
    juce::Rectangle<float> GetThumbBounds(float value, std::int32_t size) override;
    void PaintValueRange(juce::Graphics& g, float start, float span, juce::Colour colour, juce::Colour overlay,
                         bool bothSides) override;
    void PaintRegion(juce::Graphics& g, float from, float to, juce::Colour colour, juce::Colour overlay,
                     const bool flags[2]) override;
    void PaintValueMarker(juce::Graphics& g, float value, juce::Colour colour, juce::Colour overlay,
                          std::int32_t paramId) override;
    void RepaintValueChange(float oldValue, float newValue) override;
    void ReadViewAttributes(XmlNode* node, BuilderContext& context) override;
    void UpdateAfterChildrenLoading() override;
    bool IsHovered() override { return mHoverZone == 2; }
    void mouseMove(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    const AttributeTable& GetAttributes() const override;

    juce::Rectangle<float> GetBarBounds() const;
    juce::Rectangle<float> GetFeatureBarBounds() const;
    juce::Rectangle<float> GetMarkerBounds(float value) const;

    std::int32_t mHoverZone = 0;
    float mInnerWidth = 1.0f;
    float mInnerHeight = 1.0f;
    float mSpanThickness = 1.0f;
    bool mBipolar = false;
    bool mFullPosition = true;
    juce::Colour mCenterColor = UnsetColour();
    bool mInnerCenter = false;
    juce::Colour mBorderHoverColor = UnsetColour();
    float mFeatureBarThickness = 0.0f;
    float mFeatureBarMargin = 0.0f;
    bool mIsFeatureBarFirst = false;

private:
    void SetZone(std::int32_t zone);
    juce::Rectangle<float> RangeRectangle(float start, float span, float cross) const;
};

class ImageSlider : public ISlider
{
public:
    using ISlider::ISlider;
    void PaintContent(juce::Graphics& g) override;
    void PaintValueMarker(juce::Graphics& g, float value, juce::Colour colour, juce::Colour overlay,
                          std::int32_t paramId) override;
    void RepaintValueChange(float oldValue, float newValue) override;
    void ReadViewAttributes(XmlNode* node, BuilderContext& context) override;
    void SetParamIdxToPaint(std::uint64_t index) override;
    void UpdateViewFromModel(std::int32_t paramId) override;
    bool hitTest(int x, int y) override;
    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    const AttributeTable& GetAttributes() const override;
    void SetSizeFromImage(const std::string& role);

    // The frame count the name of a strip carries ("knob_64.png": 64), or -1.
    static std::int32_t FrameCountFromName(const std::string& fileName);
    std::int32_t GetFrameIndex() const { return mFrameIndex; }

    std::int32_t mImageNb = 1;
    std::int32_t mFrameIndex = 0;
    bool mHasHoverImage = false;
    bool mMouseInside = false;
    std::int32_t mMarkerImageNb = 0;
    std::int32_t mMarkerX = 0;
    std::int32_t mMarkerY = 0;
    std::int32_t mMarkerW = 0;
    std::int32_t mMarkerH = 0;

protected:
    void UpdateFrame(bool always);
    // The whole image into `area`, then the tints (learn colour, hover, foreground, disabled).
    void PaintImage(juce::Graphics& g, const juce::Image& image, juce::Rectangle<int> area, juce::Colour learn);
    juce::Image StripFrame(const std::string& role, std::int32_t frame);
};

class TextSlider : public ISlider, public juce::TextEditor::Listener
{
public:
    TextSlider(const std::string& name, const ISliderAttribute& attributes, IParameterControllerGenerator* generator,
               const std::vector<std::uint32_t>& paramIds);
    ~TextSlider() override;

    void ReadViewAttributes(XmlNode* node, BuilderContext& context) override;
    void UpdateAfterChildrenLoading() override;
    void PaintContent(juce::Graphics& g) override;
    void PaintValueRange(juce::Graphics& g, float start, float span, juce::Colour colour, juce::Colour overlay,
                         bool bothSides) override;
    void PaintValueMarker(juce::Graphics& g, float value, juce::Colour colour, juce::Colour overlay,
                          std::int32_t paramId) override;
    void SetParamIdxToPaint(std::uint64_t index) override;
    void UpdateViewFromModel(std::int32_t paramId) override;
    bool OnMouseEvent(std::int32_t kind, const juce::MouseEvent& e, std::int32_t& paramId) override;
    void mouseMove(const juce::MouseEvent& e) override;
    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    bool keyPressed(const juce::KeyPress& key) override;
    void enablementChanged() override;
    void textEditorTextChanged(juce::TextEditor&) override;
    void textEditorReturnKeyPressed(juce::TextEditor&) override;
    void textEditorEscapeKeyPressed(juce::TextEditor&) override { EndEditing(); }
    void textEditorFocusLost(juce::TextEditor&) override { EndEditing(); }
    const AttributeTable& GetAttributes() const override;

    // The text the slider shows for its painted parameter.
    std::string ShownText();
    void RefreshText();
    void AnalyseValueNames();
    bool IsArmed() const { return mArmed; }
    bool IsEditing() const { return mEditing; }
    juce::TextEditor* GetEditor() const { return mEditor.get(); }
    // Commits the typed text as a return key would.
    void Commit();
    void EndEditing();

    bool mDisplayTooltip = false;
    bool mDisplayMapping = true;
    bool mDisplayUnit = false;
    bool mAdaptPrecision = false;
    std::vector<TooltipRecord> mTooltipRecords;
    std::uint32_t mPrecisionDisplayed = 3;
    bool mNamesNumeric = false;
    std::int32_t mNamesOrder = 0;
    std::map<float, std::string> mValueTexts;
    float mSpanHeight = 0.2f;
    bool mValueMarker = false;

private:
    void StartEditing();
    void UpdateCursor();

    std::unique_ptr<juce::TextEditor> mEditor;
    bool mEditing = false;
    bool mArmed = false;
};

class ImageTextSlider : public ImageSlider
{
public:
    using ImageSlider::ImageSlider;
    void PaintContent(juce::Graphics& g) override;
    void ReadViewAttributes(XmlNode* node, BuilderContext& context) override;
    void UpdateAfterChildrenLoading() override;
    void UpdateViewFromModel(std::int32_t paramId) override;
    void enablementChanged() override;
    // The frames of the left, middle and right glyphs for a value name (-1: none).
    static std::array<std::int32_t, 3> GlyphFrames(const std::string& name);

    float mGlyphHeightRatio = 1.0f;
};

// An image text slider publishes the image slider's entries under its own name.
template <>
struct ViewTableName<ImageTextSlider>
{
    static std::string Of(const std::string&) { return "imagetextslider"; }
};

} // namespace Kestova::JuceKestovaLib::DeclarativeUI
