#include "XWindowAccess.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>

#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace Zeph::HostTool::XWindow {

namespace {
Display* gDisplay = nullptr;
Damage gDamage = 0;
int gDamageEventBase = 0;
constexpr int kDragSteps = 12;
constexpr int kClickHoldPumps = 5;

// A desktop application's JUCE installs a handler that ignores X errors (a bare X server lacks
// the window manager's atoms, say); a JUCE host without a JUCE application installs none, and
// Xlib's default handler ends the process.
int IgnoreError(Display*, XErrorEvent*)
{
    return 0;
}

// The connection's server went away (a test's own server stopped while the connection was left
// open). Xlib's default ends the process with "XIO: fatal IO error"; here the loss is reported and
// the connection counted as lost: it is dropped (not closed: its socket is gone) and the next Open
// makes a new one, so a program that goes on (the next test) is not ended by the last one's server.
bool gLost = false;

// Called (for this connection alone) after the IO error handler below; returning lets the call
// that found the loss fail instead of ending the process.
void LeaveLostConnection(Display* display, void*)
{
    std::fprintf(stderr, "X connection to %s lost: dropped, the next Open makes a new one\n",
                 display != nullptr ? DisplayString(display) : "?");
    gLost = true;
}

// Xlib's default IO error handler ends the process itself, before any connection's exit handler:
// this one only reports. A connection without an exit handler of its own (JUCE's, in the host)
// still ends the process after it, as before; a JUCE that installs its own handler later keeps it.
int ReportIoError(Display* display)
{
    std::fprintf(stderr, "X IO error on %s\n", display != nullptr ? DisplayString(display) : "?");
    return 0;
}
} // namespace

namespace {
// The test host reads a window while a step settles, every few milliseconds: through the
// server's shared memory (MIT-SHM) a read is one copy in the server, where XGetImage sends the
// whole area through the connection (about ten times the CPU for an editor's window, on the
// server's side and on ours). A server without the extension, or one that refuses the segment
// (another machine's), is read with XGetImage.
struct SharedImage
{
    XShmSegmentInfo segment{};
    XImage* image = nullptr;
    bool refused = false;
};
SharedImage gShared;
std::mutex gSharedMutex;

void ReleaseShared()
{
    if (gShared.image == nullptr)
        return;
    XShmDetach(gDisplay, &gShared.segment);
    XSync(gDisplay, False);
    XDestroyImage(gShared.image);
    shmdt(gShared.segment.shmaddr);
    gShared.image = nullptr;
}

// An image of at least width x height pixels in a segment the server has attached; null when
// shared memory cannot be used.
XImage* SharedImageOf(Window root, int width, int height)
{
    if (gShared.refused)
        return nullptr;
    if (gShared.image != nullptr && gShared.image->width >= width && gShared.image->height >= height)
        return gShared.image;
    ReleaseShared();
    if (XShmQueryExtension(gDisplay) == False) {
        gShared.refused = true;
        return nullptr;
    }
    XWindowAttributes rootAttributes;
    if (XGetWindowAttributes(gDisplay, root, &rootAttributes) == 0)
        return nullptr;
    XImage* image = XShmCreateImage(gDisplay, rootAttributes.visual, static_cast<unsigned>(rootAttributes.depth),
                                    ZPixmap, nullptr, &gShared.segment, static_cast<unsigned>(width),
                                    static_cast<unsigned>(height));
    if (image == nullptr) {
        gShared.refused = true;
        return nullptr;
    }
    const std::size_t bytes = static_cast<std::size_t>(image->bytes_per_line) * static_cast<std::size_t>(image->height);
    gShared.segment.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (gShared.segment.shmid < 0) {
        XDestroyImage(image);
        gShared.refused = true;
        return nullptr;
    }
    void* address = shmat(gShared.segment.shmid, nullptr, 0);
    // Removed now: the segment lives until the server and this process have detached it, also
    // when the process ends without releasing it.
    shmctl(gShared.segment.shmid, IPC_RMID, nullptr);
    if (address == reinterpret_cast<void*>(-1)) {
        XDestroyImage(image);
        gShared.refused = true;
        return nullptr;
    }
    gShared.segment.shmaddr = static_cast<char*>(address);
    gShared.segment.readOnly = False;
    image->data = gShared.segment.shmaddr;
    gShared.image = image;
    if (XShmAttach(gDisplay, &gShared.segment) == False) {
        XDestroyImage(image);
        shmdt(address);
        gShared.image = nullptr;
        gShared.refused = true;
        return nullptr;
    }
    XSync(gDisplay, False);
    return image;
}

// The pixel values of a 32-bit image in the usual layout (8 bits each of red, green, blue) are
// read directly; any other layout through XGetPixel.
bool DirectLayout(const XImage& image)
{
    return image.bits_per_pixel == 32 && image.byte_order == LSBFirst && image.red_mask == 0xFF0000u
           && image.green_mask == 0xFF00u && image.blue_mask == 0xFFu;
}

// Copies the image's top left columns x rows into `pixels` at (atX, atY), a row being `stride`
// pixels long.
void CopyPixels(XImage& image, int columns, int rows, std::vector<std::uint32_t>& pixels, int atX, int atY,
                int stride)
{
    const bool direct = DirectLayout(image);
    for (int y = 0; y < rows; ++y) {
        std::uint32_t* to = pixels.data() + static_cast<std::size_t>(y + atY) * static_cast<std::size_t>(stride)
                            + static_cast<std::size_t>(atX);
        if (direct) {
            const char* from = image.data + static_cast<std::ptrdiff_t>(y) * image.bytes_per_line;
            for (int x = 0; x < columns; ++x) {
                std::uint32_t pixel;
                std::memcpy(&pixel, from + static_cast<std::ptrdiff_t>(x) * 4, sizeof(pixel));
                to[x] = 0xFF000000u | (pixel & 0xFFFFFFu);
            }
        } else {
            for (int x = 0; x < columns; ++x)
                to[x] = 0xFF000000u | static_cast<std::uint32_t>(XGetPixel(&image, x, y) & 0xFFFFFFu);
        }
    }
}

} // namespace

