#pragma once

// A saved preset's bytes read back as a record; the test fails where they do not load.

#include "jucekestovalib/src/Preset/PresetData.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace ZephTest {

inline Kestova::JuceKestovaLib::PresetData ParsePreset(const std::string& bytes)
{
    std::istringstream in(bytes);
    Kestova::JuceKestovaLib::PresetData record;
    std::string error;
    EXPECT_TRUE(Kestova::JuceKestovaLib::PresetData::TryLoadFromStream(in, record, error)) << error;
    return record;
}

} // namespace ZephTest
