#pragma once

// The plug-in's editor in a real top-level window, as a desktop host opens it through JUCE's
// VST 3 hosting: JUCE's host window embeds the plug-in's X11 window and lends it its run loop.
// The session waits for the editor's first frame, reads the window's pixels back from the X
// server, drives the pointer through the XTEST extension (the plug-in sees real X events), and
// prints tab-separated records:
//   open     <ms>                       create view, attach, first frame
//   size     <width> <height>           the editor window's size
//   pixel    <stage> <x> <y> <RRGGBB>   a probe after each stage (open, click1, click2 ..., automated,
//                                       dragged)
//   gesture  <begins> <performs> <ends> the host's gesture calls for the dragged parameter
//   value    <stage> <normalized>       that parameter in the host after each stage
//   centroid <stage> <hz>               spectral centroid of a held note before and after the drag
//   reopen   <round> <ms>               each close and reopen
//   rss_kb   <before> <after>           resident memory around the reopen rounds
//   open-reference <ms>                 the same for an empty host window of the editor's size
//   idle     <seconds> <cpu_percent>    the whole process's CPU while the open editor idles
//   idle-reference <seconds> <cpu_percent> the same with an empty host window in its place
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
    struct Click
    {
        int x = 0;
        int y = 0;
        std::string shotPath; // the window's pixels after this click ("": none)
    };
    std::vector<Click> clicks; // in order, after the first frame and before the automation
    std::string automateTitle;               // host automation of this parameter ...
    float automateValue = 0.0f;              // ... to this normalized value
    // Earlier --automate options, applied in order before the last one (which reports).
    std::vector<std::pair<std::string, float>> earlierAutomation;
    std::string dragTitle;                   // the parameter the drag should move (for the records)
    int dragX = -1;                          // a vertical drag at this window pixel ...
    int dragY = -1;
    int dragDy = 0; // ... by this many pixels (negative: up)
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
