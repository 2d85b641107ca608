/*
 * Compiles and links shader programs and turns pending GL errors into text. Each failing build
 * step frees the GL objects made so far, puts the driver's log into the caller's string and
 * returns 0.
 */
#include "platform/render/Gl.h"

#include <vector>

namespace qb::gl {

namespace {
GLuint compile(GLenum kind, const char* src, const char* name, std::string& error) {
    GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (ok) return s;
    GLint len = 0;
    glGetShaderiv(s, GL_INFO_LOG_LENGTH, &len);
    // A driver may report a log length of 0; one zero byte still makes data() a valid empty
    // string.
    std::vector<char> log(static_cast<std::size_t>(len > 1 ? len : 1), '\0');
    glGetShaderInfoLog(s, len, nullptr, log.data());
    error = std::string(name) + (kind == GL_VERTEX_SHADER ? " vertex" : " fragment") + " shader: " + log.data();
    glDeleteShader(s);
    return 0;
}
}  // namespace

GLuint buildProgram(const char* vs, const char* fs, const char* name, std::string& error) {
    const GLuint v = compile(GL_VERTEX_SHADER, vs, name, error);
    if (!v) return 0;
    const GLuint f = compile(GL_FRAGMENT_SHADER, fs, name, error);
    if (!f) {
        glDeleteShader(v);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    // Attached shaders are only marked for deletion here and go away with the program, so neither
    // outcome of the link needs to free them later.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (ok) return p;
    GLint len = 0;
    glGetProgramiv(p, GL_INFO_LOG_LENGTH, &len);
    std::vector<char> log(static_cast<std::size_t>(len > 1 ? len : 1), '\0');
    glGetProgramInfoLog(p, len, nullptr, log.data());
    error = std::string(name) + " program: " + log.data();
    glDeleteProgram(p);
    return 0;
}

std::string takeError() {
    std::string first;
    // The cap of 16 ends the loop even if the driver keeps reporting errors. Each code prints as
    // four hex digits: 0x502 gives 0, 5, 0, 2.
    for (GLenum e = glGetError(), n = 0; e != GL_NO_ERROR && n < 16; e = glGetError(), ++n)
        if (first.empty()) first = "GL error 0x" + [](unsigned v) {
            const char* d = "0123456789abcdef";
            std::string s;
            for (int i = 12; i >= 0; i -= 4) s += d[(v >> i) & 15];
            return s;
        }(e);
    return first;
}

}  // namespace qb::gl
