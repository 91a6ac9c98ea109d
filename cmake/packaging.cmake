# Install rules and the packages made from them with CPack (scripts/package.sh):
#   Linux:   a .deb with the four programs and their man pages, the udev rule, the menu entry,
#            the software centre's entry, the icon, the docs, copyright and changelog;
#   Windows: a zip with the three programs, a README for Windows users and the licence.
# The version is the project's.
set(CPACK_PACKAGE_NAME zr8-test-tool)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR ${ZR8_VENDOR})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Bench test tool of the ORVAN ZR8 cockpit panels")
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_SOURCE_DIR}/build/packages)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE.txt)

if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND TARGET zr8-test-tool AND TARGET zr8-monitor)
    include(GNUInstallDirs)
    find_package(Python3 COMPONENTS Interpreter REQUIRED)
    include(cmake/debian_package_files.cmake)
    install(TARGETS zr8-test-tool zr8-monitor zr8-decode zr8-panel-sim zr8-results
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    # Where udev reads the rules that packages bring; /etc/udev/rules.d is the administrator's.
    install(FILES ${PROJECT_SOURCE_DIR}/link/posix/60-zr8-ftdi.rules
        DESTINATION lib/udev/rules.d)
    install(FILES ${PROJECT_SOURCE_DIR}/packaging/linux/${ZR8_APPSTREAM_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

    # The icon group's 32-bit images, one per size, in the hicolor theme.
    set(zr8_icon_sizes 16 24 32 48 64 72 128 256)
    set(zr8_icon_dir ${CMAKE_BINARY_DIR}/icons)
    set(zr8_icon_files)
    foreach(size ${zr8_icon_sizes})
        list(APPEND zr8_icon_files ${zr8_icon_dir}/${size}x${size}.png)
        install(FILES ${zr8_icon_dir}/${size}x${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME zr8-test-tool.png)
    endforeach()
    add_custom_command(OUTPUT ${zr8_icon_files}
        COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/packaging/linux/icon_pngs.py
                ${PROJECT_SOURCE_DIR}/resources/toolsicon.ico ${zr8_icon_dir}
        DEPENDS ${PROJECT_SOURCE_DIR}/packaging/linux/icon_pngs.py ${PROJECT_SOURCE_DIR}/tools/artgen/artgen.py
                ${PROJECT_SOURCE_DIR}/resources/toolsicon.ico
        COMMENT "Icon images for the desktop's icon theme"
        VERBATIM)
    add_custom_target(zr8_icons ALL DEPENDS ${zr8_icon_files})

    # The licence is in the copyright file, as Debian has it.
    install(FILES ${PROJECT_SOURCE_DIR}/docs/monitor.md ${PROJECT_SOURCE_DIR}/docs/capture-format.md
                  ${PROJECT_SOURCE_DIR}/docs/results.md
                  ${PROJECT_SOURCE_DIR}/link/posix/PORTS.md
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/zr8-test-tool)
    # The group rule is an opt-in: beside the documentation, for the administrator to copy.
    install(FILES ${PROJECT_SOURCE_DIR}/link/posix/61-zr8-ftdi-plugdev.rules
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/zr8-test-tool)

    set(CPACK_GENERATOR DEB)
    set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
    set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ZR8_PACKAGE_MAINTAINER}")
    if(ZR8_PACKAGE_HOMEPAGE)
        set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${ZR8_PACKAGE_HOMEPAGE}")
    endif()
    # The long description; CPack puts the summary in front as the short one. Debian wants
    # every line within 80 characters.
    string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
        "Finds the panel's mainboard on a COM port or an FTDI USB adapter, shows\n"
        "live every switch, selector, trim wheel and lever the panel modules\n"
        "report, lists the modules with their versions and drives the outputs.\n"
        "With zr8-monitor for terminals and end-of-line checks, zr8-results for\n"
        "the stations' runs in one store, zr8-decode for recorded streams and\n"
        "zr8-panel-sim, a virtual mainboard on a pty.")
    # Stripped as Debian strips: also the compiler's .comment notes, which nothing reads.
    find_program(ZR8_STRIP NAMES ${CMAKE_STRIP} strip REQUIRED)
    install(CODE "
        foreach(program zr8-test-tool zr8-monitor zr8-decode zr8-panel-sim zr8-results)
            execute_process(COMMAND \"${ZR8_STRIP}\" --remove-section=.comment --remove-section=.note
                    --strip-unneeded \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/\${program}\"
                COMMAND_ERROR_IS_FATAL ANY)
        endforeach()")
    # The libraries the programs link, as Debian's packages provide them.
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    include(CPack)
elseif(WIN32 AND TARGET zr8-test-tool AND TARGET zr8-monitor)
    install(TARGETS zr8-test-tool zr8-monitor zr8-decode RUNTIME DESTINATION .)
    install(FILES ${PROJECT_SOURCE_DIR}/packaging/windows/README.txt
                  ${PROJECT_SOURCE_DIR}/LICENSE.txt
        DESTINATION .)
    set(CPACK_GENERATOR ZIP)
    # The packaged programs without their debug sections (CMAKE_STRIP, the MinGW strip); the
    # build tree keeps the full ones for debugging and the tests.
    set(CPACK_STRIP_FILES ON)
    set(CPACK_PACKAGE_FILE_NAME zr8-test-tool-${PROJECT_VERSION}-windows-x64)
    set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
    include(CPack)
endif()
