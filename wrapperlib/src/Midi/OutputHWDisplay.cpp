/*
 * Composes the two-line text for a keyboard's display and the one-line text for the editor, and
 * lets timers decide when they go out. UpdateParamDisplay brings a request to the message thread,
 * where Compose fills mDisplayText and mEditorText and starts the refresh timers; timerCallback
 * then hands both texts to the host. A value text that the engine writes arrives later: Compose
 * notes its parameter in mPendingTextParam and the next refresh appends it. The preset text has
 * its own timer, which a parameter display cancels.
 */
#include "wrapperlib/src/Midi/OutputHWDisplay.h"

#include "basictools/log/LogForms.h"
#include "basictools/strings/NumberFormat.h"
#include "wrapperlib/src/Params/BaseParameter.h"
#include "wrapperlib/src/Params/ParamValue.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace Kestova::WrapperLib {

namespace {

constexpr const char* kUnassigned = "Unassigned";
// A single-target source may drive another: a chain longer than this is a loop.
constexpr int kMaxSourceChain = 16;

} // namespace

OutputHWDisplay::OutputHWDisplay(IHardwareDisplayHost& host) : mHost(host), mAlive(std::make_shared<OutputHWDisplay*>(this))
{
}

OutputHWDisplay::~OutputHWDisplay()
{
    stopTimer(kPresetTimer);
    stopTimer(kRefreshTimer);
    stopTimer(kLastRefreshTimer);
}

void OutputHWDisplay::SendText(const std::string& text)
{
    mHost.SetHardwareDisplayText(text);
}

std::string OutputHWDisplay::FormatValue(float plain, int decimals, const std::string& unit)
{
    std::string text = FloatToString(plain, decimals);
    if (unit.empty())
        return text;
    // Only the first four characters are compared, so a unit that merely begins with "s-ms" is
    // also written as "s".
    std::string shown = unit;
    if (unit.compare(0, 4, "s-ms") == 0)
        shown = "s";
    else if (unit.compare(0, 4, "ms-s") == 0)
        shown = "ms";
    return text + " " + shown;
}

void OutputHWDisplay::UpdateParamDisplay(std::uint32_t paramId, float value)
{
    // NaN and infinity must stop here: Compose converts count * value to an integer, which is
    // undefined for them.
    if (!std::isfinite(value)) {
        KLOG_WHEN_ENABLED("midi", LOG_ERROR, "the display of parameter ", paramId, " was asked for with no number");
        return;
    }
    // Without a message manager there is no thread to post to, and the text is composed on the
    // caller's.
    auto* messages = juce::MessageManager::getInstanceWithoutCreating();
    if (messages != nullptr && !messages->isThisTheMessageThread()) {
        juce::MessageManager::callAsync([alive = std::weak_ptr<OutputHWDisplay*>(mAlive), paramId, value] {
            if (const auto display = alive.lock())
                (*display)->Compose(paramId, value);
        });
        return;
    }
    Compose(paramId, value);
}

