# POSIX (Linux and the like), built with the host's compiler: UTF-8 messages for its
# terminals (shift_jis for one that shows code page 932); installed with its man page
# and documents. The Debian package is made from debian/ by dpkg-buildpackage, which
# builds this same platform, dynamically linked as Debian wants. Built another way for
# release, it is the static Linux build "linux": linked with musl, one binary that runs
# on any x86-64 Linux. (What each keyword means: cmake/platforms.cmake; what the
# scripts need of it: tests/posix/platform.txt.)
fcw_platform(
  DEFAULT
  SOURCES platform/posix/services.cpp
  MAIN tool/main.cpp
  ENCODINGS utf-8 shift_jis)

# The release build: the one to use.
fcw_release(release)

# The static Linux build: fcw linked statically with musl's C library (and no C++
# library), stripped: one file of about 26 KB with no dynamic section, for any x86-64
# Linux, an old distribution or a container FROM scratch. Its archive unpacks into a
# folder of its own, with the sample model beside the binary; its texts keep their line
# feeds.
fcw_release(linux
  TOOLCHAIN cmake/toolchain-linux.cmake
  ARCHIVE linux-x86_64.tar.gz TARGET:fcw=fcw SOURCE:doc/fcw.1=fcw.1 SOURCE:README.md=README.md SOURCE:LICENSE=LICENSE
          SOURCE:examples/cube.3d=cube.3d)

macro(fcw_platform_targets)
  # debhelper installs and compresses the man page and the documents of the package in
  # its own way (debian/rules turns this off); a plain cmake --install puts in ready ones.
  option(FCW_INSTALL_DOCS "Install the man page, the README, the changelog and the copyright file" ON)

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
      COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/doc/fcw.1 ${PROJECT_SOURCE_DIR}/debian/changelog ${fcw_doc}
      COMMAND gzip -9nf ${fcw_doc}/fcw.1 ${fcw_doc}/changelog
      DEPENDS doc/fcw.1 debian/changelog
      COMMENT "Compressing the man page and the changelog"
      VERBATIM)
    add_custom_target(fcw_docs ALL DEPENDS ${fcw_doc}/fcw.1.gz ${fcw_doc}/changelog.gz)

    install(FILES ${fcw_doc}/fcw.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    install(FILES debian/copyright ${fcw_doc}/changelog.gz README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
  endif()
endmacro()
