// The editor's shader programs: their texts, compiled and linked by Mesa in a real OpenGL context
// under the test display, at most once per position and view; without a context nothing is
// compiled and drawing stays with software painting.

#include "support/gui/GuiTestSupport.h"

#include "jucekestovalib/src/DeclarativeUI/RootViewState.h"
#include "jucekestovalib/src/graphics/ShaderPrograms.h"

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
        mSharpRow = BlurRow(root, 1.0f);
        mBlurredRow = BlurRow(root, 10.0f);
        mDone = true;
    }
    void openGLContextClosing() override {}

    // One row of 16 texels, white at texel 8, drawn through "Blur Shader X" into a framebuffer
    // for each blur size; answers the red channel of the row read back.
    std::vector<int> BlurRow(RootViewState& root, float blurSize)
    {
        using namespace juce::gl;
        juce::Image row(juce::Image::ARGB, 16, 1, true);
        row.setPixelAt(8, 0, juce::Colours::white);
        juce::OpenGLTexture texture;
        texture.loadImage(row);
        juce::OpenGLFrameBuffer target;
        std::vector<int> red;
        if (!target.initialise(*juce::OpenGLContext::getCurrentContext(), 16, 1))
            return red;
        target.makeCurrentRenderingTarget();
        glViewport(0, 0, 16, 1);
        glDisable(GL_BLEND);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        glActiveTexture(GL_TEXTURE0);
        texture.bind();
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        root.UseShaderProgram(kBlurShaderX);
        juce::OpenGLShaderProgram& program = *root.GetShaderProgram(kBlurShaderX);
        program.setUniform("width", 16.0f);
        program.setUniform("texture0", 0);
        program.setUniform("blurSize", blurSize);
        program.setUniform("bloom", 1.0f);
        // The texture image's first row is its top: texture y 1 at the bottom of the quad keeps it.
        glBegin(GL_QUADS);
        glTexCoord2f(0, 1); glVertex2f(-1, -1);
        glTexCoord2f(1, 1); glVertex2f(1, -1);
        glTexCoord2f(1, 0); glVertex2f(1, 1);
        glTexCoord2f(0, 0); glVertex2f(-1, 1);
        glEnd();
        std::uint8_t pixels[16 * 4] = {};
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, 16, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
        for (int x = 0; x < 16; ++x)
            red.push_back(pixels[x * 4]);
        glUseProgram(0);
        texture.unbind();
        target.releaseAsRenderingTarget();
        return red;
    }

    std::vector<int> mSharpRow;
    std::vector<int> mBlurredRow;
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

    // A blur size below 1 / 0.7 takes no side taps: the texel is copied (a blur amount of 0).
    ASSERT_EQ(probe.mSharpRow.size(), 16u);
    EXPECT_NEAR(probe.mSharpRow[8], 255, 2);
    EXPECT_EQ(probe.mSharpRow[7] + probe.mSharpRow[9], 0);
    // Size 10: 7 steps a side, 15 taps of weight about 1/15, spread over +-10 texels.
    ASSERT_EQ(probe.mBlurredRow.size(), 16u);
    EXPECT_NEAR(probe.mBlurredRow[8], 255 / 15, 3) << "the centre keeps one tap's weight";
    int lit = 0;
    for (const int red : probe.mBlurredRow)
        lit += red > 8 ? 1 : 0;
    EXPECT_GE(lit, 10) << "the line is spread over its neighbours";
}

} // namespace
