/*
 * Registers this process as the plug-in's stand-alone host, exchanges command lines with the
 * console over a socket, and tallies the parameter edits reported back. Announce has to succeed
 * before Command can find a listener, and Withdraw ends both connections. Command and Withdraw
 * share the client without a lock, so they must not overlap. The tally is separate and guards its
 * counts with a mutex.
 */
#include "PluginConsole.h"

#include "HostInterface.h"
#include "ipc/src/SeqPacketClient.h"

#include <chrono>
#include <thread>

namespace Zeph::HostTool {

namespace {

constexpr const char* kConsoleName = "Zeph V.control";

} // namespace

// Members are destroyed in reverse order, so the client goes before the host, as in Withdraw.
struct PluginConsole::Link
{
    std::unique_ptr<Zeph::Standalone::HostInterface> host;
    std::unique_ptr<Kestova::IPC::SeqPacketClient> client;
};

PluginConsole::PluginConsole() : mLink(std::make_unique<Link>()) {}

// Defaulted here because unique_ptr needs the complete Link to delete it.
PluginConsole::~PluginConsole() = default;

bool PluginConsole::Announce(juce::AudioPluginInstance& instance)
{
    if (mLink->host != nullptr)
        return true;
    struct Component : juce::ExtensionsVisitor
    {
        void visitVST3Client(const VST3Client& client) override { component = client.getIComponentPtr(); }
        // Stays null when the instance is not a VST3 plug-in, as the visitor is then not called.
        void* component = nullptr;
    } vst3;
    instance.getExtensions(vst3);
    mLink->host = Zeph::Standalone::RegisterWithPlugin(vst3.component, {});
    return mLink->host != nullptr;
}

void PluginConsole::Withdraw()
{
    mLink->client.reset();
    mLink->host.reset();
}

bool PluginConsole::Command(const std::string& line, double seconds, std::string& reply, std::string& error)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // The console listens once the plug-in's message thread has made it after the announce.
    for (;;) {
        if (mLink->client == nullptr)
            mLink->client = std::make_unique<Kestova::IPC::SeqPacketClient>("zeph-vst3-host", kConsoleName);
        const Kestova::IPC::IPCErrorCode connected = mLink->client->Connect();
        if (connected.Ok())
            break;
        // Checked after an attempt, so even `seconds` of 0 tries once.
        if (std::chrono::steady_clock::now() >= until) {
            error = "no console to talk to: " + connected.mMessage;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    Kestova::IPC::IPCErrorCode result = mLink->client->Request(line);
    if (result.Ok())
        result = mLink->client->GetReply(reply);
    if (!result.Ok()) {
        error = "the console did not answer (code " + std::to_string(result.mCode) + "): " + result.mMessage;
        // A failed exchange drops the client, so the next Command connects with a new one.
        mLink->client.reset();
        return false;
    }
    return true;
}

// Callers hold mLock. With 3 parameters, index 3 lands in mIgnored, which Taken leaves out;
// parameters sharing a title share one entry.
GestureTally::Counts& GestureTally::At(juce::AudioProcessor* processor, int index)
{
    if (processor == nullptr || index < 0 || index >= processor->getParameters().size())
        return mIgnored;
    return mCounts[processor->getParameters()[index]->getName(128).toStdString()];
}

void GestureTally::audioProcessorParameterChanged(juce::AudioProcessor* processor, int index, float)
{
    const std::lock_guard lock(mLock);
    ++At(processor, index).performs;
}

void GestureTally::audioProcessorParameterChangeGestureBegin(juce::AudioProcessor* processor, int index)
{
    const std::lock_guard lock(mLock);
    ++At(processor, index).begins;
}

void GestureTally::audioProcessorParameterChangeGestureEnd(juce::AudioProcessor* processor, int index)
{
    const std::lock_guard lock(mLock);
    ++At(processor, index).ends;
}

std::map<std::string, GestureTally::Counts> GestureTally::Taken() const
{
    const std::lock_guard lock(mLock);
    return mCounts;
}

} // namespace Zeph::HostTool
