/*
 * Reports arrivals and removals of watched USB devices through libusb, and finds the MIDI ports of
 * such a device in sysfs. The constructor binds libusb at run time, registers OnHotplug and starts
 * a thread on Run, which pumps events; OnHotplug then hands the ids to NotifyArrival or
 * NotifyRemoval, which filter by the watched set and call the listeners. WatchDevice covers
 * devices plugged in earlier by listing them itself on the caller's thread, so listeners can be
 * called from two threads. The port search goes through sysfs alone and works without libusb.
 */
#include "wrapperlib/src/Midi/UsbDeviceWatcher.h"

#include "basictools/log/LogForms.h"
#include "platform/lazy/LazyCall.h"

#include <libusb.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>

namespace Kestova::WrapperLib {

namespace {

constexpr char kUsbSoname[] = "libusb-1.0.so.0";
// The longest the watch thread waits in libusb before it looks at its stop flag again; a stop
// interrupts the wait at once.
constexpr int kWatchWaitMicroseconds = 1'000'000;

// The one list of libusb functions, expanded once to declare the members and once to bind them, so
// a name added here gets both. A call to a function not listed here has no pointer to go through.
#define ZEPH_USB_FUNCTIONS(X)                                                                       \
    X(libusb_init)                                                                                  \
    X(libusb_exit)                                                                                  \
    X(libusb_has_capability)                                                                        \
    X(libusb_hotplug_register_callback)                                                             \
    X(libusb_hotplug_deregister_callback)                                                           \
    X(libusb_handle_events_timeout_completed)                                                       \
    X(libusb_interrupt_event_handler)                                                               \
    X(libusb_get_device_list)                                                                       \
    X(libusb_free_device_list)                                                                      \
    X(libusb_get_device_descriptor)                                                                 \
    X(libusb_error_name)

// libusb's entry points, bound once; `complete` is false when the library or a name is missing.
struct UsbLibrary
{
    // The function-local static binds the library on the first call, and C++ makes that
    // initialisation thread-safe, so the watch thread and callers can share it.
    static const UsbLibrary& Get()
    {
        static const UsbLibrary library;
        return library;
    }

// decltype only names the function's type and never uses its address, so these members create no
// link-time need for libusb.
#define ZEPH_USB_MEMBER(name) decltype(&::name) name = nullptr;
    ZEPH_USB_FUNCTIONS(ZEPH_USB_MEMBER)
#undef ZEPH_USB_MEMBER
    bool complete = false;

