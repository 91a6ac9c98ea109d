# Debian's hardening flags, taken from dpkg-buildflags so that they follow what Debian asks of a
# package: fortify, the strong stack protector, format checks, full RELRO with immediate binding,
# and position-independent programs. The linux preset builds with them, so the programs the
# tests run are the programs the .deb ships.
#
# The reproducible-path features are left out: they name the checkout's folder in every compile
# command, which would keep checkouts in different folders from sharing the compiler cache; the
# shipped programs are stripped, so those paths would not reach the package anyway.
find_program(ZR8_DPKG_BUILDFLAGS dpkg-buildflags REQUIRED)
foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(
        COMMAND ${CMAKE_COMMAND} -E env
                "DEB_BUILD_MAINT_OPTIONS=hardening=+all reproducible=-fixfilepath,-fixdebugpath"
                ${ZR8_DPKG_BUILDFLAGS} --get ${kind}
        OUTPUT_VARIABLE zr8_deb_${kind}
        OUTPUT_STRIP_TRAILING_WHITESPACE
        COMMAND_ERROR_IS_FATAL ANY)
endforeach()
# Newer dpkg-buildflags add the stack clash protection under hardening=+all (the stackclash
# feature) and hardening-check looks for it; Debian 12's lacks it. Their branch protection
# (-fcf-protection) is left out: Debian 12's C start files carry no CET mark, so no program
# linked here gets the mark whatever its own flags are.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64" AND NOT zr8_deb_CXXFLAGS MATCHES "-fstack-clash-protection")
    string(APPEND zr8_deb_CXXFLAGS " -fstack-clash-protection")
endif()
message(STATUS "Debian build flags: ${zr8_deb_CPPFLAGS} ${zr8_deb_CXXFLAGS} | ${zr8_deb_LDFLAGS}")
string(APPEND CMAKE_CXX_FLAGS " ${zr8_deb_CPPFLAGS} ${zr8_deb_CXXFLAGS}")
string(APPEND CMAKE_EXE_LINKER_FLAGS " ${zr8_deb_LDFLAGS}")
string(APPEND CMAKE_SHARED_LINKER_FLAGS " ${zr8_deb_LDFLAGS}")

# hardening=+all asks for PIE; the compiler may make it by default, this says it for any compiler.
include(CheckPIESupported)
check_pie_supported(LANGUAGES CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
