#include "jucekestovalib/src/widgets/BlurableComponent.h"

#include "jucekestovalib/src/graphics/OpenGLHelpers.h"
#include "jucekestovalib/src/graphics/ShaderPrograms.h"

namespace Kestova::JuceKestovaLib {

BlurableComponent::BlurableComponent(const std::string& name) : SmartComponent(name)
{
    SetOpenGLRendered(true);
}

BlurableComponent::~BlurableComponent()
{
    mSnapshot = juce::Image();
    if (mTexture != nullptr && juce::OpenGLContext::getCurrentContext() != nullptr)
        mTexture->release();
    mTexture.reset();
}

void BlurableComponent::SetBlur(float amount, bool horizontal)
{
    const float size = amount * 0.04f * static_cast<float>(horizontal ? getWidth() : getHeight());
    if (mMode == kNoBlur) {
        mTextureLoaded = false;
        mSnapshotRequested = true;
        // The root view's frames take the snapshot.
        if (DeclarativeUI::RootViewState* root = GetRootViewState())
            root->mSnapshotsUsed = true;
        getInterceptsMouseClicks(mSavedIntercepts, mSavedChildIntercepts);
        setInterceptsMouseClicks(false, false);
    }
    mMode = horizontal ? kHorizontal : kVertical;
    if (size != mBlurSize.load())
        mBlurSize = size;
    repaint();
}

void BlurableComponent::StopBlur()
{
    setInterceptsMouseClicks(mSavedIntercepts, mSavedChildIntercepts);
    for (int i = 0; i < getNumChildComponents(); ++i)
        getChildComponent(i)->setVisible(true);
    mMode = kNoBlur;
    repaint();
}

void BlurableComponent::RefreshSnapshot()
{
    if (mSnapshotRequested) {
        mSnapshot = CreateSnapshotImage();
        mTextureLoaded = false;
        mSnapshotRequested = false;
        for (int i = 0; i < getNumChildComponents(); ++i)
            getChildComponent(i)->setVisible(false);
        repaint();
    }
    SmartComponent::RefreshSnapshot();
}

bool BlurableComponent::NeedsOpenGLRendering() const
{
    // A blur in progress needs its frames; otherwise only OpenGL-drawn children do.
    if (mMode != kNoBlur)
        return true;
    if (getNumChildComponents() == 0)
        return IsOpenGLRendered();
    for (const ChildEntry& entry : GetChildEntries()) {
        if (entry.mChild->isVisible() && entry.mChild->NeedsOpenGLRendering())
            return true;
    }
    return false;
}

void BlurableComponent::paint(juce::Graphics& g)
{
    // While the blurred snapshot shows, the component layer leaves the place to it.
    const auto* root = GetRootViewState();
    if (mMode != kNoBlur && !mSnapshotRequested && root != nullptr && root->mOpenGLContext != nullptr)
        return;
    SmartComponent::paint(g);
}

void BlurableComponent::RenderOpenGL()
{
    DeclarativeUI::RootViewState* root = GetRootViewState();
    const int mode = mMode.load();
    if (mSnapshotRequested || root == nullptr || mode == kNoBlur || !mSnapshot.isValid())
        return;
    using namespace juce::gl;
    if (!mTextureLoaded) {
        if (mTexture == nullptr)
            mTexture = std::make_unique<juce::OpenGLTexture>();
        mTexture->loadImage(mSnapshot);
        mTextureLoaded = true;
    }
    const auto program = mode == kHorizontal ? DeclarativeUI::kBlurShaderX : DeclarativeUI::kBlurShaderY;
    root->UseShaderProgram(program);
    if (juce::OpenGLShaderProgram* shader = root->GetShaderProgram(program)) {
        if (mode == kVertical)
            shader->setUniform("height", static_cast<float>(getHeight()));
        else
            shader->setUniform("width", static_cast<float>(getWidth()));
        shader->setUniform("texture0", 0);
        shader->setUniform("blurSize", mBlurSize.load());
        shader->setUniform("bloom", 1.0f);
    }
    glActiveTexture(GL_TEXTURE0);
    OpenGLHelpers::DrawTexture(mTexture->getTextureID(),
                               {0.0f, 0.0f, static_cast<float>(getWidth()), static_cast<float>(getHeight())}, false,
                               false);
    glUseProgram(0);
    root->mCurrentShaderPosition = DeclarativeUI::kNoShader;
}

void BlurableComponent::OpenGLContextClosing()
{
    if (mTexture != nullptr && juce::OpenGLContext::getCurrentContext() != nullptr)
        mTexture->release();
    mTexture.reset();
    mTextureLoaded = false;
    SmartComponent::OpenGLContextClosing();
}

} // namespace Kestova::JuceKestovaLib
