// The X connection under an SDL window, kept in its own file because Xlib's macros (None,
// Bool, Status, ...) must not reach the engine's headers.
#include <SDL.h>
#include <SDL_syswm.h>

#include <bit>
#include <cstdint>
#include <vector>

#include "platform/app/WindowSplash.h"

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xutil.h>
#include <dlfcn.h>
#endif

namespace qb {

// The file descriptor of the window's X connection, or -1 when the window is not on X11. It
// belongs to the Display, so the caller must not close it.
int x11ConnectionOf(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    // SDL reads the version to learn which layout of the struct the caller was built with, so it
    // must be filled in before the query.
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11 && info.info.x11.display)
        return ConnectionNumber(info.info.x11.display);
#else
    (void)window;
#endif
    return -1;
}

// Returns true once the colour has been sent, and false when the window is not on X11 or Xlib's
// calls cannot be found.
bool x11FillBackground(SDL_Window* window, Uint8 r, Uint8 g, Uint8 b) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11 || !info.info.x11.display)
        return false;
    // SDL loads Xlib itself; the program does not link it, so take the calls from SDL's copy.
    void* xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    // RTLD_NOLOAD gives a handle only if the library is already in the process, so null means
    // there is no copy to share. A handle that is returned counts as a reference and needs the
    // dlclose below.
    if (!xlib) return false;
    auto setBackground = reinterpret_cast<decltype(&XSetWindowBackground)>(dlsym(xlib, "XSetWindowBackground"));
    auto clear = reinterpret_cast<decltype(&XClearWindow)>(dlsym(xlib, "XClearWindow"));
    auto flush = reinterpret_cast<decltype(&XFlush)>(dlsym(xlib, "XFlush"));
    bool ok = false;
    // X wants a raw pixel value, so the colour is packed in the window's own format.
    SDL_PixelFormat* format = SDL_AllocFormat(SDL_GetWindowPixelFormat(window));
    if (setBackground && clear && flush && format) {
        // The server paints the window in this colour from now on wherever the game has not
        // drawn (at once, while GL starts, and on every resize), instead of black.
        setBackground(info.info.x11.display, info.info.x11.window, SDL_MapRGB(format, r, g, b));
        // Setting the background changes no pixels by itself; clearing makes the server paint it
        // now.
        clear(info.info.x11.display, info.info.x11.window);
        // Xlib buffers requests, and without the flush they could wait until something else uses
        // the connection.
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

// Paints the splash at the window's present size and sends it through plain Xlib, with no GL
// involved. True means the picture was sent; on false nothing was drawn.
bool x11PutSplash(SDL_Window* window, const SplashLook& look, float fill) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11 || !info.info.x11.display)
        return false;
    Display* dpy = info.info.x11.display;
    const ::Window xw = info.info.x11.window;
    void* xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (!xlib) return false;
    auto getAttributes = reinterpret_cast<decltype(&XGetWindowAttributes)>(dlsym(xlib, "XGetWindowAttributes"));
    auto createImage = reinterpret_cast<decltype(&XCreateImage)>(dlsym(xlib, "XCreateImage"));
    auto putImage = reinterpret_cast<decltype(&XPutImage)>(dlsym(xlib, "XPutImage"));
    auto createGc = reinterpret_cast<decltype(&XCreateGC)>(dlsym(xlib, "XCreateGC"));
    auto freeGc = reinterpret_cast<decltype(&XFreeGC)>(dlsym(xlib, "XFreeGC"));
    auto flush = reinterpret_cast<decltype(&XFlush)>(dlsym(xlib, "XFlush"));
    bool ok = false;
    XWindowAttributes at{};
    // The order matters: the calls are checked before getAttributes is used, and `at` is read only
    // after it succeeded. TrueColor is required because there a pixel value can be built directly
    // from the channel masks.
    if (getAttributes && createImage && putImage && createGc && freeGc && flush && getAttributes(dpy, xw, &at) &&
        at.visual && at.visual->c_class == TrueColor && at.width > 0 && at.height > 0 && (at.depth == 24 || at.depth == 32)) {
        const SplashImage img = paintSplash(look, {at.width, at.height}, fill);
        // Pixels in the window's own layout: each channel where its mask says.
        const unsigned long masks[3] = {at.visual->red_mask, at.visual->green_mask, at.visual->blue_mask};
        std::uint32_t mask[3];
        int shift[3], drop[3];
        for (int k = 0; k < 3; ++k) {
            mask[k] = static_cast<std::uint32_t>(masks[k]);
            // The shift is the position of the mask's lowest bit, and the drop is how many low
            // bits of an 8-bit channel do not fit. Mask 0xFF0000 gives shift 16 and drop 0; a
            // five-bit mask 0xF800 gives 11 and 3, so 255 becomes 31.
            shift[k] = std::countr_zero(mask[k]);
            drop[k] = 8 - std::min(std::popcount(mask[k]), 8);
        }
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(at.width) * at.height);
        for (std::size_t i = 0; i < pixels.size(); ++i) {
            const std::uint8_t* p = &img.rgb[i * 3];
            // With masks 0xFF0000, 0xFF00 and 0xFF, the colour (200, 100, 50) becomes 0xC86432.
            pixels[i] = (((static_cast<std::uint32_t>(p[0]) >> drop[0]) << shift[0]) & mask[0]) |
                        (((static_cast<std::uint32_t>(p[1]) >> drop[1]) << shift[1]) & mask[1]) |
                        (((static_cast<std::uint32_t>(p[2]) >> drop[2]) << shift[2]) & mask[2]);
        }
        // The XImage refers to the vector's memory without copying it, so `pixels` must live until
        // the image has been sent.
        XImage* image = createImage(dpy, at.visual, static_cast<unsigned>(at.depth), ZPixmap, 0,
                                    reinterpret_cast<char*>(pixels.data()), static_cast<unsigned>(at.width),
                                    static_cast<unsigned>(at.height), 32, 0);
        // Goes on only if Xlib's layout equals the vector's: four bytes a pixel and no padding, so
        // 400 bytes for a row of 100. A server may store depth 24 differently.
        if (image && image->bits_per_pixel == 32 && image->bytes_per_line == at.width * 4) {
            // The pixels are whole words in this machine's byte order, while XCreateImage assumes
            // the server's. Naming ours lets Xlib swap the bytes when the two differ.
            image->byte_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
            GC gc = createGc(dpy, xw, 0, nullptr);
            putImage(dpy, xw, gc, image, 0, 0, 0, 0, static_cast<unsigned>(at.width), static_cast<unsigned>(at.height));
            freeGc(dpy, gc);
            flush(dpy);
            ok = true;
        }
        // Runs also when the layout was refused. XDestroyImage frees the data it points to, which
        // here is the vector's, so the pointer is cleared first.
        if (image) {
            image->data = nullptr;  // the pixels are ours
            XDestroyImage(image);
        }
    }
    // Gives back just the reference taken above; SDL's own keeps the library loaded.
    dlclose(xlib);
    return ok;
#else
    (void)window, (void)look, (void)fill;
    return false;
#endif
}

}  // namespace qb
