# POSIX (Linux and the like), built with the host's compiler: UTF-8 messages for its
# terminals (shift_jis for one that shows code page 932); installed with its man page
# and documents, and packaged as a .deb.
set(fcw_platform_sources platform/posix/services.cpp)
set(fcw_platform_main tool/main.cpp)
set(fcw_encodings utf-8 shift_jis)
set(fcw_wide_pass_possible ON)

set(FCW_PACKAGE_MAINTAINER "fcw developers <fcw@example.org>" CACHE STRING
    "The Maintainer of the Debian package: a name and a mail address")

macro(fcw_platform_targets)
  # Only the C library: clang's driver adds libstdc++ (whose start-up allocates an
  # exception pool), libm and libgcc_s whether or not anything uses them.
  target_link_options(fcw PRIVATE LINKER:--as-needed)

  # The man page and the changelog go compressed, as Debian has them; -n leaves the
  # name and time out of the gzip header, so the bytes depend on the text alone.
  set(fcw_doc ${PROJECT_BINARY_DIR}/doc)
  add_custom_command(OUTPUT ${fcw_doc}/fcw.1.gz ${fcw_doc}/changelog.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${fcw_doc}
    COMMAND gzip -9n -c ${PROJECT_SOURCE_DIR}/doc/fcw.1 > ${fcw_doc}/fcw.1.gz
    COMMAND gzip -9n -c ${PROJECT_SOURCE_DIR}/doc/changelog > ${fcw_doc}/changelog.gz
    DEPENDS doc/fcw.1 doc/changelog
    COMMENT "Compressing the man page and the changelog")
  add_custom_target(fcw_docs ALL DEPENDS ${fcw_doc}/fcw.1.gz ${fcw_doc}/changelog.gz)

  # The Debian copyright file, made from LICENSE in the machine-readable format.
  file(READ ${PROJECT_SOURCE_DIR}/LICENSE fcw_license)
  string(STRIP "${fcw_license}" fcw_license)
  string(REPLACE "\n" "\n " fcw_license " ${fcw_license}")
  string(REPLACE "\n \n" "\n .\n" fcw_license "${fcw_license}")
  file(WRITE ${fcw_doc}/copyright
    "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
    "Upstream-Name: fcw\n\n"
    "Files: *\n"
    "Copyright: 2026 the fcw developers\n"
    "License: Expat\n${fcw_license}\n")

  include(GNUInstallDirs)
  install(TARGETS fcw RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${fcw_doc}/fcw.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${fcw_doc}/copyright ${fcw_doc}/changelog.gz README.md
          DESTINATION ${CMAKE_INSTALL_DOCDIR})

  set(CPACK_PACKAGE_NAME fcw)
  set(CPACK_PACKAGE_VENDOR "the fcw developers")
  set(CPACK_PACKAGE_CONTACT "${FCW_PACKAGE_MAINTAINER}")
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "turn over the polygons of Quarn .3D model files")
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "fcw rewrites a Quarn .3D model file in place so that every polygon's front
face becomes its back face. The write-back is all or nothing: a corrupt file
is left exactly as it was, and one whose write-back fails is put back.")
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # The dependencies as dpkg-shlibdeps finds them in the binary (libc alone).
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_STRIP_FILES ON)
  set(CPACK_GENERATOR DEB)
  include(CPack)
endmacro()
