# The files Debian asks of a package beside the programs: the copyright and changelog, a man page
# for each program and the AppStream entry of the desktop program.
# Included by cmake/packaging.cmake on Linux.

include(cmake/package_options.cmake)
set(ZR8_PACKAGE_MAINTAINER "ORVAN ZR8 tool developers <zr8-test-tool@orvan.invalid>"
    CACHE STRING "The Debian package's maintainer, as \"Name <address>\"")
zr8_is_package_person("${ZR8_PACKAGE_MAINTAINER}" zr8_ok)
if(NOT zr8_ok)
    message(FATAL_ERROR "ZR8_PACKAGE_MAINTAINER must be \"Name <address>\", not \"${ZR8_PACKAGE_MAINTAINER}\"")
endif()
set(ZR8_PACKAGE_HOMEPAGE "" CACHE STRING
    "The project's web address for the package's Homepage field and the software centre (none when empty)")
zr8_is_package_homepage("${ZR8_PACKAGE_HOMEPAGE}" zr8_ok)
if(NOT zr8_ok)
    message(FATAL_ERROR "ZR8_PACKAGE_HOMEPAGE must be an http or https address, not \"${ZR8_PACKAGE_HOMEPAGE}\"")
endif()
string(REGEX REPLACE "/$" "" zr8_homepage "${ZR8_PACKAGE_HOMEPAGE}")

# The AppStream id, also the desktop file's name: the reverse of the domain of the developers'
# address. appstreamcli notes (an info, not a warning) that it knows no top-level domain
# "invalid"; the id is not made from ZR8_PACKAGE_MAINTAINER because software centres know an
# application by its id, which must stay the same from one release to the next.
set(ZR8_APPSTREAM_ID invalid.orvan.zr8_test_tool)

# The release date: the last commit's, so that the same sources make the same package; the
# time of the build when the sources are not a git checkout. SOURCE_DATE_EPOCH, when set, wins.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(zr8_epoch $ENV{SOURCE_DATE_EPOCH})
else()
    execute_process(COMMAND git -C ${PROJECT_SOURCE_DIR} log -1 --format=%ct
        OUTPUT_VARIABLE zr8_epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE zr8_git)
    if(NOT zr8_git EQUAL 0 OR NOT zr8_epoch MATCHES "^[0-9]+$")
        string(TIMESTAMP zr8_epoch "%s" UTC)
    endif()
endif()
set(zr8_saved_epoch "$ENV{SOURCE_DATE_EPOCH}")
set(ENV{SOURCE_DATE_EPOCH} ${zr8_epoch})
string(TIMESTAMP ZR8_RELEASE_DATE "%Y-%m-%d" UTC)
string(TIMESTAMP zr8_changelog_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(ENV{SOURCE_DATE_EPOCH} "${zr8_saved_epoch}")

set(zr8_deb_dir ${CMAKE_BINARY_DIR}/debian-files)
set(zr8_doc_dir ${CMAKE_INSTALL_DATADIR}/doc/zr8-test-tool)
find_program(ZR8_GZIP gzip REQUIRED)

# Copyright and changelog; the package's version is the project's own, no Debian revision, so
# Debian names its changelog changelog.gz.
add_custom_command(OUTPUT ${zr8_deb_dir}/copyright ${zr8_deb_dir}/changelog.gz
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/packaging/linux/debian_docs.py copyright
            ${PROJECT_SOURCE_DIR}/LICENSE.txt ${ZR8_PACKAGE_MAINTAINER} ${zr8_deb_dir}/copyright
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/packaging/linux/debian_docs.py changelog
            ${PROJECT_VERSION} ${ZR8_PACKAGE_MAINTAINER} ${zr8_changelog_date}
            ${zr8_deb_dir}/changelog
    COMMAND ${ZR8_GZIP} -9nf ${zr8_deb_dir}/changelog
    DEPENDS ${PROJECT_SOURCE_DIR}/packaging/linux/debian_docs.py ${PROJECT_SOURCE_DIR}/LICENSE.txt
    COMMENT "The Debian package's copyright and changelog"
    VERBATIM)
install(FILES ${zr8_deb_dir}/copyright ${zr8_deb_dir}/changelog.gz DESTINATION ${zr8_doc_dir})

# The man pages, written by help2man from each program's --help and --version, so that the page
# and the help never tell different things. The NAME line is the one thing help cannot give.
# help2man runs the program through a shell: the build folder must have no space in its path.
set(zr8_help_for_man ${PROJECT_SOURCE_DIR}/packaging/linux/help_for_man.py)
find_program(ZR8_HELP2MAN help2man REQUIRED)
set(zr8_man_pages)
foreach(entry
        "zr8-test-tool|bench test tool of the ORVAN ZR8 cockpit panels"
        "zr8-monitor|terminal monitor and end-of-line station for ZR8 panels"
        "zr8-decode|decode a byte stream recorded from a ZR8 panel mainboard"
        "zr8-results|every end-of-line station's runs in one store, and what they say"
        "zr8-panel-sim|virtual ZR8 panel mainboard on a pseudo-terminal")
    string(REPLACE "|" ";" entry "${entry}")
    list(GET entry 0 program)
    list(GET entry 1 whatis)
    set(page ${zr8_deb_dir}/man/${program}.1)
    add_custom_command(OUTPUT ${page}.gz
        COMMAND ${CMAKE_COMMAND} -E make_directory ${zr8_deb_dir}/man
        COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${zr8_epoch} TERM=dumb
                ${ZR8_HELP2MAN} --no-info --section=1 --name=${whatis}
                --source=ORVAN "--manual=ZR8 Test Tool" --output=${page}
                "${Python3_EXECUTABLE} ${zr8_help_for_man} $<TARGET_FILE:${program}>"
        COMMAND ${ZR8_GZIP} -9nf ${page}
        DEPENDS ${program} ${zr8_help_for_man}
        COMMENT "Man page of ${program} from its --help"
        VERBATIM)
    list(APPEND zr8_man_pages ${page}.gz)
endforeach()
install(FILES ${zr8_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The AppStream entry; with a homepage, also the screenshot, which must be a web address: the
# publisher puts docs/test-window.png beside the homepage.
set(ZR8_APPSTREAM_HOMEPAGE "")
if(zr8_homepage)
    string(CONCAT ZR8_APPSTREAM_HOMEPAGE
        "  <url type=\"homepage\">${zr8_homepage}</url>\n"
        "  <screenshots>\n"
        "    <screenshot type=\"default\">\n"
        "      <caption>The test window with a panel connected</caption>\n"
        "      <image>${zr8_homepage}/test-window.png</image>\n"
        "    </screenshot>\n"
        "  </screenshots>\n")
endif()
configure_file(${PROJECT_SOURCE_DIR}/packaging/linux/metainfo.xml.in
    ${zr8_deb_dir}/${ZR8_APPSTREAM_ID}.metainfo.xml @ONLY)
install(FILES ${zr8_deb_dir}/${ZR8_APPSTREAM_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

add_custom_target(zr8_debian_files ALL
    DEPENDS ${zr8_deb_dir}/copyright ${zr8_deb_dir}/changelog.gz ${zr8_man_pages})
