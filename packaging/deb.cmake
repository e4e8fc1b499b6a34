# The Debian package, built with `cpack -G DEB` in the build folder. It holds
# every file that the install rules install, under /usr.

set(CPACK_PACKAGE_NAME tonvalo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "TONVALO maintainers")
set(CPACK_PACKAGE_CONTACT "TONVALO maintainers <maintainers@users.noreply.c-seed-a448a205.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "converter of Standard MIDI Files into SND tunes")
set(CPACK_PACKAGE_DESCRIPTION
    "TONVALO reads a Standard MIDI File of format 1 and, in one pass, lists
its chunks with their copyright, track-name and instrument-name texts, or
dumps every event of every track, and converts the notes of one track into
an SND file: one line of music-macro tokens for a small tune player.
Its companion tonvalo-expand copies the files that sequencers save into
the form TONVALO reads (running status written out, note-ons of velocity 0
as note-offs, format 0 split into a track per channel); tonvalo-wav renders
an SND tune as a WAV file, to hear it before it goes to the player; and
tonvalo-info tells, before the first conversion, what every track of a file
holds (channels, notes, range, chords, names), its tempo, which track most
likely holds the melody, and prints the commands that make a tune of it.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/compress_for_debian.cmake)

set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

include(CPack)
