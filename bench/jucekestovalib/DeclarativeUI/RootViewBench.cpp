// The editor's root view redrawing a 1000 x 700 editor of 200 widgets (panels with a background,
// a rounded border and a text), in software (JUCE's software renderer into an image) and through
// OpenGL (a full repaint of the tree, waited for until the context has rendered the frame), and
// one idle second of each with nothing changing: the frames drawn (0 expected) and the CPU time
// the process spent, against the cost of one software frame of the same run and against the
// message loop alone with the editor hidden (the benchmark's own polling).
//
// JUCE's GUI layer starts and the editor opens a window: without a display run it under
// `xvfb-run -a -s "-screen 0 1920x1200x24 +extension GLX"`.

#include "jucekestovalib/src/DeclarativeUI/RootView.h"

#include <benchmark/benchmark.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <ctime>
#include <memory>
#include <string>

void PrepareBenchDisplay(); // BenchDisplay.cpp

namespace {

using namespace Kestova::JuceKestovaLib::DeclarativeUI;

struct Editor
{
    Editor() : base("Editor", true), root("Root")
    {
        root.SetSize(1000, 700);
        for (int i = 0; i < 200; ++i) {
            auto widget = std::make_unique<SmartComponent>("W" + std::to_string(i));
            SmartComponent* raw = widget.get();
            raw->setBounds(10 + (i % 20) * 49, 10 + (i / 20) * 68, 44, 60);
            raw->SetBackgroundColour(juce::Colour(0xFF1B1D22u).brighter(0.02f * static_cast<float>(i % 7)));
            raw->SetBorderColour(juce::Colour(0xFF3A7BD5u));
            raw->SetCornerSize(4.0f);
            raw->SetText("Knob " + std::to_string(i));
            root.addAndMakeVisible(raw);
            root.AddSmartChild(std::move(widget));
            raw->AttachToRootView();
        }
        root.SetBaseView(&base);
        base.addToDesktop(0);
        base.setTopLeftPosition(0, 0);
        base.setVisible(true);
    }
    ~Editor()
    {
        root.DetachOpenGL();
        base.removeFromDesktop();
    }

    bool Pump(const std::function<bool()>& done)
    {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done()) {
            if (std::chrono::steady_clock::now() > giveUp)
                return false;
            juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
        }
        return true;
    }

    bool StartOpenGL()
    {
        if (root.IsRenderingWithOpenGL())
            return true;
        root.AttachToRootView();
        return Pump([this] { return root.IsOpenGLDecided(); }) && root.IsRenderingWithOpenGL()
               && Pump([this] { return root.HasRenderedAFrame(); });
    }

    BaseView base;
    ViewComp root;
};

struct Session
{
    bool prepared = (PrepareBenchDisplay(), true);
    juce::ScopedJuceInitialiser_GUI gui; // made before the editor, gone after it
    std::unique_ptr<Editor> editor = std::make_unique<Editor>();
};

Session& GetSession()
{
    static Session session;
    return session;
}

double CpuSeconds()
{
    return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

void BM_SoftwareFrame(benchmark::State& state)
{
    Editor& editor = *GetSession().editor;
    editor.root.DetachOpenGL();
    juce::Image frame(juce::Image::ARGB, 1000, 700, true);
    for (auto _ : state) {
        juce::Graphics g(frame);
        editor.base.paintEntireComponent(g, true);
        benchmark::DoNotOptimize(frame.getPixelAt(500, 350));
    }
    state.counters["frames_per_second"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                             benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SoftwareFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenGLFrame(benchmark::State& state)
{
    Editor& editor = *GetSession().editor;
    if (!editor.StartOpenGL()) {
        state.SkipWithError("no OpenGL 2 context on this display");
        return;
    }
    for (auto _ : state) {
        const int before = editor.root.GetRenderedFrameCount();
        editor.base.repaint();
        editor.Pump([&] { return editor.root.GetRenderedFrameCount() > before; });
    }
    state.counters["frames_per_second"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                             benchmark::Counter::kIsRate);
}
BENCHMARK(BM_OpenGLFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// One second of message loop with nothing changing; `opengl` selects the rendering.
void BM_IdleSecond(benchmark::State& state)
{
    Editor& editor = *GetSession().editor;
    // -1: the message loop alone (editor hidden, in software): the harness's own cost.
    const bool alone = state.range(0) < 0;
    const bool opengl = state.range(0) > 0;
    editor.base.setVisible(!alone);
    if (opengl) {
        if (!editor.StartOpenGL()) {
            state.SkipWithError("no OpenGL 2 context on this display");
            return;
        }
    } else {
        editor.root.DetachOpenGL();
    }
    // A reference frame of the same run: what one full software redraw costs.
    juce::Image frame(juce::Image::ARGB, 1000, 700, true);
    const double frameStart = CpuSeconds();
    for (int i = 0; i < 5; ++i) {
        juce::Graphics g(frame);
        editor.base.paintEntireComponent(g, true);
    }
    const double softwareFrame = (CpuSeconds() - frameStart) / 5.0;
    // Settle what opening or switching asked for.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(200);
    double cpu = 0.0;
    int frames = 0;
    for (auto _ : state) {
        const int before = editor.root.GetRenderedFrameCount();
        const double start = CpuSeconds();
        juce::MessageManager::getInstance()->runDispatchLoopUntil(1000);
        cpu += CpuSeconds() - start;
        frames += editor.root.GetRenderedFrameCount() - before;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["frames_drawn"] = frames / n;
    state.counters["cpu_ms"] = 1000.0 * cpu / n;
    state.counters["cpu_in_software_frames"] = softwareFrame > 0.0 ? cpu / n / softwareFrame : 0.0;
    editor.base.setVisible(true);
}
BENCHMARK(BM_IdleSecond)->Arg(-1)->Arg(0)->Arg(1)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
