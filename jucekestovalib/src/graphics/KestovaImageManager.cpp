/*
 * Turns image names that may contain path variables into files, decodes them and keeps the results
 * in maps keyed by the name as written. Names pass through Replace and then ResolveImagePath
 * before LoadImageFromFile decodes, with JUCE's ImageCache as a second cache keyed by file.
 * SetSkin and SetResolution change a variable and call ReloadAllImages, which loads the affected
 * images again at once but only empties the affected strips, whose frames load on the next
 * request. Path variables must therefore be set before names that use them are loaded.
 * CheckImageExists and ReadImageSize answer questions about a file without decoding its pixels.
 */
#include "jucekestovalib/src/graphics/KestovaImageManager.h"

#include "basictools/Exception.h"
#include "basictools/log/LogForms.h"
#include "basictools/resources/Paths.h"
#include "basictools/resources/Resources.h"
#include "jucekestovalib/src/graphics/ImageDecoding.h"
#include "jucekestovalib/src/DeclarativeUI/ResourcePath.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"

#include <array>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <limits>
#include <system_error>

// An error line of the manager, located at this source line under `function`.
#define IMAGE_ERROR(function, ...)                                                                  \
    KLOG_WHEN_ENABLED("gui", ::Kestova::LOG_ERROR,                                                  \
                      ::Kestova::LogForms::Location{::Kestova::LogForms::SourceFileName(__FILE__), __LINE__, \
                                                    function},                                      \
                      __VA_ARGS__)

