/*
 * Passes the host's container changes on to the derived editor's hooks, with the old view deleted
 * before the new one is created.
 */
#include "hostbridge/src/aax/AAX_CEffectGUI.h"

AAX_Result AAX_CEffectGUI::Initialize(AAX_IEffectParameters* parameters)
{
    mParameters = parameters;
    CreateViewContents();
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectGUI::Uninitialize()
{
    // Comes first so that DeleteViewContainer() can still use GetEffectParameters().
    SetViewContainer(nullptr);
    mParameters = nullptr;
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectGUI::SetViewContainer(AAX_IViewContainer* container)
{
    if (mContainer != nullptr)
        DeleteViewContainer();
    mContainer = container;
    if (mContainer != nullptr)
        CreateViewContainer();
    return AAX_SUCCESS;
}
