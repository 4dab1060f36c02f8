# POSIX (Linux and the like), built with the host's compiler: UTF-8 messages for its
# terminals; installed with its man page, and packaged as a .deb.
set(fcw_platform_sources platform/posix/services.cpp)
set(fcw_platform_main tool/main.cpp)
# Terminals are UTF-8; shift_jis is for one that shows code page 932.
set(fcw_encodings utf-8 shift_jis)
set(fcw_wide_pass_possible ON)

macro(fcw_platform_targets)
  # Only the C library: clang's driver adds libstdc++ (whose start-up allocates an
  # exception pool), libm and libgcc_s whether or not anything uses them.
  target_link_options(fcw PRIVATE LINKER:--as-needed)
  include(GNUInstallDirs)
  install(TARGETS fcw RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES doc/fcw.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

  set(CPACK_PACKAGE_NAME fcw)
  set(CPACK_PACKAGE_VENDOR "fcw developers")
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "turn over the polygons of Quarn .3D model files")
  set(CPACK_PACKAGE_DESCRIPTION "fcw rewrites a .3D model file in place so that every polygon's front face becomes its back face.")
  set(CPACK_PACKAGE_CONTACT "fcw developers <fcw@localhost>")
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # The binary links libc alone; 2.34 is the oldest glibc that has every symbol it uses.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= 2.34)")
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_STRIP_FILES ON)
  set(CPACK_GENERATOR DEB)
  include(CPack)
endmacro()
