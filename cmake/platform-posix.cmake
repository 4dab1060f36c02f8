# POSIX (Linux and the like), built with the host's compiler: UTF-8 messages for its
# terminals (shift_jis for one that shows code page 932); installed with its man page
# and documents. The Debian package is made from debian/ by dpkg-buildpackage, which
# builds this same platform.
set(fcw_platform_sources platform/posix/services.cpp)
set(fcw_platform_main tool/main.cpp)
set(fcw_encodings utf-8 shift_jis)
set(fcw_wide_pass_possible ON)

# debhelper installs and compresses the man page and the documents of the package in its
# own way (debian/rules turns this off); a plain cmake --install puts in ready ones.
option(FCW_INSTALL_DOCS "Install the man page, the README, the changelog and the copyright file" ON)

macro(fcw_platform_targets)
  # Only the C library: clang's driver adds libstdc++ (whose start-up allocates an
  # exception pool), libm and libgcc_s whether or not anything uses them.
  target_link_options(fcw PRIVATE LINKER:--as-needed)

  include(GNUInstallDirs)
  # cmake --install --strip strips it.
  install(TARGETS fcw RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

  if(FCW_INSTALL_DOCS)
    # The man page and the changelog go compressed, as Debian has them; -n leaves the
    # name and time out of the gzip header, so the bytes depend on the text alone. The
    # changelog and the copyright file are the Debian package's own.
    set(fcw_doc ${PROJECT_BINARY_DIR}/doc)
    add_custom_command(OUTPUT ${fcw_doc}/fcw.1.gz ${fcw_doc}/changelog.gz
      COMMAND ${CMAKE_COMMAND} -E make_directory ${fcw_doc}
      COMMAND gzip -9n -c ${PROJECT_SOURCE_DIR}/doc/fcw.1 > ${fcw_doc}/fcw.1.gz
      COMMAND gzip -9n -c ${PROJECT_SOURCE_DIR}/debian/changelog > ${fcw_doc}/changelog.gz
      DEPENDS doc/fcw.1 debian/changelog
      COMMENT "Compressing the man page and the changelog")
    add_custom_target(fcw_docs ALL DEPENDS ${fcw_doc}/fcw.1.gz ${fcw_doc}/changelog.gz)

    install(FILES ${fcw_doc}/fcw.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    install(FILES debian/copyright ${fcw_doc}/changelog.gz README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
  endif()
endmacro()
