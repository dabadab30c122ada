#pragma once

// The plug-in's editor in a real top-level window, as a desktop host opens it through JUCE's
// VST 3 hosting: JUCE's host window embeds the plug-in's X11 window and lends it its run loop.
// The session waits for the editor's first frame, reads the window's pixels back from the X
// server, drives the pointer through the XTEST extension (the plug-in sees real X events), and
// prints tab-separated records:
//   open     <ms>                       create view, attach, first frame
//   size     <width> <height>           the editor window's size
//   pixel    <stage> <x> <y> <RRGGBB>   a probe after each stage: open, then each step in the
//                                       order given, named by its kind and its number among
//                                       that kind (click1, click2, right-click1, drag1, key1,
//                                       type1, midi1, wait1, shot1; the last automation
//                                       "automated"; drags "dragged", "dragged2" ...)
//   gesture  <begins> <performs> <ends> the host's gesture calls for the dragged parameter, per drag
//   value    <stage> <normalized>       that parameter in the host before each drag ("before-drag",
//                                       "before-dragged2" ...), after it and after the automation
//   centroid <stage> <hz>               spectral centroid of a held note before and after the first drag
//   midi     <stage> <bytes>            a message the audio thread gave the plug-in (hex); its
//                                       probes read the window 150 ms after it
//   record   <path> <frames>            the live output written at the end (--record)
//   recorded <stage> <frames>           with --record: the frames recorded when a step ended
//   captured <stage> <frames>           with --record: the frames recorded when the frame the
//                                       step's probes read was captured
//   settle   <stage> <ms> <met> <asked> a step's wait for a settled frame: how long, whether it
//                                       settled (1) or the bound ran out (0), frames asked for
//   timeout  <stage> <step> <what> <s>  the message thread did not answer (the host ends, 4)
//   level    <stage> <velocity> <dbfs> <hz> RMS of the first half second of a C4 struck at that
//                                       velocity, and its spectral centroid
//   size     <stage> <width> <height>   the window's new size after a step that changed it
//   wait-pixel <stage> <ms> <met> <RRGGBB> how long a --wait-pixel step waited, whether the pixel
//                                       came near its colour (1) or the time ran out (0), and the
//                                       colour it showed last
//   newer    <stage> <ms> <met> <n>     how long a --wait-newer step waited, whether the area
//                                       changed enough (1) or the time ran out (0), and how many of
//                                       its pixels differed last
//   load     <stage> <ms> <met>         how long a --wait-load step waited from its own start,
//                                       whether the load came (1) or the time ran out (0)
//   text     <stage> <name> <text>      what the editor's widget of that name shows (--text; a
//                                       line break written \n, a tab \t, a backslash \\)
//   host-name <name>                    the name the host reports to the plug-in
//   reopen   <round> <ms> <kb> <threads> each close and reopen, the resident anonymous memory
//                                       and the process's threads after it
//   rss_kb   <low1> <low2> <high1> <high2> <mid1> <mid2> resident anonymous memory over the
//                                       reopen rounds (after a first round, the allocator's free
//                                       pages given back): the lowest, highest and middle reading
//                                       of each half
//   open-reference <ms>                 the same for an empty host window of the editor's size
//   idle     <seconds> <cpu_percent>    the whole process's CPU while the open editor idles
//   idle-reference <seconds> <cpu_percent> the same with an empty host window in its place
//   idle-step <stage> <seconds> <cpu_percent> <paints> an idle step (--idle-step): the process's CPU
//                                       and the damage reports the window got meanwhile (-1:
//                                       the server counts none)
//   console  <stage> <reply>            a console command's reply (--console; escaped as text's)
//   console-gesture <stage> <title> <begins> <performs> <ends> the host's gesture calls and values
//                                       for each parameter the command moved
//   still    <stage> <ms> <met> <paints> a still wait (--wait-still): how long it took, whether the
//                                       window went its quiet spell without drawing (1) or the
//                                       time ran out (0), and the damage reports before the spell
//                                       (-1: the server counts none)
// A step's probes read the editor window's pixels, a screen shot's the screen's. When the steps
// end while the plug-in still shows a modal menu or window, Escape closes it ("note" record).
// While a step sends MIDI, an audio thread plays the plug-in in real time (silence in, output
// dropped) from the first step to the last.
//   runloop  <before> <after> <left>    fds in the host's event loop before the plug-in came and
//                                       after it was released with its editor open; left: the
//                                       plug-in's fds still there
// Message thread only.

#include <juce_audio_processors/juce_audio_processors.h>

#include <string>
#include <utility>
#include <vector>

