#include "basictools/log/Log.h"
#include "wrapperlib/src/KestovaProcessor/ProcessDataManager.h"
#include "wrapperlib/src/VST3/BaseController.h"
#include "wrapperlib/src/VST3/IMidiLearnControl.h"

#include <exception>

namespace Kestova::WrapperLib {

DEF_CLASS_IID(IMidiLearnControl)

using namespace Steinberg;

tresult PLUGIN_API BaseController::armMidiLearn(Vst::ParamID id)
{
    tresult result = kResultFalse;
    OnMessageThread([&] {
        try
        {
            if (!IsControllerInitialised())
                return;
            if (id == Vst::kNoParamId)
            {
                ClearLastSelectedParameterId();
                SetMIDILearn(false);
                result = kResultOk;
                return;
            }
            SetLastSelectedParameterId(static_cast<std::int32_t>(id), false, true);
            result = IsMIDILearnOn() && MIDICCAssignmentParamChanged() == static_cast<std::int32_t>(id) ? kResultOk
                                                                                                      : kResultFalse;
        }
        catch (const std::exception& error)
        {
            LogError("midi", std::string("arming MIDI learn failed: ") + error.what() + "\n");
        }
    });
    FlushHostCalls();
    return result;
}

tresult PLUGIN_API BaseController::getMidiLearnAssignment(Vst::ParamID id, int32& controller, int32& channel)
{
    bool found = false;
    OnMessageThread([&] {
        // Controllers that arrived inside process are learned first, so the answer includes them.
        if (mProcessing != nullptr)
            if (ProcessDataManager* queues = mProcessing->GetProcessDataManager())
                queues->DeliverControllerEvents();
        std::int32_t cc = -1;
        std::int32_t ch = -1;
        found = GetControllerForParam(static_cast<std::int32_t>(id), cc, ch, false) && cc >= 0;
        controller = cc;
        channel = ch;
    });
    FlushHostCalls();
    return found ? kResultOk : kResultFalse;
}

} // namespace Kestova::WrapperLib
