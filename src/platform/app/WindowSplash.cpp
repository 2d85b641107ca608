#include "platform/app/WindowSplash.h"

#include <algorithm>
#include <cmath>

namespace qb {

namespace {

// One triangle over the whole screen; the fragment shader draws everything by distance, so
// there is no texture, no mesh and a single draw call (a software renderer's first frame is
// mostly its shader compiles).
const char* kVertex = R"(#version 300 es
void main() {
    vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    gl_Position = vec4(p, 0.0, 1.0);
}
)";

// The layout of the loading screen ("LoadingCanvas") in canvas units from the screen's centre,
// y down, scaled as a canvas scales: the card with its circle and the bar under it.
const char* kFragment = R"(#version 300 es
precision highp float;
uniform vec2 uScreen;
uniform float uScale;
uniform float uFill;
uniform vec3 uTop, uBottom;
out vec4 outColor;

float box(vec2 p, vec2 centre, vec2 halfSize, float r) {
    vec2 q = abs(p - centre) - halfSize + r;
    return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
}
vec3 over(vec3 under, vec3 colour, float dist) { return mix(under, colour, clamp(0.5 - dist, 0.0, 1.0)); }

void main() {
    vec2 p = vec2(gl_FragCoord.x, uScreen.y - gl_FragCoord.y);
    vec2 c = uScreen * 0.5;
    float s = uScale;
    vec3 col = mix(uTop, uBottom, clamp(p.y / uScreen.y, 0.0, 1.0));
    vec2 card = c + vec2(0.0, -180.0) * s;
    col = over(col, vec3(0.788, 0.714, 1.0), box(p, card, vec2(260.0) * s, 60.0 * s));
    col = over(col, vec3(1.0, 0.561, 0.769), length(p - card) - 150.0 * s);
    vec2 bar = c + vec2(0.0, 340.0) * s;
    col = over(col, vec3(0.867, 0.816, 0.984), box(p, bar, vec2(410.0, 35.0) * s, 21.0 * s));
    // The fill grows from the left inside the track, cropped as the loading bar's image is.
    vec2 inner = vec2(402.0, 27.0) * s;
    float right = bar.x - inner.x + 2.0 * inner.x * uFill;
    float fill = max(box(p, bar, inner, 16.2 * s), p.x - right);
    if (uFill > 0.0) col = over(col, vec3(0.541, 0.388, 0.910), fill);
    outColor = vec4(col, 1.0);
}
)";

}  // namespace

WindowSplash::~WindowSplash() {
    if (program_) glDeleteProgram(program_);
    if (vao_) glDeleteVertexArrays(1, &vao_);
}

std::string WindowSplash::init() {
    std::string error;
    program_ = gl::buildProgram(kVertex, kFragment, "splash", error);
    if (!program_) return error;
    uScreen_ = glGetUniformLocation(program_, "uScreen");
    uScale_ = glGetUniformLocation(program_, "uScale");
    uFill_ = glGetUniformLocation(program_, "uFill");
    uTop_ = glGetUniformLocation(program_, "uTop");
    uBottom_ = glGetUniformLocation(program_, "uBottom");
    glGenVertexArrays(1, &vao_);
    return {};
}

void WindowSplash::draw(glm::ivec2 size, float fill) {
    glViewport(0, 0, size.x, size.y);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    const glm::vec3 mid = (kTop + kBottom) * 0.5f;
    glClearColor(mid.r, mid.g, mid.b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (!program_) return;
    glUseProgram(program_);
    glUniform2f(uScreen_, static_cast<float>(size.x), static_cast<float>(size.y));
    // As a canvas of the 1080x1920 reference scales: the geometric mean of both ratios.
    glUniform1f(uScale_, std::sqrt(static_cast<float>(size.x) / 1080.0f * static_cast<float>(size.y) / 1920.0f));
    glUniform1f(uFill_, std::clamp(fill, 0.0f, 1.0f));
    glUniform3f(uTop_, kTop.r, kTop.g, kTop.b);
    glUniform3f(uBottom_, kBottom.r, kBottom.g, kBottom.b);
    glBindVertexArray(vao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    glUseProgram(0);
}

}  // namespace qb
