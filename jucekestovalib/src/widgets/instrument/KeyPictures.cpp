/*
 * Draws the keyboard, joystick and ribbon pictures with JUCE and writes them as PNG files. The
 * drawing functions return an image and keep no state, so they can be called in any order.
 * WriteAll runs them in turn and passes each result to WriteImage, which is the one place that
 * touches picture files. Positions and line widths are given in 100 % pixels and multiplied by the
 * scale, while outer edges come from the real image size, so the fills still meet the border after
 * rounding.
 */
#include "jucekestovalib/src/widgets/instrument/KeyPictures.h"

namespace Kestova::JuceKestovaLib::KeyPictures {

namespace {

const juce::Colour kTeal(0xFF3FD0C8u);
const juce::Colour kEdge(0xFF2A3038u);

// The last argument clears the image to transparent, which keeps the area outside rounded corners
// and discs see-through.
juce::Image Blank(int width, int height, float scale)
{
    return juce::Image(juce::Image::ARGB, juce::roundToInt(static_cast<float>(width) * scale),
                       juce::roundToInt(static_cast<float>(height) * scale), true);
}

// A key body: square top (it runs under the panel's edge), rounded bottom corners.
juce::Path KeyShape(float width, float height, float radius)
{
    juce::Path path;
    // The rectangle starts one radius above the image and is that much taller, so its bottom edge
    // lands exactly on height while the extra strip at the top is cut off. The four flags round
    // the bottom two corners alone.
    path.addRoundedRectangle(0.0f, -radius, width, height + radius, radius, radius, false, false, true, true);
    return path;
}

} // namespace

// Readers never meet a partly written picture under its final name, because the name appears only
// with the rename at the end. The error text is set only when the result is false.
bool WriteImage(const juce::Image& image, const juce::File& file, juce::String& error)
{
    const juce::File temporary = file.getSiblingFile("." + file.getFileName() + ".part");
    // A FileOutputStream continues at the end of an existing file, so a leftover from an
    // interrupted run has to go first or the new PNG would be appended to it.
    temporary.deleteFile();
    {
        // The inner block closes the stream before the rename below; Windows may refuse to move a
        // file that is still open.
        juce::FileOutputStream stream(temporary);
        if (!stream.openedOk() || !juce::PNGImageFormat().writeImageToStream(image, stream)) {
            error = "cannot write " + temporary.getFullPathName();
            stream.flush();
            temporary.deleteFile();
            return false;
        }
        stream.flush();
    }
    if (!temporary.moveFileTo(file)) {
        error = "cannot rename " + temporary.getFullPathName() + " to " + file.getFileName();
        temporary.deleteFile();
        return false;
    }
    return true;
}

// Paints from back to front: body, lip, then shading and accents. At scale 1 a white key is 120
// high, so its lip starts at 114 at rest and at 118 when pressed, which makes the key look sunk.
juce::Image DrawKey(Key key, float scale)
{
    const bool white = key == Key::kWhiteUp || key == Key::kWhiteDown;
    const bool down = key == Key::kWhiteDown || key == Key::kBlackDown;
    juce::Image image = white ? Blank(kWhiteWidth, kWhiteHeight, scale) : Blank(kBlackWidth, kBlackHeight, scale);
    juce::Graphics g(image);
    const auto w = static_cast<float>(image.getWidth());
    const auto h = static_cast<float>(image.getHeight());
    const float s = scale;
    if (white) {
        const juce::Path body = KeyShape(w, h, 3.0f * s);
        const juce::Colour top = down ? juce::Colour(0xFFB4E6E2u) : juce::Colour(0xFFF1F2F4u);
        const juce::Colour bottom = down ? juce::Colour(0xFF8ED3CDu) : juce::Colour(0xFFD6DADFu);
        g.setGradientFill(juce::ColourGradient(top, 0.0f, 0.0f, bottom, 0.0f, h, false));
        g.fillPath(body);
        // The front lip: deeper on a key at rest, nearly gone on a pressed one.
        const float lip = (down ? 2.0f : 6.0f) * s;
        // The lip is the same body path filled again under a clip, so it follows the rounded
        // corners. The saved state must be restored afterwards, or the shade and highlight would
        // be clipped to the lip as well.
        g.saveState();
        g.reduceClipRegion(juce::Rectangle<int>(0, juce::roundToInt(h - lip), image.getWidth(), image.getHeight()));
        g.setColour(down ? juce::Colour(0xFF6FBDB7u) : juce::Colour(0xFFB9C0C8u));
        g.fillPath(body);
        g.restoreState();
        // Shade under the panel's edge and a fine side highlight.
        g.setGradientFill(juce::ColourGradient(juce::Colour(0x38000000u), 0.0f, 0.0f, juce::Colour(0x00000000u), 0.0f,
                                               10.0f * s, false));
        g.fillRect(0.0f, 0.0f, w, 10.0f * s);
        g.setColour(juce::Colour(0x60FFFFFFu));
        g.fillRect(0.0f, 0.0f, 1.0f * s, h - lip);
        if (down) {
            // The teal line sits just above the pressed lip: at scale 1 it covers y 115 to 117,
            // with the lip starting at 118.
            g.setColour(kTeal.withAlpha(0.9f));
            g.fillRect(2.0f * s, h - lip - 3.0f * s, w - 4.0f * s, 2.0f * s);
        }
    } else {
        const juce::Path body = KeyShape(w, h, 2.0f * s);
        const juce::Colour top = down ? juce::Colour(0xFF1F4A4Au) : juce::Colour(0xFF2B3139u);
        const juce::Colour bottom = down ? juce::Colour(0xFF173636u) : juce::Colour(0xFF0E1013u);
        g.setGradientFill(juce::ColourGradient(top, 0.0f, 0.0f, bottom, 0.0f, h, false));
        g.fillPath(body);
        // The key's top face, inset from its sides, and its front lip.
        const float inset = 2.0f * s;
        const float lip = (down ? 3.0f : 7.0f) * s;
        const juce::Colour face = down ? juce::Colour(0xFF245656u) : juce::Colour(0xFF333A43u);
        g.setGradientFill(juce::ColourGradient(face, 0.0f, 0.0f, face.darker(0.55f), 0.0f, h - lip, false));
        g.fillRoundedRectangle(inset, 0.0f, w - 2.0f * inset, h - lip, 1.5f * s);
        g.setColour(down ? kTeal : juce::Colour(0xFF4A535Eu));
        // A one-pixel line closes the face at the lip, at scale 1 from y 66 to 67 at rest and from
        // 70 to 71 when pressed.
        g.fillRect(inset, h - lip - 1.0f * s, w - 2.0f * inset, 1.0f * s);
    }
    return image;
}

// A frame outside the grid is clamped, so 0 draws frame 1 and 30 draws frame 25.
juce::Image DrawStick(int frame, float scale)
{
    juce::Image image = Blank(kStickSize, kStickSize, scale);
    juce::Graphics g(image);
    const float size = static_cast<float>(image.getWidth());
    const float s = scale;
    const float centre = size / 2.0f;
    // The well: a dark disc with a ring and a faint cross.
    g.setColour(juce::Colour(0xFF14171Bu));
    g.fillEllipse(2.0f * s, 2.0f * s, size - 4.0f * s, size - 4.0f * s);
    g.setColour(kEdge);
    g.drawEllipse(2.5f * s, 2.5f * s, size - 5.0f * s, size - 5.0f * s, 1.5f * s);
    g.setColour(juce::Colour(0xFF20252Bu));
    g.fillRect(centre - 0.5f * s, 12.0f * s, 1.0f * s, size - 24.0f * s);
    g.fillRect(12.0f * s, centre - 0.5f * s, size - 24.0f * s, 1.0f * s);
    g.drawEllipse(centre - 20.0f * s, centre - 20.0f * s, 40.0f * s, 40.0f * s, 1.0f * s);
    // The stick leans toward its grid position.
    const int index = juce::jlimit(1, kStickGrid * kStickGrid, frame) - 1;
    const int col = index % kStickGrid;
    const int row = index / kStickGrid;
    const float reach = 27.0f * s;
    const float half = static_cast<float>(kStickGrid - 1) / 2.0f;
    // The column is mapped to -1 .. 1 around the middle one and multiplied by the reach. At scale
    // 1 the centre is 48, so frame 1 puts the ball at 21, 21, frame 13 at 48, 48 and frame 25 at
    // 75, 75. With a radius of 13 the ball stays inside the 96-pixel picture even at the corners.
    const float x = centre + (static_cast<float>(col) - half) / half * reach;
    const float y = centre + (static_cast<float>(row) - half) / half * reach;
    g.setColour(juce::Colour(0xFF0A0C0Eu));
    g.fillEllipse(centre - 9.0f * s, centre - 9.0f * s, 18.0f * s, 18.0f * s);
    g.setColour(juce::Colour(0xFF3A424Cu));
    g.drawLine(centre, centre, x, y, 7.0f * s);
    const float ball = 13.0f * s;
    g.setColour(juce::Colour(0x50000000u));
    // The shadow is drawn before the ball and shifted right and down, so only its rim shows.
    g.fillEllipse(x - ball + 2.0f * s, y - ball + 3.0f * s, 2.0f * ball, 2.0f * ball);
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xFF7BE6DFu), x - ball * 0.4f, y - ball * 0.5f,
                                           juce::Colour(0xFF1C7C77u), x + ball, y + ball, true));
    g.fillEllipse(x - ball, y - ball, 2.0f * ball, 2.0f * ball);
    g.setColour(juce::Colour(0x70FFFFFFu));
    g.fillEllipse(x - ball * 0.55f, y - ball * 0.65f, ball * 0.6f, ball * 0.4f);
    return image;
}

