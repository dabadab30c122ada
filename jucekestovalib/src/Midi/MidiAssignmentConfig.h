#pragma once

// One named MIDI-learn configuration: which parameter each controller, RPN and NRPN of the 16
// channels drives, and over which range. A plain value: copied whole when stored or loaded.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace Kestova::JuceKestovaLib {

// Value of the controller table. Ranges are in 7-bit controller steps (normalised value × 127).
struct MidiControllerAssignment
{
    std::int32_t paramId = -1;
    std::int32_t relative = 0; // 1 = the controller sends relative values
    std::uint8_t min = 0;
    std::uint8_t max = 127;
    std::int32_t takeoverMode = 0; // 0 none, 1 hook, 2 scale, 3 legacy_relative, 4 knob, 5 global

    bool operator==(const MidiControllerAssignment&) const = default;
};

// Value of the RPN and NRPN tables. Ranges are in 14-bit steps (normalised value × 16383).
struct MidiRPNAssignment
{
    bool sendByAction = false;
    std::int32_t paramId = -1;
    std::uint16_t min = 0;
    std::uint16_t max = 16383;

    bool operator==(const MidiRPNAssignment&) const = default;
};

// Which table of a configuration holds a parameter's one assignment.
enum MidiAssignmentKind : std::int32_t
{
    kMidiAssignmentController = 0,
    kMidiAssignmentRPN = 1,
    kMidiAssignmentNRPN = 2,
};

struct MidiParamAssignmentKey
{
    std::int32_t key = -1;
    std::int32_t kind = kMidiAssignmentController;

    bool operator==(const MidiParamAssignmentKey&) const = default;
};

// `text` cut to at most `maxBytes` bytes without splitting a UTF-8 sequence, so a cut name is
// still valid UTF-8 and can be written to XML.
std::string CutUtf8(std::string_view text, std::size_t maxBytes);

class MidiAssignmentConfig
{
public:
    static constexpr std::int32_t kNbChannels = 16;
    static constexpr std::int32_t kNbControllersPerChannel = 130; // 0..127 CC, 128 aftertouch, 129 pitch bend
    static constexpr std::int32_t kNbAssignableControllers = kNbChannels * kNbControllersPerChannel;
    static constexpr std::int32_t kNbRPNNumbers = 16384; // 14-bit RPN and NRPN numbers
    static constexpr std::size_t kMaxNameBytes = 127;
    static constexpr float kControllerSteps = 127.0f;
    static constexpr float kRPNSteps = 16383.0f;

    using ControllerTable = std::unordered_map<std::int32_t, MidiControllerAssignment>;
    using RPNTable = std::unordered_map<std::int32_t, MidiRPNAssignment>;
    using ParamTable = std::unordered_map<std::int32_t, MidiParamAssignmentKey>;

    // controller + channel × 130, or -1 when either is out of range.
    static std::int32_t ControllerKey(std::int32_t controller, std::int32_t channel);
    // number + channel × 16384, or -1 when either is out of range.
    static std::int32_t RPNKey(std::int32_t number, std::int32_t channel);
    // Normalised value to steps of `steps`, clamped to 0..1, rounded half away from zero; NaN
    // gives `nanSteps`.
    static std::int32_t ToSteps(float value, float steps, std::int32_t nanSteps);

    const std::string& GetName() const { return mName; }
    // Cut to kMaxNameBytes at a character boundary; invalid UTF-8 repaired.
    void SetName(std::string_view name);
    bool IsModified() const { return mModified; }
    void SetModified(bool modified) { mModified = modified; }

    // Reads never create an entry; numbers out of range read as "no entry".
    std::int32_t GetAssignedParamId(std::int32_t controller, std::int32_t channel) const;
    float GetAssignmentMin(std::int32_t controller, std::int32_t channel) const;
    float GetAssignmentMax(std::int32_t controller, std::int32_t channel) const;
    bool IsAssignmentFlagSet(std::int32_t controller, std::int32_t channel) const;
    std::int32_t GetAssignmentTakeoverMode(std::int32_t controller, std::int32_t channel) const;

    // Moves the parameter's one assignment to this controller (full range, absolute); a key
    // already held by another parameter is not withdrawn here. Out-of-range numbers do nothing.
    void AssignController(std::int32_t controller, std::int32_t channel, std::int32_t paramId);
    void RemoveControllerAssignment(std::int32_t controller, std::int32_t channel);
    void AssignRPNController(std::int32_t number, std::int32_t channel, std::int32_t paramId, bool sendByAction,
                             bool isNRPN);
    void RemoveRPNAssignment(std::int32_t number, std::int32_t channel, bool isNRPN);
    // Setters of an existing entry; nothing when the key has none.
    void StoreAssignmentRange(std::int32_t controller, std::int32_t channel, float min, float max);
    void StoreRPNAssignmentRange(std::int32_t number, std::int32_t channel, float min, float max, bool isNRPN);
    void SetAssignmentFlag(std::int32_t controller, std::int32_t channel, bool relative);
    // Only the configuration reader sets takeover modes (0..5).
    void SetAssignmentTakeoverMode(std::int32_t controller, std::int32_t channel, std::int32_t mode);

    // Sizes the tables before a reader fills them.
    void ReserveTables(std::size_t controllers, std::size_t rpns, std::size_t nrpns);

    const ControllerTable& GetControllerTable() const { return mControllers; }
    const RPNTable& GetRPNTable(bool isNRPN) const { return isNRPN ? mNRPNs : mRPNs; }
    const ParamTable& GetParamTable() const { return mParams; }
    const MidiControllerAssignment* FindControllerAssignment(std::int32_t controller, std::int32_t channel) const;
    const MidiRPNAssignment* FindRPNAssignment(std::int32_t number, std::int32_t channel, bool isNRPN) const;

    // Same name, flag and tables.
    bool operator==(const MidiAssignmentConfig&) const = default;

private:
    void RemoveParamAssignment(std::int32_t paramId);
    MidiControllerAssignment* FindController(std::int32_t controller, std::int32_t channel);
    RPNTable& RPNs(bool isNRPN) { return isNRPN ? mNRPNs : mRPNs; }

    std::string mName;
    ControllerTable mControllers;
    RPNTable mRPNs;
    RPNTable mNRPNs;
    ParamTable mParams;
    bool mModified = false;
};

} // namespace Kestova::JuceKestovaLib
