#pragma once

#include "wrapperlib/src/Params/ParameterDescriptors.h"

#include <gtest/gtest.h>

#include <string>

namespace ParamsTest {

// Every test starts without descriptor sets (they normally live for the whole process).
class FreshDescriptorSets : public ::testing::Test
{
protected:
    void SetUp() override { Kestova::WrapperLib::InstrumentParamDescArray::DestroyInstance(); }
    void TearDown() override { Kestova::WrapperLib::InstrumentParamDescArray::DestroyInstance(); }
};

inline Kestova::WrapperLib::ParamDescriptor Named(const std::string& name)
{
    Kestova::WrapperLib::ParamDescriptor descriptor;
    descriptor.mName = name;
    return descriptor;
}

// A set of `vst` VST parameters "V0".. and `internal` internal ones "I0"..
inline void Fill(Kestova::WrapperLib::InstrumentParamDesc& set, int vst, int internal, const std::string& prefix = "")
{
    for (int i = 0; i < vst; ++i)
        set.AddDescriptor(Named(prefix + "V" + std::to_string(i)), false);
    for (int i = 0; i < internal; ++i)
        set.AddDescriptor(Named(prefix + "I" + std::to_string(i)), true);
}

} // namespace ParamsTest
