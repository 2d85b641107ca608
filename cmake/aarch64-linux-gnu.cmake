# Cross build for arm64 Linux with Debian's cross compiler and the multiarch :arm64 -dev
# packages (scripts/setup.sh --arm64); the programs run under qemu-user (scripts/arm64-test.sh).
#   cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
# Libraries and their CMake packages in /usr/lib/aarch64-linux-gnu, never the host's.
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
# ctest runs the tests, and the tests run the game, through the emulator. The programs load
# the multiarch arm64 libraries (/lib/ld-linux-aarch64.so.1 and /usr/lib/aarch64-linux-gnu),
# not the cross compiler's copies under /usr/aarch64-linux-gnu (no -L): that loader with the
# multiarch C library, of another build, hangs in the first pthread_create.
# Mesa's llvmpipe crashes in its own compiled code under qemu-user; softpipe draws the same.
find_program(QEMU_AARCH64 qemu-aarch64)
if(QEMU_AARCH64)
  set(CMAKE_CROSSCOMPILING_EMULATOR env GALLIUM_DRIVER=softpipe "${QEMU_AARCH64}")
endif()
