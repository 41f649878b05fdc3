# Step 3's results list: the plain store and the table model over it.
tallowmere_engine_test(ResultStoreTest ResultStoreTest.cpp)
tallowmere_gui_test(ResultTableModelTest ResultTableModelTest.cpp)
tallowmere_engine_test(KeepTest KeepTest.cpp)
# The compare view of Step 3, over photos the real decoder helper reads.
tallowmere_gui_test(CompareViewTest CompareViewTest.cpp)
if(TARGET CompareViewTest)
  add_dependencies(CompareViewTest tallowmere-decode)
endif()
