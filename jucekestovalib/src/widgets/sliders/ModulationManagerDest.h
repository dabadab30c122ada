#pragma once

// How the modulation manager action drives the slider of a modulation destination: which entries
// of its parameter list hold the amount and the activation (the manager rebinds them to the
// selected source), the destination's number, the amount that means no modulation and the
// display switch. Nothing is deleted through it.

#include <cstddef>
#include <cstdint>

namespace Kestova::JuceKestovaLib::DeclarativeUI {

class ModulationManagerDest
{
public:
    virtual std::int32_t GetModAmountParamIndex() = 0;
    virtual std::int32_t GetModActivatedParamIndex() = 0;
    virtual std::int32_t GetAssignedParamIndex() = 0;
    virtual void SetDestinationIndex(std::size_t index) = 0;
    virtual float GetNeutralAmount() = 0;
    virtual void SetModulationShown(bool on) = 0;
    virtual bool IsModulationShown() const = 0;

protected:
    ~ModulationManagerDest() = default;
};

} // namespace Kestova::JuceKestovaLib::DeclarativeUI
