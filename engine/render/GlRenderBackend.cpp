/*
 * Draws a RenderFrame with OpenGL into an offscreen target, multisampled where asked for, resolves
 * it into a single-sampled one, and shows that in an SDL window. Submit runs the camera passes in
 * turn (shadow map, clear, backdrop, lit meshes, flat batches), then the overlay around ImGui's
 * draw data, then the resolve. ReadPixels and Present read the resolved target, so they depend on
 * an earlier Submit. Meshes and textures are uploaded at first use, found again by id, refreshed
 * when their revision differs and dropped after long disuse. The helpers share GL state without
 * saving it, so the order of binds and toggles between them matters.
 */
#include "engine/render/GlRenderBackend.h"

#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <epoxy/gl.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <glm/gtc/matrix_transform.hpp>
#include <unordered_map>
#include <vector>

#include "engine/core/Errors.h"
#include "engine/core/Log.h"
#include "engine/render/Mesh.h"
#include "engine/render/Texture.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace engine {
namespace {

// The GL driver and SDL's system connections keep memory until the process ends, and unload
// their libraries before the leak checker runs, so no suppression can name them. What they
// allocate inside this back end's calls is therefore not leak-checked; all our other code is.
#if defined(__SANITIZE_ADDRESS__)
struct DriverScope {
    // The leak checker keeps a count of disable calls per thread, so scopes may nest.
    DriverScope() { __lsan_disable(); }
    ~DriverScope() { __lsan_enable(); }
    // A copy would enable twice for one disable and unbalance that count.
    DriverScope(const DriverScope&) = delete;
    DriverScope& operator=(const DriverScope&) = delete;
};
#else
// Does nothing without the sanitizer, so the methods can declare the guard in any build.
struct DriverScope {
    DriverScope() {}  // user-provided, so an unused guard draws no warning
};
#endif

// No #version here: CompileShader puts ShaderPrelude in front. Locations 0 to 2 must match the
// attribute pointers set in Upload. The texture coordinate is scaled by xy, then moved by zw: with
// scale 2 and offset 0.5, u = 0.25 becomes 1.0.
constexpr const char* kLitVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
uniform mat4 uModel;
uniform mat4 uViewProjection;
uniform mat3 uNormalMatrix;
uniform vec4 uScaleOffset;
uniform mat4 uLightViewProjection;
uniform float uShadowNormalOffset;
out vec3 vNormal;
out vec2 vUv;
out vec4 vShadow;
void main() {
    vNormal = uNormalMatrix * aNormal;
    vUv = aUv * uScaleOffset.xy + uScaleOffset.zw;
    vec4 world = uModel * vec4(aPosition, 1.0);
    // The shadow map is read a little off the surface, along its normal, so that no face
    // shadows itself.
    vShadow = uLightViewProjection * vec4(world.xyz + normalize(vNormal) * uShadowNormalOffset, 1.0);
    gl_Position = uViewProjection * world;
}
)";

// Points at or beyond the far end of the light's volume count as lit. With strength 0.6 and half
// of the compares passing, 1 - 0.6 * (1 - 0.5) leaves 0.7 of the light. The ambient blend gives
// uAmbient for a normal straight up, uAmbientGround straight down and an even mix for a sideways
// one. Emission is added last, so neither light nor shadow changes it.
constexpr const char* kLitFragment = R"(
in vec3 vNormal;
in vec2 vUv;
in vec4 vShadow;
uniform vec4 uColor;
uniform vec3 uEmission;
uniform vec3 uLightDirection;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec3 uAmbientGround;
uniform sampler2D uTexture;
uniform sampler2DShadow uShadowMap;
uniform float uShadowStrength;
out vec4 fragColor;

// How much of the light reaches this point: four filtered compares on a rotated grid, a texel
// and a half apart, give a soft edge several texels wide.
float Unshadowed() {
    vec3 p = vShadow.xyz / vShadow.w * 0.5 + 0.5;
    if (p.z >= 1.0) return 1.0;
    vec2 texel = 1.0 / vec2(textureSize(uShadowMap, 0));
    float lit = texture(uShadowMap, vec3(p.xy + vec2(-1.5, -0.5) * texel, p.z)) +
                texture(uShadowMap, vec3(p.xy + vec2(0.5, -1.5) * texel, p.z)) +
                texture(uShadowMap, vec3(p.xy + vec2(1.5, 0.5) * texel, p.z)) +
                texture(uShadowMap, vec3(p.xy + vec2(-0.5, 1.5) * texel, p.z));
    return 1.0 - uShadowStrength * (1.0 - lit * 0.25);
}

void main() {
    vec4 albedo = uColor * texture(uTexture, vUv);
    vec3 normal = normalize(vNormal);
    float diffuse = max(dot(normal, -uLightDirection), 0.0);
    if (diffuse > 0.0 && uShadowStrength > 0.0) diffuse *= Unshadowed();
    // Sky light from above, ground light from below: faces turned from the sun keep their colour.
    vec3 ambient = mix(uAmbientGround, uAmbient, normal.y * 0.5 + 0.5);
    fragColor = vec4(albedo.rgb * (ambient + uLightColor * diffuse) + uEmission, albedo.a);
}
)";

// Depth only, from the light: every caster of one mesh in one draw, its model matrix per instance.
constexpr GLuint kInstanceModelLocation = 3;  // a mat4 takes this location and the next three
// Position stays at location 0 as in the lit program, so one vertex array per mesh serves both.
// The matrix location must equal kInstanceModelLocation and lie clear of the mesh's own 0 to 2.
constexpr const char* kShadowVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 3) in mat4 aModel;
uniform mat4 uLightViewProjection;
void main() { gl_Position = uLightViewProjection * aModel * vec4(aPosition, 1.0); }
)";

// Writes no output: the shadow framebuffer has a depth attachment alone, and the rasterizer's
// depth is stored without help from here.
constexpr const char* kShadowFragment = R"(
void main() {}
)";

// There is no model matrix: vertices arrive in whatever space uViewProjection starts from. That is
// world space for a pass's batches, pixels for the overlay and clip space for the backdrop. The
// locations match MakeFlatVertexArray.
constexpr const char* kFlatVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProjection;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
)";

// Untextured batches sample the 1 x 1 white texture, which leaves the vertex colour unchanged.
constexpr const char* kFlatFragment = R"(
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() { fragColor = vColor * texture(uTexture, vUv); }
)";

// What every shader starts with: the language version of the context's API and, on ES, full
// float precision, so that both APIs compute the same pixels from the same source.
const char* ShaderPrelude(GlApi api) noexcept {
    // The version directive must precede all other code, so this has to be the first source
    // string. ES gives fragment floats and sampler2DShadow no default precision, so without those
    // lines the shaders would not compile there.
    return api == GlApi::Es3 ? "#version 300 es\nprecision highp float;\nprecision highp "
                               "sampler2D;\nprecision highp sampler2DShadow;\n"
                             : "#version 330 core\n";
}

