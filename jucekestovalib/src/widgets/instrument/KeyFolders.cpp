/*
 * Draws piano key pictures and writes them as PNG files whose names carry each key's place in
 * pixels. KeyX and KeyWidth hold the unscaled layout; Keys scales it and derives shapes and
 * cut-outs, which DrawWhite and DrawBlack paint. WriteClassic puts two pictures per note into one
 * folder, while WritePhoto makes a folder per note with a picture for each combination of pressed
 * keys. Both stop at the first failure with the reason in error, leave the files already written,
 * and write info.txt last.
 */
#include "jucekestovalib/src/widgets/instrument/KeyFolders.h"

#include "jucekestovalib/src/widgets/instrument/IKeyboard.h"
#include "jucekestovalib/src/widgets/instrument/KeyPictures.h"

#include <algorithm>
#include <vector>

namespace Kestova::JuceKestovaLib::KeyFolders {

namespace {

bool KeyFoldersWhite(int note) { return IKeyboard::IsWhiteNote(note); }

// Counts the white keys from firstNote up to but not including the note: from 60, note 64 has 60
// and 62 before it and gets 2. For a black key this is the index of the next white key.
int WhiteIndex(int firstNote, int note)
{
    int count = 0;
    for (int n = firstNote; n < note; ++n)
        count += KeyFoldersWhite(n) ? 1 : 0;
    return count;
}

// How far left of the next white key's edge a black key starts, as a share of its width.
float BlackShift(int note)
{
    // The double remainder keeps negative notes in 0 to 11: -11 gives 1. Only black keys are asked
    // about, so the default stands for 3 and 10.
    switch (((note % 12) + 12) % 12) {
    case 1:
    case 6:
        return 0.6f;
    case 8:
        return 0.5f;
    default:
        return 0.4f;
    }
}

// Holds the note range and scale that all pictures of one run must share, since positions count
// from firstNote and a neighbour outside the range is treated as absent.
struct Keys
{
    int firstNote;
    int keyCount;
    float scale;
    bool Has(int note) const { return note >= firstNote && note < firstNote + keyCount; }
    int S(float v) const { return juce::roundToInt(v * scale); }
    juce::Rectangle<int> Bounds(int note) const
    {
        return {S(static_cast<float>(KeyX(firstNote, note))), 0, S(static_cast<float>(KeyWidth(note))),
                S(static_cast<float>(KeyFoldersWhite(note) ? kWhiteHeight : kBlackHeight))};
    }
    // The white key's body, in its own coordinates: square top, rounded bottom corners.
    juce::Path WhiteShape(int note) const
    {
        // The body starts one radius above the image and is that much taller, so the bottom stays
        // in place while the top outline falls outside the picture.
        const juce::Rectangle<float> own = Bounds(note).toFloat();
        const float r = 3.0f * scale;
        juce::Path shape;
        shape.addRoundedRectangle(0.0f, -r, own.getWidth(), own.getHeight() + r, r, r, false, false, true, true);
        return shape;
    }
    // The black keys beside a white key, with a pixel of air either side, in its coordinates.
    std::vector<juce::Rectangle<int>> Cuts(int note) const
    {
        std::vector<juce::Rectangle<int>> cuts;
        const juce::Rectangle<int> own = Bounds(note);
        // Neighbours outside the range leave no notch, so the end keys keep a straight side there.
        // With 60 to 72, note 62 is cut by 61 and 63, but 64 only by 63. Trimming the bottom by a
        // negative amount makes the cut longer.
        for (const int neighbour : {note - 1, note + 1})
            if (Has(neighbour) && !KeyFoldersWhite(neighbour))
                cuts.push_back(Bounds(neighbour).translated(-own.getX(), 0).expanded(S(1.0f), 0).withTrimmedBottom(-S(1.0f)));
        return cuts;
    }
};

// At least one pixel each way, so a tiny scale still gives a valid image. It starts cleared, and
// whatever is not painted stays transparent.
juce::Image BlankFrame(juce::Rectangle<int> bounds)
{
    return juce::Image(juce::Image::ARGB, std::max(1, bounds.getWidth()), std::max(1, bounds.getHeight()), true);
}

// A white key up or down, shaped around its black neighbours; `region` limits the opaque part
// (the whole key, its narrow top or its wide bottom) and `leftFace` shades the left edge a
// pressed neighbour uncovers.
juce::Image DrawWhite(const Keys& keys, int note, bool down, juce::Rectangle<float> region, juce::Colour leftFace)
{
    const juce::Rectangle<int> bounds = keys.Bounds(note);
    juce::Image image = BlankFrame(bounds);
    juce::Graphics g(image);
    const float s = keys.scale;
    const juce::Path shape = keys.WhiteShape(note);
    // The clip is set before anything is painted, so fill, shading and outline all stop at the
    // region and at the black keys. The image keeps the size of the whole key whatever the region
    // is.
    g.reduceClipRegion(region.toNearestInt());
    for (const juce::Rectangle<int>& cut : keys.Cuts(note))
        g.excludeClipRegion(cut);
    const auto h = static_cast<float>(bounds.getHeight());
    const juce::Colour top = down ? juce::Colour(0xFFB4E6E2u) : juce::Colour(0xFFF3F1EAu);
    const juce::Colour bottom = down ? juce::Colour(0xFF86CFC8u) : juce::Colour(0xFFD9D6CCu);
    // The gradient runs over the whole key height even when the region shows only a part, so the
    // upper and lower pictures meet without a jump in shade.
    g.setGradientFill(juce::ColourGradient(top, 0.0f, 0.0f, bottom, 0.0f, h, false));
    g.fillPath(shape);
    if (down) {
        g.setColour(juce::Colour(0x30000000u));
        g.fillRect(0.0f, 0.0f, static_cast<float>(bounds.getWidth()), 4.0f * s);
    }
    if (!leftFace.isTransparent()) {
        g.setColour(leftFace);
        g.fillRect(0.0f, 0.0f, 3.0f * s, h);
    }
    g.setColour(juce::Colour(0xFF2A3038u));
    g.strokePath(shape, juce::PathStrokeType(1.0f * s));
    return image;
}

// A black key; `fullHeight` pictures are as tall as a white key, clear below the black key.
juce::Image DrawBlack(const Keys& keys, int note, bool down, bool fullHeight)
{
    const juce::Rectangle<int> bounds = keys.Bounds(note);
    juce::Image image = BlankFrame(fullHeight ? bounds.withHeight(keys.S(static_cast<float>(kWhiteHeight))) : bounds);
    juce::Graphics g(image);
    const float s = keys.scale;
    const auto w = static_cast<float>(bounds.getWidth());
    const auto h = static_cast<float>(bounds.getHeight());
    juce::Path body;
    body.addRoundedRectangle(0.0f, -2.0f * s, w, h + 2.0f * s, 2.0f * s, 2.0f * s, false, false, true, true);
    const juce::Colour top = down ? juce::Colour(0xFF1F6F6Au) : juce::Colour(0xFF2B3038u);
    const juce::Colour bottom = down ? juce::Colour(0xFF17504Cu) : juce::Colour(0xFF0E1014u);
    g.setGradientFill(juce::ColourGradient(top, 0.0f, 0.0f, bottom, 0.0f, h, false));
    g.fillPath(body);
    g.setColour(juce::Colour(0x30FFFFFFu));
    // Start and height change together, so the highlight ends 8 scaled units above the bottom in
    // both states (4 + h - 12 and 6 + h - 14); only its top moves down when pressed.
    g.fillRect(2.0f * s, (down ? 6.0f : 4.0f) * s, w - 4.0f * s, h - (down ? 14.0f : 12.0f) * s);
    return image;
}

// Writes to a temporary name in the same folder and then moves it into place, so a half-written
// text never carries the final name. On failure the temporary is deleted.
bool WriteInfo(const juce::File& folder, const juce::String& text, juce::String& error)
{
    const juce::File file = folder.getChildFile("info.txt");
    const juce::File temporary = folder.getChildFile(".info.txt.part");
    if (!temporary.replaceWithText(text) || !temporary.moveFileTo(file)) {
        temporary.deleteFile();
        error = "cannot write " + file.getFullPathName();
        return false;
    }
    return true;
}

// An existing folder is accepted, so a run can write into the folder of an earlier one.
bool MakeFolder(const juce::File& folder, juce::String& error)
{
    if (folder.isDirectory() || folder.createDirectory())
        return true;
    error = "cannot create " + folder.getFullPathName();
    return false;
}

} // namespace

// A white key starts at its index times the white width. A black key starts left of the next white
// key's edge by a share of its own width: 0.6 of it for note 61, so with 60 as the first note it
// starts at kWhiteWidth less that share.
int KeyX(int firstNote, int note)
{
    const int edge = WhiteIndex(firstNote, note) * kWhiteWidth;
    if (KeyFoldersWhite(note))
        return edge;
    return edge - juce::roundToInt(static_cast<float>(kBlackWidth) * BlackShift(note));
}

int KeyWidth(int note)
{
    return KeyFoldersWhite(note) ? kWhiteWidth : kBlackWidth;
}

// Each note gets one key_up and one key_down picture, named with its left and right edge in
// pixels. The edges depend on scale and firstNote, so a run with other values gives other names
// and does not replace the earlier files.
bool WriteClassic(const juce::File& folder, float scale, int firstNote, int keyCount, juce::String& error)
{
    if (!MakeFolder(folder, error))
        return false;
    const Keys keys{firstNote, keyCount, scale};
    for (int note = firstNote; note < firstNote + keyCount; ++note) {
        const juce::Rectangle<int> b = keys.Bounds(note);
        const juce::String bounds = "_" + juce::String(note) + "_bounds_" + juce::String(b.getX()) + "_"
                                    + juce::String(b.getRight()) + ".png";
        for (const bool down : {false, true}) {
            // The region is the whole key and the default colour is transparent, so no left face
            // is drawn. Black keys are drawn at the full white height.
            const juce::Image image = KeyFoldersWhite(note)
                                          ? DrawWhite(keys, note, down, b.withZeroOrigin().toFloat(), juce::Colour())
                                          : DrawBlack(keys, note, down, true);
            if (!KeyPictures::WriteImage(image, folder.getChildFile(juce::String(down ? "key_down" : "key_up") + bounds),
                                         error))
                return false;
        }
    }
    return WriteInfo(folder, "Key pictures of the picture keyboard, notes " + juce::String(firstNote) + " to "
                                 + juce::String(firstNote + keyCount - 1) + "\n",
                     error);
}

// The bits of the position pick the state: 1 is the key itself down, 2 shades the upper left edge
// and 4 the lower left edge. File numbers start at 1, so p = 5 is pos_6: down, with the lower edge
// shaded.
bool WritePhoto(const juce::File& folder, float scale, int firstNote, int keyCount, juce::String& error)
{
    if (!MakeFolder(folder, error))
        return false;
    const Keys keys{firstNote, keyCount, scale};
    // Rounded to a whole pixel first, so that the upper and lower regions meet on the same row
    // without a gap or an overlap.
    const float blackBottom = static_cast<float>(keys.S(static_cast<float>(kBlackHeight)));
    for (int note = firstNote; note < firstNote + keyCount; ++note) {
        const juce::File key = folder.getChildFile("key_" + juce::String(note));
        if (!MakeFolder(key, error))
            return false;
        const juce::Rectangle<int> b = keys.Bounds(note);
        const juce::String x = "_x_" + juce::String(b.getX()) + ".png";
        // White keys get all eight combinations, even where no black key lies to the left. Black
        // keys need only up and down, and have no lower picture.
        const int positions = KeyFoldersWhite(note) ? 8 : 2;
        for (int p = 0; p < positions; ++p) {
            const bool down = (p & 1) != 0;
            const bool leftBlack = (p & 2) != 0;
            const bool leftWhite = (p & 4) != 0;
            const juce::String n = "pos_" + juce::String(p + 1) + x;
            if (!KeyFoldersWhite(note)) {
                if (!KeyPictures::WriteImage(DrawBlack(keys, note, down, false), key.getChildFile(n), error))
                    return false;
                continue;
            }
            const auto w = static_cast<float>(b.getWidth());
            const auto h = static_cast<float>(b.getHeight());
            // A colour value of 0 is fully transparent, which DrawWhite takes as a request to
            // leave the left face out.
            const juce::Colour face(leftBlack ? 0x90101418u : 0u);
            const juce::Colour lowerFace(leftWhite ? 0x70404850u : 0u);
            const juce::Image upper = DrawWhite(keys, note, down, {0.0f, 0.0f, w, blackBottom}, face);
            const juce::Image lower = DrawWhite(keys, note, down, {0.0f, blackBottom, w, h - blackBottom}, lowerFace);
            if (!KeyPictures::WriteImage(upper, key.getChildFile(n), error)
                || !KeyPictures::WriteImage(lower, key.getChildFile("lower_" + n), error))
                return false;
        }
    }
    return WriteInfo(folder, "Key folders of the eight-positions keyboard, notes " + juce::String(firstNote) + " to "
                                 + juce::String(firstNote + keyCount - 1) + "\n",
                     error);
}

} // namespace Kestova::JuceKestovaLib::KeyFolders
