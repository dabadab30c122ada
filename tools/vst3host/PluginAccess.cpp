/*
 * Reaches behind JUCE's plug-in instance to the VST 3 interfaces of the component itself and wraps
 * each use in a plain function. Most calls go through WithInterface, which borrows an interface
 * for the length of one callback, and those that take a title first turn it into a parameter id
 * with FindParamId. EditorFrames is the exception: it takes a reference of its own and keeps it
 * between calls. Results are printed as tab-separated records, with "error" as the first field of
 * a failure.
 */
#include "PluginAccess.h"

#include "wrapperlib/src/VST3/IEditorFrameQuery.h"
#include "wrapperlib/src/VST3/IEditorTextQuery.h"
#include "wrapperlib/src/VST3/IMidiLearnControl.h"
#include "wrapperlib/src/VST3/ISoundStoreControl.h"

#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <cmath>
#include <cstdio>
#include <vector>

namespace Kestova::WrapperLib {
// Defines the static `iid` that WithInterface passes to queryInterface; without these lines the
// lookups for the four interfaces would not link.
DEF_CLASS_IID(IEditorFrameQuery)
DEF_CLASS_IID(IEditorTextQuery)
DEF_CLASS_IID(IMidiLearnControl)
DEF_CLASS_IID(ISoundStoreControl)
} // namespace Kestova::WrapperLib

