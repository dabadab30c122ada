/*
 * Exercises image lookup, decoding and caching in KestovaImageManager by writing small image
 * files, asking the manager for them by name and checking the pixels, sizes, paths or log lines
 * that come back. The manager is one shared instance, so its skin, resolution, caches and case
 * check carry over from one test to the next; a test that depends on the skin sets it first.
 * Helpers build the input as raw bytes: Encode runs a real JUCE encoder, while Gif and
 * JpegWithFrame lay out headers by hand so that a test can choose sizes and markers freely.
 */
#include "DrawableTestSupport.h"

#include "jucekestovalib/src/graphics/ImageDecoding.h"
#include "jucekestovalib/src/graphics/KestovaImageManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

namespace {

using Kestova::JuceKestovaLib::IsFullyTransparent;
using Kestova::JuceKestovaLib::KestovaImageManager;
using DeclarativeUITest::MessageOf;
using DeclarativeUITest::SearchedResources;
using Bytes = std::vector<unsigned char>;

// Full alpha matters here: an opaque pixel is unchanged by premultiplied storage, so these values
// can be compared exactly after a PNG round trip.
constexpr juce::uint32 kRedArgb = 0xFFFF0000u;
constexpr juce::uint32 kGreenArgb = 0xFF00FF00u;
constexpr juce::uint32 kBlueArgb = 0xFF0000FFu;

// Hands out the process-wide instance, not a fresh one, so whatever a test sets through it is
// still set when the next test starts.
KestovaImageManager& Images()
{
    return *KestovaImageManager::GetInstance();
}

// Counts messages that contain the text, not occurrences: a message holding it twice still adds
// one.
int CountLines(const ZephGuiTest::LogCapture& log, const std::string& text)
{
    // One local list supplies both begin() and end(), so the two iterators belong to the same
    // container.
    const auto messages = log.Messages();
    return static_cast<int>(std::count_if(messages.begin(), messages.end(),
                                          [&](const std::string& m) { return m.find(text) != std::string::npos; }));
}

// Creates the missing parent folders and replaces any earlier content. The stream is closed when
// the function returns, so the bytes are on disk before a caller reads the path.
void WriteBytes(const std::filesystem::path& path, const Bytes& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    // Truncation lets the tests reuse one path: a shorter file leaves no tail of the previous one.
    // Binary mode keeps newline bytes inside image data unchanged.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Returns a complete file in the given format, filled with orange. The bytes are copied out
// because the stream that owns them ends with the function.
Bytes Encode(juce::ImageFileFormat& format, int width, int height)
{
    juce::Image image(juce::Image::RGB, width, height, true);
    image.clear(image.getBounds(), juce::Colours::orange);
    juce::MemoryOutputStream stream;
    EXPECT_TRUE(format.writeImageToStream(image, stream));
    const auto* data = static_cast<const unsigned char*>(stream.getData());
    return Bytes(data, data + stream.getDataSize());
}

// A GIF header (logical screen descriptor) followed by a one-colour image block.
Bytes Gif(int width, int height)
{
    // Width and height are stored low byte first: 513 is 0x0201, so it is written as 0x01, 0x02.
    // The image block further on stays 1 x 1 whatever size is passed, so only the header carries
    // the requested size. The whole file is 35 bytes.
    Bytes b = {'G', 'I', 'F', '8', '9', 'a', static_cast<unsigned char>(width & 0xFF), static_cast<unsigned char>(width >> 8),
               static_cast<unsigned char>(height & 0xFF), static_cast<unsigned char>(height >> 8), 0x80, 0, 0,
               0xFF, 0, 0, 0, 0, 0, 0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 0x01, 0, 0x3B};
    return b;
}

// SOI, an APP0 segment, then a frame header with `marker` (C2: progressive) and a few bytes.
Bytes JpegWithFrame(unsigned char marker, int width, int height)
{
    // These 20 bytes are the two SOI bytes, the two APP0 marker bytes and a segment of length
    // 0x0010 that counts its own length field. The frame header therefore starts at index 20,
    // which the bad-segment case relies on.
    Bytes b = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0};
    // A frame header stores height before width, each high byte first: 300 x 200 becomes 0x00,
    // 0xC8, then 0x01, 0x2C. The length 0x0011 covers the 17 bytes after the marker.
    const Bytes frame = {0xFF, marker, 0x00, 0x11, 0x08, static_cast<unsigned char>(height >> 8),
                         static_cast<unsigned char>(height & 0xFF), static_cast<unsigned char>(width >> 8),
                         static_cast<unsigned char>(width & 0xFF), 0x03, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1};
    b.insert(b.end(), frame.begin(), frame.end());
    return b;
}

// One input for the size reader. The width and height are compared only when the read is expected
// to succeed, so refused inputs carry zeros as fillers.
struct ImageSizeCase
{
    const char* name;
    Bytes bytes;
    bool expected;
    int width;
    int height;
};

// Runs valid, refused and damaged headers through ReadImageSize. Several inputs hold no decodable
// picture at all, just a frame header, so a reader that decoded the whole image could not pass.
TEST(KestovaImageManagerTest, ReadsSizesFromHeadersOnly)
{
    juce::PNGImageFormat png;
    juce::JPEGImageFormat jpeg;
    Bytes jpegWithOnlyC5 = JpegWithFrame(0xC5, 64, 48);
    Bytes badSegment = JpegWithFrame(0xC0, 64, 48);
    badSegment[20] = 0x00; // the second segment does not start with FF
    // Cut to 23 bytes in the table, this GIF still contains its complete size at bytes 6 to 9, so
    // the refusal comes from the short length and not from a missing field.
    const Bytes smallGif = Gif(5, 5);
    Bytes hugePng = Encode(png, 3, 2);
    // Index 16 is the high byte of the PNG width, after the 8-byte signature and the 4-byte length
    // and 4-byte type of the first chunk. Width 3 becomes 0x80000003, or 2147483651, which a
    // signed 32-bit result cannot hold.
    hugePng[16] = 0x80; // a width beyond 2^31
    const ImageSizeCase cases[] = {
        {"png", Encode(png, 37, 21), true, 37, 21},
        {"jpeg baseline after JFIF segment", Encode(jpeg, 45, 19), true, 45, 19},
        {"jpeg progressive C2", JpegWithFrame(0xC2, 300, 200), true, 300, 200},
        {"jpeg C1", JpegWithFrame(0xC1, 7, 9), true, 7, 9},
        {"jpeg only C5", jpegWithOnlyC5, false, 0, 0},
        {"jpeg segment without FF", badSegment, false, 0, 0},
        {"gif", Gif(513, 2), true, 513, 2},
        {"23 bytes", Bytes(smallGif.begin(), smallGif.begin() + 23), false, 0, 0},
        {"text", Bytes(40, 'a'), false, 0, 0},
        {"png width beyond 2^31", hugePng, false, 0, 0},
    };
    ZephTest::ScratchFolder scratch;
    for (const ImageSizeCase& c : cases) {
        // The same neutral name serves every case, so the format has to be recognised from the
        // bytes and not from the extension.
        const auto path = scratch.Path() / "image.bin";
        WriteBytes(path, c.bytes);
        std::int32_t width = -1;
        std::int32_t height = -1;
        const bool read = KestovaImageManager::ReadImageSize(path.string(), width, height);
        EXPECT_EQ(read, c.expected) << c.name;
        if (read && c.expected) {
            EXPECT_EQ(width, c.width) << c.name;
            EXPECT_EQ(height, c.height) << c.name;
        }
    }
    std::int32_t width = 0;
    std::int32_t height = 0;
    EXPECT_FALSE(KestovaImageManager::ReadImageSize((scratch.Path() / "absent.png").string(), width, height));
}

// Mutated and truncated headers of every format: the size reader answers without reading out of
// bounds and never reports a negative size, and decoding the same bytes gives an image or nothing.
TEST(KestovaImageManagerTest, SizeReaderSurvivesMutatedHeaders)
{
    juce::PNGImageFormat png;
    juce::JPEGImageFormat jpeg;
    const std::vector<Bytes> seeds = {Encode(png, 16, 8), Encode(jpeg, 16, 8), JpegWithFrame(0xC2, 16, 8), Gif(16, 8)};
    // A fixed seed makes every run produce the same mutations, so a round number in a failure
    // message can be reproduced.
    std::mt19937 random(46);
    ZephTest::ScratchFolder scratch;
    const auto path = scratch.Path() / "fuzz.bin";
    int answered = 0;
    for (int round = 0; round < 400; ++round) {
        Bytes bytes = seeds[static_cast<std::size_t>(round) % seeds.size()];
        // Keeping at most 96 bytes concentrates the mutations on the headers instead of spreading
        // them over pixel data.
        bytes.resize(std::min<std::size_t>(bytes.size(), 96));
        const int mutations = 1 + static_cast<int>(random() % 6);
        for (int m = 0; m < mutations; ++m) {
            // The size is read again for each mutation because an earlier one may have shortened
            // the data. It never reaches zero: truncation keeps at + 1 bytes, so at least one
            // remains and the modulo stays valid.
            const std::size_t at = random() % bytes.size();
            switch (random() % 4) {
            case 0: bytes[at] = static_cast<unsigned char>(random()); break;
            case 1: bytes[at] = 0xFF; break;
            case 2: bytes[at] = 0x00; break;
            default: bytes.resize(at + 1); break;
            }
        }
        WriteBytes(path, bytes);
        const juce::Image decoded = Kestova::JuceKestovaLib::ImageDecoding::DecodeImage(bytes.data(), bytes.size());
        if (decoded.isValid()) {
            EXPECT_GT(decoded.getWidth() * decoded.getHeight(), 0) << "round " << round;
        }
        // Values of -1 reveal whether the reader wrote anything: a refused file below 24 bytes
        // must leave the width as it was.
        std::int32_t width = -1;
        std::int32_t height = -1;
        if (KestovaImageManager::ReadImageSize(path.string(), width, height)) {
            ++answered;
            EXPECT_GE(width, 0) << "round " << round;
            EXPECT_GE(height, 0) << "round " << round;
        } else if (bytes.size() < 24) {
            EXPECT_EQ(width, -1) << "round " << round << ": a refused file leaves the sizes alone";
        }
    }
    // Guards against an empty test: if the reader refused all 400 inputs, the checks on reported
    // sizes would never run.
    EXPECT_GT(answered, 0) << "some mutations keep a readable header";
}

// Images are cached under the name as written, variables included. After a skin change the same
// name therefore has to give the picture from the new skin's folder.
TEST(KestovaImageManagerTest, SkinAndSizeVariablesFollowChanges)
{
    SearchedResources resources;
    resources.AddSolidImage("img/dark/knob.png", 4, 4, juce::Colour(kRedArgb));
    // Each folder gets its own colour, so a single pixel tells which file was loaded: red for
    // dark, green for light, blue for light at size 90.
    resources.AddSolidImage("img/light/knob.png", 4, 4, juce::Colour(kGreenArgb));
    resources.AddSolidImage("img/light/90/knob.png", 4, 4, juce::Colour(kBlueArgb));
    const std::string name = "img/__SKIN__/knob.png";
    const std::string sized = "img/__SKIN__/__SIZE__/knob.png";
    KestovaImageManager& images = Images();
    images.SetResolution("90");
    images.SetSkin("dark");
    EXPECT_EQ(images.ResolveImagePath(name), resources.Folder() + "img/dark/knob.png");
    EXPECT_FALSE(images.GetCachedImage(name).isValid()) << "asking the cache never loads";
    images.ReloadImage(name);
    ASSERT_TRUE(images.GetCachedImage(name).isValid());
    EXPECT_EQ(images.GetCachedImage(name).getPixelAt(1, 1).getARGB(), kRedArgb);

    ZephGuiTest::LogCapture log;
    images.SetSkin("light");
    EXPECT_EQ(images.GetCachedImage(name).getPixelAt(1, 1).getARGB(), kGreenArgb) << "reloaded from img/light";
    images.ReloadImage(sized);
    EXPECT_EQ(images.GetCachedImage(sized).getPixelAt(1, 1).getARGB(), kBlueArgb);
    // Drops the lines logged by the real skin change and the reload above, so that only the
    // repeated SetSkin call is counted.
    log.Clear();
    images.SetSkin("light");
    EXPECT_EQ(CountLines(log, "[KestovaImageManager] Load image from file"), 0) << "the same skin reloads nothing";
    EXPECT_EQ(images.ResolveImagePath("__SKIN__"), "light") << "a name that is exactly a variable";
}

TEST(KestovaImageManagerTest, DecodesEachFormat)
{
    SearchedResources resources;
    juce::JPEGImageFormat jpeg;
    WriteBytes(resources.Root() / "formats/orange.jpg", Encode(jpeg, 8, 8));
    WriteBytes(resources.Root() / "formats/tiny.gif", Gif(1, 1));
    resources.AddSolidImage("formats/half.png", 2, 2, juce::Colour(0x80FF0000u));
    KestovaImageManager& images = Images();
    const juce::Image fromJpeg = images.LoadImageFromFile("formats/orange.jpg");
    ASSERT_TRUE(fromJpeg.isValid());
    EXPECT_EQ(fromJpeg.getWidth(), 8);
    const juce::Colour orange = fromJpeg.getPixelAt(4, 4);
    // JPEG is lossy, so the channels are compared with a tolerance of 6 instead of exactly.
    EXPECT_NEAR(orange.getRed(), juce::Colours::orange.getRed(), 6);
    EXPECT_NEAR(orange.getGreen(), juce::Colours::orange.getGreen(), 6);
    EXPECT_NEAR(orange.getBlue(), juce::Colours::orange.getBlue(), 6);
    EXPECT_TRUE(images.LoadImageFromFile("formats/tiny.gif").isValid());
    // With alpha 0x80, a red of 0xFF is held premultiplied as about 0x80 and scaled back when the
    // pixel is read, so rounding may move it slightly while alpha stays exact.
    const juce::Colour half = images.LoadImageFromFile("formats/half.png").getPixelAt(0, 0);
    EXPECT_EQ(half.getAlpha(), 0x80);
    EXPECT_NEAR(half.getRed(), 0xFF, 6) << "alpha kept; the colour survives premultiplication";
}

// A relative name that is not found comes back unchanged, while an absolute path that is not found
// resolves to an empty string.
TEST(KestovaImageManagerTest, ResolvesMissesToTheNameOrNothing)
{
    KestovaImageManager& images = Images();
    EXPECT_EQ(images.ResolveImagePath("nowhere/none.png"), "nowhere/none.png");
    EXPECT_EQ(images.ResolveImagePath("/nowhere-zeph/none.png"), "");
    EXPECT_FALSE(images.LoadImageFromFile("/nowhere-zeph/none.png").isValid());
}

TEST(KestovaImageManagerTest, StripFramesLoadOnDemandAndMissingFramesAreLogged)
{
    SearchedResources resources;
    // The grey level encodes the frame number, 0.6 for frame 12 and 0.15 for frame 3, so returning
    // the wrong frame changes the pixel. The number goes before the extension: strips/fader.png
    // with frame 12 reads strips/fader12.png.
    resources.AddImageStrip("strips/fader", 12, 3, 3, [](int frame) { return juce::Colour::greyLevel(frame / 20.0f); });
    KestovaImageManager& images = Images();
    const juce::Image twelve = images.GetImageFromStrip("strips/fader.png", 12);
    ASSERT_TRUE(twelve.isValid());
    EXPECT_EQ(twelve.getPixelAt(0, 0), juce::Colour::greyLevel(12 / 20.0f));
    EXPECT_EQ(images.GetImageFromStrip("strips/fader.png", 3).getPixelAt(0, 0), juce::Colour::greyLevel(3 / 20.0f));

    ZephGuiTest::LogCapture log;
    for (int request = 0; request < 2; ++request)
        EXPECT_FALSE(images.GetImageFromStrip("strips/fader.png", 13).isValid());
    EXPECT_EQ(CountLines(log, "[ Kestova::JuceKestovaLib::KestovaImageManager::GetImageFromStrip ] image was not found : "
                              "strips/fader13.png(strips/fader.png)"),
              2)
        << "each request of a missing frame logs one error line";

    // A garbage or truncated frame file decodes to nothing: the same message, no crash.
    resources.AddTextFile("strips/broken1.png", "\x89PNG\r\n\x1a\n garbage");
    juce::PNGImageFormat png;
    Bytes truncated = Encode(png, 8, 8);
    // Half of a valid file keeps the signature and header, so the failure arises while decoding
    // and not while recognising the format.
    truncated.resize(truncated.size() / 2);
    WriteBytes(resources.Root() / "strips/broken2.png", truncated);
    log.Clear();
    EXPECT_FALSE(images.GetImageFromStrip("strips/broken.png", 1).isValid());
    EXPECT_FALSE(images.GetImageFromStrip("strips/broken.png", 2).isValid());
    EXPECT_EQ(CountLines(log, "image was not found : strips/broken"), 2);
}

// A strip named through the skin variable gives the new skin's frames after a skin change,
// also for frames already loaded under the old skin.
TEST(KestovaImageManagerTest, ASkinChangeReloadsStripFramesFromTheNewSkin)
{
    SearchedResources resources;
    resources.AddImageStrip("strips/dark/fader", 3, 3, 3, [](int) { return juce::Colour(kRedArgb); });
    resources.AddImageStrip("strips/light/fader", 3, 3, 3, [](int) { return juce::Colour(kGreenArgb); });
    KestovaImageManager& images = Images();
    const std::string name = "strips/__SKIN__/fader.png";
    images.SetSkin("dark");
    ASSERT_TRUE(images.GetImageFromStrip(name, 2).isValid());
    EXPECT_EQ(images.GetImageFromStrip(name, 2).getPixelAt(1, 1).getARGB(), kRedArgb);
    images.SetSkin("light");
    // Frame 2 was already loaded under the dark skin and frame 1 was not, so the loop covers both
    // a replaced frame and a first load.
    for (const std::uint32_t frame : {2u, 1u}) {
        const juce::Image image = images.GetImageFromStrip(name, frame);
        ASSERT_TRUE(image.isValid()) << frame;
        EXPECT_EQ(image.getPixelAt(1, 1).getARGB(), kGreenArgb) << "frame " << frame << " of the light skin";
    }
    images.SetSkin("dark");
    EXPECT_EQ(images.GetImageFromStrip(name, 2).getPixelAt(1, 1).getARGB(), kRedArgb) << "and back";
}

// A successful check returns the full path with its variables still in place, so it stays usable
// after a skin change. A strip name counts as found through its first frame, such as knob1.png for
// knob.png, or through the plain file itself.
TEST(KestovaImageManagerTest, ExistenceCheckKeepsVariablesAndFindsStrips)
{
    SearchedResources resources;
    resources.AddSolidImage("kit/__x/knob1.png", 2, 2, juce::Colour(kRedArgb));
    resources.AddSolidImage("kit/plain.png", 2, 2, juce::Colour(kRedArgb));
    resources.AddSolidImage("kit/zeph46skin/one.png", 2, 2, juce::Colour(kRedArgb));
    KestovaImageManager& images = Images();
    images.SetSkin("zeph46skin");
    struct Case
    {
        const char* name;
        bool strip;
        bool found;
        const char* fullName;
    };
    const Case cases[] = {
        {"kit/__x/knob.png", true, true, "kit/__x/knob.png"},
        {"kit/plain.png", true, true, "kit/plain.png"},
        {"kit/__SKIN__/one.png", false, true, "kit/__SKIN__/one.png"},
        {"kit/__x/knob.png", false, false, ""},
        {"Kit/plain.png", false, false, ""}, // wrong case: not found, as on a case-sensitive disk
    };
    for (const Case& c : cases) {
        // The marker text shows that a failed check leaves the output string untouched.
        std::string fullName = "unchanged";
        EXPECT_EQ(images.CheckImageExists(c.name, fullName, c.strip, true), c.found) << c.name;
        EXPECT_EQ(fullName, c.found ? resources.Folder() + c.fullName : std::string("unchanged")) << c.name;
    }
}

// A path with wrong case and a path that does not exist give different messages, and the first
// names the component as it is spelled on disk.
TEST(KestovaImageManagerTest, CaseCheckNamesTheExpectedComponent)
{
    SearchedResources resources;
    resources.AddSolidImage("skins/a.png", 2, 2, juce::Colour(kRedArgb));
    KestovaImageManager& images = Images();
    const std::string wrong = resources.Root().string() + "/Skins/a.png";
    ZephGuiTest::LogCapture log;
    const std::string expected = "Path " + wrong + " doesn't have the right case: expected skins";
    EXPECT_EQ(MessageOf([&] { images.CheckPathCase(wrong); }), expected);
    EXPECT_TRUE(log.Contains(expected));
    EXPECT_EQ(MessageOf([&] { images.CheckPathCase(wrong); }), expected) << "a failed path is checked again";
    const std::string missing = resources.Root().string() + "/skins/b.png";
    EXPECT_EQ(MessageOf([&] { images.CheckPathCase(missing); }), "Internal error: path doesn't exist: " + missing);
    EXPECT_EQ(MessageOf([&] { images.CheckPathCase(resources.Root().string() + "/skins/a.png"); }), "no exception");

    images.SetCaseCheck(true);
    std::string fullName;
    EXPECT_TRUE(images.CheckImageExists("skins/a.png", fullName, false, true));
    // The manager outlives this test, so the case check is switched off again and the remembered
    // paths, which lie in this test's folder, are dropped.
    images.SetCaseCheck(false);
    images.ClearVerifiedPaths();
}

TEST(KestovaImageManagerTest, DrawablesAreCachedEvenWhenInvalid)
{
    SearchedResources resources;
    const std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10">)"
                            R"(<rect width="10" height="10" fill="#ff0000"/></svg>)";
    resources.AddTextFile("vec/red.svg", svg);
    resources.AddTextFile("vec/bad.svg", "not a drawable");
    KestovaImageManager& images = Images();
    // The pointer stays owned by the manager: the second request returns the same object, and the
    // test must not delete it.
    juce::Drawable* red = images.GetDrawable("vec/red.svg");
    ASSERT_NE(red, nullptr);
    EXPECT_EQ(images.GetDrawable("vec/red.svg"), red);
    juce::Image canvas(juce::Image::ARGB, 10, 10, true);
    {
        // The inner scope ends the Graphics object, and with it any pending drawing, before the
        // canvas pixels are read.
        juce::Graphics g(canvas);
        red->drawWithin(g, canvas.getBounds().toFloat(), juce::RectanglePlacement::stretchToFit, 1.0f);
    }
    EXPECT_EQ(canvas.getPixelAt(5, 5).getARGB(), kRedArgb);

    EXPECT_EQ(images.GetDrawable("vec/bad.svg"), nullptr);
    // The file is now valid, so a second attempt to load it would succeed. Getting null again
    // shows that the stored result is used.
    resources.AddTextFile("vec/bad.svg", svg);
    EXPECT_EQ(images.GetDrawable("vec/bad.svg"), nullptr) << "the failed name stays stored as null";
    EXPECT_EQ(images.GetDrawable("/nowhere-zeph/x.svg"), nullptr);
}

TEST(KestovaImageManagerTest, SharedFolderBecomesAPathVariable)
{
    SearchedResources resources; // the main resources folder; its parent holds "Shared"
    KestovaImageManager& images = Images();
    images.InitImageRoot();
    const std::string shared = images.GetSharedFolder();
    const std::string programData = Kestova::Resources::GetInstance()->GetProgramDataFolder() + "/Kestova/Shared";
    // The shared folder may be the one under program data or the one beside the resources folder,
    // depending on the machine. The sibling path is compared only in the second case.
    if (shared != programData) {
        EXPECT_EQ(shared, resources.Root().parent_path().string() + "/Shared");
    }
    EXPECT_EQ(images.GetPathVariables().at("__SHARED__"), shared);
    EXPECT_EQ(shared.find('\\'), std::string::npos) << "paths are built with '/'";
}

TEST(KestovaImageManagerTest, FullTransparency)
{
    juce::Image clear(juce::Image::ARGB, 3, 3, true);
    EXPECT_TRUE(IsFullyTransparent(clear));
    EXPECT_TRUE(IsFullyTransparent(juce::Image()));
    // One pixel with the lowest non-zero alpha, in the last corner, is enough to make the image
    // count as not transparent, so a scan must reach every pixel and use no threshold.
    clear.setPixelAt(2, 2, juce::Colour(0x01000000u));
    EXPECT_FALSE(IsFullyTransparent(clear));
}

} // namespace
