#include "basictools/loading/MultiThreadLoader.h"

#include "basictools/log/Log.h"

#include <exception>
#include <map>
#include <mutex>

namespace Kestova {

namespace {
// Process-wide: every instance of every loader shares them.
std::mutex& loadMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::map<std::string, std::int32_t>& loadTable()
{
    static std::map<std::string, std::int32_t> table;
    return table;
}

MultiThreadLoader::ErrorSink& errorSink()
{
    static MultiThreadLoader::ErrorSink sink;
    return sink;
}

void reportError(const std::string& message)
{
    if (const auto& sink = errorSink())
        sink(message);
    else
        CLog::LogMessage("description", LOG_ERROR, message);
}
} // namespace

void MultiThreadLoader::SetErrorSink(ErrorSink sink)
{
    std::lock_guard lock(loadMutex());
    errorSink() = std::move(sink);
}

std::int32_t MultiThreadLoader::Load(const std::string& path, void* context)
{
    std::lock_guard lock(loadMutex());
    auto& table = loadTable();
    if (const auto found = table.find(path); found != table.end() && found->second != kNotRead)
        return found->second;

    mPath = path;
    std::int32_t result = kNotRead;
    try {
        result = ReadContent(context);
    } catch (const std::exception& e) {
        reportError("[XML] Error on parse file " + path + " : " + e.what());
        result = kFailed;
    } catch (...) {
        reportError("[XML] Error on parse file " + path);
        result = kFailed;
    }
    table[path] = result;
    return result;
}

} // namespace Kestova