bool Open()
{
    if (gDisplay != nullptr && gLost) {
        // Its memory is left: freeing it would write to the dead socket.
        gDisplay = nullptr;
        gDamage = 0;
        gShared = SharedImage{};
    }
    if (gDisplay != nullptr)
        return true;
    // Before any other Xlib call: the host's and the plug-in's JUCE use Xlib from two threads.
    XInitThreads();
    XSetErrorHandler(IgnoreError);
    XSetIOErrorHandler(ReportIoError);
    gLost = false;
    gDisplay = XOpenDisplay(nullptr);
    if (gDisplay != nullptr)
        XSetIOErrorExitHandler(gDisplay, LeaveLostConnection, nullptr);
    return gDisplay != nullptr;
}

bool Lost()
{
    return gLost;
}

void Close()
{
    if (gLost) {
        gDisplay = nullptr;
        gDamage = 0;
        gShared = SharedImage{};
        gLost = false;
        return;
    }
    StopDamageCount();
    if (gDisplay != nullptr) {
        std::lock_guard<std::mutex> lock(gSharedMutex);
        ReleaseShared();
    }
    if (gDisplay != nullptr)
        XCloseDisplay(gDisplay);
    gDisplay = nullptr;
}

namespace {
// Reads the root window's area at (left, top), columns x rows, into `pixels` at (atX, atY).
bool ReadRoot(Window root, int left, int top, int columns, int rows, std::vector<std::uint32_t>& pixels, int atX,
              int atY, int stride)
{
    {
        std::lock_guard<std::mutex> lock(gSharedMutex);
        if (XImage* shared = SharedImageOf(root, columns, rows); shared != nullptr) {
            // The image's own size is what the server fills: read into an image of the area's size
            // that shares the segment's memory.
            XImage area = *shared;
            area.width = columns;
            area.height = rows;
            area.bytes_per_line = (columns * area.bits_per_pixel + area.bitmap_pad - 1) / area.bitmap_pad
                                  * (area.bitmap_pad / 8);
            if (XShmGetImage(gDisplay, root, &area, left, top, AllPlanes) != False) {
                CopyPixels(area, columns, rows, pixels, atX, atY, stride);
                return true;
            }
            // Refused (a segment the server cannot attach): read the slow way from now on.
            ReleaseShared();
            gShared.refused = true;
        }
    }
    XImage* image = XGetImage(gDisplay, root, left, top, static_cast<unsigned>(columns), static_cast<unsigned>(rows),
                              AllPlanes, ZPixmap);
    if (image == nullptr)
        return false;
    CopyPixels(*image, columns, rows, pixels, atX, atY, stride);
    XDestroyImage(image);
    return true;
}
// The window's attributes, once the server has taken every request before: false when there is
// no display, no window or it is not shown.
bool ViewableWindow(unsigned long window, XWindowAttributes& attributes)
{
    if (!Open() || window == 0)
        return false;
    XSync(gDisplay, False);
    return XGetWindowAttributes(gDisplay, window, &attributes) != 0 && attributes.map_state == IsViewable;
}
} // namespace

