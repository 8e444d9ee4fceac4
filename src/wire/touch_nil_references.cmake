# Appends to a generated stub file (FILE) a static initialiser that makes the
# nil reference of every interface the file defines. omniidl's _nil() builds
# its nil object lazily with an unlocked first check, so two threads asking
# for the same interface's nil at once race; made once while the program or
# module loads, before any thread can ask, each later _nil() only reads it.
file(READ ${FILE} stubs)
string(REGEX MATCHALL "\n[A-Za-z_][A-Za-z0-9_:]*::_nil\\(\\)\n" found "${stubs}")
set(calls "")
foreach(line IN LISTS found)
  string(STRIP "${line}" call)
  if(NOT call MATCHES "_Helper::")
    string(APPEND calls "    ${call};\n")
  endif()
endforeach()
if(calls STREQUAL "")
  return()
endif()
file(APPEND ${FILE} "
// Added by touch_nil_references.cmake: every interface's nil reference made
// while the stubs load.
namespace {
struct TouchNilReferences {
  TouchNilReferences() {
${calls}  }
} touchNilReferences;
}  // namespace
")
