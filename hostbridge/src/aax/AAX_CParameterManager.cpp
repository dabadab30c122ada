/*
 * Keeps parameters in a vector that owns them and finds them by a linear search through IndexOf().
 * Identifiers stay unique because AddParameter() refuses one already present.
 */
#include "hostbridge/src/aax/AAX_CParameterManager.h"

bool AAX_CParameterManager::AddParameter(std::unique_ptr<AAX_IParameter> parameter)
{
    if (parameter == nullptr || IndexOf(parameter->Identifier()) >= 0)
        return false;
    mParameters.push_back(std::move(parameter));
    return true;
}

bool AAX_CParameterManager::RemoveParameterByID(std::string_view id)
{
    const std::int32_t at = IndexOf(id);
    if (at < 0)
        return false;
    // Destroys the parameter, so pointers to it become invalid, and moves later ones down by one
    // index.
    mParameters.erase(mParameters.begin() + at);
    return true;
}

bool AAX_CParameterManager::ReplaceParameter(std::unique_ptr<AAX_IParameter> parameter)
{
    const std::int32_t at = parameter != nullptr ? IndexOf(parameter->Identifier()) : -1;
    if (at < 0)
        return false;
    // The index stays the same, but the old object is destroyed and pointers to it with it.
    mParameters[static_cast<std::size_t>(at)] = std::move(parameter);
    return true;
}

// The pointer still belongs to the manager; null means no such identifier.
AAX_IParameter* AAX_CParameterManager::GetParameterByID(std::string_view id) const
{
    const std::int32_t at = IndexOf(id);
    return at >= 0 ? mParameters[static_cast<std::size_t>(at)].get() : nullptr;
}

AAX_IParameter* AAX_CParameterManager::GetParameter(std::int32_t index) const
{
    if (index < 0 || index >= NumParameters())
        return nullptr;
    return mParameters[static_cast<std::size_t>(index)].get();
}

// Compares whole identifiers, case included; -1 when none matches.
std::int32_t AAX_CParameterManager::IndexOf(std::string_view id) const
{
    for (std::size_t i = 0; i < mParameters.size(); ++i)
        if (mParameters[i]->Identifier() == id)
            return static_cast<std::int32_t>(i);
    return -1;
}
