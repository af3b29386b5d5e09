# `cpack -G DEB` in the build folder: a Debian package of what data/ installs, its
# dependencies worked out from the binaries.
set(CPACK_PACKAGE_NAME plexu-projects)
set(CPACK_PACKAGE_VENDOR "The Plexu Projects developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "keep disassembler project files in step with camera firmware dumps")
set(CPACK_PACKAGE_DESCRIPTION
    "Scans a tree of camera firmware dumps and a folder of Plexu disassembler project\n\
files, reports which dumps have no project file, which project files have lost their\n\
dump and which no longer agree with it, and writes, patches or deletes project files\n\
on command. Comes as a window program, plexu-projects, and a headless companion for\n\
scripts, plexu-projects-cli.")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://plexu.org/projects/")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The Plexu Projects developers <plexu-projects@plexu.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt finds the Wayland platform plugin only when it is installed; X works without it.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-wayland)

include(CPack)
