#include "wrapperlib/src/KestovaProcessor/EngineParamTables.h"

#include "basictools/log/Log.h"

#include <cstring>
#include <mutex>
#include <string_view>
#include <typeinfo>

namespace Kestova::WrapperLib {

using namespace Processor;

namespace {

std::string_view NameOf(const ParamInfo& info)
{
    return {info.mName, strnlen(info.mName, sizeof(info.mName))};
}

bool SameRecord(const ParamRecord& a, const ParamInfo& b)
{
    return std::strncmp(a.mName, b.mName, sizeof(b.mName)) == 0 && a.mMin == b.mMin && a.mMax == b.mMax
           && a.mValuesNb == b.mValuesNb && a.mReserved == b.mReserved && a.mIsValue == b.mIsValue
           && a.mDataSize == b.mDataSize;
}

// The class of a processor: its type's identity, which pins the engine library while it is loaded.
const void* ClassOf(IProcessor& processor)
{
    return &typeid(processor);
}

struct SharedLists
{
    std::mutex lock;
    std::vector<std::weak_ptr<const EngineParamTables>> lists;
};

SharedLists& Shared()
{
    static SharedLists shared;
    return shared;
}

} // namespace

std::shared_ptr<const EngineParamTables> EngineParamTableCache::Acquire(IProcessor& processor, std::int32_t count,
                                                                         std::int32_t idOffset,
                                                                         const EngineParamTables* base)
{
    const bool shareable = idOffset == 0 && base == nullptr && count > 0;
    if (shareable) {
        std::vector<std::shared_ptr<const EngineParamTables>> candidates;
        {
            SharedLists& shared = Shared();
            const std::lock_guard<std::mutex> guard(shared.lock);
            for (const auto& weak : shared.lists) {
                auto list = weak.lock();
                if (list != nullptr && list->processorClass == ClassOf(processor) && list->parameterCount == count)
                    candidates.push_back(std::move(list));
            }
        }
        // Checked outside the lock: the engine is asked for every record, as a fresh read would.
        for (auto& candidate : candidates) {
            if (Matches(processor, *candidate))
                return candidate;
        }
    }
    std::shared_ptr<const EngineParamTables> read = Read(processor, count, idOffset, base);
    if (shareable && read != nullptr && !read->hasDuplicates) {
        SharedLists& shared = Shared();
        const std::lock_guard<std::mutex> guard(shared.lock);
        std::erase_if(shared.lists, [](const auto& weak) { return weak.expired(); });
        shared.lists.push_back(read);
    }
    return read;
}

std::size_t EngineParamTableCache::SharedCount()
{
    SharedLists& shared = Shared();
    const std::lock_guard<std::mutex> guard(shared.lock);
    std::erase_if(shared.lists, [](const auto& weak) { return weak.expired(); });
    return shared.lists.size();
}

bool EngineParamTableCache::Matches(IProcessor& processor, const EngineParamTables& tables)
{
    if (tables.infos.size() != static_cast<std::size_t>(tables.parameterCount))
        return false;
    for (std::int32_t i = 0; i < tables.parameterCount; ++i) {
        ParamInfo info;
        std::int32_t identifier = -1;
        if (!processor.GetParameterInfoByIndex(static_cast<std::uint32_t>(i), &identifier, &info))
            return false;
        const auto found = tables.infos.find(identifier);
        if (found == tables.infos.end() || !SameRecord(found->second, info))
            return false;
    }
    return true;
}

std::shared_ptr<const EngineParamTables> EngineParamTableCache::Read(IProcessor& processor, std::int32_t count,
                                                                      std::int32_t idOffset,
                                                                      const EngineParamTables* base)
{
    auto tables = base != nullptr ? std::make_shared<EngineParamTables>(*base) : std::make_shared<EngineParamTables>();
    tables->processorClass = ClassOf(processor);
    tables->parameterCount = count;
    if (count > 0) {
        tables->infos.reserve(tables->infos.size() + static_cast<std::size_t>(count));
        tables->indexByName.reserve(tables->indexByName.size() + static_cast<std::size_t>(count));
    }
    for (std::int32_t i = 0; i < count; ++i) {
        ParamInfo info;
        std::int32_t identifier = -1;
        if (!processor.GetParameterInfoByIndex(static_cast<std::uint32_t>(i), &identifier, &info)) {
            CLog::LogMessage("process", LOG_ERROR, "ERROR : Processor Parameters info can not be accessed for idx ", i);
            return nullptr;
        }
        const std::int32_t engineIndex = idOffset + identifier;
        const auto [entry, added] = tables->indexByName.try_emplace(NameOf(info), engineIndex);
        const std::string_view stored = tables->indexByName.Name(*entry);
        if (!added) {
            tables->hasDuplicates = true;
            CLog::LogMessage("process", LOG_ERROR, "Duplicate param name: ", stored, ", idx: ", i,
                             ", paramId:", engineIndex);
        }
        if (!tables->infos.emplace(engineIndex, info).second) {
            tables->infos.assign(engineIndex, info);
            tables->hasDuplicates = true;
            CLog::LogMessage("process", LOG_ERROR, "Duplicate param id: ", engineIndex, " for param: ", stored,
                             ", idx: ", i);
        }
    }
    return tables;
}

} // namespace Kestova::WrapperLib
