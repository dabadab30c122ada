#pragma once

// The two views of the level meter. SoftVuMeter ("softvumeter") draws a bar in colour zones
// (each from its threshold in dB up to the next), turns to a clip colour while the peak sits at or
// above the clip threshold, and may add a lightened centre stripe, a faint glow and a peak cursor.
// ImageVuMeter ("imagevumeter") reveals one image up to the level, or shows one frame of an image
// strip per level step, with a peak marker from a peak image or a strip of peak pieces.
// Message thread only.

#include "jucekestovalib/src/widgets/instrument/IVuMeter.h"

#include <memory>
#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib {

class SoftVuMeter : public IVuMeter
{
public:
    struct ColourZone
    {
        float mPosition = 0.0f;
        juce::Colour mColour;
    };
    // A filled part of the bar: rows (or columns) [start, end) along the length, in its colour.
    struct Segment
    {
        int mStart = 0;
        int mEnd = 0;
        juce::Colour mColour;
    };

    SoftVuMeter(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator, std::uint32_t paramId);

    static std::unique_ptr<SoftVuMeter> Create(XmlNode* element, const std::string& name,
                                               DeclarativeUI::BuilderContext& context);

    void ReadAttributes(XmlNode* element, DeclarativeUI::BuilderContext& context) override;
    bool NeedsRepaint(float oldPosition, float newPosition, bool isPeak) override;
    void PaintContent(juce::Graphics& g) override;

    // What a paint would fill along the length, first segment first (the first one also paints
    // the track), and the peak cursor (empty when none shows).
    std::vector<Segment> Segments() const;
    Segment PeakCursor() const;
    bool IsClipping() const;

    const std::vector<ColourZone>& GetZones() const { return mZones; }
    juce::Colour GetClipColour() const { return mClipColour; }
    float GetClipPosition() const { return mClipPosition; }

private:
    // The bar's place across: offset and size.
    std::pair<int, int> BarAcross() const;
    void FillAlongLength(juce::Graphics& g, int start, int end, int acrossStart, int acrossSize, juce::Colour colour,
                         bool withBacklight) const;

    std::vector<ColourZone> mZones;
    juce::Colour mClipColour{0x00FFFFFFu};
    float mClipPosition = 1.0f;
    float mBacklight = 0.0f;
    float mGlow = 0.0f;
    float mSeparation = 1.0f;
};

class ImageVuMeter : public IVuMeter
{
public:
    struct PeakPiece
    {
        juce::Image mImage;
        float mOffset = 0.0f;
        float mSize = 0.0f;
    };

    ImageVuMeter(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator, std::uint32_t paramId);

    static std::unique_ptr<ImageVuMeter> Create(XmlNode* element, const std::string& name,
                                                DeclarativeUI::BuilderContext& context);

    void ReadAttributes(XmlNode* element, DeclarativeUI::BuilderContext& context) override;
    bool NeedsRepaint(float oldPosition, float newPosition, bool isPeak) override;
    void UpdateLevelFrame() override;
    void UpdatePeakFrame() override;
    void PaintContent(juce::Graphics& g) override;

    // Registers the level image (or strip) and the peak image (or strip of pieces). Throws
    // CException "Can't find image ..." / "Can't find image strip ..." when one is missing.
    void SetImages(const std::string& fgImage, std::int32_t frames, std::string peakImage, std::int32_t overlap);
    std::int32_t FrameIndexOf(float position) const;

    std::int32_t GetFrameCount() const { return mFrames; }
    std::int32_t GetLevelFrame() const { return mLevelFrame; }
    std::int32_t GetPeakFrame() const { return mPeakFrame; }
    const std::vector<PeakPiece>& GetPeakPieces() const { return mPieces; }

private:
    std::int32_t mFrames = 0;
    std::int32_t mLevelFrame = 1;
    std::int32_t mPeakFrame = -1;
    std::vector<PeakPiece> mPieces;
};

} // namespace Kestova::JuceKestovaLib
