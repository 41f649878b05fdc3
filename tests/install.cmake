# The install tree: cmake --install into a temporary prefix, checked file by file, with the desktop
# entry and the AppStream metainfo validated offline.
if(TARGET tallowmere)
  add_test(NAME InstallTreeTest
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/install/InstallTreeTest.sh ${CMAKE_BINARY_DIR} ${TALLOWMERE_HELPER_DIR})
  set_tests_properties(InstallTreeTest PROPERTIES TIMEOUT 120)
endif()
