// What the bridge tells the host about itself: one effect, one native algorithm component with
// its eleven context fields, sixteen stereo output stems and its properties.

#include "hostbridge/src/BridgeLog.h"
#include "hostbridge/src/CWrapperGUI.h"
#include "hostbridge/src/HostBridgeConstants.h"
#include "hostbridge/src/HostBridgeContext.h"
#include "hostbridge/src/HostBridge_Parameters.h"
#include "hostbridge/src/aax/AAX_Description.h"

#include <cstddef>
#include <cstdio>

using namespace Kestova;
using namespace Kestova::HostBridge;

// Only the address is used here, for AddProcessProc_Native. The parameter types are part of the
// function's identity, so a change to them has to be made at the definition too, or the link
// fails.
void HostBridge_AlgorithmProcessFunction(void* const instances[], const void* end);

namespace {

// Registers each of the context's eleven fields once. AAX_FIELD_INDEX names the member, so the
// calls need not follow the struct's order: mBypassP is field 0 and comes tenth. A field added to
// the struct needs a call here as well.
void DescribeAlgorithmComponent(AAX_IComponentDescriptor& component)
{
    std::printf(" HostBridge_DescribeAlgorithmComponent %s \n", kPluginName);
    component.AddAudioIn(AAX_FIELD_INDEX(HostBridge_AlgorithmContext, mInputPP));
    component.AddAudioOut(AAX_FIELD_INDEX(HostBridge_AlgorithmContext, mOutputPP));
    component.AddPrivateData(AAX_FIELD_INDEX(HostBridge_AlgorithmContext, mAuxInputP), 8, 0);
    component.AddPrivateData(AAX_FIELD_INDEX(HostBridge_AlgorithmContext, mReservedP), 8, 0);
    component.AddAudioBufferLength(AAX_FIELD_INDEX(HostBridge_AlgorithmContext, mBufferLengthP));
    // The mask 0xFFFF has one bit for each of the sixteen MIDI channels.
    component.AddMIDINode(AAX_FIELD_INDEX(HostBridge_AlgorithmContext, mMIDINodeInP), AAX_eMIDINodeType_LocalInput,
                          kPluginName, 0xFFFF);
    component.AddMIDINode(AAX_FIELD_INDEX(HostBridge_AlgorithmContext, mMIDINodeOutP), AAX_eMIDINodeType_LocalOutput,
                          kPluginName, 0xFFFF);
    component.AddMIDINode(AAX_FIELD_INDEX(HostBridge_AlgorithmContext, mTransportNodeP), AAX_eMIDINodeType_Transport,
                          kPluginName, 0xFFFF);
    component.AddSampleRate(AAX_FIELD_INDEX(HostBridge_AlgorithmContext, mSampleRateP));
    // 4 is the size in bytes of the std::int32_t packet behind mBypassP.
    component.AddDataInPort(AAX_FIELD_INDEX(HostBridge_AlgorithmContext, mBypassP), 4, AAX_eDataInPortType_Unbuffered);
    // The 8 bytes hold one HostBridge_Parameters pointer, which is that size in a 64-bit build.
    component.AddPrivateData(AAX_FIELD_INDEX(HostBridge_AlgorithmContext, mInstanceP), 8, 0);
    CLog::LogMessage("description", LOG_INFO, "Private data added");
    // The stems are named OutputStem_0 to OutputStem_15 and follow the main pair in mOutputPP: 2 +
    // 2 * 16 = 34 channels, the sum kOutputChannelCount forms from the same constant.
    for (int i = 0; i < kOutputStemCount; ++i) {
        char name[256];
        std::snprintf(name, sizeof name, "OutputStem_%d", i);
        component.AddAuxOutputStem(0, AAX_eStemFormat_Stereo, name);
    }
    AAX_IPropertyMap* properties = component.NewPropertyMap();
    if (properties == nullptr)
        return;
    properties->AddProperty(AAX_eProperty_ManufacturerID, static_cast<AAX_CPropertyValue>(kManufacturerID));
    properties->AddProperty(AAX_eProperty_ProductID, static_cast<AAX_CPropertyValue>(kProductID));
    properties->AddProperty(AAX_eProperty_CanBypass, 1);
    properties->AddProperty(AAX_eProperty_SupportsSaveRestore, 0);
    properties->AddProperty(AAX_eProperty_InputStemFormat, AAX_eStemFormat_Stereo);
    properties->AddProperty(AAX_eProperty_OutputStemFormat, AAX_eStemFormat_Stereo);
    // The same value is the ID of the plug-in's own chunk. If it changes, SetChunk no longer hands
    // chunks saved under the old ID to the plug-in.
    properties->AddProperty(AAX_eProperty_PlugInID_Native, static_cast<AAX_CPropertyValue>(kProductID));
    properties->AddProperty(AAX_eProperty_UsesTransport, 0);
    properties->AddProperty(AAX_eProperty_SignalLatencyLimit, 0x7FFFFFFF);
    component.AddProcessProc_Native(&HostBridge_AlgorithmProcessFunction, properties);
}

} // namespace

AAX_Result GetEffectDescriptions(AAX_ICollection* collection)
{
    if (collection == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    std::printf(" Entry point on our plugin %s \n", kPluginName);
    // This function holds no BridgeLogUser of its own, so it asks whether one is alive: while an
    // instance uses the log, the configuration is not initialised again.
    ConfigureLogFromResources("description", !BridgeLogUser::AnyAlive());
    CLog::LogMessage("description", LOG_INFO, "GetEffectDescriptions");
    // Only AddEffect replaces this value, so a null effect or component descriptor is reported as
    // an error.
    AAX_Result result = AAX_ERROR_NULL_OBJECT;
    if (AAX_IEffectDescriptor* effect = collection->NewDescriptor()) {
        std::printf(" HostBridge_GetPlugInDescription %s \n", kPluginName);
        if (AAX_IComponentDescriptor* component = effect->NewComponentDescriptor()) {
            effect->AddName(kPluginName);
            effect->AddCategory(AAX_ePlugInCategory_SWGenerators);
            DescribeAlgorithmComponent(*component);
            effect->AddComponent(component);
            // The cast drops the function's type, so the compiler will not notice a Create whose
            // signature no longer suits the ID it is registered under.
            effect->AddProcPtr(reinterpret_cast<void*>(&HostBridge_Parameters::Create),
                               kAAX_ProcPtrID_Create_EffectParameters);
            effect->AddProcPtr(reinterpret_cast<void*>(&CWrapperGUI::Create), kAAX_ProcPtrID_Create_EffectGUI);
            result = collection->AddEffect(kBundleIdentifier, effect);
        }
    }
    collection->SetManufacturerName(kMakerName);
    collection->AddPackageName(kPluginName);
    collection->SetPackageVersion(1);
    return result;
}
