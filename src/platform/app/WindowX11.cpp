// The X connection under an SDL window, kept in its own file because Xlib's macros (None,
// Bool, Status, ...) must not reach the engine's headers.
#include <SDL.h>
#include <SDL_syswm.h>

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

}  // namespace qb
