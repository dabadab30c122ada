#pragma once

#include "wrapperlib/src/Params/BaseParameter.h"
#include "wrapperlib/src/Params/ParamArena.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Kestova::WrapperLib {

// A parameter the host never sees: its value (a float or a block of bytes) lives here.
class InternalParam : public BaseParameter
{
public:
    InternalParam(std::uint32_t id, const std::string& name, std::uint8_t type, std::vector<std::string> itemNames,
                  const std::string& unit, const ParamValue& value);
    // The same with name and item names read in place from the descriptor set.
    InternalParam(std::uint32_t id, SharedName name, std::uint8_t type, SharedItemNames itemNames,
                  const std::string& unit, const ParamValue& value);

    // Made inside a ParamArena scope, from its block, like the host's parameters.
    static void* operator new(std::size_t bytes) { return ParamArena::Allocate(bytes); }
    static void operator delete(void* object) noexcept { ParamArena::Release(object); }
    // Block room for `count` parameters.
    static constexpr std::size_t ArenaBytes(std::size_t count)
    {
        return ParamArena::BytesFor(count, sizeof(InternalParam));
    }

    const ParamValue& GetValue() const override { return mValue; }
    void OnValueStored(const ParamValue&, std::int32_t) override {}
};

} // namespace Kestova::WrapperLib