bool Capture(unsigned long window, int& width, int& height, std::vector<std::uint32_t>& pixels)
{
    XWindowAttributes attributes;
    if (!ViewableWindow(window, attributes))
        return false;
    width = attributes.width;
    height = attributes.height;
    // Read from the root window: what the screen shows, child windows of other clients included.
    // Only the part on the screen can be read; the rest of a window larger than the screen reads
    // black.
    int rootX = 0;
    int rootY = 0;
    Window child = 0;
    XTranslateCoordinates(gDisplay, window, attributes.root, 0, 0, &rootX, &rootY, &child);
    XWindowAttributes rootAttributes;
    if (XGetWindowAttributes(gDisplay, attributes.root, &rootAttributes) == 0)
        return false;
    const int left = std::max(0, rootX);
    const int top = std::max(0, rootY);
    const int right = std::min(rootAttributes.width, rootX + width);
    const int bottom = std::min(rootAttributes.height, rootY + height);
    if (right <= left || bottom <= top)
        return false;
    pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0xFF000000u);
    return ReadRoot(attributes.root, left, top, right - left, bottom - top, pixels, left - rootX, top - rootY, width);
}

bool CapturePixel(unsigned long window, int x, int y, std::uint32_t& pixel)
{
    XWindowAttributes attributes;
    if (!ViewableWindow(window, attributes))
        return false;
    if (x < 0 || y < 0 || x >= attributes.width || y >= attributes.height)
        return false;
    int rootX = 0;
    int rootY = 0;
    Window child = 0;
    XTranslateCoordinates(gDisplay, window, attributes.root, x, y, &rootX, &rootY, &child);
    XWindowAttributes rootAttributes;
    if (XGetWindowAttributes(gDisplay, attributes.root, &rootAttributes) == 0)
        return false;
    std::vector<std::uint32_t> one(1, 0xFF000000u);
    // Off the screen a window pixel reads black, as in a whole window's capture.
    if (rootX >= 0 && rootY >= 0 && rootX < rootAttributes.width && rootY < rootAttributes.height
        && !ReadRoot(attributes.root, rootX, rootY, 1, 1, one, 0, 0, 1))
        return false;
    pixel = one[0];
    return true;
}

