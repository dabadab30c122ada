#pragma once

// The command console of a controller that runs in a stand-alone host: a message server named
// "Zeph V.control" (a socket in the user's own folder) whose clients send one command line per
// request and get its output as the reply. Each line runs on the message thread, where the
// controller lives; the server's loop thread waits for it, and gives up when the console goes
// (so destroying the console while a command waits never deadlocks).

#include "ipc/src/ConsoleCommands.h"
#include "ipc/src/SeqPacketServer.h"

#include <atomic>
#include <memory>
#include <string>

namespace Kestova::WrapperLib {

class BaseController;

class ControllerConsole : public IPC::ConsoleTarget
{
public:
    static constexpr const char* kServerName = "Zeph V.control";

    // `folder` empty: the user's socket folder. Listening fails (logged) when another console of
    // the name runs; the console then answers nobody.
    explicit ControllerConsole(BaseController& controller, std::string folder = {});
    ~ControllerConsole() override;
    bool Listening() const { return mServer.IsRunning(); }
    // One line's output (message thread).
    std::string Execute(const std::string& line) { return IPC::ExecuteCommandLine(line, *this); }

    bool HasController() const override { return true; }
    bool HasStandaloneHost() const override;
    void SendMidi(const std::uint8_t* bytes, std::size_t size) override;
    std::string SetParam(int slot, const std::string& name, const std::string& value) override;
    std::string GetParam(int slot, const std::string& name) override;
    std::string LoadPreset(int slot, const std::string& preset, const std::string& bank, const std::string& instrument) override;
    std::string CompleteParamName(int slot, const std::string& prefix) override;
    std::string DescribeParamValue(int slot, const std::string& name) override;
    std::string CompletePresetName(const std::string& preset, const std::string& bank, const std::string& instrument) override;
    std::string CompleteBankName(const std::string& preset, const std::string& bank, const std::string& instrument) override;
    std::string CompleteInstrumentName(const std::string& preset, const std::string& bank, const std::string& instrument) override;

private:
    struct Shared;
    void Handle(std::shared_ptr<IPC::IMessageServer::Session> session, const std::string& text, bool replyWanted);
    // The parameter `name` of `slot` as an id; false when it does not resolve.
    bool Resolve(int slot, const std::string& name, std::uint32_t& id) const;

    BaseController& mController;
    std::shared_ptr<Shared> mShared;
    IPC::SeqPacketServer mServer;
};

} // namespace Kestova::WrapperLib
