# Every library from outside is found here, once, and offered as an imported target.

find_package(Threads REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(CURL REQUIRED)
# Gzip and HMAC-SHA256 of the analytics batches: made by the uploads, checked by the collector.
find_package(ZLIB REQUIRED)
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
find_package(nlohmann_json 3.10 REQUIRED CONFIG)
find_package(CLI11 REQUIRED CONFIG)
find_package(PkgConfig REQUIRED)

# Recast/Detour ships no CMake config: headers live under recastnavigation/.
find_path(RECAST_INCLUDE_DIR Recast.h PATH_SUFFIXES recastnavigation REQUIRED)
find_library(RECAST_LIBRARY Recast REQUIRED)
find_library(DETOUR_LIBRARY Detour REQUIRED)
if(NOT TARGET ghost_recast)
    add_library(ghost_recast INTERFACE)
    target_include_directories(ghost_recast SYSTEM INTERFACE ${RECAST_INCLUDE_DIR})
    target_link_libraries(ghost_recast INTERFACE ${DETOUR_LIBRARY} ${RECAST_LIBRARY})
endif()

find_package(SDL2 REQUIRED CONFIG)
find_package(SDL2_ttf REQUIRED CONFIG)
find_package(SDL2_mixer REQUIRED CONFIG)
find_package(SDL2_image REQUIRED CONFIG)
# librsvg draws the game's SVG art; it brings cairo with it.
pkg_check_modules(RSVG REQUIRED IMPORTED_TARGET librsvg-2.0)

if(GHOST_TOP_LEVEL AND (GHOST_BUILD_TESTS OR GHOST_BUILD_BENCH))
    find_package(GTest REQUIRED)
endif()
# The collector's server, and local HTTP servers and clients of the tests, benchmarks and fuzz targets.
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
if(GHOST_TOP_LEVEL AND GHOST_BUILD_BENCH)
    find_package(benchmark REQUIRED)
endif()
