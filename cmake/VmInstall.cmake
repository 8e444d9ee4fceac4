# What `cmake --install` puts in place, in the GNUInstallDirs layout:
#   bin/vmregsvr                       finds libcomrt beside the other libraries
#   <libdir>/libcomrt.so*, libvantixmeridor.so (the module, never linked)
#   <includedir>/comrt/*.h, VantixMeridorLib.h (interfaces, GUIDs, enumerations)
#   <libdir>/pkgconfig/vantixmeridor.pc
#   <libdir>/cmake/VantixMeridor/      find_package(VantixMeridor CONFIG):
#       VantixMeridor::comrt (the runtime), VantixMeridor::headers (the
#       headers alone) and VantixMeridor_MODULE (the module's path).
# Every path is relative to the prefix, so an installed tree can be moved.
include(CMakePackageConfigHelpers)

# From one installed folder to another, for $ORIGIN run paths and pkg-config.
function(vm_relative_path out from to)
  file(RELATIVE_PATH rel /${from} /${to})
  if(rel STREQUAL "")
    set(rel .)
  endif()
  set(${out} ${rel} PARENT_SCOPE)
endfunction()

set(VM_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/VantixMeridor)

add_library(vm_headers INTERFACE)
target_include_directories(vm_headers INTERFACE $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
set_target_properties(vm_headers PROPERTIES EXPORT_NAME headers)
# The headers need C++17 (inline constants, char16_t literals).
target_compile_features(vm_headers INTERFACE cxx_std_17)
install(TARGETS vm_headers EXPORT VantixMeridorTargets)

if(TARGET comrt)
  target_compile_features(comrt PUBLIC cxx_std_17)
  install(TARGETS comrt EXPORT VantixMeridorTargets LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/platform/com/include/comrt
          DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
endif()

if(TARGET typelib)
  install(FILES ${PROJECT_BINARY_DIR}/src/com/typelib/generated/VantixMeridorLib.h
          DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
endif()

if(TARGET vantixmeridor)
  install(TARGETS vantixmeridor LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
endif()

if(TARGET vmregsvr)
  vm_relative_path(vm_bin_to_lib ${CMAKE_INSTALL_BINDIR} ${CMAKE_INSTALL_LIBDIR})
  set_target_properties(vmregsvr PROPERTIES INSTALL_RPATH "$ORIGIN/${vm_bin_to_lib}")
  install(TARGETS vmregsvr RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# pkg-config: prefix found from the file's own place.
vm_relative_path(VM_PC_TO_PREFIX ${CMAKE_INSTALL_LIBDIR}/pkgconfig "")
set(vm_pc_file ${PROJECT_BINARY_DIR}/vantixmeridor.pc)
configure_file(${PROJECT_SOURCE_DIR}/src/com/module/vantixmeridor.pc.in ${vm_pc_file} @ONLY)
install(FILES ${vm_pc_file} DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# The CMake package.
install(EXPORT VantixMeridorTargets NAMESPACE VantixMeridor:: DESTINATION ${VM_INSTALL_CMAKEDIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/VantixMeridorConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/VantixMeridorConfig.cmake
                              INSTALL_DESTINATION ${VM_INSTALL_CMAKEDIR}
                              PATH_VARS CMAKE_INSTALL_LIBDIR)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/VantixMeridorConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/VantixMeridorConfig.cmake
              ${PROJECT_BINARY_DIR}/VantixMeridorConfigVersion.cmake
        DESTINATION ${VM_INSTALL_CMAKEDIR})
