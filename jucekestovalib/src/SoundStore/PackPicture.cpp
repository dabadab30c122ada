// A pack's picture is read from outside: it is taken apart and checked whole before the PNG
// decoder sees it, since the decoder's own error path is not one to lean on (a file it refuses
// half way can take the process down). Only what a plain PNG needs goes on to the decoder: the
// header, the palette and the image data, each chunk's CRC checked, the image data inflated here
// to exactly the size the header gives, every row's filter known and the stream's checksum right.

#include "jucekestovalib/src/SoundStore/StoreViews.h"

#include "basictools/log/Log.h"

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <mutex>
#include <set>
#include <system_error>

namespace Kestova::SoundStore {

namespace fs = std::filesystem;

namespace {

// Checked against the size on disk before the file is opened, so at most 4,194,304 bytes are read
// into memory.
constexpr std::uintmax_t kMaxPictureBytes = 4u << 20;
// Bounds the buffer for the inflated data too: at 16 bits and four channels, 2048 rows of 16384 +
// 1 bytes come to 33,556,480 bytes.
constexpr std::uint32_t kMaxPictureSide = 2048;

// Big-endian, as PNG stores its numbers. Each byte goes through uint8_t first, since a signed char
// such as 0xff would otherwise smear its sign over the higher bits. There is no bounds check: the
// caller must know that four bytes exist at `at`.
std::uint32_t Read32(const std::string& bytes, std::size_t at)
{
    return (static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at])) << 24) |
           (static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at + 1])) << 16) |
           (static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at + 2])) << 8) |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at + 3]));
}

void Append32(std::string& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>((value >> shift) & 0xff);
}

// PNG's CRC-32, a byte at a time through a table that is built once, on the first call. Both the
// check of incoming chunks and the writing of outgoing ones rely on it.
std::uint32_t Crc32(const char* data, std::size_t size)
{
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) != 0 ? 0xedb88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    std::uint32_t crc = 0xffffffffu;
    for (std::size_t i = 0; i < size; ++i)
        crc = table[(crc ^ static_cast<std::uint8_t>(data[i])) & 0xff] ^ (crc >> 8);
    return crc ^ 0xffffffffu;
}

// The checksum that ends a zlib stream, taken over the inflated bytes. Reducing at every step
// keeps both sums below 65521, so neither can overflow; the single byte 97 gives a = 98 and b =
// 98, thus 0x00620062.
std::uint32_t Adler32(const std::string& data)
{
    std::uint32_t a = 1, b = 0;
    for (const char c : data) {
        a = (a + static_cast<std::uint8_t>(c)) % 65521u;
        b = (b + a) % 65521u;
    }
    return (b << 16) | a;
}

// The length field counts the data alone, while the CRC covers type and data; an empty IEND
// therefore still takes 12 bytes.
void AppendChunk(std::string& out, const std::string& type, const std::string& data)
{
    Append32(out, static_cast<std::uint32_t>(data.size()));
    const std::string body = type + data;
    out += body;
    Append32(out, Crc32(body.data(), body.size()));
}

