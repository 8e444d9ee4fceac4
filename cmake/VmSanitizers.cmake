# The sanitizer builds, each in a build folder of its own:
#   VM_SANITIZE_ADDRESS  AddressSanitizer with UndefinedBehaviorSanitizer (any
#                        undefined behaviour ends the program)
#   VM_SANITIZE_THREAD   ThreadSanitizer
# The suppressions the test command runs them with are in cmake/sanitizers/.
if(VM_SANITIZE_ADDRESS AND VM_SANITIZE_THREAD)
  message(FATAL_ERROR "VM_SANITIZE_ADDRESS and VM_SANITIZE_THREAD exclude each other")
endif()
set(vm_sanitize_flags)
if(VM_SANITIZE_ADDRESS)
  set(vm_sanitize_flags -fsanitize=address,undefined -fno-sanitize-recover=undefined)
elseif(VM_SANITIZE_THREAD)
  set(vm_sanitize_flags -fsanitize=thread)
endif()
if(vm_sanitize_flags)
  add_compile_options(${vm_sanitize_flags} -fno-omit-frame-pointer)
  add_link_options(${vm_sanitize_flags})
  # GCC 12's flow-based warnings misfire on sanitizer-instrumented code (in
  # libstdc++'s regex and in omniidl's servant constructors); the plain build
  # keeps them, so they are only left out here.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-Wno-maybe-uninitialized -Wno-array-bounds)
  endif()
endif()
