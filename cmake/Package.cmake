# `cpack` (in a build folder) packs what `cmake --install` installs into a .tar.gz that runs
# wherever it is unpacked: morvane-puzzle-<version>-Linux/bin/morvane finds its assets beside it.
set(CPACK_PACKAGE_NAME morvane-puzzle)
set(CPACK_PACKAGE_VENDOR "Morvane Puzzle")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Morvane Puzzle: drag ground pieces so the walkers reach their goals")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_GENERATOR TGZ)
# A player's package carries no debug information (the build folder keeps it).
set(CPACK_STRIP_FILES TRUE)
set(CPACK_SOURCE_GENERATOR "")
include(CPack)
