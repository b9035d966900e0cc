# Run at every build (cmake -P): writes each program's changelog, manual page and AppStream
# metainfo from their templates, dated from the source, so that two builds of one commit give
# the same files: SOURCE_DATE_EPOCH when it is set, else the date of the last commit, else the
# time the changelog template last changed (a source tree without git history). A file is
# rewritten only when its text changes.
#
# Given with -D: SOURCE_DIR, OUT_DIR, PROGRAMS (separated by spaces), APPSTREAM_ID_PREFIX and
# every other variable the templates name.

if(NOT DEFINED ENV{SOURCE_DATE_EPOCH} OR "$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
  execute_process(
    COMMAND git -C ${SOURCE_DIR} log -1 --format=%ct
    OUTPUT_VARIABLE epoch
    OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE failed
    ERROR_QUIET)
  if(failed OR NOT epoch MATCHES "^[0-9]+$")
    file(TIMESTAMP ${SOURCE_DIR}/packaging/changelog.in epoch "%s" UTC)
  endif()
  # string(TIMESTAMP) formats this time instead of the current one.
  set(ENV{SOURCE_DATE_EPOCH} ${epoch})
endif()
# C locale names, as Debian's changelog format wants them.
string(TIMESTAMP SOURCE_DATE_RFC2822 "%a, %d %b %Y %H:%M:%S +0000" UTC)
string(TIMESTAMP SOURCE_DATE "%Y-%m-%d" UTC)

separate_arguments(PROGRAMS)
foreach(PACKAGE IN LISTS PROGRAMS)
  set(in ${SOURCE_DIR}/packaging)
  set(out ${OUT_DIR}/${PACKAGE})
  configure_file(${in}/changelog.in ${out}/changelog @ONLY)
  configure_file(${in}/${PACKAGE}.1.in ${out}/${PACKAGE}.1 @ONLY)
  configure_file(${in}/${PACKAGE}.metainfo.xml.in
                 ${out}/${APPSTREAM_ID_PREFIX}.${PACKAGE}.metainfo.xml @ONLY)
endforeach()
