# vz_add_layer(NAME DIR dir [EXCLUDE subdir...] [LINKS target...])
#
# Adds the static library varezuzad_NAME made of the .cpp files below src/DIR (minus the
# EXCLUDE subdirectories, which belong to other layers). Its headers are linked into an include
# directory of its own (build/src/include/NAME/DIR/...), which is the only include directory it
# publishes. A unit therefore finds the headers of its own layer and of the layers it LINKS,
# directly or through them, and no others: an include that reaches up the stack does not compile.
function(vz_add_layer name)
  cmake_parse_arguments(PARSE_ARGV 1 layer "" "DIR" "EXCLUDE;LINKS")
  set(root ${PROJECT_SOURCE_DIR}/src)
  file(GLOB_RECURSE files CONFIGURE_DEPENDS RELATIVE ${root} ${root}/${layer_DIR}/*.h ${root}/${layer_DIR}/*.cpp)
  foreach(excluded ${layer_EXCLUDE})
    list(FILTER files EXCLUDE REGEX "^${excluded}/")
  endforeach()

  set(include_dir ${CMAKE_CURRENT_BINARY_DIR}/include/${name})
  # Rebuilt on every configure, so a removed or moved header leaves no stale link behind.
  file(REMOVE_RECURSE ${include_dir})
  set(sources "")
  foreach(file ${files})
    if(file MATCHES "\\.h$")
      get_filename_component(dir ${include_dir}/${file} DIRECTORY)
      file(MAKE_DIRECTORY ${dir})
      file(CREATE_LINK ${root}/${file} ${include_dir}/${file} SYMBOLIC)
    else()
      list(APPEND sources ${root}/${file})
    endif()
  endforeach()

  add_library(varezuzad_${name} STATIC ${sources})
  # Linked into the extension module, a symbol of default visibility is exported and may be
  # interposed, so the optimizer keeps every call to it a call; hidden, the link-time
  # optimizer inlines across units as it does in the tools. Nothing outside links against
  # the module's symbols (plugin libraries receive objects, not symbols).
  set_target_properties(varezuzad_${name} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  target_include_directories(varezuzad_${name} PUBLIC ${include_dir})
  target_link_libraries(varezuzad_${name} PUBLIC ${layer_LINKS})
endfunction()
