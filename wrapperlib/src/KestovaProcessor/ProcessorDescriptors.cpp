/*
 * Collects processor descriptors in a vector and answers look-ups by index, instance name or main
 * flag. Look-ups hand out references into that vector, or to mEmpty after logging when nothing
 * matches, so callers get a usable reference and need no null check. Ids follow the order of
 * adding and equal the index.
 */
#include "wrapperlib/src/KestovaProcessor/ProcessorDescriptors.h"

#include "basictools/log/LogForms.h"

#include <algorithm>

namespace Kestova::WrapperLib {

ProcessorDescriptors::~ProcessorDescriptors() = default;

bool ProcessorDescriptors::AddProcessor(const std::string& libraryPath, const std::string& instanceName, bool isMain)
{
    if (libraryPath.empty() || instanceName.empty()) {
        KLOG_WHEN_ENABLED("description", LOG_ERROR, "empty id or type of descriptor");
        return false;
    }
    ProcessorDescriptor descriptor;
    descriptor.mLibraryPath = libraryPath;
    descriptor.mProcessorInstanceName = instanceName;
    // Taken before the push_back, so the id is the index the entry is about to get: 0 for the
    // first, 2 for the third.
    descriptor.mProcessorId = GetCount();
    descriptor.mIsMain = isMain ? 1 : 0;
    // Growing the vector may move its entries, so a reference from an earlier look-up must not be
    // kept across this call.
    mDescriptors.push_back(std::move(descriptor));
    return true;
}

const ProcessorDescriptor& ProcessorDescriptors::GetProcessor(std::int32_t index) const
{
    if (index < 0 || index >= GetCount()) {
        KLOG_WHEN_ENABLED("description", LOG_ERROR, "parameter not found");
        return mEmpty;
    }
    return mDescriptors[static_cast<std::size_t>(index)];
}

bool ProcessorDescriptors::HasProcessor(const std::string& instanceName) const
{
    return std::any_of(mDescriptors.begin(), mDescriptors.end(),
                       [&](const ProcessorDescriptor& d) { return d.mProcessorInstanceName == instanceName; });
}

const ProcessorDescriptor& ProcessorDescriptors::FindProcessor(const std::string& instanceName) const
{
    // AddProcessor accepts a name twice; the scan runs in adding order, so the earliest entry
    // wins.
    for (const ProcessorDescriptor& descriptor : mDescriptors) {
        if (descriptor.mProcessorInstanceName == instanceName)
            return descriptor;
    }
    KLOG_WHEN_ENABLED("description", LOG_ERROR, "ProcessorDescriptors: processor not found: ", instanceName);
    return mEmpty;
}

const ProcessorDescriptor& ProcessorDescriptors::GetMainProcessor() const
{
    // Likewise the earliest entry wins if several were added as main.
    for (const ProcessorDescriptor& descriptor : mDescriptors) {
        if (descriptor.mIsMain != 0)
            return descriptor;
    }
    KLOG_WHEN_ENABLED("description", LOG_ERROR, "ProcessorDescriptors: main processor not found.");
    return mEmpty;
}

std::string ProcessorDescriptors::Dump() const
{
    std::string text;
    for (std::size_t i = 0; i < mDescriptors.size(); ++i) {
        const ProcessorDescriptor& d = mDescriptors[i];
        text += "ProcessorDescriptor idx" + std::to_string(i) + " Type:" + d.mLibraryPath
                + " Name:" + d.mProcessorInstanceName + " Id:" + std::to_string(d.mProcessorId) + "\n";
    }
    return text;
}

} // namespace Kestova::WrapperLib
