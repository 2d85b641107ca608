// The X connection under an SDL window, kept in its own file because Xlib's macros (None,
// Bool, Status, ...) must not reach the engine's headers.
#include <SDL.h>
#include <SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <dlfcn.h>
#endif

namespace qb {

int x11ConnectionOf(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11 && info.info.x11.display)
        return ConnectionNumber(info.info.x11.display);
#else
    (void)window;
#endif
    return -1;
}

bool x11FillBackground(SDL_Window* window, Uint8 r, Uint8 g, Uint8 b) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11 || !info.info.x11.display)
        return false;
    // SDL loads Xlib itself; the program does not link it, so take the calls from SDL's copy.
    void* xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (!xlib) return false;
    auto setBackground = reinterpret_cast<decltype(&XSetWindowBackground)>(dlsym(xlib, "XSetWindowBackground"));
    auto clear = reinterpret_cast<decltype(&XClearWindow)>(dlsym(xlib, "XClearWindow"));
    auto flush = reinterpret_cast<decltype(&XFlush)>(dlsym(xlib, "XFlush"));
    bool ok = false;
    SDL_PixelFormat* format = SDL_AllocFormat(SDL_GetWindowPixelFormat(window));
    if (setBackground && clear && flush && format) {
        // The server paints the window in this colour from now on wherever the game has not
        // drawn (at once, while GL starts, and on every resize), instead of black.
        setBackground(info.info.x11.display, info.info.x11.window, SDL_MapRGB(format, r, g, b));
        clear(info.info.x11.display, info.info.x11.window);
        flush(info.info.x11.display);
        ok = true;
    }
    if (format) SDL_FreeFormat(format);
    dlclose(xlib);
    return ok;
#else
    (void)window, (void)r, (void)g, (void)b;
    return false;
#endif
}

}  // namespace qb
