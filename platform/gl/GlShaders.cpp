// Shader programs of the GL device, with the driver's log kept as the
// failure's reason where it refuses one.
#include "platform/gl/GlInternal.h"

#include <algorithm>

namespace plat {

namespace {

// The driver's log of a shader or program, on one line.
std::string InfoLog(GLuint object, bool program)
{
    // Stays 0 if the query writes nothing, which leaves the log empty and the result "no log".
    GLint length = 0;
    if (program)
        glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    else
        glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    // The driver's length is held to 0..4096 before it sizes the buffer: a reported 10000 takes
    // 4096 bytes and cuts the log there.
    std::string log(static_cast<size_t>(std::clamp(length, 0, 4096)), '\0');
    GLsizei got = 0;
    if (!log.empty()) {
        if (program)
            glGetProgramInfoLog(object, static_cast<GLsizei>(log.size()), &got, log.data());
        else
            glGetShaderInfoLog(object, static_cast<GLsizei>(log.size()), &got, log.data());
    }
    // The driver's count leaves out the terminating null, so "bad\n" has length 5 but got 4; the
    // resize drops the null, and the loops below turn the newline into a space and trim it,
    // leaving "bad".
    log.resize(static_cast<size_t>(std::clamp<GLsizei>(got, 0, static_cast<GLsizei>(log.size()))));
    for (char& c : log)
        if (c == '\n' || c == '\r')
            c = ' ';
    while (!log.empty() && log.back() == ' ')
        log.pop_back();
    return log.empty() ? "no log" : log;
}

// 0 with the driver's log in error where the shader does not compile.
GLuint CompileShader(GLenum kind, const char* source, std::string& error)
{
    GLuint shader = glCreateShader(kind);
    if (shader == 0) {
        error = "no shader object";
        return 0;
    }
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        error = std::string(kind == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + InfoLog(shader, false);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

} // namespace

// Needs the context current on the calling thread. The caller owns the program returned; 0 covers
// refusal, compile, link and GL errors alike, so it is the one value to test.
GLuint GlLinkProgram(GlContext& gl, const char* name, const char* vertex, const char* fragment)
{
    std::string error;
    GLuint program = 0;
    if (GlCallFails(name)) {
        error = "refused for a test";
    } else {
        GLuint vs = CompileShader(GL_VERTEX_SHADER, vertex, error);
        // Compiled only after the vertex shader passed, so error holds the log of the first shader
        // that failed.
        GLuint fs = vs != 0 ? CompileShader(GL_FRAGMENT_SHADER, fragment, error) : 0;
        if (vs != 0 && fs != 0) {
            program = glCreateProgram();
            glAttachShader(program, vs);
            glAttachShader(program, fs);
            glLinkProgram(program);
            GLint ok = 0;
            glGetProgramiv(program, GL_LINK_STATUS, &ok);
            if (!ok) {
                error = "link: " + InfoLog(program, true);
                glDeleteProgram(program);
                program = 0;
            }
        }
        // Deleting a shader still attached to a program only marks it, and GL frees it along with
        // the program, so both can go on success and failure alike.
        if (vs != 0)
            glDeleteShader(vs);
        if (fs != 0)
            glDeleteShader(fs);
    }
    if (program == 0)
        gl.Fail(std::string(name) + " refused: " + error);
    else if (!gl.CheckErrors(name)) {
        // A program that linked is given up too if GL reports an error, so the caller never holds
        // one made in a failed state.
        glDeleteProgram(program);
        program = 0;
    }
    return program;
}

} // namespace plat
