# Writes a text file into a C++ source as a raw string constant, at build time:
#   cmake -DINPUT=file -DOUTPUT=file.cpp -DNAME=CONSTANT -DNAMESPACE=ns -P TavroEmbedText.cmake
# The constant is a std::string_view; declare it in a header of your own.
foreach(var INPUT OUTPUT NAME NAMESPACE)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "TavroEmbedText: ${var} is not set")
  endif()
endforeach()
file(READ "${INPUT}" text)
set(delimiter "tavro_text")
string(FIND "${text}" ")${delimiter}\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "TavroEmbedText: ${INPUT} holds the raw string's end \")${delimiter}\"\"")
endif()
get_filename_component(source_name "${INPUT}" NAME)
file(WRITE "${OUTPUT}.new"
  "// Made at build time from ${source_name}; edit that file instead.\n"
  "#include <string_view>\n\n"
  "namespace ${NAMESPACE} {\n"
  "extern const std::string_view ${NAME};\n"
  "const std::string_view ${NAME} = R\"${delimiter}(${text})${delimiter}\";\n"
  "}  // namespace ${NAMESPACE}\n")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
