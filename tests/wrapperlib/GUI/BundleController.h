#pragma once

// The product's controller reading the built bundle's description and loading its engine module,
// as the plug-in does inside a host.

#include "basictools/resources/Resources.h"
#include "zeph/src/controller/ZephController.h"

#ifndef ZEPH_VST3_BUNDLE
#error "ZEPH_VST3_BUNDLE must name the built bundle"
#endif

namespace ZephTest {

class BundleController : public Kestova::Zeph::ZephController
{
public:
    BundleController()
    {
        Kestova::Resources::GetInstance()->AddNewResourcesPath(ZEPH_VST3_BUNDLE "/Contents/resources/");
        InitDataFilePaths("zeph_vst3");
        GetProcessing()->SetEngineFolder(ZEPH_VST3_BUNDLE "/Contents/x86_64-linux");
    }
};

} // namespace ZephTest
