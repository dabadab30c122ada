// Interface id of the SDK's content-scale interface: JUCE's copy of the SDK declares it but
// compiles no source that defines it.
#include <pluginterfaces/gui/iplugviewcontentscalesupport.h>

namespace Steinberg {
DEF_CLASS_IID(IPlugViewContentScaleSupport)
}
