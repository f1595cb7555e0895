# -DLUNARO_SANITIZE=address builds with AddressSanitizer and UndefinedBehaviorSanitizer,
# -DLUNARO_SANITIZE=thread with ThreadSanitizer. Applied to every target of the tree.
if(LUNARO_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(LUNARO_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT LUNARO_SANITIZE STREQUAL "")
  message(FATAL_ERROR "LUNARO_SANITIZE must be empty, 'address' or 'thread'")
endif()
