#pragma once

// The editor's process-wide cache of skin images. Image names are paths relative to a resource
// folder (or absolute) that may hold the path variables "__SHARED__", "__SKIN__" and "__SIZE__";
// every cache is keyed by the name as written, so a skin or resolution change re-resolves the
// same keys. Also: image existence and letter-case checks, and a header-only size reader.
// Message thread; only the creation of the instance is serialised.

#include "basictools/Singleton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace Kestova::JuceKestovaLib {

class KestovaImageManager : public CSingleton<KestovaImageManager>
{
public:
    KestovaImageManager() = default;
    ~KestovaImageManager() override = default;

    // Variables replaced, then the file itself, then the resource search; absolute when found.
    // A relative name found nowhere comes back replaced; an absolute one that does not exist, empty.
    std::string ResolveImagePath(const std::string& name) const;
    // On success `fullName` is the folder where it was found + the name as written (variables kept).
    // For a strip the first frame is looked for first, then the name itself.
    bool CheckImageExists(const std::string& name, std::string& fullName, bool isStrip, bool reportMissAsWarning);
    // Every component of the path must exist with exactly this letter case; throws otherwise. A
    // path that passed is remembered and not walked again, unless `remember` is false (the GUI XML
    // files, checked each time they are read).
    void CheckPathCase(const std::string& path, bool remember = true);
    // Pixel size from the header of a PNG, GIF or JPEG file, without decoding it.
    static bool ReadImageSize(const std::string& path, std::int32_t& width, std::int32_t& height);

    juce::Image LoadImageFromFile(const std::string& name);
    // Never loads; a null image when the name is not cached.
    juce::Image GetCachedImage(const std::string& name) const;
    void ReloadImage(const std::string& name);
    // The manager keeps ownership; null when the name gives no drawable.
    juce::Drawable* GetDrawable(const std::string& name);
    void ReloadImageStrip(const std::string& name);
    // Frames are numbered from 1; a frame that cannot be loaded is logged and answered null.
    juce::Image GetImageFromStrip(const std::string& name, std::uint32_t frame);

    void SetSkin(const std::string& skin);
    void SetResolution(const std::string& resolution);
    void InitImageRoot();
    void ReloadAllImages();

    // The letter-case check of CheckImageExists, switched by the controller around an editor build.
    void SetCaseCheck(bool on) { mCaseCheck = on; }
    bool GetCaseCheck() const { return mCaseCheck; }
    void ClearVerifiedPaths() { mVerifiedPaths.clear(); }

    std::int32_t GetLoadTime() const { return mLoadTime; }
    const std::string& GetSharedFolder() const { return mSharedFolder; }
    const std::map<std::string, std::string>& GetPathVariables() const { return mPathVariables; }

private:
    struct Strip
    {
        std::string path;
        std::map<std::uint32_t, juce::Image> frames;
    };

    std::string Replace(const std::string& name) const;

    std::int32_t mLoadTime = 0; // microseconds, never reset
    std::map<std::string, std::unique_ptr<juce::Drawable>> mDrawables;
    std::unordered_map<std::string, juce::Image> mImages;
    std::unordered_map<std::string, Strip> mStrips;
    std::string mCurrentSkin;
    std::string mCurrentResolution;
    std::string mSharedFolder;
    std::map<std::string, std::string> mPathVariables;
    bool mCaseCheck = false;
    std::unordered_set<std::string> mVerifiedPaths;
};

// True when every pixel has alpha 0 (an empty image counts).
bool IsFullyTransparent(const juce::Image& image);

} // namespace Kestova::JuceKestovaLib
