#pragma once

// Components drawn through OpenGL as a texture of their own software rendering: while the root
// view's context exists, JUCE's repaints only mark the regions to redo, the next frame re-renders
// those regions into the component's image and uploads it; a size or scale change or a new
// context re-renders it whole. Without a context the component paints as any other. Also the
// placeholder that holds a slot's view in the tree.

#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"

#include <juce_opengl/juce_opengl.h>

#include <memory>

namespace Kestova::JuceKestovaLib::DeclarativeUI {

class OpenGLRenderedSmartComponent;

// Collects the regions to repaint; paints nothing itself, so the component's ordinary painting is
// left out of JUCE's component layer while it is installed.
class KCachedComponentImage : public juce::CachedComponentImage
{
public:
    explicit KCachedComponentImage(OpenGLRenderedSmartComponent& owner) : mOwner(owner) {}
    ~KCachedComponentImage() override;

    void paint(juce::Graphics&) override {}
    bool invalidateAll() override;
    bool invalidate(const juce::Rectangle<int>& area) override;
    void releaseResources() override {}

    juce::RectangleList<int> mInvalid;
    juce::Image mImage;

private:
    OpenGLRenderedSmartComponent& mOwner;
};

class OpenGLRenderedSmartComponent : public SmartComponent
{
public:
    explicit OpenGLRenderedSmartComponent(const std::string& name);
    ~OpenGLRenderedSmartComponent() override;

    void RenderOpenGL() override;
    void OpenGLContextCreated() override;
    void OpenGLContextClosing() override;
    void UpdateLayout() override;
    // Its repaints bring the frames it needs. It still raises the root's OpenGL-needed flag when it
    // is attached, as every OpenGL-rendered component does: while its cached image is installed its
    // JUCE painting is empty, and a snapshot of the tree takes its face from the pass that paints
    // OpenGL-drawn areas, which runs only in a tree that has the flag.
    bool NeedsOpenGLRendering() const override { return false; }
    bool DrawsItsAreaWithOpenGL() const override { return mCachedImage != nullptr; }

    KCachedComponentImage* GetCachedImage() const { return mCachedImage; }
    // Regions re-rendered into the image since the context was created (for tests and benches).
    int GetRenderedRegionCount() const { return mRenderedRegions; }
    int GetFullRenderCount() const { return mFullRenders; }

private:
    void InstallCachedImage();
    // Render thread: brings the image up to date; true when it changed.
    bool UpdateImage();

    KCachedComponentImage* mCachedImage = nullptr;
    std::unique_ptr<juce::OpenGLTexture> mTexture;
    bool mRebuild = false;
    float mLastRenderScale = 1.0f;
    int mRenderedRegions = 0;
    int mFullRenders = 0;
};

// The slot view's place in the tree; its children render themselves in the tree walk.
class BaseViewOpenGLAdapter : public SmartComponent
{
public:
    explicit BaseViewOpenGLAdapter(const std::string& name) : SmartComponent(name) { SetOpenGLRendered(true); }
    void RenderOpenGL() override
    {
        if (!mContextCreated)
            OpenGLContextCreated();
    }
    void OpenGLContextCreated() override
    {
        mContextCreated = true;
        SmartComponent::OpenGLContextCreated();
    }
    // Draws nothing itself: its children are painted or rendered as anywhere else.
    bool DrawsItsAreaWithOpenGL() const override { return false; }
    // Frames only for what its children draw with OpenGL: its own flag would have the root view
    // render every tick, and an idle editor draws nothing.
    bool NeedsOpenGLRendering() const override
    {
        for (const ChildEntry& entry : GetChildEntries()) {
            if (entry.mChild->isVisible() && entry.mChild->NeedsOpenGLRendering())
                return true;
        }
        return false;
    }

private:
    bool mContextCreated = false;
};

} // namespace Kestova::JuceKestovaLib::DeclarativeUI