namespace Kestova::JuceKestovaLib {

namespace {

// These are the keys of mPathVariables: InitImageRoot fills the first, SetSkin the second and
// SetResolution the third. HasPathVariable must test for each of them, or ReloadAllImages would
// pass over names that use the untested one.
constexpr const char* kSharedVariable = "__SHARED__";
constexpr const char* kSkinVariable = "__SKIN__";
constexpr const char* kSizeVariable = "__SIZE__";

bool PathExists(const std::string& path)
{
    // With the error_code overload, a path that cannot be queried counts as missing instead of
    // throwing.
    std::error_code error;
    return std::filesystem::exists(std::filesystem::path(path), error);
}

bool HasPathVariable(const std::string& name)
{
    return name.find(kSkinVariable) != std::string::npos || name.find(kSizeVariable) != std::string::npos ||
           name.find(kSharedVariable) != std::string::npos;
}

std::string UpperBytes(std::string text)
{
    // The cast to unsigned char is required, because toupper is undefined for negative char
    // values. The conversion works byte by byte, so it suits comparing names but not changing
    // multi-byte text.
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::uint32_t BigEndian32(const unsigned char* bytes)
{
    // Each byte is widened before its shift; a plain unsigned char would become a signed int, and
    // 0x80 or more shifted by 24 would reach the sign bit. Bytes 00 00 01 40 give 256 + 64 = 320.
    return (std::uint32_t(bytes[0]) << 24) | (std::uint32_t(bytes[1]) << 16) | (std::uint32_t(bytes[2]) << 8) |
           std::uint32_t(bytes[3]);
}

bool IsJpegFrameMarker(unsigned char marker)
{
    // These markers start a frame header, which holds the picture size. The range has gaps because
    // C4 and CC introduce coding tables, whose bytes would be misread as a size.
    return marker == 0xC0 || marker == 0xC1 || marker == 0xC2 || marker == 0xC3 || marker == 0xC9 ||
           marker == 0xCA || marker == 0xCB;
}

} // namespace

std::string KestovaImageManager::Replace(const std::string& name) const
{
    return DeclarativeUI::ReplaceAliases(name, mPathVariables);
}

std::string KestovaImageManager::ResolveImagePath(const std::string& name) const
{
    const std::string replaced = Replace(name);
    std::string result;
    // The replaced name is tried as it stands first, so a relative name that exists under the
    // process's working directory wins over the resource search.
    if (PathExists(replaced)) {
        result = replaced;
    } else {
        std::string folder;
        if (!Resources::GetInstance()->FindResourceFile(replaced, folder, true))
            return ResourcePath::IsAbsolute(replaced) ? std::string() : replaced;
        result = ResourcePath::Join(folder, replaced);
    }
    return ResourcePath::MakeAbsolute(result);
}

bool KestovaImageManager::CheckImageExists(const std::string& name, std::string& fullName, bool isStrip,
                                           bool reportMissAsWarning)
{
    const std::string replaced = Replace(name);
    Resources* resources = Resources::GetInstance();
    // Shared ending of both searches. The folder is taken by value because it may be rewritten
    // here. The case check walks the replaced path that is really on disk, while fullName keeps
    // the variables; fullName is already set if that check throws.
    const auto accept = [&](std::string folder, const std::string& found) {
        if (!ResourcePath::IsAbsolute(ResourcePath::Join(folder, found)))
            folder = ResourcePath::Join(ResourcePath::MakeAbsolute(std::string()), folder);
        fullName = ResourcePath::Join(folder, name);
        if (mCaseCheck)
            CheckPathCase(ResourcePath::Join(folder, found));
        return true;
    };
    // For a strip, frame 1 stands for the whole set, yet fullName still receives the strip's own
    // name and not the numbered one. If frame 1 is missing, the search goes on with the plain
    // name.
    if (isStrip) {
        const std::string first = ResourcePath::NumberedFileName(replaced, 1);
        std::string folder;
        if (resources->FindResourceFile(first, folder, reportMissAsWarning))
            return accept(folder, first);
    }
    std::string folder;
    if (resources->FindResourceFile(replaced, folder, reportMissAsWarning))
        return accept(folder, replaced);
    return false;
}

void KestovaImageManager::CheckPathCase(const std::string& path, bool remember)
{
    // The key is the path exactly as passed in, so two spellings of the same file are each walked
    // once.
    if (remember && mVerifiedPaths.contains(path))
        return;
    namespace fs = std::filesystem;
    std::error_code error;
    // Normalising removes "." and ".." first, since neither would match an entry when the folder
    // is listed.
    const fs::path full = fs::absolute(fs::path(path), error).lexically_normal();
    fs::path prefix = full.root_path();
    for (const fs::path& component : full.relative_path()) {
        const std::string wanted = component.string();
        if (wanted.empty())
            continue; // a trailing separator
        const std::string wantedUpper = UpperBytes(wanted);
        std::string match;
        bool found = false;
        // The folder is listed because asking whether a file exists cannot reveal its stored
        // letter case. A folder that cannot be read ends the loop with nothing found, which leads
        // to the same exception as a missing component.
        for (fs::directory_iterator entry(prefix, error), end; !error && entry != end; entry.increment(error)) {
            const std::string entryName = entry->path().filename().string();
            if (UpperBytes(entryName) == wantedUpper) {
                match = entryName;
                found = true;
                break;
            }
        }
        if (!found)
            throw CException("Internal error: path doesn't exist: " + path,
                             "Kestova::JuceKestovaLib::KestovaImageManager::CheckPathCase", __LINE__);
        // With "Knob.png" wanted and "knob.png" on disk, the upper-case forms agree but the names
        // differ, so the path is refused and the message gives the disk's spelling.
        if (match != wanted) {
            const std::string message = "Path " + path + " doesn't have the right case: expected " + match;
            KLOG_WHEN_ENABLED("gui", LOG_ERROR, message);
            throw CException(message, "Kestova::JuceKestovaLib::KestovaImageManager::CheckPathCase", __LINE__);
        }
        prefix /= component;
        error.clear();
    }
    // Reached only when every component matched, so a path that failed is walked again next time.
    if (remember)
        mVerifiedPaths.insert(path);
}

// The format is chosen by the leading bytes, not by the file extension. On failure it returns
// false and leaves width and height untouched.
bool KestovaImageManager::ReadImageSize(const std::string& path, std::int32_t& width, std::int32_t& height)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    file.seekg(0, std::ios::end);
    const std::streamoff fileSize = file.tellg();
    file.seekg(0, std::ios::beg);
    // 24 bytes reach exactly to the end of the height field in a PNG header, the furthest field
    // read from this first block.
    if (fileSize < 24)
        return false;
    std::array<unsigned char, 24> b{};
    if (!file.read(reinterpret_cast<char*>(b.data()), 24))
        return false;

