// Many small textured, lit batches drawn through the layer and through plain OpenGL; prints both
// steady frame times, the layer's first frame on a fresh device, and the GL calls and draws of a
// layer frame (counted by the layer in the benchmark build), with the machine's load average.
#include <d3d8.h>
#include <d3d8_counters.h>
#include <SDL.h>
#include <epoxy/gl.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
// Back buffer and framebuffer are Size pixels square; Grid 24 gives 576 batches, and each pass
// times Frames frames after five unmeasured warm-up frames.
const int Size = 256;
const int Grid = 24; // Grid x Grid batches of two triangles
const int Frames = 60;

struct Vertex
{
    // 32 bytes laid out to match D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1, so the GL pass reads
    // normal at offset 12 and texcoord at offset 24.
    float x, y, z, nx, ny, nz, u, v;
};

std::vector<Vertex> Geometry()
{
    // Every quad is the same 0.06-wide square at the origin facing -z; its place on screen comes
    // only from the world matrix set per batch, and batch i starts at vertex i * 4.
    std::vector<Vertex> v;
    const float s = 0.03f;
    for (int i = 0; i < Grid * Grid; ++i)
    {
        v.push_back({-s, s, 0, 0, 0, -1, 0, 0});
        v.push_back({s, s, 0, 0, 0, -1, 1, 0});
        v.push_back({-s, -s, 0, 0, 0, -1, 0, 1});
        v.push_back({s, -s, 0, 0, 0, -1, 1, 1});
    }
    return v;
}

// Column i % Grid and row i / Grid are spread evenly from -0.95 to 0.95: i = 0 lands at (-0.95,
// -0.95), i = 23 at x = 0.95, i = 575 at (0.95, 0.95).
void Offset(int i, float* x, float* y)
{
    *x = -0.95f + 1.9f * (float)(i % Grid) / (Grid - 1);
    *y = -0.95f + 1.9f * (float)(i / Grid) / (Grid - 1);
}

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

double LoadAverage()
{
    // Returns -1 when the file is missing or its first field cannot be parsed, and that value is
    // printed as it is.
    double load = -1.0;
    if (FILE* f = fopen("/proc/loadavg", "r"))
    {
        if (fscanf(f, "%lf", &load) != 1)
            load = -1.0;
        fclose(f);
    }
    return load;
}

unsigned long long Draws()
{
    // All draws the layer makes, as counted by its per-function GL call counters.
    return D3D8GL_GLCalls("glDrawArrays") + D3D8GL_GLCalls("glDrawElements") +
        D3D8GL_GLCalls("glDrawElementsBaseVertex");
}

// What the layer's measured frames took: the mean steady frame, the first frame, and GL calls and
// draws per steady frame.
struct LayerResult
{
    double frame;
    double first;
    double calls;
    double draws;
};

// Builds one managed vertex buffer and fixed lighting, then runs five warm-up frames and Frames
// timed ones; first is the time of frame -5 alone, and frame, calls and draws are averages over
// frames 0 to Frames - 1.
LayerResult LayerFrames(IDirect3DDevice8* device, IDirect3DTexture8** textures)
{
    std::vector<Vertex> geometry = Geometry();
    IDirect3DVertexBuffer8* vb = nullptr;
    device->CreateVertexBuffer((UINT)(geometry.size() * sizeof(Vertex)), D3DUSAGE_WRITEONLY,
        D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1, D3DPOOL_MANAGED, &vb);
    BYTE* data = nullptr;
    vb->Lock(0, 0, &data, 0);
    memcpy(data, geometry.data(), geometry.size() * sizeof(Vertex));
    vb->Unlock();
    D3DLIGHT8 light = {};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {1, 1, 1, 1};
    light.Direction = {0.3f, -0.3f, 1};
    device->SetLight(0, &light);
    device->LightEnable(0, TRUE);
    D3DMATERIAL8 material = {};
    material.Diffuse = {1, 0.8f, 0.6f, 1};
    device->SetMaterial(&material);
    device->SetRenderState(D3DRS_LIGHTING, TRUE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
    device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    device->SetVertexShader(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1);
    device->SetStreamSource(0, vb, sizeof(Vertex));
    LayerResult result = {};
    double total = 0;
    unsigned long long calls = 0, draws = 0;
    for (int frame = -5; frame < Frames; ++frame)
    {
        // Counters are read before the frame so each frame's difference can be added up; nullptr
        // asks for the total of all GL calls.
        unsigned long long callsBefore = D3D8GL_GLCalls(nullptr), drawsBefore = Draws();
        auto start = std::chrono::steady_clock::now();
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xff203040, 1.f, 0);
        device->BeginScene();
        for (int i = 0; i < Grid * Grid; ++i)
        {
            D3DMATRIX world = {};
            world._11 = world._22 = world._33 = world._44 = 1.f;
            // D3D matrices take the translation in the fourth row, _41 to _43.
            Offset(i, &world._41, &world._42);
            world._43 = 0.5f;
            device->SetTransform(D3DTS_WORLD, &world);
            // Cycling four textures makes every batch switch texture, as the plain pass also does.
            device->SetTexture(0, textures[i % 4]);
            device->DrawPrimitive(D3DPT_TRIANGLESTRIP, (UINT)i * 4, 2);
        }
        device->EndScene();
        // glFinish makes the timing include the GPU work, not just the time to submit it.
        glFinish();
        if (frame == -5)
        {
            result.first = Seconds(start);
        }
        if (frame >= 0)
        {
            total += Seconds(start);
            calls += D3D8GL_GLCalls(nullptr) - callsBefore;
            draws += Draws() - drawsBefore;
        }
    }
    // Texture and stream are unbound so the device holds nothing that is about to be released and
    // a second call starts from the same state.
    device->SetTexture(0, nullptr);
    device->SetStreamSource(0, nullptr, 0);
    vb->Release();
    result.frame = total / Frames;
    result.calls = (double)calls / Frames;
    result.draws = (double)draws / Frames;
    return result;
}

