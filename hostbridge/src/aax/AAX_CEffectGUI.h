#pragma once

// The editor base a plug-in derives from: keeps the instance's data model and the host's view
// container and turns SetViewContainer into CreateViewContainer / DeleteViewContainer.

#include "hostbridge/src/aax/AAX_IEffectGUI.h"

class AAX_CEffectGUI : public AAX_IEffectGUI
{
public:
    AAX_Result Initialize(AAX_IEffectParameters* parameters) override;
    AAX_Result Uninitialize() override;
    AAX_Result SetViewContainer(AAX_IViewContainer* container) override;
    AAX_Result GetViewSize(AAX_Point*) const override { return AAX_SUCCESS; }
    AAX_Result TimerWakeup() override { return AAX_SUCCESS; }

protected:
    virtual void CreateViewContents() {}
    virtual void CreateViewContainer() {}
    virtual void DeleteViewContainer() {}
    AAX_IEffectParameters* GetEffectParameters() const { return mParameters; }
    AAX_IViewContainer* GetViewContainer() const { return mContainer; }

private:
    AAX_IEffectParameters* mParameters = nullptr;
    AAX_IViewContainer* mContainer = nullptr;
};
