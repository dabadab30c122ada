// Drawing and writing the drawbar pictures.

#include "jucekestovalib/src/widgets/instrument/DrawbarPictures.h"

namespace Kestova::JuceKestovaLib::DrawbarPictures {

// The cases run in order, so 5, 7 and 8 fall through to the dark colour. k is not range checked
// here: 0 or less gives brown, 10 or more gives dark.
juce::Colour TabColour(int k)
{
    if (k <= 2)
        return juce::Colour(0xFF7A4A2Au); // sub-octave and fundamental's fifth below
    if (k == 3 || k == 4 || k == 6 || k == 9)
        return juce::Colour(0xFFE8E4DAu); // the octaves of the fundamental
    return juce::Colour(0xFF26272Bu);
}

juce::Image Draw(int k, float scale)
{
    // The size is rounded to whole pixels once and the shapes are then measured from it: scale 1
    // gives 36 x 160, scale 1.5 gives 54 x 240. The image starts cleared, so what lies outside the
    // shaft and tab stays transparent.
    const int w = juce::roundToInt(static_cast<float>(kWidth) * scale);
    const int h = juce::roundToInt(static_cast<float>(kHeight) * scale);
    juce::Image image(juce::Image::ARGB, w, h, true);
    juce::Graphics g(image);
    const float fw = static_cast<float>(w);
    const float fh = static_cast<float>(h);
    // The shaft: a dark metal bar with a light edge.
    const juce::Rectangle<float> shaft(fw * 0.3f, 0.0f, fw * 0.4f, fh * 0.78f);
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xFF9097A0u), shaft.getX(), 0.0f, juce::Colour(0xFF50555Cu),
                                           shaft.getRight(), 0.0f, false));
    g.fillRect(shaft);
    // The tab: rounded, coloured, with a thin rim and a number mark.
    const juce::Rectangle<float> tab(1.0f * scale, fh * 0.74f, fw - 2.0f * scale, fh * 0.26f - 1.0f * scale);
    // The tab is painted after the shaft because the two overlap: at scale 1 the tab begins at y
    // 118.4 and the shaft ends at 124.8, so the join is hidden.
    const juce::Colour colour = TabColour(k);
    g.setGradientFill(juce::ColourGradient(colour.brighter(0.25f), 0.0f, tab.getY(), colour.darker(0.35f), 0.0f,
                                           tab.getBottom(), false));
    g.fillRoundedRectangle(tab, 5.0f * scale);
    g.setColour(juce::Colour(0xFF101114u));
    g.drawRoundedRectangle(tab, 5.0f * scale, 1.0f * scale);
    // The number is dark on a bright tab and light on a dark one, to stay readable.
    g.setColour(colour.getPerceivedBrightness() > 0.5f ? juce::Colour(0xFF202124u) : juce::Colour(0xFFE8E8E8u));
    g.setFont(juce::Font(14.0f * scale, juce::Font::bold));
    g.drawText(juce::String(k), tab.toNearestInt(), juce::Justification::centred, false);
    return image;
}

bool WriteAll(const juce::File& folder, float scale, juce::String& error)
{
    if (!folder.isDirectory() && !folder.createDirectory()) {
        error = "cannot create " + folder.getFullPathName();
        return false;
    }
    for (int k = 1; k <= kCount; ++k) {
        const juce::File file = folder.getChildFile(juce::String(k) + ".png");
        const juce::File temporary = file.getSiblingFile("." + file.getFileName() + ".part");
        // FileOutputStream appends to an existing file, so a leftover temporary would end up in
        // front of the new picture's bytes.
        temporary.deleteFile();
        bool written = false;
        {
            juce::FileOutputStream stream(temporary);
            written = stream.openedOk() && juce::PNGImageFormat().writeImageToStream(Draw(k, scale), stream);
            stream.flush();
        }
        // The stream's block has ended, so the file is closed before it is renamed. On a failure,
        // pictures finished in earlier rounds stay in the folder.
        if (!written || !temporary.moveFileTo(file)) {
            error = "cannot write " + file.getFullPathName();
            temporary.deleteFile();
            return false;
        }
    }
    return true;
}

} // namespace Kestova::JuceKestovaLib::DrawbarPictures