GLuint Program()
{
    // Negates y, and lights with a plain dot product against uLight, so the caller passes the
    // direction already negated; texcoords sit at location 8.
    const char* vs = "#version 330 core\n"
                     "layout(location = 0) in vec3 aPos;\nlayout(location = 1) in vec3 aNormal;\n"
                     "layout(location = 8) in vec2 aTex;\nuniform mat4 uWorld;\nuniform vec3 uLight;\n"
                     "uniform vec4 uMaterial;\nout vec4 vColor;\nout vec2 vTex;\n"
                     "void main() {\n    vec4 p = uWorld * vec4(aPos, 1.0);\n"
                     "    gl_Position = vec4(p.x, -p.y, p.z, p.w);\n"
                     "    vColor = vec4(uMaterial.rgb * max(dot(aNormal, uLight), 0.0), uMaterial.a);\n"
                     "    vTex = aTex;\n}\n";
    const char* fs = "#version 330 core\nin vec4 vColor;\nin vec2 vTex;\nuniform sampler2D uTex;\n"
                     "out vec4 color;\nvoid main() { color = texture(uTex, vTex) * vColor; }\n";
    GLuint program = glCreateProgram();
    const char* sources[2] = {vs, fs};
    GLenum types[2] = {GL_VERTEX_SHADER, GL_FRAGMENT_SHADER};
    for (int i = 0; i < 2; ++i)
    {
        GLuint shader = glCreateShader(types[i]);
        glShaderSource(shader, 1, &sources[i], nullptr);
        glCompileShader(shader);
        glAttachShader(program, shader);
        glDeleteShader(shader);
    }
    glLinkProgram(program);
    return program;
}

