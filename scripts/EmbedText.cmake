# Turns a shipped text file into a C++ source that defines its bytes as a std::string_view constant,
# so that data kept readable under res/ is compiled into the program. Run at build time as
#
#   cmake -DINPUT=<text file> -DOUTPUT=<source.cpp> -DSYMBOL=<constant name> -P EmbedText.cmake
#
# Every byte is written as a hexadecimal escape, so any text (quotes, backslashes, bytes above 127)
# survives unchanged.

foreach(var INPUT OUTPUT SYMBOL)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "EmbedText.cmake needs -D${var}=...")
  endif()
endforeach()

file(READ "${INPUT}" hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" escaped "${hex}")
# Eight bytes to a source line (CMake expressions have no repeat counts).
string(REGEX REPLACE "((\\\\x[0-9a-f][0-9a-f])(\\\\x[0-9a-f][0-9a-f])(\\\\x[0-9a-f][0-9a-f])(\\\\x[0-9a-f][0-9a-f])(\\\\x[0-9a-f][0-9a-f])(\\\\x[0-9a-f][0-9a-f])(\\\\x[0-9a-f][0-9a-f])(\\\\x[0-9a-f][0-9a-f]))" "\\1\"\n    \"" escaped "${escaped}")
get_filename_component(name "${INPUT}" NAME)

set(content "// Generated at build time from ${name}; edit that file, not this one.\n")
string(APPEND content "#include <string_view>\n\n")
string(APPEND content "namespace {\n")
string(APPEND content "constexpr char kBytes[] =\n    \"${escaped}\";\n")
string(APPEND content "} // namespace\n\n")
string(APPEND content "extern const std::string_view ${SYMBOL};\n")
string(APPEND content "const std::string_view ${SYMBOL}(kBytes, sizeof kBytes - 1);\n")

include(${CMAKE_CURRENT_LIST_DIR}/WriteIfChanged.cmake)
pluvix_write_if_changed("${OUTPUT}" "${content}")