void OutputHWDisplay::Compose(std::uint32_t paramId, float value)
{
    // 1. A single-target source shows its own name and its target's value.
    std::string name;
    // Each step overwrites the name and moves paramId on to the target. A chain from source A
    // through source B to a parameter ends with B's name and that parameter's formatting, while
    // the value stays the one passed in.
    for (int step = 0; step < kMaxSourceChain; ++step) {
        const ParamDescriptor* descriptor = mHost.GetDisplayDescriptor(paramId);
        if (descriptor == nullptr || !descriptor->mMappable || descriptor->mMappingCount != 1)
            break;
        name = mHost.GetSourceDisplayName(paramId);
        std::int32_t target = -1;
        if (!mHost.GetSourceTarget(paramId, target) || target < 0) {
            mDisplayText = kUnassigned;
            mEditorText = name.empty() ? std::string(kUnassigned) : name + " " + kUnassigned;
            // Otherwise the next refresh would append the text of an earlier parameter to this
            // one.
            mPendingTextParam = -1;
            StartRefreshTimers();
            return;
        }
        paramId = static_cast<std::uint32_t>(target);
    }

    const ParamDescriptor* descriptor = mHost.GetDisplayDescriptor(paramId);
    // A refusal for slot 0 returns before a text or timer is touched, so what was composed before
    // stays.
    const std::int32_t slot = mHost.GetDisplayParamSlot(paramId);
    // 2. What the host cannot automate in the instrument itself is not shown.
    if (slot == 0 && descriptor != nullptr && (descriptor->mHostFlags & kHostCanAutomate) == 0)
        return;

    // 3, 4. Line 1: the name.
    if (name.empty())
        name = mHost.GetDisplayParamName(paramId);
    // Embedded nulls would use up places in the 16-character line.
    name.erase(std::remove(name.begin(), name.end(), '\0'), name.end());
    mEditorText = name + " ";
    mDisplayText = name.substr(0, kLineLength) + ":\n";
    mPendingTextParam = -1;

    // 5. Line 2: the value.
    std::string valueText;
    const std::vector<std::string> items = mHost.GetDisplayItemNames(paramId);
    if (!items.empty()) {
        // Divides 0 to 1 evenly among the items: with four of them 0.5 gives item 2, and 1.0 gives
        // 4, which is clamped to 3, the last.
        const auto count = static_cast<std::int64_t>(items.size());
        const auto position = std::clamp(static_cast<std::int64_t>(std::trunc(static_cast<double>(count) * value)),
                                         std::int64_t{0}, count - 1);
        valueText = items[static_cast<std::size_t>(position)];
    } else if (descriptor != nullptr && descriptor->mDiscrete == 0) {
        // Both parameters must exist in the slot; otherwise the value is formatted here.
        const std::int64_t update = mHost.FindSlotParamId(slot, "TOOLTIP_UPDATE");
        const std::int64_t text = mHost.FindSlotParamId(slot, "TOOLTIP_TEXT");
        if (update >= 0 && text >= 0) {
            // The engine composes the value text; the next refresh reads it.
            mHost.SetDisplayParamValue(kOriginAction, static_cast<std::uint32_t>(update),
                                       ParamValue(static_cast<float>(descriptor->mEngineBinding)));
            mPendingTextParam = text;
        } else {
            const float plain = descriptor->mValueMapping.NormalizedToValue(value);
            valueText = FormatValue(plain, descriptor->mMappingPrecision, descriptor->mUnit);
        }
    }

    // 6.
    if (!valueText.empty()) {
        mDisplayText += valueText.substr(0, kLineLength);
        mEditorText += valueText;
    }
    // 7.
    StartRefreshTimers();
}

void OutputHWDisplay::StartRefreshTimers()
{
    // The running 100 ms timer is left alone, or a steady movement would postpone it forever. The
    // 500 ms timer is restarted by each movement: with moves at 0 and 60 ms, the refreshes come at
    // 100 and 560 ms.
    if (!isTimerRunning(kRefreshTimer))
        startTimer(kRefreshTimer, kRefreshMs);
    stopTimer(kLastRefreshTimer);
    startTimer(kLastRefreshTimer, kLastRefreshMs);
    stopTimer(kPresetTimer);
}

void OutputHWDisplay::ShowPresetTextAfter(int milliseconds)
{
    // Zero or a negative delay becomes 1 ms.
    startTimer(kPresetTimer, std::max(1, milliseconds));
}

void OutputHWDisplay::timerCallback(int timerId)
{
    // Timers repeat by default; stopping first makes each start give one callback.
    stopTimer(timerId);
    if (timerId == kPresetTimer) {
        // A controller without its preset browser yet: nothing to show, and nothing escapes
        // the message loop.
        try {
            SendText(mHost.GetPresetHardwareText());
        } catch (const std::exception& error) {
            KLOG_WHEN_ENABLED("midi", LOG_ERROR, "the preset text cannot be shown: ", error.what());
        }
        mHost.SetEditorDisplayText("");
        return;
    }
    // Parameter id 0 is valid, so only a negative number means that no text is awaited.
    if (mPendingTextParam >= 0) {
        const std::string text = mHost.GetDataParamText(static_cast<std::uint32_t>(mPendingTextParam));
        // Going through c_str() ends the text at its first null byte.
        const std::string clean(text.c_str());
        mDisplayText += clean.substr(0, kLineLength);
        // Compose leaves a space after the name, so a second one is not added.
        mEditorText += (mEditorText.empty() || mEditorText.back() == ' ' ? "" : " ") + clean;
        // Cleared so that the later refresh does not append the same text again.
        mPendingTextParam = -1;
    }
    SendText(mDisplayText);
    mHost.SetEditorDisplayText(mEditorText);
}

} // namespace Kestova::WrapperLib
