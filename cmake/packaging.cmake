# cpack -G DEB: two packages, the window (quillet) and the converter for scripts (quillet-convert),
# which pulls no GUI library. Their dependencies come from the shared libraries each program
# links; the window's also from the font whose metrics its layout was measured in.
set(CPACK_PACKAGE_NAME quillet)
set(CPACK_PACKAGE_VENDOR "The Quillet developers")
set(CPACK_PACKAGE_CONTACT "The Quillet developers <developers@quillet.org>")
# Each package's summary is the first line of its own description: the shared one would be put in
# front of both.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "")
# Debian shows the long description as it is: lines under 80 columns.
string(JOIN "\n" CPACK_DEBIAN_QUILLET_DESCRIPTION
    "turn job statistics files into one comma delimited file"
    "Quillet reads Tormelo job statistics files, plain text files of key=value"
    "lines whose first line starts with 'Time of report=', and writes one comma"
    "delimited file with one row per statistics file: the file's name, then the"
    "value of every line."
    "."
    "It is a small desktop program: pick the statistics files, pick or type the"
    "output file, and press Generate Output File. Every problem is told in a"
    "message box; long runs show how far they are and can be stopped.")
string(JOIN "\n" CPACK_DEBIAN_CONVERT_DESCRIPTION
    "convert job statistics files into one comma delimited file, for scripts"
    "quillet-convert makes the comma delimited file that Quillet's window makes,"
    "from the command line and without a display: one row per Tormelo job"
    "statistics file, the file's name, then the value of every line."
    "."
    "It is meant for scripts and cron: the files are given as paths, every"
    "message is a line on standard error, and the exit status tells how the run"
    "ended. It needs no GUI library.")
if(NOT WIN32)
    set(CPACK_DEB_COMPONENT_INSTALL ON)
    if(QUILLET_GUI)
        set(CPACK_COMPONENTS_ALL quillet convert)
    else()
        set(CPACK_COMPONENTS_ALL convert)
    endif()
    set(CPACK_DEBIAN_QUILLET_PACKAGE_NAME quillet)
    set(CPACK_DEBIAN_CONVERT_PACKAGE_NAME quillet-convert)
    set(CPACK_DEBIAN_QUILLET_PACKAGE_DEPENDS "fonts-liberation2")
    # The same run for scripts, installed with the window unless the user says otherwise; and the
    # plugin that lets Qt draw the window on a Wayland desktop itself, not through XWayland.
    set(CPACK_DEBIAN_QUILLET_PACKAGE_RECOMMENDS "quillet-convert, qt6-wayland")
endif()
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The release's, or above it for later commits (cmake/release.cmake), so that a newer build
# installs over an older one.
set(CPACK_DEBIAN_PACKAGE_VERSION ${QUILLET_VERSION})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://quillet.org/")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Every time stamp in a package is the release's (cmake/release.cmake), unless the builder gives
# one: cpack reads this file as it starts.
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/cpack_project.cmake @ONLY CONTENT [[
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
    set(ENV{SOURCE_DATE_EPOCH} @QUILLET_SOURCE_DATE_EPOCH@)
endif()
]])
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/cpack_project.cmake)
# cpack -G ZIP, the Windows download.
set(CPACK_ARCHIVE_FILE_NAME "${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-win64")
include(CPack)

# cmake --build <the Windows build> --target msi: the installer, with wixl (Debian's msitools).
if(WIN32)
    find_program(QUILLET_WIXL wixl)
    if(QUILLET_WIXL)
        set(quillet_msi ${CMAKE_BINARY_DIR}/${CPACK_ARCHIVE_FILE_NAME}.msi)
        set(quillet_wxs ${PROJECT_SOURCE_DIR}/src/resources/quillet.wxs)
        set(staged ${CMAKE_BINARY_DIR}/msi)
        # The programs go in stripped, as into the ZIP.
        add_custom_command(OUTPUT ${quillet_msi}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${staged}
            COMMAND ${CMAKE_STRIP} -o ${staged}/quillet.exe $<TARGET_FILE:quillet>
            COMMAND ${CMAKE_STRIP} -o ${staged}/run_generation.exe $<TARGET_FILE:run_generation>
            COMMAND ${CMAKE_STRIP} -o ${staged}/quillet-convert.exe $<TARGET_FILE:quillet-convert>
            COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_BINARY_DIR}/LICENSE.txt
                    ${CMAKE_BINARY_DIR}/README.txt ${PROJECT_SOURCE_DIR}/src/resources/quillet.ico
                    ${staged}
            # wixl takes the files' paths relative to where it runs.
            COMMAND ${QUILLET_WIXL} --arch x64 -D Version=${PROJECT_VERSION} -D Files=msi
                    -o ${quillet_msi} ${quillet_wxs}
            WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
            DEPENDS ${quillet_wxs} quillet run_generation quillet-convert
                    ${CMAKE_BINARY_DIR}/LICENSE.txt ${CMAKE_BINARY_DIR}/README.txt ${PROJECT_SOURCE_DIR}/src/resources/quillet.ico
            VERBATIM)
        add_custom_target(msi DEPENDS ${quillet_msi})
    else()
        message(STATUS "wixl not found: no msi target")
    endif()
endif()
