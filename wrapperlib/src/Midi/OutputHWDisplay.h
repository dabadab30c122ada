#pragma once

// What the keyboard's two-line display and the editor's message line show when a control moves:
// the parameter's name and value, refreshed at most every 100 ms while the control moves and once
// more 500 ms after it stopped. It talks no MIDI: the text goes into the hardware-display
// parameter, whose change the output MIDI manager sends to a keyboard that has a display.
//
// Message thread only; a display asked for on another thread is carried over to it.

#include <juce_events/juce_events.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Kestova::WrapperLib {

struct ParamDescriptor;
class ParamValue;

// What the display reads from and writes to the plug-in controller.
class IHardwareDisplayHost
{
public:
    virtual ~IHardwareDisplayHost() = default;
    // Sets the hardware-display parameter to the text (cut to its size); nothing without one.
    virtual void SetHardwareDisplayText(const std::string& text) = 0;
    // The editor's one-line display.
    virtual void SetEditorDisplayText(const std::string& text) = 0;
    virtual const ParamDescriptor* GetDisplayDescriptor(std::uint32_t paramId) const = 0;
    virtual std::string GetDisplayParamName(std::uint32_t paramId) const = 0;
    virtual std::vector<std::string> GetDisplayItemNames(std::uint32_t paramId) const = 0;
    // A single-target macro source: its display name (with its prefix) and the target its
    // mapping drives (false: the mapping is empty).
    virtual std::string GetSourceDisplayName(std::uint32_t paramId) const = 0;
    virtual bool GetSourceTarget(std::uint32_t paramId, std::int32_t& target) const = 0;
    // The slot of a parameter id, and the id of the parameter of that name in a slot (-1: none).
    virtual std::int32_t GetDisplayParamSlot(std::uint32_t paramId) const = 0;
    virtual std::int64_t FindSlotParamId(std::int32_t slot, const std::string& name) const = 0;
    virtual void SetDisplayParamValue(std::int32_t origin, std::uint32_t paramId, const ParamValue& value) = 0;
    // The bytes of a data parameter as text; empty when it holds none.
    virtual std::string GetDataParamText(std::uint32_t paramId) const = 0;
    // The hardware text of the preset the browser presents; throws std::runtime_error without
    // a browser.
    virtual std::string GetPresetHardwareText() const = 0;
};

class OutputHWDisplay : private juce::MultiTimer
{
public:
    static constexpr int kPresetTimer = 0;
    static constexpr int kRefreshTimer = 1;
    static constexpr int kLastRefreshTimer = 2;
    static constexpr int kRefreshMs = 100;
    static constexpr int kLastRefreshMs = 500;
    static constexpr std::size_t kLineLength = 16;

    explicit OutputHWDisplay(IHardwareDisplayHost& host);
    ~OutputHWDisplay() override;

    void SendText(const std::string& text);
    // A parameter moved by a MIDI controller: composes its name and value and starts the
    // refreshes.
    void UpdateParamDisplay(std::uint32_t paramId, float value);
    void StartRefreshTimers();
    // The preset text shortly, unless a parameter display comes first.
    void ShowPresetTextAfter(int milliseconds);

    const std::string& GetDisplayText() const { return mDisplayText; }
    const std::string& GetEditorText() const { return mEditorText; }
    bool IsRefreshing(int timerId) const { return isTimerRunning(timerId); }

    // The value text of a plain value with its unit as the display writes it ("0.25 s").
    static std::string FormatValue(float plain, int decimals, const std::string& unit);

private:
    void timerCallback(int timerId) override;
    void Compose(std::uint32_t paramId, float value);

    IHardwareDisplayHost& mHost;
    std::string mDisplayText;
    std::string mEditorText;
    std::int64_t mPendingTextParam = -1;
    // Displays asked for on another thread find the object gone when it is.
    std::shared_ptr<OutputHWDisplay*> mAlive;
};

} // namespace Kestova::WrapperLib
