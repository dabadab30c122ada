#pragma once

// The instance's parameters in the order they were added, found by identifier. Data-model thread.

#include "hostbridge/src/aax/AAX_CParameter.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class AAX_CParameterManager
{
public:
    // False (and the parameter dropped) when its identifier is already taken.
    bool AddParameter(std::unique_ptr<AAX_IParameter> parameter);
    bool RemoveParameterByID(std::string_view id);
    // Puts `parameter` where the one with its identifier is; false when there is none.
    bool ReplaceParameter(std::unique_ptr<AAX_IParameter> parameter);
    AAX_IParameter* GetParameterByID(std::string_view id) const;
    AAX_IParameter* GetParameter(std::int32_t index) const;
    std::int32_t NumParameters() const { return static_cast<std::int32_t>(mParameters.size()); }

private:
    std::int32_t IndexOf(std::string_view id) const;
    std::vector<std::unique_ptr<AAX_IParameter>> mParameters;
};