namespace {
bool HasXTest()
{
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    return Open() && XTestQueryExtension(gDisplay, &eventBase, &errorBase, &major, &minor);
}

// Window pixel (x, y) on the screen: its root window's coordinates and the screen's number. False
// without XTEST or when the window's attributes cannot be read.
struct ScreenPoint
{
    Window root = 0;
    int x = 0;
    int y = 0;
    int screen = 0;
};
bool ToScreen(unsigned long window, int x, int y, ScreenPoint& point)
{
    if (window == 0 || !HasXTest())
        return false;
    XWindowAttributes attributes;
    if (XGetWindowAttributes(gDisplay, window, &attributes) == 0)
        return false;
    Window child = 0;
    point.root = attributes.root;
    XTranslateCoordinates(gDisplay, window, attributes.root, x, y, &point.x, &point.y, &child);
    point.screen = XScreenNumberOfScreen(attributes.screen);
    return true;
}

// Whether the server has the DAMAGE extension (its event base then set).
bool HasDamage()
{
    int errorBase = 0;
    return Open() && XDamageQueryExtension(gDisplay, &gDamageEventBase, &errorBase);
}
} // namespace

bool Drag(unsigned long window, int x, int y, int dy, const std::function<void()>& pump)
{
    return Press(window, 1, x, y, 0, dy, pump);
}

bool Press(unsigned long window, int button, int x, int y, int dx, int dy, const std::function<void()>& pump)
{
    ScreenPoint at;
    if (!ToScreen(window, x, y, at))
        return false;
    const int rootX = at.x;
    const int rootY = at.y;
    const int screen = at.screen;
    const auto flush = [&] {
        XFlush(gDisplay);
        pump();
    };
    XTestFakeMotionEvent(gDisplay, screen, rootX, rootY, CurrentTime);
    flush();
    XTestFakeButtonEvent(gDisplay, static_cast<unsigned>(button), True, CurrentTime);
    flush();
    // A click is held as a hand holds it: JUCE's menus poll the buttons' state, and a press
    // shorter than their poll period would go unseen.
    if (dx == 0 && dy == 0)
        for (int hold = 0; hold < kClickHoldPumps; ++hold)
            pump();
    if (dx != 0 || dy != 0)
        for (int step = 1; step <= kDragSteps; ++step) {
            XTestFakeMotionEvent(gDisplay, screen, rootX + dx * step / kDragSteps, rootY + dy * step / kDragSteps,
                                 CurrentTime);
            flush();
        }
    XTestFakeButtonEvent(gDisplay, static_cast<unsigned>(button), False, CurrentTime);
    flush();
    return true;
}

bool Button(unsigned long window, int button, int x, int y, bool down, const std::function<void()>& pump)
{
    ScreenPoint at;
    if (!ToScreen(window, x, y, at))
        return false;
    const int rootX = at.x;
    const int rootY = at.y;
    XTestFakeMotionEvent(gDisplay, at.screen, rootX, rootY, CurrentTime);
    XFlush(gDisplay);
    pump();
    XTestFakeButtonEvent(gDisplay, static_cast<unsigned>(button), down ? True : False, CurrentTime);
    XFlush(gDisplay);
    pump();
    return true;
}

bool Tap(unsigned long window, int x, int y, const std::function<void()>& pump)
{
    ScreenPoint at;
    if (!ToScreen(window, x, y, at))
        return false;
    XTestFakeMotionEvent(gDisplay, at.screen, at.x, at.y, CurrentTime);
    XSync(gDisplay, False);
    pump();
    XTestFakeButtonEvent(gDisplay, 1, True, CurrentTime);
    XTestFakeButtonEvent(gDisplay, 1, False, CurrentTime);
    XSync(gDisplay, False);
    pump();
    return true;
}

bool Move(unsigned long window, int x, int y, const std::function<void()>& pump)
{
    ScreenPoint at;
    if (!ToScreen(window, x, y, at))
        return false;
    const int rootX = at.x;
    const int rootY = at.y;
    Window root = 0;
    Window child = 0;
    int fromX = 0;
    int fromY = 0;
    int windowX = 0;
    int windowY = 0;
    unsigned mask = 0;
    XQueryPointer(gDisplay, at.root, &root, &child, &fromX, &fromY, &windowX, &windowY, &mask);
    const int screen = at.screen;
    for (int step = 1; step <= kDragSteps; ++step) {
        XTestFakeMotionEvent(gDisplay, screen, fromX + (rootX - fromX) * step / kDragSteps,
                             fromY + (rootY - fromY) * step / kDragSteps, CurrentTime);
        XFlush(gDisplay);
        pump();
    }
    return true;
}

