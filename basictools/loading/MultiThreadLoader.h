#pragma once

// Reads each description file once per process, however many plug-in instances ask for it.
// Load() keeps a process-wide table path -> result and serialises every read behind one
// process-wide mutex; later requests for a path are answered from the table.

#include <cstdint>
#include <functional>
#include <string>

namespace Kestova {

class MultiThreadLoader
{
public:
    // Results: 0 = not read (asked again next time), 1 = read, 2 = not read correctly.
    static constexpr std::int32_t kNotRead = 0;
    static constexpr std::int32_t kRead = 1;
    static constexpr std::int32_t kFailed = 2;

    virtual ~MultiThreadLoader() = default;

    // Reads the file named by mPath; `context` is what Load() was given. Runs with the load
    // mutex held, so it must not call Load(). May throw: Load() logs and answers kFailed.
    virtual std::int32_t ReadContent(void* context) = 0;

    // The stored result for `path`, or the result of reading it now. Does not throw (apart
    // from running out of memory for the table entry).
    std::int32_t Load(const std::string& path, void* context);

    // Where the "[XML] Error on parse file ..." lines go; by default the "description" log
    // category at level error. Tests capture them here; an empty sink restores the default.
    using ErrorSink = std::function<void(const std::string& message)>;
    static void SetErrorSink(ErrorSink sink);

protected:
    // The path being read; set by Load() just before ReadContent().
    std::string mPath;
};

} // namespace Kestova
