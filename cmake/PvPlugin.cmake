# The one shared library that hosts load, installed as a CLAP file and as a VST3 bundle.
set(PV_PLUGIN_NAME "Palvorin EQ")
set(PV_PLUGIN_PARTS)
foreach(part pv_plugin_clap pv_plugin_vst3)
  if(TARGET ${part})
    list(APPEND PV_PLUGIN_PARTS ${part})
  endif()
endforeach()

add_library(palvorin_eq MODULE ${CMAKE_SOURCE_DIR}/cmake/module.cpp)
# Entry points live in static libraries; keep them whole so the linker does not drop them.
target_link_libraries(palvorin_eq PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${PV_PLUGIN_PARTS}>")
target_link_options(palvorin_eq PRIVATE
  -Wl,--version-script=${CMAKE_SOURCE_DIR}/cmake/exports.map -Wl,--no-undefined)
if(NOT PV_SANITIZE AND NOT PV_TSAN)
  # A host may carry another libstdc++; ours stays inside the plug-in. The sanitizer builds
  # share the test host's, so that the runtime sees one set of its locks and allocations.
  target_link_options(palvorin_eq PRIVATE -static-libstdc++ -static-libgcc)
endif()
set_target_properties(palvorin_eq PROPERTIES PREFIX "" OUTPUT_NAME "palvorin_eq")

install(CODE "
  set(home \"\$ENV{HOME}\")
  set(lib \"$<TARGET_FILE:palvorin_eq>\")
  file(MAKE_DIRECTORY \"\${home}/.clap\")
  file(COPY_FILE \"\${lib}\" \"\${home}/.clap/${PV_PLUGIN_NAME}.clap\")
  set(bundle \"\${home}/.vst3/${PV_PLUGIN_NAME}.vst3/Contents/x86_64-linux\")
  file(MAKE_DIRECTORY \"\${bundle}\")
  file(COPY_FILE \"\${lib}\" \"\${bundle}/${PV_PLUGIN_NAME}.so\")
  message(STATUS \"Installed \${home}/.clap/${PV_PLUGIN_NAME}.clap\")
  message(STATUS \"Installed \${bundle}/${PV_PLUGIN_NAME}.so\")
")
