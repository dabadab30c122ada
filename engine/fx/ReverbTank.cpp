#include "engine/fx/ReverbTank.h"

namespace Kestova::dsp {

ReverbTank::ReverbTank(std::string name)
    : UnitModule(std::move(name), 6, 2,
                 {"Predelay", "E_Id1", "E_Id2", "Decay", "E_Dd1", "E_Dd2", "Damping", "E_Excursion", "E_MKFosc",
                  "E_MDFosc", "E_Size", "SmoothTimeDelay", "Freeze", "InterpType"})
{
    // The published tank's coefficients; the owner gives "Predelay", "Decay" and "E_Size" their
    // ranges afterwards, which puts those three at their lower bounds.
    SetPlainParameter(kE_Id1, 0.75f);
    SetPlainParameter(kE_Id2, 0.625f);
    SetPlainParameter(kE_Dd1, 0.7f);
    SetPlainParameter(kE_Dd2, 0.5f);
    SetPlainParameter(kE_Excursion, 0.8f);
    SetPlainParameter(kE_MKFosc, 1.0f);
    SetPlainParameter(kE_MDFosc, 0.02f);
    SetPlainParameter(kSmoothTimeDelay, 0.5f);
    SetParameter(kPredelay, 0.0001f);
    SetParameter(kDecay, 0.5f);
    SetParameter(kDamping, 0.0005f);
    SetPlainParameter(kE_Size, 1.0f);
    SetParameterDiscreteRange(kInterpType, 4, 0.0f, 1.0f);
    SetPlainParameter(kInterpType, 1.0f);
}

bool ReverbTank::DoProcess(const ProcessContext& context)
{
    if (context.mOutputs == nullptr || context.mInputs == nullptr || context.mInputsNb == 0)
        return true;
    ProcessContext mono = context;
    mono.mInputsNb = 1; // both outputs take the mono input
    PassThrough(mono);
    return true;
}

} // namespace Kestova::dsp