namespace {

void SendKey(unsigned keycode, bool down, const std::function<void()>& pump)
{
    XTestFakeKeyEvent(gDisplay, keycode, down ? True : False, CurrentTime);
    XFlush(gDisplay);
    pump();
}

// The key and shift level that type `keysym` in the current keyboard map; false when none does.
bool FindKey(KeySym keysym, unsigned& keycode, bool& shifted)
{
    int minCode = 0;
    int maxCode = 0;
    XDisplayKeycodes(gDisplay, &minCode, &maxCode);
    int perCode = 0;
    KeySym* map = XGetKeyboardMapping(gDisplay, static_cast<KeyCode>(minCode), maxCode - minCode + 1, &perCode);
    if (map == nullptr)
        return false;
    bool found = false;
    for (int level = 0; level < std::min(2, perCode) && !found; ++level)
        for (int code = minCode; code <= maxCode && !found; ++code)
            if (map[(code - minCode) * perCode + level] == keysym) {
                keycode = static_cast<unsigned>(code);
                shifted = level == 1;
                found = true;
            }
    XFree(map);
    return found;
}

// The keysym of a Unicode code point: Latin-1 keysyms are the code points themselves, the rest
// the code point with the Unicode keysym flag.
KeySym KeysymOfCodePoint(unsigned codePoint)
{
    if (codePoint == '\n')
        return XK_Return;
    if (codePoint == '\t')
        return XK_Tab;
    if ((codePoint >= 0x20 && codePoint <= 0x7E) || (codePoint >= 0xA0 && codePoint <= 0xFF))
        return codePoint;
    return 0x01000000u | codePoint;
}

// The code points of UTF-8 text; false on a malformed sequence.
bool DecodeUtf8(const std::string& text, std::vector<unsigned>& codePoints)
{
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const int length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || i + static_cast<std::size_t>(length) > text.size())
            return false;
        unsigned codePoint = length == 1 ? lead : lead & (0x7Fu >> length);
        for (int k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            if ((next >> 6) != 0x2)
                return false;
            codePoint = (codePoint << 6) | (next & 0x3Fu);
        }
        codePoints.push_back(codePoint);
        i += static_cast<std::size_t>(length);
    }
    return true;
}

} // namespace

bool Key(const std::string& keys, KeyAction action, const std::function<void()>& pump, std::string& error)
{
    if (!HasXTest()) {
        error = "no XTEST extension";
        return false;
    }
    std::vector<unsigned> codes;
    std::size_t start = 0;
    while (start <= keys.size()) {
        std::size_t plus = keys.find('+', start);
        // A lone "+" or a trailing one names the plus key itself.
        if (plus == start)
            plus = keys.find('+', start + 1);
        const std::string name = keys.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
        // Two or more digits name a key by its keycode (its place on the keyboard, whatever the
        // layout types there); a single digit is the digit's keysym.
        if (name.size() >= 2 && name.find_first_not_of("0123456789") == std::string::npos) {
            const int keycode = std::atoi(name.c_str());
            if (keycode < 8 || keycode > 255) {
                error = "no keycode " + name + " (8 to 255)";
                return false;
            }
            codes.push_back(static_cast<unsigned>(keycode));
            if (plus == std::string::npos)
                break;
            start = plus + 1;
            continue;
        }
        const KeySym keysym = name == "+" ? XK_plus : XStringToKeysym(name.c_str());
        unsigned keycode = 0;
        bool shifted = false;
        if (keysym == NoSymbol) {
            error = "no keysym \"" + name + "\"";
            return false;
        }
        if (!FindKey(keysym, keycode, shifted)) {
            keycode = XKeysymToKeycode(gDisplay, keysym);
            if (keycode == 0) {
                error = "no key types \"" + name + "\"";
                return false;
            }
        }
        codes.push_back(keycode);
        if (plus == std::string::npos)
            break;
        start = plus + 1;
    }
    if (action != KeyAction::kUp)
        for (unsigned code : codes)
            SendKey(code, true, pump);
    if (action != KeyAction::kDown)
        for (auto it = codes.rbegin(); it != codes.rend(); ++it)
            SendKey(*it, false, pump);
    return true;
}