    std::uint32_t w = 0;
    std::uint32_t h = 0;
    if (b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) {
        // p is the file offset of the current segment's FF byte, and b[2] onwards mirrors the file
        // from there. The length field counts itself but not the two marker bytes, hence the extra
        // 2: a first segment of length 16 moves p from 2 to 20. Each step advances by at least 2,
        // so the loop ends at a frame header or at the end of the file.
        std::streamoff p = 2;
        while (!IsJpegFrameMarker(b[3])) {
            p += std::streamoff(b[4]) * 256 + b[5] + 2;
            if (p + 12 > fileSize)
                return false;
            file.seekg(p);
            if (!file.read(reinterpret_cast<char*>(b.data() + 2), 12))
                return false;
            // A segment must begin with FF; anything else means the lengths no longer lead to a
            // marker.
            if (b[2] != 0xFF)
                return false;
        }
        // After marker, length and one precision byte, a JPEG frame stores height before width,
        // high byte first.
        h = std::uint32_t(b[7]) * 256 + b[8];
        w = std::uint32_t(b[9]) * 256 + b[10];
    } else if (b[0] == 'G' && b[1] == 'I' && b[2] == 'F') {
        // GIF stores width first and low byte first: 40 01 gives 1 * 256 + 64 = 320.
        w = std::uint32_t(b[7]) * 256 + b[6];
        h = std::uint32_t(b[9]) * 256 + b[8];
    } else if (b[0] == 0x89 && b[1] == 'P' && b[2] == 'N' && b[3] == 'G' && b[4] == 0x0D && b[5] == 0x0A &&
               b[6] == 0x1A && b[7] == 0x0A && b[12] == 'I' && b[13] == 'H' && b[14] == 'D' && b[15] == 'R') {
        w = BigEndian32(&b[16]);
        h = BigEndian32(&b[20]);
    } else {
        return false;
    }
    // A header that claims more than a signed 32-bit size is malformed; refusing it keeps callers
    // from sizing components with a negative number.
    constexpr auto kLargest = static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max());
    if (w > kLargest || h > kLargest)
        return false;
    width = static_cast<std::int32_t>(w);
    height = static_cast<std::int32_t>(h);
    return true;
}

juce::Image KestovaImageManager::LoadImageFromFile(const std::string& name)
{
    KLOG_WHEN_ENABLED("gui", LOG_INFO, "[KestovaImageManager] Load image from file ", name);
    const std::string path = ResolveImagePath(name);
    if (path.empty())
        return {};
    const auto start = std::chrono::steady_clock::now();
    // Cached by JUCE under the file's hash as ImageCache::getFromFile does, but decoded by the
    // error-safe decoders.
    const juce::File file(ResourcePath::MakeAbsolute(path));
    // The hash is taken from the file's path, not its contents, so a file rewritten in place still
    // yields the old image while JUCE holds it.
    const juce::int64 hash = file.hashCode64();
    juce::Image image = juce::ImageCache::getFromHashCode(hash);
    if (!image.isValid()) {
        image = ImageDecoding::DecodeImageFile(file);
        if (image.isValid())
            juce::ImageCache::addImageToCache(image, hash);
    }
    const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    // Cache hits are counted too, but the path search is not, because the clock starts after it.
    mLoadTime += static_cast<std::int32_t>(elapsed.count());
    return image;
}

juce::Image KestovaImageManager::GetCachedImage(const std::string& name) const
{
    const auto found = mImages.find(name);
    return found == mImages.end() ? juce::Image() : found->second;
}

void KestovaImageManager::ReloadImage(const std::string& name)
{
    if (name.empty())
        return;
    const std::string replaced = Replace(name);
    const auto found = mImages.find(name);
    if (found != mImages.end()) {
        // The result is stored even when it is a null image, so a failed reload replaces the
        // previous picture.
        found->second = LoadImageFromFile(replaced);
        return;
    }
    try {
        mImages.emplace(name, LoadImageFromFile(replaced));
    } catch (const std::exception&) {
        IMAGE_ERROR("Kestova::JuceKestovaLib::KestovaImageManager::ReloadImage", "image was not found : ", replaced,
                    "(", name, ")");
    }
}

juce::Drawable* KestovaImageManager::GetDrawable(const std::string& name)
{
    if (const auto found = mDrawables.find(name); found != mDrawables.end())
        return found->second.get();
    try {
        const std::string path = ResolveImagePath(name);
        if (path.empty())
            return nullptr;
        std::unique_ptr<juce::Drawable> drawable;
        juce::FileInputStream stream(juce::File(ResourcePath::MakeAbsolute(path)));
        if (stream.openedOk()) {
            juce::MemoryBlock bytes;
            stream.readIntoMemoryBlock(bytes);
            // PNG and JPEG data goes only to ImageDecoding: if that fails, the drawable stays null
            // and JUCE's own loader is not tried. Other formats go to JUCE.
            if (ImageDecoding::IsPng(bytes.getData(), bytes.getSize()) ||
                ImageDecoding::IsJpeg(bytes.getData(), bytes.getSize())) {
                const juce::Image image = ImageDecoding::DecodeImage(bytes.getData(), bytes.getSize());
                if (image.isValid()) {
                    auto bitmap = std::make_unique<juce::DrawableImage>();
                    bitmap->setImage(image);
                    drawable = std::move(bitmap);
                }
            } else {
                drawable = juce::Drawable::createFromImageData(bytes.getData(), bytes.getSize());
            }
        }
        // A null drawable is stored as well, so a file that gave nothing is not read again for
        // this name. The empty-path return above stores nothing and is retried on each call.
        return mDrawables.insert_or_assign(name, std::move(drawable)).first->second.get();
    } catch (const std::exception&) {
        IMAGE_ERROR("Kestova::JuceKestovaLib::KestovaImageManager::GetDrawable", "drawable image was not found : ",
                    name);
        return nullptr;
    }
}