namespace Zeph::HostTool {

struct EditorOptions
{
    juce::String where;
    std::string plugin;
    std::string screenshotPath; // written after the first frame
    std::string finalShotPath;  // written after the last stage
    float scale = 1.0f;
    std::vector<std::pair<int, int>> probes; // window pixels
    // What the user (or the host) does after the first frame, in the order given on the command
    // line.
    struct Step
    {
        enum class Kind
        {
            kClick,      // the left button pressed and released at (x, y)
            kRightClick, // the same with the right button
            kDrag,       // the left button pressed at (x, y), moved by (dx, dy), released
            kKey,        // keys by keysym name through XTEST
            kType,       // text typed through XTEST
            kMidi,       // MIDI messages into one audio block of the plug-in, `delay` s after the step before
            kAutomate,   // host automation of `text` (a parameter title) to `value`
            kWait,       // the message loop runs `delay` seconds
            kIdle,       // the same, measured: the process's CPU and the drawing the window gets
            kWaitWindow, // until another top-level window (a menu) shows, at most `delay` seconds
            kShot,       // the window's pixels now, into `shotPath`
            kScreenShot, // the screen's pixels now, into `shotPath`
            kLevel,      // the level of a note struck at `velocity`, rendered now
            kPress,      // the left button pressed at (x, y) and held
            kRelease,    // the left button released at (x, y) ("--lift")
            kMove,       // the pointer moved to (x, y), a held button still held
            kTap,        // a left click whose press and release reach the window together
            kReport,     // the value of `text` (a parameter title) now
            kDrop,       // the files of `paths` dropped at (x, y) through the X drag-and-drop protocol
            kText,       // the text the editor's widget named `text` shows now
            kOpenGLState, // the editor's OpenGL context after a settled frame: samples, swap interval
            kWaitText,   // until the editor's widget named `text` shows `paths[0]` (with no `paths`, a text
                         // other than the one last read of it), at most `delay` seconds
            kWaitPixel,  // until the window pixel at (x, y) lies within `velocity` of the colour
                         // `text` (RRGGBB) on each channel, at most `delay` seconds; `shotPath`
                         // keeps the frame it ended with
            kReopenEditor, // the editor closed and a new one opened on the same instance; waits
                           // at most `delay` seconds for its first frame
            kWaitLoad,     // until the plug-in asks the host to read its values again (a preset or
                           // state loaded) since the step before began, at most `delay` seconds
            kWaitStill,    // until the window got no drawing for `value` seconds, at most `delay` seconds
            kWaitNewer,    // until `velocity` pixels of the area at (x, y), dx by dy, differ from the
                           // frame the step before ended on, at most `delay` seconds
            kSetState,     // the state file `shotPath` given to the plug-in now, its editor open
            kConsole,      // the command line `text` sent to the plug-in's console (the host announced
                           // as its stand-alone host first)
            kWaitHeld,     // until the plug-in's edit controller holds `value` for the parameter titled
                           // `text` (within 0.0005; with `keyAction` 1, any value but it), at most
                           // `delay` seconds
        };
        Kind kind = Kind::kClick;
        int x = 0;
        int y = 0;
        int dx = 0;
        int dy = 0;
        std::string text;  // keysyms, typed text or a parameter title
        int keyAction = 0; // 0 tap, 1 down only, 2 up only
        float value = 0.0f;
        int velocity = 0;
        double delay = 0.0;
        std::vector<unsigned char> bytes; // the MIDI message, or several one after another
        std::vector<std::size_t> messageSizes; // the length of each message in `bytes`
        std::string shotPath;             // the window's pixels after this step ("": none)
        std::vector<std::string> paths;   // the files a drop carries
    };
    std::vector<Step> steps;
    std::string dragTitle; // the parameter the drags should move (for the records)
    // Parameters whose value (normalized and as text) is printed after the editor opens and after
    // every step ("param" records).
    std::vector<std::string> watchTitles;
    // A state given to the plug-in before its editor opens, and a file its state is written to
    // after the last step ("": none).
    std::string loadStatePath;
    std::string saveStatePath;
    // The live audio thread plays from the first step to the last and its output (at most a
    // minute) is written here as a stereo WAV file at the end.
    std::string recordPath;
    // The parameter values the host took while the steps ran, written here as a parameter script
    // (`--params`) timed by the live block each reached ("": none).
    std::string hostEditsPath;
    // After each step the editor is waited for (at most `settleTimeoutSeconds`) until it has drawn
    // since the step and nothing is pending: no drawing for `settleQuietSeconds` once a frame it
    // was asked for has been drawn.
    double settleTimeoutSeconds = 10.0;
    double settleQuietSeconds = 0.15;
    // How long a step waits for the message thread (a modal loop of the plug-in's does not serve
    // it): then a "timeout" record naming the step, and the host ends with status 4.
    double messageTimeoutSeconds = 30.0;
    int reopen = 0;
    double idleSeconds = 0.0;
    bool reference = false; // time an empty window's first frame too
    // At the end the plug-in is released while its editor window stays open (as some hosts do),
    // and the host's event loop is compared with before the plug-in came.
    bool releaseWithEditorOpen = false;
    double timeoutSeconds = 10.0;
};

int RunEditor(const EditorOptions& options);

} // namespace Zeph::HostTool