bool Type(const std::string& text, const std::function<void()>& pump, std::string& error)
{
    if (!HasXTest()) {
        error = "no XTEST extension";
        return false;
    }
    std::vector<unsigned> codePoints;
    if (!DecodeUtf8(text, codePoints)) {
        error = "the text is not UTF-8";
        return false;
    }
    const unsigned shift = XKeysymToKeycode(gDisplay, XK_Shift_L);
    for (unsigned codePoint : codePoints) {
        unsigned keycode = 0;
        bool shifted = false;
        if (!FindKey(KeysymOfCodePoint(codePoint), keycode, shifted) || (shifted && shift == 0)) {
            char name[16];
            std::snprintf(name, sizeof(name), "U+%04X", codePoint);
            error = std::string("no key types ") + name;
            return false;
        }
        if (shifted)
            SendKey(shift, true, pump);
        SendKey(keycode, true, pump);
        SendKey(keycode, false, pump);
        if (shifted)
            SendKey(shift, false, pump);
    }
    return true;
}

bool CaptureScreen(int& width, int& height, std::vector<std::uint32_t>& pixels)
{
    if (!Open())
        return false;
    XSync(gDisplay, False);
    return Capture(DefaultRootWindow(gDisplay), width, height, pixels);
}

void Sync()
{
    if (Open())
        XSync(gDisplay, False);
}

void ParkPointer()
{
    if (!Open())
        return;
    const Window root = DefaultRootWindow(gDisplay);
    XWarpPointer(gDisplay, None, root, 0, 0, 0, 0, 0, 0);
    XFlush(gDisplay);
}

std::vector<unsigned long> ShownTopLevels()
{
    std::vector<unsigned long> shown;
    if (!Open())
        return shown;
    XSync(gDisplay, False);
    ::Window root = 0;
    ::Window parent = 0;
    ::Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(gDisplay, DefaultRootWindow(gDisplay), &root, &parent, &children, &count) == 0)
        return shown;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(gDisplay, children[i], &attributes) != 0 && attributes.map_state == IsViewable)
            shown.push_back(children[i]);
    }
    if (children != nullptr)
        XFree(children);
    return shown;
}

int CountDescendants(unsigned long window)
{
    if (!Open() || window == 0)
        return 0;
    ::Window root = 0;
    ::Window parent = 0;
    ::Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(gDisplay, window, &root, &parent, &children, &count) == 0)
        return 0;
    int total = static_cast<int>(count);
    for (unsigned int i = 0; i < count; ++i)
        total += CountDescendants(children[i]);
    if (children != nullptr)
        XFree(children);
    return total;
}

bool StartDamageCount(unsigned long window)
{
    if (!Open() || window == 0)
        return false;
    StopDamageCount();
    if (!HasDamage())
        return false;
    gDamage = XDamageCreate(gDisplay, window, XDamageReportRawRectangles);
    XSync(gDisplay, False);
    // Reports queued before the start are not counted.
    XEvent event;
    while (XCheckTypedEvent(gDisplay, gDamageEventBase + XDamageNotify, &event))
        ;
    return gDamage != 0;
}

void PollDamage(DamageCount& count)
{
    if (gDisplay == nullptr || gDamage == 0)
        return;
    XSync(gDisplay, False);
    XEvent event;
    while (XCheckTypedEvent(gDisplay, gDamageEventBase + XDamageNotify, &event)) {
        const auto* damage = reinterpret_cast<const XDamageNotifyEvent*>(&event);
        if (damage->damage != gDamage)
            continue;
        ++count.reports;
        count.pixels += static_cast<long long>(damage->area.width) * damage->area.height;
    }
}

