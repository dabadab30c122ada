#pragma once

// What a parameter controller may also tell about how its parameter is kept: whether it belongs
// to a stored sound (section presets and the A/B comparison take only those) and whether it is
// the host's bypass switch. Controllers that do not implement it count as storable, not bypass.

namespace Kestova::JuceKestovaLib::DeclarativeUI {

class IParameterController;

class IParameterStorage
{
public:
    virtual bool IsStorable() const = 0;
    virtual bool IsBypass() const = 0;

protected:
    ~IParameterStorage() = default;
};

inline bool IsStorableParameter(const IParameterController& controller);
inline bool IsBypassParameter(const IParameterController& controller);

} // namespace Kestova::JuceKestovaLib::DeclarativeUI

#include "jucekestovalib/src/DeclarativeUI/IViewControlled.h"

namespace Kestova::JuceKestovaLib::DeclarativeUI {

inline bool IsStorableParameter(const IParameterController& controller)
{
    const auto* storage = dynamic_cast<const IParameterStorage*>(&controller);
    return storage == nullptr || storage->IsStorable();
}

inline bool IsBypassParameter(const IParameterController& controller)
{
    const auto* storage = dynamic_cast<const IParameterStorage*>(&controller);
    return storage != nullptr && storage->IsBypass();
}

} // namespace Kestova::JuceKestovaLib::DeclarativeUI