// The API MORVANE_GL names, if it names one (a wrong name is reported and left aside).
std::optional<GlApi> ApiFromEnvironment() {
    const char* name = std::getenv("MORVANE_GL");
    // Unset and empty both mean that no API was chosen.
    if (!name || !*name) return std::nullopt;
    const std::optional<GlApi> api = ParseGlApi(name);
    // A wrong name ends in the same nullopt as no name, so the constructor then tries both APIs in
    // turn.
    if (!api)
        LogWarning(Str("MORVANE_GL='", name, "' is neither core33 nor es3; it is left aside"));
    return api;
}

// Returns a shader that the caller must delete; throws with the driver's log if it does not
// compile.
GLuint CompileShader(GLenum kind, GlApi api, const char* source) {
    const GLuint shader = glCreateShader(kind);
    // GL joins the two strings in this order; the null length array below means that both end at
    // their terminator.
    const char* sources[] = {ShaderPrelude(api), source};
    glShaderSource(shader, 2, sources, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        // A longer log is cut to fit, terminator included.
        char log[1024] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        glDeleteShader(shader);
        throw InvalidOperationError(Str("OpenGL back end: shader does not compile: ", log));
    }
    return shader;
}

// Returns a program that the caller owns. Both sources get the prelude of the same API, since
// stages of different language versions do not link on ES.
GLuint LinkProgram(GlApi api, const char* vertex, const char* fragment) {
    const GLuint vs = CompileShader(GL_VERTEX_SHADER, api, vertex);
    const GLuint fs = CompileShader(GL_FRAGMENT_SHADER, api, fragment);
    const GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // Attached shaders are merely marked here; GL frees them once the program itself is deleted.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetProgramInfoLog(program, sizeof log, nullptr, log);
        glDeleteProgram(program);
        throw InvalidOperationError(Str("OpenGL back end: shader program does not link: ", log));
    }
    return program;
}

// GPU copies are dropped once nothing drew with them for this many frames.
constexpr std::int64_t kEvictAfterFrames = 300;

// The GL copy of one Mesh. A vao of 0 means that nothing has been created yet, revision is the
// mesh's own as of the last upload, and lastUsed is the frame number that Evict measures from.
struct GpuMesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei indexCount = 0;
    std::uint64_t revision = 0;
    std::int64_t lastUsed = 0;
};

// The GL copy of one Texture, with the same rules as GpuMesh; a name of 0 means not created yet.
struct GpuTexture {
    GLuint name = 0;
    std::uint64_t revision = 0;
    std::int64_t lastUsed = 0;
};

// Uniform locations belong to one linked program, so CreateObjects looks them up once after
// linking and draws use them from here.
struct LitProgram {
    GLuint program = 0;
    GLint model, viewProjection, normalMatrix, scaleOffset, color, emission, lightDirection,
        lightColor, ambient, ambientGround, texture, lightViewProjection, shadowNormalOffset,
        shadowMap, shadowStrength;
};

// One uniform is enough, as the model matrices come in as instance attributes.
struct ShadowProgram {
    GLuint program = 0;
    GLint lightViewProjection;
};

// Side of the square shadow map in texels.
constexpr GLsizei kShadowMapSize = 1024;
// Texture units: the surface's own texture, and the shadow map.
constexpr GLint kShadowMapUnit = 1;

struct FlatProgram {
    GLuint program = 0;
    GLint viewProjection, texture;
};

}  // namespace

// Owns the window, the context and the GL objects in it; Release gives them back. The drawing and
// upload helpers expect the context to be current already, which the public methods see to by
// calling MakeCurrent first.
struct GlRenderBackend::Impl {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    // Lets Release undo the start of SDL's video subsystem just when this object made it.
    bool videoStarted = false;
    bool vsync = false;
    GlApi api = GlApi::Core33;
    std::string renderer;

    LitProgram lit;
    FlatProgram flat;
    ShadowProgram shadow;
    // The framebuffer has the shadow map as its depth attachment: DrawShadowMap writes through it,
    // and the lit program samples the texture.
    GLuint shadowMap = 0, shadowFramebuffer = 0;
    // The shadow casters' model matrices, grouped by what draws them, and the order that groups
    // them; kept between frames so drawing allocates nothing.
    struct Caster {
        std::uint64_t group;  // the mesh drawn, and whether the transform mirrors it
        std::uint32_t draw;   // index into frame.meshes
    };
    GLuint casterVbo = 0;
    // In bytes, as is flatCapacity; both buffers grow but do not shrink.
    std::size_t casterCapacity = 0;
    std::vector<Caster> casters;
    std::vector<Mat4> casterModels;
    GLuint flatVao = 0, flatVbo = 0;
    // The backdrop has a small buffer of its own, because flatVbo already holds the whole frame's
    // vertices when DrawSky runs between draws.
    GLuint skyVao = 0, skyVbo = 0;
    std::size_t flatCapacity = 0;
    // Stands in for a null texture, so that one shader serves textured and untextured draws.
    GLuint whiteTexture = 0;
    // Frames draw multisampled into `framebuffer`, then resolve into `resolved`, which screenshots
    // read and the window shows.
    GLuint framebuffer = 0, colorBuffer = 0, depthBuffer = 0;
    GLuint resolved = 0, resolvedColor = 0;
    // 0 means no multisampling. Set once in CreateObjects, before the first EnsureFramebuffer uses
    // it.
    GLint samples = 0;
    // Starts at a size that EnsureFramebuffer never asks for (its minimum is 1 x 1), so the first
    // call allocates.
    IVec2 framebufferSize{0, 0};
    // Keyed by the mesh's id, not its address; the texture map below works the same way.
    std::unordered_map<std::uint64_t, GpuMesh> meshes;
    std::unordered_map<std::uint64_t, GpuTexture> textures;
    // Work space for turning pixel rows over, shared by TextureName and ReadPixels; its content
    // means nothing once either returns.
    std::vector<std::uint8_t> scratch;
    // Counted up by Submit; the clock for lastUsed and eviction.
    std::int64_t frameNumber = 0;
    bool submitted = false;
    // The ImGui context that the ImGui renderer was set up for, or nullptr. It is kept for
    // comparison with the current one and is not owned.
    void* imguiContext = nullptr;

    void MakeCurrent() const { SDL_GL_MakeCurrent(window, context); }

