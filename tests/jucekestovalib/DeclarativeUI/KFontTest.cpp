/*
 * Exercises the font cache, which answers a name with an installed family if there is one,
 * otherwise with a file from the resources' fonts folder, and throws if neither exists. The
 * fixture supplies such a folder and a fresh cache for each test, and GetFilesRead tells whether
 * an answer came from disk or from memory. The last test covers SetBold, which refuses a font
 * whose family has no bold style.
 */
#include "DrawableTestSupport.h"

#include "jucekestovalib/src/graphics/KDrawable.h"
#include "jucekestovalib/src/graphics/KFont.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using Kestova::JuceKestovaLib::AttributesHolder;
using Kestova::JuceKestovaLib::KDrawable;
using Kestova::JuceKestovaLib::KFont;
using DeclarativeUITest::MessageOf;
using DeclarativeUITest::SearchedResources;

constexpr const char* kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// Must not match an installed family, or the cache would answer without touching the file.
constexpr const char* kFaceFile = "ZephTestFace.ttf";

// A resources folder whose "fonts/" holds a copy of an installed font under a name that is no
// family name, and a fresh font cache.
class KFontFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so a machine without this
        // font gets this message instead of misleading ones later.
        ASSERT_TRUE(std::filesystem::exists(kDejaVuSans)) << "fonts-dejavu-core is not installed";
        std::filesystem::create_directories(resources.Root() / "fonts");
        // copy_file throws if the target already exists, so each test needs a resources folder
        // without this file.
        std::filesystem::copy_file(kDejaVuSans, resources.Root() / "fonts" / kFaceFile);
        // Drops an instance left by earlier tests, whose cached fonts and read counter would
        // falsify the counts below.
        KFont::DestroyInstance();
    }
    // Runs before the resources member is destroyed, so the cache goes first and the folder after
    // it.
    void TearDown() override { KFont::DestroyInstance(); }

    SearchedResources resources;
};

// How many pixels of the image are darker than mid grey.
int DarkPixels(const juce::Image& image)
{
    // Any alpha above 0 is enough here, so the faint smoothed edges of glyphs count as well.
    int count = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt(x, y).getAlpha() > 0 && image.getPixelAt(x, y).getBrightness() < 0.5f)
                ++count;
    return count;
}

