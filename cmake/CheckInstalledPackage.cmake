# Installs a built tree into a fresh prefix, then builds and tests the studio example against
# it and runs the installed game from there, so the package cannot rot unnoticed.
#   cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DWORK_DIR=... [-DCXX=...] -P CheckInstalledPackage.cmake

foreach(var BUILD_DIR SOURCE_DIR WORK_DIR)
    if(NOT ${var})
        message(FATAL_ERROR "CheckInstalledPackage: ${var} is not set")
    endif()
endforeach()

function(run_step what)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "${what} failed (${rc}):\n${out}")
    endif()
    set(step_output "${out}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE "${WORK_DIR}")
set(prefix "${WORK_DIR}/prefix")
run_step("install" ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${prefix}")

foreach(internal engine/EngineImpl.h sdk/bridge networks game app)
    if(EXISTS "${prefix}/include/${internal}")
        message(FATAL_ERROR "an internal header path was installed: include/${internal}")
    endif()
endforeach()

set(compiler_args)
if(CXX)
    list(APPEND compiler_args -DCMAKE_CXX_COMPILER=${CXX})
endif()
run_step("configuring the example" ${CMAKE_COMMAND} -S "${SOURCE_DIR}/examples/studio-game"
    -B "${WORK_DIR}/example" -G Ninja -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_PREFIX_PATH=${prefix}" ${compiler_args})
run_step("building the example" ${CMAKE_COMMAND} --build "${WORK_DIR}/example" --parallel 2)
run_step("testing the example" ${CMAKE_CTEST_COMMAND} --test-dir "${WORK_DIR}/example" --output-on-failure)
# The program itself, from a folder with no assets: only the package's GHOST_ASSETS_DIR holds them.
file(MAKE_DIRECTORY "${WORK_DIR}/elsewhere")
execute_process(COMMAND "${WORK_DIR}/example/studio-game" --data-dir "${WORK_DIR}/studio-data"
    WORKING_DIRECTORY "${WORK_DIR}/elsewhere" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT out MATCHES "interstitials shown: 1, finished: 1" OR err MATCHES "[Cc]an not find")
    message(FATAL_ERROR "the example's program did not run against the package (${rc}):\n${out}${err}")
endif()
if(NOT EXISTS "${WORK_DIR}/studio-data/prefs.db")
    message(FATAL_ERROR "the example's program kept nothing in its own data folder")
endif()

# The quick start's program, as the page tells a studio to build it; its data in a home of
# the check's own.
run_step("configuring the quick start" ${CMAKE_COMMAND} -S "${SOURCE_DIR}/examples/quick-start"
    -B "${WORK_DIR}/quick-start" -G Ninja -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_PREFIX_PATH=${prefix}" ${compiler_args})
run_step("building the quick start" ${CMAKE_COMMAND} --build "${WORK_DIR}/quick-start")
execute_process(COMMAND ${CMAKE_COMMAND} -E env "XDG_DATA_HOME=${WORK_DIR}/home/data"
        "XDG_CONFIG_HOME=${WORK_DIR}/home/config" "XDG_STATE_HOME=${WORK_DIR}/home/state"
        "${WORK_DIR}/quick-start/my-game"
    WORKING_DIRECTORY "${WORK_DIR}/elsewhere" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT out MATCHES "the interstitial ran to its end" OR NOT EXISTS "${WORK_DIR}/home/data/my-game/events.db")
    message(FATAL_ERROR "the quick start's program did not run against the package (${rc}):\n${out}${err}")
endif()

# A headless engine built against the package reads the installed assets by default, not the
# folder the package was built from.
file(WRITE "${WORK_DIR}/probe/CMakeLists.txt" "cmake_minimum_required(VERSION 3.25)
project(probe LANGUAGES CXX)
find_package(ghost CONFIG REQUIRED)
add_executable(probe main.cpp)
target_compile_features(probe PRIVATE cxx_std_20)
target_link_libraries(probe PRIVATE ghost::testing)
")
file(WRITE "${WORK_DIR}/probe/main.cpp" "#include <iostream>
#include \"testing/HeadlessEngine.h\"
int main() { std::cout << ghost::testing::sourceAssetsDir().string(); }
")
run_step("configuring the assets probe" ${CMAKE_COMMAND} -S "${WORK_DIR}/probe" -B "${WORK_DIR}/probe/build"
    -G Ninja "-DCMAKE_PREFIX_PATH=${prefix}" ${compiler_args})
run_step("building the assets probe" ${CMAKE_COMMAND} --build "${WORK_DIR}/probe/build")
run_step("running the assets probe" "${WORK_DIR}/probe/build/probe")
file(REAL_PATH "${step_output}" probed)
file(REAL_PATH "${prefix}/share/ghost/assets" installed)
if(NOT probed STREQUAL installed)
    message(FATAL_ERROR "ghost::testing defaults to ${step_output}, not to the installed ${installed}")
endif()

set(ENV{PKG_CONFIG_PATH} "${prefix}/lib/pkgconfig")
run_step("pkg-config" pkg-config --libs --cflags ghost)
if(NOT step_output MATCHES "-lghost_tarn" OR NOT step_output MATCHES "${prefix}")
    message(FATAL_ERROR "pkg-config gave: ${step_output}")
endif()

# From a folder with no assets of its own, so only the installed copy can be found.
if(NOT EXISTS "${prefix}/include/engine/sdl/FrontEnd.h" OR NOT EXISTS "${prefix}/lib/libghost_engine_sdl.a")
    message(FATAL_ERROR "the windowed front end was not installed")
endif()
if(EXISTS "${prefix}/bin/ghost")
    execute_process(COMMAND "${prefix}/bin/ghost" --headless --frames 10 --data-dir "${WORK_DIR}/data"
        WORKING_DIRECTORY "${WORK_DIR}/elsewhere" RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "the installed ghost exited with ${rc}")
    endif()
    # The placements come from the installed adcfg.json: nothing else holds them.
    execute_process(COMMAND "${prefix}/bin/ghost" --data-dir "${WORK_DIR}/data" ads --seconds 1
        WORKING_DIRECTORY "${WORK_DIR}/elsewhere" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT rc EQUAL 0 OR NOT out MATCHES "levelend_it")
        message(FATAL_ERROR "the installed ghost did not find its installed assets (${rc}):\n${out}${err}")
    endif()
endif()
file(REMOVE_RECURSE "${WORK_DIR}")
