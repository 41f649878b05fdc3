# The build's dependencies: the project configures without the libraries it does not use.
add_test(NAME OptionalLibrariesTest COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/deps/OptionalLibrariesTest.sh ${PROJECT_SOURCE_DIR})
set_tests_properties(OptionalLibrariesTest PROPERTIES TIMEOUT 300)