    // Makes a context of `wanted` for the window, or leaves none and says why in `whyNot`.
    void CreateContext(GlApi wanted, std::string& whyNot) {
        const bool es = wanted == GlApi::Es3;
        // SDL applies these attributes to the next context it creates, so each attempt sets all of
        // them again.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                            es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, es ? 0 : 3);
        const char* name = es ? "OpenGL ES 3.0" : "OpenGL 3.3 core";
        context = SDL_GL_CreateContext(window);
        if (!context) {
            // Reasons are appended, so that after two failed attempts the constructor can report
            // both in one message.
            whyNot +=
                Str(whyNot.empty() ? "" : "; ", "no ", name, " context (", SDL_GetError(), ")");
            return;
        }
        // The version queries below read the current context.
        MakeCurrent();
        // Drivers may give a later version than asked for, never an earlier one that works.
        const int version = epoxy_gl_version();
        // Equality with es means the wrong kind: desktop GL where ES was wanted, or ES where
        // desktop was. The version is ten times the major number plus the minor, so desktop 3.2
        // gives 32 and fails against 33, while ES 3.1 gives 31 and passes against 30.
        if (epoxy_is_desktop_gl() == es || version < (es ? 30 : 33)) {
            whyNot += Str(whyNot.empty() ? "" : "; ", "the driver offers ",
                          epoxy_is_desktop_gl() ? "OpenGL " : "OpenGL ES ", version / 10, ".",
                          version % 10, " where ", name, " is needed");
            // A null context is how the constructor sees that the attempt failed and whether to
            // try the other API.
            SDL_GL_DeleteContext(context);
            context = nullptr;
            return;
        }
        // Set last, so it names an API whose context passed the checks; the shader prelude and
        // ImGui's setup depend on it.
        api = wanted;
    }

    // Also cleans up a half-built object after the constructor fails. Context, window and video
    // subsystem are each undone only if they came up, in reverse order of creation, and are then
    // reset, so a second call finds nothing to do.
    void Release() {
        if (context) {
            MakeCurrent();
            // ImGui's shutdown works on whatever ImGui context is current, so it runs only while
            // that is still the one set up here.
            if (imguiContext && ImGui::GetCurrentContext() == imguiContext)
                ImGui_ImplOpenGL3_Shutdown();
            imguiContext = nullptr;
            for (auto& [id, mesh] : meshes) DeleteMesh(mesh);
            for (auto& [id, texture] : textures) glDeleteTextures(1, &texture.name);
            meshes.clear();
            textures.clear();
            // GL ignores the name 0 in these deletes, so objects that were never created need no
            // check.
            glDeleteTextures(1, &whiteTexture);
            glDeleteBuffers(1, &flatVbo);
            glDeleteVertexArrays(1, &flatVao);
            glDeleteBuffers(1, &skyVbo);
            glDeleteVertexArrays(1, &skyVao);
            glDeleteFramebuffers(1, &shadowFramebuffer);
            glDeleteBuffers(1, &casterVbo);
            glDeleteTextures(1, &shadowMap);
            glDeleteFramebuffers(1, &framebuffer);
            glDeleteRenderbuffers(1, &colorBuffer);
            glDeleteRenderbuffers(1, &depthBuffer);
            glDeleteFramebuffers(1, &resolved);
            glDeleteRenderbuffers(1, &resolvedColor);
            if (lit.program) glDeleteProgram(lit.program);
            if (flat.program) glDeleteProgram(flat.program);
            if (shadow.program) glDeleteProgram(shadow.program);
            SDL_GL_DeleteContext(context);
            context = nullptr;
        }
        if (window) SDL_DestroyWindow(window);
        window = nullptr;
        if (videoStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO);
        videoStarted = false;
    }

    // Frees the GL objects alone; the caller takes the entry out of the map.
    static void DeleteMesh(const GpuMesh& mesh) {
        glDeleteBuffers(1, &mesh.vbo);
        glDeleteBuffers(1, &mesh.ibo);
        glDeleteVertexArrays(1, &mesh.vao);
    }

    // Runs once, after CreateContext has settled the API. The frame's targets get just their names
    // here; EnsureFramebuffer gives them storage when a size is known.
    void CreateObjects(int wantedSamples) {
        lit.program = LinkProgram(api, kLitVertex, kLitFragment);
        // A uniform that the linker dropped gives -1, which the glUniform calls ignore.
        auto u = [&](const char* name) { return glGetUniformLocation(lit.program, name); };
        lit.model = u("uModel");
        lit.viewProjection = u("uViewProjection");
        lit.normalMatrix = u("uNormalMatrix");
        lit.scaleOffset = u("uScaleOffset");
        lit.color = u("uColor");
        lit.emission = u("uEmission");
        lit.lightDirection = u("uLightDirection");
        lit.lightColor = u("uLightColor");
        lit.ambient = u("uAmbient");
        lit.ambientGround = u("uAmbientGround");
        lit.texture = u("uTexture");
        lit.lightViewProjection = u("uLightViewProjection");
        lit.shadowNormalOffset = u("uShadowNormalOffset");
        lit.shadowMap = u("uShadowMap");
        lit.shadowStrength = u("uShadowStrength");
        shadow.program = LinkProgram(api, kShadowVertex, kShadowFragment);
        shadow.lightViewProjection = glGetUniformLocation(shadow.program, "uLightViewProjection");
        flat.program = LinkProgram(api, kFlatVertex, kFlatFragment);
        flat.viewProjection = glGetUniformLocation(flat.program, "uViewProjection");
        flat.texture = glGetUniformLocation(flat.program, "uTexture");

        // Gets its storage in DrawShadowMap, once the number of casters is known.
        glGenBuffers(1, &casterVbo);
        MakeFlatVertexArray(flatVao, flatVbo);
        MakeFlatVertexArray(skyVao, skyVbo);
        // MakeFlatVertexArray has left skyVbo bound, so this sizes that buffer. DrawSky later
        // overwrites the six vertices in place.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(6 * sizeof(Vertex)), nullptr,
                     GL_DYNAMIC_DRAW);
        glBindVertexArray(0);

        // Depth compared in the lookup, filtered: a lookup answers how much of a texel
        // neighbourhood is lit.
        glGenTextures(1, &shadowMap);
        glBindTexture(GL_TEXTURE_2D, shadowMap);
        // Storage without content. ES 3.0 accepts this depth format together with unsigned int
        // data, so the same call serves both APIs.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kShadowMapSize, kShadowMapSize, 0,
                     GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        // With repeat, a point just past one edge of the map would pick up shadows from the
        // opposite edge.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        // A compare answers 1, lit, when the point is no farther from the light than the depth
        // stored in the map.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        glGenFramebuffers(1, &shadowFramebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFramebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowMap, 0);
        // There is no colour attachment, and desktop GL 3.3 counts a framebuffer as incomplete
        // when its draw or read buffer names a missing one. The array form is used because ES has
        // no glDrawBuffer.
        const GLenum none = GL_NONE;
        glDrawBuffers(1, &none);
        glReadBuffer(GL_NONE);
        CheckComplete({kShadowMapSize, kShadowMapSize});
        glBindFramebuffer(GL_FRAMEBUFFER, 0);

        const std::uint8_t white[4] = {255, 255, 255, 255};
        glGenTextures(1, &whiteTexture);
        glBindTexture(GL_TEXTURE_2D, whiteTexture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glGenFramebuffers(1, &framebuffer);
        glGenRenderbuffers(1, &colorBuffer);
        glGenRenderbuffers(1, &depthBuffer);
        glGenFramebuffers(1, &resolved);
        glGenRenderbuffers(1, &resolvedColor);
        GLint maxSamples = 0;
        glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
        // Asking for 8 samples where the driver offers 4 gives 4; a negative wish gives 0.
        samples = std::clamp(wantedSamples, 0, maxSamples);
        // A single sample smooths nothing, so it is treated as no multisampling.
        if (samples == 1) samples = 0;
    }

