# Installing the game like a desktop app: `cmake --install` lays out <prefix>/bin/playroom and
# <prefix>/share/playroom/assets (the binary finds them relative to itself, so the tree can
# move), the desktop entry, the icons rendered from our SVG art, and the AppStream metainfo
# with screenshots made by the game's own screenshot option. `cpack -G DEB` packages it.
# The sound clips are not installed: the game synthesises them from the recipes in the assets
# into the user's cache on its first start.
include(GNUInstallDirs)

set(PLAYROOM_APP_ID org.playroom.Playroom)
# Where the screenshots are published (AppStream asks for web addresses); they are built into
# <build>/screenshots and installed under share/playroom/screenshots.
set(PLAYROOM_SCREENSHOT_URL "https://playroom.example/screenshots" CACHE STRING
    "Web address under which the AppStream screenshots are published")

# Icons, rendered at build time from the SVG the game uses.
add_executable(playroom_icon ${CMAKE_SOURCE_DIR}/tools/icon/render_icon.cpp)
target_link_libraries(playroom_icon PRIVATE platform)
set(icon_svg ${CMAKE_SOURCE_DIR}/assets/art/icon/app_icon.svg)
set(icon_outputs)
foreach(size 16 24 32 48 64 128 256 512)
  set(png ${CMAKE_BINARY_DIR}/icons/${size}x${size}/${PLAYROOM_APP_ID}.png)
  add_custom_command(
    OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/${size}x${size}
    COMMAND playroom_icon ${icon_svg} ${png} ${size}
    DEPENDS ${icon_svg} playroom_icon
    COMMENT "Rendering the ${size} px icon"
    VERBATIM)
  list(APPEND icon_outputs ${png})
  install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(playroom_icons ALL DEPENDS ${icon_outputs})
install(FILES ${icon_svg} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${PLAYROOM_APP_ID}.svg)

# Screenshots by the game itself, headless, with a fresh data folder.
set(shots_dir ${CMAKE_BINARY_DIR}/screenshots)
set(shot_outputs)
function(playroom_screenshot name at until)
  add_custom_command(
    OUTPUT ${shots_dir}/${name}.png
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${shots_dir}/data-${name}
    COMMAND playroom --headless --size 1280x720 ${ARGN} --seconds ${until}
            --data-dir ${shots_dir}/data-${name} --screenshot ${at}:${shots_dir}/${name}.png
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${shots_dir}/data-${name}
    DEPENDS playroom
    COMMENT "Taking the ${name} screenshot"
    VERBATIM)
  set(shot_outputs ${shot_outputs} ${shots_dir}/${name}.png PARENT_SCOPE)
endfunction()
playroom_screenshot(menu 5.5 6)
playroom_screenshot(halves 3.5 4 --scene halves)
add_custom_target(playroom_screenshots ALL DEPENDS ${shot_outputs})
install(FILES ${shot_outputs} DESTINATION ${CMAKE_INSTALL_DATADIR}/playroom/screenshots)

install(TARGETS playroom RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/assets/ DESTINATION ${CMAKE_INSTALL_DATADIR}/playroom/assets
        PATTERN "README.md" EXCLUDE)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/linux/${PLAYROOM_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
configure_file(${CMAKE_SOURCE_DIR}/packaging/linux/${PLAYROOM_APP_ID}.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/${PLAYROOM_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/${PLAYROOM_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The Debian package: run-time libraries found by dpkg-shlibdeps, fonts from Debian's packages.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME playroom)
set(CPACK_PACKAGE_VENDOR "Playroom developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Fifteen short touch games for pre-school children")
set(CPACK_PACKAGE_DESCRIPTION
    "Short, friendly mini-games for children from two to five years old behind one scrolling\nmenu, with the adult options behind a parent gate. Eleven languages, no network needed.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Playroom developers <developers@playroom.example>")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-comfortaa, fonts-dejavu-core")
include(CPack)
