# Linux builds take the hardening Debian builds its own packages with (dpkg-buildflags with
# hardening=+all): fortified string and memory calls, a strong stack protector, format checks
# and a read-only relocation table bound at start. The sanitizer and fuzzer builds have their own
# instrumentation and are left as they are.
# The source and build folders become "." and "build" in anything the compiler writes down, so
# that where a tree was built leaves no trace in what it makes.
if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux" OR QUILLET_SANITIZE OR QUILLET_FUZZ)
    return()
endif()
# Position-independent code is left to the compiler, whose default on Debian is PIE, and to Qt,
# which asks for -fPIC: a program built with -fPIE against Qt sees copies of Qt's meta-objects
# that Qt itself does not use, and qobject_cast and findChild fail.

# glibc fortifies only optimised code, and warns otherwise.
add_compile_definitions($<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security
                    -ffile-prefix-map=${PROJECT_SOURCE_DIR}=.
                    -ffile-prefix-map=${PROJECT_BINARY_DIR}=build)
add_link_options(LINKER:-z,relro LINKER:-z,now)
