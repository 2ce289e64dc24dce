# The release is the changelog's top entry: its version must be the project's, and its date is
# the release's date, which the metainfo gives and every time stamp in a package takes
# (SOURCE_DATE_EPOCH, unless the builder sets one), so that one tree makes one package whenever
# and wherever it is built.
if(NOT CMAKE_HOST_UNIX)
    return()  # the date arithmetic is date(1)'s
endif()
set(quillet_changelog ${PROJECT_SOURCE_DIR}/src/resources/changelog)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${quillet_changelog})
file(STRINGS ${quillet_changelog} quillet_entry_lines LIMIT_COUNT 200)
set(quillet_entry_version "")
set(quillet_entry_date "")
foreach(line IN LISTS quillet_entry_lines)
    if(quillet_entry_version STREQUAL "" AND line MATCHES "^quillet \\(([^)]+)\\)")
        set(quillet_entry_version ${CMAKE_MATCH_1})
    elseif(line MATCHES "^ -- .+>  (.+)$")
        set(quillet_entry_date ${CMAKE_MATCH_1})
        break()
    endif()
endforeach()
if(NOT quillet_entry_version STREQUAL PROJECT_VERSION)
    message(FATAL_ERROR "src/resources/changelog's top entry is release "
                        "'${quillet_entry_version}', the project's is ${PROJECT_VERSION}")
endif()
execute_process(COMMAND date -u -d "${quillet_entry_date}" +%s
                OUTPUT_VARIABLE QUILLET_RELEASE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE
                RESULT_VARIABLE quillet_date_status ERROR_QUIET)
if(NOT quillet_date_status EQUAL 0 OR NOT QUILLET_RELEASE_EPOCH MATCHES "^[0-9]+$")
    message(FATAL_ERROR "src/resources/changelog's top entry has no date that date(1) reads: "
                        "'${quillet_entry_date}'")
endif()
execute_process(COMMAND date -u -d @${QUILLET_RELEASE_EPOCH} +%Y-%m-%d
                OUTPUT_VARIABLE QUILLET_RELEASE_DATE OUTPUT_STRIP_TRAILING_WHITESPACE
                COMMAND_ERROR_IS_FATAL ANY)
if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(QUILLET_SOURCE_DATE_EPOCH $ENV{SOURCE_DATE_EPOCH})
else()
    set(QUILLET_SOURCE_DATE_EPOCH ${QUILLET_RELEASE_EPOCH})
endif()