TEST_F(KFontFixture, InstalledFamilyNeedsNoFile)
{
    KFont* fonts = KFont::GetInstance();
    const juce::Font font = fonts->GetFont("DejaVu Sans");
    EXPECT_EQ(font.getTypefaceName(), "DejaVu Sans");
    EXPECT_FLOAT_EQ(font.getHeight(), 14.0f);
    // JUCE's default sans-serif name is a placeholder and not a real family, yet it has to be
    // accepted without looking for a file.
    const juce::Font placeholder = fonts->GetFont(juce::Font::getDefaultSansSerifFontName().toStdString());
    EXPECT_EQ(placeholder.getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
    EXPECT_EQ(fonts->GetFilesRead(), 0);
    EXPECT_EQ(fonts->GetFont("DejaVu Sans"), font) << "the second request answers the cached font";
}

TEST_F(KFontFixture, LoadsFromResourcesFolderOnce)
{
    // Capturing has to start before the first request, since the cached second one would not show
    // the load.
    ZephGuiTest::LogCapture log;
    KFont* fonts = KFont::GetInstance();
    const juce::Font loaded = fonts->GetFont(kFaceFile);
    EXPECT_TRUE(log.Contains(std::string("Font ") + kFaceFile + " not available on the system"));
    EXPECT_EQ(loaded.getTypefaceName(), "DejaVu Sans") << "the family comes from the file's data";
    EXPECT_EQ(fonts->GetFilesRead(), 1);
    EXPECT_EQ(fonts->GetFont(kFaceFile), loaded);
    EXPECT_EQ(fonts->GetFilesRead(), 1) << "a cached font reads no file";

    // The drawable reports the name the GUI XML used, and the loaded face draws glyphs.
    KDrawable drawable("label");
    drawable.SetParentSize(120, 40);
    drawable.GetAttributes().Find("font")->setter(drawable, std::string(kFaceFile));
    // The font's own typeface name is "DejaVu Sans", so the drawable has to remember the requested
    // name separately.
    EXPECT_EQ(drawable.GetAttributes().Find("font")->getter(drawable).ToStringRef(), kFaceFile);
    drawable.SetText("MMM");
    drawable.SetTextColour(juce::Colours::black);
    drawable.UpdateFontHeight(24.0f);
    EXPECT_GT(DarkPixels(DeclarativeUITest::Render(drawable)), 50);

    // After the cache is rebuilt the file is read again.
    KFont::DestroyInstance();
    // The counter belongs to the instance: it starts again at 0, so 1 here means one new read, not
    // a missing second one.
    KFont::GetInstance()->GetFont(kFaceFile);
    EXPECT_EQ(KFont::GetInstance()->GetFilesRead(), 1);
}

TEST_F(KFontFixture, MissingFontsAreReportedAndNotCached)
{
    KFont* fonts = KFont::GetInstance();
    struct Case
    {
        const char* name;
        const char* why;
    };
    const Case cases[] = {
        {"NoSuchFace.ttf", "nowhere"},
        {"zephtestface.ttf", "a wrong-case file name is not found, as on a case-sensitive disk"},
        {"dejavu sans", "a family name in the wrong case is no installed family"},
    };
    for (const Case& c : cases) {
        // The second attempt has to fail with the same message, which shows that the first left no
        // entry behind to be returned.
        for (int attempt = 0; attempt < 2; ++attempt)
            EXPECT_EQ(MessageOf([&] { fonts->GetFont(c.name); }),
                      std::string("Font ") + c.name + " not existing on folder fonts/")
                << c.why << ", attempt " << attempt;
    }
    // A failed lookup does not count as a read.
    EXPECT_EQ(fonts->GetFilesRead(), 0);
}

TEST_F(KFontFixture, GarbageFontFileIsRefused)
{
    // The file exists under the requested name but holds 300 equal bytes, so lookup succeeds and
    // the failure comes from loading it.
    resources.AddTextFile("fonts/Garbage.ttf", std::string(300, '\x5A'));
    const std::string message = MessageOf([] { KFont::GetInstance()->GetFont("Garbage.ttf"); });
    // Searching backwards from position 0 can match just at the start, so this tests the prefix
    // and leaves the rest of the message open.
    EXPECT_EQ(message.rfind("Failed to load font file ", 0), 0u) << message;
}

TEST_F(KFontFixture, BoldNeedsABoldStyle)
{
    juce::Font sans("DejaVu Sans", 14.0f, juce::Font::plain);
    Kestova::JuceKestovaLib::SetBold(sans, true, "knob");
    EXPECT_TRUE(sans.isBold());
    // Built from a height alone, so it carries JUCE's placeholder family name.
    juce::Font placeholder(14.0f);
    const juce::StringArray styles = juce::Font::findAllTypefaceStyles(placeholder.getTypefaceName());
    // The comparison ignores case. Where a bold style exists the refusal cannot be provoked, so
    // the rest is skipped.
    if (styles.contains("bold", true))
        GTEST_SKIP() << "the placeholder family offers a bold style here";
    EXPECT_EQ(MessageOf([&] { Kestova::JuceKestovaLib::SetBold(placeholder, true, "knob"); }),
              "Component: knob, bold type not available for the following font : " +
                  placeholder.getTypefaceName().toStdString() + juce::Font::getDefaultStyle().toStdString() +
                  " Available: [" + styles.joinIntoString(", ").toStdString() + "]");
    // Switching bold off needs no bold style, so the same font accepts it.
    Kestova::JuceKestovaLib::SetBold(placeholder, false, "knob");
    EXPECT_FALSE(placeholder.isBold());
}

} // namespace