    // A vertex array of the flat vertex layout over a new buffer, left bound.
    static void MakeFlatVertexArray(GLuint& vao, GLuint& vbo) {
        // Each pointer call below records the buffer bound at that moment in the vertex array, so
        // drawing later needs the vertex array alone. The locations are those of kFlatVertex.
        glGenVertexArrays(1, &vao);
        glGenBuffers(1, &vbo);
        glBindVertexArray(vao);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                              reinterpret_cast<const void*>(offsetof(Vertex, position)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                              reinterpret_cast<const void*>(offsetof(Vertex, uv)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                              reinterpret_cast<const void*>(offsetof(Vertex, color)));
    }

    void EnsureFramebuffer(IVec2 size) {
        // A frame of zero width or height still gets a valid target.
        size = glm::max(size, IVec2{1, 1});
        // Storage is replaced only when the size changes, so frames of a steady size allocate
        // nothing here.
        if (size == framebufferSize) return;
        framebufferSize = size;
        glBindRenderbuffer(GL_RENDERBUFFER, colorBuffer);
        // With samples at 0 this allocates ordinary storage. Colour and depth must have the same
        // sample count, or the framebuffer is incomplete.
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, size.x, size.y);
        glBindRenderbuffer(GL_RENDERBUFFER, depthBuffer);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH24_STENCIL8, size.x,
                                         size.y);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                  colorBuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                  depthBuffer);
        CheckComplete(size);
        glBindRenderbuffer(GL_RENDERBUFFER, resolvedColor);
        // Same size and colour format as the multisampled buffer: ES resolves only between equal
        // rectangles of matching formats.
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, size.x, size.y);
        glBindFramebuffer(GL_FRAMEBUFFER, resolved);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                  resolvedColor);
        CheckComplete(size);
    }

    // Tests whichever framebuffer is bound to GL_FRAMEBUFFER, so it has to follow the attachments
    // directly, before another bind.
    static void CheckComplete(IVec2 size) {
        const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
        if (status != GL_FRAMEBUFFER_COMPLETE) {
            throw InvalidOperationError(Str("OpenGL back end: offscreen target ", size.x, " x ",
                                            size.y, " is incomplete (status 0x", std::hex, status,
                                            ")"));
        }
    }

    // Gives the GL name for a texture, uploading when it is new or its revision has changed. The
    // name is bound only as a side effect of an upload, so callers bind the result themselves.
    GLuint TextureName(const Texture* texture) {
        if (!texture) return whiteTexture;
        // An unknown id gets an empty entry here, whose name of 0 leads into the upload below.
        GpuTexture& gpu = textures[texture->id()];
        gpu.lastUsed = frameNumber;
        if (gpu.name && gpu.revision == texture->revision()) return gpu.name;
        if (!gpu.name) glGenTextures(1, &gpu.name);
        gpu.revision = texture->revision();
        // Our pixels run top row first; GL's texture rows run from the bottom (v up).
        const auto rowBytes = static_cast<std::size_t>(texture->width()) * 4;
        const auto& pixels = texture->pixels();
        scratch.resize(pixels.size());
        // Turns the rows over: in a texture 4 rows high, GL's row 0 is copied from our row 3 and
        // its row 3 from our row 0.
        for (int y = 0; y < texture->height(); ++y) {
            std::copy_n(
                pixels.data() + static_cast<std::size_t>(texture->height() - 1 - y) * rowBytes,
                rowBytes, scratch.data() + static_cast<std::size_t>(y) * rowBytes);
        }
        // This binds on the active texture unit. Callers keep unit 0 active, so the shadow map on
        // unit 1 stays where it is.
        glBindTexture(GL_TEXTURE_2D, gpu.name);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        // Specifies the storage anew under the same name, so a new revision may have another size.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture->width(), texture->height(), 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, scratch.data());
        // Filter and wrap are applied only along with an upload, so a change to them shows once
        // the texture's revision differs. Neither filter reads mipmaps, as none are made.
        const GLint filter = texture->filter() == TextureFilter::Point ? GL_NEAREST : GL_LINEAR;
        const GLint wrap = texture->wrap() == TextureWrap::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
        return gpu.name;
    }

    // Gives the GL copy of a mesh, uploading when it is new or its revision has changed. The
    // reference stays valid while other meshes are added to the map, until Evict erases this
    // entry. An upload leaves no vertex array bound and the mesh's buffer as GL_ARRAY_BUFFER, so
    // callers bind afterwards.
    const GpuMesh& Upload(const Mesh& mesh) {
        GpuMesh& gpu = meshes[mesh.id()];
        gpu.lastUsed = frameNumber;
        if (gpu.vao && gpu.revision == mesh.revision()) return gpu;
        if (!gpu.vao) {
            glGenVertexArrays(1, &gpu.vao);
            glGenBuffers(1, &gpu.vbo);
            glGenBuffers(1, &gpu.ibo);
        }
        gpu.revision = mesh.revision();
        // Interleaved, so that one buffer with one stride feeds all three attributes.
        struct MeshVertex {
            Vec3 position, normal;
            Vec2 uv;
        };
        const auto count = mesh.positions().size();
        std::vector<MeshVertex> vertices(count);
        for (std::size_t i = 0; i < count; ++i) {
            vertices[i].position = mesh.positions()[i];
            // Positions set the vertex count. Vertices beyond the end of the normals get one
            // pointing straight up, and those beyond the end of the texture coordinates get (0,
            // 0).
            vertices[i].normal = i < mesh.normals().size() ? mesh.normals()[i] : Vec3{0, 1, 0};
            vertices[i].uv = i < mesh.uvs().size() ? mesh.uvs()[i] : Vec2{0, 0};
        }
        glBindVertexArray(gpu.vao);
        glBindBuffer(GL_ARRAY_BUFFER, gpu.vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(MeshVertex)),
                     vertices.data(), GL_STATIC_DRAW);
        // The index buffer binding is stored in the bound vertex array, so this has to happen
        // while gpu.vao is bound.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(mesh.indices().size() * sizeof(std::uint32_t)),
                     mesh.indices().data(), GL_STATIC_DRAW);
        // Locations 0, 1 and 2 are position, normal and texture coordinate in kLitVertex; the
        // shadow program reads just location 0.
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                              reinterpret_cast<const void*>(offsetof(MeshVertex, position)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                              reinterpret_cast<const void*>(offsetof(MeshVertex, normal)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                              reinterpret_cast<const void*>(offsetof(MeshVertex, uv)));
        // Unbound, so that a later index buffer bind cannot change this mesh's vertex array.
        glBindVertexArray(0);
        // A mesh without indices gives 0, and its draws then produce nothing.
        gpu.indexCount = static_cast<GLsizei>(mesh.indices().size());
        return gpu;
    }

    // Submit calls this at each 120th frame, so a copy can outlive the limit a little. One last
    // used in frame 100 survives frame 360 (260 frames idle) and goes in frame 480 (380 idle). The
    // GL objects are deleted before the map entry that holds their names.
    void Evict() {
        std::erase_if(meshes, [&](auto& entry) {
            if (frameNumber - entry.second.lastUsed < kEvictAfterFrames) return false;
            DeleteMesh(entry.second);
            return true;
        });
        std::erase_if(textures, [&](auto& entry) {
            if (frameNumber - entry.second.lastUsed < kEvictAfterFrames) return false;
            glDeleteTextures(1, &entry.second.name);
            return true;
        });
    }

    // Draws batches [first, first + count) from flatVbo. The caller has uploaded the vertices, set
    // the flat program's uniforms, made texture unit 0 active and chosen depth and blend state.
    void DrawFlat(std::uint32_t first, std::uint32_t count,
                  const std::vector<VertexBatch>& batches) {
        glUseProgram(flat.program);
        glBindVertexArray(flatVao);
        for (std::uint32_t i = first; i < first + count; ++i) {
            const VertexBatch& batch = batches[i];
            // The bind is needed even after an upload in TextureName, since a texture already on
            // the GPU is returned unbound.
            glBindTexture(GL_TEXTURE_2D, TextureName(batch.texture));
            glDrawArrays(GL_TRIANGLES, static_cast<GLint>(batch.firstVertex),
                         static_cast<GLsizei>(batch.vertexCount));
        }
    }

    static const Mesh& CasterMesh(const Mesh& mesh) {
        return mesh.shadowCaster() ? *mesh.shadowCaster() : mesh;
    }

    // The depth of the pass's opaque meshes seen from the light, into the shadow map; leaves the
    // frame's own target bound.
    void DrawShadowMap(const RenderFrame& frame, const CameraPass& pass) {
        // Depth, viewport and culling are changed here for the light's view. DrawPass runs this
        // first and sets its own viewport, program and depth state afterwards.
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFramebuffer);
        glViewport(0, 0, kShadowMapSize, kShadowMapSize);
        // Clearing obeys the scissor box and the depth mask, so both are set before glClear;
        // otherwise old depths could survive in the map.
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_BLEND);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glDepthMask(GL_TRUE);
        glClear(GL_DEPTH_BUFFER_BIT);
        // Pushed back by its slope, so a lit face passes its own compare.
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(1.5f, 2.f);
        glUseProgram(shadow.program);
        glUniformMatrix4fv(shadow.lightViewProjection, 1, GL_FALSE,
                           &pass.lightViewProjection[0][0]);
        // Opaque meshes come first. Each mesh's casters are drawn together, as instances, with the
        // mesh's coarser stand-in where it has one, and only their faces turned to the light: the
        // nearest depth is all the map keeps.
        casters.clear();
        // Stops at the first transparent draw, so transparent meshes cast no shadow. The frame
        // must list a pass's opaque meshes first, or those after a transparent one would be
        // missing from the map.
        for (std::uint32_t i = pass.firstMesh;
             i < pass.firstMesh + pass.meshCount && !frame.meshes[i].transparent; ++i) {
            const MeshDraw& draw = frame.meshes[i];
            // A negative determinant means that the transform turns the shape inside out: a scale
            // of (-1, 1, 1) gives -1.
            const bool mirrored = glm::determinant(glm::mat3(draw.model)) < 0;
            // The lowest bit holds the mirror flag and the id sits above it: mesh 21 gives 42
            // plain and 43 mirrored, so the two land in separate groups.
            casters.push_back({CasterMesh(*draw.mesh).id() << 1 | (mirrored ? 1u : 0u), i});
        }
        // The draw index breaks ties, which makes the order the same however the sort treats equal
        // groups.
        std::sort(casters.begin(), casters.end(), [](const Caster& a, const Caster& b) {
            return a.group != b.group ? a.group < b.group : a.draw < b.draw;
        });
        // Copied in sorted order, so each group's matrices lie side by side and its instances can
        // read one run of the buffer.
        casterModels.clear();
        for (const Caster& caster : casters)
            casterModels.push_back(frame.meshes[caster.draw].model);
        glBindBuffer(GL_ARRAY_BUFFER, casterVbo);
        const std::size_t bytes = casterModels.size() * sizeof(Mat4);
        if (bytes > casterCapacity) {
            // At least doubles, so a slowly growing scene reallocates seldom. With 64-byte
            // matrices, going from 100 casters (6400 bytes) to 101 makes room for 200.
            casterCapacity = std::max(bytes, casterCapacity * 2);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(casterCapacity), nullptr,
                         GL_STREAM_DRAW);
        }
        if (bytes > 0)
            glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes),
                            casterModels.data());
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        // One draw per run of equal groups: groups 42, 42, 43 give the ranges [0, 2) and [2, 3).
        for (std::size_t first = 0; first < casters.size();) {
            const std::uint64_t group = casters[first].group;
            std::size_t end = first + 1;
            while (end < casters.size() && casters[end].group == group) ++end;
            // Mirroring reverses the winding on screen. Without the switch, culling would remove
            // the faces turned to the light instead of those turned away.
            glFrontFace(group & 1 ? GL_CW : GL_CCW);
            const GpuMesh& gpu = Upload(CasterMesh(*frame.meshes[casters[first].draw].mesh));
            glBindVertexArray(gpu.vao);
            // Upload may have left the mesh's own vertex buffer bound, and the pointers below take
            // the buffer bound now.
            glBindBuffer(GL_ARRAY_BUFFER, casterVbo);
            // A mat4 attribute is set as four vec4 columns. The offset starts at the group's first
            // matrix, as neither API has a base instance: for first = 2, column 1 begins at 2 * 64
            // + 16 = 144 bytes.
            for (GLuint column = 0; column < 4; ++column) {
                const GLuint location = kInstanceModelLocation + column;
                glEnableVertexAttribArray(location);
                glVertexAttribPointer(
                    location, 4, GL_FLOAT, GL_FALSE, sizeof(Mat4),
                    reinterpret_cast<const void*>(first * sizeof(Mat4) + column * sizeof(Vec4)));
                // Advances once per instance instead of once per vertex. The setting stays in the
                // mesh's vertex array, where the lit program has no inputs at these locations.
                glVertexAttribDivisor(location, 1);
            }
            glDrawElementsInstanced(GL_TRIANGLES, gpu.indexCount, GL_UNSIGNED_INT, nullptr,
                                    static_cast<GLsizei>(end - first));
            first = end;
        }
        // Submit turns culling off once per frame, so it must be off again here or the lit meshes
        // would lose their back faces.
        glDisable(GL_CULL_FACE);
        glFrontFace(GL_CCW);
        glBindVertexArray(0);
        glBindBuffer(GL_ARRAY_BUFFER, flatVbo);
        glDisable(GL_POLYGON_OFFSET_FILL);
        // The viewport is still the shadow map's; DrawPass sets the camera's next.
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    }

    // The pass's backdrop gradient over its whole viewport, behind everything.
    void DrawSky(const CameraPass& pass) {
        const Color top = pass.skyTop, bottom = pass.skyBottom;
        // Two triangles in clip coordinates, drawn with an identity matrix: they fill the current
        // viewport, and the colours blend from bottom to top between the corners.
        const Vertex quad[6] = {{{-1, -1, 0}, {0, 0}, bottom}, {{1, -1, 0}, {0, 0}, bottom},
                                {{1, 1, 0}, {0, 0}, top},      {{-1, -1, 0}, {0, 0}, bottom},
                                {{1, 1, 0}, {0, 0}, top},      {{-1, 1, 0}, {0, 0}, top}};
        // Neither tested against depth nor written to it, so whatever the pass draws next covers
        // the backdrop.
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
        glDisable(GL_BLEND);
        glUseProgram(flat.program);
        const Mat4 identity{1.f};
        glUniformMatrix4fv(flat.viewProjection, 1, GL_FALSE, &identity[0][0]);
        glUniform1i(flat.texture, 0);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, whiteTexture);
        glBindVertexArray(skyVao);
        // A vertex array does not bring back the GL_ARRAY_BUFFER binding, so the upload has to
        // name its buffer.
        glBindBuffer(GL_ARRAY_BUFFER, skyVbo);
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(sizeof quad), quad);
        glDrawArrays(GL_TRIANGLES, 0, 6);
        glBindBuffer(GL_ARRAY_BUFFER, flatVbo);
        // The opaque meshes that follow must write depth, and DrawPass does not set the mask again
        // before them.
        glDepthMask(GL_TRUE);
    }

    void DrawPass(const RenderFrame& frame, const CameraPass& pass) {
        // Comes first because it switches framebuffer and viewport; doing it later would break
        // into the camera's own drawing.
        if (pass.shadows) DrawShadowMap(frame, pass);
        const auto vx = static_cast<GLint>(pass.viewport.x),
                   vy = static_cast<GLint>(pass.viewport.y);
        const auto vw = static_cast<GLsizei>(pass.viewport.z),
                   vh = static_cast<GLsizei>(pass.viewport.w);
        glViewport(vx, vy, vw, vh);
        // glClear ignores the viewport, so the scissor box keeps a camera that covers part of the
        // target from wiping the rest.
        glEnable(GL_SCISSOR_TEST);
        glScissor(vx, vy, vw, vh);
        GLbitfield clear = 0;
        if (pass.clearColorBuffer) clear |= GL_COLOR_BUFFER_BIT;
        if (pass.clearDepth) clear |= GL_DEPTH_BUFFER_BIT;
        glClearColor(pass.clearColor.r, pass.clearColor.g, pass.clearColor.b, pass.clearColor.a);
        glDepthMask(GL_TRUE);
        if (clear) glClear(clear);
        glDisable(GL_SCISSOR_TEST);
        // A camera that keeps the colours already drawn gets no backdrop, since that would paint
        // over them.
        if (pass.clearColorBuffer && pass.skyGradient) DrawSky(pass);

        const Mat4 viewProjection = pass.projection * pass.view;
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glDisable(GL_BLEND);
        glUseProgram(lit.program);
        glUniformMatrix4fv(lit.viewProjection, 1, GL_FALSE, &viewProjection[0][0]);
        // The lit shader uses the direction as it comes, so its length has to be 1 here.
        const Vec3 direction = glm::normalize(pass.lightDirection);
        glUniform3f(lit.lightDirection, direction.x, direction.y, direction.z);
        glUniform3f(lit.lightColor, pass.lightColor.r, pass.lightColor.g, pass.lightColor.b);
        glUniform3f(lit.ambient, pass.ambient.r, pass.ambient.g, pass.ambient.b);
        glUniform3f(lit.ambientGround, pass.ambientGround.r, pass.ambientGround.g,
                    pass.ambientGround.b);
        glUniform1i(lit.texture, 0);
        // Set even without shadows: GL refuses to draw when samplers of different types point at
        // the same texture unit.
        glUniform1i(lit.shadowMap, kShadowMapUnit);
        // Strength 0 makes the shader skip the shadow lookup altogether.
        glUniform1f(lit.shadowStrength, pass.shadows ? pass.shadowStrength : 0.f);
        glUniformMatrix4fv(lit.lightViewProjection, 1, GL_FALSE, &pass.lightViewProjection[0][0]);
        // A texel and a half of the map, in world units: the ortho scale of the map's x axis.
        const Mat4& light = pass.lightViewProjection;
        // GLM stores columns, so these three are the first row of the matrix: clip units per world
        // unit along the map's x axis. The map spans 2 clip units, hence 2 / xScale world units.
        // For a light volume 40 units wide, xScale is 0.05 and the offset is 1.5 * 40 / 1024,
        // about 0.059. The lower limit on xScale avoids dividing by zero.
        const float xScale = glm::length(Vec3(light[0][0], light[1][0], light[2][0]));
        glUniform1f(lit.shadowNormalOffset, pass.shadows ? 1.5f * (2.f / std::max(xScale, 1e-6f)) /
                                                               static_cast<float>(kShadowMapSize)
                                                         : 0.f);
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(kShadowMapUnit));
        glBindTexture(GL_TEXTURE_2D, shadowMap);
        // Unit 0 has to be active again before the draws, because TextureName and the binds below
        // act on the active unit.
        glActiveTexture(GL_TEXTURE0);
        // Mirrors the GL state at this point, blending off and depth writes on, so that the loop
        // touches GL only where the kind of mesh changes.
        bool blending = false;
        for (std::uint32_t i = pass.firstMesh; i < pass.firstMesh + pass.meshCount; ++i) {
            const MeshDraw& draw = frame.meshes[i];
            if (draw.transparent != blending) {
                blending = draw.transparent;
                if (blending) {
                    glEnable(GL_BLEND);
                    // Transparent surfaces are still tested against depth but do not write it, so
                    // they cannot hide something drawn after them.
                    glDepthMask(GL_FALSE);
                } else {
                    glDisable(GL_BLEND);
                    glDepthMask(GL_TRUE);
                }
            }
            const GpuMesh& gpu = Upload(*draw.mesh);
            // The inverse transpose keeps normals at right angles to surfaces under uneven scale.
            // With scale (2, 1, 1), the normal (1, 1, 0) becomes (0.5, 1, 0), and the tangent (1,
            // -1, 0) becomes (2, -1, 0); their dot product is still 0.
            const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(draw.model)));
            glUniformMatrix4fv(lit.model, 1, GL_FALSE, &draw.model[0][0]);
            glUniformMatrix3fv(lit.normalMatrix, 1, GL_FALSE, &normalMatrix[0][0]);
            glUniform4f(lit.scaleOffset, draw.textureScaleOffset.x, draw.textureScaleOffset.y,
                        draw.textureScaleOffset.z, draw.textureScaleOffset.w);
            glUniform4f(lit.color, draw.color.r, draw.color.g, draw.color.b, draw.color.a);
            glUniform3f(lit.emission, draw.emission.r, draw.emission.g, draw.emission.b);
            glBindTexture(GL_TEXTURE_2D, TextureName(draw.texture));
            glBindVertexArray(gpu.vao);
            glDrawElements(GL_TRIANGLES, gpu.indexCount, GL_UNSIGNED_INT, nullptr);
        }

        // World batches come after the meshes, so solid geometry in front hides them, while they
        // leave the depth buffer as it is.
        if (pass.batchCount > 0) {
            glEnable(GL_BLEND);
            glDepthMask(GL_FALSE);
            glUseProgram(flat.program);
            glUniformMatrix4fv(flat.viewProjection, 1, GL_FALSE, &viewProjection[0][0]);
            glUniform1i(flat.texture, 0);
            DrawFlat(pass.firstBatch, pass.batchCount, frame.worldBatches);
        }
        // Later depth clears and the next pass's opaque meshes need depth writes on.
        glDepthMask(GL_TRUE);
    }
};

