/*
 * Holds the GLSL sources of the editor's shader programs and hands them out as one fixed table of
 * name, vertex source and fragment source. Two macros generate the blur fragments, one version per
 * axis, from a size uniform's name and a direction. The vertex sources read the fixed-function
 * matrices and texture coordinates, so the programs work with immediate-mode drawing such as
 * OpenGLHelpers::DrawTexture. Nothing is compiled here.
 */
#include "jucekestovalib/src/graphics/ShaderPrograms.h"

namespace Kestova::JuceKestovaLib::DeclarativeUI {

namespace {

// The built-in matrices carry whatever glOrtho and glLoadIdentity have set up, so callers need no
// matrix uniforms. The current colour is not passed on, and none of the fragment sources here
// reads it.
constexpr const char* kVertexTabs = "void main(){\n"
                                    "\tgl_TexCoord[0] = gl_MultiTexCoord0;\n"
                                    "\tgl_Position =  gl_ProjectionMatrix * gl_ModelViewMatrix * gl_Vertex;\n"
                                    "}\n";

// Computes the same as kVertexTabs; only the indentation of the source differs.
constexpr const char* kVertexSpaces = "void main(){\n"
                                      "    gl_TexCoord[0] = gl_MultiTexCoord0;\n"
                                      "    gl_Position =  gl_ProjectionMatrix * gl_ModelViewMatrix * gl_Vertex;\n"
                                      "}\n";

// A nearly uniform blur over 2 steps + 1 taps spanning +- radius texels, total weight about bloom.
// Below a radius of 1 / 0.7 there are no side taps: bloom times the centre texel.
#define ZEPH_BLUR_FRAGMENT(SIZE_UNIFORM, OFFSET)                                                    \
    "uniform sampler2D texture0;\n"                                                                 \
    "uniform float " SIZE_UNIFORM ";\n"                                                             \
    "uniform float blurSize;\n"                                                                     \
    "uniform float bloom;\n"                                                                        \
    "void main()\n"                                                                                 \
    "{\n"                                                                                           \
    "    const float pi = 3.141592653589793;\n"                                                     \
    "    float e_step = 1.0 / " SIZE_UNIFORM ";\n"                                                  \
    "    float radius = max(blurSize, 0.0);\n"                                                      \
    "    float steps = float(int(min(radius * 0.7, sqrt(radius) * pi)));\n"                         \
    "    float r = steps > 0.0 ? radius / steps : 0.0;\n"                                           \
    "    float t = bloom / (steps * 2.0 + 1.0);\n"                                                  \
    "    vec2 xy = gl_TexCoord[0].xy;\n"                                                            \
    "    vec4 sum = texture2D(texture0, xy) * t;\n"                                                 \
    "    for (int i = 1; float(i) <= steps; i++) {\n"                                               \
    "        float v = (cos(float(i) / (steps + 1.0) / pi) + 1.0) * 0.5;\n"                         \
    "        vec2 d = " OFFSET " * (float(i) * e_step * r);\n"                                      \
    "        sum += texture2D(texture0, xy + d) * v * t;\n"                                         \
    "        sum += texture2D(texture0, xy - d) * v * t;\n"                                         \
    "    }\n"                                                                                       \
    "    gl_FragColor = sum;\n"                                                                     \
    "}\n"

// A normalised Gaussian over 2 * int(2 sigma) + 1 taps one texel apart; glow cancels out in the
// division but is kept so that the weights are those of the density.
#define ZEPH_CONVO_FRAGMENT(SIZE_UNIFORM, OFFSET)                                                   \
    "uniform sampler2D sourceTexture;\n"                                                            \
    "uniform float sigma;\n"                                                                        \
    "uniform float glowMultiplier;\n"                                                               \
    "uniform float " SIZE_UNIFORM ";\n"                                                             \
    "float blurWeight(float d)\n"                                                                   \
    "{\n"                                                                                           \
    "    float glow = 1.0 / (sigma * sigma * 2.0 * 3.14159);\n"                                     \
    "    return glow * exp(-d * d / (2.0 * sigma * sigma));\n"                                      \
    "}\n"                                                                                           \
    "void main()\n"                                                                                 \
    "{\n"                                                                                           \
    "    int KERNEL_SIZE = 2 * int(sigma);\n"                                                       \
    "    vec2 xy = gl_TexCoord[0].xy;\n"                                                            \
    "    vec4 color = vec4(0.0);\n"                                                                 \
    "    float weight = 0.0;\n"                                                                     \
    "    for (int i = -KERNEL_SIZE; i <= KERNEL_SIZE; i++) {\n"                                     \
    "        float w = blurWeight(float(i));\n"                                                     \
    "        color += texture2D(sourceTexture, xy + " OFFSET " * (float(i) / " SIZE_UNIFORM ")) * w;\n" \
    "        weight += w;\n"                                                                        \
    "    }\n"                                                                                       \
    "    gl_FragColor = glowMultiplier * color / weight;\n"                                         \
    "}\n"

// Blurs along x only, with width as the texture's size in texels. For a blurSize of 10 the step
// count is min(7, 9.9) = 7, which gives 15 taps 10 / 7 = 1.43 texels apart, the outermost exactly
// 10 texels away. From a radius of about 20 the square root is the smaller term and limits the
// cost: 100 takes 31 steps, 63 taps, about 3.2 texels apart.
constexpr const char* kBlurX = ZEPH_BLUR_FRAGMENT("width", "vec2(1.0, 0.0)");
// The same along y, using height. A blur in both directions needs both programs, the second
// sampling the result of the first. Each pass scales by about bloom, so 1.2 in both brightens by
// about 1.44.
constexpr const char* kBlurY = ZEPH_BLUR_FRAGMENT("height", "vec2(0.0, 1.0)");
// sigma is truncated before it is doubled: 2.5 gives a KERNEL_SIZE of 4, so 9 taps from -4 to 4.
// Dividing by the summed weights keeps the brightness the same for every sigma, leaving
// glowMultiplier as the only gain. sigma must be above 0, as it is a divisor; below 1 only the
// centre texel is read. The input sampler is called sourceTexture here, not texture0 as in the
// blur and texture shaders, and code that sets uniforms must use the matching name.
constexpr const char* kConvoX = ZEPH_CONVO_FRAGMENT("width", "vec2(1.0, 0.0)");
// The negative direction only reverses the order of the taps; the weights are symmetric, so the
// result is that of a positive one.
constexpr const char* kConvoY = ZEPH_CONVO_FRAGMENT("height", "vec2(0.0, -1.0)");

// Copies the texel unchanged, alpha included. OpenGLRenderedSmartComponent draws its image with
// this program and sets texture0 to unit 0.
constexpr const char* kTexture = "uniform sampler2D texture0;\n"
                                 "void main()\n"
                                 "{\n"
                                 "    gl_FragColor = texture2D(texture0, gl_TexCoord[0].xy);\n"
                                 "}\n";

#undef ZEPH_BLUR_FRAGMENT
#undef ZEPH_CONVO_FRAGMENT

} // namespace

// The table is built on the first call and lives until the program ends, so the reference may be
// kept.
const std::array<ShaderProgramSource, kShaderProgramCount>& ShaderPrograms()
{
    // Programs are found by position, so the order of the rows matters and a new row has to go
    // along with kShaderProgramCount: too many rows do not compile, while too few leave empty
    // entries at the end. The first row only fills its position, since its sources are not GLSL
    // and cannot be compiled.
    static const std::array<ShaderProgramSource, kShaderProgramCount> table = {{
        {"Default Useless Shader", "nothing", "nothing"},
        {"Blur Shader X", kVertexTabs, kBlurX},
        {"Blur Shader Y", kVertexTabs, kBlurY},
        {"Texture Shader", kVertexTabs, kTexture},
        {"Convo Blur X", kVertexSpaces, kConvoX},
        {"Convo Blur Y", kVertexSpaces, kConvoY},
    }};
    return table;
}

} // namespace Kestova::JuceKestovaLib::DeclarativeUI
