// OpenGL ES 3.0 for the renderer: the one header that pulls in GL, plus small shader helpers.
// Only the backends (render/, ui/ drawing, app/ window and offscreen) include it; game code never.
#pragma once
#include <GLES3/gl3.h>

#include <string>

namespace qb::gl {

/// Compiles and links a program from GLSL ES 3.00 sources. Returns 0 and sets `error` (with the
/// driver's log) when either stage fails.
GLuint buildProgram(const char* vertexSource, const char* fragmentSource, const char* name, std::string& error);

/// The first GL error since the last call, as text ("" when there was none); clears the rest.
std::string takeError();

}  // namespace qb::gl
