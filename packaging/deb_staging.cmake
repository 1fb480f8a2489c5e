# Run by cpack after it has installed the files into its staging directory
# and before it packs them: what a Debian package holds beyond the install,
# in the form Debian asks for.  The manual pages and the changelog are
# compressed without a name or a time in them, so that the same sources
# give the same package; the copyright file stays plain text.
set(root ${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX})
set(doc ${root}/share/doc/${CPACK_PACKAGE_NAME})
file(MAKE_DIRECTORY ${doc})
file(COPY_FILE ${CPACK_QUILVAR_PACKAGING_DIR}/copyright ${doc}/copyright)
configure_file(${CPACK_QUILVAR_PACKAGING_DIR}/changelog.in ${doc}/changelog.Debian @ONLY)
file(GLOB pages ${root}/share/man/man1/*.1)
foreach(file ${pages} ${doc}/changelog.Debian)
  execute_process(COMMAND gzip -9 -n -f ${file} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "cannot compress ${file}")
  endif()
endforeach()

# The tours' documents are Shift-JIS on purpose: it is what the programs show.
set(overrides ${root}/share/lintian/overrides)
file(MAKE_DIRECTORY ${overrides})
file(WRITE ${overrides}/${CPACK_PACKAGE_NAME}
  "${CPACK_PACKAGE_NAME}: national-encoding [usr/share/quilvar/demo/*]\n")
