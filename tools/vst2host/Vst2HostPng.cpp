/*
 * Turns a row-major buffer of 32-bit ARGB pixels into a PNG file by way of a JUCE image, answering
 * false for a short buffer, an unopened file or a failed encode.
 */
#include "Vst2HostEditor.h"

#include <juce_graphics/juce_graphics.h>

namespace Zeph::Vst2Host {

bool WritePng(const std::vector<std::uint32_t>& pixels, int width, int height, const std::string& path)
{
    // Both sizes are widened before they are multiplied, so the product cannot overflow int. A
    // longer buffer passes and its surplus is ignored.
    if (width <= 0 || height <= 0 || pixels.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
        return false;
    juce::Image image(juce::Image::ARGB, width, height, false);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelAt(x, y, juce::Colour(pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)]));
    const juce::File file = juce::File::getCurrentWorkingDirectory().getChildFile(juce::String::fromUTF8(path.c_str()));
    // JUCE's stream opens an existing file at its end, so a new PNG would otherwise follow the old
    // bytes.
    file.deleteFile();
    juce::FileOutputStream stream(file);
    if (!stream.openedOk())
        return false;
    juce::PNGImageFormat png;
    return png.writeImageToStream(image, stream);
}

} // namespace Zeph::Vst2Host
