#pragma once

// The system's MIDI ports through the ALSA sequencer. libasound is opened the first time a port
// is listed or opened, never when the plug-in loads; without the library (or the sequencer
// device) every list is empty and every open fails, as on a machine with no MIDI system.
//
// Each open port has a sequencer port of its own in the plug-in's sequencer client, subscribed to
// the device's port. An input has a sequencer client and a reading thread of its own, stopped and
// joined before its destructor returns.

#include "wrapperlib/src/Midi/MidiPorts.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Kestova::WrapperLib {

// One port of the sequencer as its query answers it.
struct SequencerPortInfo
{
    int client = 0;
    int port = 0;
    std::uint32_t capabilities = 0; // SND_SEQ_PORT_CAP_*
    std::string name;
};

// The ports a listing offers, in the sequencer's order: those another client can subscribe to
// for writing (outputs) or for reading (inputs), leaving out the system client's timer and
// announcements, ports that do not want to be seen, and the ports of `ownClient`.
std::vector<SequencerPortInfo> SelectSequencerPorts(const std::vector<SequencerPortInfo>& ports, int ownClient,
                                                    bool outputs);

class AlsaMidiPorts final : public IMidiPorts
{
public:
    // `clientName` names the plug-in's sequencer clients as other programs list them.
    explicit AlsaMidiPorts(std::string clientName = "Zeph");
    ~AlsaMidiPorts() override;
    AlsaMidiPorts(const AlsaMidiPorts&) = delete;
    AlsaMidiPorts& operator=(const AlsaMidiPorts&) = delete;

    std::vector<std::string> GetOutputNames() override;
    std::vector<std::string> GetInputNames() override;
    std::shared_ptr<IMidiOutputPort> OpenOutput(std::size_t index) override;
    std::unique_ptr<IMidiInputPort> OpenInput(std::size_t index, MidiInputHandler handler) override;

    // Whether the sequencer could be reached (opens it when not tried yet).
    bool IsAvailable();

    class Sequencer;

private:
    std::vector<SequencerPortInfo> ListPorts(bool outputs);

    const std::string mClientName;
    // Guards the shared client: port queries and the outputs' sends.
    std::mutex mLock;
    std::shared_ptr<Sequencer> mSequencer;
    bool mOpenTried = false;
};

} // namespace Kestova::WrapperLib
