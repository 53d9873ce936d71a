# `make package`: Debian packages of what `cmake --install` lays down, one per component:
# "ghost" (the game, its desktop files and manual page), "libghost-dev" (the SDK: static
# libraries, headers, the CMake and pkg-config files) and "ghost-data" (the configurations,
# texts, levels and baked meshes that both read).

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ghost)
set(CPACK_PACKAGE_VENDOR "The ghost developers")
set(CPACK_PACKAGE_CONTACT "The ghost developers <feedback@ghost-game.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY "${PROJECT_BINARY_DIR}/packages")

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL game sdk data)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)

set(CPACK_DEBIAN_GAME_PACKAGE_NAME ghost)
set(CPACK_DEBIAN_GAME_PACKAGE_SECTION games)
# The program's shared libraries are found by dpkg-shlibdeps; the font and the opener are data
# and a program it starts, which no library scan can see.
set(CPACK_DEBIAN_GAME_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_GAME_PACKAGE_DEPENDS "ghost-data (= ${PROJECT_VERSION}), fonts-wqy-microhei, xdg-utils")
set(CPACK_COMPONENT_GAME_DESCRIPTION "Guide a little ghost through the night and spook every hunter")

set(CPACK_DEBIAN_SDK_PACKAGE_NAME libghost-dev)
set(CPACK_DEBIAN_SDK_PACKAGE_SECTION libdevel)
# Static archives: a studio's build links these, so it needs their libraries' headers too.
# The windowed front end (ghost::engine_sdl) links SDL2 and librsvg, and draws its texts with
# the font; the engine gzips and signs the analytics batches (zlib, libcrypto). A fresh machine
# gets all it needs to build a windowed game.
set(CPACK_DEBIAN_SDK_PACKAGE_DEPENDS
    "ghost-data (= ${PROJECT_VERSION}), libsqlite3-dev, libcurl4-openssl-dev, zlib1g-dev, libssl-dev, nlohmann-json3-dev, librecast-dev, pkg-config, libsdl2-dev, libsdl2-ttf-dev, libsdl2-mixer-dev, libsdl2-image-dev, librsvg2-dev, fonts-wqy-microhei")
set(CPACK_COMPONENT_SDK_DESCRIPTION "The ghost publisher SDK and the engine layer it runs on")

set(CPACK_DEBIAN_DATA_PACKAGE_NAME ghost-data)
set(CPACK_DEBIAN_DATA_PACKAGE_ARCHITECTURE all)
set(CPACK_COMPONENT_DATA_DESCRIPTION "Configurations, texts, levels and navigation meshes of the ghost game and SDK")

include(CPack)