    // Falls back to the bare number because libusb_error_name is itself one of the bound pointers
    // and may be null.
    std::string Error(int code) const
    {
        return libusb_error_name != nullptr ? libusb_error_name(code) : std::to_string(code);
    }

private:
    UsbLibrary()
    {
        Platform::LazyLibrary& library = Platform::Lazy::Library<kUsbSoname>();
        complete = true;
// Binding goes on after a missing name; one null pointer is enough to leave `complete` false for
// good.
#define ZEPH_USB_BIND(name)                                                                         \
    name = Platform::Lazy::Resolve<decltype(&::name)>(library, #name);                              \
    complete = complete && name != nullptr;
        ZEPH_USB_FUNCTIONS(ZEPH_USB_BIND)
#undef ZEPH_USB_BIND
    }
};

// Takes char32_t so that char and char16_t text share it; a negative char turns into a huge value
// on the cast and falls through to -1.
int HexDigit(char32_t c)
{
    if (c >= '0' && c <= '9')
        return static_cast<int>(c - '0');
    if (c >= 'a' && c <= 'f')
        return static_cast<int>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return static_cast<int>(c - 'A' + 10);
    return -1;
}

// Up to `maxDigits` hexadecimal digits at the start of `text`; none when the first is not one.
template <typename View>
std::optional<std::uint32_t> ReadHex(View text, std::size_t maxDigits)
{
    std::uint32_t value = 0;
    std::size_t digits = 0;
    while (digits < maxDigits && digits < text.size()) {
        const int digit = HexDigit(static_cast<char32_t>(text[digits]));
        if (digit < 0)
            break;
        // "1a2b" goes 1, 26, 418, 6699, which is 0x1a2b. With at most four digits the result fits
        // the 16-bit ids the callers cast it to.
        value = value * 16 + static_cast<std::uint32_t>(digit);
        ++digits;
    }
    if (digits == 0)
        return std::nullopt;
    return value;
}

// Only `text` is folded, and only for ASCII letters, so `upper` must already be in upper case.
bool EqualsNoCase(std::string_view text, std::string_view upper)
{
    if (text.size() != upper.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i] >= 'a' && text[i] <= 'z' ? static_cast<char>(text[i] - 'a' + 'A') : text[i];
        if (c != upper[i])
            return false;
    }
    return true;
}

std::optional<int> ReadDecimal(std::string_view text)
{
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be one number: "12a" stops early, "-1" parses but is negative, and an
    // overflowing value sets `error`. All of them give nothing, as does empty text.
    if (error != std::errc() || end != text.data() + text.size() || text.empty() || value < 0)
        return std::nullopt;
    return value;
}

// Runs on the thread that handles libusb events, inside Run. `user` is the manager passed at
// registration, which stays valid because the destructor joins that thread before it goes on.
int LIBUSB_CALL OnHotplug(libusb_context*, libusb_device* device, libusb_hotplug_event event, void* user)
{
    const UsbLibrary& usb = UsbLibrary::Get();
    libusb_device_descriptor descriptor{};
    if (usb.libusb_get_device_descriptor(device, &descriptor) < 0)
        return 0;
    auto* watcher = static_cast<LinuxUsbDeviceManager*>(user);
    if (event == LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED)
        watcher->NotifyArrival(descriptor.idVendor, descriptor.idProduct);
    else if (event == LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT)
        watcher->NotifyRemoval(descriptor.idVendor, descriptor.idProduct);
    return 0; // stay registered
}

} // namespace

std::optional<UsbId> ParseVidPid(std::u16string_view path)
{
    const std::size_t vid = path.find(u"vid_");
    const std::size_t pid = path.find(u"pid_");
    if (vid == std::u16string_view::npos || pid == std::u16string_view::npos)
        return std::nullopt;
    // Skips the four characters of "vid_" and reads at most four digits, so "vid_1a2b&pid_3c4d"
    // gives 0x1a2b and 0x3c4d. The two parts may come in either order.
    const auto vendor = ReadHex(path.substr(vid + 4), 4);
    const auto product = ReadHex(path.substr(pid + 4), 4);
    if (!vendor || !product)
        return std::nullopt;
    return UsbId{static_cast<std::uint16_t>(*vendor), static_cast<std::uint16_t>(*product)};
}

std::optional<UsbId> ParseUsbDeviceInterfacePath(std::string_view path)
{
    // \\?\USB#VID_vvvv&PID_pppp&...
    constexpr std::string_view kPrefix = "\\\\?\\";
    if (path.substr(0, kPrefix.size()) != kPrefix)
        return std::nullopt;
    path.remove_prefix(kPrefix.size());
    // The length test comes first because the indexing and substr calls after it need all eight
    // characters of "USB#VID_" to be there.
    if (path.size() < 8 || !EqualsNoCase(path.substr(0, 3), "USB") || path[3] != '#' || !EqualsNoCase(path.substr(4, 3), "VID")
        || path[7] != '_')
        return std::nullopt;
    path.remove_prefix(8);
    const auto vendor = ReadHex(path, 4);
    if (!vendor)
        return std::nullopt;
    // The vendor id's digits end at the "&" before the product id.
    const std::size_t amp = path.find('&');
    // ReadHex stops quietly at four digits or at a bad character, so the field is checked again as
    // a whole: "12345&" has its "&" at 5 and "12x4&" holds a non-digit, and both are refused.
    if (amp == std::string_view::npos || amp > 4
        || std::any_of(path.begin(), path.begin() + static_cast<std::ptrdiff_t>(amp),
                       [](char c) { return HexDigit(static_cast<char32_t>(c)) < 0; }))
        return std::nullopt;
    path.remove_prefix(amp + 1);
    if (path.size() < 4 || !EqualsNoCase(path.substr(0, 3), "PID") || path[3] != '_')
        return std::nullopt;
    path.remove_prefix(4);
    // Text after the product digits is not examined, since further "&" parts may follow.
    const auto product = ReadHex(path, 4);
    if (!product)
        return std::nullopt;
    return UsbId{static_cast<std::uint16_t>(*vendor), static_cast<std::uint16_t>(*product)};
}

std::optional<UsbId> ParseUeventProduct(std::string_view uevent)
{
    constexpr std::string_view kKey = "PRODUCT=";
    while (!uevent.empty()) {
        const std::size_t end = uevent.find('\n');
        std::string_view line = uevent.substr(0, end);
        // Moves on before the line is looked at, so `continue` cannot loop forever; a last line
        // without a newline leaves the rest empty and ends the loop.
        uevent = end == std::string_view::npos ? std::string_view() : uevent.substr(end + 1);
        if (line.substr(0, kKey.size()) != kKey)
            continue;
        line.remove_prefix(kKey.size());
        // For "1a2/3c4d/100" the slashes are at 3 and 8, so the vendor is "1a2" and the product is
        // the 8 - 3 - 1 = 4 characters "3c4d". The second slash may be missing; the product then
        // runs to the end of the line. The first PRODUCT line decides: a malformed one gives
        // nothing and later lines are not tried.
        const std::size_t first = line.find('/');
        if (first == std::string_view::npos)
            return std::nullopt;
        const std::size_t second = line.find('/', first + 1);
        const std::string_view vendorText = line.substr(0, first);
        const std::string_view productText =
            line.substr(first + 1, second == std::string_view::npos ? std::string_view::npos : second - first - 1);
        const auto vendor = ReadHex(vendorText, 4);
        const auto product = ReadHex(productText, 4);
        // Every character of each field is a digit: "12345" or "1x" is no id.
        if (!vendor || !product || vendorText.size() > 4 || productText.size() > 4
            || std::any_of(vendorText.begin(), vendorText.end(), [](char c) { return HexDigit(static_cast<char32_t>(c)) < 0; })
            || std::any_of(productText.begin(), productText.end(), [](char c) { return HexDigit(static_cast<char32_t>(c)) < 0; }))
            return std::nullopt;
        return UsbId{static_cast<std::uint16_t>(*vendor), static_cast<std::uint16_t>(*product)};
    }
    return std::nullopt;
}

std::optional<std::pair<int, int>> ParseMidiDeviceName(std::string_view name)
{
    if (name.substr(0, 5) != "midiC")
        return std::nullopt;
    name.remove_prefix(5);
    // "midiC1D0" is now "1D0": the D at 1 splits it into card 1 and device 0.
    const std::size_t d = name.find('D');
    if (d == std::string_view::npos)
        return std::nullopt;
    const auto card = ReadDecimal(name.substr(0, d));
    const auto device = ReadDecimal(name.substr(d + 1));
    if (!card || !device)
        return std::nullopt;
    return std::pair{*card, *device};
}

// Collects the matching cards and all MIDI devices in one pass and joins them afterwards, because
// a directory gives its entries in no fixed order and a card may come after its devices.
std::vector<std::pair<int, int>> FindUsbMidiPorts(const std::filesystem::path& sysfs, UsbId id)
{
    namespace fs = std::filesystem;
    std::set<int> cards;
    std::vector<std::pair<int, int>> midi; // card, device
    std::error_code error;
    // The error_code forms keep a missing or unreadable folder from throwing; the loop ends, a
    // warning is logged, and what was gathered so far is still used.
    for (fs::directory_iterator entry(sysfs, error), end; !error && entry != end; entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (name.rfind("card", 0) == 0) {
            const auto card = ReadDecimal(std::string_view(name).substr(4));
            if (!card)
                continue;
            std::ifstream file(entry->path() / "device" / "uevent");
            if (!file)
                continue;
            std::ostringstream text;
            text << file.rdbuf();
            if (const auto found = ParseUeventProduct(text.str()); found && *found == id)
                cards.insert(*card);
        } else if (const auto device = ParseMidiDeviceName(name)) {
            midi.push_back(*device);
        }
    }
    if (error)
        KLOG_WHEN_ENABLED("midi", LOG_WARNING, "the sound devices under ", sysfs.string(), " could not be listed: ",
                          error.message());
    // Sorting by card, then device makes the result independent of the directory order.
    std::sort(midi.begin(), midi.end());
    std::vector<std::pair<int, int>> ports;
    for (const auto& [card, device] : midi)
        if (cards.count(card) != 0)
            ports.emplace_back(device, device);
    return ports;
}

// Each early return leaves mThread unstarted, which is how the object records that nothing is
// watched; the destructor undoes just the steps that were reached.
LinuxUsbDeviceManager::LinuxUsbDeviceManager()
{
    const UsbLibrary& usb = UsbLibrary::Get();
    if (!usb.complete) {
        KLOG_WHEN_ENABLED("midi", LOG_NOTICE, "no USB device watch: the libusb library is not available");
        return;
    }
    libusb_context* context = nullptr;
    if (const int result = usb.libusb_init(&context); result < 0) {
        KLOG_WHEN_ENABLED("midi", LOG_NOTICE, "no USB device watch: libusb could not start: ", usb.Error(result));
        return;
    }
    // Stored before the hotplug checks so that, if those fail, WatchDevice can still list devices
    // and the destructor still closes the context.
    mContext = context;
    if (usb.libusb_has_capability(LIBUSB_CAP_HAS_HOTPLUG) == 0) {
        KLOG_WHEN_ENABLED("midi", LOG_NOTICE, "no USB device watch: this system gives no hotplug events");
        return;
    }
    libusb_hotplug_callback_handle handle = 0;
    // Without the enumerate flag libusb reports only changes from now on; devices already present
    // are found by WatchDevice.
    const int result = usb.libusb_hotplug_register_callback(
        context, static_cast<libusb_hotplug_event>(LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED | LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT),
        LIBUSB_HOTPLUG_NO_FLAGS, LIBUSB_HOTPLUG_MATCH_ANY, LIBUSB_HOTPLUG_MATCH_ANY, LIBUSB_HOTPLUG_MATCH_ANY, OnHotplug, this,
        &handle);
    if (result < 0) {
        KLOG_WHEN_ENABLED("midi", LOG_NOTICE, "no USB device watch: the hotplug callback was refused: ", usb.Error(result));
        return;
    }
    mHotplugHandle = handle;
    mHotplugRegistered = true;
    // Started last, as Run reads mContext without a lock and relies on it being set.
    mThread = std::thread([this] { Run(); });
}

LinuxUsbDeviceManager::~LinuxUsbDeviceManager()
{
    const UsbLibrary& usb = UsbLibrary::Get();
    if (mThread.joinable()) {
        // The flag must be set before the interrupt, or the woken thread could find it still false
        // and wait again. The join comes before deregistering and libusb_exit because the thread
        // uses the context until it returns.
        mStop.store(true);
        usb.libusb_interrupt_event_handler(static_cast<libusb_context*>(mContext));
        mThread.join();
    }
    if (mContext != nullptr) {
        auto* context = static_cast<libusb_context*>(mContext);
        if (mHotplugRegistered)
            usb.libusb_hotplug_deregister_callback(context, mHotplugHandle);
        usb.libusb_exit(context);
    }
    std::scoped_lock lock(mWatchedLock, mListenerLock);
    mWatched.clear();
    mListeners.clear();
}

void LinuxUsbDeviceManager::Run()
{
    const UsbLibrary& usb = UsbLibrary::Get();
    auto* context = static_cast<libusb_context*>(mContext);
    while (!mStop.load()) {
        // Built afresh for each wait and split into seconds and microseconds, as tv_usec must stay
        // below one million: 1'000'000 gives {1, 0}.
        timeval wait{kWatchWaitMicroseconds / 1'000'000, kWatchWaitMicroseconds % 1'000'000};
        const int result = usb.libusb_handle_events_timeout_completed(context, &wait, nullptr);
        // An interrupt or a timeout is a normal wake-up that leads back to the stop test. Any
        // other error ends the thread, which stays joinable for the destructor.
        if (result < 0 && result != LIBUSB_ERROR_INTERRUPTED && result != LIBUSB_ERROR_TIMEOUT) {
            KLOG_WHEN_ENABLED("midi", LOG_ERROR, "the USB device watch stops: ", usb.Error(result));
            return;
        }
    }
}

bool LinuxUsbDeviceManager::IsWatched(std::uint16_t vendorId, std::uint16_t productId) const
{
    std::lock_guard lock(mWatchedLock);
    return mWatched.count(Key(vendorId, productId)) != 0;
}

void LinuxUsbDeviceManager::WatchDevice(std::uint16_t vendorId, std::uint16_t productId, bool synchronous)
{
    {
        std::lock_guard lock(mWatchedLock);
        // Inserted before the listing so that a device plugged in between the two steps is not
        // missed. Such a device may be announced twice, by the hotplug event and by the loop
        // below.
        mWatched.insert(Key(vendorId, productId));
    }
    if (mContext == nullptr)
        return;
    const UsbLibrary& usb = UsbLibrary::Get();
    libusb_device** devices = nullptr;
    const ssize_t count = usb.libusb_get_device_list(static_cast<libusb_context*>(mContext), &devices);
    if (count < 0) {
        KLOG_WHEN_ENABLED("midi", LOG_WARNING, "the USB devices could not be listed: ", usb.Error(static_cast<int>(count)));
        return;
    }
    for (ssize_t i = 0; i < count; ++i) {
        libusb_device_descriptor descriptor{};
        if (usb.libusb_get_device_descriptor(devices[i], &descriptor) < 0)
            continue;
        if (descriptor.idVendor != vendorId || descriptor.idProduct != productId)
            continue;
        // Taken per matching device, so two devices with the same ids make two DeviceConnected
        // calls to each listener.
        std::lock_guard lock(mListenerLock);
        for (Listener* listener : mListeners)
            listener->DeviceConnected(vendorId, productId, synchronous);
    }
    // The 1 also drops the reference the list holds on each device, so no pointer from `devices`
    // may be kept past this call.
    usb.libusb_free_device_list(devices, 1);
}

void LinuxUsbDeviceManager::UnwatchDevice(std::uint16_t vendorId, std::uint16_t productId)
{
    std::lock_guard lock(mWatchedLock);
    // The set keeps no count: one call ends the watch however often WatchDevice was called for the
    // pair.
    mWatched.erase(Key(vendorId, productId));
}

std::vector<std::pair<int, int>> LinuxUsbDeviceManager::GetMidiPorts(std::uint16_t vendorId, std::uint16_t productId)
{
    // Held for the whole sysfs search, so hotplug notifications wait in IsWatched meanwhile. The
    // pair need not be watched.
    std::lock_guard lock(mWatchedLock);
    return FindUsbMidiPorts("/sys/class/sound", UsbId{vendorId, productId});
}

void LinuxUsbDeviceManager::AddListener(Listener* listener)
{
    std::lock_guard lock(mListenerLock);
    // Stores the bare pointer, so the listener must be removed before it is destroyed. Devices
    // already present are not announced here.
    mListeners.push_back(listener);
}

void LinuxUsbDeviceManager::RemoveListener(Listener* listener)
{
    // Waits for a notification running on another thread, so after the return that thread no
    // longer calls the listener.
    std::lock_guard lock(mListenerLock);
    mListeners.erase(std::remove(mListeners.begin(), mListeners.end(), listener), mListeners.end());
}

void LinuxUsbDeviceManager::NotifyArrival(std::uint16_t vendorId, std::uint16_t productId)
{
    // IsWatched releases its lock before the listener lock is taken, so the two are not nested
    // here.
    if (!IsWatched(vendorId, productId))
        return;
    std::lock_guard lock(mListenerLock);
    for (Listener* listener : mListeners)
        listener->DeviceConnected(vendorId, productId, false);
}

void LinuxUsbDeviceManager::NotifyRemoval(std::uint16_t vendorId, std::uint16_t productId)
{
    // The pair must still be watched when the device leaves; after UnwatchDevice its removal goes
    // unreported.
    if (!IsWatched(vendorId, productId))
        return;
    std::lock_guard lock(mListenerLock);
    for (Listener* listener : mListeners)
        listener->DeviceDisconnected(vendorId, productId);
}

} // namespace Kestova::WrapperLib
