#pragma once

// A container whose content can be shown blurred along one axis, drawn with OpenGL. While a blur
// is active it shows a snapshot of itself and its children through a one-dimensional blur shader
// whose strength may change every frame; its children are hidden and it ignores the mouse.
// Stopping the blur shows the live children again. The sliding tab group blurs its pages with it
// while they slide. SetBlur, StopBlur and the snapshot step run on the message thread; drawing on
// the root view's render thread with its context current.

#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"

#include <juce_opengl/juce_opengl.h>

#include <atomic>
#include <memory>
#include <string>

namespace Kestova::JuceKestovaLib {

class BlurableComponent : public DeclarativeUI::SmartComponent
{
public:
    enum BlurMode : int
    {
        kNoBlur = 0,
        kHorizontal = 1,
        kVertical = 2,
    };

    explicit BlurableComponent(const std::string& name);
    ~BlurableComponent() override;

    // amount: the change of the slide's eased position since the previous tick (0..1).
    void SetBlur(float amount, bool horizontal);
    void StopBlur();

    void RefreshSnapshot() override;
    void RenderOpenGL() override;
    void OpenGLContextClosing() override;
    bool NeedsOpenGLRendering() const override;
    bool DrawsItsAreaWithOpenGL() const override { return mMode != kNoBlur && !mSnapshotRequested; }
    void paint(juce::Graphics& g) override;

    float GetBlurSize() const { return mBlurSize.load(); }
    int GetMode() const { return mMode.load(); }
    bool IsSnapshotRequested() const { return mSnapshotRequested.load(); }
    const juce::Image& GetBlurSnapshot() const { return mSnapshot; }

private:
    std::atomic<bool> mTextureLoaded{false};
    bool mSavedIntercepts = true;
    bool mSavedChildIntercepts = true;
    std::unique_ptr<juce::OpenGLTexture> mTexture;
    juce::Image mSnapshot;
    std::atomic<float> mBlurSize{0.0f};
    std::atomic<int> mMode{kNoBlur};
    std::atomic<bool> mSnapshotRequested{false};
};

} // namespace Kestova::JuceKestovaLib
