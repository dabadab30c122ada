/*
 * Formats log locations, turns failed checks into log lines or exceptions, and ties the life of
 * the process-wide log to a count of users kept under one mutex.
 */
#include "hostbridge/src/BridgeLog.h"

#include "basictools/resources/Resources.h"

#include <mutex>
#include <stdexcept>

namespace Kestova::HostBridge {

namespace {

std::mutex gUsersLock;
int gUsers = 0;

} // namespace

std::string LocationLine(const char* file, int line, const char* function, const std::string& message)
{
    // For src/Foo.cpp, 12, Run and hi the result is Foo.cpp:12 [ Run ] hi; either kind of slash
    // ends the folder part.
    std::string name = file != nullptr ? file : "";
    const std::size_t cut = name.find_last_of("/\\");
    if (cut != std::string::npos)
        name.erase(0, cut + 1);
    return name + ":" + std::to_string(line) + " [ " + (function != nullptr ? function : "") + " ] " + message;
}

void AssertCheck(bool condition, const char* expression, const char* file, int line, const char* category,
                 const std::string& detail)
{
    if (condition)
        return;
    CLog::LogMessage(category, LOG_ERROR, "assert fail  => ", expression, "\nat file : ", file, ":", line, "\n", detail);
    if (CLog::GetInstance()->IsEnabled(category, LOG_EXCEPT))
        throw std::logic_error(expression);
}

void ConfigureLogFromResources(const char* category, bool firstUser)
{
    std::string folder;
    if (!Resources::GetInstance()->FindResourceFile("log.conf", folder))
        return;
    // Joined without a separator, so folder has to end with one.
    const std::string path = folder + "log.conf";
    if (firstUser)
        CLog::GetInstance()->Init(path, "");
    CLog::LogMessage(category, LOG_INFO, "Config file : ", path);
}

BridgeLogUser::BridgeLogUser()
{
    std::lock_guard lock(gUsersLock);
    // Read before the increment and under the same lock, so only one of several simultaneous
    // constructors sees 0.
    mFirst = gUsers == 0;
    ++gUsers;
}

bool BridgeLogUser::AnyAlive()
{
    std::lock_guard lock(gUsersLock);
    return gUsers > 0;
}

BridgeLogUser::~BridgeLogUser()
{
    // Held through DestroyInstance, so a new user is not counted until the old log is gone.
    std::lock_guard lock(gUsersLock);
    if (--gUsers == 0)
        CLog::DestroyInstance();
}

} // namespace Kestova::HostBridge
