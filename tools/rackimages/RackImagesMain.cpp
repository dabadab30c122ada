// Writes the pictures of the rack test screen (tests/data/rack/rack_page.xml) into <folder>/rack:
// the pedal board's cables (in, link over 1..3 slots, out and direct out of slots 1..4, the two
// no-stomp cables), its pedal and effect faces, and the stomp row's cable. The cables are drawn
// where the board places them: the board's cable rules put each picture's top-left corner at a
// point of the slot grid, so each picture holds the rope from that corner to its jacks. The
// widget tests' build runs it.

#include <juce_graphics/juce_graphics.h>

#include <cstdio>
#include <functional>

namespace {

// The board of the test screen: four slots of 200 pixels, the pedals' tops at 100 and their
// right edge at 180 in the first slot (pedal 160 wide from x 20).
constexpr int kSlot = 200;
constexpr int kPedalTop = 100;
constexpr int kPedalRight = 180;
const juce::Colour kChain(0xFF3FD0C8u);  // the chain's cables
const juce::Colour kDirect(0xFFFFB02Eu); // the direct-out cables
const juce::Colour kPlug(0xFFB8BEC8u);

bool Write(const juce::File& folder, const juce::String& name, int w, int h,
           const std::function<void(juce::Graphics&)>& draw, juce::String& error)
{
    juce::Image image(juce::Image::ARGB, w, h, true);
    {
        juce::Graphics g(image);
        draw(g);
    }
    const juce::File file = folder.getChildFile(name + ".png");
    file.deleteFile();
    juce::FileOutputStream out(file);
    if (!out.openedOk() || !juce::PNGImageFormat().writeImageToStream(image, out)) {
        error = "cannot write " + file.getFullPathName();
        return false;
    }
    return true;
}

// A rope through the points, with a darker outline and a plug at each end.
void Rope(juce::Graphics& g, juce::Colour colour, juce::Point<float> a, juce::Point<float> b, float sag)
{
    juce::Path path;
    path.startNewSubPath(a);
    const juce::Point<float> middle = (a + b) * 0.5f;
    path.quadraticTo(middle.x, middle.y + sag, b.x, b.y);
    g.setColour(colour.darker(0.8f));
    g.strokePath(path, juce::PathStrokeType(7.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.setColour(colour);
    g.strokePath(path, juce::PathStrokeType(4.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.setColour(kPlug);
    for (const juce::Point<float> end : {a, b})
        g.fillRoundedRectangle(end.x - 5.0f, end.y - 6.0f, 10.0f, 12.0f, 2.0f);
}

bool WriteAll(const juce::File& root, juce::String& error)
{
    const juce::File folder = root.getChildFile("rack");
    if (!folder.createDirectory()) {
        error = "cannot make " + folder.getFullPathName();
        return false;
    }
    const float s = static_cast<float>(kSlot);
    // In cable: placed at (200 M, 133 - h); it drops from the board's input rail into the pedal's
    // top-left jack.
    constexpr int inH = 123;
    bool ok = Write(folder, "pedal_in_1", 60, inH,
                    [&](juce::Graphics& g) { Rope(g, kChain, {30.0f, 6.0f}, {44.0f, inH - 20.0f}, 0.0f); }, error);
    // Link over `span` slots: placed at (200 M + 80, 50); from the pedal's top-right jack to the
    // next pedal's top-left jack, hanging over the gap.
    for (int span = 1; ok && span <= 3; ++span) {
        const int w = kSlot * span;
        ok = Write(folder, "pedal_link_" + juce::String(span), w, 90,
                   [&](juce::Graphics& g) {
                       Rope(g, kChain, {70.0f, 60.0f}, {static_cast<float>(w) - 36.0f, 60.0f}, -90.0f);
                   },
                   error);
    }
    // Out of slot k - 1: placed at (80, 22), 20 pixels wider than its picture; from that slot's
    // top-right jack up to the output at the board's right edge (x 800). The direct output sits
    // lower on the same edge.
    for (int k = 1; ok && k <= 4; ++k) {
        const float from = s * static_cast<float>(k - 1) + static_cast<float>(kPedalRight - 30 - 80);
        const float jackY = static_cast<float>(kPedalTop - 22 + 8);
        ok = Write(folder, "pedal_out_" + juce::String(k), 700, 96,
                   [&](juce::Graphics& g) { Rope(g, kChain, {from, jackY}, {692.0f, 14.0f}, -30.0f); }, error)
             && Write(folder, "pedal_direct_" + juce::String(k), 700, 96,
                      [&](juce::Graphics& g) { Rope(g, kDirect, {from, jackY}, {692.0f, 60.0f}, -50.0f); }, error);
    }
    // No-stomp cables: placed at (594, 88) and (558, 88); the input rail straight to the output.
    ok = ok
         && Write(folder, "pedal_nostomp", 180, 40,
                  [&](juce::Graphics& g) { Rope(g, kChain, {8.0f, 14.0f}, {172.0f, 14.0f}, 10.0f); }, error)
         && Write(folder, "pedal_nostomp_direct", 216, 40,
                  [&](juce::Graphics& g) { Rope(g, kDirect, {8.0f, 14.0f}, {208.0f, 28.0f}, 10.0f); }, error);
    // Pedal and effect faces: a housing, a footswitch and two knobs, in the face's colour.
    const auto face = [&](const juce::String& name, juce::Colour colour) {
        return Write(folder, name, 160, 110,
                     [&](juce::Graphics& g) {
                         g.setColour(colour.darker(0.6f));
                         g.fillRoundedRectangle(0.0f, 0.0f, 160.0f, 110.0f, 10.0f);
                         g.setColour(colour);
                         g.fillRoundedRectangle(3.0f, 3.0f, 154.0f, 104.0f, 8.0f);
                         g.setColour(juce::Colour(0xFF1E2026u));
                         g.fillEllipse(24.0f, 30.0f, 30.0f, 30.0f);
                         g.fillEllipse(106.0f, 30.0f, 30.0f, 30.0f);
                         g.setColour(kPlug);
                         g.fillEllipse(66.0f, 70.0f, 28.0f, 28.0f);
                     },
                     error);
    };
    ok = ok && face("pedal_face_empty", juce::Colour(0xFF33363Du)) && face("pedal_face_boost", juce::Colour(0xFFD04848u))
         && face("pedal_face_fuzz", juce::Colour(0xFF8A5CD0u)) && face("effect_face_chorus", juce::Colour(0xFF3F8FD0u))
         && face("effect_face_delay", juce::Colour(0xFF48A860u)) && face("effect_face_reverb", juce::Colour(0xFFC08A30u));
    // The stomp row's cable between two neighbouring slots.
    ok = ok && Write(folder, "stomp_cable", 60, 40,
                     [&](juce::Graphics& g) { Rope(g, kChain, {6.0f, 12.0f}, {54.0f, 12.0f}, 22.0f); }, error);
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: zeph-rack-images <folder>\n");
        return 2;
    }
    juce::String error;
    const juce::File root = juce::File::getCurrentWorkingDirectory().getChildFile(juce::String(argv[1]));
    if (!WriteAll(root, error)) {
        std::fprintf(stderr, "zeph-rack-images: %s\n", error.toRawUTF8());
        return 1;
    }
    return 0;
}
