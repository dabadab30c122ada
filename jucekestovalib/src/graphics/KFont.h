#pragma once

// The editor's process-wide font cache. A name is first looked up among the typefaces installed
// on the system (case-sensitive); any other name is loaded from "fonts/<name>" in the resource
// folders. Fonts are built once per name. Message thread; creation of the instance is serialised.

#include "basictools/Singleton.h"

#include <juce_graphics/juce_graphics.h>

#include <map>
#include <string>
#include <unordered_map>

namespace Kestova::JuceKestovaLib {

class KFont : public CSingleton<KFont>
{
public:
    KFont();

    // A copy of the cached font. A name neither installed nor under "fonts/" throws
    // "Font <name> not existing on folder fonts/" and caches nothing.
    juce::Font GetFont(const std::string& name);
    juce::Typeface::Ptr LoadFont(const std::string& name);

    // The name a typeface was first requested under, or empty.
    std::string GetRequestedName(const std::string& typefaceName) const;
    const juce::StringArray& GetSystemFontNames() const { return mSystemFontNames; }
    // How many font files this instance has read.
    int GetFilesRead() const { return mFilesRead; }

private:
    std::map<std::string, juce::Font> mFonts;
    juce::StringArray mSystemFontNames;
    std::unordered_map<std::string, std::string> mRequestedNames;
    int mFilesRead = 0;
};

} // namespace Kestova::JuceKestovaLib
