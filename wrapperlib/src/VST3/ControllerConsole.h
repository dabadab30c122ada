#pragma once

// The command console of a controller that runs in a stand-alone host: a message server named
// "Zeph V.control" (a socket in the user's own folder) whose clients send one command line per
// request and get its output as the reply. Each line runs on the message thread, where the
// controller lives; the server's loop thread waits for it, and gives up when the console goes
// (so destroying the console while a command waits never deadlocks, and a message thread that is
// busy elsewhere delays a command but never the console's end). Clients that have spoken to the
// console hear, as notifications, when a preset has been loaded.
//
// Everything a client sends is untrusted: lines are bounded by the server's frame size, every
// value is checked before use, and `load` takes names only (its file comes from the preset
// database and must lie in the preset folders).

#include "ipc/src/CancellableCall.h"
#include "ipc/src/ConsoleCommands.h"
#include "ipc/src/SeqPacketServer.h"
#include "jucekestovalib/src/Preset/IPresetManager.h"

#include <array>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace Kestova::WrapperLib {

class BaseController;
class PluginBrowserController;
class PresetManager;

class ControllerConsole : public IPC::ConsoleTarget, private IPresetManager::IListener
{
public:
    static constexpr const char* kServerName = "Zeph V.control";

    // `folder` empty: the user's socket folder. Listening fails (logged) when another console of
    // the name runs; the console then answers nobody.
    explicit ControllerConsole(BaseController& controller, std::string folder = {});
    ~ControllerConsole() override;
    bool Listening() const { return mServer.IsRunning(); }
    // One line's output (message thread).
    std::string Execute(const std::string& line);
    // A notification for every client that has spoken to the console (any thread).
    void Notify(const std::string& text);
    // The host closes: a command waiting for the message thread and every later one are answered
    // at once that the console is closing (the server keeps listening until the console goes).
    // Any thread (the host's close watch among them): it waits only for a command already running.
    void Close();

    bool HasController() const override { return true; }
    bool HasStandaloneHost() const override;
    void SendMidi(const std::uint8_t* bytes, std::size_t size) override;
    std::string SetParam(int slot, const std::string& name, const std::string& value) override;
    std::string GetParam(int slot, const std::string& name) override;
    std::string LoadPreset(int slot, const std::string& preset, const std::string& bank, const std::string& instrument) override;
    std::string CompleteParamName(int slot, const std::string& prefix) override;
    // The part changed instrument: its names are gathered again when next asked (message thread).
    void ForgetParamNames(int slot);
    std::string DescribeParamValue(int slot, const std::string& name) override;
    std::string CompletePresetName(const std::string& preset, const std::string& bank, const std::string& instrument) override;
    std::string CompleteBankName(const std::string& preset, const std::string& bank, const std::string& instrument) override;
    std::string CompleteInstrumentName(const std::string& preset, const std::string& bank, const std::string& instrument) override;

private:
    void Handle(std::shared_ptr<IPC::IMessageServer::Session> session, const std::string& text, bool replyWanted);
    // The parameter `name` of `slot` as an id; false when it does not resolve.
    bool Resolve(int slot, const std::string& name, std::uint32_t& id) const;
    // The current normalised value of a resolved parameter (-1 for an internal one that holds no
    // 4-byte value).
    double CurrentValue(std::uint32_t id) const;
    void OnPresetRefresh() override;
    // The preset browser (made when first asked for); throws while the controller has none.
    PluginBrowserController& Browser() const;

    BaseController& mController;
    IPC::CancellableCall mCall;
    std::array<std::set<std::string>, 3> mParamNames;
    std::mutex mClientsMutex;
    std::vector<std::weak_ptr<IPC::IMessageServer::Session>> mClients;
    PresetManager* mPresetManager = nullptr;
    IPC::SeqPacketServer mServer;
};

} // namespace Kestova::WrapperLib
