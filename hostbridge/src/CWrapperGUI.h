#pragma once

// The instance's editor object: forwards the host's view container and its timer to the
// instance's host object.

#include "hostbridge/src/aax/AAX_CEffectGUI.h"

namespace Kestova::HostBridge {
class IFakeHost;
}

class CWrapperGUI final : public AAX_CEffectGUI
{
public:
    static AAX_IEffectGUI* Create();
    ~CWrapperGUI() override;

    AAX_Result GetViewSize(AAX_Point* size) const override;
    AAX_Result TimerWakeup() override;

protected:
    void CreateViewContents() override;
    void CreateViewContainer() override;
    void DeleteViewContainer() override;

private:
    Kestova::HostBridge::IFakeHost* HostObject() const;
    Kestova::HostBridge::IFakeHost* mFakeHost = nullptr;
};
