# Installs the build into a scratch prefix that already holds a folder and another program's
# file, then uninstalls it: both must be all that is left. -DBUILD=<build folder>
# -DWORK=<scratch folder>
file(REMOVE_RECURSE "${WORK}")
set(prefix "${WORK}/prefix")
file(MAKE_DIRECTORY "${prefix}/share/man/man1")
file(WRITE "${prefix}/share/applications/other.desktop" "")

function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${ARGN} failed (${status}):\n${out}")
    endif()
endfunction()

run(${CMAKE_COMMAND} --install "${BUILD}" --prefix "${prefix}")
foreach(file bin/plexu-projects-cli share/plexu-projects/installed share/man/man1/plexu-projects.1.gz
        share/icons/hicolor/48x48/apps/org.plexu.PlexuProjects.png)
    if(NOT EXISTS "${prefix}/${file}")
        message(FATAL_ERROR "the install did not put ${file} in place")
    endif()
endforeach()

run(${CMAKE_COMMAND} -P "${BUILD}/uninstall.cmake")
file(GLOB_RECURSE left LIST_DIRECTORIES true RELATIVE "${prefix}" "${prefix}/*")
list(SORT left)
set(expected share share/applications share/applications/other.desktop share/man share/man/man1)
if(NOT left STREQUAL expected)
    message(FATAL_ERROR "left after the uninstall: ${left}\nexpected: ${expected}")
endif()
file(REMOVE_RECURSE "${WORK}")
