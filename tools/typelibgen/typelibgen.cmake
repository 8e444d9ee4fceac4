# vm_typelibgen(TARGET target NAME name IDL file.idl [SYMBOL symbol] [OUTPUT_DIR dir])
#
# Runs typelibgen on an IDL file (again whenever an IDL file of its folder, a
# file it imports or the generator changes) and makes a static library
# `target` of the generated sources:
#   <name>.h           interfaces, enumerations, the IID_/CLSID_/LIBID_ constants
#   <name>_i.cpp       the type library's data, exported as `symbol`
#   <name>_dispatch.cpp the dispatch thunks
# The output folder is on the target's public include path and the target
# links comrt, so linking `target` is all a user needs.
set(VM_TYPELIBGEN_DIR ${CMAKE_CURRENT_LIST_DIR})

function(vm_typelibgen)
  cmake_parse_arguments(ARG "" "TARGET;NAME;IDL;SYMBOL;OUTPUT_DIR" "" ${ARGN})
  if(NOT ARG_SYMBOL)
    set(ARG_SYMBOL VmTypeLibResource)
  endif()
  if(NOT ARG_OUTPUT_DIR)
    set(ARG_OUTPUT_DIR ${CMAKE_CURRENT_BINARY_DIR}/generated)
  endif()
  get_filename_component(idl ${ARG_IDL} ABSOLUTE)
  get_filename_component(idl_dir ${idl} DIRECTORY)
  file(GLOB idl_siblings CONFIGURE_DEPENDS ${idl_dir}/*.idl)
  file(GLOB generator_sources CONFIGURE_DEPENDS ${VM_TYPELIBGEN_DIR}/*.py ${VM_TYPELIBGEN_DIR}/tlbgen/*.py)
  set(out ${ARG_OUTPUT_DIR})
  set(header ${out}/${ARG_NAME}.h)
  set(data ${out}/${ARG_NAME}_i.cpp)
  set(dispatch ${out}/${ARG_NAME}_dispatch.cpp)
  file(MAKE_DIRECTORY ${out})
  add_custom_command(
    OUTPUT ${header} ${data} ${dispatch}
    COMMAND Python3::Interpreter ${VM_TYPELIBGEN_DIR}/typelibgen.py ${idl}
            --header ${header} --data ${data} --dispatch ${dispatch}
            --symbol ${ARG_SYMBOL} --depfile ${out}/${ARG_NAME}.d
    DEPENDS ${idl} ${idl_siblings} ${generator_sources}
    DEPFILE ${out}/${ARG_NAME}.d
    COMMENT "typelibgen ${ARG_NAME}"
    VERBATIM)
  add_library(${ARG_TARGET} STATIC ${data} ${dispatch} ${header})
  target_include_directories(${ARG_TARGET} PUBLIC $<BUILD_INTERFACE:${out}>)
  target_link_libraries(${ARG_TARGET} PUBLIC comrt)
  # Nothing else refers to the data (the GUIDs are the header's), so every
  # program or module that links the library keeps it by name.
  target_link_options(${ARG_TARGET} INTERFACE -Wl,--undefined=${ARG_SYMBOL})
endfunction()
