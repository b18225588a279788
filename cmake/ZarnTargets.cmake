# Build settings shared by every target of our own. Third-party code (Lua) does
# not go through these, so its warnings never fail our build.

if(ZARN_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
endif()

# Fuzzing needs clang's libFuzzer. Everything of ours gets coverage
# instrumentation and the sanitizers, so the fuzzers see inside the libraries.
if(ZARN_FUZZ)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        set(ZARN_FUZZ_ACTIVE ON)
        add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                            -fno-sanitize-recover=undefined)
        add_link_options(-fsanitize=address,undefined)
        add_custom_target(fuzzers)
    else()
        message(WARNING "ZARN_FUZZ needs clang (-DCMAKE_CXX_COMPILER=clang++); no fuzzers are built")
    endif()
endif()

function(zarn_warnings target)
    target_compile_options(${target} PRIVATE
        -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast
        -Wcast-align -Woverloaded-virtual -Werror)
    # GCC 12 reports std::string copies as overlapping at -O2 and above (GCC bug 105329).
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
        target_compile_options(${target} PRIVATE -Wno-restrict)
    endif()
endfunction()

# zarn_library(name SOURCES ... DEPENDS ...): a static library of one folder.
# Public headers live in include/, so a library can only reach the headers of
# the libraries it names in DEPENDS.
function(zarn_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS;PRIVATE_DEPENDS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
    target_link_libraries(${name} PUBLIC ${ARG_DEPENDS} PRIVATE ${ARG_PRIVATE_DEPENDS})
    zarn_warnings(${name})
endfunction()

# zarn_test(name SOURCES ... DEPENDS ... [LABELS ...]): one GoogleTest suite.
function(zarn_test name)
    if(NOT ZARN_BUILD_TESTS)
        return()
    endif()
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS;LABELS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} test_support GTest::gtest GTest::gtest_main GTest::gmock)
    zarn_warnings(${name})
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES LABELS "${ARG_LABELS}")
endfunction()

# zarn_fuzzer(name SOURCES ... DEPENDS ...): one libFuzzer target, named
# *_fuzzer so scripts/fuzz.sh finds it. Nothing unless ZARN_FUZZ is on with
# clang. The "fuzzers" target builds them all.
function(zarn_fuzzer name)
    if(NOT ZARN_FUZZ_ACTIVE)
        return()
    endif()
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_DEPENDS})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    zarn_warnings(${name})
    add_dependencies(fuzzers ${name})
endfunction()
