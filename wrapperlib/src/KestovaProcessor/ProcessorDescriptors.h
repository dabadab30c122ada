#pragma once

// The engine processors the instrument's description names: for each its library, its
// instance name and whether it is the main one. Filled while the description is read, then only
// read; one table for the whole process.

#include "basictools/Singleton.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Kestova::WrapperLib {

struct ProcessorDescriptor
{
    // The library as the description composes it ("<libpath64>\<libname>.dll"); the engine
    // loader translates it for this platform when it loads the library.
    std::string mLibraryPath;
    std::string mProcessorInstanceName;
    // Position in the table; -1 for the empty descriptor of a failed look-up.
    std::int32_t mProcessorId = -1;
    std::int32_t mIsMain = 0;
};

class ProcessorDescriptors : public CSingleton<ProcessorDescriptors>
{
public:
    virtual ~ProcessorDescriptors();

    // Refuses (logs, false) an empty path or name.
    bool AddProcessor(const std::string& libraryPath, const std::string& instanceName, bool isMain);
    // The empty descriptor (logged) when index or name is unknown, or no processor is main.
    const ProcessorDescriptor& GetProcessor(std::int32_t index) const;
    const ProcessorDescriptor& FindProcessor(const std::string& instanceName) const;
    const ProcessorDescriptor& GetMainProcessor() const;
    // Without logging: whether a processor has this instance name.
    bool HasProcessor(const std::string& instanceName) const;
    std::int32_t GetCount() const { return static_cast<std::int32_t>(mDescriptors.size()); }
    std::string Dump() const;

private:
    friend class CSingleton<ProcessorDescriptors>;
    ProcessorDescriptors() = default;

    std::vector<ProcessorDescriptor> mDescriptors;
    ProcessorDescriptor mEmpty;
};

} // namespace Kestova::WrapperLib
