# The forms the package's build options must have; cmake/debian_package_files.cmake stops the
# configure on any other, and tests/package/package_options_test.cmake holds them to cases.

# The maintainer as Debian writes a person: "Name <address>", one address, nothing after it. No
# semicolon: CMake would split the value into a list where it passes it on.
function(zr8_is_package_person text result)
    # No line break either: it would start a new field of the control file.
    set(c "<>@;\n\r\t")
    if(text MATCHES "^[^${c} ]([^${c}]*[^${c} ])? <[^ ${c}]+@[^ ${c}.]+(\\.[^ ${c}.]+)*>$")
        set(${result} TRUE PARENT_SCOPE)
    else()
        set(${result} FALSE PARENT_SCOPE)
    endif()
endfunction()

# A homepage: empty (no Homepage field), or an http or https address with a host. It goes into
# the AppStream XML as it is, so no character that XML would take as markup.
function(zr8_is_package_homepage text result)
    if(text STREQUAL "" OR text MATCHES "^https?://[A-Za-z0-9.-]+(:[0-9]+)?(/[^ \"'<>&;\n\r\t]*)?$")
        set(${result} TRUE PARENT_SCOPE)
    else()
        set(${result} FALSE PARENT_SCOPE)
    endif()
endfunction()
