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
    # GCC 12 reports std::string copies as overlapping at -O2 and above (GCC bug 105329),
    # and the std::function inside std::regex as maybe uninitialized (a GCC 12 false positive).
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
        target_compile_options(${target} PRIVATE -Wno-restrict -Wno-maybe-uninitialized)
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

# zarn_test(name SOURCES ... DEPENDS ... [LABELS ...] [RESOURCE_LOCK lock]):
# one GoogleTest suite. Tests sharing a lock never run at the same time.
function(zarn_test name)
    if(NOT ZARN_BUILD_TESTS)
        return()
    endif()
    cmake_parse_arguments(ARG "" "RESOURCE_LOCK" "SOURCES;DEPENDS;LABELS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} test_support GTest::gtest GTest::gtest_main GTest::gmock)
    zarn_warnings(${name})
    set(properties)
    if(ARG_LABELS)
        list(APPEND properties LABELS ${ARG_LABELS})
    endif()
    if(ARG_RESOURCE_LOCK)
        list(APPEND properties RESOURCE_LOCK ${ARG_RESOURCE_LOCK})
    endif()
    if(properties)
        gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES ${properties})
    else()
        gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST)
    endif()
endfunction()

# zarn_gui_test(name SOURCES ... DEPENDS ... [LABELS ...]): a GoogleTest suite
# of windows. Its main (tests/gui) creates the QApplication; the windows run on
# the offscreen platform, and the web engine without its sandbox (tests only).
function(zarn_gui_test name)
    if(NOT ZARN_BUILD_TESTS)
        return()
    endif()
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS;LABELS" ${ARGN})
    if(NOT TARGET zarn_gui_test_main)
        find_package(Qt6 REQUIRED COMPONENTS Widgets Test)
        add_library(zarn_gui_test_main STATIC
            ${PROJECT_SOURCE_DIR}/tests/gui/GuiTestMain.cpp
            ${PROJECT_SOURCE_DIR}/tests/gui/ModalDriver.cpp)
        target_include_directories(zarn_gui_test_main PUBLIC ${PROJECT_SOURCE_DIR}/tests)
        target_link_libraries(zarn_gui_test_main PUBLIC Qt6::Widgets Qt6::Test GTest::gtest GTest::gmock)
        zarn_warnings(zarn_gui_test_main)
    endif()
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} zarn_gui_test_main test_support)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
    zarn_warnings(${name})
    if(ARG_LABELS)
        gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES LABELS "${ARG_LABELS}")
    else()
        gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST)
    endif()
    # A list-valued property does not survive the discovery's argument
    # passing, so the environment is set on the discovered tests afterwards
    # (ctest includes this file after the discovery's own).
    set(environment_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_environment.cmake)
    file(CONFIGURE OUTPUT ${environment_file} CONTENT [=[
if(@name@_TESTS)
    set_tests_properties(${@name@_TESTS} PROPERTIES ENVIRONMENT
        "QT_QPA_PLATFORM=offscreen;QTWEBENGINE_DISABLE_SANDBOX=1;QTWEBENGINE_CHROMIUM_FLAGS=--no-sandbox")
endif()
]=] @ONLY)
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${environment_file})
endfunction()

# zarn_screenshots(name SOURCES ... DEPENDS ... [BUNDLE file BUNDLE_TARGET t]):
# a program that draws windows as images in build*/screenshots/, to be looked
# at, in the Japanese edition and with the overseas bundle the build makes:
# the launcher's, or the one `BUNDLE_TARGET` places at `BUNDLE`. Its main is
# ScreenshotMain (tests/gui); ctest runs it with the label "screenshots".
function(zarn_screenshots name)
    if(NOT ZARN_BUILD_TESTS)
        return()
    endif()
    cmake_parse_arguments(ARG "" "BUNDLE;BUNDLE_TARGET" "SOURCES;DEPENDS" ${ARGN})
    if(NOT ARG_BUNDLE)
        set(ARG_BUNDLE ${CMAKE_BINARY_DIR}/launcher/zarnlauncher_na.dll)
        set(ARG_BUNDLE_TARGET zarnlauncher_na_bundle)
    endif()
    if(NOT TARGET zarn_screenshot_main)
        find_package(Qt6 REQUIRED COMPONENTS Widgets)
        add_library(zarn_screenshot_main STATIC
            ${PROJECT_SOURCE_DIR}/tests/gui/ScreenshotMain.cpp
            ${PROJECT_SOURCE_DIR}/tests/gui/ScreenshotSet.cpp)
        target_include_directories(zarn_screenshot_main PUBLIC ${PROJECT_SOURCE_DIR}/tests)
        target_link_libraries(zarn_screenshot_main PUBLIC host Qt6::Widgets)
        zarn_warnings(zarn_screenshot_main)
    endif()
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} zarn_screenshot_main)
    zarn_warnings(${name})
    add_dependencies(${name} ${ARG_BUNDLE_TARGET})
    add_test(NAME ${name} COMMAND ${name} ${CMAKE_BINARY_DIR}/screenshots ${ARG_BUNDLE})
    set_tests_properties(${name} PROPERTIES LABELS screenshots ENVIRONMENT QT_QPA_PLATFORM=offscreen)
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

# zarn_windows_program(name OUTPUT file SOURCES ... [LIBRARIES ...] [ALL]):
# a small Windows console program in C, built from source with mingw-w64
# (static, wide-character main) into `file` by the custom target `name`.
# Without mingw-w64 it says so and makes no target: check if(TARGET name).
function(zarn_windows_program name)
    cmake_parse_arguments(ARG "ALL" "OUTPUT" "SOURCES;LIBRARIES" ${ARGN})
    find_program(ZARN_MINGW_GCC x86_64-w64-mingw32-gcc)
    if(NOT ZARN_MINGW_GCC)
        message(NOTICE "mingw-w64 is not installed (gcc-mingw-w64-x86-64, see scripts/setup.sh): "
                       "the Windows program ${name} is not built")
        return()
    endif()
    list(TRANSFORM ARG_SOURCES PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
    list(TRANSFORM ARG_LIBRARIES PREPEND -l)
    add_custom_command(OUTPUT ${ARG_OUTPUT}
        COMMAND ${ZARN_MINGW_GCC} -municode -static -O2 -Wall -Wextra -Werror -o ${ARG_OUTPUT}
                ${ARG_SOURCES} ${ARG_LIBRARIES}
        DEPENDS ${ARG_SOURCES}
        COMMENT "Building the Windows program ${name}"
        VERBATIM)
    set(all)
    if(ARG_ALL)
        set(all ALL)
    endif()
    add_custom_target(${name} ${all} DEPENDS ${ARG_OUTPUT})
endfunction()
