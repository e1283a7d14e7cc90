# What `cmake --install` puts where, and the Debian package `make package`
# makes of it. Only gloam, gloamdeep and the demo's database need building
# first; tests, benchmarks and fuzzers are never installed.

# Debian keeps games in /usr/games (the package sets this to "games"); the
# toolkit stays in bin.
set(GLOAMDEEP_GAMES_BINDIR ${CMAKE_INSTALL_BINDIR} CACHE STRING
  "Where gloamdeep is installed, relative to the prefix")
# A Debian package's man pages and changelog are gzipped, the changelog named
# changelog.gz.
option(GLOAMDEEP_DEBIAN_DOCS "Install compressed man pages and changelog, as Debian wants" OFF)
# The project, not a person, maintains the package.
set(GLOAMDEEP_MAINTAINER "Gloamdeep developers <developers@gloamdeep.invalid>")

install(TARGETS gloamdeep RUNTIME DESTINATION ${GLOAMDEEP_GAMES_BINDIR})
install(TARGETS gloam RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Files written elsewhere in the project are installed when they are there.
set(gloamdeep_gzip "")
function(install_if_present file destination)
  if(EXISTS ${CMAKE_SOURCE_DIR}/${file})
    install(FILES ${file} DESTINATION ${destination} ${ARGN})
  endif()
endfunction()
foreach(page docs/man/gloamdeep.6 docs/man/gloam.1)
  if(EXISTS ${CMAKE_SOURCE_DIR}/${page})
    string(REGEX REPLACE ".*\\.([0-9])$" "man\\1" section ${page})
    install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/${section})
    get_filename_component(name ${page} NAME)
    list(APPEND gloamdeep_gzip ${CMAKE_INSTALL_MANDIR}/${section}/${name})
  endif()
endforeach()

install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
if(GLOAMDEEP_DEBIAN_DOCS)
  # changelog.gz is the changelog in Debian's own form, made from CHANGELOG.md.
  install(CODE "execute_process(COMMAND \${CMAKE_COMMAND} -DINPUT=${CMAKE_SOURCE_DIR}/CHANGELOG.md
    \"-DOUTPUT=\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DOCDIR}/changelog\"
    -DPACKAGE=gloamdeep \"-DMAINTAINER=${GLOAMDEEP_MAINTAINER}\"
    -P ${CMAKE_SOURCE_DIR}/cmake/debian-changelog.cmake COMMAND_ERROR_IS_FATAL ANY)")
  list(APPEND gloamdeep_gzip ${CMAKE_INSTALL_DOCDIR}/changelog)
else()
  install(FILES CHANGELOG.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()
install(FILES packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The man pages' sources are installed as man pages, not again as documents.
install(DIRECTORY docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs PATTERN man EXCLUDE)

# The demo as its transcripts expect it: they name ../gloamdeep.gloam.
set(demo_install ${CMAKE_INSTALL_DATADIR}/gloamdeep/games/gloamdeep)
install(FILES ${demo_source} ${demo_database} DESTINATION ${demo_install})
install(DIRECTORY games/gloamdeep/transcripts DESTINATION ${demo_install})

install_if_present(completion/gloam.bash ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME gloam)
install_if_present(completion/_gloam ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)
install_if_present(editors/vim/syntax/gloam.vim ${CMAKE_INSTALL_DATADIR}/vim/vimfiles/syntax)
install_if_present(editors/vim/ftdetect/gloam.vim ${CMAKE_INSTALL_DATADIR}/vim/vimfiles/ftdetect)
install_if_present(editors/gloam.tmLanguage.json ${CMAKE_INSTALL_DATADIR}/gloamdeep/editors)

if(GLOAMDEEP_DEBIAN_DOCS AND gloamdeep_gzip)
  install(CODE "set(gloamdeep_gzip \"${gloamdeep_gzip}\")")
  install(CODE [[
    # -n: no name or time in the header, so that the package is reproducible.
    foreach(file IN LISTS gloamdeep_gzip)
      execute_process(COMMAND gzip -9nf "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${file}"
        COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
  ]])
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME gloamdeep)
set(CPACK_PACKAGE_VENDOR "the Gloamdeep developers")
set(CPACK_PACKAGE_CONTACT ${GLOAMDEEP_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "two-word-parser text adventure interpreter and authoring toolkit")
# Wrapped here, as Debian's control file wants its lines short.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Gloamdeep plays classic two-word-parser text adventures, each kept whole"
  "in a single game database: one- and two-word commands, deaths and"
  "restarts, quick saves and saves to a file. Its player adds line editing,"
  "history, completion of the game's words, undo and save slots."
  "."
  "The authoring toolkit, gloam, compiles readable game sources into"
  "databases and back, checks games for problems, draws their maps and runs"
  "transcript tests. An original demo adventure, with its source and"
  "transcripts, is included.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
# gloamdeep carries the C++ runtime linked into itself (CMakeLists.txt): of
# the shared libraries it needs only the C library, and libstdc++6 and
# libgcc-s1 stay among the package's dependencies for gloam alone (both found
# by dpkg-shlibdeps). The package names the source package of the code
# linked in, gcc-12 on Debian 12, in Built-Using, as Debian asks of a binary
# holding another package's code.
if(GLOAMDEEP_STATIC_CXX_RUNTIME AND NOT GLOAMDEEP_SANITIZE AND NOT GLOAMDEEP_FUZZ)
  set(built_using "")
  foreach(archive libstdc++.a libgcc.a)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${archive}
      OUTPUT_VARIABLE archive_path OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    file(REAL_PATH "${archive_path}" archive_path)
    execute_process(COMMAND dpkg-query -S "${archive_path}" OUTPUT_VARIABLE owner
      RESULT_VARIABLE owner_status OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(owner_status EQUAL 0)
      string(REGEX REPLACE ":.*" "" owner "${owner}")
      execute_process(COMMAND dpkg-query -W "-f=\${source:Package} (= \${source:Version})" ${owner}
        OUTPUT_VARIABLE source OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
      list(APPEND built_using "${source}")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES built_using)
  if(built_using)
    list(JOIN built_using ", " CPACK_GLOAMDEEP_BUILT_USING)
    set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/debian-built-using.cmake)
  endif()
endif()
include(CPack)