// Brings up video, window, context and GL objects in that order, as each needs the one before. A
// failure at any of these steps undoes the earlier ones and is thrown on to the caller.
GlRenderBackend::GlRenderBackend(const GlWindowSettings& settings)
    : _impl(std::make_unique<Impl>()) {
    const DriverScope driver;
    Impl& gl = *_impl;
    try {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            throw InvalidOperationError(Str("OpenGL back end: no video device (", SDL_GetError(),
                                            "); run with a display, under xvfb-run, or headless"));
        }
        gl.videoStarted = true;
        // Set before the window is created, because its pixel format follows from them.
        // Multisampling is not requested, as it happens in the offscreen target.
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        // No high-DPI drawable: input arrives in window points, so pixels and points stay one.
        Uint32 flags = SDL_WINDOW_OPENGL;
        flags |= settings.visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
        if (settings.resizable) flags |= SDL_WINDOW_RESIZABLE;
        int width = std::max(1, settings.width), height = std::max(1, settings.height);
        SDL_Rect usable{};
        // If no fraction is set or the display's bounds cannot be read, the requested size stands.
        if (settings.displayFraction > 0 && SDL_GetDisplayUsableBounds(0, &usable) == 0 &&
            usable.h > 0) {
            // Shrinks but never enlarges, with the same factor for both sides. A fraction of 0.8
            // on 1000 usable rows allows 800, so a height of 1600 gets scale 0.5.
            const float scale =
                std::min(1.f, settings.displayFraction * static_cast<float>(usable.h) /
                                  static_cast<float>(height));
            width = std::max(1, static_cast<int>(std::lround(static_cast<float>(width) * scale)));
            height = std::max(1, static_cast<int>(std::lround(static_cast<float>(height) * scale)));
        }
        gl.window = SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                     SDL_WINDOWPOS_CENTERED, width, height, flags);
        if (!gl.window) {
            throw InvalidOperationError(Str("OpenGL back end: cannot open a ", settings.width,
                                            " x ", settings.height, " window (", SDL_GetError(),
                                            ")"));
        }
        // SDL rejects a minimum that is not positive, so a side left at 0 is passed as 1.
        if (settings.minimumWidth > 0 || settings.minimumHeight > 0) {
            SDL_SetWindowMinimumSize(gl.window, std::max(1, settings.minimumWidth),
                                     std::max(1, settings.minimumHeight));
        }
        // An API in the settings wins over the environment variable.
        const std::optional<GlApi> asked = settings.api ? settings.api : ApiFromEnvironment();
        std::string whyNot;
        // Without a choice, desktop GL is tried first and ES follows if that fails. A chosen API
        // is tried alone, so its failure is reported instead of being covered by the other.
        if (!asked || asked == GlApi::Core33) gl.CreateContext(GlApi::Core33, whyNot);
        if (!gl.context && asked != GlApi::Core33) gl.CreateContext(GlApi::Es3, whyNot);
        if (!gl.context) throw InvalidOperationError(Str("OpenGL back end: ", whyNot));
        if (settings.vsync) {
            // Adaptive vsync first, then plain vsync; without either the host paces frames.
            gl.vsync = SDL_GL_SetSwapInterval(-1) == 0 || SDL_GL_SetSwapInterval(1) == 0;
        } else {
            // Set explicitly, since the interval a driver starts with may not be 0.
            SDL_GL_SetSwapInterval(0);
        }
        const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
        // An ES version string begins with "OpenGL ES" by itself, so the prefix is added for
        // desktop GL alone. glGetString may return null, hence the fallbacks.
        gl.renderer =
            Str(renderer ? renderer : "unknown", ", ", gl.api == GlApi::Es3 ? "" : "OpenGL ",
                version ? version : "", " (", SDL_GetCurrentVideoDriver(), ")");
        gl.CreateObjects(settings.samples);
        // Allocates the targets now, so that a driver that cannot provide them fails here and not
        // in the first frame.
        gl.EnsureFramebuffer(targetSize());
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the cleanup has
        // to happen here.
        gl.Release();
        throw;
    }
}