namespace Zeph::HostTool {

namespace {

using Kestova::WrapperLib::IEditorFrameQuery;
using Kestova::WrapperLib::IEditorTextQuery;
using Kestova::WrapperLib::IMidiLearnControl;
using Kestova::WrapperLib::ISoundStoreControl;

// Calls `use` with the interface `T` of the instance's component (a single-component plug-in
// answers every interface there); false when it has none.
template <typename T, typename Use>
bool WithInterface(juce::AudioPluginInstance& instance, Use&& use)
{
    // getExtensions calls the visitor back before it returns. For an instance that is no VST 3
    // client the method is not called and `component` stays null.
    struct Visitor final : juce::ExtensionsVisitor
    {
        void visitVST3Client(const VST3Client& client) override { component = client.getIComponentPtr(); }
        void* component = nullptr;
    } visitor;
    instance.getExtensions(visitor);
    auto* component = static_cast<Steinberg::Vst::IComponent*>(visitor.component);
    if (component == nullptr)
        return false;
    T* found = nullptr;
    // A successful query hands over a reference, which is released after `use` returns. The
    // callback must not keep the pointer unless it adds a reference itself. True means that the
    // interface was reached, not that the calls made on it succeeded.
    if (component->queryInterface(T::iid, reinterpret_cast<void**>(&found)) != Steinberg::kResultOk || found == nullptr)
        return false;
    use(*found);
    found->release();
    return true;
}

// The VST 3 id of the parameter with this title (case-insensitive); false when none.
bool FindParamId(juce::AudioPluginInstance& instance, const std::string& title, Steinberg::Vst::ParamID& id)
{
    const juce::String wanted = juce::String::fromUTF8(title.c_str());
    for (auto* parameter : instance.getParameters())
    {
        // Where several parameters share a title, the first one with an id wins.
        if (!parameter->getName(1024).equalsIgnoreCase(wanted))
            continue;
        if (auto* withId = dynamic_cast<juce::HostedAudioProcessorParameter*>(parameter))
        {
            // The id arrives as decimal text and is an unsigned 32-bit number. It is read as 64
            // bits first, because an id such as 3000000000 does not fit a signed int.
            id = static_cast<Steinberg::Vst::ParamID>(withId->getParameterID().getLargeIntValue());
            return true;
        }
    }
    return false;
}

} // namespace

int CompareDisplayWithPlugin(juce::AudioPluginInstance& instance)
{
    int compared = 0;
    int mismatches = 0;
    const bool reached = WithInterface<Steinberg::Vst::IEditController>(instance, [&](auto& controller) {
        for (auto* parameter : instance.getParameters())
        {
            auto* withId = dynamic_cast<juce::HostedAudioProcessorParameter*>(parameter);
            if (withId == nullptr)
                continue;
            const auto id = static_cast<Steinberg::Vst::ParamID>(withId->getParameterID().getLargeIntValue());
            // Rounding a value in 0..1 to float moves it by less than 1e-7, well inside the
            // tolerance used below. 0.500002 against 0.5 is reported.
            const double shown = parameter->getValue();
            const double held = controller.getParamNormalized(id);
            ++compared;
            // JUCE keeps the value as a float.
            if (std::abs(shown - held) > 1e-6)
            {
                ++mismatches;
                std::printf("display\t%s\t%.6f\t%.6f\n", parameter->getName(1024).toRawUTF8(), shown, held);
            }
        }
    });
    if (!reached)
    {
        std::printf("error\tdisplay\tthe edit controller cannot be reached\n");
        // Kept apart from 0, which means that every compared value agreed.
        return -1;
    }
    std::printf("display\tcompared\t%d\tmismatches\t%d\n", compared, mismatches);
    return mismatches;
}

double HeldValue(juce::AudioPluginInstance& instance, const std::string& title)
{
    Steinberg::Vst::ParamID id = 0;
    // NaN survives both a missing title and an unreachable controller. It compares unequal even to
    // itself, so a caller has to test for it with isnan.
    double held = std::nan("");
    if (FindParamId(instance, title, id))
        WithInterface<Steinberg::Vst::IEditController>(instance, [&](auto& controller) {
            held = controller.getParamNormalized(id);
        });
    return held;
}

bool PollEditController(juce::AudioPluginInstance& instance)
{
    // The value is thrown away, as the call into the controller is all that is wanted.
    return WithInterface<Steinberg::Vst::IEditController>(instance, [&](auto& controller) { controller.getParamNormalized(0); });
}

bool ArmMidiLearn(juce::AudioPluginInstance& instance, const std::string& title)
{
    Steinberg::Vst::ParamID id = 0;
    if (!FindParamId(instance, title, id))
    {
        std::printf("error\tlearn\t%s\tno parameter has this title\n", title.c_str());
        return false;
    }
    // Set apart from `reached`, because the interface can be there and still refuse to arm this
    // parameter.
    bool armed = false;
    const bool reached = WithInterface<IMidiLearnControl>(
        instance, [&](IMidiLearnControl& learn) { armed = learn.armMidiLearn(id) == Steinberg::kResultOk; });
    if (!reached || !armed)
    {
        std::printf("error\tlearn\t%s\tthe plug-in did not arm MIDI learn\n", title.c_str());
        return false;
    }
    std::printf("learn\tarmed\t%s\n", title.c_str());
    return true;
}

bool LearnedController(juce::AudioPluginInstance& instance, const std::string& title, int& controller, int& channel)
{
    Steinberg::Vst::ParamID id = 0;
    if (!FindParamId(instance, title, id))
        return false;
    bool found = false;
    WithInterface<IMidiLearnControl>(instance, [&](IMidiLearnControl& learn) {
        Steinberg::int32 cc = -1;
        Steinberg::int32 ch = -1;
        found = learn.getMidiLearnAssignment(id, cc, ch) == Steinberg::kResultOk;
        // Both outputs are written even when the plug-in reports no assignment, so they mean
        // something only when the function answers true.
        controller = cc;
        channel = ch;
    });
    return found;
}

bool EditorText(juce::AudioPluginInstance& instance, const std::string& name, std::string& text)
{
    bool found = false;
    WithInterface<IEditorTextQuery>(instance, [&](IEditorTextQuery& query) {
        std::vector<char> buffer(256);
        Steinberg::int32 length = 0;
        found = query.getEditorText(name.c_str(), buffer.data(), static_cast<Steinberg::int32>(buffer.size()), length)
                == Steinberg::kResultOk;
        // A longer text is asked for again with room for all of it.
        if (found && length >= static_cast<Steinberg::int32>(buffer.size())) {
            // `length` does not count the terminator: 255 characters fit the first buffer, while
            // 256 lead to a second call with room for 257.
            buffer.resize(static_cast<std::size_t>(length) + 1);
            found = query.getEditorText(name.c_str(), buffer.data(), static_cast<Steinberg::int32>(buffer.size()), length)
                    == Steinberg::kResultOk;
        }
        // Copies up to the first null character. On failure the caller's `text` is left untouched.
        if (found)
            text = buffer.data();
    });
    return found;
}

EditorFrames::EditorFrames(juce::AudioPluginInstance& instance)
{
    WithInterface<IEditorFrameQuery>(instance, [this](IEditorFrameQuery& query) {
        // WithInterface releases its own reference when this callback ends, so the object needs
        // one more to keep the pointer valid.
        query.addRef();
        // Stored as void*, so each later cast must name IEditorFrameQuery again, the exact type it
        // came from.
        mQuery = &query;
    });
}

EditorFrames::~EditorFrames()
{
    Release();
}

void EditorFrames::Release()
{
    // Clearing the pointer afterwards makes a second call harmless, which the destructor relies on
    // after an early Release(). No lock guards the pointer, so threads that use this object must
    // be done with it first.
    if (mQuery != nullptr)
        static_cast<IEditorFrameQuery*>(mQuery)->release();
    mQuery = nullptr;
}

bool EditorFrames::Request(int& ticket)
{
    // The answer goes into a local first, so `ticket` changes only on success. Drawn and
    // OpenGLState treat their outputs the same way.
    Steinberg::int32 asked = 0;
    if (mQuery == nullptr || static_cast<IEditorFrameQuery*>(mQuery)->requestEditorFrame(asked) != Steinberg::kResultOk)
        return false;
    ticket = asked;
    return true;
}

bool EditorFrames::Drawn(int& drawn, int& openGLFrames)
{
    Steinberg::int32 done = 0;
    Steinberg::int32 frames = -1;
    if (mQuery == nullptr || static_cast<IEditorFrameQuery*>(mQuery)->getEditorFrames(done, frames) != Steinberg::kResultOk)
        return false;
    drawn = done;
    openGLFrames = frames;
    return true;
}

bool EditorFrames::OpenGLState(int& samples, int& swapInterval)
{
    Steinberg::int32 count = 0;
    Steinberg::int32 interval = 0;
    if (mQuery == nullptr
        || static_cast<IEditorFrameQuery*>(mQuery)->getEditorOpenGLState(count, interval) != Steinberg::kResultOk)
        return false;
    samples = count;
    swapInterval = interval;
    return true;
}

bool GetStorePack(juce::AudioPluginInstance& instance, const std::string& name, double seconds)
{
    constexpr Steinberg::int32 kInstalled = 3;
    const auto start = juce::Time::getMillisecondCounterHiRes();
    const auto elapsed = [&] { return (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0; };
    bool reached = false;
    bool listed = false;
    bool pressed = false;
    Steinberg::int32 state = -1;
    double lastProgress = -1.0;
    while (elapsed() < seconds) {
        double progress = 0.0;
        Steinberg::int32 now = -1;
        // The interface is fetched anew in each round, so no reference is held while messages are
        // dispatched below.
        reached = WithInterface<ISoundStoreControl>(instance, [&](ISoundStoreControl& store) {
            // A refused query counts as "not listed yet" and is tried again next round. The button
            // is pressed in the first round that accepts it and not again after that.
            if (store.getStorePackState(name.c_str(), now, progress) != Steinberg::kResultOk)
                now = -1;
            else if (!pressed)
                pressed = store.pressStorePackAction(name.c_str()) == Steinberg::kResultOk;
        });
        if (!reached)
            break;
        if (now >= 0 && !listed) {
            listed = true;
            std::printf("store\tlisted\t%s\t%d\n", name.c_str(), static_cast<int>(now));
            if (pressed)
                std::printf("store\tpressed\t%s\n", name.c_str());
        }
        // Progress is printed only when it changes, so a stalled download does not repeat its
        // record every round.
        if (progress > 0.0 && progress != lastProgress) {
            lastProgress = progress;
            std::printf("store\tprogress\t%s\t%.3f\n", name.c_str(), progress);
        }
        if (now != state && now >= 0)
            std::printf("store\tstate\t%s\t%d\n", name.c_str(), static_cast<int>(now));
        // An unlisted round stores -1 here, so a pack that vanishes and comes back with the same
        // state gets a new "state" record.
        state = now;
        // The state alone is not enough: a pack already installed counts only once its button
        // press was accepted.
        if (pressed && state == kInstalled) {
            std::printf("store\tinstalled\t%s\t%.0f\n", name.c_str(), elapsed() * 1000.0);
            std::fflush(stdout);
            return true;
        }
        // Runs the message loop for about 20 ms, which paces the polling and lets work queued for
        // the message thread go on. Sleeping instead would hold that work up.
        juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    }
    // The tests run from the earliest obstacle to the last, because without a store the pack is
    // never listed either.
    std::printf("error\tstore\t%s\t%s\n", name.c_str(),
                !reached ? "the plug-in has no sound store"
                : !listed ? "the store never listed the pack"
                          : "the pack was not installed in time");
    return false;
}

} // namespace Zeph::HostTool
