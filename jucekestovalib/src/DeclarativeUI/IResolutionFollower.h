#pragma once

namespace Kestova::JuceKestovaLib::DeclarativeUI {

// A built component whose own share of the editor's size must be given again after the builder
// sized the root for a new resolution (a button that adds a strip to the editor while it is on),
// so that the builder needs to know no such component's class.
class IResolutionFollower
{
public:
    virtual ~IResolutionFollower() = default;
    virtual void ApplyInitialState() = 0;
};

} // namespace Kestova::JuceKestovaLib::DeclarativeUI