GlRenderBackend::~GlRenderBackend() {
    const DriverScope driver;
    _impl->Release();
}

// Size of the drawable in pixels, at least 1 x 1, so callers can divide by it.
IVec2 GlRenderBackend::targetSize() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(_impl->window, &w, &h);
    return {std::max(1, w), std::max(1, h)};
}

// SDL's window size, passed on without the lower limit that targetSize has.
IVec2 GlRenderBackend::windowSize() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(_impl->window, &w, &h);
    return {w, h};
}

std::uint32_t GlRenderBackend::windowId() const noexcept {
    return SDL_GetWindowID(_impl->window);
}

void GlRenderBackend::SetTitle(std::string_view title) {
    // SDL needs a terminated string, which a string_view does not promise; the temporary copy
    // lives until the call returns.
    SDL_SetWindowTitle(_impl->window, std::string(title).c_str());
}

bool GlRenderBackend::vsync() const noexcept {
    // True only if vsync was asked for and the driver accepted one of the two intervals.
    return _impl->vsync;
}

const std::string& GlRenderBackend::rendererName() const noexcept {
    return _impl->renderer;
}

GlApi GlRenderBackend::api() const noexcept {
    return _impl->api;
}

// Call this before ImGui::NewFrame, with the ImGui context to be drawn current. Submit skips
// ImGui's data unless this has run for that same context.
void GlRenderBackend::PrepareImmediateGui() {
    const DriverScope driver;
    Impl& gl = *_impl;
    void* current = ImGui::GetCurrentContext();
    if (!current) return;
    gl.MakeCurrent();
    // A context not seen last time needs the renderer set up for it, with the shader version of
    // the API in use.
    if (gl.imguiContext != current) {
        ImGui_ImplOpenGL3_Init(gl.api == GlApi::Es3 ? "#version 300 es" : "#version 330 core");
        gl.imguiContext = current;
    } else if (!ImGui::GetIO().Fonts->TexID) {
        // The screens rebuilt their font (new characters): upload it again.
        ImGui_ImplOpenGL3_DestroyFontsTexture();
        ImGui_ImplOpenGL3_CreateFontsTexture();
    }
    ImGui_ImplOpenGL3_NewFrame();
}

