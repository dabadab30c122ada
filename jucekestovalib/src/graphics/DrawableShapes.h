#pragma once

// The two drawables that are not plain KDrawables: a straight line or arrow between two points
// given in parent pixels, and a KDrawable that paints a skin image between its background and
// its border. Both keep their geometry as fractions of the parent size. Message thread.

#include "jucekestovalib/src/graphics/KDrawable.h"

#include <string>

namespace Kestova::JuceKestovaLib {

class DrawableLine : public IDrawable
{
public:
    explicit DrawableLine(const std::string& name);
    ~DrawableLine() override = default;

    // Parent pixels; throws "Parent Bounds should be defined before parsing the line" while the
    // parent size is 0.
    void SetRelPoints(std::int32_t x1, std::int32_t x2, std::int32_t y1, std::int32_t y2);
    // The end points in parent pixels: (x1, y1) and (x2, y2).
    juce::Point<float> GetPixelStart() const
    {
        return {mRelX1 * static_cast<float>(mParentWidth), mRelY1 * static_cast<float>(mParentHeight)};
    }
    juce::Point<float> GetPixelEnd() const
    {
        return {mRelX2 * static_cast<float>(mParentWidth), mRelY2 * static_cast<float>(mParentHeight)};
    }
    static void GetDrawableLineAttribute(DrawableLine& line, const XmlNode* node,
                                         const DeclarativeUI::BuilderContext& context);
    void Draw(juce::Graphics& g) override;

    juce::Colour GetColour() const { return mColour; }
    float GetThickness() const { return mThickness; }
    bool IsArrow() const { return mArrow; }
    bool IsStraightLine() const { return mStraightLine; }

private:
    float mRelX1 = 0.0f;
    float mRelX2 = 0.0f;
    float mRelY1 = 0.0f;
    float mRelY2 = 0.0f;
    float mThickness = 1.0f;
    juce::Colour mColour{kUnsetColourArgb};
    bool mArrow = false;
    bool mStraightLine = false;
    float mRelArrowWidth = 0.0f;  // fraction of the parent width
    float mRelArrowLength = 0.0f; // fraction of the parent height
};

class DrawableImage : public KDrawable
{
public:
    explicit DrawableImage(const std::string& name);
    ~DrawableImage() override = default;

    // An empty name removes the image (true); a name that is not found answers false and keeps
    // the image there was.
    bool SetImage(const std::string& name);
    static void GetDrawableImageAttribute(DrawableImage& drawable, const XmlNode* node,
                                          const DeclarativeUI::BuilderContext& context);
    void Draw(juce::Graphics& g) override;

    const std::string& GetImageName() const { return mImageName; }
    juce::Colour GetForegroundColour() const { return mForegroundColour; }

private:
    std::string mImageName; // as found, path variables kept
    juce::Colour mForegroundColour{kUnsetColourArgb};
};

// False for an empty text or one not starting with a digit, '-' or '+'; else whether base-10
// integer parsing consumes the whole text.
bool IsIntegerString(const std::string& text);
// The process-wide text "linear", a default mapping name of the slider readers.
const std::string& LinearMappingName();

} // namespace Kestova::JuceKestovaLib