juce::Image DrawRibbonThumb(float scale)
{
    juce::Image image = Blank(kThumbWidth, kThumbHeight, scale);
    juce::Graphics g(image);
    const auto w = static_cast<float>(image.getWidth());
    const auto h = static_cast<float>(image.getHeight());
    g.setColour(kTeal.withAlpha(0.25f));
    g.fillRoundedRectangle(0.0f, 0.0f, w, h, 3.0f * scale);
    g.setColour(kTeal);
    // The bar is centred by starting half its width left of the middle: at scale 1 it runs from x
    // 4.5 to 7.5 and from y 3 to 33.
    g.fillRoundedRectangle(w / 2.0f - 1.5f * scale, 3.0f * scale, 3.0f * scale, h - 6.0f * scale, 1.5f * scale);
    return image;
}

// Stops at the first failure and leaves the pictures already finished in the folder, so a false
// result can mean a partial set.
bool WriteAll(const juce::File& folder, float scale, juce::String& error)
{
    if (!folder.isDirectory() && !folder.createDirectory()) {
        error = "cannot create " + folder.getFullPathName();
        return false;
    }
    const std::pair<Key, const char*> keys[] = {{Key::kWhiteUp, kWhiteUpFile}, {Key::kWhiteDown, kWhiteDownFile},
                                                {Key::kBlackUp, kBlackUpFile}, {Key::kBlackDown, kBlackDownFile}};
    for (const auto& [key, name] : keys)
        if (!WriteImage(DrawKey(key, scale), folder.getChildFile(name), error))
            return false;
    // The frame number is appended to the whole stem, digits included, so frame 7 becomes
    // stick_257.png.
    const juce::String stem = juce::File(kStickFile).getFileNameWithoutExtension();
    for (int frame = 1; frame <= kStickGrid * kStickGrid; ++frame)
        if (!WriteImage(DrawStick(frame, scale), folder.getChildFile(stem + juce::String(frame) + ".png"), error))
            return false;
    return WriteImage(DrawRibbonThumb(scale), folder.getChildFile(kThumbFile), error);
}

} // namespace Kestova::JuceKestovaLib::KeyPictures
