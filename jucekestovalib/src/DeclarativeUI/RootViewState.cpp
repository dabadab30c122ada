/*
 * Keeps the OpenGL clipping and shader programs that the components of one view share. Drawing
 * code brackets its work with a push and a pop: two stacks grow and shrink together, one holding
 * full viewports, the other the scissor areas cut down by each enclosing clip. Programs are
 * compiled at first selection and kept by table position until released. The stacks are maintained
 * without a context too; only the GL calls are skipped then.
 */
#include "jucekestovalib/src/DeclarativeUI/RootViewState.h"

#include "jucekestovalib/src/graphics/ShaderPrograms.h"

#include <iostream>

namespace Kestova::JuceKestovaLib::DeclarativeUI {

namespace {
// The smallest pixel rectangle holding the scaled one: at a fractional scale a partly covered
// edge pixel stays inside the clip.
juce::Rectangle<int> ScaledBounds(const juce::Rectangle<int>& rectangle, float scale)
{
    // At scale 1.5, x 1 and width 3 span 1.5 to 6, which gives x 1 and width 5.
    return rectangle.toFloat().transformedBy(juce::AffineTransform::scale(scale)).getSmallestIntegerContainer();
}
} // namespace

RootViewState::RootViewState() = default;
RootViewState::~RootViewState() = default;

void RecordWherePainted(const RootViewState* root, std::atomic<bool>& paintedHere, bool here)
{
    // The exchange returns the previous value, so the result is true only on the change from
    // painted here to not painted here; a second call with false yields false.
    const bool handedToFrame = paintedHere.exchange(here) && !here;
    if (handedToFrame && root != nullptr && root->mOpenGLContext != nullptr)
        root->mOpenGLContext->triggerRepaint();
}

void RootViewState::ApplyClip(const juce::Rectangle<int>& scissor, const juce::Rectangle<int>& viewport) const
{
    if (mOpenGLContext == nullptr)
        return;
    using namespace juce::gl;
    glEnable(GL_SCISSOR_TEST);
    glScissor(scissor.getX(), scissor.getY(), scissor.getWidth(), scissor.getHeight());
    glViewport(viewport.getX(), viewport.getY(), viewport.getWidth(), viewport.getHeight());
}

void RootViewState::PushClip(juce::Rectangle<int> rectangle)
{
    const juce::Rectangle<int> viewport = ScaledBounds(rectangle, mRenderScale);
    juce::Rectangle<int> clip = viewport;
    if (!mClipStack.empty()) {
        // Only the scissor is narrowed. The viewport keeps its full size, so a partly hidden
        // component is cut off rather than squeezed into the visible part.
        clip = viewport.getIntersection(mClipStack.back());
        // Rectangles that merely touch can meet in a zero-width strip with a position of its own;
        // this turns it into 0, 0, 0, 0. Clips pushed above it come out empty as well.
        if (clip.isEmpty())
            clip = {};
    }
    mViewportStack.push_back(viewport);
    mClipStack.push_back(clip);
    if (mOnPushClip)
        mOnPushClip(clip, viewport);
    ApplyClip(clip, viewport);
}

void RootViewState::PopClip()
{
    // An unmatched pop changes neither the stacks nor the GL state.
    if (mClipStack.empty())
        return;
    mClipStack.pop_back();
    mViewportStack.pop_back();
    if (mClipStack.empty()) {
        const juce::Rectangle<int> whole = !mFrame.isEmpty()         ? mFrame
                                           : mOpenGLTarget != nullptr ? ScaledBounds(mOpenGLTarget->getBounds(), mRenderScale)
                                                                      : juce::Rectangle<int>();
        ApplyClip(whole, whole);
    } else {
        ApplyClip(mClipStack.back(), mViewportStack.back());
    }
}

void RootViewState::UseShaderProgram(std::int32_t position)
{
    if (position < 0 || position >= kShaderProgramCount)
        return;
    if (position == kNoShader) {
        if (mOpenGLContext != nullptr)
            juce::gl::glUseProgram(0);
        mCurrentShaderPosition = position;
        return;
    }
    const auto slot = static_cast<std::size_t>(position);
    if (mShaderPrograms[slot] == nullptr) {
        juce::OpenGLContext* context = juce::OpenGLContext::getCurrentContext();
        // Returns before anything is stored, so the slot stays empty and a later call with a
        // current context can still compile it.
        if (context == nullptr)
            return; // nothing to compile for: the caller paints without OpenGL
        const ShaderProgramSource& source = ShaderPrograms()[slot];
        auto program = std::make_unique<juce::OpenGLShaderProgram>(*context);
        // The chain stops at the first step that fails, so linking is tried only after both
        // shaders compiled.
        const bool compiled = program->addVertexShader(source.vertexSource)
                              && program->addFragmentShader(source.fragmentSource) && program->link();
        ++mShaderCompileCount;
        const juce::String error = program->getLastError();
        if (error.isNotEmpty())
            std::cout << error << std::endl;
        mShaderUsable[slot] = compiled;
        mShaderPrograms[slot] = std::move(program);
    }
    // A failed program stays stored and is selected all the same; its id is then 0 (no program).
    mShaderPrograms[slot]->use();
    mCurrentShaderPosition = position;
}

void RootViewState::ReleaseShaderPrograms()
{
    for (auto& program : mShaderPrograms)
        program.reset();
    mShaderUsable.fill(false);
    // One past the last position means nothing is selected, as distinct from kNoShader, which
    // records a deliberate unbind. The compile count is not reset.
    mCurrentShaderPosition = kShaderProgramCount;
}

bool RootViewState::IsShaderProgramUsable(std::int32_t position) const
{
    return position > kNoShader && position < kShaderProgramCount && mShaderUsable[static_cast<std::size_t>(position)];
}

juce::OpenGLShaderProgram* RootViewState::GetShaderProgram(std::int32_t position) const
{
    if (position <= kNoShader || position >= kShaderProgramCount)
        return nullptr;
    // Null until the position is first compiled, but non-null for a program that failed, so a null
    // check does not replace IsShaderProgramUsable.
    return mShaderPrograms[static_cast<std::size_t>(position)].get();
}

} // namespace Kestova::JuceKestovaLib::DeclarativeUI