void StopDamageCount()
{
    if (gDisplay == nullptr || gDamage == 0)
        return;
    XDamageDestroy(gDisplay, gDamage);
    XSync(gDisplay, False);
    gDamage = 0;
}

bool Handled(unsigned long window, int x, int y, int timeoutMs)
{
    if (window == 0 || gDamage != 0 || !HasDamage())
        return false;
    // The windows under the point below `window` (the embedded editor's and any of its own), each
    // with the point in its own pixels.
    struct Under
    {
        Window window;
        int x;
        int y;
    };
    std::vector<Under> chain;
    Window at = window;
    int atX = x;
    int atY = y;
    Window child = 0;
    int same = 0;
    XTranslateCoordinates(gDisplay, at, at, atX, atY, &same, &same, &child);
    while (child != 0 && chain.size() < 16) {
        Window next = 0;
        int childX = 0;
        int childY = 0;
        if (XTranslateCoordinates(gDisplay, at, child, atX, atY, &childX, &childY, &next) == 0)
            break;
        chain.push_back({child, childX, childY});
        at = child;
        atX = childX;
        atY = childY;
        child = next;
    }
    if (chain.empty())
        return false;
    const Damage damage = XDamageCreate(gDisplay, window, XDamageReportRawRectangles);
    XSync(gDisplay, False);
    XEvent event;
    while (XCheckTypedEvent(gDisplay, gDamageEventBase + XDamageNotify, &event))
        ;
    for (const Under& under : chain) {
        XEvent expose{};
        expose.xexpose.type = Expose;
        expose.xexpose.display = gDisplay;
        expose.xexpose.window = under.window;
        expose.xexpose.x = under.x;
        expose.xexpose.y = under.y;
        expose.xexpose.width = 1;
        expose.xexpose.height = 1;
        expose.xexpose.count = 0;
        XSendEvent(gDisplay, under.window, False, ExposureMask, &expose);
    }
    XFlush(gDisplay);
    bool painted = false;
    for (int waited = 0; !painted && waited < timeoutMs; ++waited) {
        while (!painted && XCheckTypedEvent(gDisplay, gDamageEventBase + XDamageNotify, &event)) {
            const auto* report = reinterpret_cast<const XDamageNotifyEvent*>(&event);
            painted = report->damage == damage && report->area.x <= x && report->area.y <= y
                      && x < report->area.x + report->area.width && y < report->area.y + report->area.height;
        }
        if (!painted)
            usleep(1000);
    }
    XDamageDestroy(gDisplay, damage);
    XSync(gDisplay, False);
    while (XCheckTypedEvent(gDisplay, gDamageEventBase + XDamageNotify, &event))
        ;
    return painted;
}

// ---- Dropping files --------------------------------------------------------------------------

namespace {

// A path as a "file://" address: bytes outside the unreserved set and "/" are %-escaped.
std::string FileUri(const std::string& path)
{
    static const char* const kHex = "0123456789ABCDEF";
    std::string uri = "file://";
    for (const unsigned char c : path) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' || c == '-' ||
            c == '.' || c == '_' || c == '~') {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += kHex[c >> 4];
            uri += kHex[c & 15];
        }
    }
    return uri;
}

bool TakesDrops(Display* display, Window window, Atom aware)
{
    int count = 0;
    Atom* properties = XListProperties(display, window, &count);
    bool found = false;
    for (int i = 0; i < count; ++i)
        found = found || properties[i] == aware;
    if (properties != nullptr)
        XFree(properties);
    return found;
}

} // namespace

