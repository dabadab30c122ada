// Written by tools/make-lazy-gl.py from platform/lazy/GlFunctions.txt and the system's GL headers;
// run it again rather than editing this file.
//
// The GL and GLX functions the plug-in module calls (JUCE's OpenGL context and the components
// that draw with it), standing in for libGL, which is opened with the first of those calls instead
// of with the module. Each one forwards to the real function, which the open looked up with all
// the others, or, when libGL or the function is missing (logged once), answers as a failed call
// would: null, zero, False, or nothing.
#include "platform/lazy/LazyCall.h"

#include <GL/gl.h>
#include <GL/glx.h>

namespace {
// The functions the stand-ins below forward to, all looked up when libGL opens.
struct GlTable
{
    // The name carries the major version because a runtime open looks for exactly this file name.
    // The plain libGL.so is usually a link that comes only with development packages, so a user's
    // machine may not have it. The number also fixes the ABI: the prototypes used below come from
    // the GL and GLX headers and must describe the functions this library exports. The member is
    // static because GlTable is handed to ZEPH_LAZY_REAL as a type; no object of it is made here.
    static constexpr char kSoname[] = "libGL.so.1";
    // Each entry must be spelled exactly like the exported symbol and like the name given to
    // ZEPH_LAZY_GL below, and the two lists run in the same order. The compiler takes the array's
    // length from the entries, so there is no count to keep in step. It does join neighbouring
    // literals, though: without the comma between "glEnd" and "glEndList" the list would hold one
    // entry, "glEndglEndList", and both functions would be gone from it. Newer functions such as
    // glCreateShader are not listed; a caller gets their addresses through glXGetProcAddress, and
    // calls through those pointers do not pass through this file.
    static constexpr const char* kNames[] = {
        "glAccum", "glAlphaFunc", "glAreTexturesResident", "glArrayElement", "glBegin", "glBindTexture",
        "glBitmap", "glBlendFunc", "glCallList", "glCallLists", "glClear", "glClearAccum", "glClearColor",
        "glClearDepth", "glClearIndex", "glClearStencil", "glClipPlane", "glColor3b", "glColor3bv",
        "glColor3d", "glColor3dv", "glColor3f", "glColor3fv", "glColor3i", "glColor3iv", "glColor3s",
        "glColor3sv", "glColor3ub", "glColor3ubv", "glColor3ui", "glColor3uiv", "glColor3us", "glColor3usv",
        "glColor4b", "glColor4bv", "glColor4d", "glColor4dv", "glColor4f", "glColor4fv", "glColor4i",
        "glColor4iv", "glColor4s", "glColor4sv", "glColor4ub", "glColor4ubv", "glColor4ui", "glColor4uiv",
        "glColor4us", "glColor4usv", "glColorMask", "glColorMaterial", "glColorPointer", "glCopyPixels",
        "glCopyTexImage1D", "glCopyTexImage2D", "glCopyTexSubImage1D", "glCopyTexSubImage2D", "glCullFace",
        "glDeleteLists", "glDeleteTextures", "glDepthFunc", "glDepthMask", "glDepthRange", "glDisable",
        "glDisableClientState", "glDrawArrays", "glDrawBuffer", "glDrawElements", "glDrawPixels",
        "glEdgeFlag", "glEdgeFlagPointer", "glEdgeFlagv", "glEnable", "glEnableClientState", "glEnd",
        "glEndList", "glEvalCoord1d", "glEvalCoord1dv", "glEvalCoord1f", "glEvalCoord1fv", "glEvalCoord2d",
        "glEvalCoord2dv", "glEvalCoord2f", "glEvalCoord2fv", "glEvalMesh1", "glEvalMesh2", "glEvalPoint1",
        "glEvalPoint2", "glFeedbackBuffer", "glFinish", "glFlush", "glFogf", "glFogfv", "glFogi", "glFogiv",
        "glFrontFace", "glFrustum", "glGenLists", "glGenTextures", "glGetBooleanv", "glGetClipPlane",
        "glGetDoublev", "glGetError", "glGetFloatv", "glGetIntegerv", "glGetLightfv", "glGetLightiv",
        "glGetMapdv", "glGetMapfv", "glGetMapiv", "glGetMaterialfv", "glGetMaterialiv", "glGetPixelMapfv",
        "glGetPixelMapuiv", "glGetPixelMapusv", "glGetPointerv", "glGetPolygonStipple", "glGetString",
        "glGetTexEnvfv", "glGetTexEnviv", "glGetTexGendv", "glGetTexGenfv", "glGetTexGeniv", "glGetTexImage",
        "glGetTexLevelParameterfv", "glGetTexLevelParameteriv", "glGetTexParameterfv", "glGetTexParameteriv",
        "glHint", "glIndexMask", "glIndexPointer", "glIndexd", "glIndexdv", "glIndexf", "glIndexfv",
        "glIndexi", "glIndexiv", "glIndexs", "glIndexsv", "glIndexub", "glIndexubv", "glInitNames",
        "glInterleavedArrays", "glIsEnabled", "glIsList", "glIsTexture", "glLightModelf", "glLightModelfv",
        "glLightModeli", "glLightModeliv", "glLightf", "glLightfv", "glLighti", "glLightiv", "glLineStipple",
        "glLineWidth", "glListBase", "glLoadIdentity", "glLoadMatrixd", "glLoadMatrixf", "glLoadName",
        "glLogicOp", "glMap1d", "glMap1f", "glMap2d", "glMap2f", "glMapGrid1d", "glMapGrid1f", "glMapGrid2d",
        "glMapGrid2f", "glMaterialf", "glMaterialfv", "glMateriali", "glMaterialiv", "glMatrixMode",
        "glMultMatrixd", "glMultMatrixf", "glNewList", "glNormal3b", "glNormal3bv", "glNormal3d",
        "glNormal3dv", "glNormal3f", "glNormal3fv", "glNormal3i", "glNormal3iv", "glNormal3s", "glNormal3sv",
        "glNormalPointer", "glOrtho", "glPassThrough", "glPixelMapfv", "glPixelMapuiv", "glPixelMapusv",
        "glPixelStoref", "glPixelStorei", "glPixelTransferf", "glPixelTransferi", "glPixelZoom",
        "glPointSize", "glPolygonMode", "glPolygonOffset", "glPolygonStipple", "glPopAttrib",
        "glPopClientAttrib", "glPopMatrix", "glPopName", "glPrioritizeTextures", "glPushAttrib",
        "glPushClientAttrib", "glPushMatrix", "glPushName", "glRasterPos2d", "glRasterPos2dv",
        "glRasterPos2f", "glRasterPos2fv", "glRasterPos2i", "glRasterPos2iv", "glRasterPos2s",
        "glRasterPos2sv", "glRasterPos3d", "glRasterPos3dv", "glRasterPos3f", "glRasterPos3fv",
        "glRasterPos3i", "glRasterPos3iv", "glRasterPos3s", "glRasterPos3sv", "glRasterPos4d",
        "glRasterPos4dv", "glRasterPos4f", "glRasterPos4fv", "glRasterPos4i", "glRasterPos4iv",
        "glRasterPos4s", "glRasterPos4sv", "glReadBuffer", "glReadPixels", "glRectd", "glRectdv", "glRectf",
        "glRectfv", "glRecti", "glRectiv", "glRects", "glRectsv", "glRenderMode", "glRotated", "glRotatef",
        "glScaled", "glScalef", "glScissor", "glSelectBuffer", "glShadeModel", "glStencilFunc",
        "glStencilMask", "glStencilOp", "glTexCoord1d", "glTexCoord1dv", "glTexCoord1f", "glTexCoord1fv",
        "glTexCoord1i", "glTexCoord1iv", "glTexCoord1s", "glTexCoord1sv", "glTexCoord2d", "glTexCoord2dv",
        "glTexCoord2f", "glTexCoord2fv", "glTexCoord2i", "glTexCoord2iv", "glTexCoord2s", "glTexCoord2sv",
        "glTexCoord3d", "glTexCoord3dv", "glTexCoord3f", "glTexCoord3fv", "glTexCoord3i", "glTexCoord3iv",
        "glTexCoord3s", "glTexCoord3sv", "glTexCoord4d", "glTexCoord4dv", "glTexCoord4f", "glTexCoord4fv",
        "glTexCoord4i", "glTexCoord4iv", "glTexCoord4s", "glTexCoord4sv", "glTexCoordPointer", "glTexEnvf",
        "glTexEnvfv", "glTexEnvi", "glTexEnviv", "glTexGend", "glTexGendv", "glTexGenf", "glTexGenfv",
        "glTexGeni", "glTexGeniv", "glTexImage1D", "glTexImage2D", "glTexParameterf", "glTexParameterfv",
        "glTexParameteri", "glTexParameteriv", "glTexSubImage1D", "glTexSubImage2D", "glTranslated",
        "glTranslatef", "glVertex2d", "glVertex2dv", "glVertex2f", "glVertex2fv", "glVertex2i", "glVertex2iv",
        "glVertex2s", "glVertex2sv", "glVertex3d", "glVertex3dv", "glVertex3f", "glVertex3fv", "glVertex3i",
        "glVertex3iv", "glVertex3s", "glVertex3sv", "glVertex4d", "glVertex4dv", "glVertex4f", "glVertex4fv",
        "glVertex4i", "glVertex4iv", "glVertex4s", "glVertex4sv", "glVertexPointer", "glViewport",
        "glXChooseFBConfig", "glXCreateNewContext", "glXDestroyContext", "glXGetCurrentContext",
        "glXGetProcAddress", "glXGetVisualFromFBConfig", "glXMakeCurrent", "glXQueryExtension",
        "glXSwapBuffers"};
};

// One template serves every return type in the list, so the macro needs no separate form for
// functions that return nothing. With Result as void, the body becomes a return of the expression
// void(), which C++ allows in a void function. That also lets the call stand as one branch of the
// conditional operator in ZEPH_LAZY_GL, where both branches must agree: void with void, or Result
// with Result. Result can't be deduced from an argument, so the caller has to name it, as in
// Failed<GLuint>().
template <typename Result>
Result Failed()
{
    // The empty parentheses value-initialise the result, so a number is 0 and a pointer is null
    // rather than indeterminate. These values mean something to callers: glGenLists gives 0, its
    // own sign that no lists were made, glXMakeCurrent gives False, and glGetError gives 0, which
    // is GL_NO_ERROR, so a loop that reads errors until none are left still ends. Only the return
    // value is made here. Memory passed in for results, such as the array for glGenTextures or the
    // count for glXChooseFBConfig, keeps whatever the caller had in it.
    return Result();
}
} // namespace

