# Installs the build and uninstalls it again, twice: into a prefix that already holds a folder
# and another program's file, which must be all that is left, and into a prefix that is not
# there yet, nor the folder above it (as ~/.local in a fresh home), which must be gone again
# with that folder. -DBUILD=<build folder> -DWORK=<scratch folder> -DWINDOW=<ON when the build
# has the window>
file(REMOVE_RECURSE "${WORK}")

function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${ARGN} failed (${status}):\n${out}")
    endif()
endfunction()

# The window's files come only with the window; the companion's always.
set(always bin/plexu-projects-cli share/plexu-projects/installed
    share/man/man1/plexu-projects-cli.1.gz share/doc/plexu-projects/copyright)
set(window bin/plexu-projects share/man/man1/plexu-projects.1.gz
    share/applications/org.plexu.PlexuProjects.desktop
    share/metainfo/org.plexu.PlexuProjects.metainfo.xml
    share/icons/hicolor/48x48/apps/org.plexu.PlexuProjects.png)

# ROOT is the scratch folder the case looks at, PREFIX the install's; EXPECTED what must be
# left below ROOT after the uninstall.
function(install_then_uninstall root prefix expected)
    run(${CMAKE_COMMAND} --install "${BUILD}" --prefix "${prefix}")
    foreach(file ${always})
        if(NOT EXISTS "${prefix}/${file}")
            message(FATAL_ERROR "the install did not put ${file} in place")
        endif()
    endforeach()
    foreach(file ${window})
        if(WINDOW AND NOT EXISTS "${prefix}/${file}")
            message(FATAL_ERROR "the install did not put the window's ${file} in place")
        elseif(NOT WINDOW AND EXISTS "${prefix}/${file}")
            message(FATAL_ERROR "a build without the window installed ${file}")
        endif()
    endforeach()

    run(${CMAKE_COMMAND} -P "${BUILD}/uninstall.cmake")
    file(GLOB_RECURSE left LIST_DIRECTORIES true RELATIVE "${root}" "${root}/*")
    list(SORT left)
    if(NOT left STREQUAL expected)
        message(FATAL_ERROR "left in ${root} after the uninstall: ${left}\nexpected: ${expected}")
    endif()
endfunction()

set(prefix "${WORK}/prefix")
file(MAKE_DIRECTORY "${prefix}/share/man/man1")
file(WRITE "${prefix}/share/applications/other.desktop" "")
install_then_uninstall("${prefix}" "${prefix}"
    "share;share/applications;share/applications/other.desktop;share/man;share/man/man1")

set(home "${WORK}/home")
file(MAKE_DIRECTORY "${home}")
install_then_uninstall("${home}" "${home}/.local/nested" "")

file(REMOVE_RECURSE "${WORK}")
