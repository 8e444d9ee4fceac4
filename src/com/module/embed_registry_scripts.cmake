# Writes the module's registration scripts into one C++ source as a table of
# _ATL_REGISTRY_RESOURCE entries, keyed by resource id.
#   cmake -DOUTPUT=file.cpp -DSCRIPTS="104=a.rgs|114=b.rgs" -P embed_registry_scripts.cmake
if(NOT OUTPUT OR NOT SCRIPTS)
  message(FATAL_ERROR "embed_registry_scripts: OUTPUT and SCRIPTS are required")
endif()

set(body "")
set(table "")
string(REPLACE "|" ";" SCRIPTS "${SCRIPTS}")
foreach(entry IN LISTS SCRIPTS)
  string(REGEX MATCH "^([0-9]+)=(.+)$" matched "${entry}")
  if(NOT matched)
    message(FATAL_ERROR "embed_registry_scripts: bad entry '${entry}' (want ID=FILE)")
  endif()
  set(id ${CMAKE_MATCH_1})
  set(file ${CMAKE_MATCH_2})
  file(READ ${file} text)
  if(text MATCHES "\\)rgs\"")
    message(FATAL_ERROR "embed_registry_scripts: ${file} contains the literal's end marker")
  endif()
  get_filename_component(name ${file} NAME)
  string(APPEND body "// ${name}\nconst char kScript${id}[] = R\"rgs(${text})rgs\";\n\n")
  string(APPEND table "    {${id}, kScript${id}},\n")
endforeach()

set(content "// Generated from the registration scripts; do not edit.
#include \"registry_scripts.h\"

namespace {

${body}}  // namespace

const ATL::_ATL_REGISTRY_RESOURCE g_VmRegistryScripts[] = {
${table}    {0, nullptr},
};
")

# Rewrite only on change, so that nothing rebuilds needlessly.
if(EXISTS ${OUTPUT})
  file(READ ${OUTPUT} old)
  if(old STREQUAL content)
    return()
  endif()
endif()
file(WRITE ${OUTPUT} "${content}")