// The parameter and argument lists are passed in their own parentheses so that their commas don't
// split them into further macro arguments. For glAlphaFunc, parameters is (GLenum func, GLclampf
// ref) and arguments is (func, ref), so "real arguments" expands to real(func, ref). Both lists
// must name the same parameters in the same order; swapping two of one type would still compile
// and pass them wrongly. C linkage gives each definition the plain symbol name that callers link
// against, and makes a parameter list that disagrees with the GL headers a compile error. Use it
// at global scope, outside the unnamed namespace.
#define ZEPH_LAZY_GL(Result, name, parameters, arguments)                                           \
    extern "C" Result name parameters                                                               \
    {                                                                                               \
        ZEPH_LAZY_REAL(GlTable, name);                                                              \
        return real != nullptr ? real arguments : Failed<Result>();                                 \
    }

using Result_glXGetProcAddress = void (*)(void);

// Any of these may be the first call made, so each does its own lookup and none relies on another
// having run. A function without parameters passes () twice, which gives real(). The return type
// is written directly before the name, which the syntax for a function pointer doesn't allow, so
// glXGetProcAddress uses the alias above. Pointers are handed on unchanged: for glVertexPointer,
// GL reads the caller's array later, at the draw call, so it must live until then. Without libGL,
// glXQueryExtension gives False and glXChooseFBConfig null, so context setup can stop before
// glXCreateNewContext.
ZEPH_LAZY_GL(void, glAccum, (GLenum op, GLfloat value), (op, value))
ZEPH_LAZY_GL(void, glAlphaFunc, (GLenum func, GLclampf ref), (func, ref))
ZEPH_LAZY_GL(GLboolean, glAreTexturesResident, (GLsizei n, const GLuint * textures, GLboolean * residences), (n, textures, residences))
ZEPH_LAZY_GL(void, glArrayElement, (GLint i), (i))
ZEPH_LAZY_GL(void, glBegin, (GLenum mode), (mode))
ZEPH_LAZY_GL(void, glBindTexture, (GLenum target, GLuint texture), (target, texture))
ZEPH_LAZY_GL(void, glBitmap, (GLsizei width, GLsizei height, GLfloat xorig, GLfloat yorig, GLfloat xmove, GLfloat ymove, const GLubyte * bitmap), (width, height, xorig, yorig, xmove, ymove, bitmap))
ZEPH_LAZY_GL(void, glBlendFunc, (GLenum sfactor, GLenum dfactor), (sfactor, dfactor))
ZEPH_LAZY_GL(void, glCallList, (GLuint list), (list))
ZEPH_LAZY_GL(void, glCallLists, (GLsizei n, GLenum type, const GLvoid * lists), (n, type, lists))
ZEPH_LAZY_GL(void, glClear, (GLbitfield mask), (mask))
ZEPH_LAZY_GL(void, glClearAccum, (GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha), (red, green, blue, alpha))
ZEPH_LAZY_GL(void, glClearColor, (GLclampf red, GLclampf green, GLclampf blue, GLclampf alpha), (red, green, blue, alpha))
ZEPH_LAZY_GL(void, glClearDepth, (GLclampd depth), (depth))
ZEPH_LAZY_GL(void, glClearIndex, (GLfloat c), (c))
ZEPH_LAZY_GL(void, glClearStencil, (GLint s), (s))
ZEPH_LAZY_GL(void, glClipPlane, (GLenum plane, const GLdouble * equation), (plane, equation))
ZEPH_LAZY_GL(void, glColor3b, (GLbyte red, GLbyte green, GLbyte blue), (red, green, blue))
ZEPH_LAZY_GL(void, glColor3bv, (const GLbyte * v), (v))
ZEPH_LAZY_GL(void, glColor3d, (GLdouble red, GLdouble green, GLdouble blue), (red, green, blue))
ZEPH_LAZY_GL(void, glColor3dv, (const GLdouble * v), (v))
ZEPH_LAZY_GL(void, glColor3f, (GLfloat red, GLfloat green, GLfloat blue), (red, green, blue))
ZEPH_LAZY_GL(void, glColor3fv, (const GLfloat * v), (v))
ZEPH_LAZY_GL(void, glColor3i, (GLint red, GLint green, GLint blue), (red, green, blue))
ZEPH_LAZY_GL(void, glColor3iv, (const GLint * v), (v))
ZEPH_LAZY_GL(void, glColor3s, (GLshort red, GLshort green, GLshort blue), (red, green, blue))
ZEPH_LAZY_GL(void, glColor3sv, (const GLshort * v), (v))
ZEPH_LAZY_GL(void, glColor3ub, (GLubyte red, GLubyte green, GLubyte blue), (red, green, blue))
ZEPH_LAZY_GL(void, glColor3ubv, (const GLubyte * v), (v))
ZEPH_LAZY_GL(void, glColor3ui, (GLuint red, GLuint green, GLuint blue), (red, green, blue))
ZEPH_LAZY_GL(void, glColor3uiv, (const GLuint * v), (v))
ZEPH_LAZY_GL(void, glColor3us, (GLushort red, GLushort green, GLushort blue), (red, green, blue))
ZEPH_LAZY_GL(void, glColor3usv, (const GLushort * v), (v))
ZEPH_LAZY_GL(void, glColor4b, (GLbyte red, GLbyte green, GLbyte blue, GLbyte alpha), (red, green, blue, alpha))
ZEPH_LAZY_GL(void, glColor4bv, (const GLbyte * v), (v))
ZEPH_LAZY_GL(void, glColor4d, (GLdouble red, GLdouble green, GLdouble blue, GLdouble alpha), (red, green, blue, alpha))
ZEPH_LAZY_GL(void, glColor4dv, (const GLdouble * v), (v))
ZEPH_LAZY_GL(void, glColor4f, (GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha), (red, green, blue, alpha))
ZEPH_LAZY_GL(void, glColor4fv, (const GLfloat * v), (v))
ZEPH_LAZY_GL(void, glColor4i, (GLint red, GLint green, GLint blue, GLint alpha), (red, green, blue, alpha))
ZEPH_LAZY_GL(void, glColor4iv, (const GLint * v), (v))
ZEPH_LAZY_GL(void, glColor4s, (GLshort red, GLshort green, GLshort blue, GLshort alpha), (red, green, blue, alpha))
ZEPH_LAZY_GL(void, glColor4sv, (const GLshort * v), (v))
ZEPH_LAZY_GL(void, glColor4ub, (GLubyte red, GLubyte green, GLubyte blue, GLubyte alpha), (red, green, blue, alpha))
ZEPH_LAZY_GL(void, glColor4ubv, (const GLubyte * v), (v))
ZEPH_LAZY_GL(void, glColor4ui, (GLuint red, GLuint green, GLuint blue, GLuint alpha), (red, green, blue, alpha))
ZEPH_LAZY_GL(void, glColor4uiv, (const GLuint * v), (v))
ZEPH_LAZY_GL(void, glColor4us, (GLushort red, GLushort green, GLushort blue, GLushort alpha), (red, green, blue, alpha))
ZEPH_LAZY_GL(void, glColor4usv, (const GLushort * v), (v))
ZEPH_LAZY_GL(void, glColorMask, (GLboolean red, GLboolean green, GLboolean blue, GLboolean alpha), (red, green, blue, alpha))
ZEPH_LAZY_GL(void, glColorMaterial, (GLenum face, GLenum mode), (face, mode))
ZEPH_LAZY_GL(void, glColorPointer, (GLint size, GLenum type, GLsizei stride, const GLvoid * ptr), (size, type, stride, ptr))
ZEPH_LAZY_GL(void, glCopyPixels, (GLint x, GLint y, GLsizei width, GLsizei height, GLenum type), (x, y, width, height, type))
ZEPH_LAZY_GL(void, glCopyTexImage1D, (GLenum target, GLint level, GLenum internalformat, GLint x, GLint y, GLsizei width, GLint border), (target, level, internalformat, x, y, width, border))
ZEPH_LAZY_GL(void, glCopyTexImage2D, (GLenum target, GLint level, GLenum internalformat, GLint x, GLint y, GLsizei width, GLsizei height, GLint border), (target, level, internalformat, x, y, width, height, border))
ZEPH_LAZY_GL(void, glCopyTexSubImage1D, (GLenum target, GLint level, GLint xoffset, GLint x, GLint y, GLsizei width), (target, level, xoffset, x, y, width))
ZEPH_LAZY_GL(void, glCopyTexSubImage2D, (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLint x, GLint y, GLsizei width, GLsizei height), (target, level, xoffset, yoffset, x, y, width, height))
ZEPH_LAZY_GL(void, glCullFace, (GLenum mode), (mode))
ZEPH_LAZY_GL(void, glDeleteLists, (GLuint list, GLsizei range), (list, range))
ZEPH_LAZY_GL(void, glDeleteTextures, (GLsizei n, const GLuint * textures), (n, textures))
ZEPH_LAZY_GL(void, glDepthFunc, (GLenum func), (func))
ZEPH_LAZY_GL(void, glDepthMask, (GLboolean flag), (flag))
ZEPH_LAZY_GL(void, glDepthRange, (GLclampd near_val, GLclampd far_val), (near_val, far_val))
ZEPH_LAZY_GL(void, glDisable, (GLenum cap), (cap))
ZEPH_LAZY_GL(void, glDisableClientState, (GLenum cap), (cap))
ZEPH_LAZY_GL(void, glDrawArrays, (GLenum mode, GLint first, GLsizei count), (mode, first, count))
ZEPH_LAZY_GL(void, glDrawBuffer, (GLenum mode), (mode))
ZEPH_LAZY_GL(void, glDrawElements, (GLenum mode, GLsizei count, GLenum type, const GLvoid * indices), (mode, count, type, indices))
ZEPH_LAZY_GL(void, glDrawPixels, (GLsizei width, GLsizei height, GLenum format, GLenum type, const GLvoid * pixels), (width, height, format, type, pixels))
ZEPH_LAZY_GL(void, glEdgeFlag, (GLboolean flag), (flag))
ZEPH_LAZY_GL(void, glEdgeFlagPointer, (GLsizei stride, const GLvoid * ptr), (stride, ptr))
ZEPH_LAZY_GL(void, glEdgeFlagv, (const GLboolean * flag), (flag))
ZEPH_LAZY_GL(void, glEnable, (GLenum cap), (cap))
ZEPH_LAZY_GL(void, glEnableClientState, (GLenum cap), (cap))
ZEPH_LAZY_GL(void, glEnd, (), ())
ZEPH_LAZY_GL(void, glEndList, (), ())
ZEPH_LAZY_GL(void, glEvalCoord1d, (GLdouble u), (u))
ZEPH_LAZY_GL(void, glEvalCoord1dv, (const GLdouble * u), (u))
ZEPH_LAZY_GL(void, glEvalCoord1f, (GLfloat u), (u))
ZEPH_LAZY_GL(void, glEvalCoord1fv, (const GLfloat * u), (u))
ZEPH_LAZY_GL(void, glEvalCoord2d, (GLdouble u, GLdouble v), (u, v))
ZEPH_LAZY_GL(void, glEvalCoord2dv, (const GLdouble * u), (u))
ZEPH_LAZY_GL(void, glEvalCoord2f, (GLfloat u, GLfloat v), (u, v))
ZEPH_LAZY_GL(void, glEvalCoord2fv, (const GLfloat * u), (u))
ZEPH_LAZY_GL(void, glEvalMesh1, (GLenum mode, GLint i1, GLint i2), (mode, i1, i2))
ZEPH_LAZY_GL(void, glEvalMesh2, (GLenum mode, GLint i1, GLint i2, GLint j1, GLint j2), (mode, i1, i2, j1, j2))
ZEPH_LAZY_GL(void, glEvalPoint1, (GLint i), (i))
ZEPH_LAZY_GL(void, glEvalPoint2, (GLint i, GLint j), (i, j))
ZEPH_LAZY_GL(void, glFeedbackBuffer, (GLsizei size, GLenum type, GLfloat * buffer), (size, type, buffer))
ZEPH_LAZY_GL(void, glFinish, (), ())
ZEPH_LAZY_GL(void, glFlush, (), ())
ZEPH_LAZY_GL(void, glFogf, (GLenum pname, GLfloat param), (pname, param))
ZEPH_LAZY_GL(void, glFogfv, (GLenum pname, const GLfloat * params), (pname, params))
ZEPH_LAZY_GL(void, glFogi, (GLenum pname, GLint param), (pname, param))
ZEPH_LAZY_GL(void, glFogiv, (GLenum pname, const GLint * params), (pname, params))
ZEPH_LAZY_GL(void, glFrontFace, (GLenum mode), (mode))
ZEPH_LAZY_GL(void, glFrustum, (GLdouble left, GLdouble right, GLdouble bottom, GLdouble top, GLdouble near_val, GLdouble far_val), (left, right, bottom, top, near_val, far_val))
ZEPH_LAZY_GL(GLuint, glGenLists, (GLsizei range), (range))
ZEPH_LAZY_GL(void, glGenTextures, (GLsizei n, GLuint * textures), (n, textures))
ZEPH_LAZY_GL(void, glGetBooleanv, (GLenum pname, GLboolean * params), (pname, params))
ZEPH_LAZY_GL(void, glGetClipPlane, (GLenum plane, GLdouble * equation), (plane, equation))
ZEPH_LAZY_GL(void, glGetDoublev, (GLenum pname, GLdouble * params), (pname, params))
ZEPH_LAZY_GL(GLenum, glGetError, (), ())
ZEPH_LAZY_GL(void, glGetFloatv, (GLenum pname, GLfloat * params), (pname, params))
ZEPH_LAZY_GL(void, glGetIntegerv, (GLenum pname, GLint * params), (pname, params))
ZEPH_LAZY_GL(void, glGetLightfv, (GLenum light, GLenum pname, GLfloat * params), (light, pname, params))
ZEPH_LAZY_GL(void, glGetLightiv, (GLenum light, GLenum pname, GLint * params), (light, pname, params))
ZEPH_LAZY_GL(void, glGetMapdv, (GLenum target, GLenum query, GLdouble * v), (target, query, v))
ZEPH_LAZY_GL(void, glGetMapfv, (GLenum target, GLenum query, GLfloat * v), (target, query, v))
ZEPH_LAZY_GL(void, glGetMapiv, (GLenum target, GLenum query, GLint * v), (target, query, v))
ZEPH_LAZY_GL(void, glGetMaterialfv, (GLenum face, GLenum pname, GLfloat * params), (face, pname, params))
ZEPH_LAZY_GL(void, glGetMaterialiv, (GLenum face, GLenum pname, GLint * params), (face, pname, params))
ZEPH_LAZY_GL(void, glGetPixelMapfv, (GLenum map, GLfloat * values), (map, values))
ZEPH_LAZY_GL(void, glGetPixelMapuiv, (GLenum map, GLuint * values), (map, values))
ZEPH_LAZY_GL(void, glGetPixelMapusv, (GLenum map, GLushort * values), (map, values))
ZEPH_LAZY_GL(void, glGetPointerv, (GLenum pname, GLvoid ** params), (pname, params))
ZEPH_LAZY_GL(void, glGetPolygonStipple, (GLubyte * mask), (mask))
ZEPH_LAZY_GL(const GLubyte *, glGetString, (GLenum name), (name))
ZEPH_LAZY_GL(void, glGetTexEnvfv, (GLenum target, GLenum pname, GLfloat * params), (target, pname, params))
ZEPH_LAZY_GL(void, glGetTexEnviv, (GLenum target, GLenum pname, GLint * params), (target, pname, params))
ZEPH_LAZY_GL(void, glGetTexGendv, (GLenum coord, GLenum pname, GLdouble * params), (coord, pname, params))
ZEPH_LAZY_GL(void, glGetTexGenfv, (GLenum coord, GLenum pname, GLfloat * params), (coord, pname, params))
ZEPH_LAZY_GL(void, glGetTexGeniv, (GLenum coord, GLenum pname, GLint * params), (coord, pname, params))
ZEPH_LAZY_GL(void, glGetTexImage, (GLenum target, GLint level, GLenum format, GLenum type, GLvoid * pixels), (target, level, format, type, pixels))
ZEPH_LAZY_GL(void, glGetTexLevelParameterfv, (GLenum target, GLint level, GLenum pname, GLfloat * params), (target, level, pname, params))
ZEPH_LAZY_GL(void, glGetTexLevelParameteriv, (GLenum target, GLint level, GLenum pname, GLint * params), (target, level, pname, params))
ZEPH_LAZY_GL(void, glGetTexParameterfv, (GLenum target, GLenum pname, GLfloat * params), (target, pname, params))
ZEPH_LAZY_GL(void, glGetTexParameteriv, (GLenum target, GLenum pname, GLint * params), (target, pname, params))
ZEPH_LAZY_GL(void, glHint, (GLenum target, GLenum mode), (target, mode))
ZEPH_LAZY_GL(void, glIndexMask, (GLuint mask), (mask))
ZEPH_LAZY_GL(void, glIndexPointer, (GLenum type, GLsizei stride, const GLvoid * ptr), (type, stride, ptr))
ZEPH_LAZY_GL(void, glIndexd, (GLdouble c), (c))
ZEPH_LAZY_GL(void, glIndexdv, (const GLdouble * c), (c))
ZEPH_LAZY_GL(void, glIndexf, (GLfloat c), (c))
ZEPH_LAZY_GL(void, glIndexfv, (const GLfloat * c), (c))
ZEPH_LAZY_GL(void, glIndexi, (GLint c), (c))
ZEPH_LAZY_GL(void, glIndexiv, (const GLint * c), (c))
ZEPH_LAZY_GL(void, glIndexs, (GLshort c), (c))
ZEPH_LAZY_GL(void, glIndexsv, (const GLshort * c), (c))
ZEPH_LAZY_GL(void, glIndexub, (GLubyte c), (c))
ZEPH_LAZY_GL(void, glIndexubv, (const GLubyte * c), (c))
ZEPH_LAZY_GL(void, glInitNames, (), ())
ZEPH_LAZY_GL(void, glInterleavedArrays, (GLenum format, GLsizei stride, const GLvoid * pointer), (format, stride, pointer))
ZEPH_LAZY_GL(GLboolean, glIsEnabled, (GLenum cap), (cap))
ZEPH_LAZY_GL(GLboolean, glIsList, (GLuint list), (list))
ZEPH_LAZY_GL(GLboolean, glIsTexture, (GLuint texture), (texture))
ZEPH_LAZY_GL(void, glLightModelf, (GLenum pname, GLfloat param), (pname, param))
ZEPH_LAZY_GL(void, glLightModelfv, (GLenum pname, const GLfloat * params), (pname, params))
ZEPH_LAZY_GL(void, glLightModeli, (GLenum pname, GLint param), (pname, param))
ZEPH_LAZY_GL(void, glLightModeliv, (GLenum pname, const GLint * params), (pname, params))
ZEPH_LAZY_GL(void, glLightf, (GLenum light, GLenum pname, GLfloat param), (light, pname, param))
ZEPH_LAZY_GL(void, glLightfv, (GLenum light, GLenum pname, const GLfloat * params), (light, pname, params))
ZEPH_LAZY_GL(void, glLighti, (GLenum light, GLenum pname, GLint param), (light, pname, param))
ZEPH_LAZY_GL(void, glLightiv, (GLenum light, GLenum pname, const GLint * params), (light, pname, params))
ZEPH_LAZY_GL(void, glLineStipple, (GLint factor, GLushort pattern), (factor, pattern))
ZEPH_LAZY_GL(void, glLineWidth, (GLfloat width), (width))
ZEPH_LAZY_GL(void, glListBase, (GLuint base), (base))
ZEPH_LAZY_GL(void, glLoadIdentity, (), ())
ZEPH_LAZY_GL(void, glLoadMatrixd, (const GLdouble * m), (m))
ZEPH_LAZY_GL(void, glLoadMatrixf, (const GLfloat * m), (m))
ZEPH_LAZY_GL(void, glLoadName, (GLuint name), (name))
ZEPH_LAZY_GL(void, glLogicOp, (GLenum opcode), (opcode))
ZEPH_LAZY_GL(void, glMap1d, (GLenum target, GLdouble u1, GLdouble u2, GLint stride, GLint order, const GLdouble * points), (target, u1, u2, stride, order, points))
ZEPH_LAZY_GL(void, glMap1f, (GLenum target, GLfloat u1, GLfloat u2, GLint stride, GLint order, const GLfloat * points), (target, u1, u2, stride, order, points))
ZEPH_LAZY_GL(void, glMap2d, (GLenum target, GLdouble u1, GLdouble u2, GLint ustride, GLint uorder, GLdouble v1, GLdouble v2, GLint vstride, GLint vorder, const GLdouble * points), (target, u1, u2, ustride, uorder, v1, v2, vstride, vorder, points))
ZEPH_LAZY_GL(void, glMap2f, (GLenum target, GLfloat u1, GLfloat u2, GLint ustride, GLint uorder, GLfloat v1, GLfloat v2, GLint vstride, GLint vorder, const GLfloat * points), (target, u1, u2, ustride, uorder, v1, v2, vstride, vorder, points))
ZEPH_LAZY_GL(void, glMapGrid1d, (GLint un, GLdouble u1, GLdouble u2), (un, u1, u2))
ZEPH_LAZY_GL(void, glMapGrid1f, (GLint un, GLfloat u1, GLfloat u2), (un, u1, u2))
ZEPH_LAZY_GL(void, glMapGrid2d, (GLint un, GLdouble u1, GLdouble u2, GLint vn, GLdouble v1, GLdouble v2), (un, u1, u2, vn, v1, v2))
ZEPH_LAZY_GL(void, glMapGrid2f, (GLint un, GLfloat u1, GLfloat u2, GLint vn, GLfloat v1, GLfloat v2), (un, u1, u2, vn, v1, v2))
ZEPH_LAZY_GL(void, glMaterialf, (GLenum face, GLenum pname, GLfloat param), (face, pname, param))
ZEPH_LAZY_GL(void, glMaterialfv, (GLenum face, GLenum pname, const GLfloat * params), (face, pname, params))
ZEPH_LAZY_GL(void, glMateriali, (GLenum face, GLenum pname, GLint param), (face, pname, param))
ZEPH_LAZY_GL(void, glMaterialiv, (GLenum face, GLenum pname, const GLint * params), (face, pname, params))
ZEPH_LAZY_GL(void, glMatrixMode, (GLenum mode), (mode))
ZEPH_LAZY_GL(void, glMultMatrixd, (const GLdouble * m), (m))
ZEPH_LAZY_GL(void, glMultMatrixf, (const GLfloat * m), (m))
ZEPH_LAZY_GL(void, glNewList, (GLuint list, GLenum mode), (list, mode))
ZEPH_LAZY_GL(void, glNormal3b, (GLbyte nx, GLbyte ny, GLbyte nz), (nx, ny, nz))
ZEPH_LAZY_GL(void, glNormal3bv, (const GLbyte * v), (v))
ZEPH_LAZY_GL(void, glNormal3d, (GLdouble nx, GLdouble ny, GLdouble nz), (nx, ny, nz))
ZEPH_LAZY_GL(void, glNormal3dv, (const GLdouble * v), (v))
ZEPH_LAZY_GL(void, glNormal3f, (GLfloat nx, GLfloat ny, GLfloat nz), (nx, ny, nz))
ZEPH_LAZY_GL(void, glNormal3fv, (const GLfloat * v), (v))
ZEPH_LAZY_GL(void, glNormal3i, (GLint nx, GLint ny, GLint nz), (nx, ny, nz))
ZEPH_LAZY_GL(void, glNormal3iv, (const GLint * v), (v))
ZEPH_LAZY_GL(void, glNormal3s, (GLshort nx, GLshort ny, GLshort nz), (nx, ny, nz))
ZEPH_LAZY_GL(void, glNormal3sv, (const GLshort * v), (v))
ZEPH_LAZY_GL(void, glNormalPointer, (GLenum type, GLsizei stride, const GLvoid * ptr), (type, stride, ptr))
ZEPH_LAZY_GL(void, glOrtho, (GLdouble left, GLdouble right, GLdouble bottom, GLdouble top, GLdouble near_val, GLdouble far_val), (left, right, bottom, top, near_val, far_val))
ZEPH_LAZY_GL(void, glPassThrough, (GLfloat token), (token))
ZEPH_LAZY_GL(void, glPixelMapfv, (GLenum map, GLsizei mapsize, const GLfloat * values), (map, mapsize, values))
ZEPH_LAZY_GL(void, glPixelMapuiv, (GLenum map, GLsizei mapsize, const GLuint * values), (map, mapsize, values))
ZEPH_LAZY_GL(void, glPixelMapusv, (GLenum map, GLsizei mapsize, const GLushort * values), (map, mapsize, values))
ZEPH_LAZY_GL(void, glPixelStoref, (GLenum pname, GLfloat param), (pname, param))
ZEPH_LAZY_GL(void, glPixelStorei, (GLenum pname, GLint param), (pname, param))
ZEPH_LAZY_GL(void, glPixelTransferf, (GLenum pname, GLfloat param), (pname, param))
ZEPH_LAZY_GL(void, glPixelTransferi, (GLenum pname, GLint param), (pname, param))
ZEPH_LAZY_GL(void, glPixelZoom, (GLfloat xfactor, GLfloat yfactor), (xfactor, yfactor))
ZEPH_LAZY_GL(void, glPointSize, (GLfloat size), (size))
ZEPH_LAZY_GL(void, glPolygonMode, (GLenum face, GLenum mode), (face, mode))
ZEPH_LAZY_GL(void, glPolygonOffset, (GLfloat factor, GLfloat units), (factor, units))
ZEPH_LAZY_GL(void, glPolygonStipple, (const GLubyte * mask), (mask))
ZEPH_LAZY_GL(void, glPopAttrib, (), ())
ZEPH_LAZY_GL(void, glPopClientAttrib, (), ())
ZEPH_LAZY_GL(void, glPopMatrix, (), ())
ZEPH_LAZY_GL(void, glPopName, (), ())
ZEPH_LAZY_GL(void, glPrioritizeTextures, (GLsizei n, const GLuint * textures, const GLclampf * priorities), (n, textures, priorities))
ZEPH_LAZY_GL(void, glPushAttrib, (GLbitfield mask), (mask))
ZEPH_LAZY_GL(void, glPushClientAttrib, (GLbitfield mask), (mask))
ZEPH_LAZY_GL(void, glPushMatrix, (), ())
ZEPH_LAZY_GL(void, glPushName, (GLuint name), (name))
ZEPH_LAZY_GL(void, glRasterPos2d, (GLdouble x, GLdouble y), (x, y))
ZEPH_LAZY_GL(void, glRasterPos2dv, (const GLdouble * v), (v))
ZEPH_LAZY_GL(void, glRasterPos2f, (GLfloat x, GLfloat y), (x, y))
ZEPH_LAZY_GL(void, glRasterPos2fv, (const GLfloat * v), (v))
ZEPH_LAZY_GL(void, glRasterPos2i, (GLint x, GLint y), (x, y))
ZEPH_LAZY_GL(void, glRasterPos2iv, (const GLint * v), (v))
ZEPH_LAZY_GL(void, glRasterPos2s, (GLshort x, GLshort y), (x, y))
ZEPH_LAZY_GL(void, glRasterPos2sv, (const GLshort * v), (v))
ZEPH_LAZY_GL(void, glRasterPos3d, (GLdouble x, GLdouble y, GLdouble z), (x, y, z))
ZEPH_LAZY_GL(void, glRasterPos3dv, (const GLdouble * v), (v))
ZEPH_LAZY_GL(void, glRasterPos3f, (GLfloat x, GLfloat y, GLfloat z), (x, y, z))
ZEPH_LAZY_GL(void, glRasterPos3fv, (const GLfloat * v), (v))
ZEPH_LAZY_GL(void, glRasterPos3i, (GLint x, GLint y, GLint z), (x, y, z))
ZEPH_LAZY_GL(void, glRasterPos3iv, (const GLint * v), (v))
ZEPH_LAZY_GL(void, glRasterPos3s, (GLshort x, GLshort y, GLshort z), (x, y, z))
ZEPH_LAZY_GL(void, glRasterPos3sv, (const GLshort * v), (v))
ZEPH_LAZY_GL(void, glRasterPos4d, (GLdouble x, GLdouble y, GLdouble z, GLdouble w), (x, y, z, w))
ZEPH_LAZY_GL(void, glRasterPos4dv, (const GLdouble * v), (v))
ZEPH_LAZY_GL(void, glRasterPos4f, (GLfloat x, GLfloat y, GLfloat z, GLfloat w), (x, y, z, w))
ZEPH_LAZY_GL(void, glRasterPos4fv, (const GLfloat * v), (v))
ZEPH_LAZY_GL(void, glRasterPos4i, (GLint x, GLint y, GLint z, GLint w), (x, y, z, w))
ZEPH_LAZY_GL(void, glRasterPos4iv, (const GLint * v), (v))
ZEPH_LAZY_GL(void, glRasterPos4s, (GLshort x, GLshort y, GLshort z, GLshort w), (x, y, z, w))
ZEPH_LAZY_GL(void, glRasterPos4sv, (const GLshort * v), (v))
ZEPH_LAZY_GL(void, glReadBuffer, (GLenum mode), (mode))
ZEPH_LAZY_GL(void, glReadPixels, (GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, GLvoid * pixels), (x, y, width, height, format, type, pixels))
ZEPH_LAZY_GL(void, glRectd, (GLdouble x1, GLdouble y1, GLdouble x2, GLdouble y2), (x1, y1, x2, y2))
ZEPH_LAZY_GL(void, glRectdv, (const GLdouble * v1, const GLdouble * v2), (v1, v2))
ZEPH_LAZY_GL(void, glRectf, (GLfloat x1, GLfloat y1, GLfloat x2, GLfloat y2), (x1, y1, x2, y2))
ZEPH_LAZY_GL(void, glRectfv, (const GLfloat * v1, const GLfloat * v2), (v1, v2))
ZEPH_LAZY_GL(void, glRecti, (GLint x1, GLint y1, GLint x2, GLint y2), (x1, y1, x2, y2))
ZEPH_LAZY_GL(void, glRectiv, (const GLint * v1, const GLint * v2), (v1, v2))
ZEPH_LAZY_GL(void, glRects, (GLshort x1, GLshort y1, GLshort x2, GLshort y2), (x1, y1, x2, y2))
ZEPH_LAZY_GL(void, glRectsv, (const GLshort * v1, const GLshort * v2), (v1, v2))
ZEPH_LAZY_GL(GLint, glRenderMode, (GLenum mode), (mode))
ZEPH_LAZY_GL(void, glRotated, (GLdouble angle, GLdouble x, GLdouble y, GLdouble z), (angle, x, y, z))
ZEPH_LAZY_GL(void, glRotatef, (GLfloat angle, GLfloat x, GLfloat y, GLfloat z), (angle, x, y, z))
ZEPH_LAZY_GL(void, glScaled, (GLdouble x, GLdouble y, GLdouble z), (x, y, z))
ZEPH_LAZY_GL(void, glScalef, (GLfloat x, GLfloat y, GLfloat z), (x, y, z))
ZEPH_LAZY_GL(void, glScissor, (GLint x, GLint y, GLsizei width, GLsizei height), (x, y, width, height))
ZEPH_LAZY_GL(void, glSelectBuffer, (GLsizei size, GLuint * buffer), (size, buffer))
ZEPH_LAZY_GL(void, glShadeModel, (GLenum mode), (mode))
ZEPH_LAZY_GL(void, glStencilFunc, (GLenum func, GLint ref, GLuint mask), (func, ref, mask))
ZEPH_LAZY_GL(void, glStencilMask, (GLuint mask), (mask))
ZEPH_LAZY_GL(void, glStencilOp, (GLenum fail, GLenum zfail, GLenum zpass), (fail, zfail, zpass))
ZEPH_LAZY_GL(void, glTexCoord1d, (GLdouble s), (s))
ZEPH_LAZY_GL(void, glTexCoord1dv, (const GLdouble * v), (v))
ZEPH_LAZY_GL(void, glTexCoord1f, (GLfloat s), (s))
ZEPH_LAZY_GL(void, glTexCoord1fv, (const GLfloat * v), (v))
ZEPH_LAZY_GL(void, glTexCoord1i, (GLint s), (s))
ZEPH_LAZY_GL(void, glTexCoord1iv, (const GLint * v), (v))
ZEPH_LAZY_GL(void, glTexCoord1s, (GLshort s), (s))
ZEPH_LAZY_GL(void, glTexCoord1sv, (const GLshort * v), (v))
ZEPH_LAZY_GL(void, glTexCoord2d, (GLdouble s, GLdouble t), (s, t))
ZEPH_LAZY_GL(void, glTexCoord2dv, (const GLdouble * v), (v))
ZEPH_LAZY_GL(void, glTexCoord2f, (GLfloat s, GLfloat t), (s, t))
ZEPH_LAZY_GL(void, glTexCoord2fv, (const GLfloat * v), (v))
ZEPH_LAZY_GL(void, glTexCoord2i, (GLint s, GLint t), (s, t))
ZEPH_LAZY_GL(void, glTexCoord2iv, (const GLint * v), (v))
ZEPH_LAZY_GL(void, glTexCoord2s, (GLshort s, GLshort t), (s, t))
ZEPH_LAZY_GL(void, glTexCoord2sv, (const GLshort * v), (v))
ZEPH_LAZY_GL(void, glTexCoord3d, (GLdouble s, GLdouble t, GLdouble r), (s, t, r))
ZEPH_LAZY_GL(void, glTexCoord3dv, (const GLdouble * v), (v))
ZEPH_LAZY_GL(void, glTexCoord3f, (GLfloat s, GLfloat t, GLfloat r), (s, t, r))
ZEPH_LAZY_GL(void, glTexCoord3fv, (const GLfloat * v), (v))
ZEPH_LAZY_GL(void, glTexCoord3i, (GLint s, GLint t, GLint r), (s, t, r))
ZEPH_LAZY_GL(void, glTexCoord3iv, (const GLint * v), (v))
ZEPH_LAZY_GL(void, glTexCoord3s, (GLshort s, GLshort t, GLshort r), (s, t, r))
ZEPH_LAZY_GL(void, glTexCoord3sv, (const GLshort * v), (v))
ZEPH_LAZY_GL(void, glTexCoord4d, (GLdouble s, GLdouble t, GLdouble r, GLdouble q), (s, t, r, q))
ZEPH_LAZY_GL(void, glTexCoord4dv, (const GLdouble * v), (v))
ZEPH_LAZY_GL(void, glTexCoord4f, (GLfloat s, GLfloat t, GLfloat r, GLfloat q), (s, t, r, q))
ZEPH_LAZY_GL(void, glTexCoord4fv, (const GLfloat * v), (v))
ZEPH_LAZY_GL(void, glTexCoord4i, (GLint s, GLint t, GLint r, GLint q), (s, t, r, q))
ZEPH_LAZY_GL(void, glTexCoord4iv, (const GLint * v), (v))
ZEPH_LAZY_GL(void, glTexCoord4s, (GLshort s, GLshort t, GLshort r, GLshort q), (s, t, r, q))
ZEPH_LAZY_GL(void, glTexCoord4sv, (const GLshort * v), (v))
ZEPH_LAZY_GL(void, glTexCoordPointer, (GLint size, GLenum type, GLsizei stride, const GLvoid * ptr), (size, type, stride, ptr))
ZEPH_LAZY_GL(void, glTexEnvf, (GLenum target, GLenum pname, GLfloat param), (target, pname, param))
ZEPH_LAZY_GL(void, glTexEnvfv, (GLenum target, GLenum pname, const GLfloat * params), (target, pname, params))
ZEPH_LAZY_GL(void, glTexEnvi, (GLenum target, GLenum pname, GLint param), (target, pname, param))
ZEPH_LAZY_GL(void, glTexEnviv, (GLenum target, GLenum pname, const GLint * params), (target, pname, params))
ZEPH_LAZY_GL(void, glTexGend, (GLenum coord, GLenum pname, GLdouble param), (coord, pname, param))
ZEPH_LAZY_GL(void, glTexGendv, (GLenum coord, GLenum pname, const GLdouble * params), (coord, pname, params))
ZEPH_LAZY_GL(void, glTexGenf, (GLenum coord, GLenum pname, GLfloat param), (coord, pname, param))
ZEPH_LAZY_GL(void, glTexGenfv, (GLenum coord, GLenum pname, const GLfloat * params), (coord, pname, params))
ZEPH_LAZY_GL(void, glTexGeni, (GLenum coord, GLenum pname, GLint param), (coord, pname, param))
ZEPH_LAZY_GL(void, glTexGeniv, (GLenum coord, GLenum pname, const GLint * params), (coord, pname, params))
ZEPH_LAZY_GL(void, glTexImage1D, (GLenum target, GLint level, GLint internalFormat, GLsizei width, GLint border, GLenum format, GLenum type, const GLvoid * pixels), (target, level, internalFormat, width, border, format, type, pixels))
ZEPH_LAZY_GL(void, glTexImage2D, (GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height, GLint border, GLenum format, GLenum type, const GLvoid * pixels), (target, level, internalFormat, width, height, border, format, type, pixels))
ZEPH_LAZY_GL(void, glTexParameterf, (GLenum target, GLenum pname, GLfloat param), (target, pname, param))
ZEPH_LAZY_GL(void, glTexParameterfv, (GLenum target, GLenum pname, const GLfloat * params), (target, pname, params))
ZEPH_LAZY_GL(void, glTexParameteri, (GLenum target, GLenum pname, GLint param), (target, pname, param))
ZEPH_LAZY_GL(void, glTexParameteriv, (GLenum target, GLenum pname, const GLint * params), (target, pname, params))
ZEPH_LAZY_GL(void, glTexSubImage1D, (GLenum target, GLint level, GLint xoffset, GLsizei width, GLenum format, GLenum type, const GLvoid * pixels), (target, level, xoffset, width, format, type, pixels))
ZEPH_LAZY_GL(void, glTexSubImage2D, (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width, GLsizei height, GLenum format, GLenum type, const GLvoid * pixels), (target, level, xoffset, yoffset, width, height, format, type, pixels))
ZEPH_LAZY_GL(void, glTranslated, (GLdouble x, GLdouble y, GLdouble z), (x, y, z))
ZEPH_LAZY_GL(void, glTranslatef, (GLfloat x, GLfloat y, GLfloat z), (x, y, z))
ZEPH_LAZY_GL(void, glVertex2d, (GLdouble x, GLdouble y), (x, y))
ZEPH_LAZY_GL(void, glVertex2dv, (const GLdouble * v), (v))
ZEPH_LAZY_GL(void, glVertex2f, (GLfloat x, GLfloat y), (x, y))
ZEPH_LAZY_GL(void, glVertex2fv, (const GLfloat * v), (v))
ZEPH_LAZY_GL(void, glVertex2i, (GLint x, GLint y), (x, y))
ZEPH_LAZY_GL(void, glVertex2iv, (const GLint * v), (v))
ZEPH_LAZY_GL(void, glVertex2s, (GLshort x, GLshort y), (x, y))
ZEPH_LAZY_GL(void, glVertex2sv, (const GLshort * v), (v))
ZEPH_LAZY_GL(void, glVertex3d, (GLdouble x, GLdouble y, GLdouble z), (x, y, z))
ZEPH_LAZY_GL(void, glVertex3dv, (const GLdouble * v), (v))
ZEPH_LAZY_GL(void, glVertex3f, (GLfloat x, GLfloat y, GLfloat z), (x, y, z))
ZEPH_LAZY_GL(void, glVertex3fv, (const GLfloat * v), (v))
ZEPH_LAZY_GL(void, glVertex3i, (GLint x, GLint y, GLint z), (x, y, z))
ZEPH_LAZY_GL(void, glVertex3iv, (const GLint * v), (v))
ZEPH_LAZY_GL(void, glVertex3s, (GLshort x, GLshort y, GLshort z), (x, y, z))
ZEPH_LAZY_GL(void, glVertex3sv, (const GLshort * v), (v))
ZEPH_LAZY_GL(void, glVertex4d, (GLdouble x, GLdouble y, GLdouble z, GLdouble w), (x, y, z, w))
ZEPH_LAZY_GL(void, glVertex4dv, (const GLdouble * v), (v))
ZEPH_LAZY_GL(void, glVertex4f, (GLfloat x, GLfloat y, GLfloat z, GLfloat w), (x, y, z, w))
ZEPH_LAZY_GL(void, glVertex4fv, (const GLfloat * v), (v))
ZEPH_LAZY_GL(void, glVertex4i, (GLint x, GLint y, GLint z, GLint w), (x, y, z, w))
ZEPH_LAZY_GL(void, glVertex4iv, (const GLint * v), (v))
ZEPH_LAZY_GL(void, glVertex4s, (GLshort x, GLshort y, GLshort z, GLshort w), (x, y, z, w))
ZEPH_LAZY_GL(void, glVertex4sv, (const GLshort * v), (v))
ZEPH_LAZY_GL(void, glVertexPointer, (GLint size, GLenum type, GLsizei stride, const GLvoid * ptr), (size, type, stride, ptr))
ZEPH_LAZY_GL(void, glViewport, (GLint x, GLint y, GLsizei width, GLsizei height), (x, y, width, height))
ZEPH_LAZY_GL(GLXFBConfig *, glXChooseFBConfig, (Display * dpy, int screen, const int * attribList, int * nitems), (dpy, screen, attribList, nitems))
ZEPH_LAZY_GL(GLXContext, glXCreateNewContext, (Display * dpy, GLXFBConfig config, int renderType, GLXContext shareList, Bool direct), (dpy, config, renderType, shareList, direct))
ZEPH_LAZY_GL(void, glXDestroyContext, (Display * dpy, GLXContext ctx), (dpy, ctx))
ZEPH_LAZY_GL(GLXContext, glXGetCurrentContext, (), ())
ZEPH_LAZY_GL(Result_glXGetProcAddress, glXGetProcAddress, (const GLubyte * procname), (procname))
ZEPH_LAZY_GL(XVisualInfo *, glXGetVisualFromFBConfig, (Display * dpy, GLXFBConfig config), (dpy, config))
ZEPH_LAZY_GL(Bool, glXMakeCurrent, (Display * dpy, GLXDrawable drawable, GLXContext ctx), (dpy, drawable, ctx))
ZEPH_LAZY_GL(Bool, glXQueryExtension, (Display * dpy, int * errorb, int * event), (dpy, errorb, event))
ZEPH_LAZY_GL(void, glXSwapBuffers, (Display * dpy, GLXDrawable drawable), (dpy, drawable))
