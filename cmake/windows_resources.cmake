# The application manifest and the version record of every Windows program, generated from the
# project's version, vendor and licence so that nothing is written twice.
set(ZR8_PRODUCT_NAME "ORVAN ZR8 Test Tool")
# The copyright line of the licence, as Explorer's file properties show it.
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE.txt ZR8_COPYRIGHT REGEX "^Copyright " LIMIT_COUNT 1)
if(NOT ZR8_COPYRIGHT)
    message(FATAL_ERROR "LICENSE.txt has no line that starts with \"Copyright \"")
endif()
string(REPLACE "\"" "\"\"" ZR8_COPYRIGHT "${ZR8_COPYRIGHT}")
set(ZR8_RC_MANIFEST ${PROJECT_SOURCE_DIR}/resources/program.manifest)

function(zr8_windows_program_resources target description)
    set(ZR8_RC_TARGET ${target})
    set(ZR8_RC_DESCRIPTION "${description}")
    set(rc ${CMAKE_BINARY_DIR}/generated/${target}-program.rc)
    configure_file(${PROJECT_SOURCE_DIR}/cmake/program_resources.rc.in ${rc} @ONLY)
    set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS ${ZR8_RC_MANIFEST})
    target_sources(${target} PRIVATE ${rc})
endfunction()

# The descriptions are what Task Manager and the file properties show as the program's name.
zr8_windows_program_resources(zr8-test-tool "ORVAN ZR8 Test Tool")
zr8_windows_program_resources(zr8-monitor "ORVAN ZR8 Monitor and end-of-line station")
zr8_windows_program_resources(zr8-decode "ORVAN ZR8 stream decoder")