void KestovaImageManager::ReloadImageStrip(const std::string& name)
{
    const std::string replaced = Replace(name);
    const auto found = mStrips.find(name);
    if (found != mStrips.end()) {
        // Only the path is recorded and the old frames dropped; GetImageFromStrip loads frames one
        // at a time when asked.
        found->second.path = replaced;
        found->second.frames.clear();
        return;
    }
    try {
        mStrips.emplace(name, Strip{replaced, {}});
    } catch (const std::exception&) {
        IMAGE_ERROR("Kestova::JuceKestovaLib::KestovaImageManager::ReloadImageStrip", "image was not found : ",
                    replaced, "(", name, ")");
    }
}

juce::Image KestovaImageManager::GetImageFromStrip(const std::string& name, std::uint32_t frame)
{
    auto strip = mStrips.find(name);
    if (strip == mStrips.end()) {
        ReloadImageStrip(name);
        strip = mStrips.find(name);
        if (strip == mStrips.end())
            return {};
    }
    if (const auto loaded = strip->second.frames.find(frame); loaded != strip->second.frames.end())
        return loaded->second;
    // Only valid frames are stored, so a missing frame is looked up and logged again on every
    // request.
    const std::string file = ResourcePath::NumberedFileName(strip->second.path, frame);
    juce::Image image = LoadImageFromFile(file);
    if (image.isValid()) {
        strip->second.frames.emplace(frame, image);
        return image;
    }
    IMAGE_ERROR("Kestova::JuceKestovaLib::KestovaImageManager::GetImageFromStrip", "image was not found : ", file,
                "(", name, ")");
    return {};
}

void KestovaImageManager::SetSkin(const std::string& skin)
{
    // The variable must be written before ReloadAllImages runs, since the reload resolves names
    // through it. Setting the current skin again reloads nothing.
    mPathVariables[kSkinVariable] = skin;
    if (mCurrentSkin == skin)
        return;
    mCurrentSkin = skin;
    ReloadAllImages();
}

void KestovaImageManager::SetResolution(const std::string& resolution)
{
    mPathVariables[kSizeVariable] = resolution;
    if (mCurrentResolution == resolution)
        return;
    mCurrentResolution = resolution;
    ReloadAllImages();
}

void KestovaImageManager::InitImageRoot()
{
    Resources* resources = Resources::GetInstance();
    std::string shared = ResourcePath::Join(ResourcePath::Join(resources->GetProgramDataFolder(), "Kestova"), "Shared");
    std::error_code error;
    // The shared folder under the program data folder is preferred; otherwise a "Shared" folder
    // beside the resources folder is used, without checking that it exists. No reload follows, so
    // images already cached stay as they are.
    if (!std::filesystem::is_directory(std::filesystem::path(shared), error))
        shared = ResourcePath::Join(GetParentDirectory(resources->GetResourcesFolder()), "Shared");
    if (shared != mSharedFolder) {
        mSharedFolder = shared;
        mPathVariables[kSharedVariable] = shared;
    }
}

void KestovaImageManager::ReloadAllImages()
{
    // Names without a variable keep their images, because their replaced path cannot change. Only
    // the values are assigned, never the keys, so iterating stays valid.
    for (auto& [name, image] : mImages)
        if (HasPathVariable(name))
            image = LoadImageFromFile(Replace(name));
    for (auto& [name, strip] : mStrips) {
        if (HasPathVariable(name)) {
            strip.path = Replace(name);
            strip.frames.clear();
        }
    }
    // This comes last: once the maps have let go of the old images, JUCE's cache can drop those
    // that nobody else holds.
    juce::ImageCache::releaseUnusedImages();
}

bool IsFullyTransparent(const juce::Image& image)
{
    if (!image.isValid())
        return true;
    // Stops at the first pixel with any alpha, so only a fully transparent image is scanned to the
    // end. An image without an alpha channel reads as opaque and returns false at once.
    const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::readOnly);
    for (int x = 0; x < image.getWidth(); ++x)
        for (int y = 0; y < image.getHeight(); ++y)
            if (pixels.getPixelColour(x, y).getAlpha() != 0)
                return false;
    return true;
}

} // namespace Kestova::JuceKestovaLib
