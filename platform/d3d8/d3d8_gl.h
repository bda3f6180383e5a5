/*
 * Counts every GL call the layer makes when D3D8GL_COUNT_GL_CALLS is defined, and otherwise only
 * includes epoxy/gl.h. One list of entry-point names drives an enum that gives each name an index,
 * and that enum sizes the counter array. Each name is then redefined as a macro that bumps its
 * counter and yields epoxy's function pointer, so call sites stay unchanged. Only files that
 * include this header are counted, and only for names that have a redefinition below. Nothing here
 * resets the counters.
 */
#ifndef D3D8_GL_H
#define D3D8_GL_H

// The GL entry points of the Direct3D layer. A build with D3D8GL_COUNT_GL_CALLS (the benchmark build)
// counts every call per entry point, for the GL calls per frame that d3d8_counters.h reports; the
// list below names every entry point the layer calls and changes together with the macros after it.
#include <epoxy/gl.h>

#ifdef D3D8GL_COUNT_GL_CALLS
// Each user passes a one-argument macro X and gets one expansion per name, in this order, so the
// first name gets index 0. The 100 names here pair one to one with the 100 #undef/#define pairs
// below. A name listed but not redefined keeps a counter that stays 0. A redefinition with no
// entry here fails to compile, because its GLEntry_ constant does not exist.
#define D3D8GL_GL_ENTRY_POINTS(X) \
    X(glActiveTexture) \
    X(glAttachShader) \
    X(glBindBuffer) \
    X(glBindFramebuffer) \
    X(glBindProgramPipeline) \
    X(glBindRenderbuffer) \
    X(glBindSampler) \
    X(glBindTexture) \
    X(glBindVertexArray) \
    X(glBlendEquation) \
    X(glBlendFunc) \
    X(glBlitFramebuffer) \
    X(glBufferData) \
    X(glBufferSubData) \
    X(glClear) \
    X(glClearColor) \
    X(glClearDepth) \
    X(glClearStencil) \
    X(glClipControl) \
    X(glColorMask) \
    X(glCompileShader) \
    X(glCreateProgram) \
    X(glCreateShader) \
    X(glCullFace) \
    X(glDeleteBuffers) \
    X(glDeleteFramebuffers) \
    X(glDeleteProgram) \
    X(glDeleteProgramPipelines) \
    X(glDeleteRenderbuffers) \
    X(glDeleteSamplers) \
    X(glDeleteShader) \
    X(glDeleteTextures) \
    X(glDeleteVertexArrays) \
    X(glDepthFunc) \
    X(glDepthMask) \
    X(glDepthRange) \
    X(glDetachShader) \
    X(glDisable) \
    X(glDisableVertexAttribArray) \
    X(glDrawArrays) \
    X(glDrawBuffer) \
    X(glDrawElements) \
    X(glDrawElementsBaseVertex) \
    X(glEnable) \
    X(glEnableVertexAttribArray) \
    X(glFramebufferRenderbuffer) \
    X(glFramebufferTexture2D) \
    X(glFrontFace) \
    X(glGenBuffers) \
    X(glGenFramebuffers) \
    X(glGenProgramPipelines) \
    X(glGenRenderbuffers) \
    X(glGenSamplers) \
    X(glGenTextures) \
    X(glGenVertexArrays) \
    X(glGetProgramPipelineiv) \
    X(glGetProgramiv) \
    X(glGetShaderiv) \
    X(glGetUniformLocation) \
    X(glLinkProgram) \
    X(glPixelStorei) \
    X(glPointParameteri) \
    X(glPolygonMode) \
    X(glPolygonOffset) \
    X(glProgramParameteri) \
    X(glProgramUniform1f) \
    X(glProgramUniform1i) \
    X(glProgramUniform1iv) \
    X(glProgramUniform4f) \
    X(glProgramUniform4fv) \
    X(glProgramUniformMatrix3fv) \
    X(glProgramUniformMatrix4fv) \
    X(glProvokingVertex) \
    X(glReadBuffer) \
    X(glReadPixels) \
    X(glRenderbufferStorage) \
    X(glSamplerParameterf) \
    X(glSamplerParameterfv) \
    X(glSamplerParameteri) \
    X(glScissor) \
    X(glShaderSource) \
    X(glStencilFunc) \
    X(glStencilMask) \
    X(glStencilOp) \
    X(glTexImage2D) \
    X(glTexParameteri) \
    X(glTexParameteriv) \
    X(glTexStorage2D) \
    X(glTexSubImage2D) \
    X(glUniform1f) \
    X(glUniform1i) \
    X(glUniform1iv) \
    X(glUniform4f) \
    X(glUniform4fv) \
    X(glUniformMatrix3fv) \
    X(glUniformMatrix4fv) \
    X(glUseProgram) \
    X(glUseProgramStages) \
    X(glVertexAttribPointer) \
    X(glViewport)

