# Shared by the build-time generators: writes a generated source only when its content changes, so
# that an unchanged input compiles nothing again.
function(pluvix_write_if_changed path content)
  if(EXISTS "${path}")
    file(READ "${path}" previous)
    if(previous STREQUAL content)
      return()
    endif()
  endif()
  file(WRITE "${path}" "${content}")
endfunction()
