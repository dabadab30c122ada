#pragma once

// The plug-in's command console as a stand-alone host's user meets it: the host registers as the
// plug-in's stand-alone host (the plug-in then opens its console) and sends command lines through
// the console's socket, as zeph-console does. What each command moved reaches JUCE's host as the
// plug-in's own edits; `GestureTally` counts them per parameter.

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace Zeph::HostTool {

class PluginConsole
{
public:
    PluginConsole();
    ~PluginConsole();
    PluginConsole(const PluginConsole&) = delete;
    PluginConsole& operator=(const PluginConsole&) = delete;

    // Message thread: registers with the plug-in and announces the host (once); false when the
    // plug-in has no stand-alone host interface.
    bool Announce(juce::AudioPluginInstance& instance);
    // Message thread: unregisters, before the plug-in goes.
    void Withdraw();
    // Never the message thread (the plug-in runs the command there): sends `line` once the console
    // listens, at most `seconds` from now, and answers its reply; false with `error` set when the
    // console never listened or did not answer.
    bool Command(const std::string& line, double seconds, std::string& reply, std::string& error);

private:
    struct Link;
    std::unique_ptr<Link> mLink;
};

// The host's gesture calls and value changes per parameter title, while it is listening.
class GestureTally : public juce::AudioProcessorListener
{
public:
    struct Counts
    {
        int begins = 0;
        int performs = 0;
        int ends = 0;
    };
    void audioProcessorParameterChanged(juce::AudioProcessor* processor, int index, float) override;
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor* processor, int index) override;
    void audioProcessorParameterChangeGestureEnd(juce::AudioProcessor* processor, int index) override;
    std::map<std::string, Counts> Taken() const;

private:
    Counts& At(juce::AudioProcessor* processor, int index);
    mutable std::mutex mLock;
    std::map<std::string, Counts> mCounts;
    Counts mIgnored;
};

} // namespace Zeph::HostTool