namespace D3D8GL
{
// One index per listed entry point, from GLEntry_glActiveTexture = 0 to GLEntry_glViewport = 99,
// so GLEntryCount, the last enumerator, is 100 and gives g_GLCalls one slot per name.
enum EGLEntryPoint
{
// Pastes the prefix onto the name, so X(glClear) becomes the enumerator GLEntry_glClear followed
// by a comma. The helper is undefined right after the expansion, leaving the name free.
#define D3D8GL_ENTRY_ENUM(name) GLEntry_##name,
    D3D8GL_GL_ENTRY_POINTS(D3D8GL_ENTRY_ENUM)
#undef D3D8GL_ENTRY_ENUM
    GLEntryCount
};
// Calls per entry point since the process started; touched only by the thread that draws.
extern unsigned long long g_GLCalls[GLEntryCount];
} // namespace D3D8GL

// A comma expression: it increments the counter at the name's index and evaluates to epoxy's
// function pointer. For example, glClear(mask) becomes (++g_GLCalls[GLEntry_glClear],
// epoxy_glClear)(mask), and the call itself is unchanged. Any use of the name counts, even one
// that only takes the pointer without calling it. The names are fully qualified so the macro works
// inside any namespace. The increment is a plain one, so the rule that only the drawing thread
// calls GL through these names must hold.
#define D3D8GL_COUNTED(name) (++::D3D8GL::g_GLCalls[::D3D8GL::GLEntry_##name], epoxy_##name)
#undef glActiveTexture
// Each name is undefined before it is redefined because epoxy/gl.h has already defined it as a
// macro of its own, and redefining a macro with a different body without #undef is ill-formed. A
// call here counts at index 0.
#define glActiveTexture D3D8GL_COUNTED(glActiveTexture)
#undef glAttachShader
#define glAttachShader D3D8GL_COUNTED(glAttachShader)
#undef glBindBuffer
#define glBindBuffer D3D8GL_COUNTED(glBindBuffer)
#undef glBindFramebuffer
#define glBindFramebuffer D3D8GL_COUNTED(glBindFramebuffer)
#undef glBindProgramPipeline
#define glBindProgramPipeline D3D8GL_COUNTED(glBindProgramPipeline)
#undef glBindRenderbuffer
#define glBindRenderbuffer D3D8GL_COUNTED(glBindRenderbuffer)
#undef glBindSampler
#define glBindSampler D3D8GL_COUNTED(glBindSampler)
#undef glBindTexture
#define glBindTexture D3D8GL_COUNTED(glBindTexture)
#undef glBindVertexArray
#define glBindVertexArray D3D8GL_COUNTED(glBindVertexArray)
#undef glBlendEquation
#define glBlendEquation D3D8GL_COUNTED(glBlendEquation)
#undef glBlendFunc
#define glBlendFunc D3D8GL_COUNTED(glBlendFunc)
#undef glBlitFramebuffer
#define glBlitFramebuffer D3D8GL_COUNTED(glBlitFramebuffer)
#undef glBufferData
#define glBufferData D3D8GL_COUNTED(glBufferData)
#undef glBufferSubData
#define glBufferSubData D3D8GL_COUNTED(glBufferSubData)
#undef glClear
#define glClear D3D8GL_COUNTED(glClear)
#undef glClearColor
#define glClearColor D3D8GL_COUNTED(glClearColor)
#undef glClearDepth
#define glClearDepth D3D8GL_COUNTED(glClearDepth)
#undef glClearStencil
#define glClearStencil D3D8GL_COUNTED(glClearStencil)
#undef glClipControl
#define glClipControl D3D8GL_COUNTED(glClipControl)
#undef glColorMask
#define glColorMask D3D8GL_COUNTED(glColorMask)
#undef glCompileShader
#define glCompileShader D3D8GL_COUNTED(glCompileShader)
#undef glCreateProgram
#define glCreateProgram D3D8GL_COUNTED(glCreateProgram)
#undef glCreateShader
#define glCreateShader D3D8GL_COUNTED(glCreateShader)
#undef glCullFace
#define glCullFace D3D8GL_COUNTED(glCullFace)
#undef glDeleteBuffers
#define glDeleteBuffers D3D8GL_COUNTED(glDeleteBuffers)
#undef glDeleteFramebuffers
#define glDeleteFramebuffers D3D8GL_COUNTED(glDeleteFramebuffers)
#undef glDeleteProgram
#define glDeleteProgram D3D8GL_COUNTED(glDeleteProgram)
#undef glDeleteProgramPipelines
#define glDeleteProgramPipelines D3D8GL_COUNTED(glDeleteProgramPipelines)
#undef glDeleteRenderbuffers
#define glDeleteRenderbuffers D3D8GL_COUNTED(glDeleteRenderbuffers)
#undef glDeleteSamplers
#define glDeleteSamplers D3D8GL_COUNTED(glDeleteSamplers)
#undef glDeleteShader
#define glDeleteShader D3D8GL_COUNTED(glDeleteShader)
#undef glDeleteTextures
#define glDeleteTextures D3D8GL_COUNTED(glDeleteTextures)
#undef glDeleteVertexArrays
#define glDeleteVertexArrays D3D8GL_COUNTED(glDeleteVertexArrays)
#undef glDepthFunc
#define glDepthFunc D3D8GL_COUNTED(glDepthFunc)
#undef glDepthMask
#define glDepthMask D3D8GL_COUNTED(glDepthMask)
#undef glDepthRange
#define glDepthRange D3D8GL_COUNTED(glDepthRange)
#undef glDetachShader
#define glDetachShader D3D8GL_COUNTED(glDetachShader)
#undef glDisable
#define glDisable D3D8GL_COUNTED(glDisable)
#undef glDisableVertexAttribArray
#define glDisableVertexAttribArray D3D8GL_COUNTED(glDisableVertexAttribArray)
#undef glDrawArrays
#define glDrawArrays D3D8GL_COUNTED(glDrawArrays)
#undef glDrawBuffer
#define glDrawBuffer D3D8GL_COUNTED(glDrawBuffer)
#undef glDrawElements
// glDrawArrays, glDrawElements and glDrawElementsBaseVertex keep separate counters, so a total of
// indexed draws needs both of the element entries.
#define glDrawElements D3D8GL_COUNTED(glDrawElements)
#undef glDrawElementsBaseVertex
#define glDrawElementsBaseVertex D3D8GL_COUNTED(glDrawElementsBaseVertex)
#undef glEnable
#define glEnable D3D8GL_COUNTED(glEnable)
#undef glEnableVertexAttribArray
#define glEnableVertexAttribArray D3D8GL_COUNTED(glEnableVertexAttribArray)
#undef glFramebufferRenderbuffer
#define glFramebufferRenderbuffer D3D8GL_COUNTED(glFramebufferRenderbuffer)
#undef glFramebufferTexture2D
#define glFramebufferTexture2D D3D8GL_COUNTED(glFramebufferTexture2D)
#undef glFrontFace
#define glFrontFace D3D8GL_COUNTED(glFrontFace)
#undef glGenBuffers
#define glGenBuffers D3D8GL_COUNTED(glGenBuffers)
#undef glGenFramebuffers
#define glGenFramebuffers D3D8GL_COUNTED(glGenFramebuffers)
#undef glGenProgramPipelines
#define glGenProgramPipelines D3D8GL_COUNTED(glGenProgramPipelines)
#undef glGenRenderbuffers
#define glGenRenderbuffers D3D8GL_COUNTED(glGenRenderbuffers)
#undef glGenSamplers
#define glGenSamplers D3D8GL_COUNTED(glGenSamplers)
#undef glGenTextures
#define glGenTextures D3D8GL_COUNTED(glGenTextures)
#undef glGenVertexArrays
#define glGenVertexArrays D3D8GL_COUNTED(glGenVertexArrays)
#undef glGetProgramPipelineiv
// Queries such as these count as calls in the same way as state changes and draws.
#define glGetProgramPipelineiv D3D8GL_COUNTED(glGetProgramPipelineiv)
#undef glGetProgramiv
#define glGetProgramiv D3D8GL_COUNTED(glGetProgramiv)
#undef glGetShaderiv
#define glGetShaderiv D3D8GL_COUNTED(glGetShaderiv)
#undef glGetUniformLocation
#define glGetUniformLocation D3D8GL_COUNTED(glGetUniformLocation)
#undef glLinkProgram
#define glLinkProgram D3D8GL_COUNTED(glLinkProgram)
#undef glPixelStorei
#define glPixelStorei D3D8GL_COUNTED(glPixelStorei)
#undef glPointParameteri
#define glPointParameteri D3D8GL_COUNTED(glPointParameteri)
#undef glPolygonMode
#define glPolygonMode D3D8GL_COUNTED(glPolygonMode)
#undef glPolygonOffset
#define glPolygonOffset D3D8GL_COUNTED(glPolygonOffset)
#undef glProgramParameteri
#define glProgramParameteri D3D8GL_COUNTED(glProgramParameteri)
#undef glProgramUniform1f
// The glProgramUniform names set a uniform in a named program and count apart from the glUniform
// names further down, which set it in the program in use. Totals of uniform uploads need both
// groups.
#define glProgramUniform1f D3D8GL_COUNTED(glProgramUniform1f)
#undef glProgramUniform1i
#define glProgramUniform1i D3D8GL_COUNTED(glProgramUniform1i)
#undef glProgramUniform1iv
#define glProgramUniform1iv D3D8GL_COUNTED(glProgramUniform1iv)
#undef glProgramUniform4f
#define glProgramUniform4f D3D8GL_COUNTED(glProgramUniform4f)
#undef glProgramUniform4fv
#define glProgramUniform4fv D3D8GL_COUNTED(glProgramUniform4fv)
#undef glProgramUniformMatrix3fv
#define glProgramUniformMatrix3fv D3D8GL_COUNTED(glProgramUniformMatrix3fv)
#undef glProgramUniformMatrix4fv
#define glProgramUniformMatrix4fv D3D8GL_COUNTED(glProgramUniformMatrix4fv)
#undef glProvokingVertex
#define glProvokingVertex D3D8GL_COUNTED(glProvokingVertex)
#undef glReadBuffer
#define glReadBuffer D3D8GL_COUNTED(glReadBuffer)
#undef glReadPixels
#define glReadPixels D3D8GL_COUNTED(glReadPixels)
#undef glRenderbufferStorage
#define glRenderbufferStorage D3D8GL_COUNTED(glRenderbufferStorage)
#undef glSamplerParameterf
#define glSamplerParameterf D3D8GL_COUNTED(glSamplerParameterf)
#undef glSamplerParameterfv
#define glSamplerParameterfv D3D8GL_COUNTED(glSamplerParameterfv)
#undef glSamplerParameteri
#define glSamplerParameteri D3D8GL_COUNTED(glSamplerParameteri)
#undef glScissor
#define glScissor D3D8GL_COUNTED(glScissor)
#undef glShaderSource
#define glShaderSource D3D8GL_COUNTED(glShaderSource)
#undef glStencilFunc
#define glStencilFunc D3D8GL_COUNTED(glStencilFunc)
#undef glStencilMask
#define glStencilMask D3D8GL_COUNTED(glStencilMask)
#undef glStencilOp
#define glStencilOp D3D8GL_COUNTED(glStencilOp)
#undef glTexImage2D
#define glTexImage2D D3D8GL_COUNTED(glTexImage2D)
#undef glTexParameteri
#define glTexParameteri D3D8GL_COUNTED(glTexParameteri)
#undef glTexParameteriv
#define glTexParameteriv D3D8GL_COUNTED(glTexParameteriv)
#undef glTexStorage2D
#define glTexStorage2D D3D8GL_COUNTED(glTexStorage2D)
#undef glTexSubImage2D
#define glTexSubImage2D D3D8GL_COUNTED(glTexSubImage2D)
#undef glUniform1f
#define glUniform1f D3D8GL_COUNTED(glUniform1f)
#undef glUniform1i
#define glUniform1i D3D8GL_COUNTED(glUniform1i)
#undef glUniform1iv
#define glUniform1iv D3D8GL_COUNTED(glUniform1iv)
#undef glUniform4f
#define glUniform4f D3D8GL_COUNTED(glUniform4f)
#undef glUniform4fv
#define glUniform4fv D3D8GL_COUNTED(glUniform4fv)
#undef glUniformMatrix3fv
#define glUniformMatrix3fv D3D8GL_COUNTED(glUniformMatrix3fv)
#undef glUniformMatrix4fv
#define glUniformMatrix4fv D3D8GL_COUNTED(glUniformMatrix4fv)
#undef glUseProgram
#define glUseProgram D3D8GL_COUNTED(glUseProgram)
#undef glUseProgramStages
#define glUseProgramStages D3D8GL_COUNTED(glUseProgramStages)
#undef glVertexAttribPointer
#define glVertexAttribPointer D3D8GL_COUNTED(glVertexAttribPointer)
#undef glViewport
// The last of the redefinitions. From here on, in any file that includes this header, each listed
// name calls through its counter, while an epoxy_ name written out directly bypasses it.
#define glViewport D3D8GL_COUNTED(glViewport)
#endif

#endif
