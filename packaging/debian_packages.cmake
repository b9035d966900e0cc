# One Debian package per program, so that tidewick comes without Qt. Each holds its manual page,
# changelog, copyright file, AppStream metainfo and lintian overrides beside the program.

# The first Debian revision of the upstream version.
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(PACKAGE_VERSION ${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE})

# The metainfo's ids are the project's domain reversed, with '_' for '-' as AppStream ids have
# it (cartloom-tidewick.invalid: invalid.cartloom_tidewick.cartloom).
string(REPLACE "." ";" labels "${PROJECT_DOMAIN}")
list(REVERSE labels)
list(JOIN labels "." APPSTREAM_ID_PREFIX)
string(REPLACE "-" "_" APPSTREAM_ID_PREFIX "${APPSTREAM_ID_PREFIX}")
set(PROJECT_WEBSITE "https://${PROJECT_DOMAIN}")

# The copyright file carries LICENSE in the machine-readable format: paragraphs indented, empty
# lines as " .".
file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
string(FIND "${licence}" "Permission is hereby granted" start)
string(SUBSTRING "${licence}" ${start} -1 licence)
string(STRIP "${licence}" licence)
string(REPLACE "\n\n" "\n.\n" licence "${licence}")
string(REPLACE "\n" "\n " LICENSE_TEXT " ${licence}")
configure_file(copyright.in copyright @ONLY)

set(components)
foreach(program tidewick cartloom)
  if(TARGET ${program})
    list(APPEND components ${program})
  endif()
endforeach()

# The files that carry the source's date are written at every build (dated_files.cmake), so
# that a new commit or SOURCE_DATE_EPOCH reaches them without a new configure.
set(dated)
foreach(program IN LISTS components)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${program})
  list(APPEND dated ${out}/changelog ${out}/${program}.1
       ${out}/${APPSTREAM_ID_PREFIX}.${program}.metainfo.xml)
endforeach()
string(REPLACE ";" " " programs "${components}")
add_custom_target(
  package_dated_files ALL
  COMMAND
    ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DOUT_DIR=${CMAKE_CURRENT_BINARY_DIR}
    -DPROGRAMS=${programs} -DAPPSTREAM_ID_PREFIX=${APPSTREAM_ID_PREFIX}
    -DPROJECT_VERSION=${PROJECT_VERSION} -DPACKAGE_VERSION=${PACKAGE_VERSION}
    -DPACKAGE_MAINTAINER=${PACKAGE_MAINTAINER} -DPROJECT_WEBSITE=${PROJECT_WEBSITE} -P
    ${CMAKE_CURRENT_SOURCE_DIR}/dated_files.cmake
  BYPRODUCTS ${dated}
  VERBATIM)

foreach(program IN LISTS components)
  string(TOUPPER ${program} COMPONENT)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${program})
  # Debian wants both compressed at the highest level; -n keeps the bytes the same on every
  # build. A Debian revision makes the changelog the Debian one, changelog.Debian.
  add_custom_command(
    OUTPUT ${out}/${program}.1.gz ${out}/changelog.Debian.gz
    COMMAND gzip -9n -c ${out}/${program}.1 > ${out}/${program}.1.gz
    COMMAND gzip -9n -c ${out}/changelog > ${out}/changelog.Debian.gz
    DEPENDS ${out}/${program}.1 ${out}/changelog
    VERBATIM)
  add_custom_target(${program}_package_files ALL
                    DEPENDS ${out}/${program}.1.gz ${out}/changelog.Debian.gz)
  add_dependencies(${program}_package_files package_dated_files)

  install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT ${program})
  install(FILES ${out}/${program}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
          COMPONENT ${program})
  install(FILES ${out}/changelog.Debian.gz ${CMAKE_CURRENT_BINARY_DIR}/copyright
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${program} COMPONENT ${program})
  install(FILES ${out}/${APPSTREAM_ID_PREFIX}.${program}.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT ${program})
  install(FILES ${program}.lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
          RENAME ${program} COMPONENT ${program})

  file(READ ${program}.description description)
  set(CPACK_DEBIAN_${COMPONENT}_PACKAGE_NAME ${program})
  set(CPACK_DEBIAN_${COMPONENT}_DESCRIPTION "${description}")
endforeach()

if(TARGET cartloom)
  install(FILES cartloom.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
          COMPONENT cartloom)
  install(FILES cartloom.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
          COMPONENT cartloom)
endif()

# Each program does the other's work in another way: worth knowing of, never needed.
if(TARGET tidewick AND TARGET cartloom)
  set(CPACK_DEBIAN_TIDEWICK_PACKAGE_SUGGESTS cartloom)
  set(CPACK_DEBIAN_CARTLOOM_PACKAGE_SUGGESTS tidewick)
endif()

set(CPACK_GENERATOR "DEB")
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ${components})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "electronics")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
