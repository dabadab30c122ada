/*
 * Turns a font name into a juce::Font, either from the installed typefaces or from a file under
 * fonts/, and keeps the result for later requests. GetFont tries its map, then the system names
 * gathered by the constructor, then LoadFont, which throws CException when a file is missing,
 * unreadable or no font. The map is written last, so a name that failed is searched for again on
 * the next request.
 */
#include "jucekestovalib/src/graphics/KFont.h"

#include "basictools/Exception.h"
#include "basictools/log/LogForms.h"
#include "basictools/resources/Resources.h"
#include "jucekestovalib/src/graphics/KestovaImageManager.h"
#include "jucekestovalib/src/DeclarativeUI/ResourcePath.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <fstream>
#include <iterator>
#include <vector>

namespace Kestova::JuceKestovaLib {

namespace {
constexpr const char* kLoadFont = "Kestova::JuceKestovaLib::KFont::LoadFont";
constexpr const char* kFontsFolder = "fonts/";

// Whether FreeType can open the data as a face. JUCE's typeface-from-memory dereferences the face
// without checking it, so data that is no font would crash there.
bool IsFontData(const std::vector<char>& bytes)
{
    FT_Library library = nullptr;
    // Both early returns happen before a library exists, so there is nothing to release.
    if (bytes.empty() || FT_Init_FreeType(&library) != 0)
        return false;
    FT_Face face = nullptr;
    // FreeType reads the caller's buffer in place, so the face has to be closed while bytes is
    // still alive.
    const bool opened = FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(bytes.data()),
                                           static_cast<FT_Long>(bytes.size()), 0, &face) == 0;
    if (opened)
        FT_Done_Face(face);
    FT_Done_FreeType(library);
    return opened;
}
} // namespace

KFont::KFont()
{
    mSystemFontNames = juce::Font::findAllTypefaceNames();
    // JUCE's default names are placeholders such as "<Sans-Serif>", not installed typefaces, so
    // they are added by hand to keep GetFont from looking for files of that name.
    mSystemFontNames.add(juce::Font::getDefaultSansSerifFontName());
    mSystemFontNames.add(juce::Font::getDefaultSerifFontName());
    mSystemFontNames.add(juce::Font::getDefaultMonospacedFontName());
}

juce::Font KFont::GetFont(const std::string& name)
{
    if (const auto cached = mFonts.find(name); cached != mFonts.end())
        return cached->second;
    juce::Font font(14.0f);
    if (mSystemFontNames.contains(juce::String(name), false)) {
        font.setTypefaceName(juce::String(name));
    } else {
        KLOG_WHEN_ENABLED("gui", LOG_INFO, "Font ", name, " not available on the system");
        font = juce::Font(LoadFont(name));
        font.setHeight(14.0f);
    }
    const std::string typefaceName = font.getTypefaceName().toStdString();
    // try_emplace keeps the first name: if a.ttf and b.ttf both contain typeface "X",
    // GetRequestedName("X") goes on returning "a.ttf".
    mRequestedNames.try_emplace(typefaceName, name);
    mFonts[name] = font;
    return mFonts[name];
}

juce::Typeface::Ptr KFont::LoadFont(const std::string& name)
{
    const std::string relative = kFontsFolder + name;
    std::string folder;
    if (!Resources::GetInstance()->FindResourceFile(relative, folder, true))
        throw CException("Font " + name + " not existing on folder fonts/", kLoadFont, __LINE__);
    const std::string fullPath = ResourcePath::Join(folder, relative);
    KestovaImageManager::GetInstance()->CheckPathCase(fullPath);

    std::ifstream file(fullPath, std::ios::binary);
    if (!file)
        throw CException("Failed to open file " + fullPath, kLoadFont, __LINE__);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // Counted before the checks below, so a file that turns out to be no font counts too.
    ++mFilesRead;
    if (!IsFontData(bytes))
        throw CException("Failed to load font file " + fullPath, kLoadFont, __LINE__);
    juce::Typeface::Ptr typeface = juce::Typeface::createSystemTypefaceFor(bytes.data(), bytes.size());
    if (typeface == nullptr || typeface->getName().isEmpty())
        throw CException("Failed to load font file " + fullPath, kLoadFont, __LINE__);
    return typeface;
}

std::string KFont::GetRequestedName(const std::string& typefaceName) const
{
    const auto found = mRequestedNames.find(typefaceName);
    return found == mRequestedNames.end() ? std::string() : found->second;
}

} // namespace Kestova::JuceKestovaLib
