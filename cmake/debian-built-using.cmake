# Run by CPack after it has made the .deb (CPACK_POST_BUILD_SCRIPTS): adds the
# Built-Using field, which CPack cannot write, naming the source packages
# whose code gloamdeep carries linked into itself. The package is opened with
# dpkg-deb, its control file given the field, and built again.
foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  if(NOT deb MATCHES "\\.deb$")
    continue()
  endif()
  set(tree "${deb}.tree")
  file(REMOVE_RECURSE "${tree}")
  execute_process(COMMAND dpkg-deb -R "${deb}" "${tree}" COMMAND_ERROR_IS_FATAL ANY)
  file(READ "${tree}/DEBIAN/control" control)
  # Before Description, whose continuation lines end the paragraph.
  string(REPLACE "\nDescription:" "\nBuilt-Using: ${CPACK_GLOAMDEEP_BUILT_USING}\nDescription:"
    control "${control}")
  file(WRITE "${tree}/DEBIAN/control" "${control}")
  execute_process(COMMAND dpkg-deb --root-owner-group -b "${tree}" "${deb}" OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE "${tree}")
endforeach()
