/*
 * Draws a two-colour bar as a row of numbered frames and saves them as PNG pictures. WriteAll
 * makes the folder, then draws and stores one frame at a time, ending at the first one that fails.
 * No state is kept between frames, so a frame depends on its number and scale alone.
 */
#include "jucekestovalib/src/widgets/instrument/MeterPictures.h"

#include "jucekestovalib/src/widgets/instrument/KeyPictures.h"

#include <algorithm>

namespace Kestova::JuceKestovaLib::MeterPictures {

namespace {

const juce::Colour kTrack(0xFF2E343Cu); // the skin's "COL_TRACK"
const juce::Colour kAmber(0xFFFF9F43u); // the skin's "COL_AMBER"

} // namespace

juce::Image DrawReductionFrame(int frame, float scale)
{
    // At least one pixel, so a very small scale still gives a valid image.
    const int w = std::max(1, juce::roundToInt(static_cast<float>(kReductionWidth) * scale));
    const int h = std::max(1, juce::roundToInt(static_cast<float>(kReductionHeight) * scale));
    juce::Image image(juce::Image::ARGB, w, h, true);
    juce::Graphics g(image);
    g.fillAll(kTrack);
    const int k = std::clamp(frame, 1, kReductionFrames);
    // Whole pixels: the lit end is as sharp as the track's edges.
    const int lit = (k - 1) * w / (kReductionFrames - 1);
    g.setColour(kAmber);
    g.fillRect(0, 0, lit, h);
    return image;
}

bool WriteAll(const juce::File& folder, float scale, juce::String& error)
{
    if (!folder.isDirectory() && !folder.createDirectory()) {
        error = "cannot create " + folder.getFullPathName();
        return false;
    }
    const juce::String stem = juce::File(kReductionFile).getFileNameWithoutExtension();
    for (int frame = 1; frame <= kReductionFrames; ++frame)
        if (!KeyPictures::WriteImage(DrawReductionFrame(frame, scale),
                                     folder.getChildFile(stem + juce::String(frame) + ".png"), error))
            return false;
    return true;
}

} // namespace Kestova::JuceKestovaLib::MeterPictures
