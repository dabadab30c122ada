/*
 * Answers queries about the open editor: the text a named widget shows, a request to draw a frame,
 * and the frame counts and OpenGL figures. The text query walks the component tree, so it runs on
 * the message thread. The other three work on the shared FrameRequests object, which
 * CreateViewComp takes from each new root and ReleaseEditor drops. They copy its pointer under
 * mFrameRequestsLock and return kResultFalse when there is none.
 */
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"
#include "jucekestovalib/src/widgets/Tooltip.h"
#include "wrapperlib/src/GUI/JucedViewComp.h"
#include "wrapperlib/src/VST3/BaseController.h"
#include "wrapperlib/src/VST3/IEditorFrameQuery.h"
#include "wrapperlib/src/VST3/IEditorTextQuery.h"

#include <algorithm>
#include <cstring>
#include <vector>
#include <string>

namespace Kestova::WrapperLib {

DEF_CLASS_IID(IEditorTextQuery)
DEF_CLASS_IID(IEditorFrameQuery)

using namespace Steinberg;

namespace {

// The first widget named `name` under `root` (depth first) that is showing, else the first one.
JuceKestovaLib::DeclarativeUI::SmartComponent* FindNamedWidget(juce::Component& root, const juce::String& name)
{
    // Fallback for a name that only hidden widgets carry. With the same name on two pages, the
    // page on screen wins even when the hidden one comes first in the tree.
    JuceKestovaLib::DeclarativeUI::SmartComponent* first = nullptr;
    std::vector<juce::Component*> pending{&root};
    while (!pending.empty()) {
        juce::Component* component = pending.back();
        pending.pop_back();
        if (component->getName() == name)
            if (auto* widget = dynamic_cast<JuceKestovaLib::DeclarativeUI::SmartComponent*>(component)) {
                if (widget->isShowing())
                    return widget;
                if (first == nullptr)
                    first = widget;
            }
        // Children pushed last to first, so the first child is looked at first.
        for (int i = component->getNumChildComponents(); i-- > 0;)
            pending.push_back(component->getChildComponent(i));
    }
    return first;
}

} // namespace

tresult PLUGIN_API BaseController::getEditorText(const char* name, char* text, int32 capacity, int32& length)
{
    // A capacity of 1 is the least that works: it holds just the closing zero byte.
    if (name == nullptr || text == nullptr || capacity < 1)
        return kResultFalse;
    // Stays kResultFalse on each early return in the job below, and text and length are then left
    // unwritten. The job captures these locals by reference, so it must have finished before this
    // method returns.
    tresult result = kResultFalse;
    OnMessageThread([&] {
        if (!IsControllerInitialised() || IsTerminating() || mViewComp == nullptr)
            return;
        const juce::String wanted = juce::String::fromUTF8(name);
        const auto* widget = FindNamedWidget(*mViewComp, wanted);
        // A bubble lives in a desktop window of its own, outside the editor's tree.
        for (int i = 0; widget == nullptr && i < juce::Desktop::getInstance().getNumComponents(); ++i)
            if (juce::Component* window = juce::Desktop::getInstance().getComponent(i); window != mViewComp.get())
                widget = FindNamedWidget(*window, wanted);
        if (widget == nullptr)
            return;
        const auto* bubble = dynamic_cast<const JuceKestovaLib::TooltipComponent*>(widget);
        const std::string& shown = bubble != nullptr ? bubble->GetShownText() : widget->GetText();
        // One byte is kept for the closing zero. With capacity 4 and "abé" (4 bytes, é taking
        // two), n starts at 3, byte 3 is a continuation byte, n drops to 2 and the caller gets
        // "ab".
        std::size_t n = std::min(shown.size(), static_cast<std::size_t>(capacity - 1));
        // A cut inside a character drops the whole character.
        if (n < shown.size())
            while (n > 0 && (static_cast<unsigned char>(shown[n]) & 0xC0u) == 0x80u)
                --n;
        std::memcpy(text, shown.data(), n);
        text[n] = 0;
        // The full byte count, not the copied one: a length of capacity or more tells the caller
        // that the text was cut.
        length = static_cast<int32>(std::min<std::size_t>(shown.size(), 0x7FFFFFFF));
        result = kResultOk;
    });
    return result;
}

tresult PLUGIN_API BaseController::requestEditorFrame(int32& ticket)
{
    // The local copy keeps the counters alive if the editor is released meanwhile, and the lock is
    // held only for the copy.
    std::shared_ptr<JuceKestovaLib::DeclarativeUI::FrameRequests> requests;
    {
        const std::lock_guard lock(mFrameRequestsLock);
        requests = mFrameRequests;
    }
    if (requests == nullptr)
        return kResultFalse;
    const int asked = ++requests->asked;
    // Posted, not waited for: the caller may be a thread of the host's while the message thread
    // runs a menu's modal loop. The view may be gone when it runs.
    const std::weak_ptr<JuceKestovaLib::DeclarativeUI::FrameRequests> weak = requests;
    // When the message cannot be posted, ticket stays unwritten.
    if (!juce::MessageManager::callAsync([weak, asked] {
            if (const auto alive = weak.lock(); alive != nullptr && alive->view != nullptr)
                alive->view->DrawAskedFrame(asked);
        }))
        return kResultFalse;
    ticket = asked;
    return kResultOk;
}

tresult PLUGIN_API BaseController::getEditorFrames(int32& drawn, int32& openGLFrames)
{
    std::shared_ptr<JuceKestovaLib::DeclarativeUI::FrameRequests> requests;
    {
        const std::lock_guard lock(mFrameRequestsLock);
        requests = mFrameRequests;
    }
    if (requests == nullptr)
        return kResultFalse;
    drawn = requests->drawn.load();
    // -1 tells "not drawing with OpenGL" apart from 0, no OpenGL frame counted.
    openGLFrames = requests->openGL.load() ? requests->openGLFrames.load() : -1;
    return kResultOk;
}

tresult PLUGIN_API BaseController::getEditorOpenGLState(int32& samples, int32& swapInterval)
{
    std::shared_ptr<JuceKestovaLib::DeclarativeUI::FrameRequests> requests;
    {
        const std::lock_guard lock(mFrameRequestsLock);
        requests = mFrameRequests;
    }
    // A negative sample count is refused too, so samples is never negative on kResultOk.
    if (requests == nullptr || !requests->openGL.load() || requests->samples.load() < 0)
        return kResultFalse;
    samples = requests->samples.load();
    swapInterval = requests->swapInterval.load();
    return kResultOk;
}

} // namespace Kestova::WrapperLib
