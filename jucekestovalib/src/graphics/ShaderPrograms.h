#pragma once

// The six named OpenGL shader programs of the editor's drawing, identified by position: 0 stands
// for no program (the fixed-function pipeline), 1 and 2 blur along x and y, 3 copies a texture,
// 4 and 5 are normalised Gaussian blurs along x and y. Legacy GLSL without a version line (the
// built-in matrices, gl_TexCoord, gl_FragColor): the root view's context keeps JUCE's default
// compatibility profile for them.

#include <array>
#include <cstdint>

namespace Kestova::JuceKestovaLib::DeclarativeUI {

struct ShaderProgramSource
{
    const char* name;
    const char* vertexSource;
    const char* fragmentSource;
};

inline constexpr std::int32_t kShaderProgramCount = 6;
enum ShaderPosition : std::int32_t
{
    kNoShader = 0,
    kBlurShaderX = 1,
    kBlurShaderY = 2,
    kTextureShader = 3,
    kConvoBlurX = 4,
    kConvoBlurY = 5,
};

const std::array<ShaderProgramSource, kShaderProgramCount>& ShaderPrograms();

} // namespace Kestova::JuceKestovaLib::DeclarativeUI
