/*
 * Loads a VST 3 module, picks an audio effect class from its factory and connects that plug-in to
 * the host's parameter, audio, editor and state calls. The constructor finds the class, Init
 * builds the loader that holds component and controller, and Setup then prepares processing; Quit
 * drops the loader but leaves the module loaded. Process feeds transport, MIDI and audio to the
 * loader in sub-blocks, and passes it the mGuiChanges ring, which TimerWakeup later empties into
 * the controller. The loader is null before Init, after Quit and when the module is unusable, so
 * the calls made by the host test for that and return a fallback.
 */
#include "hostbridge/src/vst3/CFakeHostVST3.h"

#include "hostbridge/src/BridgeLog.h"
#include "hostbridge/src/HostBridgeConstants.h"
#include "hostbridge/src/HostBridge_Parameters.h"
#include "hostbridge/src/vst3/CHandleMidi.h"

#include "platform/Utf16.h"

#include <public.sdk/source/common/memorystream.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <map>
#include <string>

namespace Kestova::HostBridge {

using namespace Steinberg;

namespace {

// Capacity of the ring that is handed to the MIDI code in Process and drained by TimerWakeup.
constexpr std::size_t kGuiRingEntries = 128;

// Stops at the terminator or after 128 units, the size of a VST 3 String128, so a title that fills
// its whole array is not read past the end.
std::string Utf8Of(const Vst::TChar* text)
{
    std::u16string wide;
    for (std::size_t i = 0; i < 128 && text[i] != 0; ++i)
        wide.push_back(static_cast<char16_t>(text[i]));
    return Platform::FromUtf16(wide);
}

// Writes the low byte first whatever the machine's byte order, and at any alignment: 60 becomes 3C
// 00 00 00. GetU32 is its inverse.
void PutU32(unsigned char* at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<unsigned char>(value >> (8 * i));
}

// Each byte is widened before its shift; otherwise at[3] would be promoted to a signed int and a
// value of 128 or more would be shifted into the sign bit.
std::uint32_t GetU32(const unsigned char* at)
{
    return static_cast<std::uint32_t>(at[0]) | (static_cast<std::uint32_t>(at[1]) << 8)
           | (static_cast<std::uint32_t>(at[2]) << 16) | (static_cast<std::uint32_t>(at[3]) << 24);
}

} // namespace

// A module that does not load does not throw here: the error is logged, mFactory stays null and
// Init then creates no loader.
CFakeHostVST3::CFakeHostVST3(HostBridge_Parameters* parameters, const std::string& path) : IFakeHost(parameters)
{
    CLog::LogMessage("fakehost", LOG_INFO, BRIDGE_LOCATION("CFakeHostVST3::CFakeHostVST3", ""));
    // Done before the early return below, because TimerWakeup pops from the ring even when there
    // is no plug-in.
    mGuiChanges.Allocate(kGuiRingEntries);
    if (CLog::GetInstance()->IsEnabled("bundle", LOG_DEBUG))
        CLog::LogMessage("bundle", LOG_DEBUG, "The VST 3 validator is not available on this system: ", path,
                         " is not validated");
    CLog::LogMessage("bundle", LOG_INFO, "Load Bundle ", path);
    const std::string file = ResolveVst3ModuleFile(path);
    if (!file.empty() && mModule.Load(file))
        CLog::LogMessage("process", LOG_NOTICE, "Loaded.");
    else
        CLog::LogMessage("process", LOG_NOTICE, "Library not found - Path = ", path,
                         mModule.Error().empty() ? std::string() : " (" + mModule.Error() + ")");
    mFactory = mModule.GetFactory();
    if (mFactory == nullptr) {
        CLog::LogMessage("bundle", LOG_ERROR, BRIDGE_LOCATION("CFakeHostVST3::CFakeHostVST3", "Invalid Module " + path));
        return;
    }
    PFactoryInfo factoryInfo;
    // The length is bounded by the field size, since a vendor name may fill the array without a
    // terminator.
    if (mFactory->getFactoryInfo(&factoryInfo) == kResultOk)
        mVendor.assign(factoryInfo.vendor, strnlen(factoryInfo.vendor, PFactoryInfo::kNameSize));
    // Each readable class overwrites mClassInfo until the first audio effect class ends the loop.
    // With a controller class at index 0 and an audio effect at index 1, the result is index 1.
    // mHasClass says only that some class info was read, not what category it had.
    for (int32 i = 0; i < mFactory->countClasses(); ++i) {
        if (mFactory->getClassInfo(i, &mClassInfo) != kResultOk)
            continue;
        mHasClass = true;
        if (std::strncmp(mClassInfo.category, kVstAudioEffectClass, PClassInfo::kCategorySize) == 0)
            break;
    }
    // The version text exists only in the extended class info, so a factory without
    // IPluginFactory2 leaves mVersion as it was. A successful queryInterface adds a reference,
    // which the release at the end of the branch gives back.
    void* extended = nullptr;
    if (mFactory->queryInterface(IPluginFactory2::iid, &extended) != kResultOk || extended == nullptr) {
        CLog::LogMessage("fakehost", LOG_INFO, "VST3 cast to IPluginFactory2 failed...");
    } else {
        auto* factory2 = static_cast<IPluginFactory2*>(extended);
        for (int32 i = 0; i < factory2->countClasses(); ++i) {
            if (factory2->getClassInfo2(i, &mClassInfo2) != kResultOk)
                continue;
            if (std::strncmp(mClassInfo2.category, kVstAudioEffectClass, PClassInfo::kCategorySize) == 0)
                break;
        }
        mVersion.assign(mClassInfo2.version, strnlen(mClassInfo2.version, PClassInfo2::kVersionSize));
        factory2->release();
    }
}

// The order matters: view, component, controller and factory all run code inside the module, so
// they must be gone before it is unloaded. CloseEditor and the reset do nothing more if Quit has
// already run.
CFakeHostVST3::~CFakeHostVST3()
{
    CLog::LogMessage("fakehost", LOG_INFO, BRIDGE_LOCATION("CFakeHostVST3::~CFakeHostVST3", ""));
    CloseEditor();
    mVst3Loader.reset();
    if (mFactory != nullptr)
        mFactory->release();
    mFactory = nullptr;
    mModule.Unload();
}

// Needs the factory and class id found by the constructor. If either is missing the loader stays
// null, which the check reports and calls such as Process and GetState test for.
void CFakeHostVST3::Init()
{
    if (mFactory != nullptr && mHasClass)
        mVst3Loader = std::make_unique<CVST3Loader>(mFactory, mClassInfo.cid, mParameters);
    AssertCheck(mVst3Loader != nullptr, "mVst3Loader!=0", __FILE__, __LINE__, "bundle");
}

void CFakeHostVST3::Setup()
{
    if (mVst3Loader != nullptr)
        mVst3Loader->setupProcessing();
}

// The factory and the module stay in place until the destructor; only the plug-in instance and its
// editor end here.
void CFakeHostVST3::Quit()
{
    CLog::LogMessage("fakehost", LOG_INFO, BRIDGE_LOCATION("CFakeHostVST3::Quit", ""));
    // The view belongs to the controller: it goes before the controller does.
    CloseEditor();
    mVst3Loader.reset();
}

// Returns -1 when there is no controller to ask, which a caller can tell apart from a plug-in with
// 0 parameters.
std::int32_t CFakeHostVST3::GetParameterCount()
{
    if (mVst3Loader == nullptr || mVst3Loader->Controller() == nullptr)
        return -1;
    return mVst3Loader->ParameterCount();
}

// False has two meanings. With no controller or no info at this index the outputs are untouched;
// for a hidden or read-only parameter they are filled in, but the caller is told not to publish
// it.
bool CFakeHostVST3::GetParameterInfo(std::int32_t index, std::string& name, float& value, bool& automatable)
{
    if (mVst3Loader == nullptr || mVst3Loader->Controller() == nullptr)
        return false;
    Vst::ParameterInfo info{};
    if (mVst3Loader->Controller()->getParameterInfo(index, info) != kResultOk)
        return false;
    // The value is the controller's current normalized one, looked up by id and not by index.
    value = static_cast<float>(mVst3Loader->Controller()->getParamNormalized(info.id));
    name = Utf8Of(info.title);
    automatable = (info.flags & Vst::ParameterInfo::kCanAutomate) != 0;
    const bool published = (info.flags & (Vst::ParameterInfo::kIsReadOnly | Vst::ParameterInfo::kIsHidden)) == 0;
    // The host addresses a published parameter by its index, so its id must be that index. Hidden
    // and read-only ones are never published: a plug-in may number them as it likes (this one's
    // MIDI controller helpers sit after its parameters under ids of their own).
    if (published)
        AssertCheck(static_cast<Vst::ParamID>(index) == info.id, "inParamIndex == info.id", __FILE__, __LINE__,
                    "fakehost",
                    "Bad access to parameters info\n[LOG] ## inParamIndex = " + std::to_string(index)
                        + "\n[LOG] ## info.id = " + std::to_string(info.id) + "\n[LOG] ## outName = " + name);
    return published;
}

// Describes the sub-block that begins sampleOffset samples into the host's buffer. Dereferences
// the loader unchecked, so the caller must have tested it, as Process does.
void CFakeHostVST3::FillProcessContext(HostBridge_AlgorithmContext& context, std::int64_t sampleOffset)
{
    Vst::ProcessContext& pc = mVst3Loader->ProcessContext();
    // The flags are rebuilt from scratch on each call, so kPlaying from an earlier block does not
    // linger after the transport stops.
    pc.state = Vst::ProcessContext::kProjectTimeMusicValid | Vst::ProcessContext::kTempoValid
               | Vst::ProcessContext::kTimeSigValid;
    // A missing or zero rate keeps the one already in the context.
    if (context.mSampleRateP != nullptr && *context.mSampleRateP > 0.0f)
        pc.sampleRate = *context.mSampleRateP;
    HostBridge_Transport transport;
    if (!ReadHostTransport(context, transport))
        return;
    pc.tempo = transport.tempo;
    pc.timeSigNumerator = transport.numerator;
    pc.timeSigDenominator = transport.denominator;
    pc.projectTimeMusic = transport.QuarterNotes();
    pc.projectTimeSamples = transport.sample + sampleOffset;
    // The transport position belongs to the start of the host's buffer, so later sub-blocks are
    // moved on by their offset in quarter notes. At 120 BPM and 48000 Hz, 480 samples add 480 *
    // 120 / (60 * 48000) = 0.02.
    if (sampleOffset > 0 && pc.sampleRate > 0.0)
        pc.projectTimeMusic += static_cast<double>(sampleOffset) * transport.tempo / (60.0 * pc.sampleRate);
    if (transport.playing)
        pc.state |= Vst::ProcessContext::kPlaying;
}

// Cuts the host's buffer into sub-blocks of at most kMaxBlockFrames and runs the loader once for
// each. Context, MIDI and buffer pointers must be set for a sub-block before the loader processes
// it.
void CFakeHostVST3::Process(HostBridge_AlgorithmContext& context)
{
    CVST3Loader* loader = mVst3Loader.get();
    if (loader == nullptr || context.mBufferLengthP == nullptr)
        return;
    // A negative length counts as 0.
    const std::int32_t total = std::max(*context.mBufferLengthP, 0);
    MidiTargets targets{loader->InputEvents(), &loader->InputChanges(), loader, &mGuiChanges};
    // The counts are capped at the sizes of the local pointer arrays below.
    const int inputCount = std::min(mParameters->InputChannelCount(), kInputChannelCount);
    const int outputCount = std::min(mParameters->OutputChannelCount(), kOutputChannelCount);
    float* inputs[kInputChannelCount];
    float* outputs[kOutputChannelCount];
    // The second condition lets an empty buffer through for one pass with 0 frames, so MIDI is
    // still handed on. A buffer of two and a half times kMaxBlockFrames takes three passes, the
    // third with half a block and the only one with last set.
    for (std::int32_t start = 0; start < total || start == 0; start += kMaxBlockFrames) {
        const std::int32_t frames = std::min(total - start, kMaxBlockFrames);
        const bool last = start + frames >= total;
        // Only the channels the host gave are read from its arrays; the others stay null.
        for (int c = 0; c < kInputChannelCount; ++c)
            inputs[c] = c < inputCount && context.mInputPP != nullptr && context.mInputPP[c] != nullptr
                            ? context.mInputPP[c] + start
                            : nullptr;
        for (int c = 0; c < kOutputChannelCount; ++c)
            outputs[c] = c < outputCount && context.mOutputPP != nullptr && context.mOutputPP[c] != nullptr
                             ? context.mOutputPP[c] + start
                             : nullptr;
        FillProcessContext(context, start);
        PushInputMidiEvents(context.mMIDINodeInP, start, frames, last, targets);
        // Null in place of the array tells the loader that the host gave no inputs at all, as
        // distinct from an array in which single channels are null.
        loader->SetupBuffers(context.mInputPP != nullptr ? inputs : nullptr, outputs, context.mAuxInputP);
        loader->Process(frames);
        if (total == 0)
            break;
    }
}

// Queues the change for the processor only; SetControllerParameter is the counterpart that updates
// the controller.
void CFakeHostVST3::AddInputChangeForProcessing(std::int32_t index, double value)
{
    // Stays false when there is no loader, so that case and an unknown index share the error
    // branch, and past it the loader is known to exist.
    bool found = false;
    const Vst::ParamID id = mVst3Loader != nullptr ? mVst3Loader->IdOfIndex(index, found) : 0;
    if (!found) {
        CLog::LogMessage("parameters", LOG_ERROR, "AddInputChangeForProcessing: no plug-in parameter at index ", index);
        return;
    }
    mVst3Loader->QueueForProcessor(id, value, 0);
}

void CFakeHostVST3::SetControllerParameter(std::int32_t index, double value)
{
    bool found = false;
    const Vst::ParamID id = mVst3Loader != nullptr ? mVst3Loader->IdOfIndex(index, found) : 0;
    // The order of the tests matters: found can be true only with a loader, so the loader is not
    // dereferenced when it is null.
    if (!found || mVst3Loader->Controller() == nullptr) {
        CLog::LogMessage("parameters", LOG_ERROR, "SetControllerParameter: no plug-in parameter at index ", index);
        return;
    }
    mVst3Loader->Controller()->setParamNormalized(id, value);
}

// Null means that no view can be attached to this kind of container; CreateGUI relies on it to
// stop.
const char* CFakeHostVST3::PlatformTypeOf(std::int32_t containerType)
{
    switch (containerType) {
    case AAX_eViewContainer_Type_HWND:
        return kPlatformTypeHWND;
    case AAX_eViewContainer_Type_NSView:
        return kPlatformTypeNSView;
    case AAX_eViewContainer_Type_UIView:
        return kPlatformTypeHIView;
    case AAX_eViewContainer_Type_X11Window:
        return kPlatformTypeX11EmbedWindowID;
    default:
        return nullptr;
    }
}

// Can be called repeatedly: Quit and the destructor both do, and the second call finds mView null.
// A non-null mPlugFrame marks the view as attached, so removed() is skipped for a view that was
// created but never attached.
void CFakeHostVST3::CloseEditor()
{
    if (mView == nullptr)
        return;
    // The view leaves the window while the host's loop still runs it, then lets go of the frame.
    if (mPlugFrame != nullptr)
        mView->removed();
    mView->setFrame(nullptr);
    // release() returns the references that remain. Anything but 0 means something else still
    // holds the view, which the check at the end reports.
    const uint32 ret = mView->release();
    mView = nullptr;
    if (mPlugFrame != nullptr) {
        mPlugFrame->Detach();
        mPlugFrame->release();
        mPlugFrame = nullptr;
    }
    AssertCheck(ret == 0, "ret == 0", __FILE__, __LINE__, "fakehost", " mView not released");
}

// Creates the view on first use and attaches it to the container's window. After a failed attempt
// the view is kept, so a later call can try again with the same one; CloseEditor releases it.
void CFakeHostVST3::CreateGUI(AAX_IViewContainer* container)
{
    if (container == nullptr)
        return;
    const std::int32_t type = container->GetType();
    const char* platformType = PlatformTypeOf(type);
    // These branches only log. An unusable container type leaves platformType null and is turned
    // away further down, together with a missing view or window.
    if (type == AAX_eViewContainer_Type_NULL) {
        CLog::LogMessage("gui", LOG_ERROR, LocationLine(__FILE__, __LINE__, "CFakeHostVST3::CreateGUI", "no native window type"));
    } else if (platformType == nullptr) {
        CLog::LogMessage("fakehost", LOG_ERROR,
                         BRIDGE_LOCATION("CFakeHostVST3::CreateGUI", " unknown view container type " + std::to_string(type)));
    } else {
        CLog::LogMessage("gui", LOG_DEBUG, LocationLine(__FILE__, __LINE__, "CFakeHostVST3::CreateGUI", platformType));
        if (type == AAX_eViewContainer_Type_UIView)
            CLog::LogMessage("fakehost", LOG_ERROR, BRIDGE_LOCATION("CFakeHostVST3::CreateGUI", " HIView containers are deprecated"));
    }
    if (mView == nullptr && mVst3Loader != nullptr && mVst3Loader->Controller() != nullptr)
        mView = mVst3Loader->Controller()->createView(Vst::ViewType::kEditor);
    void* window = container->GetPtr();
    if (mView == nullptr || window == nullptr || platformType == nullptr) {
        CLog::LogMessage("gui", LOG_ERROR, "Standard View not created by Controller");
        return;
    }
    // A container given again while the view is attached: the view leaves the old one first.
    if (mPlugFrame != nullptr) {
        mView->removed();
        mView->setFrame(nullptr);
        mPlugFrame->Detach();
        mPlugFrame->release();
        // Cleared before the checks below, so that if one of them fails the view counts as
        // unattached and CloseEditor does not call removed() a second time.
        mPlugFrame = nullptr;
    }
    if (mView->isPlatformTypeSupported(platformType) != kResultTrue) {
        CLog::LogMessage("gui", LOG_ERROR, "The plug-in's view does not support the platform type ", platformType);
        return;
    }
    // Without a controller the frame is given a null run loop.
    AAX_IController* controller = mParameters != nullptr ? mParameters->Controller() : nullptr;
    auto* frame = new CPlugFrame(container, controller != nullptr ? controller->GetRunLoop() : nullptr);
    // The frame comes first, as VST 3 hosts give it: the view finds the host's run loop in it
    // while it attaches.
    mView->setFrame(frame);
    if (mView->attached(window, platformType) != kResultOk) {
        CLog::LogMessage("gui", LOG_ERROR, "The plug-in's view did not attach to the host's window");
        // Undoes the steps above in reverse: the view forgets the frame before the frame is
        // released. mPlugFrame is still null at this point.
        mView->setFrame(nullptr);
        frame->Detach();
        frame->release();
        return;
    }
    // Set only after a successful attach; the reference from new passes to the member.
    mPlugFrame = frame;
}

// Leaves width and height as the caller set them when there is no view or it gives no size, so
// they should hold usable values beforehand.
void CFakeHostVST3::GetViewSize(float& width, float& height)
{
    if (mView == nullptr)
        return;
    ViewRect rect;
    if (mView->getSize(&rect) != kResultOk)
        return;
    width = static_cast<float>(rect.right - rect.left);
    height = static_cast<float>(rect.bottom - rect.top);
}

// Brings parameter changes from the ring to the controller on the host's timer. Only the newest
// value per id is sent: popping (5, 0.2), (7, 0.9), (5, 0.6) gives two calls, 5 with 0.6 and 7
// with 0.9.
void CFakeHostVST3::TimerWakeup()
{
    std::map<std::int32_t, double> latest;
    ParamChange change;
    // The ring is emptied before the controller is tested, so old entries do not pile up while
    // there is none.
    while (mGuiChanges.Pop(change))
        latest[change.id] = change.value;
    if (mVst3Loader == nullptr || mVst3Loader->Controller() == nullptr)
        return;
    for (const auto& [id, value] : latest)
        mVst3Loader->Controller()->setParamNormalized(static_cast<Vst::ParamID>(id), value);
}

// Chunk layout: component length, component bytes, controller length, controller bytes, then 52
// reserved bytes. For states of 100 and 20 bytes the size is 180: component at 4, second length at
// 104, controller at 108, zeros from 128 to 179. A null buffer asks for the size only.
bool CFakeHostVST3::GetState(std::uint32_t& size, void* buffer, std::uint32_t capacity)
{
    Vst::IComponent* component = mVst3Loader != nullptr ? mVst3Loader->Component() : nullptr;
    Vst::IEditController* controller = mVst3Loader != nullptr ? mVst3Loader->Controller() : nullptr;
    // The size of a chunk whose two states are empty: 8 bytes of lengths and 52 reserved.
    size = 60;
    if (component == nullptr || controller == nullptr)
        return buffer == nullptr || capacity >= size;
    CLog::LogMessage("fakehost", LOG_DEBUG, "GetState \n[LOG] ## outpData = ", buffer);
    MemoryStream componentState;
    MemoryStream controllerState;
    component->getState(&componentState);
    controller->getState(&controllerState);
    // TSize is 64 bits wide, so the sum in the check below cannot wrap, and once it has passed,
    // the casts to 32 bits lose nothing.
    const TSize c = componentState.getSize();
    const TSize k = controllerState.getSize();
    // The chunk's size is a signed 32-bit field.
    if (c < 0 || k < 0 || c + k + 60 > std::numeric_limits<std::int32_t>::max()) {
        CLog::LogMessage("fakehost", LOG_ERROR, "GetState: the plug-in's state is too large for a chunk");
        return false;
    }
    size = static_cast<std::uint32_t>(c + k + 60);
    CLog::LogMessage("fakehost", LOG_DEBUG, "GetState \n[LOG] ## controller_size = ", k, "\n[LOG] ## component_size = ", c);
    if (buffer == nullptr)
        return true;
    // The state is fetched anew on each call, so it may have grown since the caller asked for the
    // size.
    if (capacity < size) {
        CLog::LogMessage("fakehost", LOG_ERROR, "GetState: the state needs ", size, " bytes, the chunk holds ", capacity);
        return false;
    }
    auto* out = static_cast<unsigned char*>(buffer);
    PutU32(out, static_cast<std::uint32_t>(c));
    if (c > 0)
        std::memcpy(out + 4, componentState.getData(), static_cast<std::size_t>(c));
    PutU32(out + 4 + c, static_cast<std::uint32_t>(k));
    if (k > 0)
        std::memcpy(out + 8 + c, controllerState.getData(), static_cast<std::size_t>(k));
    // The bytes after the two states are reserved: written as zeros, never read.
    std::memset(out + 8 + c + k, 0, size - static_cast<std::uint32_t>(8 + c + k));
    return true;
}

// Reads the layout written by GetState. Both lengths are checked against the chunk before the
// plug-in is touched, so a malformed chunk leaves its state unchanged. With no plug-in there is
// nothing to restore, and that counts as success.
bool CFakeHostVST3::SetState(std::uint32_t size, const void* data)
{
    CLog::LogMessage("fakehost", LOG_DEBUG, "SetState \n[LOG] ## inSize = ", size, "\n[LOG] ## inpData = ", data);
    Vst::IComponent* component = mVst3Loader != nullptr ? mVst3Loader->Component() : nullptr;
    Vst::IEditController* controller = mVst3Loader != nullptr ? mVst3Loader->Controller() : nullptr;
    if (component == nullptr || controller == nullptr)
        return true;
    const auto* in = static_cast<const unsigned char*>(data);
    if (in == nullptr || size < 8) {
        CLog::LogMessage("fakehost", LOG_ERROR, "SetState: a plug-in chunk of ", size, " bytes has no room for its lengths");
        return false;
    }
    const std::uint32_t c = GetU32(in);
    // Compared by subtraction because a sum with a huge c could wrap; size is at least 8 here. In
    // a chunk of 180 bytes c may be at most 172, which leaves the second length in the last four
    // bytes.
    if (c > size - 8) {
        CLog::LogMessage("fakehost", LOG_ERROR, "SetState: component state of ", c, " bytes in a chunk of ", size);
        return false;
    }
    const std::uint32_t k = GetU32(in + 4 + c);
    // Continuing with 180 bytes and c = 100, k may be at most 72. Bytes beyond k are accepted and
    // ignored.
    if (k > size - 8 - c) {
        CLog::LogMessage("fakehost", LOG_ERROR, "SetState: controller state of ", k, " bytes after ", c,
                         " component bytes in a chunk of ", size);
        return false;
    }
    if (c == 0 && k == 0) {
        CLog::LogMessage("fakehost", LOG_NOTICE, "SetState: an empty plug-in chunk; the plug-in keeps its state");
        return true;
    }
    MemoryStream componentState;
    componentState.write(const_cast<unsigned char*>(in + 4), static_cast<int32>(c), nullptr);
    // Writing leaves the position at the end, so without the rewind the plug-in would read
    // nothing.
    componentState.seek(0, IBStream::kIBSeekSet, nullptr);
    component->setState(&componentState);
    // The component has moved the position while reading. The controller gets the same bytes from
    // the start, so that it matches the processor before its own state is applied.
    componentState.seek(0, IBStream::kIBSeekSet, nullptr);
    controller->setComponentState(&componentState);
    MemoryStream controllerState;
    controllerState.write(const_cast<unsigned char*>(in + 8 + c), static_cast<int32>(k), nullptr);
    controllerState.seek(0, IBStream::kIBSeekSet, nullptr);
    controller->setState(&controllerState);
    CLog::LogMessage("fakehost", LOG_DEBUG, "SetState \n[LOG] ## component_size = ", c, "\n[LOG] ## controller_size = ", k);
    return true;
}

// Like the three methods below, answers with a fixed fallback while there is no loader, here 1.
std::int32_t CFakeHostVST3::GetChannelLayout()
{
    return mVst3Loader != nullptr ? mVst3Loader->ChannelLayout() : 1;
}

// -1 stands for no bypass parameter when there is no loader.
std::int32_t CFakeHostVST3::GetBypassParameterId()
{
    return mVst3Loader != nullptr ? mVst3Loader->BypassParamIndex() : -1;
}

std::string CFakeHostVST3::GetBypassParameterIdText()
{
    return mVst3Loader != nullptr ? mVst3Loader->BypassParamIndexText() : mEmptyText;
}

// False when there is no loader to take the layout; otherwise the loader's own answer.
bool CFakeHostVST3::SetMonoInputLayout(std::int32_t layout)
{
    return mVst3Loader != nullptr && mVst3Loader->SetMonoInputLayout(layout);
}

} // namespace Kestova::HostBridge
