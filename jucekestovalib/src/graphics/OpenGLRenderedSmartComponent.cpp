/*
 * Renders a component in software into an image, uploads that as a texture and draws it in the
 * root view's OpenGL pass. JUCE's repaints fill the cached image's invalid list; RenderOpenGL
 * drains it through UpdateImage when its thread holds the message manager's lock, and otherwise
 * draws the last image again. Context creation installs the cached image, and closing the context
 * detaches it and asks for a full rebuild.
 */
#include "jucekestovalib/src/graphics/OpenGLRenderedSmartComponent.h"

#include "jucekestovalib/src/graphics/OpenGLHelpers.h"
#include "jucekestovalib/src/graphics/ShaderPrograms.h"

#include <cmath>

namespace Kestova::JuceKestovaLib::DeclarativeUI {

namespace {

// The component's own painting and children may be touched from the render thread only while it
// holds the message manager's lock (JUCE takes it for frames that repaint components).
bool MayPaintComponents()
{
    // Does not create a manager from the render thread; when there is none, painting is refused.
    auto* manager = juce::MessageManager::getInstanceWithoutCreating();
    return manager != nullptr && manager->currentThreadHasLockedMessageManager();
}

} // namespace

KCachedComponentImage::~KCachedComponentImage()
{
    mImage = juce::Image();
    mInvalid.clear();
}

// One rectangle for the whole component replaces the collected ones. True lets JUCE pass the
// repaint on up the hierarchy.
bool KCachedComponentImage::invalidateAll()
{
    mInvalid.clear();
    if (mOwner.getWidth() > 0 && mOwner.getHeight() > 0)
        mInvalid.add(mOwner.getLocalBounds());
    return true;
}

bool KCachedComponentImage::invalidate(const juce::Rectangle<int>& area)
{
    mInvalid.add(area);
    return true;
}

OpenGLRenderedSmartComponent::OpenGLRenderedSmartComponent(const std::string& name) : SmartComponent(name)
{
    SetOpenGLRendered(true);
}

OpenGLRenderedSmartComponent::~OpenGLRenderedSmartComponent()
{
    // The texture object only: its GL name belongs to a context that may be gone.
    mTexture.reset();
}

// The component owns the image and deletes the one before it; mCachedImage is only a borrowed
// pointer, so the two must change together.
void OpenGLRenderedSmartComponent::InstallCachedImage()
{
    auto image = std::make_unique<KCachedComponentImage>(*this);
    mCachedImage = image.get();
    setCachedComponentImage(image.release());
    repaint();
}

void OpenGLRenderedSmartComponent::OpenGLContextCreated()
{
    SmartComponent::OpenGLContextCreated();
    InstallCachedImage();
}

// Painting goes straight to paintEntireComponent or a snapshot, which bypass the cached image's
// empty paint. If the pixel size still fits (100 wide at scale 1.5 is 150), only the invalid
// regions are redone; otherwise the whole image is.
bool OpenGLRenderedSmartComponent::UpdateImage()
{
    const float scale = GetRootViewState() != nullptr ? GetRootViewState()->mRenderScale : 1.0f;
    const int width = static_cast<int>(std::lround(static_cast<float>(getWidth()) * scale));
    const int height = static_cast<int>(std::lround(static_cast<float>(getHeight()) * scale));
    KCachedComponentImage& cache = *mCachedImage;
    bool changed = false;
    if (cache.mImage.isValid() && cache.mImage.getWidth() == width && cache.mImage.getHeight() == height) {
        for (const juce::Rectangle<int>& area : cache.mInvalid) {
            const juce::Rectangle<int> clipped = area.getIntersection(getLocalBounds());
            if (clipped.isEmpty())
                continue;
            // Cleared first, as a translucent component would otherwise blend over its old pixels.
            // The scaled area is rounded outwards to whole pixels.
            cache.mImage.clear(clipped.toFloat().transformedBy(juce::AffineTransform::scale(scale)).getSmallestIntegerContainer());
            juce::Graphics g(cache.mImage);
            g.addTransform(juce::AffineTransform::scale(scale));
            // Applied after the scale, so the clip is given in component units.
            g.reduceClipRegion(clipped);
            paintEntireComponent(g, true);
            ++mRenderedRegions;
            changed = true;
        }
    } else if (width > 0 && height > 0) {
        cache.mImage = createComponentSnapshot(getLocalBounds(), true, scale);
        ++mFullRenders;
        changed = true;
    }
    cache.mInvalid.clear();
    return changed;
}

void OpenGLRenderedSmartComponent::RenderOpenGL()
{
    if (mCachedImage == nullptr)
        return;
    RootViewState* root = GetRootViewState();
    bool changed = false;
    if (MayPaintComponents()) {
        const float scale = root != nullptr ? root->mRenderScale : 1.0f;
        // A fresh image has no valid pixels, so UpdateImage takes the full render path.
        if (scale != mLastRenderScale || mRebuild) {
            mLastRenderScale = scale;
            InstallCachedImage();
            mCachedImage->invalidateAll();
            mRebuild = false;
        }
        changed = UpdateImage();
    }
    const juce::Image image = mCachedImage->mImage;
    if (!image.isValid())
        return;
    if (mTexture == nullptr)
        mTexture = std::make_unique<juce::OpenGLTexture>();
    // An id of 0 means nothing has been uploaded yet, so the image is loaded even when it did not
    // change.
    if (mTexture->getTextureID() == 0 || changed)
        mTexture->loadImage(image);
    if (root != nullptr) {
        // The program must be in use before its uniform is set, because OpenGL sets uniforms on
        // the current program.
        root->UseShaderProgram(kTextureShader);
        if (juce::OpenGLShaderProgram* program = root->GetShaderProgram(kTextureShader))
            program->setUniform("texture0", 0);
    }
    // The texture shader outputs the texel alone, so this colour does not affect it.
    juce::gl::glColor4f(1.0f, 1.0f, 1.0f, 0.0f);
    OpenGLHelpers::DrawTexture(mTexture->getTextureID(),
                               {0.0f, 0.0f, static_cast<float>(getWidth()), static_cast<float>(getHeight())}, false,
                               false);
    if (root != nullptr) {
        juce::gl::glUseProgram(0);
        // Kept in step with glUseProgram(0), so the root does not go on recording the texture
        // shader as current.
        root->mCurrentShaderPosition = kNoShader;
    }
}

void OpenGLRenderedSmartComponent::OpenGLContextClosing()
{
    if (mCachedImage != nullptr) {
        mCachedImage->releaseResources();
        // Cleared at once, so RenderOpenGL returns early from here on, while the image itself is
        // deleted later on the message thread. The safe pointer covers a component destroyed
        // before that call runs.
        mCachedImage = nullptr;
        // Deletes the cached image; the component paints normally again.
        juce::Component::SafePointer<juce::Component> self(this);
        juce::MessageManager::callAsync([self] {
            if (self != nullptr) {
                self->setCachedComponentImage(nullptr);
                self->repaint();
            }
        });
    }
    // Deleting the GL texture needs a current context; without one only the object is dropped.
    if (mTexture != nullptr && juce::OpenGLContext::getCurrentContext() != nullptr)
        mTexture->release();
    mTexture.reset();
    mRebuild = true;
    SmartComponent::OpenGLContextClosing();
}

void OpenGLRenderedSmartComponent::UpdateLayout()
{
    SmartComponent::UpdateLayout();
    // After the base class has laid out, so the region covers the present bounds.
    if (mCachedImage != nullptr)
        mCachedImage->invalidateAll();
}

} // namespace Kestova::JuceKestovaLib::DeclarativeUI
