#pragma once

// The common part of the views of fed-back sample streams (spectrum, oscilloscope, stream tracer):
// the parameter binding, the stream address a stream parameter's data value carries in its first
// 8 bytes, the locked ring reads, and the choice between drawing with OpenGL and painting in
// software (no OpenGL context, or a host's content scale the frame does not follow). The
// message thread computes what is drawn and hands it to the render thread as a snapshot under a
// mutex; neither thread ever waits for the audio thread, which writes the rings without locks.
// No frame is asked for beyond the repaints the views make when their picture changes.

#include "jucekestovalib/src/DeclarativeUI/IViewControlled.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"
#include "jucekestovalib/src/widgets/instrument/ISampleStream.h"

#include <atomic>

#include <cstdint>
#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib {


class StreamView : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    StreamView(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
               const std::vector<std::uint32_t>& paramIds);
    ~StreamView() override;

    // The stream a data value refers to; null for a value shorter than 8 bytes or a null address.
    static ISampleStream* StreamFromData(const std::vector<std::uint8_t>& bytes);
    // The stream of the bound parameter `paramId` (null when it has none or is no data parameter).
    ISampleStream* StreamOf(std::int32_t paramId);
    DeclarativeUI::IParameterController* ControllerOf(std::int32_t paramId);

    // Under the stream's lock, reads until the ring is empty or `max` samples are in.
    static std::uint64_t ReadLocked(ISampleStream& stream, float* destination, std::uint64_t max);
    // The same, with where the read lies in the stream: `start` the stream's read position before
    // it, `gap` the newest overrun's (ISampleStream::GetGapPosition) after it.
    struct PlacedRead
    {
        std::uint64_t count = 0;
        std::uint64_t start = 0;
        std::uint64_t gap = 0;
    };
    static PlacedRead ReadLockedPlaced(ISampleStream& stream, float* destination, std::uint64_t max);
    static std::uint64_t AvailableLocked(ISampleStream& stream);

    bool NeedsOpenGLRendering() const override { return false; }
    // The OpenGL frame lies beneath the component layer, which paints whatever lies under a view
    // over the view's area unless every component below leaves it open: a view in an overlay
    // (over a page) paints in the component layer. "opengl-frame" 1 lets the frame draw it where
    // nothing else is painted below it.
    bool DrawsItsAreaWithOpenGL() const override { return mUseFrame && IsOpenGLRendered(); }
    void SetUseFrame(bool on) { mUseFrame = on; }
    // Reads "opengl-frame" from the element.
    void ReadFrameAttribute(const XmlNode* node);

    // True when this paint has to draw the view itself (no OpenGL frame draws it).
    bool PaintsInSoftware();
    // Repaints counted since construction (a test's probe of an idle view).
    std::uint64_t GetRepaintCount() const { return mRepaints; }

protected:
    void RequestRepaint();
    bool FrameDraws() const { return !mPaintedHere.load(); }

private:
    std::atomic<bool> mPaintedHere{true};
    bool mUseFrame = false;
    std::uint64_t mRepaints = 0;
};

// Throws CException naming the component unless the parameter is a data parameter.
void RequireDataParameter(DeclarativeUI::IViewControlled& binding, std::int32_t paramId, const std::string& prefix,
                          const std::string& suffix);

} // namespace Kestova::JuceKestovaLib
