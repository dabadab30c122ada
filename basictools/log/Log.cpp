#include "basictools/log/Log.h"

namespace Kestova {

CLog::CLog() = default;
CLog::~CLog() = default;

void CLog::Init(const std::string&, const std::string&) {}

bool CLog::IsEnabled(std::string_view, std::int32_t)
{
    return false;
}

void CLog::Log(std::string_view, std::int32_t, const std::string&) {}

void CLog::SetOutput(Output*) {}

} // namespace Kestova
