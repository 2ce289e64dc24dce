# The core, one static library per folder of src/, each linking only the folders it stands on:
# messages ← system ← text_files ← generation ← file_choice ← main_window. A folder's library
# is every source in it, less the other system's half (`_posix` / `_win32`), so that a file
# added to a folder is in its library and nowhere else.
#
# quillet_core_libraries(SUFFIX) makes the set; its targets are quillet_<folder><SUFFIX>, and
# the set's names go to QUILLET_CORE_TARGETS<SUFFIX> in the caller's scope. The empty suffix is
# the program's set; the fuzzers build sets of their own with other settings.

# Each folder and the folders its code may use directly (comma-separated); scripts/layers_check.py
# reads them from the build folder and fails on an include or a symbol from any other.
set(QUILLET_CORE_LAYERS
    "messages|"
    "system|messages"
    "text_files|system"
    "generation|text_files"
    "file_choice|text_files"
    "main_window|generation,file_choice")
# The fronts and the tools stand on the core; nothing stands on them.
set(QUILLET_TOP_LAYERS
    "qt|main_window"
    "win32|main_window"
    "tools|generation")

if(WIN32)
    set(quillet_other_system posix)
else()
    set(quillet_other_system win32)
endif()

function(quillet_core_libraries suffix)
    set(targets)
    foreach(layer IN LISTS QUILLET_CORE_LAYERS)
        string(REPLACE "|" ";" layer "${layer}")
        string(REPLACE "," ";" layer "${layer}")
        list(GET layer 0 folder)
        list(LENGTH layer fields)
        set(below)
        if(fields GREATER 1)
            list(SUBLIST layer 1 -1 below)
        endif()
        file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${folder}/*.cpp)
        list(FILTER sources EXCLUDE REGEX "_${quillet_other_system}\\.cpp$")
        set(target quillet_${folder}${suffix})
        add_library(${target} STATIC ${sources})
        target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
        foreach(lower IN LISTS below)
            target_link_libraries(${target} PUBLIC quillet_${lower}${suffix})
        endforeach()
        list(APPEND targets ${target})
    endforeach()
    find_package(Threads REQUIRED)
    target_link_libraries(quillet_text_files${suffix} PUBLIC Threads::Threads)
    if(WIN32)
        # NtQueryInformationFile: a file's kind, size and index in one call.
        target_link_libraries(quillet_system${suffix} PUBLIC ntdll)
    endif()
    set(QUILLET_CORE_TARGETS${suffix} ${targets} PARENT_SCOPE)
endfunction()

# The layers as the check reads them: a line a folder, then the folders it uses directly.
function(quillet_write_layers file)
    set(text "")
    foreach(layer IN LISTS QUILLET_CORE_LAYERS QUILLET_TOP_LAYERS)
        string(APPEND text "${layer}\n")
    endforeach()
    file(WRITE ${file} "${text}")
endfunction()