// Has to run while the ImGui context it was set up for still exists and is current; otherwise it
// does nothing. A later PrepareImmediateGui sets the renderer up afresh.
void GlRenderBackend::ReleaseImmediateGui() {
    const DriverScope driver;
    Impl& gl = *_impl;
    if (!gl.imguiContext || ImGui::GetCurrentContext() != gl.imguiContext) return;
    gl.MakeCurrent();
    ImGui_ImplOpenGL3_Shutdown();
    gl.imguiContext = nullptr;
}

void GlRenderBackend::Submit(const RenderFrame& frame) {
    const DriverScope driver;
    Impl& gl = *_impl;
    gl.MakeCurrent();
    // Counted before any upload, so that what this frame draws is stamped with its own number.
    ++gl.frameNumber;
    // The targets follow the frame's size, not the window's; Present scales if the two differ.
    gl.EnsureFramebuffer({frame.width, frame.height});
    glBindFramebuffer(GL_FRAMEBUFFER, gl.framebuffer);
    glViewport(0, 0, gl.framebufferSize.x, gl.framebufferSize.y);
    glDisable(GL_CULL_FACE);  // meshes are drawn from both sides; mirrored transforms stay visible
    // Alpha has its own factors so that the target stays opaque. Drawing alpha 0.5 over 1 gives
    // 0.5 + 1 * 0.5 = 1, where the colour factors would give 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glClearColor(frame.backgroundColor.r, frame.backgroundColor.g, frame.backgroundColor.b, 1.f);
    // The clear would leave depth untouched with the mask off.
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    // Every flat vertex of the frame (world and overlay) in one upload.
    glBindBuffer(GL_ARRAY_BUFFER, gl.flatVbo);
    const std::size_t bytes = frame.vertices.size() * sizeof(Vertex);
    if (bytes > gl.flatCapacity) {
        // Grows like casterCapacity. The vertex array refers to the buffer by name, so new storage
        // needs no new attribute setup.
        gl.flatCapacity = std::max(bytes, gl.flatCapacity * 2);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(gl.flatCapacity), nullptr,
                     GL_STREAM_DRAW);
    }
    if (bytes > 0)
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), frame.vertices.data());

    // Drawn in the frame's order into one target, so a later camera lies over an earlier one where
    // their viewports overlap.
    for (const CameraPass& pass : frame.cameras) gl.DrawPass(frame, pass);

    glViewport(0, 0, gl.framebufferSize.x, gl.framebufferSize.y);
    const auto batchCount = static_cast<std::uint32_t>(frame.overlayBatches.size());
    // Batches before the split go under ImGui and the rest over it: with 5 batches and a split of
    // 3, batches 0 to 2 are below and 3 and 4 above. A value past the end puts all of them below.
    const std::uint32_t split = std::min(frame.firstBatchOverImmediateGui, batchCount);
    // Sets its whole state itself, since it runs once after the camera passes and once after
    // ImGui's renderer, which leave different state behind.
    const auto drawOverlay = [&](std::uint32_t first, std::uint32_t end) {
        if (first >= end) return;
        glBindFramebuffer(GL_FRAMEBUFFER, gl.framebuffer);
        glViewport(0, 0, gl.framebufferSize.x, gl.framebufferSize.y);
        glBindBuffer(GL_ARRAY_BUFFER, gl.flatVbo);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_SCISSOR_TEST);
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        // Overlay vertices are in frame pixels with the origin at the bottom left and y up. The
        // wide depth range keeps their z values from being clipped.
        const Mat4 pixels = glm::ortho(0.f, static_cast<float>(frame.width), 0.f,
                                       static_cast<float>(frame.height), -100000.f, 100000.f);
        glUseProgram(gl.flat.program);
        glUniformMatrix4fv(gl.flat.viewProjection, 1, GL_FALSE, &pixels[0][0]);
        glUniform1i(gl.flat.texture, 0);
        glActiveTexture(GL_TEXTURE0);
        gl.DrawFlat(first, end - first, frame.overlayBatches);
    };
    drawOverlay(0, split);
    if (frame.drawImmediateGui && gl.imguiContext &&
        ImGui::GetCurrentContext() == gl.imguiContext) {
        // Null until ImGui::Render has run, in which case the overlay is drawn without it.
        if (ImDrawData* data = ImGui::GetDrawData()) ImGui_ImplOpenGL3_RenderDrawData(data);
    }
    drawOverlay(split, batchCount);
    glBindVertexArray(0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, gl.framebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, gl.resolved);
    // Averages the samples into the single-sampled target. A multisampled source needs equal
    // rectangles on ES, so no scaling happens at this step.
    glBlitFramebuffer(0, 0, gl.framebufferSize.x, gl.framebufferSize.y, 0, 0, gl.framebufferSize.x,
                      gl.framebufferSize.y, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    gl.submitted = true;
    // Done after the drawing, when no reference from Upload is in use any more.
    if (gl.frameNumber % 120 == 0) gl.Evict();
}

