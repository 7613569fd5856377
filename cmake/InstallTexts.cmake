# Run by "cmake --install" (and by cpack): the texts that name the installed
# folders (the man pages, the manual, zolt206-demo) are written for the
# prefix installed into, so that they hold for "cmake --install --prefix P"
# as for the configured prefix. In them "PREFIX/bin", "PREFIX/share/zolt206",
# "PREFIX/share/doc/zolt206" and "PREFIX/share/man" stand for those folders.
#
# Given by the install code: ZOLT_SOURCE_DIR, and GNUInstallDirs' BINDIR,
# DATADIR, DOCDIR and MANDIR as ZOLT_BINDIR, ... (relative to the prefix or
# absolute).

function(zolt_installed_dir out dir)
  if(IS_ABSOLUTE "${dir}")
    set(${out} "${dir}" PARENT_SCOPE)
  else()
    set(${out} "${CMAKE_INSTALL_PREFIX}/${dir}" PARENT_SCOPE)
  endif()
endfunction()

zolt_installed_dir(zolt_bindir "${ZOLT_BINDIR}")
zolt_installed_dir(zolt_datadir "${ZOLT_DATADIR}")
zolt_installed_dir(zolt_docdir "${ZOLT_DOCDIR}")
zolt_installed_dir(zolt_mandir "${ZOLT_MANDIR}")

# zolt_install_text(SOURCE DIR [GZIP] [PROGRAM]): SOURCE (below the source
# tree) into the installed folder DIR, its PREFIX paths made the installed
# ones; GZIP: compressed (gzip -9n, as Debian keeps man pages and
# changelogs); PROGRAM: executable.
function(zolt_install_text source dir)
  cmake_parse_arguments(T "GZIP;PROGRAM" "" "" ${ARGN})
  file(READ "${ZOLT_SOURCE_DIR}/${source}" text)
  foreach(pair "PREFIX/share/doc/zolt206=${zolt_docdir}" "PREFIX/share/man=${zolt_mandir}"
               "PREFIX/share/zolt206=${zolt_datadir}/zolt206" "PREFIX/bin=${zolt_bindir}")
    string(REGEX MATCH "^[^=]*" token "${pair}")
    string(REGEX REPLACE "^[^=]*=" "" path "${pair}")
    string(REPLACE "${token}" "${path}" text "${text}")
  endforeach()
  get_filename_component(name "${source}" NAME)
  set(target "$ENV{DESTDIR}${dir}/${name}")
  file(MAKE_DIRECTORY "$ENV{DESTDIR}${dir}")
  set(mode OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  if(T_PROGRAM)
    list(APPEND mode OWNER_EXECUTE GROUP_EXECUTE WORLD_EXECUTE)
  endif()
  if(T_GZIP)
    set(plain "${target}.plain")
    file(WRITE "${plain}" "${text}")
    set(target "${target}.gz")
    execute_process(COMMAND gzip -9nc "${plain}" OUTPUT_FILE "${target}" RESULT_VARIABLE failed)
    file(REMOVE "${plain}")
    if(failed)
      message(FATAL_ERROR "gzip could not compress ${target}")
    endif()
  else()
    file(WRITE "${target}" "${text}")
  endif()
  file(CHMOD "${target}" PERMISSIONS ${mode})
  message(STATUS "Installing: ${target}")
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${target}")
  set(CMAKE_INSTALL_MANIFEST_FILES "${CMAKE_INSTALL_MANIFEST_FILES}" PARENT_SCOPE)
endfunction()