bool Drop(unsigned long window, int x, int y, const std::vector<std::string>& paths, const std::function<void()>& pump,
          const std::function<void()>& hover, DropReport& report, int timeoutMs)
{
    report = DropReport{};
    ScreenPoint at;
    if (!ToScreen(window, x, y, at))
        return false;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    const Window root = DefaultRootWindow(display);
    const Atom aware = XInternAtom(display, "XdndAware", False);
    const Atom enter = XInternAtom(display, "XdndEnter", False);
    const Atom position = XInternAtom(display, "XdndPosition", False);
    const Atom status = XInternAtom(display, "XdndStatus", False);
    const Atom drop = XInternAtom(display, "XdndDrop", False);
    const Atom finished = XInternAtom(display, "XdndFinished", False);
    const Atom selection = XInternAtom(display, "XdndSelection", False);
    const Atom copy = XInternAtom(display, "XdndActionCopy", False);
    const Atom uriList = XInternAtom(display, "text/uri-list", False);

    // The deepest window under the point that takes drops (an embedded editor's own window lies
    // inside its host's, which takes drops too).
    Window target = 0;
    for (Window parent = root, child = 0;; parent = child) {
        int cx = 0;
        int cy = 0;
        if (!XTranslateCoordinates(display, root, parent, at.x, at.y, &cx, &cy, &child) || child == None)
            break;
        if (TakesDrops(display, child, aware))
            target = child;
    }
    report.target = target;
    if (target == 0) {
        XCloseDisplay(display);
        return true;
    }
    const Window source = XCreateSimpleWindow(display, root, 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(display, selection, source, CurrentTime);
    int statusCount = 0;
    std::string data;
    for (const std::string& path : paths)
        data += FileUri(path) + "\r\n";

    const auto send = [&](Atom type, long l1, long l2, long l3, long l4) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.display = display;
        event.xclient.window = target;
        event.xclient.message_type = type;
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(source);
        event.xclient.data.l[1] = l1;
        event.xclient.data.l[2] = l2;
        event.xclient.data.l[3] = l3;
        event.xclient.data.l[4] = l4;
        XSendEvent(display, target, False, NoEventMask, &event);
        XFlush(display);
    };
    // Handles what came; true once `done` holds.
    const auto await = [&](const std::function<bool()>& done) {
        for (int waited = 0; waited < timeoutMs; waited += 5) {
            while (XPending(display) > 0) {
                XEvent event;
                XNextEvent(display, &event);
                if (event.type == ClientMessage && event.xclient.message_type == status) {
                    report.accepted = (event.xclient.data.l[1] & 1) != 0;
                    ++statusCount;
                } else if (event.type == ClientMessage && event.xclient.message_type == finished) {
                    report.finished = true;
                } else if (event.type == SelectionRequest) {
                    const XSelectionRequestEvent& request = event.xselectionrequest;
                    XEvent answer{};
                    answer.xselection.type = SelectionNotify;
                    answer.xselection.display = display;
                    answer.xselection.requestor = request.requestor;
                    answer.xselection.selection = request.selection;
                    answer.xselection.target = request.target;
                    answer.xselection.time = request.time;
                    answer.xselection.property = None;
                    if (request.target == uriList && request.property != None) {
                        XChangeProperty(display, request.requestor, request.property, uriList, 8, PropModeReplace,
                                        reinterpret_cast<const unsigned char*>(data.data()),
                                        static_cast<int>(data.size()));
                        answer.xselection.property = request.property;
                        ++report.dataRequests;
                    }
                    XSendEvent(display, request.requestor, False, NoEventMask, &answer);
                    XFlush(display);
                }
            }
            if (done())
                return true;
            pump();
            usleep(5000);
        }
        return done();
    };
    const long point = (static_cast<long>(at.x) << 16) | at.y;
    send(enter, 3L << 24, static_cast<long>(uriList), None, None);
    send(position, 0, point, CurrentTime, static_cast<long>(copy));
    // The target asks for the data when the drag first reaches it; the second position, with the
    // data in hand, is the drag moving over it.
    await([&] { return statusCount >= 1 && report.dataRequests >= 1; });
    send(position, 0, point + (1L << 16), CurrentTime, static_cast<long>(copy));
    await([&] { return statusCount >= 2; });
    if (hover)
        hover();
    send(drop, 0, CurrentTime, 0, 0);
    await([&] { return report.finished; });
    XDestroyWindow(display, source);
    XCloseDisplay(display);
    return true;
}

} // namespace Zeph::HostTool::XWindow