// Returns the last submitted frame as tightly packed RGBA, top row first. Before the first Submit
// it sets the error, returns false and leaves the other outputs alone.
bool GlRenderBackend::ReadPixels(std::vector<std::uint8_t>& rgba, int& width, int& height,
                                 std::string& error) {
    const DriverScope driver;
    Impl& gl = *_impl;
    if (!gl.submitted) {
        error = "no frame has been drawn yet";
        return false;
    }
    gl.MakeCurrent();
    width = gl.framebufferSize.x;
    height = gl.framebufferSize.y;
    const auto rowBytes = static_cast<std::size_t>(width) * 4;
    gl.scratch.resize(rowBytes * static_cast<std::size_t>(height));
    // glReadPixels cannot read a multisampled framebuffer, so the resolved copy is read. The call
    // waits until the GPU has finished drawing it.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, gl.resolved);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, gl.scratch.data());
    rgba.resize(gl.scratch.size());
    for (int y = 0; y < height; ++y) {  // GL reads bottom row first
        std::copy_n(gl.scratch.data() + static_cast<std::size_t>(height - 1 - y) * rowBytes,
                    rowBytes, rgba.data() + static_cast<std::size_t>(y) * rowBytes);
    }
    return true;
}

// Blocks until the GPU has carried out the commands given so far.
void GlRenderBackend::Finish() {
    const DriverScope driver;
    _impl->MakeCurrent();
    glFinish();
}

// Shows the frame that Submit resolved last. It does not draw, so calling it again shows the same
// picture.
void GlRenderBackend::Present() {
    const DriverScope driver;
    Impl& gl = *_impl;
    gl.MakeCurrent();
    const IVec2 size = targetSize();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, gl.resolved);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // The window may have been resized since the frame was made; the picture is then stretched to
    // the drawable without smoothing. At equal sizes it is copied pixel for pixel.
    glBlitFramebuffer(0, 0, gl.framebufferSize.x, gl.framebufferSize.y, 0, 0, size.x, size.y,
                      GL_COLOR_BUFFER_BIT, GL_NEAREST);
    // With vsync on, this may wait for the display.
    SDL_GL_SwapWindow(gl.window);
}

}  // namespace engine
