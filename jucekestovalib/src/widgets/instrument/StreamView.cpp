// The views of fed-back streams: what they share.

#include "jucekestovalib/src/widgets/instrument/StreamView.h"

#include "basictools/Exception.h"
#include "jucekestovalib/src/DeclarativeUI/RootViewState.h"

#include <cmath>
#include <cstring>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

// Finds the sample stream behind a bound parameter and reads it under the stream's lock. StreamOf
// goes from id to controller to data bytes to address, and gives null as soon as one step fails.
// The reads lock and unlock within one call, so a caller never holds the lock itself.
// PaintsInSoftware decides in each paint who draws and passes mPaintedHere on for recording;
// FrameDraws reads that flag.
StreamView::StreamView(const std::string& name, IParameterControllerGenerator* generator,
                       const std::vector<std::uint32_t>& paramIds)
    : SmartComponent(name), IViewControlled(generator, this, paramIds)
{
}

StreamView::~StreamView() = default;

ISampleStream* StreamView::StreamFromData(const std::vector<std::uint8_t>& bytes)
{
    ISampleStream* stream = nullptr;
    if (bytes.size() < sizeof(stream))
        return nullptr;
    // A byte vector promises no alignment for a pointer, so the address is copied out. Bytes after
    // it are ignored.
    std::memcpy(&stream, bytes.data(), sizeof(stream));
    return stream;
}

DeclarativeUI::IParameterController* StreamView::ControllerOf(std::int32_t paramId)
{
    // Ids are compared as signed values, so one with its top bit set still matches. The entry
    // keeps ownership of the controller.
    for (const ViewControlledEntry& entry : GetEntries())
        if (static_cast<std::int32_t>(entry.mParamId) == paramId)
            return entry.mController.get();
    return nullptr;
}

ISampleStream* StreamView::StreamOf(std::int32_t paramId)
{
    IParameterController* controller = ControllerOf(paramId);
    if (controller == nullptr || !controller->IsData())
        return nullptr;
    return StreamFromData(controller->GetData());
}

std::uint64_t StreamView::ReadLocked(ISampleStream& stream, float* destination, std::uint64_t max)
{
    return ReadLockedPlaced(stream, destination, max).count;
}

StreamView::PlacedRead StreamView::ReadLockedPlaced(ISampleStream& stream, float* destination, std::uint64_t max)
{
    PlacedRead placed;
    stream.Lock();
    placed.start = stream.GetReadPosition();
    // One pass after another until dry: the ring may wrap once in between.
    for (std::uint64_t got = 1; placed.count < max && got != 0;) {
        // With max 512 and a ring giving 300 samples up to its end and 100 after it, the passes
        // return 300, 100 and 0, and count ends at 400.
        got = stream.ReadSamples(destination + placed.count, max - placed.count);
        placed.count += got;
    }
    placed.gap = stream.GetGapPosition();
    stream.Unlock();
    return placed;
}

std::uint64_t StreamView::AvailableLocked(ISampleStream& stream)
{
    stream.Lock();
    const std::uint64_t available = stream.AvailableSamples();
    stream.Unlock();
    return available;
}

void StreamView::ReadFrameAttribute(const XmlNode* node)
{
    if (const XmlAttribute* a = node->first_attribute("opengl-frame"))
        mUseFrame = std::string(a->value(), a->value_size()) == "1";
}

bool StreamView::PaintsInSoftware()
{
    const RootViewState* root = GetRootViewState();
    const bool withFrame = mUseFrame && root != nullptr && root->mOpenGLContext != nullptr;
    // The tolerance absorbs float rounding: a scale of 1.25 differs by 0.25 and counts as scaled,
    // 1.0001 does not.
    const bool scaled = std::abs(juce::Component::getApproximateScaleFactorForComponent(this) - 1.0f) > 0.001f;
    const bool here = !withFrame || scaled;
    RecordWherePainted(root, mPaintedHere, here);
    return here;
}

void StreamView::RequestRepaint()
{
    // Counts requests, not paints: JUCE may merge several into one.
    ++mRepaints;
    repaint();
}

void RequireDataParameter(IViewControlled& binding, std::int32_t paramId, const std::string& prefix,
                          const std::string& suffix)
{
    IParameterController* controller = nullptr;
    for (const ViewControlledEntry& entry : binding.GetEntries())
        if (static_cast<std::int32_t>(entry.mParamId) == paramId)
            controller = entry.mController.get();
    if (controller == nullptr || !controller->IsData())
        KESTOVA_THROW(prefix + (controller != nullptr ? controller->GetName() : std::string()) + suffix);
}

} // namespace Kestova::JuceKestovaLib
