# What `cmake --install` lays down: the SDK as a CMake package and a pkg-config file
# (component "sdk"), the game with its desktop files (component "game"), and the assets both
# read (component "data").

include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(GHOST_CMAKE_DIR "${CMAKE_INSTALL_LIBDIR}/cmake/ghost")
set(GHOST_SHARE_DIR "${CMAKE_INSTALL_DATADIR}/ghost")

set(ghost_sdk_targets ghost_engine ghost_networks ghost_tarn ghost_testing ghost_recast)
set_target_properties(ghost_engine PROPERTIES EXPORT_NAME engine)
set_target_properties(ghost_networks PROPERTIES EXPORT_NAME networks)
set_target_properties(ghost_tarn PROPERTIES EXPORT_NAME tarn)
set_target_properties(ghost_testing PROPERTIES EXPORT_NAME testing)
set_target_properties(ghost_recast PROPERTIES EXPORT_NAME recast)
install(TARGETS ${ghost_sdk_targets} EXPORT ghostTargets
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT sdk
    INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(EXPORT ghostTargets NAMESPACE ghost:: DESTINATION ${GHOST_CMAKE_DIR} COMPONENT sdk)

# The windowed front end, a set of its own: a studio that only runs headless needs no SDL.
set_target_properties(ghost_engine_sdl PROPERTIES EXPORT_NAME engine_sdl)
install(TARGETS ghost_engine_sdl EXPORT ghostWindowTargets
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT sdk
    INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(EXPORT ghostWindowTargets NAMESPACE ghost:: DESTINATION ${GHOST_CMAKE_DIR} COMPONENT sdk)

# The public surface only: the engine's classes (not its private implementation), the SDL
# front end, the SDK's facades and ad layer base, the headless test support. Paths stay
# those of the tree, so code written against the tree compiles against the package.
install(DIRECTORY engine/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/engine COMPONENT sdk
    FILES_MATCHING PATTERN "*.h"
    PATTERN "EngineImpl.h" EXCLUDE)
file(GLOB ghost_sdk_headers "${PROJECT_SOURCE_DIR}/sdk/*.h")
install(FILES ${ghost_sdk_headers} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/sdk COMPONENT sdk)
file(GLOB ghost_advert_headers "${PROJECT_SOURCE_DIR}/sdk/advertisement/*.h")
install(FILES ${ghost_advert_headers} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/sdk/advertisement
    COMPONENT sdk)
file(GLOB ghost_testing_headers "${PROJECT_SOURCE_DIR}/testing/*.h")
install(FILES ${ghost_testing_headers} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/testing COMPONENT sdk)

# The configurations, texts and scene data the SDK and the game read at run time.
install(DIRECTORY assets/ DESTINATION ${GHOST_SHARE_DIR}/assets COMPONENT data)
install(FILES cmake/TestingAssets.cpp.in DESTINATION ${GHOST_SHARE_DIR}/testing RENAME TestingAssets.cpp
    COMPONENT sdk)

configure_package_config_file(cmake/ghostConfig.cmake.in
    "${PROJECT_BINARY_DIR}/ghostConfig.cmake"
    INSTALL_DESTINATION ${GHOST_CMAKE_DIR}
    PATH_VARS GHOST_SHARE_DIR)
write_basic_package_version_file("${PROJECT_BINARY_DIR}/ghostConfigVersion.cmake"
    VERSION ${PROJECT_VERSION}
    COMPATIBILITY SameMajorVersion)
install(FILES "${PROJECT_BINARY_DIR}/ghostConfig.cmake" "${PROJECT_BINARY_DIR}/ghostConfigVersion.cmake"
    DESTINATION ${GHOST_CMAKE_DIR} COMPONENT sdk)

configure_file(cmake/ghost.pc.in "${PROJECT_BINARY_DIR}/ghost.pc" @ONLY)
install(FILES "${PROJECT_BINARY_DIR}/ghost.pc" DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT sdk)

if(TARGET ghost)
    install(TARGETS ghost RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT game)
    install(FILES data/com.moltrix.ghost.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
        COMPONENT game)
    install(FILES data/com.moltrix.ghost.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo
        COMPONENT game)
    install(FILES data/icons/com.moltrix.ghost.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT game)
    # The manual page is --help-all itself (every command's options), so it cannot drift from it;
    # made only where help2man is.
    find_program(HELP2MAN help2man)
    if(HELP2MAN)
        add_custom_command(OUTPUT "${PROJECT_BINARY_DIR}/ghost.1"
            COMMAND ${HELP2MAN} --no-info --section=1 --name "a casual ghost game for the Linux desktop"
                --help-option=--help-all --output "${PROJECT_BINARY_DIR}/ghost.1" $<TARGET_FILE:ghost>
            DEPENDS ghost
            COMMENT "Writing the manual page from ghost --help-all")
        add_custom_target(ghost_man ALL DEPENDS "${PROJECT_BINARY_DIR}/ghost.1")
        if(TARGET ghost_tests_app)
            # The command line's tests read the page too.
            add_dependencies(ghost_tests_app ghost_man)
            target_compile_definitions(ghost_tests_app PRIVATE GHOST_MAN_PAGE="${PROJECT_BINARY_DIR}/ghost.1")
        endif()
        install(FILES "${PROJECT_BINARY_DIR}/ghost.1" DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT game)
    endif()
endif()

# A build tree finds its assets the way an installed tree does: share/ghost/assets beside
# the folder of the program, each entry a link to the sources' one, beside the baked meshes.
set(ghost_build_assets "${PROJECT_BINARY_DIR}/share/ghost/assets")
if(IS_SYMLINK "${ghost_build_assets}")
    file(REMOVE "${ghost_build_assets}")
endif()
file(MAKE_DIRECTORY "${ghost_build_assets}")
file(GLOB ghost_asset_entries RELATIVE "${PROJECT_SOURCE_DIR}/assets" LIST_DIRECTORIES true
    CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/assets/*")
list(REMOVE_ITEM ghost_asset_entries navmesh)
foreach(entry ${ghost_asset_entries})
    if(NOT IS_SYMLINK "${ghost_build_assets}/${entry}")
        file(CREATE_LINK "${PROJECT_SOURCE_DIR}/assets/${entry}" "${ghost_build_assets}/${entry}" SYMBOLIC)
    endif()
endforeach()

# Each package carries the licence in a folder of its own, so the two never share a file.
install(FILES LICENSE CHANGELOG.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/libghost-dev COMPONENT sdk)
if(TARGET ghost)
    install(FILES LICENSE CHANGELOG.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/ghost COMPONENT game)
endif()
