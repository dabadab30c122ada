// The editor's shader programs: their texts, compiled and linked by Mesa in a real OpenGL context
// under the test display, at most once per position and view; without a context nothing is
// compiled and drawing stays with software painting.

#include "support/gui/GuiTestSupport.h"

#include "jucekestovalib/src/DeclarativeUI/RootViewState.h"
#include "jucekestovalib/src/DeclarativeUI/ShaderPrograms.h"

#include <juce_opengl/juce_opengl.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

namespace {

using namespace Kestova::JuceKestovaLib::DeclarativeUI;

TEST(ShaderPrograms, TheTableNamesSixProgramsAndTheFirstIsNone)
{
    const auto& table = ShaderPrograms();
    const char* names[] = {"Default Useless Shader", "Blur Shader X", "Blur Shader Y",
                           "Texture Shader",         "Convo Blur X",  "Convo Blur Y"};
    for (std::size_t i = 0; i < table.size(); ++i)
        EXPECT_STREQ(table[i].name, names[i]) << "position " << i;
    EXPECT_STREQ(table[0].vertexSource, "nothing");
    EXPECT_STREQ(table[0].fragmentSource, "nothing");
    EXPECT_NE(std::string(table[1].vertexSource).find("\tgl_Position =  gl_ProjectionMatrix"), std::string::npos);
    EXPECT_NE(std::string(table[4].vertexSource).find("    gl_Position =  gl_ProjectionMatrix"), std::string::npos);
    // The uniforms the drawing code sets by name.
    const std::vector<std::pair<std::size_t, std::vector<const char*>>> uniforms = {
        {1, {"texture0", "width", "blurSize", "bloom"}},
        {2, {"texture0", "height", "blurSize", "bloom"}},
        {3, {"texture0"}},
        {4, {"sourceTexture", "sigma", "glowMultiplier", "width"}},
        {5, {"sourceTexture", "sigma", "glowMultiplier", "height"}},
    };
    const auto declares = [](const std::string& source, const std::string& uniform) {
        return source.find("uniform sampler2D " + uniform + ";") != std::string::npos
               || source.find("uniform float " + uniform + ";") != std::string::npos;
    };
    for (const auto& [position, required] : uniforms)
        for (const char* uniform : required)
            EXPECT_TRUE(declares(table[position].fragmentSource, uniform)) << table[position].name << " lacks " << uniform;
}

TEST(ShaderPrograms, WithoutAContextNothingIsCompiledAndDrawingStaysInSoftware)
{
    RootViewState root;
    root.UseShaderProgram(1);
    EXPECT_EQ(root.GetShaderCompileCount(), 0);
    EXPECT_FALSE(root.IsShaderProgramUsable(1));
    EXPECT_EQ(root.mCurrentShaderPosition, 6) << "nothing selected";
    root.UseShaderProgram(0);
    EXPECT_EQ(root.mCurrentShaderPosition, 0);
    root.UseShaderProgram(6);
    EXPECT_EQ(root.mCurrentShaderPosition, 0) << "6 and above change nothing";
}

// Runs the selections on the render thread of a context attached to a desktop window.
class ShaderProbe : public juce::Component, public juce::OpenGLRenderer
{
public:
    void newOpenGLContextCreated() override {}
    void renderOpenGL() override
    {
        if (mDone)
            return;
        RootViewState root;
        root.mOpenGLContext = juce::OpenGLContext::getCurrentContext();
        std::lock_guard lock(mMutex);
        for (std::int32_t position = 1; position < kShaderProgramCount; ++position) {
            root.UseShaderProgram(position);
            mUsable.push_back(root.IsShaderProgramUsable(position));
            juce::OpenGLShaderProgram* program = root.GetShaderProgram(position);
            mErrors.push_back(program != nullptr ? program->getLastError().toStdString() : "no program");
            mPositions.push_back(root.mCurrentShaderPosition);
        }
        const int compiled = root.GetShaderCompileCount();
        root.UseShaderProgram(2);
        root.UseShaderProgram(2);
        mRecompiled = root.GetShaderCompileCount() - compiled;
        root.UseShaderProgram(0);
        mAfterZero = root.mCurrentShaderPosition;
        GLint current = -1;
        juce::gl::glGetIntegerv(juce::gl::GL_CURRENT_PROGRAM, &current);
        mBoundAfterZero = current;
        mDone = true;
    }
    void openGLContextClosing() override {}

    std::atomic<bool> mDone{false};
    std::mutex mMutex;
    std::vector<bool> mUsable;
    std::vector<std::string> mErrors;
    std::vector<std::int32_t> mPositions;
    int mRecompiled = -1;
    std::int32_t mAfterZero = -1;
    GLint mBoundAfterZero = -1;
};

TEST(ShaderPrograms, EveryProgramCompilesAndLinksUnderMesaOnce)
{
    ShaderProbe probe;
    juce::OpenGLContext context;
    probe.setBounds(0, 0, 32, 32);
    probe.addToDesktop(0);
    probe.setVisible(true);
    context.setRenderer(&probe);
    context.setContinuousRepainting(true);
    context.attachTo(probe);
    // A generous bound so that a missing GL never hangs the suite; nothing is asserted on time.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!probe.mDone && std::chrono::steady_clock::now() < giveUp)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    context.detach();
    ASSERT_TRUE(probe.mDone) << "no OpenGL frame was rendered";
    std::lock_guard lock(probe.mMutex);
    ASSERT_EQ(probe.mUsable.size(), 5u);
    for (std::size_t i = 0; i < probe.mUsable.size(); ++i) {
        EXPECT_TRUE(probe.mUsable[i]) << ShaderPrograms()[i + 1].name << ": " << probe.mErrors[i];
        EXPECT_EQ(probe.mPositions[i], static_cast<std::int32_t>(i + 1));
    }
    EXPECT_EQ(probe.mRecompiled, 0) << "a second selection of position 2 compiles nothing";
    EXPECT_EQ(probe.mAfterZero, 0);
    EXPECT_EQ(probe.mBoundAfterZero, 0) << "position 0 unbinds every program";
}

} // namespace