// The plain PNG of `bytes` (header, palette, image data, end) when every check holds; else
// false with the reason.
bool CheckedPng(const std::string& bytes, std::string& plain, std::string& why)
{
    static const std::string kSignature("\x89PNG\r\n\x1a\n", 8);
    if (bytes.compare(0, kSignature.size(), kSignature) != 0) {
        why = "it is no PNG picture";
        return false;
    }
    std::string header, palette, data;
    bool ended = false;
    // `at` never passes the end of the file, because a chunk is stepped over only after its whole
    // length was found to fit; the unsigned subtraction below thus cannot wrap. Whatever follows
    // IEND is ignored.
    for (std::size_t at = kSignature.size(); !ended;) {
        if (bytes.size() - at < 12) {
            why = "it ends inside a chunk";
            return false;
        }
        const std::uint32_t length = Read32(bytes, at);
        // Compared by subtraction, so a length near 2^32 cannot overflow a sum. In a file of 100
        // bytes the chunk at 8 may hold at most 80.
        if (length > bytes.size() - at - 12) {
            why = "a chunk is longer than the file";
            return false;
        }
        const std::string type = bytes.substr(at + 4, 4);
        if (Crc32(bytes.data() + at + 4, length + 4) != Read32(bytes, at + 8 + length)) {
            why = "the " + type + " chunk's CRC is wrong";
            return false;
        }
        const std::string content = bytes.substr(at + 8, length);
        // An empty `header` doubles as "no IHDR seen yet", which forces IHDR to come first.
        if (header.empty() && type != "IHDR") {
            why = "it does not begin with its header";
            return false;
        }
        // The image data may be spread over several IDAT chunks that form one zlib stream, hence
        // the appending; it is written back as a single chunk.
        if (type == "IHDR")
            header = content;
        else if (type == "PLTE")
            palette = content;
        else if (type == "IDAT")
            data += content;
        else if (type == "IEND")
            ended = true;
        else if ((static_cast<std::uint8_t>(type[0]) & 0x20) == 0) {
            // Bit 0x20 is the lower-case bit of the first letter. A capital marks a chunk a
            // decoder must understand, so an unknown one refuses the picture; a lower-case one
            // such as tEXt is dropped without a word.
            why = "it needs the chunk " + type;
            return false;
        }
        at += 12 + length;
    }
    if (header.size() != 13) {
        why = "its header is not one";
        return false;
    }
    const std::uint32_t width = Read32(header, 0), height = Read32(header, 4);
    const int depth = static_cast<std::uint8_t>(header[8]), colour = static_cast<std::uint8_t>(header[9]);
    if (width == 0 || height == 0 || width > kMaxPictureSide || height > kMaxPictureSide) {
        why = "it is " + std::to_string(width) + " x " + std::to_string(height) + " pixels (at most " +
              std::to_string(kMaxPictureSide) + " a side)";
        return false;
    }
    int channels = 0;
    bool depthOk = false;
    switch (colour) {
    case 0:
        channels = 1;
        depthOk = depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
        break;
    case 3:
        channels = 1;
        depthOk = depth == 1 || depth == 2 || depth == 4 || depth == 8;
        break;
    case 2:
    case 4:
    case 6:
        channels = colour == 2 ? 3 : colour == 4 ? 2 : 4;
        depthOk = depth == 8 || depth == 16;
        break;
    default:
        break;
    }
    // Interlacing has to be refused here because the size computed below holds only for rows
    // stored one after the other.
    if (!depthOk || header[10] != 0 || header[11] != 0 || header[12] != 0) {
        why = "its format is not a plain one (colour " + std::to_string(colour) + ", depth " + std::to_string(depth) +
              ", interlaced or unknown methods)";
        return false;
    }
    if (colour == 3 && (palette.empty() || palette.size() % 3 != 0 || palette.size() > 768)) {
        why = "its palette is not one";
        return false;
    }
    // Rows are padded to whole bytes and preceded by one filter byte: 10 pixels of 1 bit take (10
    // + 7) / 8 = 2 bytes, and 4 such rows inflate to 4 * 3 = 12.
    const std::uint64_t rowBytes = (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(channels * depth) + 7) / 8;
    const std::uint64_t expected = static_cast<std::uint64_t>(height) * (rowBytes + 1);
    // Two bytes of zlib header and four of checksum are the least a stream has; this also keeps
    // the read of the last four bytes in range.
    if (data.size() < 6) {
        why = "it holds no image data";
        return false;
    }
    juce::MemoryInputStream compressed(data.data(), data.size(), false);
    juce::GZIPDecompressorInputStream inflater(compressed);
    // One byte more than expected, so a stream that inflates to too much shows up as a wrong count
    // instead of being cut to the right size.
    std::string pixels(static_cast<std::size_t>(expected) + 1, '\0');
    std::size_t got = 0;
    while (got < pixels.size()) {
        const int read = inflater.read(pixels.data() + got, static_cast<int>(std::min<std::size_t>(pixels.size() - got, 1 << 16)));
        if (read <= 0)
            break;
        got += static_cast<std::size_t>(read);
    }
    pixels.resize(got);
    if (got != expected) {
        why = "its image data inflates to " + std::to_string(got) + " bytes, not " + std::to_string(expected);
        return false;
    }
    // The first byte of each row names its filter, and PNG defines 0 to 4. The indexing is in
    // range only because the exact size was checked just before.
    for (std::uint64_t row = 0; row < height; ++row)
        if (static_cast<std::uint8_t>(pixels[static_cast<std::size_t>(row * (rowBytes + 1))]) > 4) {
            why = "a row's filter is unknown";
            return false;
        }
    if (Adler32(pixels) != Read32(data, data.size() - 4)) {
        why = "its image data's checksum is wrong";
        return false;
    }
    plain = kSignature;
    AppendChunk(plain, "IHDR", header);
    // A palette is required for colour 3 and a mere suggestion for 2 and 6; PNG forbids one with
    // the grey types 0 and 4, so there it is left out.
    if (!palette.empty() && (colour == 2 || colour == 3 || colour == 6))
        AppendChunk(plain, "PLTE", palette);
    AppendChunk(plain, "IDAT", data);
    AppendChunk(plain, "IEND", "");
    return true;
}

} // namespace

juce::Image LoadPackPicture(const fs::path& path)
{
    // Shared by all calls: a path is logged only the first time it is refused, though every
    // refusal returns an invalid image. The mutex guards the set against concurrent callers.
    static std::mutex lock;
    static std::set<std::string> reported;
    auto refuse = [&](const std::string& why) {
        const std::lock_guard<std::mutex> guard(lock);
        if (reported.insert(path.string()).second)
            LogWarning("gui", "Store: the pack picture " + path.string() + " is not shown: " + why + "\n");
        return juce::Image();
    };
    std::error_code code;
    const std::uintmax_t size = fs::file_size(path, code);
    if (code)
        return refuse(code.message());
    if (size == 0 || size > kMaxPictureBytes)
        return refuse("its size is " + std::to_string(size) + " bytes");
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Also catches a file that could not be opened: it yields no bytes, and `size` is known not to
    // be 0.
    if (bytes.size() != size)
        return refuse("it could not be read");
    std::string plain, why;
    if (!CheckedPng(bytes, plain, why))
        return refuse(why);
    // The stream refers to the bytes of `plain` without copying them, so `plain` must outlive the
    // decoding.
    juce::MemoryInputStream stream(plain.data(), plain.size(), false);
    const juce::Image image = juce::PNGImageFormat().decodeImage(stream);
    if (!image.isValid())
        return refuse("it does not decode");
    return image;
}

} // namespace Kestova::SoundStore
