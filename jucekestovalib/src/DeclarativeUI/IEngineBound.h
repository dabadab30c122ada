#pragma once

// A parameter controller that knows which engine parameter its parameter drives: the message
// manager asks the engine for that index's display text. Message thread only.

#include <cstdint>

namespace Kestova::JuceKestovaLib::DeclarativeUI {

class IEngineBound
{
public:
    virtual ~IEngineBound() = default;
    // The engine parameter index, -1 when the parameter is not sent to an engine.
    virtual std::int32_t GetEngineBinding() const = 0;
};

} // namespace Kestova::JuceKestovaLib::DeclarativeUI
