# POSIX (Linux and the like), built with the host's compiler: UTF-8 messages for its
# terminals (shift_jis for one that shows code page 932); installed with its man page
# and documents. The Debian package is made from debian/ by dpkg-buildpackage, which
# builds this same platform, dynamically linked as Debian wants. Built another way for
# release, it is the static Linux build "linux": linked with musl, one binary that runs
# on any x86-64 Linux. (What each keyword means: cmake/platforms.cmake.)
fcw_platform(
  DEFAULT
  SOURCES platform/posix/services.cpp
  MAIN tool/main.cpp
  ENCODINGS utf-8 shift_jis
  WIDE_PASS
  NEEDS cmake:cmake g++:g++
  # GoogleTest and Google Benchmark; clang for ci-clang; iconv, setpriv, readelf, perl
  # and valgrind for the end-to-end suites; qemu-user for the model tests on processors
  # without AVX2; the test file system that stands in for a network drive, and a real
  # FUSE one (FAT images) whose writes go missing; strace, which injects the faults into
  # the static build (no preloaded library reaches it).
  TEST_NEEDS clang:clang++ libgtest-dev:/usr/include/gtest/gtest.h libbenchmark-dev:/usr/include/benchmark/benchmark.h
             libc-bin:iconv util-linux:setpriv binutils:readelf perl:perl valgrind:valgrind qemu-user:qemu-x86_64
             pkg-config:pkg-config fuse3:fusermount3 libfuse3-dev:/usr/include/fuse3/fuse.h fusefat:fusefat
             dosfstools:/usr/sbin/mkfs.fat strace:strace
  WORKFLOWS ci-release ci-shift-jis ci-clang dev asan ci-linux
  # Figures only: printed for the reader, never compared with a limit here.
  FIGURES bash bench/measure.sh build/ci-release build/ci-linux
  MUTANT_WORKFLOWS ci-release ci-shift-jis ci-linux
  # The README's install steps, the man page and the .deb; the Debian build runs the
  # unit tests, with GoogleTest.
  PACKAGE_CHECK bash tests/posix/package.sh build/release
  PACKAGE_NEEDS man-db:man dpkg:dpkg-deb dpkg-dev:dpkg-shlibdeps debhelper:dh lintian:lintian git:git
                util-linux:unshare mandoc:mandoc libgtest-dev:/usr/include/gtest/gtest.h
  # lint-posix, the developer build with clang-tidy: the unit tests, the benchmarks and
  # the suites' helpers too.
  LINT_NEEDS libgtest-dev:/usr/include/gtest/gtest.h libbenchmark-dev:/usr/include/benchmark/benchmark.h
             pkg-config:pkg-config libfuse3-dev:/usr/include/fuse3/fuse.h)

# The release build: the one to use.
fcw_release(release ARTEFACTS fcw)

# The static Linux build: fcw linked statically with musl's C library (and no C++
# library), stripped: one file of about 26 KB with no dynamic section, for any x86-64
# Linux, an old distribution or a container FROM scratch. Its archive unpacks into a
# folder of its own, with the sample model beside the binary; its texts keep their line
# feeds.
fcw_release(linux
  TOOLCHAIN cmake/toolchain-linux.cmake
  NEEDS musl-tools:musl-gcc gcc:gcc
  ARTEFACTS fcw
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
