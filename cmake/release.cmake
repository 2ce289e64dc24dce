# The release is the changelog's top entry: its version must be the project's, and its date is
# the release's date, which the metainfo gives and every time stamp in a package takes
# (SOURCE_DATE_EPOCH, unless the builder sets one), so that one tree makes one package whenever
# and wherever it is built.
set(QUILLET_VERSION ${PROJECT_VERSION})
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

# A checkout with commits after the release's (the last commit that changed the changelog) is not
# the release: it builds RELEASE+N.gHASH, N those commits, which sorts above the release and below
# any next one, so that installing it replaces the release. Every checkout of a commit gives the
# same version.
find_package(Git QUIET)
macro(quillet_git variable)
    execute_process(COMMAND ${GIT_EXECUTABLE} ${ARGN} WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                    OUTPUT_VARIABLE ${variable} OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE quillet_git_status ERROR_QUIET)
endmacro()
if(GIT_FOUND)
    quillet_git(quillet_git_top rev-parse --show-toplevel)
    get_filename_component(quillet_git_top "${quillet_git_top}" REALPATH)
    get_filename_component(quillet_source "${PROJECT_SOURCE_DIR}" REALPATH)
endif()
# The tree's own history only: a tree unpacked inside another checkout is not one.
if(GIT_FOUND AND quillet_git_status EQUAL 0 AND quillet_git_top STREQUAL quillet_source)
    quillet_git(quillet_head rev-parse HEAD)
    quillet_git(quillet_released log -1 --format=%H -- src/resources/changelog)
    # A shallow clone may not reach the release: then every commit it holds counts.
    if(quillet_released STREQUAL "")
        quillet_git(quillet_after rev-list --count HEAD)
    else()
        quillet_git(quillet_after rev-list --count HEAD ^${quillet_released})
    endif()
    if(NOT quillet_after MATCHES "^[0-9]+$")
        message(FATAL_ERROR "git cannot count the commits after the release")
    elseif(quillet_after GREATER 0)
        string(SUBSTRING ${quillet_head} 0 12 quillet_head)
        set(QUILLET_VERSION "${PROJECT_VERSION}+${quillet_after}.g${quillet_head}")
    endif()
    # A new commit configures again, so that the version follows it.
    quillet_git(quillet_ref rev-parse --symbolic-full-name HEAD)
    quillet_git(quillet_git_files rev-parse --git-path HEAD --git-path ${quillet_ref}
                --git-path packed-refs)
    string(REPLACE "\n" ";" quillet_git_files "${quillet_git_files}")
    foreach(file IN LISTS quillet_git_files)
        get_filename_component(file "${file}" ABSOLUTE BASE_DIR ${PROJECT_SOURCE_DIR})
        if(EXISTS "${file}")
            set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${file}")
        endif()
    endforeach()
else()
    # A tree that is no checkout cannot count commits, so it never claims the release: `git
    # archive` writes its commit into cmake/archived_commit (export-subst in .gitattributes), and
    # a tree copied some other way still has the placeholder. RELEASE+git sorts above the release
    # and below any next one, as RELEASE+N.gHASH does.
    file(STRINGS ${PROJECT_SOURCE_DIR}/cmake/archived_commit quillet_archived LIMIT_COUNT 1)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
                 ${PROJECT_SOURCE_DIR}/cmake/archived_commit)
    string(LENGTH "${quillet_archived}" quillet_archived_length)
    if(quillet_archived MATCHES "^[0-9a-f]+$" AND quillet_archived_length EQUAL 40)
        string(SUBSTRING ${quillet_archived} 0 12 quillet_archived)
        set(QUILLET_VERSION "${PROJECT_VERSION}+git.g${quillet_archived}")
    else()
        set(QUILLET_VERSION "${PROJECT_VERSION}+git")
    endif()
endif()
message(STATUS "Quillet ${QUILLET_VERSION}")

if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(QUILLET_SOURCE_DATE_EPOCH $ENV{SOURCE_DATE_EPOCH})
else()
    set(QUILLET_SOURCE_DATE_EPOCH ${QUILLET_RELEASE_EPOCH})
endif()
