# libFuzzer builds (-DQUIBBET_FUZZ=ON with clang, see scripts/fuzz.sh): every source gets the
# fuzzer's coverage instrumentation and AddressSanitizer and UndefinedBehaviorSanitizer, so a
# fault anywhere the targets reach stops the run; the targets are in tests/fuzz/.
option(QUIBBET_FUZZ "Build the libFuzzer targets of tests/fuzz (needs clang)" OFF)
if(NOT QUIBBET_FUZZ)
  return()
endif()
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "QUIBBET_FUZZ needs clang (e.g. -DCMAKE_CXX_COMPILER=clang++-14), not ${CMAKE_CXX_COMPILER_ID}")
endif()
# clang 14 cannot assemble coroutines with both coverage and the function-type check.
add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize=function -fno-sanitize-recover=undefined
                    -fno-omit-frame-pointer)
# Library code is left out of the coverage feedback (tests/fuzz/coverage-ignore.txt): runs go
# twice as fast. The list's hash is on every command line, so editing it rebuilds everything.
set(_ignore "${CMAKE_SOURCE_DIR}/tests/fuzz/coverage-ignore.txt")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_ignore}")
file(MD5 "${_ignore}" _ignore_hash)
add_compile_options(-fsanitize-coverage-ignorelist=${_ignore} -DQUIBBET_FUZZ_IGNORELIST=${_ignore_hash})
# Controllers keep fields of their historic names that clang (not gcc) reports as unused.
add_compile_options(-Wno-unused-private-field)
add_link_options(-fsanitize=address,undefined)