double PlainFrames()
{
    std::vector<Vertex> geometry = Geometry();
    GLuint vao, vbo, fbo, color, depth;
    // Geometry, textures and uniforms copy the layer pass, so the two timings differ only in the
    // path the draws take.
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenBuffers(1, &vbo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, geometry.size() * sizeof(Vertex), geometry.data(), GL_STATIC_DRAW);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), (void*)0);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), (void*)12);
    glVertexAttribPointer(8, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), (void*)24);
    // This context was used by the layer, so every array it may have left enabled is turned off
    // before the three attributes used here are turned on.
    for (GLuint i = 0; i < 16; ++i)
    {
        glDisableVertexAttribArray(i);
    }
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(8);
    GLuint textures[4];
    glGenTextures(4, textures);
    for (int t = 0; t < 4; ++t)
    {
        // Same texels as the D3D textures: 0x40 shifted into blue, green, red, then alpha, which
        // 0xff already fills, so texture 3 is black.
        std::vector<unsigned> texels(64 * 64, 0xff000000u | (0x40u << (t * 8)));
        glBindTexture(GL_TEXTURE_2D, textures[t]);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 64, 64, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, texels.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    }
    glGenTextures(1, &color);
    glBindTexture(GL_TEXTURE_2D, color);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, Size, Size, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    glGenRenderbuffers(1, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, Size, Size);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
    GLuint program = Program();
    glUseProgram(program);
    GLint world = glGetUniformLocation(program, "uWorld");
    // D3D lights a directional light with the negated direction, so (0.3, -0.3, 1) becomes (-0.3,
    // 0.3, -1); with normal (0, 0, -1) the dot product is 1.
    glUniform3f(glGetUniformLocation(program, "uLight"), -0.3f, 0.3f, -1.f);
    glUniform4f(glGetUniformLocation(program, "uMaterial"), 1.f, 0.8f, 0.6f, 1.f);
    glUniform1i(glGetUniformLocation(program, "uTex"), 0);
    // Unbinding sampler unit 0 lets each texture's own linear filter apply.
    glBindSampler(0, 0);
    glActiveTexture(GL_TEXTURE0);
    glViewport(0, 0, Size, Size);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDisable(GL_STENCIL_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    double total = 0;
    for (int frame = -5; frame < Frames; ++frame)
    {
        auto start = std::chrono::steady_clock::now();
        // Equals the layer's 0xff203040 clear colour: 0x20, 0x30 and 0x40 over 256.
        glClearColor(0.125f, 0.1875f, 0.25f, 1.f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        for (int i = 0; i < Grid * Grid; ++i)
        {
            float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0.5f, 1};
            // GL matrices are column-major, so the translation goes in m[12] to m[14], matching
            // _41 to _43.
            Offset(i, &m[12], &m[13]);
            glUniformMatrix4fv(world, 1, GL_FALSE, m);
            glBindTexture(GL_TEXTURE_2D, textures[i % 4]);
            glDrawArrays(GL_TRIANGLE_STRIP, i * 4, 4);
        }
        glFinish();
        if (frame >= 0)
        {
            total += Seconds(start);
        }
    }
    glDeleteProgram(program);
    glDeleteFramebuffers(1, &fbo);
    glDeleteRenderbuffers(1, &depth);
    glDeleteTextures(1, &color);
    glDeleteTextures(4, textures);
    glDeleteBuffers(1, &vbo);
    glDeleteVertexArrays(1, &vao);
    return total / Frames;
}
} // namespace

int main()
{
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    {
        fprintf(stderr, "no video: %s\n", SDL_GetError());
        return 1;
    }
    // Hidden window of the back-buffer size; its SDL pointer is passed to the device as the HWND.
    SDL_Window* window = SDL_CreateWindow("bench", 0, 0, Size, Size, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
    D3DPRESENT_PARAMETERS pp = {};
    pp.BackBufferWidth = Size;
    pp.BackBufferHeight = Size;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.Windowed = TRUE;
    pp.EnableAutoDepthStencil = TRUE;
    pp.AutoDepthStencilFormat = D3DFMT_D24S8;
    pp.hDeviceWindow = reinterpret_cast<HWND>(window);
    IDirect3DDevice8* device = nullptr;
    if (!window || !d3d ||
        d3d->CreateDevice(0, D3DDEVTYPE_HAL, pp.hDeviceWindow, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &device) !=
            D3D_OK)
    {
        fprintf(stderr, "no device\n");
        return 1;
    }
    IDirect3DTexture8* textures[4];
    for (int t = 0; t < 4; ++t)
    {
        device->CreateTexture(64, 64, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &textures[t]);
        D3DLOCKED_RECT locked;
        textures[t]->LockRect(0, &locked, nullptr, 0);
        for (int p = 0; p < 64 * 64; ++p)
        {
            static_cast<DWORD*>(locked.pBits)[p] = 0xff000000u | (0x40u << (t * 8));
        }
        textures[t]->UnlockRect(0);
    }
    // The layer goes first: the plain pass changes GL state behind the layer's back (its program and
    // vertex array stay bound), so a layer pass after it would not measure the layer. A first, unmeasured
    // layer pass grows the heap, so both measured passes run on the same warm heap.
    double load = LoadAverage();
    // Only the first-frame time of this call is kept; its steady frames run on the cold heap and
    // are thrown away.
    double first = LayerFrames(device, textures).first;
    LayerResult layer = LayerFrames(device, textures);
    double plain = PlainFrames(); // on the device's context, after the layer is done with it
    printf("batches per frame: %d\n", Grid * Grid);
    printf("layer first frame: %.3f ms\n", first * 1000.0);
    printf("layer frame:    %.3f ms\n", layer.frame * 1000.0);
    printf("plain GL frame: %.3f ms\n", plain * 1000.0);
    // Above 1 means a layer frame takes longer than the same work in plain GL.
    printf("ratio:          %.3f\n", layer.frame / plain);
    // Counts are printed only when the layer was built to keep them.
    if (D3D8GL_CountsGLCalls())
    {
        printf("layer GL calls per frame: %.0f\n", layer.calls);
        printf("layer draws per frame:    %.0f\n", layer.draws);
    }
    printf("load average:   %.2f before, %.2f after\n", load, LoadAverage());
    for (IDirect3DTexture8* texture : textures)
    {
        texture->Release();
    }
    device->Release();
    d3d->Release();
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
