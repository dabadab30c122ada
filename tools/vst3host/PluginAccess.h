#pragma once

// The plug-in's own VST 3 interfaces behind JUCE's instance, for what JUCE's hosting does not
// offer: the edit controller's values as the plug-in holds them, the plug-in's MIDI learn, its
// sound store and the text its editor's widgets show.
// Message thread only (the host's UI thread).

#include <juce_audio_processors/juce_audio_processors.h>

#include <string>

namespace Zeph::HostTool {

// Prints a "display" record per parameter whose value in JUCE's parameter list (what a host
// shows) differs from the edit controller's own, then "display\tcompared\tN\tmismatches\tM".
// Answers M, or -1 when the controller cannot be reached.
int CompareDisplayWithPlugin(juce::AudioPluginInstance& instance);

// Reads one value from the edit controller, as a host reading values does; a plug-in delivers the
// calls it queued for the host (restarts, edits) on such a call. False when unreachable.
bool PollEditController(juce::AudioPluginInstance& instance);

// The normalized value the edit controller holds for the parameter with this title (what the
// plug-in itself shows, values the engine reported included); NaN when there is no such
// parameter or the controller cannot be reached.
double HeldValue(juce::AudioPluginInstance& instance, const std::string& title);

// Arms the plug-in's MIDI learn on the parameter with this title; false with an "error" record.
bool ArmMidiLearn(juce::AudioPluginInstance& instance, const std::string& title);

// The controller and channel the plug-in's MIDI learn bound to the parameter with this title;
// false while none.
bool LearnedController(juce::AudioPluginInstance& instance, const std::string& title, int& controller, int& channel);

// The text the editor's widget named `name` shows (through the plug-in's IEditorTextQuery
// interface); false when the plug-in has no such interface, no built editor or no such widget.
bool EditorText(juce::AudioPluginInstance& instance, const std::string& name, std::string& text);

// The plug-in's IEditorFrameQuery, taken on the message thread and then called from any thread
// (the steps' thread while the message thread may run a modal loop of the plug-in's): a frame
// asked for and how far the editor's frames have got. Every call answers false when the plug-in
// has no such interface or no built editor.
class EditorFrames
{
public:
    explicit EditorFrames(juce::AudioPluginInstance& instance); // message thread
    ~EditorFrames();
    EditorFrames(const EditorFrames&) = delete;
    EditorFrames& operator=(const EditorFrames&) = delete;

    bool Available() const { return mQuery != nullptr; }
    // Lets the interface go (before the plug-in is released: a reference held keeps it alive).
    void Release();
    // A frame showing everything asked of the editor so far; `ticket` numbers it.
    bool Request(int& ticket);
    // The highest ticket drawn, and the OpenGL frames rendered (-1 while the editor paints in
    // software).
    bool Drawn(int& drawn, int& openGLFrames);
    // The editor's OpenGL context as its last frame found it: samples (0 without multisampling)
    // and swap interval; false while the editor paints in software.
    bool OpenGLState(int& samples, int& swapInterval);

private:
    void* mQuery = nullptr; // the interface, held (addRef) until the destructor
};

// Gets the sound store's pack named `name` as its tile's button does, once the store lists it,
// and dispatches messages until it is installed, printing "store" records (listed, pressed,
// progress, installed with the milliseconds it took). False with an "error" record when the
// plug-in has no store, never lists the pack, or the pack is not installed within `seconds`.
bool GetStorePack(juce::AudioPluginInstance& instance, const std::string& name, double seconds);

} // namespace Zeph::HostTool
