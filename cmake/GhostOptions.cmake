# Compile settings shared by every target of our own.

set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

# A studio that adds this tree to its own build keeps its own warning policy.
option(GHOST_WARNINGS_AS_ERRORS "Treat compiler warnings as errors" ${GHOST_TOP_LEVEL})

# Applies the house settings to one of our own targets: C++20 without extensions,
# warnings as errors (GHOST_WARNINGS_AS_ERRORS), includes rooted at the repository, the chosen sanitizers.
function(ghost_target_defaults target)
    set_target_properties(${target} PROPERTIES
        CXX_STANDARD 20
        CXX_STANDARD_REQUIRED ON
        CXX_EXTENSIONS OFF)
    get_target_property(kind ${target} TYPE)
    if(kind STREQUAL "INTERFACE_LIBRARY")
        return()
    endif()
    # No -Wnull-dereference: optimised builds report false positives inside the standard
    # library's own headers, and unoptimised builds never report anything with it.
    target_compile_options(${target} PRIVATE
        -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast
        -Wcast-align -Woverloaded-virtual -Wimplicit-fallthrough)
    if(GHOST_WARNINGS_AS_ERRORS)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
    # GCC 12's optimiser flags these inside the standard library's string and container
    # code; in optimised builds they stay warnings so a false positive cannot stop a build.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        target_compile_options(${target} PRIVATE
            $<$<NOT:$<CONFIG:Debug>>:-Wno-error=restrict -Wno-error=array-bounds
            -Wno-error=stringop-overflow -Wno-error=stringop-overread -Wno-error=maybe-uninitialized>)
    endif()
    target_include_directories(${target} PUBLIC
        $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}> $<INSTALL_INTERFACE:include>)
    ghost_target_sanitize(${target})
endfunction()

function(ghost_target_sanitize target)
    if(GHOST_SANITIZE)
        string(REPLACE ";" "," sanitizers "${GHOST_SANITIZE}")
        target_compile_options(${target} PRIVATE -fsanitize=${sanitizers} -fno-omit-frame-pointer)
        target_link_options(${target} PUBLIC -fsanitize=${sanitizers})
        if(sanitizers MATCHES "undefined")
            target_compile_options(${target} PRIVATE -fno-sanitize-recover=undefined)
        endif()
    endif()
endfunction()

# A layer library from every source under dir (subfolders in `exclude` left out), with its
# ghost:: alias. A layer without sources yet is an interface library, so the tree configures
# while it grows.
function(ghost_layer_library name alias dir)
    cmake_parse_arguments(ARG "" "" "EXCLUDE;LINK" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${dir}/*.cpp")
    foreach(ex ${ARG_EXCLUDE})
        list(FILTER sources EXCLUDE REGEX "^${dir}/${ex}/")
    endforeach()
    if(sources)
        add_library(${name} STATIC ${sources})
        ghost_target_defaults(${name})
        target_link_libraries(${name} PUBLIC ${ARG_LINK})
    else()
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>
            $<INSTALL_INTERFACE:include>)
        target_link_libraries(${name} INTERFACE ${ARG_LINK})
    endif()
    add_library(${alias} ALIAS ${name})
endfunction()
