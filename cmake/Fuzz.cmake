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
# Controllers keep fields of their historic names that clang (not gcc) reports as unused.
add_compile_options(-Wno-unused-private-field)
add_link_options(-fsanitize=address,undefined)
